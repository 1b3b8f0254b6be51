#pragma once

// Tapped notifications. On this platform a tapped notification reaches Sheaf as its payload, the
// JSON text of the notification's user information, through the command line (`--notification
// PAYLOAD`) or from a second launch through the local socket; UserNotificationCenter hands it to
// its delegate, the PushNotificationService, which reads the deep link out of it.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace sheaf {

class DeepLinkManager;
class PushNotificationService;

// A tapped notification: its user information as JSON text.
struct NotificationResponse {
    QByteArray userInfo;
};

// The part of a push message's user information that Sheaf reads.
struct PushMessage {
    struct UserData {
        // "a": the sender's extra data; "deeplink" in it carries a URL.
        std::optional<QMap<QString, QString>> additionalData;
        // "i": the message's identifier.
        std::optional<QString> identifier;
    };
    // "custom": the push service's block.
    std::optional<UserData> custom;

    // The biggest payload read.
    static constexpr qsizetype maxPayloadBytes = 64 * 1024;

    // Decodes the user information; none when it is not a JSON object, when "custom", "a" or "i"
    // have the wrong type (every value of "a" must be text), or when it is too big.
    static std::optional<PushMessage> decode(const QByteArray& userInfo);

    // custom.additionalData["deeplink"], when present.
    std::optional<QString> deeplinkText() const;
};

// The system's notification centre: delivers taps to its delegate.
class UNUserNotificationProtocol {
public:
    virtual ~UNUserNotificationProtocol() = default;
};

class UserNotificationCenter : public UNUserNotificationProtocol {
public:
    static UserNotificationCenter& current();

    PushNotificationService* delegate() const { return m_delegate; }
    void setDelegate(PushNotificationService* delegate) { m_delegate = delegate; }

    // A tapped notification: to the delegate, or completed at once without one.
    void deliver(const NotificationResponse& response, std::function<void()> completion = {});

private:
    PushNotificationService* m_delegate = nullptr;
};

class PushNotificationService {
public:
    // Makes itself the delegate of center. sceneIsActive tells whether the application's first
    // scene is in the foreground and active; by default it asks the application.
    explicit PushNotificationService(DeepLinkManager* deepLinkManager,
        UserNotificationCenter& center = UserNotificationCenter::current(), std::function<bool()> sceneIsActive = {});
    ~PushNotificationService();

    PushNotificationService(const PushNotificationService&) = delete;
    PushNotificationService& operator=(const PushNotificationService&) = delete;

    // The deep link of a notification's user information: none for a malformed payload, a
    // missing link, or text that is not an acceptable link.
    static std::optional<QUrl> deepLink(const QByteArray& userInfo);
    std::optional<QUrl> url(const NotificationResponse& response) const { return deepLink(response.userInfo); }

    // A tapped notification: the link is queued while the scene is not active and handled at once
    // otherwise; nothing without a link; completion runs at the end in every case.
    void userNotificationCenterDidReceive(const NotificationResponse& response, std::function<void()> completion);

    DeepLinkManager* deepLinkManager() const { return m_deepLinkManager; }

private:
    DeepLinkManager* m_deepLinkManager;
    UserNotificationCenter& m_center;
    std::function<bool()> m_sceneIsActive;
};

} // namespace sheaf
