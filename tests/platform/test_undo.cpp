/*
 * Tests UndoManager's grouping, undo and redo, registration control and notifications. By default,
 * a registration outside any group opens an automatic group that closes at the end of the current
 * event-loop turn, and finishTurn waits for that. Undo runs a group's actions in reverse, and
 * whatever they register meanwhile becomes one redo group; redo mirrors this. Page relies on that
 * so add and remove can alternate without limit. Warnings the manager must print are declared with
 * ignoreMessage, and Qt Test fails the slot if the exact text does not appear.
 */
#include "platform/undo/UndoManager.h"

#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <set>

using namespace sheaf;

namespace {

// Runs the event loop until the manager's automatic group (if any) has closed: the end of the
// current turn.
void finishTurn(UndoManager& undo)
{
    // Level 0 means no group is still open. The 2000 ms timeout bounds the wait if one never
    // closes.
    QTRY_COMPARE_WITH_TIMEOUT(undo.groupingLevel(), 0, 2000);
}

// A page of annotations whose add and remove register each other, as the viewer's edits do:
// undo and redo alternate on the same annotation without limit.
struct Page {
    // Neither pointer is owned. A null log simply skips logging.
    UndoManager* undo = nullptr;
    std::set<QString> annotations;
    QStringList* log = nullptr;

    void add(const QString& a)
    {
        annotations.insert(a);
        if (log)
            log->append("add " + a);
        // The page registers itself as the target so that removeAllActions with this page drops
        // its entries. The annotation is captured by value, so the action does not depend on the
        // caller's argument.
        undo->registerUndo(this, [this, a] { remove(a); });
    }
    void remove(const QString& a)
    {
        annotations.erase(a);
        if (log)
            log->append("remove " + a);
        undo->registerUndo(this, [this, a] { add(a); });
    }
};

} // namespace

class TestUndo : public QObject {
    Q_OBJECT

private slots:
    // Trace: a and b fall in one turn and form one group, and c forms a group of its own in the
    // next turn. The first undo runs c, and the second runs b and then a, in reverse order.
    void groupsByEvent()
    {
        UndoManager undo;
        QStringList log;
        undo.registerUndo(nullptr, [&] { log << "a"; });
        QCOMPARE(undo.groupingLevel(), 1);
        undo.registerUndo(nullptr, [&] { log << "b"; });
        QVERIFY(undo.canUndo());
        finishTurn(undo);
        undo.registerUndo(nullptr, [&] { log << "c"; });
        finishTurn(undo);

        undo.undo();
        QCOMPARE(log, QStringList({ "c" }));
        undo.undo();
        QCOMPARE(log, QStringList({ "c", "b", "a" }));
        QVERIFY(!undo.canUndo());
        // Nothing to undo: a further undo is harmless.
        undo.undo();
        QCOMPARE(log.size(), 3);
    }

    void undoClosesOpenAutomaticGroup()
    {
        UndoManager undo;
        QSignalSpy closed(&undo, &UndoManager::didCloseUndoGroup);
        QStringList log;
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.registerUndo(nullptr, [&] { log << "b"; });
        // The undo comes in the same turn, so the open automatic group is closed first and then
        // undone whole.
        undo.undo(); // same turn: the group is closed first and undone whole
        QCOMPARE(log, QStringList({ "b", "a" }));
        QCOMPARE(undo.groupingLevel(), 0);
        QVERIFY(!undo.canUndo());
        // The close count is kept so the check after the wait proves that the end of the turn
        // emitted no further close.
        const int closes = closed.count();

        // The end of the turn finds nothing left to close.
        QTest::qWait(20);
        QCOMPARE(closed.count(), closes);
        QCOMPARE(undo.groupingLevel(), 0);

        // A registration later in the same turn opens a group of its own.
        undo.registerUndo(nullptr, [&] { log << "c"; });
        QCOMPARE(undo.groupingLevel(), 1);
        finishTurn(undo);
        undo.undo();
        QCOMPARE(log.last(), QString("c"));
    }

