#pragma once

#include "app/Constants.h"

#include <QCalendar>
#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <functional>

namespace sheaf {

// The process-wide environment: the current calendar, date, locale, time zone and device type.
// The file manager takes the current date only from here, so a test (or a future clock) replaces
// it in one place.
struct EnvironmentController {
    QCalendar calendar;
    std::function<std::chrono::system_clock::time_point()> date;
    QLocale locale;
    QTimeZone timeZone;
    Constants::DeviceType device = Constants::DeviceType::phone;

    // The record of the process, created on first use.
    static EnvironmentController& current();
    // A record of the system's current values.
    static EnvironmentController live();
};

} // namespace sheaf
