#pragma once

#include <functional>

namespace sheaf {

class SceneWindow;
class ViewController;

// The onboarding container: it shows no onboarding and hands over to the main interface at once.
class OnboardingContainerViewController {
public:
    static OnboardingContainerViewController& shared();

    // Returns the main interface's root view controller.
    std::function<ViewController*()> getAppUI;
    // Called once the main interface shows.
    std::function<void()> didSwapRootToMain;

    // Installs getAppUI()'s controller as the window's root, shows the window, then calls
    // didSwapRootToMain.
    void start(SceneWindow* window);
};

} // namespace sheaf
