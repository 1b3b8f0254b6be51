/*
 * Keeps a process-wide pointer to the latest constructed Application, connects scenes through the
 * delegate, and stores shortcut items and the badge number in the default settings. Scenes are
 * tracked by QPointer, so deleted scenes drop out of connectedScenes. Empty item lists and a zero
 * badge remove their keys.
 */
#include "app/Application.h"

#include "app/AppDelegate.h"
#include "app/SceneDelegate.h"
#include "store/UserStylePreferences.h"

namespace sheaf {

namespace {
Application* g_application = nullptr;
} // namespace

Application::Application(QObject* parent)
    : QObject(parent)
{
    // A newer Application replaces any earlier one as shared().
    g_application = this;
}

Application::~Application()
{
    // This check keeps the destruction of an older instance from clearing a newer one.
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::shared()
{
    return g_application;
}

AppDelegate* Application::delegate() const
{
    return m_delegate;
}

void Application::setDelegate(AppDelegate* delegate)
{
    m_delegate = delegate;
}

WindowScene* Application::connectScene(
    const SceneSession& session, const SceneConnectionOptions& options, QQmlEngine* engine)
{
    // Without a delegate, no scene is made and the caller gets null.
    if (!m_delegate)
        return nullptr;
    const SceneConfiguration configuration = m_delegate->configurationForConnectingSceneSession(session);
    Q_UNUSED(configuration); // One configuration, "Default Configuration", with the SceneDelegate.
    // The scene is parented to this Application, so it is destroyed with it unless it is deleted
    // earlier.
    auto* scene = new WindowScene(session, engine, this);
    scene->setDelegate(new SceneDelegate(m_delegate->dependencies()));
    m_scenes.append(scene);
    // The scene is appended first, so it already appears in connectedScenes while its delegate
    // connects.
    scene->delegate()->sceneWillConnect(scene, session, options);
    return scene;
}

QList<WindowScene*> Application::connectedScenes() const
{
    QList<WindowScene*> scenes;
    // A QPointer becomes null once its scene is deleted, and such entries are skipped.
    for (const auto& scene : m_scenes)
        if (scene)
            scenes.append(scene);
    return scenes;
}

QStringList Application::shortcutItems() const
{
    return defaultSettings()->value(shortcutItemsKey).toStringList();
}

void Application::setShortcutItems(const QStringList& items)
{
    const auto settings = defaultSettings();
    if (items.isEmpty())
        settings->remove(shortcutItemsKey);
    else
        settings->setValue(shortcutItemsKey, items);
}

int Application::applicationIconBadgeNumber() const
{
    // An absent key reads as 0, the same as a removed zero badge.
    return defaultSettings()->value(badgeNumberKey, 0).toInt();
}

void Application::setApplicationIconBadgeNumber(int number)
{
    const auto settings = defaultSettings();
    if (number == 0)
        settings->remove(badgeNumberKey);
    else
        settings->setValue(badgeNumberKey, number);
}

} // namespace sheaf
