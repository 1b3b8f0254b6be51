/*
 * Exercises the reactive layer's subjects, publishers, cancellation tokens and main queue through
 * Qt Test slots. Each slot builds a subject and subscribes in one of two ways: a plain sink runs
 * inside send on the sender's thread, and a main-queue sink runs on a later event-loop turn on the
 * main thread. It then sends values and checks what each handler saw. Tokens, bags and guard
 * objects end delivery, including for values already queued. Slots that start work on the global
 * thread pool wait for it before the locals it captures by reference go out of scope.
 */
#include "platform/reactive/MainQueue.h"
#include "platform/reactive/Subject.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace sheaf;

class TestReactive : public QObject {
    Q_OBJECT

private slots:
    // Trace: the subject starts at 1, so the first sink sees 1 at once. After 2 and 3 are sent,
    // the second sink is replayed only 3, and then 4 reaches both sinks.
    void currentValueReplaysToNewSubscribers()
    {
        CurrentValueSubject<int> subject(1);
        QList<int> first;
        Cancellable a = subject.sink([&](int v) { first << v; });
        QCOMPARE(first, QList<int>({ 1 })); // at once, on the caller's thread
        subject.send(2);
        subject.send(3);
        QCOMPARE(subject.value(), 3);

        QList<int> second;
        Cancellable b = subject.publisher().sink([&](int v) { second << v; });
        QCOMPARE(second, QList<int>({ 3 })); // only the latest value is replayed
        subject.send(4);
        QCOMPARE(first, QList<int>({ 1, 2, 3, 4 }));
        QCOMPARE(second, QList<int>({ 3, 4 }));

        // On the main queue the replay comes later, not inside the call.
        QList<int> onMain;
        // QTRY_COMPARE spins the event loop until the queued replay of 4 arrives.
        Cancellable c = subject.publisher().sinkOnMain([&](int v) { onMain << v; });
        QVERIFY(onMain.isEmpty());
        QTRY_COMPARE(onMain, QList<int>({ 4 }));

        // Changes only: the current value is not replayed, what is sent later arrives.
        QList<int> changes;
        // The 20 ms wait gives any queued replay time to run, so an empty list proves that none
        // was queued.
        Cancellable d = subject.publisher().changesOnMain([&](int v) { changes << v; });
        QTest::qWait(20);
        QVERIFY(changes.isEmpty());
        subject.send(5);
        QVERIFY(changes.isEmpty()); // never inside send
        QTRY_COMPARE(changes, QList<int>({ 5 }));
        // The main-queue sink from before also receives 5, after its replay of 4.
        QCOMPARE(onMain, QList<int>({ 4, 5 }));
    }

    void passthroughDoesNotReplay()
    {
        // A passthrough subject keeps no value, so "before", sent while nobody is subscribed, is
        // lost.
        PassthroughSubject<QString> subject;
        subject.send("before");
        QStringList seen;
        Cancellable token = subject.sink([&](const QString& v) { seen << v; });
        QStringList seenOnMain;
        Cancellable onMain = subject.publisher().sinkOnMain([&](const QString& v) { seenOnMain << v; });
        // Waiting lets any queued delivery run, so the empty checks below are not just a matter of
        // timing.
        QTest::qWait(10);
        QVERIFY(seen.isEmpty());
        QVERIFY(seenOnMain.isEmpty());
        subject.send("after");
        QCOMPARE(seen, QStringList({ "after" }));
        QTRY_COMPARE(seenOnMain, QStringList({ "after" }));
    }

    void deliversInOrderToEverySubscriber()
    {
        PassthroughSubject<int> subject;
        QList<int> direct1, direct2, onMain;
        Cancellable a = subject.sink([&](int v) { direct1 << v; });
        Cancellable b = subject.sink([&](int v) { direct2 << v; });
        Cancellable c = subject.publisher().sinkOnMain([&](int v) { onMain << v; });
        QList<int> expected;
        // The direct sinks fill up inside each send, so they are complete when the loop ends,
        // while the main-queue list still waits.
        for (int i = 0; i < 100; ++i) {
            subject.send(i);
            expected << i;
        }
        QCOMPARE(direct1, expected);
        QCOMPARE(direct2, expected);
        QVERIFY(onMain.isEmpty()); // never inside send
        QTRY_COMPARE(onMain, expected);

        // A value sent from inside a handler reaches everyone after the one being delivered.
        QList<int> nested;
        PassthroughSubject<int> chain;
        // The v == 0 test limits the nested send to a single one, so the handler cannot recurse
        // without end.
        Cancellable d = chain.sink([&](int v) {
            nested << v;
            if (v == 0)
                chain.send(1);
        });
        chain.send(0);
        QCOMPARE(nested, QList<int>({ 0, 1 }));
    }

