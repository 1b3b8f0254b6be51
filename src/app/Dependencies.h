#pragma once

#include "analytics/AnalyticsProtocol.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QString>

#include <memory>

namespace sheaf {

class DeepLinkManager;
class LocalNotificationManagerProtocol;

// The process-wide container every screen draws its services from. Creating it creates, in this
// order, the analytics facade, the notification manager, the file manager (which lays out the
// library folders and purges expired deleted items), the deep-link manager and the thumbnail
// cache, then the thumbnail generator that fills the cache for every screen.
class Dependencies {
public:
    // The container of the process, created on first use over the default documents directory.
    static Dependencies& shared();

    explicit Dependencies(const QString& documentsDirectory, DeepLinkManager* deepLinkManager = nullptr,
        std::shared_ptr<AnalyticsProtocol> analytics = nullptr);
    ~Dependencies();

    Dependencies(const Dependencies&) = delete;
    Dependencies& operator=(const Dependencies&) = delete;

    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }
    LocalNotificationManagerProtocol& notificationManager() const { return *m_notificationManager; }
    PDFFileManaging& pdfFileManager() const { return *m_pdfFileManager; }
    DeepLinkManager& deepLinkManager() const { return *m_deepLinkManager; }
    // The process's thumbnail cache, created empty.
    const std::shared_ptr<ThumbnailCacheManager>& thumbnailCacheManager() const { return m_thumbnailCacheManager; }
    // The process's thumbnail generator: one pool of workers drawing first pages for every cell.
    const std::shared_ptr<ThumbnailGenerator>& thumbnailGenerator() const { return m_thumbnailGenerator; }

private:
    std::shared_ptr<AnalyticsProtocol> m_analytics;
    std::unique_ptr<LocalNotificationManagerProtocol> m_notificationManager;
    std::unique_ptr<PDFFileManager> m_pdfFileManager;
    DeepLinkManager* m_deepLinkManager;
    std::shared_ptr<ThumbnailCacheManager> m_thumbnailCacheManager;
    std::shared_ptr<ThumbnailGenerator> m_thumbnailGenerator;
};

} // namespace sheaf
