#pragma once

// The library's work away from the interface thread: imports, picture reads and archive
// extractions run on its pool. Its owner (the dependency container, or a test) keeps it until
// nothing that work touches is needed any more: destroying it drops the work that has not
// started, waits for the work that runs, and drops what that work handed back to the main thread
// and has not run yet.
//
// It also counts the imports under way (on the main thread): the handler of imports running hears
// true when the first one starts and false when the last one has ended.

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace sheaf {

class BackgroundWork : public QObject {
    Q_OBJECT

public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    QThreadPool* pool() { return &m_pool; }
    // Runs work on the pool.
    void start(std::function<void()> work);
    // Runs fn on a later turn of the main thread, unless this is gone by then. Safe from any thread.
    void finishOnMain(std::function<void()> fn);
    // Drops the work that has not started and waits for the work that runs.
    void cancelAndWait();

    void setImportsRunningHandler(std::function<void(bool running)> handler);
    void importStarted();
    void importEnded();
    int runningImports() const { return m_imports; }

private:
    QThreadPool m_pool;
    int m_imports = 0;
    std::function<void(bool)> m_importsRunning;
};

} // namespace sheaf
