#pragma once

#include "app/PushNotificationService.h"
#include "app/Scene.h"
#include "settings/VelaUserManager.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace sheaf {

class DeepLinkManager;
class Dependencies;

// What a launch was started with: a link, or a tapped notification.
struct LaunchOptions {
    std::optional<QUrl> url;
    std::optional<NotificationResponse> notification;
};

// The application's delegate. Constructing it creates the dependency container (and with it the
// library folders); finishing the launch configures analytics and the user manager, clears quick
// actions and the badge, calls the analytics launch hook and starts the push-notification service.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(Dependencies& dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    Dependencies& dependencies() const { return m_dependencies; }
    DeepLinkManager& deepLinkManager() const { return m_deepLinkManager; }
    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }
    PushNotificationService* pushNotificationService() const { return m_pushNotificationService.get(); }

    // Always true.
    bool didFinishLaunching(const LaunchOptions& options);
    SceneConfiguration configurationForConnectingSceneSession(const SceneSession& session) const;
    void didDiscardSceneSessions(const QList<SceneSession>& sessions);
    // A URL handed to the application: true when the link was recognised.
    bool openURL(const QUrl& url, const std::optional<QString>& sourceApplication = std::nullopt);
    // A universal link: straight to the deep-link handling. Always true.
    bool continueUserActivity(const UserActivity& activity);

    // The configuration the user manager is started with, read from the information dictionary.
    static UserManagerConfiguration userManagerConfiguration();

private:
    Dependencies& m_dependencies;
    std::shared_ptr<AnalyticsProtocol> m_analytics;
    DeepLinkManager& m_deepLinkManager;
    std::unique_ptr<PushNotificationService> m_pushNotificationService;
};

} // namespace sheaf
