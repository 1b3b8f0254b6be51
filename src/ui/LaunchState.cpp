#include "ui/LaunchState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QThread>

namespace sheaf {

LaunchState& LaunchState::shared()
{
    static LaunchState* instance = new LaunchState;
    return *instance;
}

LaunchState* LaunchState::create(QQmlEngine*, QJSEngine*)
{
    LaunchState* state = &shared();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void LaunchState::setFirstFrameShown(bool shown)
{
    if (m_firstFrameShown == shown)
        return;
    m_firstFrameShown = shown;
    emit firstFrameShownChanged();
}

void LaunchState::serveQmlLoader()
{
    // The loader posts its requests to the interface thread as events of the first user type;
    // nothing else in the application posts that type.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

} // namespace sheaf
