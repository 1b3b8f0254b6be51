#pragma once

#include "analytics/AnalyticsProtocol.h"

#include <QVariant>

#include <memory>
#include <optional>

namespace sheaf {

class UNUserNotificationProtocol;

// The user-defaults store, as the notification manager holds it.
class KeyValueStorageProtocol {
public:
    virtual ~KeyValueStorageProtocol() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

// The process's settings store (the store's defaultSettings()).
class UserDefaultsStorage : public KeyValueStorageProtocol {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
};

enum class NotificationAuthorizationStatus { notDetermined, denied, authorized };

class LocalNotificationManagerProtocol {
public:
    virtual ~LocalNotificationManagerProtocol() = default;
    virtual std::optional<NotificationAuthorizationStatus> notificationStatus() const = 0;
};

// Holds the notification centre, the settings store, the analytics service and the notification
// authorization state (unknown until asked). Sheaf sends no local notifications of its own.
class LocalNotificationManager : public LocalNotificationManagerProtocol {
public:
    LocalNotificationManager(UNUserNotificationProtocol& userNotificationCenter,
        std::shared_ptr<KeyValueStorageProtocol> storage, std::shared_ptr<AnalyticsProtocol> analytics);

    UNUserNotificationProtocol& userNotificationCenter() const { return m_userNotificationCenter; }
    const std::shared_ptr<KeyValueStorageProtocol>& storage() const { return m_storage; }
    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }
    std::optional<NotificationAuthorizationStatus> notificationStatus() const override { return m_status; }

private:
    UNUserNotificationProtocol& m_userNotificationCenter;
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
    std::shared_ptr<AnalyticsProtocol> m_analytics;
    std::optional<NotificationAuthorizationStatus> m_status;
};

} // namespace sheaf
