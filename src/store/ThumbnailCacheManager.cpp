/*
 * Renders thumbnails on a thread pool and keeps them in a mutex-guarded map keyed by URL. generate
 * counts a job as pending, renders it on a lowered-priority worker, and caches a non-null picture
 * if the cache still exists. It then queues delivery on the main queue; the count drops only after
 * that delivery has run or been skipped.
 */
#include "store/ThumbnailCacheManager.h"

#include "platform/reactive/MainQueue.h"
#include "store/ItemKinds.h"

#include <QPointer>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace sheaf {

std::optional<QImage> ThumbnailCacheManager::thumbnail(const QUrl& url) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_cache.constFind(url);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

void ThumbnailCacheManager::store(const QUrl& url, const QImage& image)
{
    std::lock_guard lock(m_mutex);
    m_cache.insert(url, image);
}

std::size_t ThumbnailCacheManager::count() const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(m_cache.size());
}

namespace {

// Pictures are drawn behind the interface: a worker yields to the threads that draw the window
// (a lower scheduling weight, not an idle class, so pictures still come while the window is busy).
void lowerThisThreadsPriority()
{
    // Per thread, so each pool thread calls setpriority only once across its many jobs.
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    ::setpriority(PRIO_PROCESS, ::gettid(), 5);
}

} // namespace

ThumbnailGenerator::ThumbnailGenerator(int threads)
{
    // Zero or less means one thread per ideal core count, at least one.
    m_pool.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
}

ThumbnailGenerator::~ThumbnailGenerator()
{
    // Drops jobs not yet started, so destruction waits only for running ones.
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailGenerator::generate(const QUrl& url, std::weak_ptr<ThumbnailCacheManager> cache, QObject* receiver,
    std::function<void(const QUrl&, const QImage&)> deliver)
{
    QPointer<QObject> guard(receiver);
    // With no receiver, delivery always happens; with one, it is skipped once the receiver is
    // destroyed.
    const bool guarded = receiver != nullptr;
    m_pending->fetch_add(1);
    m_pool.start([url, cache = std::move(cache), guard, guarded, deliver = std::move(deliver), pending = m_pending] {
        lowerThisThreadsPriority();
        const QImage picture = render(localPath(url));
        if (!picture.isNull()) {
            // The cache may be gone by now; the picture is then only delivered.
            if (auto strong = cache.lock())
                strong->store(url, picture);
        }
        if (!deliver) {
            pending->fetch_sub(1);
            return;
        }
        MainQueue::async([url, picture, guard, guarded, deliver, pending] {
            if (!guarded || guard)
                deliver(url, picture);
            pending->fetch_sub(1);
        });
    });
}

void ThumbnailGenerator::waitForDone()
{
    // Waits only for workers; deliveries they queued on the main queue may still be outstanding.
    m_pool.waitForDone();
}

QImage ThumbnailGenerator::render(const std::filesystem::path& document)
{
    PDFPixels pixels = renderPixels(document);
    if (pixels.isNull())
        return {};
    // The image shares the pixels' bytes, which it keeps alive.
    auto* bytes = new QByteArray(std::move(pixels.rgb));
    return QImage(
        reinterpret_cast<const uchar*>(bytes->constData()), pixels.width, pixels.height, pixels.width * 3,
        QImage::Format_RGB888, [](void* data) { delete static_cast<QByteArray*>(data); }, bytes);
}

} // namespace sheaf
