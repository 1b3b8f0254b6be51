/*
 * Defines the two analytics logging categories declared in the header.
 */
#include "analytics/AnalyticsLogging.h"

namespace sheaf {

Q_LOGGING_CATEGORY(lcAnalytics, "sheaf.analytics")
Q_LOGGING_CATEGORY(lcUsageAnalytics, "sheaf.analytics.usage")

} // namespace sheaf
