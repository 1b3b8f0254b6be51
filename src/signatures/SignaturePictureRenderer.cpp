/*
 * Draws list pictures on a thread pool: render() packs the signatures into a shared Batch and
 * starts workers that claim indices from an atomic counter, posting each picture to the main
 * queue, where deliver() emits it. A Shared block held by the queued tasks outlives the renderer;
 * its owner pointer is cleared on destruction, so late tasks do nothing. cancel() marks the batch
 * cancelled and forgets it, so its workers stop and its pictures are dropped.
 */
#include "signatures/SignaturePictureRenderer.h"

#include "platform/reactive/MainQueue.h"
#include "signatures/SignaturePicture.h"

#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>

namespace sheaf {

namespace {

// On Linux the nice value belongs to the calling thread: the pool's threads run a little nicer
// than the rest of the process.
void yieldToInterface()
{
    // Each pool thread lowers its priority once; without the flag it would grow nicer by 5 at
    // every batch.
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    // Raised by 5 but capped at 19, the highest nice value.
    setpriority(PRIO_PROCESS, 0, std::min(19, getpriority(PRIO_PROCESS, 0) + 5));
}

} // namespace

QThreadPool* SignaturePictureRenderer::defaultPool()
{
    static QThreadPool pool;
    return &pool;
}

// What one render() draws. Workers take the next signature from `next` until none is left.
struct SignaturePictureRenderer::Batch {
    std::vector<Signature> signatures;
    QSizeF box;
    double pixelRatio = 1;
    std::atomic<int> next { 0 };
    std::atomic<bool> cancelled { false };
};

// Outlives the renderer while workers still run; `owner` is read and cleared on the main thread
// only.
struct SignaturePictureRenderer::Shared {
    SignaturePictureRenderer* owner = nullptr;
};

SignaturePictureRenderer::SignaturePictureRenderer(QThreadPool* pool, QObject* parent)
    : QObject(parent)
    , m_pool(pool ? pool : defaultPool())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

SignaturePictureRenderer::~SignaturePictureRenderer()
{
    cancel();
    m_shared->owner = nullptr;
}

void SignaturePictureRenderer::cancel()
{
    if (m_batch)
        m_batch->cancelled = true;
    m_batch.reset();
    m_pending = 0;
}

void SignaturePictureRenderer::render(std::vector<Signature> signatures, const QSizeF& box, double pixelRatio)
{
    cancel();
    if (signatures.empty()) {
        emit finished();
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->signatures = std::move(signatures);
    batch->box = box;
    batch->pixelRatio = pixelRatio;
    m_batch = batch;
    m_pending = int(batch->signatures.size());

    // No more workers than pictures, and at least one even if the pool reports 0 threads; e.g. 8
    // threads and 3 signatures start 3 workers.
    const int workers = std::clamp(m_pool->maxThreadCount(), 1, m_pending);
    for (int w = 0; w < workers; ++w) {
        const bool yields = m_pool == defaultPool();
        m_pool->start([batch, shared = m_shared, yields] {
            if (yields)
                yieldToInterface();
            for (;;) {
                if (batch->cancelled)
                    return;
                // The post-increment gives each index to exactly one worker; an index past the end
                // means nothing is left.
                const int index = batch->next++;
                if (index >= int(batch->signatures.size()))
                    return;
                QImage picture = signaturePicture(batch->signatures[std::size_t(index)].drawing, batch->box,
                    batch->pixelRatio);
                // owner is read on the main thread, where the destructor clears it, so a task that
                // runs after the renderer is gone delivers nothing.
                MainQueue::async([batch, shared, index, picture = std::move(picture)] {
                    if (shared->owner)
                        shared->owner->deliver(batch, index, picture);
                });
            }
        });
    }
}

void SignaturePictureRenderer::deliver(const std::shared_ptr<Batch>& batch, int index, const QImage& picture)
{
    // A picture from a replaced or cancelled batch is dropped before it counts against m_pending.
    if (batch != m_batch || batch->cancelled)
        return;
    --m_pending;
    emit pictureReady(index, batch->signatures[std::size_t(index)].id, picture);
    // The batch is compared again because a slot connected to pictureReady may have called
    // render() or cancel() meanwhile.
    if (m_pending == 0 && batch == m_batch) {
        m_batch.reset();
        emit finished();
    }
}

} // namespace sheaf
