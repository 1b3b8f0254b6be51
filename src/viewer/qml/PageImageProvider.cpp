/*
 * Renders the pages of one PDF document on two worker threads and shows them in QML items. A
 * PageImage asks its provider for one page at one pixel width. The provider queues that key,
 * prepares a render job on the main thread and draws it on its pool. The picture is posted back,
 * cached by key and broadcast with pageRendered or failedRender; each item keeps only the result
 * matching its page and awaited width. A generation counter discards the results of a replaced
 * document.
 */
#include "viewer/qml/PageImageProvider.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFRenderer.h"

#include <QFileInfo>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sheaf {

namespace {

// Drawing runs on this many threads at most; the rest of the machine stays with the interface.
constexpr int renderThreads = 2;
// 160 MiB. The cache counts its cost in KiB, so this sets a maximum cost of 163840.
constexpr qint64 defaultCacheBytes = 160ll * 1024 * 1024;
// 612 by 792 points is 8.5 by 11 inches at 72 points an inch. It is used for an index without a
// page and for a page whose size reads as empty.
const QSizeF fallbackPageSize(612, 792);

} // namespace

// MARK: - PageImageProvider

PageImageProvider::PageImageProvider(QObject* parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(renderThreads);
    m_pool.setObjectName(QStringLiteral("PageImageProvider"));
    setCacheLimit(defaultCacheBytes);
}

PageImageProvider::~PageImageProvider()
{
    // Workers post their results to this object: none may still be running when it goes.
    m_pool.clear();
    // clear() drops the jobs not yet started, and waitForDone() blocks until the running ones have
    // returned.
    m_pool.waitForDone();
}

void PageImageProvider::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    close();
    m_source = source;
    emit sourceChanged();
    if (source.isLocalFile()) {
        m_document = PDFDocument::open(source.toLocalFile().toStdString());
        // An encrypted document would need a password that nothing here asks for; a document
        // without pages has nothing to show.
        if (m_document && (m_document->isEncrypted() || m_document->pageCount() <= 0))
            m_document.reset();
        m_status = m_document ? Ready : Error;
    } else {
        m_status = source.isEmpty() ? Null : Error;
    }
    if (m_document)
        m_pageSizes.assign(size_t(m_document->pageCount()), QSizeF());
    emit statusChanged();
}

void PageImageProvider::close()
{
    ++m_generation; // results of jobs still running are dropped
    // Queued jobs are removed. Jobs already running still post their result, which the generation
    // check in startJobs() then discards.
    m_pool.clear();
    m_waiting.clear();
    m_running.clear();
    m_requests.clear();
    m_cache.clear();
    m_pageSizes.clear();
    m_document.reset();
    m_status = Null;
    emit cacheChanged();
}

int PageImageProvider::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

QString PageImageProvider::title() const
{
    return m_source.isEmpty() ? QString() : QFileInfo(m_source.path()).completeBaseName();
}

void PageImageProvider::setCacheLimit(qint64 bytes)
{
    // The limit is kept as whole KiB between 1 and INT_MAX. 100 bytes become 1 KiB and 5000 bytes
    // become 4 KiB, and a new limit in the same KiB emits nothing.
    const auto kib = int(std::clamp<qint64>(bytes / 1024, 1, std::numeric_limits<int>::max()));
    if (kib == m_cache.maxCost())
        return;
    m_cache.setMaxCost(kib);
    emit cacheLimitChanged();
    emit cacheChanged();
}

QSizeF PageImageProvider::pageSize(int index) const
{
    if (!m_document || index < 0 || size_t(index) >= m_pageSizes.size())
        return fallbackPageSize;
    // pageSize() is const but fills this entry of the mutable vector. Each size is therefore read
    // from the document at most once until close().
    QSizeF& size = m_pageSizes[size_t(index)];
    if (size.isEmpty()) {
        size = m_document->pageSize(index);
        if (size.isEmpty())
            size = fallbackPageSize;
    }
    return size;
}

int PageImageProvider::fittedWidth(int index, int width) const
{
    const QSizeF size = pageSize(index);
    const double aspect = size.height() / size.width();
    // This is the widest width that keeps width times height within maxPixels. A letter page
    // (aspect 792 / 612 = 1.29) gives sqrt(16e6 / 1.29) = 3516, so the 3000 cap applies. A strip
    // ten times taller than wide gives 1264. The 1e-3 floor keeps a flat page from dividing by
    // zero.
    const double widest = std::sqrt(maxPixels / std::max(aspect, 1e-3));
    return std::clamp(width, 1, std::max(1, int(std::min<double>(maxPixelWidth, widest))));
}

QImage PageImageProvider::cachedImage(int index, int width) const
{
    const QImage* image = m_cache.object(Key { index, width });
    return image ? *image : QImage();
}

