#pragma once

#include "analytics/Tracker.h"

#include <memory>
#include <QList>
#include <QMutex>
#include <QVariantMap>

namespace sheaf {

// Our usage-analytics client, as a tracker behind the proxy. Collection is off until configure()
// finds a user profile whose consent field is the Boolean true; while it is off nothing is
// queued or kept. Queued events wait in an in-memory outbox (there is no service to send them
// to); each one is also written to the console under the "sheaf.analytics.usage" category.
class UsageAnalyticsReporter : public Tracker {
public:
    // The Boolean field of the user profile that switches collection on.
    static constexpr const char* consentField = "analyticsConsent";
    // Beyond this many pending events the oldest are dropped.
    static constexpr qsizetype outboxLimit = 1000;

    struct Event {
        QString name;
        // Absent when the event has no parameters (an empty dictionary is sent as none).
        std::optional<AnalyticsProperties> parameters;
        friend bool operator==(const Event&, const Event&) = default;
    };

    // The reporter of the process, created on first use.
    static std::shared_ptr<UsageAnalyticsReporter> shared();

    // The collection switch, read once at start-up from the current user profile. No profile
    // turns collection off and logs "No user profile found". Turning collection off drops what
    // was queued.
    void configure(const std::optional<QVariantMap>& userProfile);
    bool isCollectionEnabled() const;

    void trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties) override;
    void setUserProfile(const AnalyticsProperties& profile) override;
    void setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation) override;
    void reset() override;

    QList<Event> pendingEvents() const;
    // Hands the pending events over and empties the outbox.
    QList<Event> takePendingEvents();
    AnalyticsProperties userProperties() const;

private:
    mutable QMutex m_mutex;
    bool m_collectionEnabled = false;
    QList<Event> m_outbox;
    AnalyticsProperties m_userProperties;
};

} // namespace sheaf
