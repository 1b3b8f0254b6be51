#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>

namespace sheaf {

// Which links Sheaf takes from outside (the command line, the local socket, notification
// payloads): "sheaf:" links, and https links to the application's own domains (and their
// subdomains). Everything else (files, other schemes, other sites, text that is no URL) is
// refused. A link is only ever routed by its path; nothing it names is opened or imported.
class LinkPolicy {
public:
    static constexpr qsizetype maxLength = 4096;
    static inline const QString customScheme = QStringLiteral("sheaf");

    explicit LinkPolicy(QStringList domains);
    // The policy of the information dictionary's "SheafLinkDomains".
    static const LinkPolicy& standard();

    std::optional<QUrl> accept(const QString& text) const;
    bool accepts(const QUrl& url) const;
    // https links to the application's domains are universal links; "sheaf:" links are not.
    static bool isUniversalLink(const QUrl& url);

    const QStringList& domains() const { return m_domains; }

private:
    QStringList m_domains;
};

} // namespace sheaf
