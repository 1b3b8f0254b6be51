#pragma once

#include "analytics/AnalyticsProtocol.h"
#include "app/EnvironmentController.h"
#include "browser/PageCountCache.h"
#include "store/BackgroundWork.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QString>

#include <memory>

namespace sheaf {

class DeepLinkManager;
class LocalNotificationManagerProtocol;

// The container every screen draws its services from. Creating it creates, in this order, the
// analytics facade's place, the notification manager, the file manager (which lays out the library
// folders and purges expired deleted items), the deep-link manager's place and the thumbnail cache,
// then the thumbnail generator that fills the cache for every screen, the page counts of listed
// documents, and the background work that imports and extractions run on. Destroying it first
// drops the background work that has not started and waits for the work that runs.
class Dependencies {
public:
    // The container of the process, created on first use over the default documents directory
    // with the live environment, the shared analytics service and the shared deep-link manager;
    // never replaced or released. Only the program's entry uses it; everything else is handed its
    // container (tests make their own).
    static Dependencies& shared();

    // environment: where the file manager takes the current date from.
    Dependencies(const QString& documentsDirectory, EnvironmentController environment,
        std::shared_ptr<AnalyticsProtocol> analytics, DeepLinkManager& deepLinkManager);
    ~Dependencies();

    Dependencies(const Dependencies&) = delete;
    Dependencies& operator=(const Dependencies&) = delete;

    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }
    LocalNotificationManagerProtocol& notificationManager() const { return *m_notificationManager; }
    PDFFileManaging& pdfFileManager() const { return *m_pdfFileManager; }
    DeepLinkManager& deepLinkManager() const { return m_deepLinkManager; }
    // The process's thumbnail cache, created empty.
    const std::shared_ptr<ThumbnailCacheManager>& thumbnailCacheManager() const { return m_thumbnailCacheManager; }
    // The process's thumbnail generator: one pool of workers drawing first pages for every cell.
    const std::shared_ptr<ThumbnailGenerator>& thumbnailGenerator() const { return m_thumbnailGenerator; }
    PageCountCache& pageCounts() const { return *m_pageCounts; }
    BackgroundWork& backgroundWork() const { return *m_backgroundWork; }
    const EnvironmentController& environment() const { return m_environment; }

private:
    EnvironmentController m_environment;
    // Made first: the file manager runs its extractions on its pool.
    std::unique_ptr<BackgroundWork> m_backgroundWork;
    std::shared_ptr<AnalyticsProtocol> m_analytics;
    std::unique_ptr<LocalNotificationManagerProtocol> m_notificationManager;
    std::unique_ptr<PDFFileManager> m_pdfFileManager;
    DeepLinkManager& m_deepLinkManager;
    std::shared_ptr<ThumbnailCacheManager> m_thumbnailCacheManager;
    std::shared_ptr<ThumbnailGenerator> m_thumbnailGenerator;
    std::unique_ptr<PageCountCache> m_pageCounts;
};

} // namespace sheaf
