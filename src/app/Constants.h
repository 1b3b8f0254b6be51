#pragma once

#include <optional>

namespace sheaf::Constants {

// The kind of device the application runs on. The environment record stores pad for the tablet
// idiom and phone for everything else; unspecified is never produced.
enum class DeviceType { phone = 0, pad = 1, unspecified = 2 };

// The device type of a raw value; none above 2 (or below 0).
constexpr std::optional<DeviceType> deviceTypeFromRawValue(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<DeviceType>(raw);
}

constexpr int rawValue(DeviceType type)
{
    return static_cast<int>(type);
}

} // namespace sheaf::Constants
