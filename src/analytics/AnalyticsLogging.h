#pragma once

#include <QLoggingCategory>

namespace sheaf {

// Diagnostics of the analytics layer ("No user profile found" and the like).
Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)
// One line per event or user property that the usage-analytics client queues.
Q_DECLARE_LOGGING_CATEGORY(lcUsageAnalytics)

} // namespace sheaf
