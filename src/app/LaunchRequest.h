#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace sheaf {

class LinkPolicy;

// What a launch of `sheaf` hands over: links (from the command line or the desktop's scheme
// handler) and the payload of a tapped notification. A second launch sends it to the running
// instance as JSON: {"links": ["sheaf://…", …], "notification": "<payload JSON text>"}.
struct LaunchRequest {
    static constexpr qsizetype maxLinks = 16;

    QList<QUrl> links;
    std::optional<QByteArray> notificationPayload;
    // Arguments that were no acceptable link.
    QStringList rejected;

    // Keeps the acceptable links among arguments (at most maxLinks).
    static LaunchRequest fromArguments(
        const QStringList& arguments, const std::optional<QString>& notification, const LinkPolicy& policy);

    QByteArray encode() const;
    // The request in a message; links are checked again and unacceptable ones dropped. None for a
    // message that is not such a JSON object.
    static std::optional<LaunchRequest> decode(const QByteArray& message, const LinkPolicy& policy);
};

} // namespace sheaf
