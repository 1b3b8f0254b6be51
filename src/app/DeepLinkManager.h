#pragma once

// Links that open the application and where they lead. VelaDeepLinkManager keeps one pending
// link and hands links over for navigation (the scene performs it); DeepLinkManager decides when a
// link is handled and which screen it leads to.

#include "app/Destination.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace sheaf {

// Where a link came from.
enum class ActionSource { pushNotification, openedLink, quickAction };

struct PendingDeeplink {
    QUrl url;
    ActionSource source;
};

// A link and the path it stands for.
struct VelaDynamicLink {
    std::optional<QUrl> dynamicLink;
    std::optional<QString> path;
};

class DynamicLinksHandling {
public:
    virtual ~DynamicLinksHandling() = default;
    virtual std::optional<VelaDynamicLink> dynamicLink(const QUrl& url) const = 0;
    // Without a URL nothing happens; otherwise completion runs at once with dynamicLink(url).
    virtual void resolveDynamicLink(
        const std::optional<QUrl>& url, const std::function<void(const VelaDynamicLink&)>& completion) const = 0;
};

// Turns a link into its last path component.
class VelaDynamicLinksHandler : public DynamicLinksHandling {
public:
    std::optional<VelaDynamicLink> dynamicLink(const QUrl& url) const override;
    void resolveDynamicLink(
        const std::optional<QUrl>& url, const std::function<void(const VelaDynamicLink&)>& completion) const override;
};

// The last path component of a URL: "" without a path, "/" for the path "/", otherwise the text
// after the last slash once trailing slashes are dropped.
QString linkLastPathComponent(const QUrl& url);

class VelaDeepLinkManager : public QObject {
    Q_OBJECT

public:
    explicit VelaDeepLinkManager(QObject* parent = nullptr);

    // Hands the link over for navigation, unless the application claims it as its own.
    virtual void handleUrl(const QUrl& url, ActionSource source);
    // Whether the application handles url itself (then nothing is navigated).
    virtual bool handleAppSpecificUrl(const QUrl& url, ActionSource source);

    // Keeps url as the one pending link, replacing any earlier one.
    void enqueue(const QUrl& url, ActionSource source);
    const std::optional<PendingDeeplink>& pendingDeeplink() const { return m_pending; }
    void clearPendingDeeplink();
    // Plays the pending link, if any, now.
    void processPendingDeeplink();
    virtual void checkForPendingDeepLinks();

signals:
    // A link to lead the user to; the scene performs the navigation.
    void navigationRequested(const QUrl& url, sheaf::ActionSource source);
    void pendingDeeplinkChanged();

private:
    std::optional<PendingDeeplink> m_pending;
};

class DeepLinkManager : public VelaDeepLinkManager {
    Q_OBJECT

public:
    // How long after the main interface shows a pending link is played.
    static constexpr int pendingLinkDelayMs = 500;

    explicit DeepLinkManager(QObject* parent = nullptr);

    // The instance of the process.
    static DeepLinkManager& shared();

    const std::shared_ptr<DynamicLinksHandling>& handler() const { return m_handler; }
    void setHandler(std::shared_ptr<DynamicLinksHandling> handler) { m_handler = std::move(handler); }

    // Set once the root interface is on screen.
    bool appUILoaded() const { return m_appUILoaded; }
    void setAppUILoaded(bool loaded) { m_appUILoaded = loaded; }

    // True for links whose last path component is "other"; performs nothing.
    bool handleAppSpecificUrl(const QUrl& url, ActionSource source) override;

    // A link from the scene: queued unless the interface is loaded and canHandleNow; handled
    // otherwise (clearing the pending link when it is this one).
    void handleIncomingLink(const QUrl& url, bool canHandleNow, ActionSource source);
    // A URL handed to the application: always handled; true when the handler gives it a path
    // that is not empty.
    bool handleOpenedURL(const QUrl& url);
    // The root screen's destination for a link: home without a handler or a URL, or for a path
    // that names no other destination.
    Destination destination(const std::optional<QUrl>& url) const;
    // Once the interface is loaded: plays the pending link half a second later on the main queue
    // (links from notifications and opened links; others are dropped).
    void checkForPendingDeepLinks() override;

private:
    std::shared_ptr<DynamicLinksHandling> m_handler;
    bool m_appUILoaded = false;
};

} // namespace sheaf
