/*
 * WindowScene follows a scene's activation state and forwards two events to its delegate: becoming
 * foreground-active, and changes to the window's geometry. SceneWindow loads the QML window
 * through the scene's engine, finds the items that host the root view and presented views, and
 * shows one root view controller at a time. Geometry signals from the Quick window reach
 * WindowScene::effectiveGeometryDidChange and then the delegate. followApplicationState maps the
 * Qt application state onto the scene states. viewDidAppear is sent by setRootViewController when
 * the window is already shown, and by makeKeyAndVisible when it first shows the window.
 */
#include "app/Scene.h"

#include "app/AppLogging.h"
#include "app/SceneDelegate.h"
#include "app/ViewController.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace sheaf {

WindowScene::WindowScene(SceneSession session, QQmlEngine* engine, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_engine(engine)
{ }

SceneDelegate* WindowScene::delegate() const
{
    return m_delegate;
}

// The delegate becomes a Qt child of the scene and is deleted with it. Because m_delegate is a
// QPointer, a delegate deleted earlier reads as null.
void WindowScene::setDelegate(SceneDelegate* delegate)
{
    m_delegate = delegate;
    if (delegate)
        delegate->setParent(this);
}

void WindowScene::setActivationState(SceneActivationState state)
{
    // A repeated state is dropped, so the signal and sceneDidBecomeActive fire once per real
    // change. For example, two ApplicationActive notifications in a row notify the delegate once.
    if (m_state == state)
        return;
    m_state = state;
    emit activationStateChanged(state);
    if (state == SceneActivationState::foregroundActive && m_delegate)
        m_delegate->sceneDidBecomeActive(this);
}

void WindowScene::followApplicationState()
{
    auto apply = [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            setActivationState(SceneActivationState::foregroundActive);
            break;
        case Qt::ApplicationInactive:
            setActivationState(SceneActivationState::foregroundInactive);
            break;
        // Hidden and suspended both count as background. Only Active brings the scene into
        // foreground-active.
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            setActivationState(SceneActivationState::background);
            break;
        }
    };
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Under a core application that is not a QGuiApplication, nothing is connected and the scene
    // keeps its current state.
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, apply);
    // The current state is applied at once, because the signal only reports later changes.
    apply(QGuiApplication::applicationState());
}

void WindowScene::effectiveGeometryDidChange()
{
    if (m_delegate)
        m_delegate->windowSceneDidUpdateEffectiveGeometry(this);
}

SceneWindow::SceneWindow(WindowScene* scene, QObject* parent)
    : QObject(parent)
    , m_scene(scene)
{
    QQmlEngine* qmlEngine = scene ? scene->engine() : nullptr;
    // Without a scene or an engine, no Quick window is made. The containers stay null and geometry
    // is never reported.
    if (!qmlEngine)
        return;
    QQmlComponent component(qmlEngine, source(), QQmlComponent::PreferSynchronous);
    markLaunch("window's types ready");
    QObject* object = component.create();
    m_quickWindow = qobject_cast<QQuickWindow*>(object);
    // If the root object is not a QQuickWindow, the component's errors are logged and the created
    // object is deleted. The SceneWindow then behaves as one without an engine.
    if (!m_quickWindow) {
        for (const QQmlError& error : component.errors())
            qCWarning(lcApp).noquote() << error.toString();
        delete object;
        return;
    }
    // C++ ownership keeps the QML engine from collecting the window; the destructor deletes it
    // instead.
    QQmlEngine::setObjectOwnership(m_quickWindow, QQmlEngine::CppOwnership);
    m_rootContainer = m_quickWindow->findChild<QQuickItem*>(QStringLiteral("rootHost"));
    m_presentationContainer = m_quickWindow->findChild<QQuickItem*>(QStringLiteral("presentationHost"));
    // When the QML has no item named rootHost or presentationHost, the window's content item
    // serves for that role.
    if (!m_rootContainer)
        m_rootContainer = m_quickWindow->contentItem();
    if (!m_presentationContainer)
        m_presentationContainer = m_quickWindow->contentItem();

    auto geometryChanged = [this] {
        if (m_scene)
            m_scene->effectiveGeometryDidChange();
    };
    connect(m_quickWindow, &QWindow::widthChanged, this, geometryChanged);
    connect(m_quickWindow, &QWindow::heightChanged, this, geometryChanged);
    connect(m_quickWindow, &QWindow::screenChanged, this, geometryChanged);
    if (QScreen* screen = m_quickWindow->screen())
        connect(screen, &QScreen::orientationChanged, this, geometryChanged);
}

QUrl SceneWindow::source()
{
    return QUrl(QStringLiteral("qrc:/Sheaf/App/qml/Main.qml"));
}

SceneWindow::~SceneWindow()
{
    // Controllers (and their items) go before the window that shows them.
    if (m_root)
        delete m_root.data();
    if (m_quickWindow)
        delete m_quickWindow.data();
}

QQmlEngine* SceneWindow::engine() const
{
    // This is null when no Quick window was created, even if the scene has an engine.
    return m_quickWindow && m_scene ? m_scene->engine() : nullptr;
}

void SceneWindow::setRootViewController(ViewController* controller)
{
    // Setting the same controller again does nothing, so it is not reloaded or pinned a second
    // time.
    if (controller == m_root)
        return;
    QPointer<ViewController> previous = m_root;
    m_root = controller;
    // The new view is loaded, pinned and made visible before the old one is taken down, so the
    // root container is never left empty in between.
    if (controller) {
        controller->setParent(this);
        controller->setWindow(this);
        controller->loadViewIfNeeded();
        ViewController::pin(controller->view(), m_rootContainer);
        controller->view()->setVisible(true);
    }
    if (previous) {
        previous->setWindow(nullptr);
        if (QQuickItem* view = previous->isViewLoaded() ? previous->view() : nullptr) {
            view->setVisible(false);
            view->setParentItem(nullptr);
        }
        // The old view is hidden and unparented at once. The controller itself is freed later, so
        // callers on the current stack can still touch it.
        previous->deleteLater();
    }
    emit rootViewControllerChanged();
    // This covers a window that is already on screen. For a hidden window, makeKeyAndVisible sends
    // viewDidAppear when it first shows.
    if (controller && m_quickWindow && m_quickWindow->isVisible())
        controller->viewDidAppear(false);
}

void SceneWindow::setTintColor(const QColor& color)
{
    // The color is kept even without a Quick window. When there is one, it is pushed to the QML
    // window's tintColor property.
    m_tintColor = color;
    if (m_quickWindow)
        m_quickWindow->setProperty("tintColor", color);
}

void SceneWindow::makeKeyAndVisible()
{
    // The key flag is set even when there is no Quick window to show.
    m_key = true;
    if (!m_quickWindow)
        return;
    const bool wasVisible = m_quickWindow->isVisible();
    m_quickWindow->show();
    if (wasVisible)
        m_quickWindow->raise();
    m_quickWindow->requestActivate();
    // viewDidAppear is sent only on the change from hidden to shown, so calling this again does
    // not repeat it.
    if (!wasVisible && m_root)
        m_root->viewDidAppear(false);
}

} // namespace sheaf
