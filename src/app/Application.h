#pragma once

// The running application as its delegate and scenes see it: the connected scenes, the home
// screen's quick actions and the icon's badge. This platform keeps neither quick actions nor a
// badge for the application, so both are kept in the settings store, where an earlier version
// may have left them.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QQmlEngine;

namespace sheaf {

class AppDelegate;
class SceneDelegate;
class WindowScene;
struct SceneConnectionOptions;
struct SceneSession;

class Application : public QObject {
    Q_OBJECT

public:
    static inline const QString shortcutItemsKey = QStringLiteral("applicationShortcutItems");
    static inline const QString badgeNumberKey = QStringLiteral("applicationIconBadgeNumber");

    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    // The application of the process, while one exists.
    static Application* shared();

    AppDelegate* delegate() const;
    void setDelegate(AppDelegate* delegate);

    // Asks the delegate for the session's configuration, makes the scene with a SceneDelegate and
    // connects it with options. engine: where the scene's window loads its QML (none for a scene
    // without a screen).
    WindowScene* connectScene(const SceneSession& session, const SceneConnectionOptions& options, QQmlEngine* engine);
    QList<WindowScene*> connectedScenes() const;

    QStringList shortcutItems() const;
    void setShortcutItems(const QStringList& items);
    int applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int number);

private:
    QPointer<AppDelegate> m_delegate;
    QList<QPointer<WindowScene>> m_scenes;
};

} // namespace sheaf
