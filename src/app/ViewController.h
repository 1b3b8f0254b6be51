#pragma once

// A screen's controller and its view, and the chain of controllers presented over each other.
// The view is a Qt Quick item, made when it is first needed; a controller shown in a window has
// its view pinned to the window's root area, a presented one to the window's presentation layer.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQmlEngine;

namespace sheaf {

class SceneWindow;

class ViewController : public QObject {
    Q_OBJECT

public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The view, made on first use: loadView(), then viewDidLoad().
    QQuickItem* view();
    bool isViewLoaded() const { return m_viewLoaded; }
    void loadViewIfNeeded();

    // The window showing this controller, through the root, its parent or its presenter.
    SceneWindow* window() const;
    // The QML engine of that window; none without a window or for a window without a screen.
    QQmlEngine* engine() const;

    ViewController* parentViewController() const { return m_parent; }
    QList<ViewController*> childViewControllers() const;
    // Takes ownership of child.
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    virtual void didMoveToParentViewController(ViewController* parent);

    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }
    // True from the moment a dismissal starts until the controller is gone.
    bool isBeingDismissed() const { return m_beingDismissed; }
    // Shows controller over this one, full screen (takes ownership). A controller that already
    // presents one presents nothing more.
    bool present(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presents, or, when it presents none, this controller
    // from its presenter; it is gone on the next turn of the main queue, then completion runs.
    // (animated has no effect here: views animate themselves.)
    void dismiss(bool animated, std::function<void()> completion = {});

    // Hosts the QML component at source as a child controller whose view is pinned to the four
    // edges of container. properties are the component's initial (required) properties. Returns
    // the child, or none when no view could be made (no QML engine, a broken component).
    ViewController* addHostedView(const QUrl& source, const QVariantMap& properties, QQuickItem* container);

    virtual void viewDidAppear(bool animated);

    // Set by the window that shows this controller as its root.
    void setWindow(SceneWindow* window);

    // Pins item to the four edges of container.
    static void pin(QQuickItem* item, QQuickItem* container);

signals:
    void viewDidLoadFinished();

protected:
    // Makes the view; the default is an empty item.
    virtual void loadView();
    virtual void viewDidLoad() { }
    void setView(QQuickItem* view);

private:
    QPointer<QQuickItem> m_view;
    bool m_viewLoaded = false;
    QPointer<SceneWindow> m_window;
    QPointer<ViewController> m_parent;
    QPointer<ViewController> m_presenting;
    QPointer<ViewController> m_presented;
    bool m_beingDismissed = false;
};

// A controller whose view is a QML component.
class HostingController : public ViewController {
    Q_OBJECT

public:
    HostingController(QQmlEngine* engine, QUrl source, QVariantMap properties, QObject* parent = nullptr);
    // The item the component made; none when it could not be made.
    QQuickItem* hostedItem() const { return m_item; }

protected:
    void loadView() override;

private:
    QPointer<QQmlEngine> m_engine;
    QUrl m_source;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
};

} // namespace sheaf
