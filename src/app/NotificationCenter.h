#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace sheaf {

// Named process-wide notifications, delivered synchronously on the posting (main) thread.
// QML observes them through the NotificationCenter singleton's posted() signal.
class NotificationCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Posted with the window scene as the object whenever the window's effective geometry changes.
    static inline const QString windowSceneEffectiveGeometryDidChange
        = QStringLiteral("Sheaf.windowSceneEffectiveGeometryDidChange");

    static NotificationCenter& defaultCenter();
    static NotificationCenter* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void post(const QString& name, QObject* object = nullptr);

    // Calls handler for every notification of that name while receiver lives.
    QMetaObject::Connection observe(
        const QString& name, QObject* receiver, std::function<void(QObject* object)> handler);

signals:
    void posted(const QString& name, QObject* object);

private:
    explicit NotificationCenter(QObject* parent = nullptr)
        : QObject(parent)
    { }
};

} // namespace sheaf
