#pragma once

// The undo manager of the application's edits. Every edit registers an action that reverses it;
// undoing runs those actions and records whatever they register as the redo, and redoing records
// the other way round, so undo and redo alternate without limit.
//
// Actions are kept in groups. One undo or redo reverses a whole top-level group, running its
// actions (and those of its nested groups) in the reverse order of registration. Groups are
// opened and closed with beginUndoGrouping()/endUndoGrouping() and may nest; while groupsByEvent()
// is on (the default), the first registration made with no group open opens a group of its own,
// which closes at the end of the current turn of the event loop, so that everything one user
// event registers becomes one undo step. Empty groups are dropped when they close.
//
// Misuse (ending a group that is not open, undoing inside an undo, undoing with nested groups
// still open) is reported with a warning and changes nothing. Main thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace sheaf {

class UndoManager : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Records fn as the reversal of a change to target. target only identifies the action for
    // removeAllActions(target); it is never dereferenced. While undoing, fn joins the redo group
    // being recorded; while redoing, the undo group. Any other registration is a fresh edit and
    // clears the redo stack. Ignored while registration is disabled.
    void registerUndo(const void* target, Action fn);

    void beginUndoGrouping();
    void endUndoGrouping();
    // The number of groups open, the innermost counted last; 0 when none is.
    int groupingLevel() const { return int(m_open.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    // Whether there is something to undo: a group on the undo stack or actions in an open group
    // (which undo() closes first).
    bool canUndo() const;
    bool canRedo() const;
    // Closes a group still open at level 1, then undoes the last top-level group.
    void undo();
    // Undoes the last group: with no group open, the last top-level one; with groups open, the
    // last group nested in the innermost open group, when its last entry is such a group.
    void undoNestedGroup();
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // Empties both stacks, drops any open group and enables registration again.
    void removeAllActions();
    // Removes the actions registered with target from both stacks and from the open groups;
    // groups left empty are dropped.
    void removeAllActions(const void* target);

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // The name of the group being recorded (or, with none open, of the last one recorded). An
    // undone group hands its name to the redo group recorded from it, and back.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // The most top-level groups each stack keeps (older ones are dropped); 0 means no limit.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

signals:
    // At group boundaries and before an undo or redo: a moment to close pending edits.
    void checkpoint();
    // A group was opened or closed (also the group recording a redo while undoing, and the
    // reverse); groupingLevel() already counts the change when these are emitted.
    void didOpenUndoGroup();
    void didCloseUndoGroup();
    void willUndo();
    void didUndo();
    void willRedo();
    void didRedo();

private:
    struct Group;
    struct Entry {
        const void* target = nullptr;
        Action action; // set for an action
        std::unique_ptr<Group> group; // set for a closed nested group
    };
    struct Group {
        std::vector<Entry> entries;
        QString name;
    };
    enum class State { Idle, Undoing, Redoing };

    void closeGroup();
    void perform(Group group, State state);
    static void runReversed(Group& group);
    static bool removeTarget(Group& group, const void* target);
    void push(std::vector<Group>& stack, Group group);
    void trim(std::vector<Group>& stack);
    bool hasOpenEntries() const;
    void scheduleAutoClose();
    void autoClose();

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_open; // open groups, innermost last
    State m_state = State::Idle;
    bool m_groupsByEvent = true;
    bool m_autoGroupOpen = false; // the outermost open group was opened by a registration
    bool m_autoCloseScheduled = false;
    int m_disableCount = 0;
    int m_levelsOfUndo = 0;
};

} // namespace sheaf