    void undoWithManualGroupOpen()
    {
        UndoManager undo;
        // With grouping by event off, groups are opened only by hand. Undo accepts one open group
        // at level 1 by closing it, but refuses at level 2 and leaves the level unchanged.
        undo.setGroupsByEvent(false);
        QStringList log;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.undo(); // a group at level 1 is closed and undone
        QCOMPARE(log, QStringList({ "a" }));
        QCOMPARE(undo.groupingLevel(), 0);

        undo.beginUndoGrouping();
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "b"; });
        QTest::ignoreMessage(QtWarningMsg, "UndoManager: undo with nested undo groups open ignored");
        undo.undo();
        QCOMPARE(log, QStringList({ "a" }));
        QCOMPARE(undo.groupingLevel(), 2);
    }

    // An inner group is part of its outer group, not a step of its own: one undo runs all four
    // actions in reverse order.
    void nestedGroups()
    {
        UndoManager undo;
        QStringList log;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.beginUndoGrouping();
        QCOMPARE(undo.groupingLevel(), 2);
        undo.registerUndo(nullptr, [&] { log << "b1"; });
        undo.registerUndo(nullptr, [&] { log << "b2"; });
        undo.endUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "c"; });
        undo.endUndoGrouping();
        QCOMPARE(undo.groupingLevel(), 0);
        // A manual top-level group is not closed by the end of the turn: nothing is pending.
        QTest::qWait(20);

        undo.undo();
        QCOMPARE(log, QStringList({ "c", "b2", "b1", "a" }));
        QVERIFY(!undo.canUndo());
    }

    void emptyGroupsAreDropped()
    {
        UndoManager undo;
        QStringList log;
        undo.registerUndo(nullptr, [&] { log << "a"; });
        finishTurn(undo);
        // Groups that close with no registration leave no undo step.
        undo.beginUndoGrouping();
        undo.beginUndoGrouping();
        undo.endUndoGrouping();
        undo.endUndoGrouping();
        undo.undo(); // the empty group left no step: this undoes the registration
        QCOMPARE(log, QStringList({ "a" }));
    }

    // undoNestedGroup undoes the most recently closed inner group while the outer group stays
    // open. The c action registers during that undo, which is why redo becomes available.
    void undoNestedGroup()
    {
        UndoManager undo;
        QStringList log;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "b"; });
        undo.registerUndo(nullptr, [&] {
            undo.registerUndo(nullptr, [&] { log << "redo c"; });
            log << "c";
        });
        undo.endUndoGrouping();

        undo.undoNestedGroup(); // the inner group only; the outer one stays open
        QCOMPARE(log, QStringList({ "c", "b" }));
        QCOMPARE(undo.groupingLevel(), 1);
        QVERIFY(undo.canRedo());

        // d is registered at level 1 after the inner group closed, so the next undoNestedGroup is
        // refused.
        undo.registerUndo(nullptr, [&] { log << "d"; });
        QTest::ignoreMessage(
            QtWarningMsg, "UndoManager: undoNestedGroup with actions registered since the last nested group ignored");
        undo.undoNestedGroup();
        QCOMPARE(log.size(), 2);

        undo.endUndoGrouping();
        // The undone inner group is no longer part of the outer group, so this undo runs only d
        // and then a.
        undo.undo();
        QCOMPARE(log, QStringList({ "c", "b", "d", "a" }));
    }

    // groupingLevel counts the open groups. One end too many prints a warning, and the level stays
    // at 0.
    void groupingLevel()
    {
        UndoManager undo;
        QCOMPARE(undo.groupingLevel(), 0);
        for (int level = 1; level <= 3; ++level) {
            undo.beginUndoGrouping();
            QCOMPARE(undo.groupingLevel(), level);
        }
        for (int level = 2; level >= 0; --level) {
            undo.endUndoGrouping();
            QCOMPARE(undo.groupingLevel(), level);
        }
        QTest::ignoreMessage(QtWarningMsg, "UndoManager: endUndoGrouping without beginUndoGrouping");
        undo.endUndoGrouping();
        QCOMPARE(undo.groupingLevel(), 0);
    }

    void automaticGroupWaitsForNestedGroups()
    {
        UndoManager undo;
        QStringList log;
        // The automatic group stays open across turns while a manual group nested in it is open.
        // It closes at the first turn end after that group ends, so a and b form one step.
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.beginUndoGrouping(); // nested in the automatic group, left open across turns
        QTest::qWait(20);
        QCOMPARE(undo.groupingLevel(), 2);
        undo.registerUndo(nullptr, [&] { log << "b"; });
        undo.endUndoGrouping();
        QCOMPARE(undo.groupingLevel(), 1);
        finishTurn(undo);
        undo.undo();
        QCOMPARE(log, QStringList({ "b", "a" }));
        QVERIFY(!undo.canUndo());
    }

    void withoutGroupingByEvent()
    {
        UndoManager undo;
        // Without grouping by event, a registration outside a group is ignored with a warning and
        // opens nothing.
        undo.setGroupsByEvent(false);
        QTest::ignoreMessage(QtWarningMsg, "UndoManager: registration outside any undo group ignored");
        undo.registerUndo(nullptr, [] {});
        QCOMPARE(undo.groupingLevel(), 0);
        QVERIFY(!undo.canUndo());
    }

    void freshRegistrationClearsRedo()
    {
        UndoManager undo;
        Page page { &undo, {}, nullptr };
        // x and y are separate steps. After both are undone, redo restores x and still leaves y to
        // redo, because registrations made during redo keep the redo stack.
        page.add("x");
        finishTurn(undo);
        page.add("y");
        finishTurn(undo);
        undo.undo();
        undo.undo();
        QVERIFY(page.annotations.empty());
        QVERIFY(undo.canRedo());

        // Registrations made while redoing do not clear what is left to redo.
        undo.redo();
        QCOMPARE(page.annotations, std::set<QString>({ "x" }));
        QVERIFY(undo.canRedo());

        // A registration outside undo and redo clears the redo stack.
        page.add("z");
        QVERIFY(!undo.canRedo());
        finishTurn(undo);
        undo.redo(); // nothing to redo
        QCOMPARE(page.annotations, std::set<QString>({ "x", "z" }));
    }

    void registrationDuringUndoAndRedo()
    {
        UndoManager undo;
        QStringList log;
        Page page { &undo, {}, &log };
        // x and y fall in one turn, so one undo removes both, in reverse order.
        page.add("x");
        page.add("y");
        finishTurn(undo);
        log.clear();

        // Undo runs the group backwards and records its reversal as one redo group; redo runs that
        // backwards again, which is the original order; and so on without limit.
        for (int round = 0; round < 3; ++round) {
            undo.undo();
            QCOMPARE(log, QStringList({ "remove y", "remove x" }));
            QVERIFY(page.annotations.empty());
            QVERIFY(!undo.canUndo());
            QVERIFY(undo.canRedo());
            log.clear();
            undo.redo();
            QCOMPARE(log, QStringList({ "add x", "add y" }));
            QCOMPARE(page.annotations, std::set<QString>({ "x", "y" }));
            QVERIFY(undo.canUndo());
            QVERIFY(!undo.canRedo());
            log.clear();
        }
        QCOMPARE(undo.groupingLevel(), 0);
    }

    void undoAndRedoFlags()
    {
        UndoManager undo;
        QList<std::pair<bool, bool>> seen;
        // The action re-registers itself, so every undo and redo has an action to run and records
        // the flags it saw. A std::function is used so the lambda can refer to itself through the
        // captured reference.
        std::function<void()> action = [&] {
            seen.append({ undo.isUndoing(), undo.isRedoing() });
            undo.registerUndo(nullptr, action);
        };
        undo.registerUndo(nullptr, action);
        undo.undo();
        undo.redo();
        QCOMPARE(seen, (QList<std::pair<bool, bool>> { { true, false }, { false, true } }));
        QVERIFY(!undo.isUndoing());
        QVERIFY(!undo.isRedoing());

        // Undo or redo inside an action is refused.
        undo.registerUndo(nullptr, [&] { undo.undo(); });
        finishTurn(undo);
        QTest::ignoreMessage(QtWarningMsg, "UndoManager: undo while undoing or redoing ignored");
        undo.undo();
        QVERIFY(!undo.isUndoing());
    }

    void notifications()
    {
        UndoManager undo;
        QStringList events;
        // Each handler reads the level and the flags at the moment the signal is emitted. "open"
        // shows the level after it rises, "close" the level after it falls, and willUndo and
        // didUndo show 0, outside the group that undo opens.
        auto record = [&](const char* name) {
            return [&events, &undo, name] {
                events << QString("%1 %2%3%4")
                              .arg(name)
                              .arg(undo.groupingLevel())
                              .arg(undo.isUndoing() ? " undoing" : "")
                              .arg(undo.isRedoing() ? " redoing" : "");
            };
        };
        connect(&undo, &UndoManager::didOpenUndoGroup, this, record("open"));
        connect(&undo, &UndoManager::didCloseUndoGroup, this, record("close"));
        connect(&undo, &UndoManager::willUndo, this, record("willUndo"));
        connect(&undo, &UndoManager::didUndo, this, record("didUndo"));
        connect(&undo, &UndoManager::willRedo, this, record("willRedo"));
        connect(&undo, &UndoManager::didRedo, this, record("didRedo"));
        QSignalSpy checkpoints(&undo, &UndoManager::checkpoint);
        Page page { &undo, {}, nullptr };

        page.add("x");
        page.add("y");
        QCOMPARE(events, QStringList({ "open 1" }));
        finishTurn(undo);
        QCOMPARE(events, QStringList({ "open 1", "close 0" }));
        events.clear();

        undo.undo();
        QCOMPARE(events, QStringList({ "willUndo 0", "open 1 undoing", "close 0 undoing", "didUndo 0" }));
        events.clear();
        undo.redo();
        QCOMPARE(events, QStringList({ "willRedo 0", "open 1 redoing", "close 0 redoing", "didRedo 0" }));
        events.clear();

        // Nothing to undo or redo: no notification but the checkpoint.
        undo.undo();
        events.clear();
        const int before = checkpoints.count();
        undo.redo();
        undo.redo();
        QCOMPARE(events, QStringList({ "willRedo 0", "open 1 redoing", "close 0 redoing", "didRedo 0" }));
        QVERIFY(checkpoints.count() > before);

        // Nested groups report every level.
        events.clear();
        undo.beginUndoGrouping();
        undo.beginUndoGrouping();
        undo.endUndoGrouping();
        undo.endUndoGrouping();
        QCOMPARE(events, QStringList({ "open 1", "open 2", "close 1", "close 0" }));
    }

    void removeAllActionsWithTarget()
    {
        UndoManager undo;
        QStringList log;
        int first = 0;
        int second = 0;
        // Each call wraps its pairs of target and name in one manual group.
        auto step = [&](std::initializer_list<std::pair<const void*, QString>> actions) {
            undo.beginUndoGrouping();
            for (const auto& [target, name] : actions)
                undo.registerUndo(target, [&log, name] { log << name; });
            undo.endUndoGrouping();
        };
        // Trace of the undo stack: [a], then [b, c], then [d1, [d2, d3]], then [e]. Targets: first
        // holds a, b, d1, d3 and e; second holds c and d2.
        step({ { &first, "a" } });
        step({ { &first, "b" }, { &second, "c" } });
        undo.beginUndoGrouping();
        undo.registerUndo(&first, [&] { log << "d1"; });
        undo.beginUndoGrouping();
        undo.registerUndo(&second, [&] { log << "d2"; });
        undo.registerUndo(&first, [&] { log << "d3"; });
        undo.endUndoGrouping();
        undo.endUndoGrouping();
        step({ { &first, "e" } });
        undo.undo(); // e: its redo is registered with first
        QVERIFY(!undo.canRedo()); // e registered nothing: nothing to redo
        log.clear();

        // An open group is filtered too.
        undo.beginUndoGrouping();
        undo.registerUndo(&first, [&] { log << "f"; });
        undo.registerUndo(&second, [&] { log << "g"; });

        // Removing every action of first, in the open group and in the stack, leaves [c], [[d2]]
        // and [g]. The group of a becomes empty and is dropped, so three undos run g, d2 and c,
        // and then nothing is left.
        undo.removeAllActions(&first);
        undo.endUndoGrouping();
        QVERIFY(undo.canUndo());
        undo.undo();
        QCOMPARE(log, QStringList({ "g" }));
        undo.undo();
        QCOMPARE(log, QStringList({ "g", "d2" }));
        undo.undo();
        QCOMPARE(log, QStringList({ "g", "d2", "c" }));
        QVERIFY(!undo.canUndo()); // the group of a alone was left empty and dropped
    }

    void removeAllActionsWithTargetFromRedo()
    {
        UndoManager undo;
        Page first { &undo, {}, nullptr };
        Page second { &undo, {}, nullptr };
        // x and y fall in one turn and form one group, and z forms the next. Both are undone, so
        // the redo stack holds both groups.
        first.add("x");
        second.add("y");
        finishTurn(undo);
        second.add("z");
        finishTurn(undo);
        undo.undo();
        undo.undo();
        QVERIFY(undo.canRedo());

        // Only second's actions are removed from the redo stack: y goes from the first group, and
        // the group of z, now empty, is dropped.
        undo.removeAllActions(&second);
        undo.redo(); // the group of x and y, without y
        QCOMPARE(first.annotations, std::set<QString>({ "x" }));
        QVERIFY(second.annotations.empty());
        QVERIFY(!undo.canRedo()); // the group of z alone was dropped
    }

    void removeAllActions()
    {
        UndoManager undo;
        Page page { &undo, {}, nullptr };
        // x is undone, which leaves a redo. Then y opens an automatic group and clears the redo.
        // The removal below empties both stacks, closes the open group and turns registration back
        // on, even though it was disabled.
        page.add("x");
        finishTurn(undo);
        undo.undo();
        page.add("y");
        undo.disableUndoRegistration();
        undo.removeAllActions();
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.canRedo());
        QCOMPARE(undo.groupingLevel(), 0);
        QVERIFY(undo.isUndoRegistrationEnabled());
        QTest::qWait(20); // the pending end of turn finds no group

        // The undo removes only z, and y stays, because y's step was discarded.
        page.add("z");
        finishTurn(undo);
        undo.undo();
        QCOMPARE(page.annotations, std::set<QString>({ "y" }));
        QVERIFY(!undo.canUndo());
    }

    void disableRegistration()
    {
        UndoManager undo;
        QStringList log;
        // Disabling is counted: two disables need two enables before registrations are accepted
        // again.
        undo.disableUndoRegistration();
        undo.disableUndoRegistration();
        undo.enableUndoRegistration();
        QVERIFY(!undo.isUndoRegistrationEnabled());
        undo.registerUndo(nullptr, [&] { log << "ignored"; });
        QCOMPARE(undo.groupingLevel(), 0); // no group opened for an ignored registration
        QVERIFY(!undo.canUndo());
        undo.enableUndoRegistration();
        QVERIFY(undo.isUndoRegistrationEnabled());
        QTest::ignoreMessage(QtWarningMsg, "UndoManager: enableUndoRegistration without disableUndoRegistration");
        undo.enableUndoRegistration();
        QVERIFY(undo.isUndoRegistrationEnabled());

        // Disabled while undoing: the undo records no redo.
        undo.registerUndo(nullptr, [&] {
            log << "a";
            undo.registerUndo(nullptr, [&] { log << "redo a"; });
        });
        finishTurn(undo);
        // The action's re-registration during this undo is ignored, so no redo step is recorded.
        undo.disableUndoRegistration();
        undo.undo();
        undo.enableUndoRegistration();
        QCOMPARE(log, QStringList({ "a" }));
        QVERIFY(!undo.canRedo());
    }

    void levelsOfUndo()
    {
        UndoManager undo;
        QStringList log;
        // Each literal is copied into a QString so that the lambda captures it by value.
        for (const QString name : { "a", "b", "c" }) {
            undo.registerUndo(nullptr, [&log, name] { log << name; });
            finishTurn(undo);
        }
        // Lowering the limit to 2 after three steps keeps the newest two. Undo runs c and then b,
        // and the third undo finds nothing.
        undo.setLevelsOfUndo(2);
        undo.undo();
        undo.undo();
        undo.undo();
        QCOMPARE(log, QStringList({ "c", "b" }));
    }

    void actionNames()
    {
        UndoManager undo;
        Page page { &undo, {}, nullptr };
        page.add("x");
        // The name goes to the open automatic group, moves to the redo side on undo and comes back
        // on redo.
        undo.setActionName("Ink");
        QCOMPARE(undo.undoActionName(), QString("Ink"));
        finishTurn(undo);
        QCOMPARE(undo.undoActionName(), QString("Ink"));
        undo.undo();
        QCOMPARE(undo.undoActionName(), QString());
        QCOMPARE(undo.redoActionName(), QString("Ink"));
        undo.redo();
        QCOMPARE(undo.undoActionName(), QString("Ink"));
    }

    void destroyedWithGroupOpen()
    {
        auto undo = std::make_unique<UndoManager>();
        // This registration opens an automatic group, whose close at the end of the turn is still
        // pending when the manager is destroyed.
        undo->registerUndo(nullptr, [] {});
        undo.reset();
        QTest::qWait(20); // the pending end of turn must not touch the destroyed manager
    }
};

// The GUI-less test main provides the event loop that the turn-based grouping needs. The moc
// include is needed because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestUndo)
#include "test_undo.moc"
