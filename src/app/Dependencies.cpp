#include "app/Dependencies.h"

#include "analytics/AnalyticsService.h"
#include "app/DeepLinkManager.h"
#include "app/EnvironmentController.h"
#include "app/LocalNotificationManager.h"
#include "app/PushNotificationService.h"
#include "platform/drawing/Drawing.h"

#include <QThread>

#include <algorithm>

namespace sheaf {

Dependencies& Dependencies::shared()
{
    // Created once, never replaced or released.
    static Dependencies* container = new Dependencies(PDFFileManager::defaultDocumentsDirectory());
    return *container;
}

Dependencies::Dependencies(
    const QString& documentsDirectory, DeepLinkManager* deepLinkManager, std::shared_ptr<AnalyticsProtocol> analytics)
    : m_analytics(analytics ? std::move(analytics) : AnalyticsService::shared())
    , m_notificationManager(std::make_unique<LocalNotificationManager>(
          UserNotificationCenter::current(), std::make_shared<UserDefaultsStorage>(), AnalyticsService::shared()))
    , m_pdfFileManager(
          std::make_unique<PDFFileManager>(documentsDirectory, [] { return EnvironmentController::current().date(); }))
    , m_deepLinkManager(deepLinkManager ? deepLinkManager : &DeepLinkManager::shared())
    , m_thumbnailCacheManager(std::make_shared<ThumbnailCacheManager>())
    // One core is left to the interface thread: pictures arrive while the screens stay fluid.
    , m_thumbnailGenerator(std::make_shared<ThumbnailGenerator>(std::max(1, QThread::idealThreadCount() - 1)))
{
    // A signature file is offered only when its data decodes as a drawing.
    m_pdfFileManager->setDrawingValidator([](const QByteArray& data) { return Drawing::fromData(data).has_value(); });
}

Dependencies::~Dependencies() = default;

} // namespace sheaf
