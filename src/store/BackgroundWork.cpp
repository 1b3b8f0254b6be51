/*
 * Runs work on its own thread pool, posts follow-ups to the main queue tied to this object, and
 * counts imports so the handler hears only the change between none and some running.
 */
#include "store/BackgroundWork.h"

#include "platform/reactive/MainQueue.h"

namespace sheaf {

BackgroundWork::BackgroundWork(QObject* parent)
    : QObject(parent)
{ }

BackgroundWork::~BackgroundWork()
{
    cancelAndWait();
}

void BackgroundWork::start(std::function<void()> work)
{
    m_pool.start(std::move(work));
}

void BackgroundWork::finishOnMain(std::function<void()> fn)
{
    MainQueue::async(this, std::move(fn));
}

void BackgroundWork::cancelAndWait()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void BackgroundWork::setImportsRunningHandler(std::function<void(bool)> handler)
{
    m_importsRunning = std::move(handler);
}

void BackgroundWork::importStarted()
{
    if (++m_imports == 1 && m_importsRunning)
        m_importsRunning(true);
}

void BackgroundWork::importEnded()
{
    // An unmatched end is ignored, so the count never goes negative.
    if (m_imports == 0)
        return;
    if (--m_imports == 0 && m_importsRunning)
        m_importsRunning(false);
}

} // namespace sheaf
