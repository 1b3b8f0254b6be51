#pragma once

#include "analytics/Tracker.h"

#include <QList>
#include <QStringList>

namespace sheaf {

// A tracker that keeps every call it receives, for tests that check what a screen reported.
class RecordingTracker : public Tracker {
public:
    enum class Kind {
        trackEvent,
        setUserProfile,
        setUserProperty,
        reset,
        applicationDidLaunch,
    };

    struct Call {
        Kind kind;
        QString name; // the event name for trackEvent, empty otherwise
        std::optional<AnalyticsProperties> properties;
        UserPropertyOperation operation = UserPropertyOperation::set;
    };

    // journal, when given, receives "<label>:<call>" lines from every tracker that shares it,
    // which shows the order in which the proxy reached them.
    explicit RecordingTracker(QString label = {}, std::shared_ptr<QStringList> journal = {})
        : m_label(std::move(label))
        , m_journal(std::move(journal))
    { }

    void trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties) override
    {
        record({ Kind::trackEvent, name, properties }, QStringLiteral("trackEvent ") + name);
    }
    void setUserProfile(const AnalyticsProperties& profile) override
    {
        record({ Kind::setUserProfile, {}, profile }, QStringLiteral("setUserProfile"));
    }
    void setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation) override
    {
        record({ Kind::setUserProperty, {}, properties, operation }, QStringLiteral("setUserProperty"));
    }
    void reset() override { record({ Kind::reset, {}, std::nullopt }, QStringLiteral("reset")); }
    void applicationDidLaunch() override
    {
        record({ Kind::applicationDidLaunch, {}, std::nullopt }, QStringLiteral("applicationDidLaunch"));
    }

    const QList<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // The names of the events received, in order.
    QStringList eventNames() const
    {
        QStringList names;
        for (const Call& call : m_calls)
            if (call.kind == Kind::trackEvent)
                names.append(call.name);
        return names;
    }
    // The last event received, if any.
    std::optional<Call> lastEvent() const
    {
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
            if (it->kind == Kind::trackEvent)
                return *it;
        return std::nullopt;
    }

private:
    void record(Call call, const QString& line)
    {
        m_calls.append(std::move(call));
        if (m_journal)
            m_journal->append(m_label + QLatin1Char(':') + line);
    }

    QString m_label;
    std::shared_ptr<QStringList> m_journal;
    QList<Call> m_calls;
};

} // namespace sheaf
