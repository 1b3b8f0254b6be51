/*
 * Builds the process environment record from the system's calendar, clock, locale, time zone and
 * device type; current() keeps one copy for the process.
 */
#include "app/EnvironmentController.h"

#include "app/SystemHelper.h"

namespace sheaf {

EnvironmentController& EnvironmentController::current()
{
    // Allocated on first use and never deleted.
    static EnvironmentController* record = new EnvironmentController(live());
    return *record;
}

EnvironmentController EnvironmentController::live()
{
    EnvironmentController record;
    record.calendar = QCalendar();
    record.date = [] { return std::chrono::system_clock::now(); };
    record.locale = QLocale::system();
    record.timeZone = QTimeZone::systemTimeZone();
    record.device = SystemHelper::shared().deviceType();
    return record;
}

} // namespace sheaf
