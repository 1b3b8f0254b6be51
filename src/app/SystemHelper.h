#pragma once

#include "app/Constants.h"

namespace sheaf {

// The kind of device: the phone idiom for small screens, the tablet idiom for large ones (desktops
// included). SHEAF_INTERFACE_IDIOM=phone|pad overrides. It decides what the environment record
// stores as the device and whether the window layout is reported; how a window lays itself out
// follows the window's own size (Sheaf.Ui's WindowSize).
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

} // namespace sheaf
