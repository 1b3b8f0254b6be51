#pragma once

#include "analytics/AnalyticsProtocol.h"
#include "analytics/VelaAnalyticsProxy.h"

#include <memory>

namespace sheaf {

// Turns events, parameters and loose values into names and AnalyticsProperty values and hands
// them to a proxy. AnalyticsService and SheafAnalytics are both this.
class AnalyticsForwarder : public AnalyticsProtocol {
public:
    explicit AnalyticsForwarder(std::shared_ptr<VelaAnalyticsProxy> analytics);

    void log(AnalyticsEvent event) override;
    void log(AnalyticsEvent event, const AnalyticsParameters& parameters) override;
    void log(AnalyticsEvent event, const AnalyticsStringParameters& stringParameters) override;
    void trackEvent(const QString& name, const QVariantMap& parameters) override;
    void setUserProfile(const QVariantMap& profile) override;
    void setUserProperties(const AnalyticsStringParameters& properties) override;
    void setUserPropertiesOnce(const AnalyticsStringParameters& properties) override;
    void appendUserProperties(const AnalyticsStringParameters& properties) override;
    void applicationDidLaunch() override;

    // Forgets the user in every tracker.
    void reset();

    const std::shared_ptr<VelaAnalyticsProxy>& analytics() const { return m_analytics; }

    // The named form of a parameter dictionary.
    static AnalyticsProperties convert(const AnalyticsParameters& parameters);
    static AnalyticsProperties convert(const AnalyticsStringParameters& parameters);
    // Keeps the values that are AnalyticsProperty values; for every other one prints
    // "⚠️ Analytics <operation> warning: Unable to cast <value> of type <type> to AnalyticsProperty".
    static AnalyticsProperties castToProperties(const QVariantMap& values, const QString& operation);

private:
    std::shared_ptr<VelaAnalyticsProxy> m_analytics;
};

} // namespace sheaf
