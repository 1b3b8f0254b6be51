// The library's background work: imports counted for the loading flag, and an owner that goes
// only once nothing it started can run any more.

#include "store/BackgroundWork.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace sheaf;

class BackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    void importsRunFromTheFirstStartToTheLastEnd()
    {
        BackgroundWork work;
        std::vector<bool> running;
        work.setImportsRunningHandler([&](bool value) { running.push_back(value); });
        work.importStarted();
        work.importStarted();
        work.importEnded();
        QCOMPARE(running, std::vector<bool>({ true }));
        work.importEnded();
        QCOMPARE(running, std::vector<bool>({ true, false }));
        // An end without a start changes nothing.
        work.importEnded();
        work.importStarted();
        QCOMPARE(running, std::vector<bool>({ true, false, true }));
        QCOMPARE(work.runningImports(), 1);
    }

    // Going away drops the work that has not started, waits for the work that runs, and drops
    // what that work handed back to the main thread.
    void goesOnlyOnceItsWorkHasEnded()
    {
        auto work = std::make_unique<BackgroundWork>();
        BackgroundWork* w = work.get();
        w->pool()->setMaxThreadCount(1);
        QSemaphore started;
        QSemaphore go;
        std::atomic<bool> firstEnded { false };
        std::atomic<bool> secondRan { false };
        bool handedBack = false;
        w->start([&, w] {
            started.release();
            go.acquire();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            firstEnded = true;
            w->finishOnMain([&] { handedBack = true; });
        });
        w->start([&] { secondRan = true; });
        started.acquire();
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            go.release();
        });
        work.reset();
        QVERIFY(firstEnded);
        releaser.join();
        QCoreApplication::processEvents();
        QVERIFY(!secondRan);
        QVERIFY(!handedBack);
    }

    void handsBackOnTheMainThread()
    {
        BackgroundWork work;
        QThread* mainThread = QThread::currentThread();
        QThread* ranOn = nullptr;
        work.start([&] { work.finishOnMain([&] { ranOn = QThread::currentThread(); }); });
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, mainThread);
    }
};

QTEST_GUILESS_MAIN(BackgroundWorkTest)
#include "test_backgroundwork.moc"
