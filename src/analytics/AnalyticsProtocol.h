#pragma once

#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsParameter.h"
#include "analytics/AnalyticsProperty.h"

#include <QVariantMap>

namespace sheaf {

// Parameters of a listed event. The values are typed, so every one of them can be sent:
//   analytics.log(AnalyticsEvent::folderCreate,
//                 AnalyticsParameters { { AnalyticsParameter::view, "Directories" } });
using AnalyticsParameters = QMap<AnalyticsParameter, AnalyticsProperty>;
using AnalyticsStringParameters = QMap<AnalyticsParameter, QString>;

// What screens and view-models report usage through. No operation fails towards its caller:
// values that cannot be sent are left out with a console warning.
class AnalyticsProtocol {
public:
    virtual ~AnalyticsProtocol() = default;

    // A listed event without parameters.
    virtual void log(AnalyticsEvent event) = 0;
    virtual void log(AnalyticsEvent event, const AnalyticsParameters& parameters) = 0;
    virtual void log(AnalyticsEvent event, const AnalyticsStringParameters& stringParameters) = 0;

    // A free event name with values of any kind; values that are no AnalyticsProperty are
    // dropped, one warning each.
    virtual void trackEvent(const QString& name, const QVariantMap& parameters) = 0;
    // User properties with values of any kind, dropped as in trackEvent.
    virtual void setUserProfile(const QVariantMap& profile) = 0;

    // The three user-property writes: replace, write once, add to.
    virtual void setUserProperties(const AnalyticsStringParameters& properties) = 0;
    virtual void setUserPropertiesOnce(const AnalyticsStringParameters& properties) = 0;
    virtual void appendUserProperties(const AnalyticsStringParameters& properties) = 0;

    // The launch hook: tells every tracker that the application has finished launching.
    virtual void applicationDidLaunch() = 0;
};

} // namespace sheaf
