#pragma once

#include "analytics/Tracker.h"

#include <memory>
#include <vector>

namespace sheaf {

// Fans every call out to its trackers, synchronously and in list order.
class VelaAnalyticsProxy {
public:
    explicit VelaAnalyticsProxy(std::vector<std::shared_ptr<Tracker>> trackers);

    void trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties);
    void setUserProfile(const AnalyticsProperties& profile);
    void setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation);
    void reset();
    void applicationDidLaunch();

    const std::vector<std::shared_ptr<Tracker>>& trackers() const { return m_trackers; }

private:
    std::vector<std::shared_ptr<Tracker>> m_trackers;
};

} // namespace sheaf