QImage PageImageProvider::anyCachedImage(int index) const
{
    QImage best;
    // A linear scan over every cached key. The widest picture of the page wins, and a null image
    // is returned when there is none.
    for (const Key& key : m_cache.keys()) {
        if (key.index != index)
            continue;
        const QImage* image = m_cache.object(key);
        if (image && image->width() > best.width())
            best = *image;
    }
    return best;
}

void PageImageProvider::request(PageImage* requester, int index, int width)
{
    cancel(requester);
    if (!m_document || index < 0 || index >= pageCount() || width <= 0)
        return;
    const Key key { index, width };
    m_requests.emplace_back(requester, key);
    // A key already being drawn is not queued again. The requester entry added above is enough for
    // finished() to serve it.
    const bool running = std::find(m_running.begin(), m_running.end(), key) != m_running.end();
    if (!running) {
        // The newest request goes first: it is what the user looks at now.
        std::erase(m_waiting, key);
        m_waiting.push_back(key);
    }
    startJobs();
}

void PageImageProvider::cancel(PageImage* requester)
{
    const auto it = std::find_if(
        m_requests.begin(), m_requests.end(), [requester](const auto& request) { return request.first == requester; });
    if (it == m_requests.end())
        return;
    const Key key = it->second;
    m_requests.erase(it);
    const bool stillWanted = std::any_of(
        m_requests.begin(), m_requests.end(), [&key](const auto& request) { return request.second == key; });
    // A key that another item still wants stays queued. A running job is never stopped, and its
    // result still goes to the cache.
    if (!stillWanted)
        std::erase(m_waiting, key);
}

void PageImageProvider::startJobs()
{
    while (m_running.size() < size_t(renderThreads) && !m_waiting.empty()) {
        // Keys are taken from the back, which holds the newest request, so earlier requests wait
        // behind the latest one.
        const Key key = m_waiting.back();
        m_waiting.pop_back();
        const PDFPage* page = m_document ? m_document->page(key.index) : nullptr;
        if (!page || !(page->width() > 0)) {
            // A missing page or a zero width fails at once. finished() re-enters startJobs(), and
            // this loop then re-checks its conditions.
            finished(key, QImage());
            continue;
        }
        // Prepared here, where the page lives; drawn on a worker.
        const QRectF region(0, 0, page->width(), page->height());
        // The scale maps points to pixels: 1224 pixels for a page 612 points wide is a scale of 2.
        const PDFRenderJob job(*page, region, double(key.width) / page->width(), true);
        m_running.push_back(key);
        const int generation = m_generation;
        m_pool.start([this, job, key, generation] {
            QImage image = job.render();
            // The scene graph takes four bytes a pixel; converting here spares the interface thread.
            if (!image.isNull())
                image = image.convertToFormat(QImage::Format_RGBX8888);
            // The result is queued to this object's thread, so finished() and the containers it
            // touches run only on the main thread.
            QMetaObject::invokeMethod(
                this,
                [this, key, generation, image] {
                    if (generation == m_generation)
                        finished(key, image);
                },
                Qt::QueuedConnection);
        });
    }
}

void PageImageProvider::finished(Key key, const QImage& image)
{
    std::erase(m_running, key);
    // This one result, success or failure, serves every requester of the key.
    std::erase_if(m_requests, [&key](const auto& request) { return request.second == key; });
    if (image.isNull()) {
        emit failedRender(key.index, key.width);
    } else {
        // The cost is in KiB and at least 1. A 1224 by 1584 RGBX picture of 7755264 bytes costs
        // 7573. A picture that costs more than the whole cache is not kept, but it is still sent
        // with pageRendered.
        const auto cost = int(std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        if (cost <= m_cache.maxCost())
            m_cache.insert(key, new QImage(image), cost);
        emit pageRendered(key.index, key.width, image);
        emit cacheChanged();
    }
    startJobs();
}

// MARK: - PageImage

PageImage::PageImage(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

PageImage::~PageImage()
{
    if (m_provider)
        m_provider->cancel(this);
}

void PageImage::setProvider(PageImageProvider* provider)
{
    if (provider == m_provider)
        return;
    if (m_provider) {
        m_provider->cancel(this);
        disconnect(m_provider, nullptr, this, nullptr);
    }
    m_provider = provider;
    if (provider) {
        connect(provider, &PageImageProvider::pageRendered, this, &PageImage::pageRendered);
        connect(provider, &PageImageProvider::failedRender, this, &PageImage::failedRender);
        connect(provider, &PageImageProvider::statusChanged, this, [this] {
            show(QImage(), Null);
            scheduleRequest();
        });
    }
    show(QImage(), Null);
    emit providerChanged();
    scheduleRequest();
}

void PageImage::setPageIndex(int index)
{
    if (index == m_pageIndex)
        return;
    m_pageIndex = index;
    show(QImage(), Null);
    emit pageIndexChanged();
    scheduleRequest();
}

int PageImage::targetWidth() const
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Logical width times the device pixel ratio, rounded up. 400 at ratio 2 gives 800, and the
    // epsilon keeps 800.0000001 from becoming 801. 400.3 at ratio 2 gives 801.
    const int width = int(std::ceil(this->width() * ratio - 1e-6));
    return m_provider ? m_provider->fittedWidth(m_pageIndex, width) : width;
}

void PageImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Any size change repaints, because the picture is stretched to the bounding rectangle. Only a
    // width change can alter the pixel width asked for.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        if (newGeometry.width() != oldGeometry.width())
            scheduleRequest();
    }
}

void PageImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        scheduleRequest();
}

void PageImage::scheduleRequest()
{
    if (m_requestScheduled)
        return;
    m_requestScheduled = true;
    // Once per turn of the event loop, however many properties changed in it.
    QMetaObject::invokeMethod(this, &PageImage::requestImage, Qt::QueuedConnection);
}

void PageImage::requestImage()
{
    m_requestScheduled = false;
    if (!m_provider || m_provider->status() != PageImageProvider::Ready || m_pageIndex < 0
        || m_pageIndex >= m_provider->pageCount() || !(width() > 0) || !window()) {
        if (m_provider)
            m_provider->cancel(this);
        m_wantedWidth = 0;
        const bool failed = m_provider && m_provider->status() == PageImageProvider::Error;
        show(QImage(), failed ? Error : Null);
        return;
    }
    const int width = targetWidth();
    if (m_status == Ready && m_image.width() == width)
        return;
    if (const QImage cached = m_provider->cachedImage(m_pageIndex, width); !cached.isNull()) {
        m_provider->cancel(this);
        m_wantedWidth = 0;
        show(cached, Ready);
        return;
    }
    // When nothing is shown yet, the widest cached picture of this page is stretched over the item
    // while the right one is drawn. That picture may be null.
    if (m_image.isNull())
        show(m_provider->anyCachedImage(m_pageIndex), Loading);
    else if (m_status != Loading)
        show(m_image, Loading); // the picture of the old size, stretched, until the new one comes
    // pageRendered and failedRender reach every item, and this width is the only one this item
    // accepts.
    m_wantedWidth = width;
    m_provider->request(this, m_pageIndex, width);
}

void PageImage::show(const QImage& image, Status status)
{
    // QImage copies share a cacheKey, so showing the same picture again, as the stretched old
    // picture is shown, marks no new texture.
    if (image.cacheKey() != m_image.cacheKey() || image.isNull() != m_image.isNull()) {
        m_image = image;
        m_imageChanged = true;
        update();
    }
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
}

void PageImage::pageRendered(int index, int width, const QImage& image)
{
    // Only the page and width this item waits for are accepted. m_wantedWidth is 0 while it waits
    // for nothing, and fittedWidth() never returns 0.
    if (index != m_pageIndex || width != m_wantedWidth)
        return;
    m_wantedWidth = 0;
    show(image, Ready);
}

void PageImage::failedRender(int index, int width)
{
    if (index != m_pageIndex || width != m_wantedWidth)
        return;
    m_wantedWidth = 0;
    show(QImage(), Error);
}

QSGNode* PageImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* window = this->window();
    // Without a window, or with an empty size, the node tree is removed. Setting m_imageChanged
    // makes the next paint build the picture node again.
    if (!window || !(width() > 0) || !(height() > 0)) {
        delete old;
        m_imageChanged = true;
        return nullptr;
    }
    // The white sheet, with the page's picture on it once there is one.
    auto* sheet = static_cast<QSGRectangleNode*>(old);
    if (!sheet) {
        sheet = window->createRectangleNode();
        sheet->setColor(Qt::white);
        m_imageChanged = true;
    }
    sheet->setRect(boundingRect());

    auto* picture = static_cast<QSGImageNode*>(sheet->firstChild());
    if (m_imageChanged) {
        m_imageChanged = false;
        // A new node for every picture: the node owns its texture and deletes it with itself.
        delete picture;
        picture = nullptr;
        if (!m_image.isNull()) {
            picture = window->createImageNode();
            picture->setTexture(window->createTextureFromImage(m_image));
            picture->setOwnsTexture(true);
            picture->setFiltering(QSGTexture::Linear);
            sheet->appendChildNode(picture);
        }
    }
    // The rectangle is set on every paint, so a size change stretches the existing texture without
    // making a new one.
    if (picture)
        picture->setRect(boundingRect());
    return sheet;
}

} // namespace sheaf
