/*
 * Holds the application-wide manager: a lazily made shared instance that setShared can replace,
 * the root view controller, and forwarding of events to the usage-analytics reporter after their
 * parameters are converted.
 */
#include "app/VELAManager.h"

#include "analytics/UsageAnalyticsReporter.h"
#include "app/ViewController.h"
#include "settings/VelaUserManager.h"

namespace sheaf {

namespace {
VELAManager* g_shared = nullptr;
} // namespace

VELAManager::VELAManager(QObject* parent)
    : QObject(parent)
{ }

VELAManager& VELAManager::shared()
{
    // The instance is made on first use unless setShared installed one first; setShared(nullptr)
    // makes the next call create a fresh one.
    if (!g_shared)
        g_shared = new VELAManager;
    return *g_shared;
}

void VELAManager::setShared(VELAManager* manager)
{
    g_shared = manager;
}

VelaUserManager& VELAManager::globalUserManager() const
{
    return VelaUserManager::shared();
}

void VELAManager::log(const QString& event, const std::optional<QVariantMap>& parameters)
{
    std::optional<AnalyticsProperties> properties;
    if (parameters) {
        AnalyticsProperties converted;
        for (auto it = parameters->begin(); it != parameters->end(); ++it) {
            // Values that fromVariant cannot convert are dropped, so a map whose entries are all
            // dropped still sends empty properties rather than none.
            if (auto property = AnalyticsProperty::fromVariant(it.value()))
                converted.insert(it.key(), *property);
        }
        properties = std::move(converted);
    }
    UsageAnalyticsReporter::shared()->trackEvent(event, properties);
}

ViewController* VELAManager::topViewController() const
{
    ViewController* top = m_rootViewController;
    if (!top)
        return nullptr;
    // Walks the presentation chain; a controller being dismissed ends the walk, so the one beneath
    // it counts as the top.
    while (ViewController* presented = top->presentedViewController()) {
        if (presented->isBeingDismissed())
            break;
        top = presented;
    }
    return top;
}

} // namespace sheaf