    void cancellationStopsDelivery()
    {
        PassthroughSubject<int> subject;
        QList<int> seen;
        {
            // The token is destroyed at the closing brace, and that ends the subscription before 2
            // is sent.
            Cancellable token = subject.sink([&](int v) { seen << v; });
            subject.send(1);
        }
        subject.send(2);
        QCOMPARE(seen, QList<int>({ 1 }));

        // A value already queued for the main thread is dropped when the token goes first.
        QList<int> onMain;
        // The token is held in a unique_ptr so it can be destroyed between the send of 3 and the
        // turn that would deliver it.
        auto token = std::make_unique<Cancellable>(subject.publisher().sinkOnMain([&](int v) { onMain << v; }));
        subject.send(3);
        token.reset();
        QTest::qWait(20);
        QVERIFY(onMain.isEmpty());

        // Explicit cancel, bags and move-assignment all end the subscription they hold.
        Cancellable explicitToken = subject.sink([&](int v) { seen << v; });
        explicitToken.cancel();
        CancellableBag bag;
        bag.add(subject.sink([&](int v) { seen << v; }));
        bag.cancelAll();
        Cancellable reassigned = subject.sink([&](int v) { seen << v * 100; });
        // Assigning a new token cancels the one that is replaced. Trace for 4: the explicit token
        // and the bag are already cancelled, and the times-100 sink is gone, so only 4000 is
        // appended after the 1 from before.
        reassigned = subject.sink([&](int v) { seen << v * 1000; });
        subject.send(4);
        QCOMPARE(seen, QList<int>({ 1, 4000 }));
    }

    void cancelDuringDelivery()
    {
        // A handler that cancels another subscription stops it for the value being delivered.
        PassthroughSubject<int> subject;
        QList<QString> seen;
        // Declared before first so that the first handler can capture it by reference. It is
        // assigned before any value is sent.
        Cancellable second;
        Cancellable first = subject.sink([&](int v) {
            seen << QString("first %1").arg(v);
            second.cancel();
        });
        second = subject.sink([&](int v) { seen << QString("second %1").arg(v); });
        subject.send(1);
        QCOMPARE(seen, QList<QString>({ "first 1" }));
    }

    void subscriptionOutlivesSubject()
    {
        // The token and the publisher are declared outside the block so they outlive the subject.
        Cancellable token;
        AnyPublisher<int> publisher;
        QList<int> seen;
        {
            CurrentValueSubject<int> subject(5);
            publisher = subject.publisher();
            token = subject.sink([&](int v) { seen << v; });
        }
        token.cancel(); // no crash: the subject is gone
        Cancellable again = publisher.sink([&](int v) { seen << v; }); // the publisher keeps it alive
        // One 5 is the direct sink's replay, and the other is the replay through the publisher
        // after the subject's scope ended.
        QCOMPARE(seen, QList<int>({ 5, 5 }));
    }

