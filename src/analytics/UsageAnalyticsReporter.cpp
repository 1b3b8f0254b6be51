/*
 * Collects usage analytics in memory, gated by the user's consent. configure() sets the switch;
 * while it is off, trackEvent and setUserProperty return at once, and switching it off clears the
 * outbox and the user properties. Every member that reads or writes the shared state holds
 * m_mutex, and the getters return copies taken under the lock.
 */
#include "analytics/UsageAnalyticsReporter.h"

#include "analytics/AnalyticsLogging.h"

#include <QDebug>
#include <QStringList>

namespace sheaf {

std::shared_ptr<UsageAnalyticsReporter> UsageAnalyticsReporter::shared()
{
    static const auto instance = std::make_shared<UsageAnalyticsReporter>();
    return instance;
}

void UsageAnalyticsReporter::configure(const std::optional<QVariantMap>& userProfile)
{
    // Collection starts off, so a missing profile, or any consent value other than the Boolean
    // true, leaves it disabled.
    bool enabled = false;
    if (!userProfile) {
        qCWarning(lcAnalytics) << "No user profile found";
    } else {
        // Only a real Boolean true counts: a text "true" or a number is no consent.
        const QVariant consent = userProfile->value(QString::fromLatin1(consentField));
        enabled = consent.typeId() == QMetaType::Bool && consent.toBool();
    }
    // The profile is read before locking; only the switch and the clearing need the mutex.
    QMutexLocker lock(&m_mutex);
    m_collectionEnabled = enabled;
    // Turning collection on keeps what is held, which is nothing if it was off before.
    if (!enabled) {
        m_outbox.clear();
        m_userProperties.clear();
    }
}

bool UsageAnalyticsReporter::isCollectionEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_collectionEnabled;
}

void UsageAnalyticsReporter::trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties)
{
    QMutexLocker lock(&m_mutex);
    if (!m_collectionEnabled)
        return;
    Event event { name, properties };
    // An empty dictionary is stored as none, so log(event) and log(event, {}) queue equal Events.
    if (event.parameters && event.parameters->isEmpty())
        event.parameters.reset();
    // The outbox never exceeds outboxLimit: at 1000 pending events, the oldest is removed before
    // the new one is appended.
    if (m_outbox.size() >= outboxLimit)
        m_outbox.removeFirst();
    m_outbox.append(event);
    // The field list is built only when debug output is on for the usage category, giving lines
    // such as "queued event Folder_Create View=Directories".
    if (lcUsageAnalytics().isDebugEnabled()) {
        QStringList fields;
        if (event.parameters) {
            for (auto it = event.parameters->begin(); it != event.parameters->end(); ++it)
                fields.append(it.key() + QLatin1Char('=') + it.value().toString());
        }
        fields.prepend(name);
        qCDebug(lcUsageAnalytics).noquote() << "queued event" << fields.join(QLatin1Char(' '));
    }
}

void UsageAnalyticsReporter::setUserProfile(const AnalyticsProperties& profile)
{
    // A profile is a plain set of each of its properties, so it overwrites values already held.
    setUserProperty(profile, UserPropertyOperation::set);
}

void UsageAnalyticsReporter::setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation)
{
    QMutexLocker lock(&m_mutex);
    if (!m_collectionEnabled)
        return;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        // The client holds one value per property, so adding to a property replaces its value.
        if (operation == UserPropertyOperation::setOnce && m_userProperties.contains(it.key()))
            continue;
        m_userProperties.insert(it.key(), it.value());
        // Names only: the values describe the user and stay out of the console.
        qCDebug(lcUsageAnalytics).noquote() << "user property" << it.key();
    }
}

void UsageAnalyticsReporter::reset()
{
    QMutexLocker lock(&m_mutex);
    // Reset leaves the consent switch as it is, so if collection was on, later events are still
    // queued.
    m_outbox.clear();
    m_userProperties.clear();
}

QList<UsageAnalyticsReporter::Event> UsageAnalyticsReporter::pendingEvents() const
{
    QMutexLocker lock(&m_mutex);
    return m_outbox;
}

QList<UsageAnalyticsReporter::Event> UsageAnalyticsReporter::takePendingEvents()
{
    QMutexLocker lock(&m_mutex);
    // Swaps in an empty list under the lock, so an event that comes in meanwhile is either
    // returned or left queued, never lost.
    return std::exchange(m_outbox, {});
}

AnalyticsProperties UsageAnalyticsReporter::userProperties() const
{
    QMutexLocker lock(&m_mutex);
    return m_userProperties;
}

} // namespace sheaf
