#pragma once

#include <QObject>
#include <QPointer>

namespace sheaf {

// Holds, weakly, the view controller that the browser's pickers and sheets are presented from (the
// root view controller, which makes one for the home screen). The screens hand it to the
// view-model that presents a picker; without one they present nothing.
class ViewControllerProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* viewController READ viewController WRITE setViewController NOTIFY viewControllerChanged)

public:
    explicit ViewControllerProvider(QObject* controller = nullptr, QObject* parent = nullptr)
        : QObject(parent)
        , m_viewController(controller)
    { }

    QObject* viewController() const { return m_viewController; }
    void setViewController(QObject* controller)
    {
        if (m_viewController == controller)
            return;
        m_viewController = controller;
        emit viewControllerChanged();
    }

signals:
    void viewControllerChanged();

private:
    QPointer<QObject> m_viewController;
};

} // namespace sheaf
