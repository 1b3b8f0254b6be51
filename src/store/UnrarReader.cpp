// The RAR archive reader over libunrar. This file includes no toolkit header: libunrar's dll.hpp
// defines HANDLE, UINT, LONG, LPARAM, CALLBACK and PASCAL as macros, which break any header that
// comes after it. It is included last, after every standard header.

#include "store/UnrarReader.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#ifndef _UNIX
#define _UNIX
#endif
#include <unrar/dll.hpp>

namespace sheaf::unrar {

namespace {

// Kinds of link entry (RARHeaderDataEx::RedirType).
constexpr unsigned redirectNone = 0;
constexpr unsigned redirectFileCopy = 5; // a copy of an earlier file of the same archive
// Host system and file-type bits of a Unix entry.
constexpr unsigned hostUnix = 3;
constexpr unsigned unixTypeMask = 0170000;
constexpr unsigned unixSymlink = 0120000;
// Largest dictionary an entry may ask for, in KiB. RAR 5 and 6 make at most 1 GiB; the library
// allocates (and clears) the whole window an archive declares.
constexpr unsigned maxDictionaryKiB = 1024u * 1024u;

// The library keeps process-wide state (its error handler); one archive is read at a time.
std::timed_mutex libraryMutex;

struct CallbackState {
    const std::function<void(std::uint64_t)>* processed = nullptr;
    const std::function<bool()>* cancelled = nullptr;
    bool passwordRequested = false;
    bool volumeMissing = false;
    bool wasCancelled = false;
};

int CALLBACK onLibraryEvent(UINT message, LPARAM userData, LPARAM, LPARAM p2)
{
    auto* state = reinterpret_cast<CallbackState*>(userData);
    switch (message) {
    case UCM_CHANGEVOLUME:
    case UCM_CHANGEVOLUMEW:
        // RAR_VOL_NOTIFY: the next volume was found and opened. RAR_VOL_ASK: it is missing, and
        // the library asks where it is; there is nobody to ask.
        if (p2 == RAR_VOL_NOTIFY)
            return 1;
        state->volumeMissing = true;
        return -1;
    case UCM_NEEDPASSWORD:
    case UCM_NEEDPASSWORDW:
        state->passwordRequested = true;
        return -1;
    case UCM_PROCESSDATA:
        if (state->cancelled && *state->cancelled && (*state->cancelled)()) {
            state->wasCancelled = true;
            return -1;
        }
        if (state->processed && *state->processed && p2 > 0)
            (*state->processed)(static_cast<std::uint64_t>(p2));
        return 1;
    default:
        return 0;
    }
}

std::string describe(int code, const CallbackState& state)
{
    if (state.wasCancelled)
        return "the extraction was cancelled";
    if (state.passwordRequested || code == ERAR_MISSING_PASSWORD || code == ERAR_BAD_PASSWORD)
        return "the archive is password-protected";
    if (state.volumeMissing)
        return "a volume of the multi-volume archive is missing";
    switch (code) {
    case ERAR_NO_MEMORY:
        return "not enough memory to unpack the archive";
    case ERAR_BAD_DATA:
        return "the archive is damaged (bad data or checksum)";
    case ERAR_BAD_ARCHIVE:
        return "the file is not a valid RAR archive";
    case ERAR_UNKNOWN_FORMAT:
        return "the archive uses an unknown format";
    case ERAR_EOPEN:
        return "the archive (or one of its volumes) cannot be opened";
    case ERAR_ECREATE:
        return "a file of the archive cannot be created";
    case ERAR_ECLOSE:
        return "a file of the archive cannot be closed";
    case ERAR_EREAD:
        return "the archive cannot be read";
    case ERAR_EWRITE:
        return "a file of the archive cannot be written (is the disk full?)";
    case ERAR_EREFERENCE:
        return "the archive refers to data it does not hold";
    default:
        return "the archive cannot be read (libunrar error " + std::to_string(code) + ")";
    }
}

std::vector<char> cString(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

class OpenArchive {
public:
    OpenArchive(const std::string& path, unsigned mode, CallbackState& state)
    {
        std::vector<char> name = cString(path);
        RAROpenArchiveDataEx data;
        std::memset(&data, 0, sizeof data);
        data.ArcName = name.data();
        data.OpenMode = mode;
        data.Callback = onLibraryEvent;
        data.UserData = reinterpret_cast<LPARAM>(&state);
        m_handle = RAROpenArchiveEx(&data);
        if (m_handle && data.OpenResult != ERAR_SUCCESS) {
            RARCloseArchive(m_handle);
            m_handle = nullptr;
        }
        if (!m_handle) {
            m_error = describe(data.OpenResult != ERAR_SUCCESS ? int(data.OpenResult) : ERAR_EOPEN, state);
            return;
        }
        if ((data.Flags & ROADF_VOLUME) && !(data.Flags & ROADF_FIRSTVOLUME))
            m_error = "the archive is a later volume of a multi-volume set; open its first volume";
    }
    ~OpenArchive()
    {
        if (m_handle)
            RARCloseArchive(m_handle);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    HANDLE handle() const { return m_handle; }
    // Empty when the archive opened and may be read.
    const std::string& error() const { return m_error; }

private:
    HANDLE m_handle = nullptr;
    std::string m_error;
};

bool isLink(const RARHeaderDataEx& header)
{
    if (header.RedirType != redirectNone && header.RedirType != redirectFileCopy)
        return true;
    return header.HostOS == hostUnix && (header.FileAttr & unixTypeMask) == unixSymlink;
}

// The reasons an entry stops the whole archive before anything of it is unpacked; empty if none.
std::string refusal(const RARHeaderDataEx& header, bool first)
{
    if (header.Flags & RHDF_ENCRYPTED)
        return "the archive is password-protected";
    if (first && (header.Flags & RHDF_SPLITBEFORE))
        return "the archive is a later volume of a multi-volume set; open its first volume";
    if (header.DictSize > maxDictionaryKiB)
        return "an entry of the archive needs a dictionary larger than 1 GiB";
    return {};
}

std::uint64_t unpackedSize(const RARHeaderDataEx& header)
{
    return (std::uint64_t(header.UnpSizeHigh) << 32) | header.UnpSize;
}

// Takes the library lock, polling cancelled while another archive is being read.
bool lockLibrary(std::unique_lock<std::timed_mutex>& lock, const std::function<bool()>& cancelled)
{
    while (!lock.try_lock_for(std::chrono::milliseconds(50))) {
        if (cancelled && cancelled())
            return false;
    }
    return true;
}

Outcome failure(std::string error)
{
    Outcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

} // namespace

Outcome scanArchive(const std::string& archive)
{
    std::unique_lock<std::timed_mutex> lock(libraryMutex, std::defer_lock);
    lockLibrary(lock, {});

    CallbackState state;
    OpenArchive arc(archive, RAR_OM_LIST, state);
    if (!arc.error().empty())
        return failure(arc.error());

    auto header = std::make_unique<RARHeaderDataEx>();
    Outcome outcome;
    for (bool first = true;; first = false) {
        std::memset(header.get(), 0, sizeof *header);
        const int read = RARReadHeaderEx(arc.handle(), header.get());
        if (read == ERAR_END_ARCHIVE)
            break;
        if (read != ERAR_SUCCESS)
            return failure(describe(read, state));
        if (std::string why = refusal(*header, first); !why.empty())
            return failure(why);
        if (!(header->Flags & RHDF_DIRECTORY) && !isLink(*header))
            outcome.unpackedBytes += unpackedSize(*header);
        // Skipping a file that continues in the next volume opens that volume.
        const int skipped = RARProcessFile(arc.handle(), RAR_SKIP, nullptr, nullptr);
        if (skipped != ERAR_SUCCESS)
            return failure(describe(skipped, state));
    }
    outcome.ok = true;
    return outcome;
}

Outcome extractArchive(const std::string& archive, const std::string& folder,
    const std::function<void(std::uint64_t)>& processed, const std::function<bool()>& cancelled)
{
    std::unique_lock<std::timed_mutex> lock(libraryMutex, std::defer_lock);
    if (!lockLibrary(lock, cancelled))
        return failure("the extraction was cancelled");

    CallbackState state;
    state.processed = &processed;
    state.cancelled = &cancelled;
    OpenArchive arc(archive, RAR_OM_EXTRACT, state);
    if (!arc.error().empty())
        return failure(arc.error());

    std::vector<char> destination = cString(folder);
    auto header = std::make_unique<RARHeaderDataEx>();
    for (bool first = true;; first = false) {
        if (cancelled && cancelled())
            return failure("the extraction was cancelled");
        std::memset(header.get(), 0, sizeof *header);
        const int read = RARReadHeaderEx(arc.handle(), header.get());
        if (read == ERAR_END_ARCHIVE)
            break;
        if (read != ERAR_SUCCESS)
            return failure(describe(read, state));
        if (std::string why = refusal(*header, first); !why.empty())
            return failure(why);
        // Only ever a destination folder, never a destination name: the library confines entry
        // names (absolute, "..") to the folder only when it builds the name itself.
        const int operation = isLink(*header) ? RAR_SKIP : RAR_EXTRACT;
        const int done = RARProcessFile(arc.handle(), operation, destination.data(), nullptr);
        if (done != ERAR_SUCCESS || state.wasCancelled)
            return failure(describe(done, state));
    }
    Outcome outcome;
    outcome.ok = true;
    return outcome;
}

} // namespace sheaf::unrar
