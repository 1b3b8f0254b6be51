/*
 * Builds the application's launch-time setup from the dependency container's analytics object and
 * deep-link manager, and answers the delegate calls that Application and the launch code make.
 * didFinishLaunching runs these steps in order: it configures usage analytics and mutes that
 * category's debug, info and warning console lines; it initializes the shared VelaUserManager with
 * values read through BuildConfiguration and two callbacks; it clears shortcut items and the
 * badge; it calls the analytics launch hook; and it creates the push-notification service.
 * pushNotificationService() returns null until didFinishLaunching has run. Opened URLs and
 * web-page activities go straight to the deep-link manager.
 */
#include "app/AppDelegate.h"

#include "analytics/AnalyticsLogging.h"
#include "analytics/AnalyticsService.h"
#include "analytics/UsageAnalyticsReporter.h"
#include "app/Application.h"
#include "app/AppLogging.h"
#include "app/DeepLinkManager.h"
#include "app/Dependencies.h"
#include "config/BuildConfiguration.h"

#include <QLoggingCategory>

namespace sheaf {

// The deep-link manager is held by reference, so the container must outlive this delegate.
AppDelegate::AppDelegate(Dependencies& dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
    , m_analytics(dependencies.analytics())
    , m_deepLinkManager(dependencies.deepLinkManager())
{ }

AppDelegate::~AppDelegate() = default;

UserManagerConfiguration AppDelegate::userManagerConfiguration()
{
    UserManagerConfiguration configuration;
    configuration.pushMessagingAppID = BuildConfiguration::securedValue(BuildConfiguration::pushMessagingAppIDKey);
    configuration.attributionToken = BuildConfiguration::securedValue(BuildConfiguration::attributionTokenKey);
    configuration.attributionEventToken
        = BuildConfiguration::securedValue(BuildConfiguration::attributionEventTokenKey);
    configuration.applicationID = BuildConfiguration::securedValue(BuildConfiguration::applicationIDKey);
    // The backend key depends on the target environment: debug selects the debug key, and any
    // other environment selects the production key.
    configuration.backendKey = BuildConfiguration::securedValue(
        VelaUserManager::targetEnvironment() == TargetEnvironment::debug ? BuildConfiguration::backendKeyDebugKey
                                                                         : BuildConfiguration::backendKeyProductionKey);
    return configuration;
}

bool AppDelegate::didFinishLaunching(const LaunchOptions&)
{
    // 1. The usage-analytics client: collection as the user profile allows, errors only on the
    // console.
    VelaUserManager& userManager = VelaUserManager::shared();
    UsageAnalyticsReporter::shared()->configure(userManager.currentUserProfile());
    QLoggingCategory::setFilterRules(QStringLiteral("sheaf.analytics.usage.debug=false\n"
                                                    "sheaf.analytics.usage.info=false\n"
                                                    "sheaf.analytics.usage.warning=false"));

    // 2. The user manager, with the sealed configuration values.
    const UserManagerConfiguration configuration = userManagerConfiguration();
    // The application ID is copied out so that the app-info callback captures a value, not this
    // delegate.
    const std::optional<QString> applicationID = configuration.applicationID;
    // The callback captures this copy of the shared pointer, so it keeps the analytics object
    // alive for as long as the user manager holds the callback.
    std::shared_ptr<AnalyticsProtocol> analytics = m_analytics;
    userManager.initialize(
        configuration, m_analytics, std::nullopt,
        [applicationID] {
            UserManagerAppInfo info;
            info.displayName = BuildConfiguration::displayName();
            info.applicationID = applicationID;
            const std::optional<QString> base = BuildConfiguration::text(BuildConfiguration::analyticsBaseURLKey);
            // A missing or empty base URL leaves analyticsBaseURL unset rather than set to an
            // empty QUrl.
            if (base && !base->isEmpty())
                info.analyticsBaseURL = QUrl(*base);
            return info;
        },
        [analytics](const QString& userIdentifier) {
            // Each reported user identifier reaches analytics as a one-entry map under the key
            // userId.
            analytics->setUserProfile(QVariantMap { { QStringLiteral("userId"), userIdentifier } });
        });

    // 3. No quick actions; any left by an earlier version go.
    // 4. No badge.
    if (Application* app = Application::shared()) {
        // An empty list and a zero make Application remove the stored keys rather than store empty
        // values.
        app->setShortcutItems({});
        app->setApplicationIconBadgeNumber(0);
    }

    // 5. The trackers' launch hook.
    m_analytics->applicationDidLaunch();

    // 6. Tapped notifications from now on.
    m_pushNotificationService = std::make_unique<PushNotificationService>(&m_deepLinkManager);
    // The launch options are not read here; in the shown launch path, links and notifications
    // reach the scene through its connection options.
    return true;
}

SceneConfiguration AppDelegate::configurationForConnectingSceneSession(const SceneSession& session) const
{
    // Every session gets the same configuration name, and its role is carried over unchanged.
    return { QStringLiteral("Default Configuration"), session.role };
}

void AppDelegate::didDiscardSceneSessions(const QList<SceneSession>&)
{ }

bool AppDelegate::openURL(const QUrl& url, const std::optional<QString>&)
{
    return m_deepLinkManager.handleOpenedURL(url);
}

bool AppDelegate::continueUserActivity(const UserActivity& activity)
{
    // An activity without a web-page URL is ignored but still reported as handled.
    if (activity.webpageURL)
        m_deepLinkManager.handleUrl(*activity.webpageURL, ActionSource::openedLink);
    return true;
}

} // namespace sheaf
