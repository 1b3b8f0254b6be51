#pragma once

// The user manager: it takes the launch configuration, reports itself ready at once, keeps the one
// user profile this installation has (the usage-data choice made on the settings screen), and
// passes on a user identifier when an account service reports one (none does here).

#include "analytics/AnalyticsProtocol.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace sheaf {

// The configuration values the user manager is started with; each one absent when it cannot
// be read or opened.
struct UserManagerConfiguration {
    std::optional<QString> pushMessagingAppID;
    std::optional<QString> attributionToken;
    std::optional<QString> attributionEventToken;
    std::optional<QString> applicationID;
    std::optional<QString> backendKey;
};

// What the application tells the user manager once it is ready.
struct UserManagerAppInfo {
    QString displayName;
    std::optional<QString> applicationID;
    std::optional<QUrl> analyticsBaseURL;
};

// Which back end the configuration is for.
enum class TargetEnvironment { debug, production };

class VelaUserManager : public QObject {
    Q_OBJECT

public:
    static inline const QString analyticsConsentKey = QStringLiteral("userProfile/analyticsConsent");

    explicit VelaUserManager(QObject* parent = nullptr);
    static VelaUserManager& shared();

    // Debug builds talk to the debug back end.
    static TargetEnvironment targetEnvironment();

    // Starts the manager. onReady runs on a later turn of the main queue and returns what the
    // application tells the manager; onUserIdentifier runs whenever a user identifier is reported.
    // (It keeps neither the analytics facade nor the instance identifier.)
    void initialize(const UserManagerConfiguration& configuration, std::shared_ptr<AnalyticsProtocol> analytics,
        const std::optional<QString>& appInstanceID, std::function<UserManagerAppInfo()> onReady,
        std::function<void(const QString&)> onUserIdentifier);

    const UserManagerConfiguration& configuration() const { return m_configuration; }
    const std::optional<UserManagerAppInfo>& appInfo() const { return m_appInfo; }

    // The current user profile: none until the user has made the usage-data choice. Its Boolean
    // field "analyticsConsent" switches usage-data collection on.
    std::optional<QVariantMap> currentUserProfile() const;
    std::optional<bool> analyticsConsent() const;
    // Stores the choice in the profile and applies it to the usage-analytics client at once.
    void setAnalyticsConsent(bool consent);

    // An account service reports who the user is.
    void reportUserIdentifier(const QString& identifier);

signals:
    void ready();
    void userProfileChanged();

private:
    UserManagerConfiguration m_configuration;
    std::optional<UserManagerAppInfo> m_appInfo;
    std::function<void(const QString&)> m_onUserIdentifier;
};

} // namespace sheaf
