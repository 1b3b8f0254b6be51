/*
 * Backs KeyValueStorageProtocol with the process's default settings and builds the notification
 * manager from its parts. The manager holds the centre by reference, so the centre must outlive
 * it. Its authorization status stays unset here.
 */
#include "app/LocalNotificationManager.h"

#include "store/UserStylePreferences.h"

namespace sheaf {

QVariant UserDefaultsStorage::value(const QString& key) const
{
    return defaultSettings()->value(key);
}

void UserDefaultsStorage::setValue(const QString& key, const QVariant& value)
{
    defaultSettings()->setValue(key, value);
}

LocalNotificationManager::LocalNotificationManager(UNUserNotificationProtocol& userNotificationCenter,
    std::shared_ptr<KeyValueStorageProtocol> storage, std::shared_ptr<AnalyticsProtocol> analytics)
    : m_userNotificationCenter(userNotificationCenter)
    , m_storage(std::move(storage))
    , m_analytics(std::move(analytics))
{ }

} // namespace sheaf
