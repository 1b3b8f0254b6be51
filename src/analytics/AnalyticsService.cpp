/*
 * Builds the analytics facades over proxies that reach the process-wide UsageAnalyticsReporter.
 * The AnalyticsService is created on the first call to shared(), and a default-constructed
 * AnalyticsFactory hands out that same instance.
 */
#include "analytics/AnalyticsService.h"

#include "analytics/UsageAnalyticsReporter.h"

namespace sheaf {

namespace {

std::shared_ptr<VelaAnalyticsProxy> makeDefaultProxy()
{
    // Each call makes a new proxy, but every one holds the same shared reporter, so events from
    // every facade end up in one outbox.
    return std::make_shared<VelaAnalyticsProxy>(
        std::vector<std::shared_ptr<Tracker>> { UsageAnalyticsReporter::shared() });
}

} // namespace

AnalyticsService::AnalyticsService(std::shared_ptr<VelaAnalyticsProxy> analytics)
    : AnalyticsForwarder(std::move(analytics))
{ }

std::shared_ptr<AnalyticsService> AnalyticsService::shared()
{
    // A function-local static, so the instance is built only once, even when the first calls come
    // at the same time.
    static const auto instance = std::make_shared<AnalyticsService>(makeDefaultProxy());
    return instance;
}

SheafAnalytics::SheafAnalytics()
    : AnalyticsForwarder(makeDefaultProxy())
{ }

SheafAnalytics::SheafAnalytics(std::shared_ptr<VelaAnalyticsProxy> analytics)
    : AnalyticsForwarder(std::move(analytics))
{ }

AnalyticsFactory::AnalyticsFactory()
    : m_analytics(AnalyticsService::shared())
{ }

AnalyticsFactory::AnalyticsFactory(std::shared_ptr<AnalyticsProtocol> analytics)
    : m_analytics(std::move(analytics))
{ }

} // namespace sheaf
