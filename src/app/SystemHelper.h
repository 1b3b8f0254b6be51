#pragma once

#include "app/Constants.h"

namespace sheaf {

// How the interface is laid out on this device: the phone idiom for small screens, the tablet
// idiom for large ones (desktops included). SHEAF_INTERFACE_IDIOM=phone|pad overrides.
enum class InterfaceIdiom { phone, pad };

class SystemHelperProtocol {
public:
    virtual ~SystemHelperProtocol() = default;
    // 1 for the tablet idiom, 0 for everything else.
    virtual Constants::DeviceType deviceType() const = 0;
};

class SystemHelper : public SystemHelperProtocol {
public:
    static SystemHelper& shared();

    Constants::DeviceType deviceType() const override;

    // The idiom of the primary screen: phone when its shorter side is under 600 logical pixels
    // (and when there is no screen at all), pad otherwise.
    static InterfaceIdiom interfaceIdiom();
    static InterfaceIdiom idiomForScreenSize(int width, int height);
};

// Read by layouts.
class GlobalConstants {
public:
    // The device's idiom is not the phone idiom.
    static bool isIPad();
    // The application's window does not cover its whole screen.
    static bool isSplitOrSlideOver();
};

} // namespace sheaf
