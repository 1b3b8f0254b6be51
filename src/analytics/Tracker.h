#pragma once

#include "analytics/AnalyticsProperty.h"

#include <optional>

namespace sheaf {

// How a user property is written: replaced, written only when it has no value yet, or added
// to what the property holds.
enum class UserPropertyOperation {
    set,
    setOnce,
    append,
};

// One analytics back end behind the proxy.
class Tracker {
public:
    virtual ~Tracker() = default;

    // properties is absent when the event carries no parameters.
    virtual void trackEvent(const QString& name, const std::optional<AnalyticsProperties>& properties) = 0;
    virtual void setUserProfile(const AnalyticsProperties& profile) = 0;
    virtual void setUserProperty(const AnalyticsProperties& properties, UserPropertyOperation operation) = 0;
    // Forgets the user: pending events and user properties.
    virtual void reset() = 0;
    // Called once when the application has finished launching.
    virtual void applicationDidLaunch() { }
};

} // namespace sheaf
