#pragma once

#include "app/RootViewController.h"
#include "app/Scene.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace sheaf {

class DeepLinkManager;
class Dependencies;

// Builds the scene's window, resolves the first screen from the link the scene was connected
// with, installs the root view controller through the onboarding container, and routes links
// that arrive while the scene exists.
class SceneDelegate : public QObject {
    Q_OBJECT

public:
    explicit SceneDelegate(Dependencies& dependencies, QObject* parent = nullptr);
    ~SceneDelegate() override;

    SceneWindow* window() const { return m_window; }
    RootViewController* rootViewController() const { return m_rootViewController; }

    void sceneWillConnect(WindowScene* scene, const SceneSession& session, const SceneConnectionOptions& options);
    void sceneDidBecomeActive(WindowScene* scene);
    void sceneContinueUserActivity(WindowScene* scene, const UserActivity& activity);
    void sceneOpenURLContexts(WindowScene* scene, const QList<OpenURLContext>& contexts);
    void windowSceneDidUpdateEffectiveGeometry(WindowScene* scene);

    // The root view controller for a link (home without one); kept here and by VELAManager.
    RootViewController* makeRootViewController(const std::optional<QUrl>& url);

private:
    // Leads the user to the destination of a link handled while the interface shows.
    void navigate(const QUrl& url);

    Dependencies& m_dependencies;
    DeepLinkManager& m_deepLinkManager;
    QPointer<WindowScene> m_scene;
    QPointer<SceneWindow> m_window;
    QPointer<RootViewController> m_rootViewController;
    QList<QMetaObject::Connection> m_cancellables;
    // A link whose navigation is the root built for it: when it is handed over for navigation
    // (once), nothing more is done.
    std::optional<QUrl> m_linkShownByRoot;
};

} // namespace sheaf
