/*
 * One process-wide hub for named notifications, shared by C++ and QML. post emits posted, and each
 * observer's handler filters that signal by name.
 */
#include "app/NotificationCenter.h"

#include <QQmlEngine>

namespace sheaf {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter* NotificationCenter::create(QQmlEngine*, QJSEngine*)
{
    NotificationCenter* center = &defaultCenter();
    // CppOwnership stops QML from deleting the shared centre.
    QJSEngine::setObjectOwnership(center, QJSEngine::CppOwnership);
    return center;
}

void NotificationCenter::post(const QString& name, QObject* object)
{
    emit posted(name, object);
}

QMetaObject::Connection NotificationCenter::observe(
    const QString& name, QObject* receiver, std::function<void(QObject*)> handler)
{
    // Because receiver is the connection's context, the connection ends when the receiver is
    // destroyed. Every observer runs on each post and discards names other than its own.
    return connect(this, &NotificationCenter::posted, receiver,
        [name, handler = std::move(handler)](const QString& posted, QObject* object) {
            if (posted == name)
                handler(object);
        });
}

} // namespace sheaf
