#pragma once

#include "app/Constants.h"

#include <QCalendar>
#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <functional>

namespace sheaf {

// The environment: the current calendar, date, locale, time zone and device type. A dependency
// container is made with one (the process's, current(), for the application's own) and its file
// manager takes the current date only from there, so a test hands its container a clock of its
// own.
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
