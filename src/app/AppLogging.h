#pragma once

#include <QLoggingCategory>

namespace sheaf {

// Console lines of the application shell: start-up, configuration, links and notifications.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace sheaf
