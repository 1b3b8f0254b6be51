/*
 * Decides which outside links are accepted. accept parses text strictly and passes the URL to
 * accepts. accepts lets any "sheaf:" link through, and lets https links through only for a listed
 * domain or its subdomains.
 */
#include "app/LinkPolicy.h"

#include "config/BuildConfiguration.h"

#include <QJsonArray>

namespace sheaf {

LinkPolicy::LinkPolicy(QStringList domains)
{
    for (const QString& domain : domains) {
        // Domains are trimmed and lowercased here so accepts can compare them with a lowercased
        // host. Blank entries are dropped.
        const QString d = domain.trimmed().toLower();
        if (!d.isEmpty())
            m_domains.append(d);
    }
}

const LinkPolicy& LinkPolicy::standard()
{
    // Built once, on first use, from the information dictionary; entries that are not text are
    // skipped.
    static const LinkPolicy policy = [] {
        QStringList domains;
        for (const QJsonValue& v :
            BuildConfiguration::infoDictionary().value(BuildConfiguration::linkDomainsKey).toArray())
            if (v.isString())
                domains.append(v.toString());
        return LinkPolicy(domains);
    }();
    return policy;
}

std::optional<QUrl> LinkPolicy::accept(const QString& text) const
{
    // Length is checked on the raw text before any parsing.
    if (text.isEmpty() || text.size() > maxLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!accepts(url))
        return std::nullopt;
    return url;
}

bool LinkPolicy::accepts(const QUrl& url) const
{
    if (!url.isValid() || url.isRelative() || url.toString().size() > maxLength)
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == customScheme)
        return true;
    // https links that carry user information are refused.
    if (scheme != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString& domain : m_domains) {
        // The leading dot limits suffix matches to real subdomains. With domain "example.org",
        // "docs.example.org" matches but "badexample.org" does not.
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

bool LinkPolicy::isUniversalLink(const QUrl& url)
{
    // Only the scheme is examined; the host is not checked here.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace sheaf
