#pragma once

// The application's scene (one per window) and its window. A scene knows whether it is in the
// foreground and active, and tells its delegate when it becomes active and when its window's
// geometry changes. The window holds the root view controller and, when it has a QML engine, the
// Qt Quick window that shows it; without an engine it is a window without a screen (tests).

#include "app/PushNotificationService.h"
#include "app/ViewController.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <optional>

namespace sheaf {

class SceneDelegate;
class SceneWindow;

enum class SceneActivationState { unattached, foregroundActive, foregroundInactive, background };

struct SceneSession {
    QString role = QStringLiteral("UIWindowSceneSessionRoleApplication");
    QString persistentIdentifier;
};

struct SceneConfiguration {
    QString name;
    QString role;
};

// A universal link: the web page a user activity carries.
struct UserActivity {
    std::optional<QUrl> webpageURL;
};

// A URL handed to the running scene by another program.
struct OpenURLContext {
    QUrl url;
};

// What a scene is connected with: at most one of each kind of incoming link.
struct SceneConnectionOptions {
    std::optional<NotificationResponse> notificationResponse;
    QList<UserActivity> userActivities;
    QList<OpenURLContext> urlContexts;
};

class WindowScene : public QObject {
    Q_OBJECT

public:
    // engine: where the scene's window loads its QML; none for a scene without a screen.
    explicit WindowScene(SceneSession session, QQmlEngine* engine = nullptr, QObject* parent = nullptr);

    const SceneSession& session() const { return m_session; }
    QQmlEngine* engine() const { return m_engine; }

    SceneDelegate* delegate() const;
    // Takes ownership.
    void setDelegate(SceneDelegate* delegate);

    SceneActivationState activationState() const { return m_state; }
    // Becoming foreground-active tells the delegate (sceneDidBecomeActive).
    void setActivationState(SceneActivationState state);
    // From now on the state follows the application's: active when one of its windows has focus.
    void followApplicationState();

    // Tells the delegate that the window's effective geometry changed.
    void effectiveGeometryDidChange();

signals:
    void activationStateChanged(sheaf::SceneActivationState state);

private:
    SceneSession m_session;
    QPointer<QQmlEngine> m_engine;
    QPointer<SceneDelegate> m_delegate;
    SceneActivationState m_state = SceneActivationState::unattached;
};

class SceneWindow : public QObject {
    Q_OBJECT

public:
    // Loads the window's QML (source()) when the scene has an engine.
    explicit SceneWindow(WindowScene* scene, QObject* parent = nullptr);
    ~SceneWindow() override;

    // The window's QML: qrc:/Sheaf/App/qml/Main.qml.
    static QUrl source();

    QQuickWindow* quickWindow() const { return m_quickWindow; }
    QQmlEngine* engine() const;

    ViewController* rootViewController() const { return m_root; }
    // Shows controller as the window's content, replacing (and releasing) the one before.
    void setRootViewController(ViewController* controller);

    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_key; }

    // Where presented controllers go (the root's view goes below them).
    QQuickItem* presentationContainer() const { return m_presentationContainer; }

signals:
    void rootViewControllerChanged();

private:
    QPointer<WindowScene> m_scene;
    QPointer<QQuickWindow> m_quickWindow;
    QPointer<QQuickItem> m_rootContainer;
    QPointer<QQuickItem> m_presentationContainer;
    QPointer<ViewController> m_root;
    QColor m_tintColor;
    bool m_key = false;
};

} // namespace sheaf