    void sinkOnMainDeliversOnMainThread()
    {
        CurrentValueSubject<int> subject(0);
        QList<int> values;
        QList<bool> onMainThread;
        Cancellable token = subject.publisher().sinkOnMain([&](int v) {
            values << v;
            onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        // These flags are atomic because the worker thread writes them and the main thread reads
        // them.
        std::atomic<bool> directOnWorker { false };
        std::atomic<bool> workerIsMain { true };
        Cancellable direct = subject.sink([&](int v) {
            if (v == 2)
                directOnWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        });

        // The worker sends 1 and 2. The main-queue handler must still run on the main thread,
        // after its replay of 0.
        QThreadPool::globalInstance()->start([&] {
            workerIsMain = MainQueue::isMainThread();
            subject.send(1);
            subject.send(2);
        });
        QTRY_COMPARE(values, QList<int>({ 0, 1, 2 }));
        QCOMPARE(onMainThread, QList<bool>({ true, true, true }));
        // Wait for the worker before reading the flags it wrote and before the captured locals
        // die.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(directOnWorker); // plain sink delivers on the sender's thread
        QVERIFY(!workerIsMain);
        QVERIFY(MainQueue::isMainThread());
    }

    void sinkOnMainNeverDeliversStaleReplay()
    {
        // A worker sends while the main thread subscribes again and again: the replay of the value
        // current at subscription must never arrive after a newer value sent meanwhile.
        CurrentValueSubject<int> subject(0);
        std::atomic<bool> stop { false };
        std::atomic<int> last { 0 };
        // The worker sends up to 400000 rising values. The main loop below subscribes afresh each
        // round while sends continue, and processEvents flushes the queued deliveries. A replay
        // that arrived after a newer value would leave that round's list unsorted.
        QThreadPool::globalInstance()->start([&] {
            for (int i = 1; !stop && i <= 400000; ++i) {
                subject.send(i);
                last = i;
            }
        });
        // Wait until at least one value is sent, so the subscriptions race with live sends.
        while (last == 0)
            QThread::yieldCurrentThread();
        int outOfOrder = 0;
        int rounds = 0;
        for (; rounds < 20000 && last < 400000; ++rounds) {
            QList<int> seen;
            Cancellable token = subject.publisher().sinkOnMain([&seen](int v) { seen << v; });
            QCoreApplication::processEvents();
            if (!std::is_sorted(seen.begin(), seen.end()))
                ++outOfOrder;
        }
        // Stopping cuts the worker's loop short, so waitForDone does not wait for the remaining
        // sends.
        stop = true;
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(outOfOrder, 0);
    }

    void guardDestroyed()
    {
        PassthroughSubject<int> subject;
        QList<int> seen;
        auto guard = std::make_unique<QObject>();
        // The guard is the second argument. Destroying it drops pending and later deliveries, even
        // though the token stays alive.
        Cancellable token = subject.publisher().sinkOnMain([&](int v) { seen << v; }, guard.get());
        subject.send(1);
        QTRY_COMPARE(seen, QList<int>({ 1 }));
        subject.send(2); // queued, then the guard goes before it runs
        guard.reset();
        // This value is sent after the guard is gone, while the token still exists, and it never
        // arrives.
        subject.send(3);
        QTest::qWait(20);
        QCOMPARE(seen, QList<int>({ 1 }));

        // MainQueue's guarded forms drop their work the same way.
        bool ran = false;
        auto other = std::make_unique<QObject>();
        // Both the immediate and the delayed guarded forms are queued before the guard is
        // destroyed.
        MainQueue::async(other.get(), [&] { ran = true; });
        MainQueue::after(10, other.get(), [&] { ran = true; });
        other.reset();
        QTest::qWait(50);
        QVERIFY(!ran);
    }

    void mainQueueAsyncRunsOnLaterTurn()
    {
        QStringList order;
        // Async work never runs inside the call: "caller" comes first, and the two blocks run in
        // the order they were queued.
        MainQueue::async([&] { order << "first"; });
        MainQueue::async([&] { order << "second"; });
        order << "caller";
        QTRY_COMPARE(order, QStringList({ "caller", "first", "second" }));
    }

    void mainQueueAfter()
    {
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> elapsed { -1 };
        std::atomic<bool> onMain { false };
        // The delayed block is scheduled from a worker, but it must still run on the main thread.
        // The clock starts before the worker starts, so the elapsed time also includes the
        // worker's start-up.
        QThreadPool::globalInstance()->start([&] {
            MainQueue::after(100, [&] {
                elapsed = clock.elapsed();
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        });
        QTRY_VERIFY(elapsed.load() >= 0);
        QVERIFY(onMain);
        // Coarse timers may fire up to 5% early; never much earlier than asked.
        QVERIFY2(elapsed.load() >= 90, qPrintable(QString::number(elapsed.load())));
        QThreadPool::globalInstance()->waitForDone();
    }
};

// The GUI-less test main supplies the QCoreApplication event loop that main-queue delivery and the
// QTRY macros rely on. The moc include is needed because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestReactive)
#include "test_reactive.moc"
