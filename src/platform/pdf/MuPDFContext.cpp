#include "platform/pdf/MuPDFContext.h"

#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <QLoggingCategory>

namespace sheaf::pdf {

namespace {

Q_LOGGING_CATEGORY(pdfLog, "sheaf.pdf", QtWarningMsg)

// MuPDF asks for FZ_LOCK_MAX locks, taken in increasing order only. They live as long as the
// process: threads that end after static destruction still unlock them.
std::mutex* processLocks()
{
    static std::mutex* locks = new std::mutex[FZ_LOCK_MAX];
    return locks;
}

void lockMutex(void*, int lock)
{
    processLocks()[lock].lock();
}

void unlockMutex(void*, int lock)
{
    processLocks()[lock].unlock();
}

// MuPDF prints warnings and errors to stderr by default. Hostile documents produce plenty of both
// and every one of them is handled where it is caught, so they only go to a debug category
// (QT_LOGGING_RULES="sheaf.pdf.debug=true" shows them).
void onWarning(void*, const char* message)
{
    qCDebug(pdfLog, "warning: %s", message);
}

void onError(void*, const char* message)
{
    qCDebug(pdfLog, "error: %s", message);
}

void installCallbacks(fz_context* ctx)
{
    fz_set_warning_callback(ctx, onWarning, nullptr);
    fz_set_error_callback(ctx, onError, nullptr);
}

fz_context* makeBaseContext()
{
    // Releasing each page's structured text otherwise makes glibc hand memory back to the system
    // and fault it in again on the next page.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Page images (a page 1600 pixels wide is 11 MB) come from the heap and are used again, instead
    // of fresh mappings whose every page faults in on each render.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);

    static const fz_locks_context locks = { nullptr, lockMutex, unlockMutex };
    fz_context* ctx = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
    if (!ctx)
        return nullptr;
    installCallbacks(ctx);
    int ok = 1;
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    if (!ok) {
        fz_drop_context(ctx);
        return nullptr;
    }
    return ctx;
}

// The process context is never dropped: clones on threads that outlive static destruction still
// share its store.
fz_context* baseContext()
{
    static fz_context* base = makeBaseContext();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext() { fz_drop_context(ctx); }
};

} // namespace

fz_context* threadContext()
{
    thread_local ThreadContext local;
    if (!local.ctx) {
        fz_context* base = baseContext();
        if (base)
            local.ctx = fz_clone_context(base);
        if (local.ctx)
            installCallbacks(local.ctx);
    }
    return local.ctx;
}

} // namespace sheaf::pdf
