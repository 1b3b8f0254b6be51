/*
 * Turns launch arguments into a LaunchRequest, writes it as compact JSON for the running instance,
 * and parses such JSON back. Links pass through a LinkPolicy at both ends, so a received message
 * is checked again.
 */
#include "app/LaunchRequest.h"

#include "app/LinkPolicy.h"
#include "app/PushNotificationService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sheaf {

LaunchRequest LaunchRequest::fromArguments(
    const QStringList& arguments, const std::optional<QString>& notification, const LinkPolicy& policy)
{
    LaunchRequest request;
    for (const QString& argument : arguments) {
        const std::optional<QUrl> link = policy.accept(argument);
        // Once maxLinks links are kept, further acceptable links go to rejected as well: 20
        // acceptable arguments give 16 links and 4 rejected.
        if (link && request.links.size() < maxLinks)
            request.links.append(*link);
        else
            request.rejected.append(argument);
    }
    if (notification) {
        const QByteArray payload = notification->toUtf8();
        // A payload over PushMessage::maxPayloadBytes is dropped without a trace; it is not listed
        // in rejected.
        if (payload.size() <= PushMessage::maxPayloadBytes)
            request.notificationPayload = payload;
    }
    return request;
}

QByteArray LaunchRequest::encode() const
{
    QJsonObject object;
    QJsonArray array;
    for (const QUrl& link : links)
        array.append(link.toString(QUrl::FullyEncoded));
    object.insert(QStringLiteral("links"), array);
    if (notificationPayload)
        object.insert(QStringLiteral("notification"), QString::fromUtf8(*notificationPayload));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LaunchRequest> LaunchRequest::decode(const QByteArray& message, const LinkPolicy& policy)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    // Invalid JSON, or a top level that is not an object, gives no request at all rather than an
    // empty one.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    LaunchRequest request;
    const QJsonValue links = object.value(QStringLiteral("links"));
    // A missing "links" key is allowed and yields no links, because toArray of an undefined value
    // is empty. Only a present non-array fails the whole message.
    if (!links.isUndefined() && !links.isArray())
        return std::nullopt;
    for (const QJsonValue& value : links.toArray()) {
        // Unlike fromArguments, links beyond maxLinks are dropped without being recorded.
        if (request.links.size() >= maxLinks)
            break;
        // A non-text entry becomes empty text, which accept refuses, so that entry is skipped and
        // the message does not fail.
        if (const std::optional<QUrl> link = policy.accept(value.toString()); value.isString() && link)
            request.links.append(*link);
    }
    const QJsonValue notification = object.value(QStringLiteral("notification"));
    // A notification that is not text is ignored, and the rest of the request still decodes.
    if (notification.isString()) {
        const QByteArray payload = notification.toString().toUtf8();
        if (payload.size() <= PushMessage::maxPayloadBytes)
            request.notificationPayload = payload;
    }
    return request;
}

} // namespace sheaf
