/*
 * Maps destinations to and from the text a link carries and decides what happens to incoming
 * links. A link is either handled at once or kept as the single pending link. Handling gives the
 * application a chance to claim the link (DeepLinkManager claims links ending in "other");
 * otherwise navigationRequested is emitted. DeepLinkManager queues links until
 * setAppUILoaded(true). After that, checkForPendingDeepLinks() replays the pending link after a
 * delay. destination() reads the link's last path component through the handler.
 */
#include "app/DeepLinkManager.h"

#include "platform/reactive/MainQueue.h"

namespace sheaf {

QString rawValue(Destination destination)
{
    switch (destination) {
    case Destination::importFile:
        return QStringLiteral("import-file");
    case Destination::importPhoto:
        return QStringLiteral("import-photo");
    case Destination::home:
        // home, and any value outside the three cases, ends up as "home" after the switch.
        break;
    }
    return QStringLiteral("home");
}

std::optional<Destination> destinationFromRawValue(const QString& raw)
{
    for (Destination d : { Destination::importFile, Destination::importPhoto, Destination::home }) {
        if (rawValue(d) == raw)
            return d;
    }
    return std::nullopt;
}

QString linkLastPathComponent(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return {};
    // Trailing slashes are stripped before looking for the last slash. For example, "/a/b//" gives
    // "b", "///" gives "/", and a path without a slash is returned whole, because lastIndexOf
    // gives -1.
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return QStringLiteral("/");
    path.truncate(end);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::optional<VelaDynamicLink> VelaDynamicLinksHandler::dynamicLink(const QUrl& url) const
{
    // Always produces a link, even when the path component is empty.
    return VelaDynamicLink { url, linkLastPathComponent(url) };
}

void VelaDynamicLinksHandler::resolveDynamicLink(
    const std::optional<QUrl>& url, const std::function<void(const VelaDynamicLink&)>& completion) const
{
    if (!url)
        return;
    // The completion runs synchronously inside this call, not later.
    if (const auto link = dynamicLink(*url); link && completion)
        completion(*link);
}

VelaDeepLinkManager::VelaDeepLinkManager(QObject* parent)
    : QObject(parent)
{ }

void VelaDeepLinkManager::handleUrl(const QUrl& url, ActionSource source)
{
    if (handleAppSpecificUrl(url, source))
        return;
    emit navigationRequested(url, source);
}

bool VelaDeepLinkManager::handleAppSpecificUrl(const QUrl&, ActionSource)
{
    return false;
}

void VelaDeepLinkManager::enqueue(const QUrl& url, ActionSource source)
{
    m_pending = PendingDeeplink { url, source };
    emit pendingDeeplinkChanged();
}

void VelaDeepLinkManager::clearPendingDeeplink()
{
    if (!m_pending)
        return;
    m_pending.reset();
    emit pendingDeeplinkChanged();
}

void VelaDeepLinkManager::processPendingDeeplink()
{
    if (!m_pending)
        return;
    // Copies the link before clearing it, since clearing resets the stored optional; clearing
    // first also lets handleUrl enqueue a new link without it being wiped afterwards.
    const PendingDeeplink link = *m_pending;
    clearPendingDeeplink();
    handleUrl(link.url, link.source);
}

void VelaDeepLinkManager::checkForPendingDeepLinks()
{
    processPendingDeeplink();
}

DeepLinkManager::DeepLinkManager(QObject* parent)
    : VelaDeepLinkManager(parent)
    , m_handler(std::make_shared<VelaDynamicLinksHandler>())
{ }

DeepLinkManager& DeepLinkManager::shared()
{
    // Lives for the whole process.
    static DeepLinkManager* instance = new DeepLinkManager;
    return *instance;
}

bool DeepLinkManager::handleAppSpecificUrl(const QUrl& url, ActionSource)
{
    return linkLastPathComponent(url) == QLatin1String("other");
}

void DeepLinkManager::handleIncomingLink(const QUrl& url, bool canHandleNow, ActionSource source)
{
    if (!m_appUILoaded || !canHandleNow) {
        enqueue(url, source);
        return;
    }
    // Drops the pending link only when it is this same URL, so it is not replayed later.
    if (pendingDeeplink() && pendingDeeplink()->url == url)
        clearPendingDeeplink();
    handleUrl(url, source);
}

bool DeepLinkManager::handleOpenedURL(const QUrl& url)
{
    std::optional<VelaDynamicLink> link;
    if (m_handler)
        link = m_handler->dynamicLink(url);
    // The URL is handled whatever the handler returns; the handler only affects the return value.
    handleUrl(url, ActionSource::openedLink);
    return link && link->path && !link->path->isEmpty();
}

Destination DeepLinkManager::destination(const std::optional<QUrl>& url) const
{
    if (!m_handler || !url)
        return Destination::home;
    std::optional<QString> path;
    // path is set only if the handler calls the completion before returning; a handler that does
    // not leaves path empty, and the result is home.
    m_handler->resolveDynamicLink(url, [&path](const VelaDynamicLink& link) { path = link.path; });
    if (!path || *path == QLatin1String("other"))
        return Destination::home;
    // For example, a URL whose path ends in "import-photo" gives importPhoto; an unknown component
    // such as "settings" gives home.
    return destinationFromRawValue(*path).value_or(Destination::home);
}

void DeepLinkManager::checkForPendingDeepLinks()
{
    if (!m_appUILoaded)
        return;
    MainQueue::after(pendingLinkDelayMs, this, [this] {
        // Checks again after the delay, since the pending link may have been handled or cleared
        // meanwhile.
        if (!pendingDeeplink())
            return;
        const PendingDeeplink link = *pendingDeeplink();
        clearPendingDeeplink();
        // quickAction links are cleared here without being handled.
        if (link.source == ActionSource::pushNotification || link.source == ActionSource::openedLink)
            handleUrl(link.url, link.source);
    });
}

} // namespace sheaf
