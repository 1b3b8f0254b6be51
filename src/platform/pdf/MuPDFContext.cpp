#include "platform/pdf/MuPDFContext.h"
#include "platform/pdf/MuPDFContextScope.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <mutex>

namespace sheaf::pdf {

namespace {

std::atomic<MessageSink> messageSink { nullptr };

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
// and every one of them is handled where it is caught, so they only go to the sink, if any.
void onWarning(void*, const char* message)
{
    if (const MessageSink sink = messageSink.load(std::memory_order_relaxed))
        sink("warning", message);
}

void onError(void*, const char* message)
{
    if (const MessageSink sink = messageSink.load(std::memory_order_relaxed))
        sink("error", message);
}

// The whole of a picture is decoded as soon as a part of it is needed, unless it is huge: a page
// drawn in tiles then decodes its pictures once (the decoded picture stays in the store for the
// other tiles) instead of once a tile.
constexpr long long wholeImagePixels = 16LL << 20;

void decodeWholeImages(void*, int w, int h, int l2factor, fz_irect* subarea)
{
    const long long pixels = (long long)(w >> l2factor) * (long long)(h >> l2factor);
    const long long wanted = (long long)(subarea->x1 - subarea->x0) * (long long)(subarea->y1 - subarea->y0);
    if (pixels <= wholeImagePixels || wanted >= (long long)w * h / 10 * 9) {
        subarea->x0 = 0;
        subarea->y0 = 0;
        subarea->x1 = w;
        subarea->y1 = h;
    }
}

void installCallbacks(fz_context* ctx)
{
    fz_set_warning_callback(ctx, onWarning, nullptr);
    fz_set_error_callback(ctx, onError, nullptr);
}

void tuneAllocator()
{
    static const bool tuned = [] {
        // Releasing each page's structured text otherwise makes glibc hand memory back to the
        // system and fault it in again on the next page.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        // Page images (a page 1600 pixels wide is 11 MB) come from the heap and are used again,
        // instead of fresh mappings whose every page faults in on each render.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        return true;
    }();
    (void)tuned;
}

// A context with our callbacks and the document handlers; locks null for a context that one
// thread alone uses.
fz_context* makeContext(const fz_locks_context* locks, size_t storeSize)
{
    tuneAllocator();
    fz_context* ctx = fz_new_context(nullptr, locks, storeSize);
    if (!ctx)
        return nullptr;
    installCallbacks(ctx);
    fz_tune_image_decode(ctx, decodeWholeImages, nullptr); // clones share it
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

fz_context* makeBaseContext()
{
    static const fz_locks_context locks = { nullptr, lockMutex, unlockMutex };
    return makeContext(&locks, FZ_STORE_DEFAULT);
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

// The store of a private context: enough for the fonts and pictures of the documents one worker
// draws one after another, bounded because each worker thread has its own.
constexpr size_t kPrivateStoreSize = 64 << 20;

// A context that shares nothing: used by its thread alone, so MuPDF's default (empty) locks do.
fz_context* makePrivateContext()
{
    return makeContext(nullptr, kPrivateStoreSize);
}

thread_local int privateScopes = 0;

fz_context* privateContext()
{
    thread_local ThreadContext local;
    thread_local bool tried = false;
    if (!local.ctx && !tried) {
        tried = true;
        local.ctx = makePrivateContext();
    }
    return local.ctx;
}

} // namespace

void setMessageSink(MessageSink sink)
{
    messageSink.store(sink, std::memory_order_relaxed);
}

PrivatePDFContextScope::PrivatePDFContextScope()
{
    ++privateScopes;
}

PrivatePDFContextScope::~PrivatePDFContextScope()
{
    --privateScopes;
}

fz_context* threadContext()
{
    if (privateScopes > 0) {
        // Without a private context (out of memory) the shared clone still works, only slower.
        if (fz_context* ctx = privateContext())
            return ctx;
    }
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
