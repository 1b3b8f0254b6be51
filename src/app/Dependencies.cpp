#include "app/Dependencies.h"

#include "analytics/AnalyticsService.h"
#include "app/DeepLinkManager.h"
#include "app/EnvironmentController.h"
#include "app/LocalNotificationManager.h"
#include "app/PushNotificationService.h"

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
{ }

Dependencies::~Dependencies() = default;

} // namespace sheaf
