/*
 * Reads the payloads of tapped notifications and routes their deep links. PushMessage::decode
 * validates the JSON shape, deeplinkText takes "deeplink" from the "a" map, and deepLink passes
 * that text through the standard LinkPolicy. UserNotificationCenter forwards each tap to its
 * delegate. The PushNotificationService makes itself that delegate on construction and steps down
 * on destruction; for each tap it handles the link at once or queues it, depending on whether the
 * first scene is active.
 */
#include "app/PushNotificationService.h"

#include "app/Application.h"
#include "app/AppLogging.h"
#include "app/DeepLinkManager.h"
#include "app/LinkPolicy.h"
#include "app/Scene.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sheaf {

namespace {

// An optional text field: absent and null are "none"; anything but text fails.
bool readOptionalText(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    // Absent and JSON null leave out untouched, so a value the caller set beforehand survives.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

std::optional<PushMessage> PushMessage::decode(const QByteArray& userInfo)
{
    // Size is checked first, so an oversized payload is never parsed.
    if (userInfo.size() > maxPayloadBytes)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(userInfo, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    PushMessage message;
    const QJsonValue custom = document.object().value(QStringLiteral("custom"));
    // A payload with no "custom" block is valid but carries no link; it decodes to an empty
    // message.
    if (custom.isUndefined() || custom.isNull())
        return message;
    if (!custom.isObject())
        return std::nullopt;
    const QJsonObject customObject = custom.toObject();
    UserData data;
    const QJsonValue additional = customObject.value(QStringLiteral("a"));
    if (!additional.isUndefined() && !additional.isNull()) {
        if (!additional.isObject())
            return std::nullopt;
        QMap<QString, QString> values;
        const QJsonObject a = additional.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            // A single non-text value in "a", such as a number, rejects the whole message, not
            // just that entry.
            if (!it->isString())
                return std::nullopt;
            values.insert(it.key(), it->toString());
        }
        data.additionalData = std::move(values);
    }
    if (!readOptionalText(customObject, QStringLiteral("i"), data.identifier))
        return std::nullopt;
    message.custom = std::move(data);
    return message;
}

std::optional<QString> PushMessage::deeplinkText() const
{
    if (!custom || !custom->additionalData)
        return std::nullopt;
    const auto it = custom->additionalData->constFind(QStringLiteral("deeplink"));
    // Without a "deeplink" key the message still decodes, but it gives no link.
    if (it == custom->additionalData->constEnd())
        return std::nullopt;
    return *it;
}

UserNotificationCenter& UserNotificationCenter::current()
{
    // Allocated once and never freed, so references to it stay valid until the process exits.
    static UserNotificationCenter* center = new UserNotificationCenter;
    return *center;
}

void UserNotificationCenter::deliver(const NotificationResponse& response, std::function<void()> completion)
{
    if (m_delegate) {
        m_delegate->userNotificationCenterDidReceive(response, std::move(completion));
        return;
    }
    // With no delegate the tap is dropped, but completion still runs.
    if (completion)
        completion();
}

PushNotificationService::PushNotificationService(
    DeepLinkManager* deepLinkManager, UserNotificationCenter& center, std::function<bool()> sceneIsActive)
    : m_deepLinkManager(deepLinkManager)
    , m_center(center)
    , m_sceneIsActive(std::move(sceneIsActive))
{
    if (!m_sceneIsActive) {
        // The default check returns false when there is no application or no connected scene.
        // Otherwise only the first connected scene's state counts.
        m_sceneIsActive = [] {
            Application* app = Application::shared();
            if (!app || app->connectedScenes().isEmpty())
                return false;
            WindowScene* first = app->connectedScenes().constFirst();
            return first && first->activationState() == SceneActivationState::foregroundActive;
        };
    }
    // Replaces whatever delegate the centre had before.
    m_center.setDelegate(this);
}

PushNotificationService::~PushNotificationService()
{
    // Another service may have become the delegate since. The slot is cleared only if it still
    // points here.
    if (m_center.delegate() == this)
        m_center.setDelegate(nullptr);
}

std::optional<QUrl> PushNotificationService::deepLink(const QByteArray& userInfo)
{
    const std::optional<PushMessage> message = PushMessage::decode(userInfo);
    if (!message)
        return std::nullopt;
    const std::optional<QString> text = message->deeplinkText();
    if (!text)
        return std::nullopt;
    return LinkPolicy::standard().accept(*text);
}

void PushNotificationService::userNotificationCenterDidReceive(
    const NotificationResponse& response, std::function<void()> completion)
{
    if (const std::optional<QUrl> link = url(response); link && m_deepLinkManager) {
        // While the scene is not active, the link is queued with the deep-link manager instead of
        // being handled.
        if (m_sceneIsActive())
            m_deepLinkManager->handleUrl(*link, ActionSource::pushNotification);
        else
            m_deepLinkManager->enqueue(*link, ActionSource::pushNotification);
    }
    // Runs whether or not a link was found and whether or not a manager is set.
    if (completion)
        completion();
}

} // namespace sheaf
