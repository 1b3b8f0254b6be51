/*
 * Sets up the window's root at once. start takes the main interface from getAppUI, or a plain
 * ViewController when that callback is unset or returns null. It then shows the window and calls
 * didSwapRootToMain.
 */
#include "app/OnboardingContainerViewController.h"

#include "app/Scene.h"
#include "app/ViewController.h"

namespace sheaf {

OnboardingContainerViewController& OnboardingContainerViewController::shared()
{
    static OnboardingContainerViewController* instance = new OnboardingContainerViewController;
    return *instance;
}

void OnboardingContainerViewController::start(SceneWindow* window)
{
    // A null window does nothing, and didSwapRootToMain is not called.
    if (!window)
        return;
    ViewController* main = getAppUI ? getAppUI() : nullptr;
    if (!main)
        main = new ViewController;
    window->setRootViewController(main);
    window->makeKeyAndVisible();
    if (didSwapRootToMain)
        didSwapRootToMain();
}

} // namespace sheaf
