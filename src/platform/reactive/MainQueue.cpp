/*
 * Posts work to the application object's thread through queued invocations; guarded variants check
 * a QPointer when the work runs, and timed variants hop to the main thread before starting a
 * single-shot timer there.
 */
#include "platform/reactive/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace sheaf {

void MainQueue::async(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, fn is dropped.
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainQueue::async(QObject* guard, std::function<void()> fn)
{
    QPointer<QObject> weak(guard);
    async([weak, fn = std::move(fn)] {
        if (weak)
            fn();
    });
}

void MainQueue::after(int ms, std::function<void()> fn)
{
    async([ms, fn = std::move(fn)]() mutable {
        // Started on the main thread with the application as context, so the timer fires there.
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
    });
}

void MainQueue::after(int ms, QObject* guard, std::function<void()> fn)
{
    QPointer<QObject> weak(guard);
    after(ms, [weak, fn = std::move(fn)] {
        if (weak)
            fn();
    });
}

bool MainQueue::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace sheaf
