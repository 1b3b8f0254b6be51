#include "platform/undo/UndoManager.h"

#include "platform/reactive/MainQueue.h"

#include <QtDebug>

#include <algorithm>
#include <utility>

namespace sheaf {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(const void* target, Action fn)
{
    if (!fn) {
        qWarning("UndoManager: registration without an action ignored");
        return;
    }
    if (m_disableCount > 0)
        return;
    if (m_open.empty() && !m_groupsByEvent) {
        qWarning("UndoManager: registration outside any undo group ignored");
        return;
    }
    if (m_state == State::Idle)
        m_redoStack.clear();

    Entry entry { target, std::move(fn), nullptr };
    if (!m_open.empty()) {
        m_open.back().entries.push_back(std::move(entry));
        return;
    }

    // The first registration of this turn: it opens the group that the end of the turn closes.
    // The entry is recorded before anyone hears of the group, so that a listener reacting to the
    // notification finds a consistent state.
    if (m_state == State::Idle)
        emit checkpoint();
    Group group;
    group.entries.push_back(std::move(entry));
    if (!m_open.empty()) { // a checkpoint listener opened a group: join it
        m_open.back().entries.push_back(std::move(group.entries.front()));
        return;
    }
    m_open.push_back(std::move(group));
    m_autoGroupOpen = true;
    scheduleAutoClose();
    emit didOpenUndoGroup();
}

void UndoManager::beginUndoGrouping()
{
    if (m_state == State::Idle)
        emit checkpoint();
    m_open.emplace_back();
    emit didOpenUndoGroup();
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty()) {
        qWarning("UndoManager: endUndoGrouping without beginUndoGrouping");
        return;
    }
    if (m_state != State::Idle && m_open.size() == 1) {
        qWarning("UndoManager: endUndoGrouping would close the group recording an undo or redo");
        return;
    }
    closeGroup();
}

void UndoManager::closeGroup()
{
    emit checkpoint();
    if (m_open.empty())
        return;

    Group group = std::move(m_open.back());
    m_open.pop_back();
    if (m_open.empty()) {
        m_autoGroupOpen = false;
        if (!group.entries.empty())
            push(m_state == State::Undoing ? m_redoStack : m_undoStack, std::move(group));
    } else {
        if (!group.entries.empty())
            m_open.back().entries.push_back(Entry { nullptr, {}, std::make_unique<Group>(std::move(group)) });
        // An automatic group waits for nested groups that outlive its turn; close it at the end
        // of the turn in which the last of them closes.
        if (m_autoGroupOpen && m_open.size() == 1 && m_state == State::Idle)
            scheduleAutoClose();
    }
    emit didCloseUndoGroup();
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (m_state != State::Undoing && hasOpenEntries());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty() || (m_state == State::Undoing && hasOpenEntries());
}

void UndoManager::undo()
{
    if (m_state != State::Idle) {
        qWarning("UndoManager: undo while undoing or redoing ignored");
        return;
    }
    if (m_open.size() == 1)
        endUndoGrouping();
    if (!m_open.empty()) {
        qWarning("UndoManager: undo with nested undo groups open ignored");
        return;
    }
    undoNestedGroup();
}

void UndoManager::undoNestedGroup()
{
    if (m_state != State::Idle) {
        qWarning("UndoManager: undo while undoing or redoing ignored");
        return;
    }
    emit checkpoint();
    Group group;
    if (m_open.empty()) {
        if (m_undoStack.empty())
            return;
        group = std::move(m_undoStack.back());
        m_undoStack.pop_back();
    } else {
        auto& entries = m_open.back().entries;
        if (entries.empty())
            return;
        if (!entries.back().group) {
            qWarning("UndoManager: undoNestedGroup with actions registered since the last nested group ignored");
            return;
        }
        group = std::move(*entries.back().group);
        entries.pop_back();
    }
    emit willUndo();
    perform(std::move(group), State::Undoing);
    emit didUndo();
}

void UndoManager::redo()
{
    if (m_state != State::Idle) {
        qWarning("UndoManager: redo while undoing or redoing ignored");
        return;
    }
    emit checkpoint();
    if (m_redoStack.empty())
        return;
    Group group = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    emit willRedo();
    perform(std::move(group), State::Redoing);
    emit didRedo();
}

void UndoManager::perform(Group group, State state)
{
    // Whatever the actions register forms one new top-level group, apart from any group the
    // caller still has open.
    std::vector<Group> savedOpen = std::exchange(m_open, {});
    const bool savedAuto = std::exchange(m_autoGroupOpen, false);
    m_state = state;
    beginUndoGrouping();
    if (!m_open.empty())
        m_open.front().name = group.name;
    runReversed(group);
    // Closes any group an action left open, then the recording group, with the state still set so
    // that it lands on the right stack and listeners see isUndoing()/isRedoing().
    while (!m_open.empty())
        closeGroup();
    m_open = std::move(savedOpen);
    m_autoGroupOpen = savedAuto;
    m_state = State::Idle;
    if (m_autoGroupOpen && m_open.size() == 1)
        scheduleAutoClose();
}

void UndoManager::runReversed(Group& group)
{
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
        if (it->group)
            runReversed(*it->group);
        else
            it->action();
    }
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_disableCount = 0;
    if (m_state == State::Idle) {
        m_open.clear();
        m_autoGroupOpen = false;
    } else {
        // The group recording this undo or redo stays open for the machinery that closes it.
        for (auto& group : m_open)
            group.entries.clear();
    }
}

void UndoManager::removeAllActions(const void* target)
{
    for (auto* stack : { &m_undoStack, &m_redoStack }) {
        std::erase_if(*stack, [target](Group& group) { return !removeTarget(group, target); });
    }
    for (auto& group : m_open)
        removeTarget(group, target);
}

bool UndoManager::removeTarget(Group& group, const void* target)
{
    std::erase_if(group.entries, [target](Entry& entry) {
        if (entry.group)
            return !removeTarget(*entry.group, target);
        return entry.target == target;
    });
    return !group.entries.empty();
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0) {
        qWarning("UndoManager: enableUndoRegistration without disableUndoRegistration");
        return;
    }
    --m_disableCount;
}

void UndoManager::setActionName(const QString& name)
{
    if (!m_open.empty())
        m_open.front().name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (m_state != State::Undoing && hasOpenEntries())
        return m_open.front().name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    if (m_state == State::Undoing && hasOpenEntries())
        return m_open.front().name;
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = std::max(0, levels);
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::push(std::vector<Group>& stack, Group group)
{
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::trim(std::vector<Group>& stack)
{
    if (m_levelsOfUndo > 0 && stack.size() > std::size_t(m_levelsOfUndo))
        stack.erase(stack.begin(), stack.end() - m_levelsOfUndo);
}

bool UndoManager::hasOpenEntries() const
{
    return std::any_of(m_open.begin(), m_open.end(), [](const Group& group) { return !group.entries.empty(); });
}

void UndoManager::scheduleAutoClose()
{
    if (m_autoCloseScheduled)
        return;
    m_autoCloseScheduled = true;
    MainQueue::async(this, [this] { autoClose(); });
}

void UndoManager::autoClose()
{
    m_autoCloseScheduled = false;
    // Nested groups still open, or an undo in progress (an action that runs an event loop): the
    // group closes once they are done (endUndoGrouping and perform schedule it again).
    if (!m_autoGroupOpen || m_state != State::Idle || m_open.size() != 1)
        return;
    endUndoGrouping();
}

} // namespace sheaf
