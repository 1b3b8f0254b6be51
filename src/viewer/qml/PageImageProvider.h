#pragma once

// The pages of one PDF document as pictures for the viewer. PageImageProvider opens the document
// (on the main thread, where its pages live), prepares a render job for each picture asked for
// and draws it on worker threads of its own, most recent request first; pictures no item waits
// for any more are dropped before they are drawn. Drawn pictures are kept in a cache bounded in
// bytes. PageImage is the item that shows one page, fitted to its own size, at the pixel size of
// the screen it is on; it shows the page's white sheet until its picture arrives.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace sheaf {

class PDFDocument;
class PageImage;

class PageImageProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY statusChanged)
    // The document's name: the file name without its extension.
    Q_PROPERTY(QString title READ title NOTIFY sourceChanged)
    // Upper bound of the cache of drawn pictures, in bytes.
    Q_PROPERTY(qint64 cacheLimit READ cacheLimit WRITE setCacheLimit NOTIFY cacheLimitChanged)
    Q_PROPERTY(qint64 cachedBytes READ cachedBytes NOTIFY cacheChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY cacheChanged)

public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit PageImageProvider(QObject* parent = nullptr);
    ~PageImageProvider() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    Status status() const { return m_status; }
    int pageCount() const;
    QString title() const;

    qint64 cacheLimit() const { return qint64(m_cache.maxCost()) * 1024; }
    void setCacheLimit(qint64 bytes);
    qint64 cachedBytes() const { return qint64(m_cache.totalCost()) * 1024; }

    // The size in points of the page as shown; a US letter sheet when it cannot be read.
    Q_INVOKABLE QSizeF pageSize(int index) const;
    // The widest the picture of one page is drawn, in pixels, and its largest area.
    static constexpr int maxPixelWidth = 3000;
    static constexpr double maxPixels = 16e6;
    // The pixel width a page is drawn at for an item wanting width pixels: within the limits above.
    int fittedWidth(int index, int width) const;

    // The picture of page index drawn width pixels wide, when it is in the cache.
    QImage cachedImage(int index, int width) const;
    // The widest picture of page index in the cache; a stand-in while the right one is drawn.
    QImage anyCachedImage(int index) const;
    // Asks for the picture of page index width pixels wide for requester; pageRendered() tells
    // when it is in the cache. A requester waits for one picture at a time: a new request replaces
    // its previous one.
    void request(PageImage* requester, int index, int width);
    // The requester waits for nothing any more.
    void cancel(PageImage* requester);

    // Drawing jobs waiting or running (for tests and measurements).
    int pendingCount() const { return int(m_waiting.size() + m_running.size()); }

signals:
    void sourceChanged();
    void statusChanged();
    void cacheLimitChanged();
    void cacheChanged();
    // The picture of page index at width pixels is drawn (and in the cache while it fits).
    void pageRendered(int index, int width, const QImage& image);
    void failedRender(int index, int width);

private:
    struct Key {
        int index;
        int width;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.index, key.width); }
    };

    void close();
    void startJobs();
    void finished(Key key, const QImage& image);

    QUrl m_source;
    Status m_status = Null;
    std::unique_ptr<PDFDocument> m_document;
    mutable std::vector<QSizeF> m_pageSizes;
    QCache<Key, QImage> m_cache; // cost in KiB
    std::vector<Key> m_waiting; // oldest first
    std::vector<Key> m_running;
    std::vector<std::pair<PageImage*, Key>> m_requests;
    QThreadPool m_pool;
    int m_generation = 0;
};

class PageImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sheaf::PageImageProvider* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The pixel size of the picture shown (empty while none is).
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit PageImage(QQuickItem* parent = nullptr);
    ~PageImage() override;

    PageImageProvider* provider() const { return m_provider; }
    void setProvider(PageImageProvider* provider);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    Status status() const { return m_status; }
    QSize imageSize() const { return m_image.size(); }

    // The pixel width the page is drawn at for this item's size and screen.
    int targetWidth() const;

signals:
    void providerChanged();
    void pageIndexChanged();
    void statusChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void scheduleRequest();
    void requestImage();
    void show(const QImage& image, Status status);
    void pageRendered(int index, int width, const QImage& image);
    void failedRender(int index, int width);

    QPointer<PageImageProvider> m_provider;
    int m_pageIndex = -1;
    int m_wantedWidth = 0;
    Status m_status = Null;
    QImage m_image;
    bool m_imageChanged = false;
    bool m_requestScheduled = false;
};

} // namespace sheaf
