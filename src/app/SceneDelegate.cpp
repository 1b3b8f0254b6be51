/*
 * SceneDelegate ties a WindowScene to the app. On connect it picks at most one incoming link and
 * queues it on the deep link manager, then builds the SceneWindow and keeps its tint in step with
 * the theme. It wires the onboarding container's hooks and, on a later main-queue turn, builds the
 * RootViewController and starts onboarding. Later links arrive through sceneContinueUserActivity
 * and sceneOpenURLContexts, go to the deep link manager, and come back through its
 * navigationRequested signal into navigate(). m_linkShownByRoot marks a link that a freshly built
 * root already shows, so its next navigation request is swallowed.
 */
#include "app/SceneDelegate.h"

#include "ui/AppThemeManager.h"
#include "app/DeepLinkManager.h"
#include "app/Dependencies.h"
#include "app/NotificationCenter.h"
#include "app/AppLogging.h"
#include "app/OnboardingContainerViewController.h"
#include "app/RootViewController.h"
#include "app/VELAManager.h"
#include "platform/reactive/MainQueue.h"

namespace sheaf {

SceneDelegate::SceneDelegate(Dependencies& dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
    , m_deepLinkManager(dependencies.deepLinkManager())
{
    // The action source is ignored; every navigation request goes through navigate().
    m_cancellables.append(connect(&m_deepLinkManager, &VelaDeepLinkManager::navigationRequested, this,
        [this](const QUrl& url, ActionSource) { navigate(url); }));
}

SceneDelegate::~SceneDelegate()
{
    // Connections to the shared theme manager and the deep link manager are cut here, since those
    // senders are not owned by the delegate.
    for (const auto& connection : std::as_const(m_cancellables))
        disconnect(connection);
}

void SceneDelegate::sceneWillConnect(WindowScene* scene, const SceneSession&, const SceneConnectionOptions& options)
{
    markLaunch("scene will connect");
    // A null scene leaves the delegate without a window or a root.
    if (!scene)
        return;
    m_scene = scene;

    // 1. The incoming link waits in the queue; the first kind that gives one wins.
    std::optional<QUrl> incoming;
    ActionSource source = ActionSource::openedLink;
    // Priority is a notification response, then the first user activity's web page, then the first
    // URL context; any later entries are ignored. A notification whose userInfo yields no deep
    // link falls through, and the source is then reset to openedLink.
    if (options.notificationResponse) {
        incoming = PushNotificationService::deepLink(options.notificationResponse->userInfo);
        source = ActionSource::pushNotification;
    }
    if (!incoming && !options.userActivities.isEmpty() && options.userActivities.constFirst().webpageURL) {
        incoming = options.userActivities.constFirst().webpageURL;
        source = ActionSource::openedLink;
    }
    if (!incoming && !options.urlContexts.isEmpty()) {
        incoming = options.urlContexts.constFirst().url;
        source = ActionSource::openedLink;
    }
    if (incoming)
        m_deepLinkManager.enqueue(*incoming, source);

    // 2. The window, tinted by the theme.
    m_window = new SceneWindow(scene, this);
    m_window->setTintColor(AppThemeManager::shared().color(SemanticColor::accent));
    markLaunch("window");

    // 3. Follow the theme.
    QPointer<SceneDelegate> weak(this);
    m_cancellables.append(connect(&AppThemeManager::shared(), &AppThemeManager::themeChanged, this, [weak] {
        if (weak && weak->m_window)
            weak->m_window->setTintColor(AppThemeManager::shared().color(SemanticColor::accent));
    }));

    // 4. The onboarding container hands over to this scene's root.
    OnboardingContainerViewController& onboarding = OnboardingContainerViewController::shared();
    onboarding.getAppUI = [weak]() -> ViewController* {
        // Until a root exists, or once the delegate is gone, onboarding gets a fresh empty
        // ViewController.
        if (!weak || !weak->m_rootViewController)
            return new ViewController;
        return weak->m_rootViewController;
    };
    DeepLinkManager* deepLinks = &m_deepLinkManager;
    onboarding.didSwapRootToMain = [weak, deepLinks] {
        if (!weak)
            return;
        // The deep link manager is marked loaded first, so the check that follows is made with the
        // UI counted as up.
        deepLinks->setAppUILoaded(true);
        deepLinks->checkForPendingDeepLinks();
    };

    // 5. Build the root for the first user activity's link, then start the onboarding container.
    std::optional<QUrl> activityURL;
    // Only the user activity's URL shapes the first root. A notification or open-URL link reaches
    // the interface only through the queue.
    if (!options.userActivities.isEmpty())
        activityURL = options.userActivities.constFirst().webpageURL;
    // This is deferred to the main queue, so the root is built and onboarding starts after
    // sceneWillConnect returns.
    MainQueue::async(this, [this, activityURL] {
        makeRootViewController(activityURL);
        OnboardingContainerViewController::shared().start(m_window);
    });
}

RootViewController* SceneDelegate::makeRootViewController(const std::optional<QUrl>& url)
{
    const Destination destination = m_deepLinkManager.destination(url);
    auto* root = new RootViewController(destination, m_dependencies, this);
    // An old root is freed here only when the window is not showing it. A root that is installed
    // in the window is released by SceneWindow::setRootViewController.
    if (m_rootViewController && (!m_window || m_window->rootViewController() != m_rootViewController))
        m_rootViewController->deleteLater();
    m_rootViewController = root;
    VELAManager::shared().setRootViewController(root);
    // The pending link this root was built for still gets played; the root already shows it.
    const auto& pending = m_deepLinkManager.pendingDeeplink();
    // For example, if the scene connects with a user activity for URL X that is also the pending
    // link, the root opens at X. When the queue later plays X, navigate() sees the marker and does
    // not open it a second time.
    if (url && pending && pending->url == *url)
        m_linkShownByRoot = url;
    return root;
}

void SceneDelegate::sceneDidBecomeActive(WindowScene*)
{
    // Before the UI is loaded, pending links wait for didSwapRootToMain instead.
    if (!m_deepLinkManager.appUILoaded())
        return;
    QPointer<DeepLinkManager> manager(&m_deepLinkManager);
    // The delayed call holds a QPointer to the manager and does nothing if the manager is gone by
    // then.
    MainQueue::after(DeepLinkManager::pendingLinkDelayMs, [manager] {
        if (manager)
            manager->processPendingDeeplink();
    });
}

void SceneDelegate::sceneContinueUserActivity(WindowScene* scene, const UserActivity& activity)
{
    const bool active = scene && scene->activationState() == SceneActivationState::foregroundActive;
    if (activity.webpageURL) {
        // With the interface loaded the link gets a fresh root below, which shows it.
        if (m_deepLinkManager.appUILoaded())
            m_linkShownByRoot = activity.webpageURL;
        m_deepLinkManager.handleIncomingLink(*activity.webpageURL, active, ActionSource::openedLink);
        const auto& pending = m_deepLinkManager.pendingDeeplink();
        // If the link was not left pending, the marker is cleared, so a later navigation to the
        // same URL is not skipped.
        if (!pending || pending->url != *activity.webpageURL)
            m_linkShownByRoot.reset();
    }
    if (!m_deepLinkManager.appUILoaded())
        return;
    const std::optional<QUrl> url = activity.webpageURL;
    // Once the UI is loaded, every user activity replaces the root, including one without a web
    // page, for which destination() is asked with no URL.
    MainQueue::async(this, [this, url] {
        if (!m_window)
            return;
        RootViewController* root = makeRootViewController(url);
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
    });
}

void SceneDelegate::sceneOpenURLContexts(WindowScene* scene, const QList<OpenURLContext>& contexts)
{
    const bool active = scene && scene->activationState() == SceneActivationState::foregroundActive;
    // Contexts are handled in order. No new root is built; any resulting navigation comes back
    // through navigate().
    for (const OpenURLContext& context : contexts)
        m_deepLinkManager.handleIncomingLink(context.url, active, ActionSource::openedLink);
}

void SceneDelegate::windowSceneDidUpdateEffectiveGeometry(WindowScene* scene)
{
    // The scene is posted as the notification's object.
    NotificationCenter::defaultCenter().post(NotificationCenter::windowSceneEffectiveGeometryDidChange, scene);
}

void SceneDelegate::navigate(const QUrl& url)
{
    // The marker works once: it is cleared on the first match, so a second request for the same
    // URL does navigate.
    if (m_linkShownByRoot && *m_linkShownByRoot == url) {
        m_linkShownByRoot.reset();
        return;
    }
    // Without a window or a root, the request opens nothing.
    if (!m_window || !m_rootViewController)
        return;
    // The existing root moves to the destination rather than being rebuilt.
    m_rootViewController->open(m_deepLinkManager.destination(url));
}

} // namespace sheaf
