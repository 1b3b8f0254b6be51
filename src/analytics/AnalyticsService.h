#pragma once

#include "analytics/AnalyticsForwarder.h"

namespace sheaf {

// The application's analytics facade. One shared instance for the process, created on first
// use, over a proxy whose only tracker is the usage-analytics reporter.
class AnalyticsService final : public AnalyticsForwarder {
public:
    explicit AnalyticsService(std::shared_ptr<VelaAnalyticsProxy> analytics);

    static std::shared_ptr<AnalyticsService> shared();
};

// The same service for libraries that report their own events: their events and user profiles go
// through the same conversions and warnings.
class SheafAnalytics final : public AnalyticsForwarder {
public:
    // Over a proxy of its own with the usage-analytics reporter as its tracker.
    SheafAnalytics();
    explicit SheafAnalytics(std::shared_ptr<VelaAnalyticsProxy> analytics);
};

// Hands out the analytics facade to whoever builds services: the shared service, or the one given.
class AnalyticsFactory {
public:
    AnalyticsFactory();
    explicit AnalyticsFactory(std::shared_ptr<AnalyticsProtocol> analytics);

    const std::shared_ptr<AnalyticsProtocol>& analytics() const { return m_analytics; }

private:
    std::shared_ptr<AnalyticsProtocol> m_analytics;
};

} // namespace sheaf
