#pragma once

#include <QLoggingCategory>

namespace sheaf {

// Console lines of the application shell: start-up, configuration, links and notifications.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// The launch's timeline, off unless asked for (QT_LOGGING_RULES="sheaf.launch.debug=true"): each
// step of the launch with the milliseconds since the process started and since the launch began.
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)

// Notes that the launch reached step. The first call marks the launch's beginning.
void markLaunch(const char* step);

} // namespace sheaf
