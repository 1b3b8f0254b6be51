/*
 * Fans each call out to every tracker it holds, in list order, on the caller's thread. Nothing is
 * queued or caught, so an exception from one tracker ends the loop before the later trackers are
 * reached.
 */
#include "analytics/VelaAnalyticsProxy.h"

#include <algorithm>

namespace sheaf {

VelaAnalyticsProxy::VelaAnalyticsProxy(std::vector<std::shared_ptr<Tracker>> trackers)
    : m_trackers(std::move(trackers))
{
    // Null entries are removed once here, so the loops below call every tracker without a check; a
    // list of only nulls leaves a proxy that does nothing.
    std::erase(m_trackers, nullptr);
}

void VelaAnalyticsProxy::trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties)
{
    for (const auto& tracker : m_trackers)
        tracker->trackEvent(name, properties);
}

void VelaAnalyticsProxy::setUserProfile(const AnalyticsProperties& profile)
{
    for (const auto& tracker : m_trackers)
        tracker->setUserProfile(profile);
}

void VelaAnalyticsProxy::setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation)
{
    for (const auto& tracker : m_trackers)
        tracker->setUserProperty(properties, operation);
}

void VelaAnalyticsProxy::reset()
{
    for (const auto& tracker : m_trackers)
        tracker->reset();
}

void VelaAnalyticsProxy::applicationDidLaunch()
{
    for (const auto& tracker : m_trackers)
        tracker->applicationDidLaunch();
}

} // namespace sheaf
