#pragma once

#include <functional>

class QQuickWindow;

namespace sheaf {

struct LaunchHooks {
    // Runs once, after the first frame that shows the home screen.
    std::function<void(QQuickWindow* window)> homeScreenFirstFrame;
};

// The process entry: parses the command line, hands links to a running Sheaf or becomes it,
// launches the application and runs its event loop. Returns the exit code.
//
//   sheaf [LINK...] [--notification PAYLOAD] [--open ITEM] [--screenshot FILE [--size WxH]]
int applicationMain(int argc, char** argv, const LaunchHooks& hooks = {});

} // namespace sheaf
