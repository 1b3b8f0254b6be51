/*
 * Keeps one process-wide LaunchState and gives QML that same object as its singleton, along with a
 * flag for whether the first frame has shown.
 */
#include "app/LaunchState.h"

#include <QJSEngine>

namespace sheaf {

LaunchState& LaunchState::shared()
{
    static LaunchState* instance = new LaunchState;
    return *instance;
}

LaunchState* LaunchState::create(QQmlEngine*, QJSEngine*)
{
    LaunchState* state = &shared();
    // CppOwnership stops the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void LaunchState::setFirstFrameShown(bool shown)
{
    // Signals only on a real change, so setting the same value twice notifies once.
    if (m_firstFrameShown == shown)
        return;
    m_firstFrameShown = shown;
    emit firstFrameShownChanged();
}

} // namespace sheaf
