/*
 * Implements controllers whose Qt Quick views are made lazily, a parent/child tree of controllers,
 * and a chain of presented controllers. view() loads through the overridable loadView and
 * viewDidLoad exactly once. present pins a controller's view in the window's presentation layer,
 * and dismiss marks the chain and deletes it on a later main-queue turn. HostingController builds
 * its view from a QML component, and addHostedView attaches one as a pinned child.
 */
#include "app/ViewController.h"

#include "app/AppLogging.h"
#include "app/Scene.h"
#include "platform/reactive/MainQueue.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>

namespace sheaf {

ViewController::ViewController(QObject* parent)
    : QObject(parent)
{ }

ViewController::~ViewController()
{
    if (m_view)
        delete m_view.data();
}

QQuickItem* ViewController::view()
{
    loadViewIfNeeded();
    return m_view;
}

void ViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // The flag is set before loadView so that a view() call made from inside loadView or
    // viewDidLoad does not start loading again.
    m_viewLoaded = true;
    loadView();
    // A loadView that made no view, such as a failed HostingController, still leaves an empty
    // item, so a view exists after loading.
    if (!m_view)
        setView(new QQuickItem);
    viewDidLoad();
    emit viewDidLoadFinished();
}

void ViewController::loadView()
{
    setView(new QQuickItem);
}

void ViewController::setView(QQuickItem* view)
{
    if (m_view && m_view != view)
        delete m_view.data();
    m_view = view;
    if (view) {
        view->setParent(this);
        // C++ ownership keeps the QML engine's garbage collector from deleting an item this
        // controller owns.
        QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    }
}

SceneWindow* ViewController::window() const
{
    if (m_window)
        return m_window;
    if (m_parent)
        return m_parent->window();
    if (m_presenting)
        return m_presenting->window();
    return nullptr;
}

QQmlEngine* ViewController::engine() const
{
    SceneWindow* w = window();
    return w ? w->engine() : nullptr;
}

void ViewController::setWindow(SceneWindow* window)
{
    m_window = window;
}

QList<ViewController*> ViewController::childViewControllers() const
{
    QList<ViewController*> children;
    for (QObject* object : QObject::children()) {
        auto* child = qobject_cast<ViewController*>(object);
        // Only controllers added through addChildViewController count; a presented controller is
        // also a QObject child, but it has m_presenting set, not m_parent.
        if (child && child->m_parent == this)
            children.append(child);
    }
    return children;
}

void ViewController::addChildViewController(ViewController* child)
{
    if (!child || child == this)
        return;
    // The child is detached from any former parent first, so it never sits under two parents.
    child->removeFromParentViewController();
    child->setParent(this);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController()
{
    if (!m_parent)
        return;
    m_parent = nullptr;
    // The view leaves the visual tree, but the controller stays a QObject child of its old parent
    // until something reparents it.
    if (m_view)
        m_view->setParentItem(nullptr);
}

void ViewController::didMoveToParentViewController(ViewController*)
{ }

void ViewController::viewDidAppear(bool)
{ }

bool ViewController::present(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller || controller == this)
        return false;
    if (m_presented) {
        qCWarning(lcApp) << "A controller that already presents one presents nothing more";
        return false;
    }
    controller->setParent(this);
    controller->m_presenting = this;
    m_presented = controller;
    QQuickItem* layer = nullptr;
    if (SceneWindow* w = window())
        layer = w->presentationContainer();
    QQuickItem* presentedView = controller->view();
    pin(presentedView, layer);
    // Later presentations cover earlier ones.
    int depth = 0;
    // The depth counts this controller and each presenter above it: the root's first presentation
    // gets z 1, and one presented over that gets z 2.
    for (const ViewController* c = this; c; c = c->m_presenting)
        ++depth;
    presentedView->setZ(depth);
    presentedView->setVisible(true);
    controller->viewDidAppear(animated);
    // The completion runs on a later main-queue turn, after present has returned.
    if (completion)
        MainQueue::async(this, std::move(completion));
    return true;
}

