#pragma once

// The pictures of documents' first pages that item cells show. ThumbnailCacheManager is the one
// in-memory map from a location to its picture: no size limit, no eviction, never written to disk;
// every access is serialised by a lock, so the main thread may look up while workers store. Keys
// are compared as location values (another spelling of the same path is another key).
//
// ThumbnailGenerator makes the pictures: MuPDF draws the first page fitted inside 80 x 60 points
// at scale 2 (at most 160 x 120 pixels) on a pool of worker threads, one for each core.

#include "platform/pdf/PDFDocument.h"
#include "store/ThumbnailSize.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sheaf {

class ThumbnailCacheManager {
public:
    // The picture stored for the location; none on a miss. A map look-up, no file access.
    std::optional<QImage> thumbnail(const QUrl& url) const;
    // Stores a picture, replacing any earlier one for the location.
    void store(const QUrl& url, const QImage& image);
    std::size_t count() const;

private:
    mutable std::mutex m_mutex;
    QHash<QUrl, QImage> m_cache;
};

class ThumbnailGenerator {
public:
    // The size of a cell's picture in points, and pixels a point.
    static constexpr QSize pointSize { thumbnailsize::pointWidth, thumbnailsize::pointHeight };
    static constexpr double scale = thumbnailsize::scale;

    // threads: how many documents are drawn at once; 0 means one for each core.
    explicit ThumbnailGenerator(int threads = 0);
    // Waits for the pictures being drawn; requests not yet started are dropped.
    ~ThumbnailGenerator();
    ThumbnailGenerator(const ThumbnailGenerator&) = delete;
    ThumbnailGenerator& operator=(const ThumbnailGenerator&) = delete;

    // Draws the first page of the PDF document at url on the pool. The picture is stored in the
    // cache on the worker, if the cache still exists, then handed to deliver on the main queue,
    // unless receiver (taken on the calling thread, the main one; may be null) is gone by then. A document that
    // cannot be drawn delivers a null image and stores nothing.
    void generate(const QUrl& url, std::weak_ptr<ThumbnailCacheManager> cache, QObject* receiver,
        std::function<void(const QUrl&, const QImage&)> deliver);
    // Blocks until every request made so far is done (their deliveries are then queued).
    void waitForDone();
    // Requests not finished yet: a request counts until its picture has been handed to deliver
    // on the main queue (or, without deliver, until it is drawn). Read from any thread.
    int pendingCount() const { return m_pending->load(); }

    // The picture, on the calling thread: the first page fitted inside pointSize x scale pixels
    // (keeping its proportions; a smaller page is drawn larger), drawn by MuPDF with the
    // annotations the file holds. Null when the file is no readable PDF or has no page.
    static QImage render(const std::filesystem::path& document);
    // The same pixels without Qt's drawing library (ThumbnailRender.cpp), drawn by the one drawing of
    // a first page that needs no Qt at all (renderFirstPageFitted), which sheaf-cli's thumbnail uses.
    static PDFPixels renderPixels(const std::filesystem::path& document);

private:
    QThreadPool m_pool;
    // Shared with the deliveries still queued.
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
};

} // namespace sheaf
