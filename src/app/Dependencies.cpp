#include "app/Dependencies.h"

#include "analytics/AnalyticsService.h"
#include "app/DeepLinkManager.h"
#include "app/LocalNotificationManager.h"
#include "app/PushNotificationService.h"
#include "platform/drawing/Drawing.h"

#include <QThread>

#include <algorithm>

namespace sheaf {

Dependencies& Dependencies::shared()
{
    // Created once, never replaced or released.
    static Dependencies* container = new Dependencies(PDFFileManager::defaultDocumentsDirectory(),
        EnvironmentController::current(), AnalyticsService::shared(), DeepLinkManager::shared());
    return *container;
}

Dependencies::Dependencies(const QString& documentsDirectory, EnvironmentController environment,
    std::shared_ptr<AnalyticsProtocol> analytics, DeepLinkManager& deepLinkManager)
    : m_environment(std::move(environment))
    , m_backgroundWork(std::make_unique<BackgroundWork>())
    , m_analytics(std::move(analytics))
    , m_notificationManager(std::make_unique<LocalNotificationManager>(
          UserNotificationCenter::current(), std::make_shared<UserDefaultsStorage>(), m_analytics))
    , m_pdfFileManager(
          std::make_unique<PDFFileManager>(documentsDirectory, m_environment.date, m_backgroundWork->pool()))
    , m_deepLinkManager(deepLinkManager)
    , m_thumbnailCacheManager(std::make_shared<ThumbnailCacheManager>())
    // One core is left to the interface thread: pictures arrive while the screens stay fluid.
    , m_thumbnailGenerator(std::make_shared<ThumbnailGenerator>(std::max(1, QThread::idealThreadCount() - 1)))
    , m_pageCounts(std::make_unique<PageCountCache>())
{
    // A signature file is offered only when its data decodes as a drawing.
    m_pdfFileManager->setDrawingValidator([](const QByteArray& data) { return Drawing::fromData(data).has_value(); });
    PDFFileManager* manager = m_pdfFileManager.get();
    m_backgroundWork->setImportsRunningHandler([manager](bool running) { manager->setImportIsLoading(running); });
}

Dependencies::~Dependencies()
{
    // Imports and extractions use the file manager: they end before it goes.
    m_backgroundWork->cancelAndWait();
}

} // namespace sheaf