void ViewController::dismiss(bool, std::function<void()> completion)
{
    // A presenter dismisses what it presents; a controller that presents nothing dismisses itself
    // through its presenter.
    ViewController* presenter = m_presented ? this : m_presenting.data();
    if (!presenter || !presenter->m_presented) {
        // With nothing to dismiss, the completion still runs asynchronously, as it would after a
        // real dismissal.
        if (completion)
            MainQueue::async(this, std::move(completion));
        return;
    }
    QPointer<ViewController> dismissed = presenter->m_presented.data();
    // Every controller stacked above the dismissed one is marked as well, so topViewController
    // stops below all of them at once.
    for (ViewController* c = dismissed; c; c = c->m_presented)
        c->m_beingDismissed = true;
    QPointer<ViewController> guard(presenter);
    // QPointers cover either side being deleted before the next turn; the presenter is cleared
    // only if it still presents the same controller, so a presentation made in the meantime stays.
    auto finish = [guard, dismissed, completion = std::move(completion)] {
        if (dismissed) {
            if (guard && guard->m_presented == dismissed)
                guard->m_presented = nullptr;
            if (QQuickItem* v = dismissed->m_view)
                v->setVisible(false);
            // deleteLater also removes the controllers this one presents, because present made
            // them its QObject children.
            dismissed->deleteLater();
        }
        if (guard && completion)
            completion();
    };
    // Whatever animates the dismissal is the view's own; the controller goes on the next turn.
    MainQueue::async(std::move(finish));
}

ViewController* ViewController::addHostedView(const QUrl& source, const QVariantMap& properties, QQuickItem* container)
{
    QQmlEngine* qmlEngine = engine();
    if (!qmlEngine) {
        qCDebug(lcApp) << "No QML engine to host" << source;
        return nullptr;
    }
    auto* child = new HostingController(qmlEngine, source, properties);
    addChildViewController(child);
    child->loadViewIfNeeded();
    // A component that failed to build leaves only the fallback empty item, so the child is taken
    // apart and none is returned.
    if (!child->hostedItem()) {
        child->removeFromParentViewController();
        delete child;
        return nullptr;
    }
    pin(child->view(), container);
    child->didMoveToParentViewController(this);
    return child;
}

void ViewController::pin(QQuickItem* item, QQuickItem* container)
{
    if (!item)
        return;
    item->setParentItem(container);
    if (!container)
        return;
    QQmlProperty fill(item, QStringLiteral("anchors.fill"));
    // anchors.fill is tried first so that Qt Quick keeps the item sized; the manual path below
    // serves items whose anchors cannot be written.
    if (fill.isValid() && fill.write(QVariant::fromValue(container)))
        return;
    // Without anchors: follow the container's size by hand.
    item->setPosition({ 0, 0 });
    item->setSize(container->size());
    QPointer<QQuickItem> pinned(item);
    QObject::connect(container, &QQuickItem::widthChanged, item, [pinned, container] {
        if (pinned)
            pinned->setWidth(container->width());
    });
    QObject::connect(container, &QQuickItem::heightChanged, item, [pinned, container] {
        if (pinned)
            pinned->setHeight(container->height());
    });
}

HostingController::HostingController(QQmlEngine* engine, QUrl source, QVariantMap properties, QObject* parent)
    : ViewController(parent)
    , m_engine(engine)
    , m_source(std::move(source))
    , m_properties(std::move(properties))
{ }

void HostingController::loadView()
{
    if (!m_engine)
        return;
    QQmlComponent component(m_engine, m_source, QQmlComponent::PreferSynchronous);
    markLaunch("hosted view's types ready");
    if (component.isError()) {
        for (const QQmlError& error : component.errors())
            qCWarning(lcApp).noquote() << error.toString();
        return;
    }
    // Initial properties are applied during creation, which is what required properties need.
    QObject* object = component.createWithInitialProperties(m_properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        for (const QQmlError& error : component.errors())
            qCWarning(lcApp).noquote() << error.toString();
        // An object that is not an item is deleted; loadViewIfNeeded then falls back to an empty
        // view, and hostedItem() stays none.
        delete object;
        return;
    }
    m_item = item;
    setView(item);
}

} // namespace sheaf
