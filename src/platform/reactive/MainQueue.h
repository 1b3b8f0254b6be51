#pragma once

#include <functional>

class QObject;

namespace sheaf {

// The main queue is the Qt GUI thread's event loop. Work posted here runs on a later turn,
// never inside the call that posted it.
class MainQueue {
public:
    // Runs fn on the next turn of the main thread's event loop. Safe from any thread.
    static void async(std::function<void()> fn);
    // As async, but fn is dropped when guard is destroyed before it runs.
    static void async(QObject* guard, std::function<void()> fn);
    // Runs fn on the main thread after ms milliseconds. Safe from any thread.
    static void after(int ms, std::function<void()> fn);
    static void after(int ms, QObject* guard, std::function<void()> fn);
    // Whether the caller runs on the main thread.
    static bool isMainThread();
};

} // namespace sheaf
