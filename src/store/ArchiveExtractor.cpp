#include "store/ArchiveExtractor.h"

#include "platform/fs/FileSystem.h"
#include "store/UnrarReader.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <locale.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace sheaf {

namespace {

using Path = std::filesystem::path;

ExtractionResult failure(std::string error)
{
    return ExtractionResult { false, std::move(error) };
}

// Makes the calling thread use a UTF-8 character locale while alive. libarchive and libunrar turn
// entry names into file names through the thread's locale, and the process's may be plain "C",
// which cannot hold a name outside ASCII.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale()
    {
        // The other categories stay those of the process.
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            const locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
            if (!base)
                return;
            m_locale = ::newlocale(LC_CTYPE_MASK, name, base);
            if (m_locale)
                break;
            ::freelocale(base);
        }
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    ~Utf8ThreadLocale()
    {
        if (!m_locale)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

// ---- Names -------------------------------------------------------------------------------------

// Code page 437, bytes 0x80-0xFF: the DOS code page that ZIP tools without Unicode support wrote
// names in.
// clang-format off
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};
// clang-format on

// The code points of text if it is well-formed UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
std::optional<std::u32string> decodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t value;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        out.push_back(value);
        i += length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// An archive's name as the library shows it: valid UTF-8 stays as it is, anything else is read as
// code page 437; control characters (C0, DEL, C1) become "_".
std::string displayableName(std::string_view raw)
{
    std::u32string codePoints;
    if (auto utf8 = decodeUtf8(raw)) {
        codePoints = std::move(*utf8);
    } else {
        codePoints.reserve(raw.size());
        for (const char byte : raw) {
            const auto b = static_cast<unsigned char>(byte);
            codePoints.push_back(b < 0x80 ? char32_t(b) : char32_t(cp437High[b - 0x80]));
        }
    }
    std::string out;
    out.reserve(raw.size());
    for (const char32_t c : codePoints)
        appendUtf8(out, (c < 0x20 || (c >= 0x7F && c < 0xA0)) ? U'_' : c);
    return out;
}

// The components of an entry's (displayable) name as a path inside the destination. "/" and "\"
// both separate (ZIP tools on Windows wrote "\"); empty and "." components drop out. Absolute
// names (a leading separator or a drive letter), ".." anywhere and names that leave nothing are
// refused.
std::optional<std::vector<std::string>> relativeComponents(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':'
        && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return std::nullopt;
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view component = name.substr(start, end - start);
        if (component == "..")
            return std::nullopt;
        if (!component.empty() && component != ".")
            components.emplace_back(component);
        start = end + 1;
    }
    if (components.empty())
        return std::nullopt;
    return components;
}

// ---- File system -------------------------------------------------------------------------------

std::string systemError(int err)
{
    return std::generic_category().message(err);
}

// What lstat says is at path: nothing (ENOENT), or the file type bits.
std::optional<mode_t> typeAt(const Path& path, int& err)
{
    struct stat st { };
    err = 0;
    if (::lstat(path.c_str(), &st) != 0) {
        err = errno;
        return std::nullopt;
    }
    return st.st_mode & S_IFMT;
}

// A name in folder that nothing uses: name itself, else "stem - 1.ext", "stem - 2.ext", ...
std::optional<Path> freeName(const Path& folder, const std::string& name)
{
    int err = 0;
    if (!typeAt(folder / name, err) && err == ENOENT)
        return folder / name;
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int n = 1; n <= 10000; ++n) {
        const Path candidate = folder / (stem + " - " + std::to_string(n) + extension);
        if (!typeAt(candidate, err) && err == ENOENT)
            return candidate;
    }
    return std::nullopt;
}

// The process's file-creation mask, read without changing it (umask(2) can only be read by
// setting it, which races with other threads creating files).
mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

std::uint64_t availableBytes(const Path& folder)
{
    struct statvfs st { };
    if (::statvfs(folder.c_str(), &st) != 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

bool isEmptyFolder(const Path& folder)
{
    std::error_code ec;
    return fs::listDirectory(folder, ec).empty() && !ec;
}

// Removes everything inside folder (links removed, never followed).
void clearFolder(const Path& folder)
{
    std::error_code ec;
    for (const Path& entry : fs::listDirectory(folder, ec))
        fs::removeAll(entry, ec);
}

// Reports a fraction of bytes, never decreasing, at most once per thousandth and per hundredth of a
// second (whoever shows it has no use for more, and each report may cost it a wake-up); 1 only at
// finish(). The total may come later than the first bytes: until then 0 stands.
class ProgressReporter {
public:
    explicit ProgressReporter(const std::function<void(double)>& progress)
        : m_progress(progress)
    {
        report(0.0);
    }
    ProgressReporter(const std::function<void(double)>& progress, std::uint64_t total)
        : ProgressReporter(progress)
    {
        setTotal(total);
    }
    void setTotal(std::uint64_t total)
    {
        m_total = total;
        m_hasTotal = true;
    }
    void advance(std::uint64_t bytes)
    {
        m_done += bytes;
        if (!m_hasTotal || m_total == 0 || !m_progress)
            return;
        const double fraction = std::min(0.999, double(m_done) / double(m_total));
        if (fraction < m_last + 0.001)
            return;
        const auto now = Clock::now();
        if (now - m_lastTime < minInterval)
            return;
        m_lastTime = now;
        report(fraction);
    }
    // The bytes advanced so far.
    std::uint64_t done() const { return m_done; }
    void finish() { report(1.0); }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration minInterval = std::chrono::milliseconds(10);

    void report(double fraction)
    {
        if (fraction < m_last)
            return;
        m_last = fraction;
        if (m_progress)
            m_progress(fraction);
    }

    const std::function<void(double)>& m_progress;
    std::uint64_t m_total = 0;
    bool m_hasTotal = false;
    std::uint64_t m_done = 0;
    double m_last = 0.0;
    Clock::time_point m_lastTime = Clock::now();
};

// ---- ZIP ---------------------------------------------------------------------------------------

// libarchive, loaded on the first ZIP extraction: linked in, it and its chain (compression
// libraries, ACLs, XML, ...) would be loaded by every process, which needs it only to extract.
constexpr const char* libarchiveName = "libarchive.so.13";
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
    "libarchive 3 is the library named libarchive.so.13");

// Only libarchive's reader is used: entries are written by the code below, relative to folders it
// holds open, never through a path that could lead elsewhere.
struct ArchiveLibrary {
    decltype(&::archive_entry_filetype) entryFiletype = nullptr;
    decltype(&::archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&::archive_entry_is_encrypted) entryIsEncrypted = nullptr;
    decltype(&::archive_entry_pathname) entryPathname = nullptr;
    decltype(&::archive_entry_size) entrySize = nullptr;
    decltype(&::archive_entry_size_is_set) entrySizeIsSet = nullptr;
    decltype(&::archive_entry_symlink) entrySymlink = nullptr;
    decltype(&::archive_error_string) errorString = nullptr;
    decltype(&::archive_read_data_block) readDataBlock = nullptr;
    decltype(&::archive_read_free) readFree = nullptr;
    decltype(&::archive_read_new) readNew = nullptr;
    decltype(&::archive_read_next_header) readNextHeader = nullptr;
    decltype(&::archive_read_open_filename) readOpenFilename = nullptr;
    decltype(&::archive_read_support_format_zip) readSupportFormatZip = nullptr;
};

struct ArchiveLibraryLoad {
    ArchiveLibrary library;
    bool loaded = false;
    std::string error; // why the library cannot be used, when it cannot
};

const ArchiveLibraryLoad& archiveLibraryLoad()
{
    // Loaded once, by whichever thread comes first; the handle stays open for the life of the
    // process.
    static const ArchiveLibraryLoad load = [] {
        ArchiveLibraryLoad result;
        void* handle = ::dlopen(libarchiveName, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            result.error = std::string("ZIP archives cannot be read: ") + (reason ? reason : libarchiveName);
            return result;
        }
        std::string missing;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            if (!function && missing.empty())
                missing = name;
        };
        bind(result.library.entryFiletype, "archive_entry_filetype");
        bind(result.library.entryHardlink, "archive_entry_hardlink");
        bind(result.library.entryIsEncrypted, "archive_entry_is_encrypted");
        bind(result.library.entryPathname, "archive_entry_pathname");
        bind(result.library.entrySize, "archive_entry_size");
        bind(result.library.entrySizeIsSet, "archive_entry_size_is_set");
        bind(result.library.entrySymlink, "archive_entry_symlink");
        bind(result.library.errorString, "archive_error_string");
        bind(result.library.readDataBlock, "archive_read_data_block");
        bind(result.library.readFree, "archive_read_free");
        bind(result.library.readNew, "archive_read_new");
        bind(result.library.readNextHeader, "archive_read_next_header");
        bind(result.library.readOpenFilename, "archive_read_open_filename");
        bind(result.library.readSupportFormatZip, "archive_read_support_format_zip");
        if (!missing.empty()) {
            result.error = std::string("ZIP archives cannot be read: ") + libarchiveName + " has no " + missing;
            return result;
        }
        result.loaded = true;
        return result;
    }();
    return load;
}

// The library's functions. Only called below extractZIPArchive() and unpackZIPFiles(), which
// check first that the library is loaded.
const ArchiveLibrary& zip()
{
    return archiveLibraryLoad().library;
}

// Reading the headers needs little of each local header; reading the data goes in large blocks,
// each written out as it is.
constexpr std::size_t zipHeaderBlock = 16 * 1024;
constexpr std::size_t zipDataBlock = 1024 * 1024;

struct ArchiveFree {
    void operator()(archive* a) const
    {
        if (a)
            zip().readFree(a);
    }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

std::string archiveError(archive* a, const char* fallback)
{
    const char* text = zip().errorString(a);
    return text && *text ? std::string(text) : std::string(fallback);
}

Reader openZip(const Path& file, std::size_t blockSize, std::string& error)
{
    Reader reader(zip().readNew());
    if (!reader) {
        error = "out of memory";
        return nullptr;
    }
    zip().readSupportFormatZip(reader.get());
    if (zip().readOpenFilename(reader.get(), file.c_str(), blockSize) != ARCHIVE_OK) {
        error = archiveError(reader.get(), "the archive cannot be opened");
        return nullptr;
    }
    return reader;
}

enum class EntryKind { file, folder, skipped };

EntryKind kindOf(archive_entry* entry)
{
    // Links (symbolic or hard) are never created: a link inside the library could lead the
    // library to files outside it. Devices, pipes and sockets have no place there either.
    if (zip().entryHardlink(entry) || zip().entrySymlink(entry))
        return EntryKind::skipped;
    switch (zip().entryFiletype(entry)) {
    case AE_IFREG:
        return EntryKind::file;
    case AE_IFDIR:
        return EntryKind::folder;
    default:
        return EntryKind::skipped;
    }
}

// The outcome of reading one header: an entry to extract or skip, the end, or why the archive
// cannot be extracted.
struct Header {
    enum Status { ready, end, refused } status = refused;
    archive_entry* entry = nullptr;
    std::string rawName;
    std::string error;
};

Header nextHeader(archive* reader)
{
    Header header;
    const int status = zip().readNextHeader(reader, &header.entry);
    if (status == ARCHIVE_EOF) {
        header.status = Header::end;
        return header;
    }
    // A warning on a header (a name that cannot be converted, inconsistent headers) is refused
    // like an error.
    if (status != ARCHIVE_OK) {
        header.error = archiveError(reader, "the archive is damaged");
    } else if (zip().entryIsEncrypted(header.entry)) {
        header.error = "the archive is password-protected";
    } else if (const char* name = zip().entryPathname(header.entry); !name) {
        header.error = "an entry has a name that cannot be read";
    } else {
        header.rawName = name;
        if (kindOf(header.entry) != EntryKind::skipped && !relativeComponents(displayableName(header.rawName)))
            header.error = "an entry's name \"" + displayableName(header.rawName) + "\" leads outside the destination";
        else
            header.status = Header::ready;
    }
    return header;
}

// Where one entry of an archive goes.
struct PlannedEntry {
    EntryKind kind = EntryKind::skipped;
    bool exists = false; // a folder that an earlier entry made already
    std::vector<std::string> path; // inside the destination; for a file, a free name last
    std::int64_t declared = -1; // a file's size as its header declares it; -1 when unknown
    std::size_t fileIndex = 0; // a file's place among the archive's files
    std::string head; // a file's first bytes (at most unpackedHeadSize), once written
};

// The folder tree an archive makes, built entry by entry as the entries would land on disk: a file
// whose path is taken gets a free name "name - n.ext", a folder that exists is reused, and a file
// and a folder of the same path refuse the archive.
class ZipLayout {
public:
    explicit ZipLayout(std::size_t rootLength)
        : m_rootLength(rootLength)
    { }

    // Fills entry.path and entry.exists, or tells why the entry cannot go anywhere.
    bool place(PlannedEntry& entry, const std::vector<std::string>& components, std::string& error)
    {
        std::string key;
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            if (!key.empty())
                key += '/';
            key += components[i];
            const auto [it, added] = m_taken.emplace(key, true);
            if (!it->second) {
                error = "the archive holds both a file and a folder named \"" + components[i] + "\"";
                return false;
            }
        }
        const std::string folder = key;
        const std::string& last = components.back();
        std::string name = last;
        if (entry.kind == EntryKind::folder) {
            const auto [it, added] = m_taken.emplace(join(folder, name), true);
            if (!it->second) {
                error = "the archive holds both a file and a folder named \"" + last + "\"";
                return false;
            }
            entry.exists = !added;
        } else {
            if (!takeFreeName(folder, name)) {
                error = "no free name for \"" + last + "\"";
                return false;
            }
        }
        entry.path.assign(components.begin(), components.end() - 1);
        entry.path.push_back(name);
        for (const std::string& component : entry.path) {
            if (component.size() > NAME_MAX) {
                error = "an entry's name is too long";
                return false;
            }
        }
        if (m_rootLength + 1 + join(folder, name).size() >= PATH_MAX) {
            error = "an entry's path is too long";
            return false;
        }
        return true;
    }

private:
    static std::string join(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : folder + '/' + name;
    }

    // name itself when nothing in folder has it, else "stem - 1.ext", "stem - 2.ext", ...
    bool takeFreeName(const std::string& folder, std::string& name)
    {
        const std::string wanted = join(folder, name);
        if (m_taken.emplace(wanted, false).second)
            return true;
        const std::size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot != 0;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        // Nothing is ever given up, so the numbers below the last one given for this name are all
        // still taken: the search goes on from there (an archive repeating one name many times
        // costs no more than one with as many names).
        int& last = m_lastNumber[wanted];
        for (int n = last + 1; n <= 10000; ++n) {
            std::string candidate = stem + " - " + std::to_string(n) + extension;
            if (m_taken.emplace(join(folder, candidate), false).second) {
                last = n;
                name = std::move(candidate);
                return true;
            }
        }
        last = 10000;
        return false;
    }

    std::size_t m_rootLength;
    std::unordered_map<std::string, bool> m_taken; // path inside the destination -> is a folder
    std::unordered_map<std::string, int> m_lastNumber; // wanted path -> last number given for it
};

// Where the entry that nextHeader() read goes, or why it cannot go anywhere.
bool placeEntry(const Header& header, ZipLayout& layout, PlannedEntry& entry, std::string& error)
{
    entry.kind = kindOf(header.entry);
    if (entry.kind == EntryKind::skipped)
        return true;
    // nextHeader() has checked the name.
    const auto components = relativeComponents(displayableName(header.rawName));
    if (!layout.place(entry, *components, error))
        return false;
    if (entry.kind == EntryKind::file && zip().entrySizeIsSet(header.entry))
        entry.declared = zip().entrySize(header.entry);
    return true;
}

// What reading all headers of an archive found.
struct ZipScan {
    bool ok = false;
    std::string error; // why the archive is refused
    std::uint64_t totalBytes = 0; // the declared size of all files
};

// Reads every header of an archive, without the data, on a thread of its own while the extraction
// goes on: an archive that a later header makes unacceptable (damaged, encrypted, an unsafe name,
// a file and a folder of one path) is refused before much is written, and the declared size of all
// files gives the extraction's progress its total and is checked against the free space. The
// extraction makes the same checks itself as it reaches each entry. rootLength: the length of the
// path of the folder that the entries go to.
class HeaderScan {
public:
    HeaderScan(const Path& file, std::size_t rootLength)
    {
        try {
            m_thread = std::thread([this, file, rootLength] {
                const Utf8ThreadLocale utf8;
                run(file, rootLength);
            });
        } catch (const std::system_error&) {
            run(file, rootLength);
        }
    }
    ~HeaderScan()
    {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }
    HeaderScan(const HeaderScan&) = delete;
    HeaderScan& operator=(const HeaderScan&) = delete;

    bool ready() const { return m_ready.load(std::memory_order_acquire); }
    // Waits for the scan to end.
    const ZipScan& result()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    void run(const Path& file, std::size_t rootLength)
    {
        ZipScan scan;
        if (Reader reader = openZip(file, zipHeaderBlock, scan.error)) {
            ZipLayout layout(rootLength);
            for (;;) {
                if (m_stop.load(std::memory_order_relaxed)) {
                    scan.error = "the extraction stopped";
                    break;
                }
                const Header header = nextHeader(reader.get());
                if (header.status == Header::end) {
                    scan.ok = true;
                    break;
                }
                if (header.status == Header::refused) {
                    scan.error = header.error;
                    break;
                }
                PlannedEntry entry;
                if (!placeEntry(header, layout, entry, scan.error))
                    break;
                if (entry.kind == EntryKind::file && entry.declared > 0) {
                    const auto size = static_cast<std::uint64_t>(entry.declared);
                    scan.totalBytes = size > UINT64_MAX - scan.totalBytes ? UINT64_MAX : scan.totalBytes + size;
                }
            }
        }
        m_result = std::move(scan);
        m_ready.store(true, std::memory_order_release);
    }

    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ready { false };
    ZipScan m_result;
};

std::string systemFailure(const char* what, int err)
{
    return std::string(what) + ": " + systemError(err);
}

// Writes all of data at offset of fd.
bool writeAt(int fd, const void* data, std::size_t size, std::int64_t offset, int& err)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// Copies the current entry's data into fd, keeping its first bytes in head. Sizes are checked
// against the header: never more data than declared, never less. interrupted, asked before every
// block, tells why the extraction must stop, if it must.
std::string copyEntryData(archive* reader, int fd, std::int64_t declared, std::uint64_t& written, std::string& head,
    ProgressReporter& progress, const std::function<std::string()>& interrupted)
{
    std::int64_t end = 0;
    for (;;) {
        if (std::string reason = interrupted(); !reason.empty())
            return reason;
        const void* buffer = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = zip().readDataBlock(reader, &buffer, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive reports a bad checksum or a wrong size only as a warning, after handing out
        // the data: any status other than OK fails the entry.
        if (status != ARCHIVE_OK)
            return archiveError(reader, "an entry's data is damaged");
        if (offset < 0 || (declared >= 0 && (offset > declared || std::int64_t(size) > declared - offset)))
            return "an entry holds more data than its header declares";
        if (size == 0)
            continue;
        int err = 0;
        if (!writeAt(fd, buffer, size, offset, err))
            return systemFailure("an entry cannot be written", err);
        if (std::uint64_t(offset) == head.size() && head.size() < unpackedHeadSize)
            head.append(static_cast<const char*>(buffer), std::min(size, unpackedHeadSize - head.size()));
        end = std::max<std::int64_t>(end, offset + std::int64_t(size));
        progress.advance(size);
    }
    if (declared >= 0 && end != declared)
        return "an entry holds less data than its header declares";
    written = std::uint64_t(end);
    return {};
}

// Closes a complete file; false when the system reports that its data could not be written.
bool closeFile(int fd, int& err)
{
    if (::close(fd) != 0 && errno != EINTR) {
        err = errno;
        return false;
    }
    return true;
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Where extracted entries are written. Every name is created relative to a folder held open,
// with O_NOFOLLOW and O_EXCL: nothing is reached through a link and nothing existing is replaced.
class EntryTarget {
public:
    virtual ~EntryTarget() = default;
    virtual std::string makeFolder(const PlannedEntry& entry) = 0;
    // A new file for entry's data, or -1 with error set.
    virtual int createFile(const PlannedEntry& entry, std::string& error) = 0;
    // fd holds entry's complete data, size bytes; the target closes it. Called on the finishing
    // thread, one file at a time, in archive order.
    virtual std::string fileDone(const PlannedEntry& entry, int fd, std::uint64_t size) = 0;
};

// Finishes complete files on a thread of its own, in the order they come, while the extracting
// thread goes on with the next entries: starting a file's write-back and whatever the target does
// with it take their time on the other processor. Without a thread of its own, files are finished
// on the extracting thread.
class FileFinisher {
public:
    explicit FileFinisher(EntryTarget& target)
        : m_target(target)
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            m_inline = true;
        }
    }
    ~FileFinisher() { finish(); }
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // Hands over a complete file (fd included). Waits while many are waiting already, so that
    // the open files stay few. False once a file failed: the extraction stops.
    bool push(const PlannedEntry& entry, int fd, std::uint64_t size)
    {
        if (m_inline) {
            if (m_error.empty())
                m_error = m_target.fileDone(entry, fd, size);
            else
                ::close(fd);
            return m_error.empty();
        }
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_queue.size() < maxWaiting || m_failed; });
        if (m_failed) {
            lock.unlock();
            ::close(fd);
            return false;
        }
        m_queue.push_back(Job { &entry, fd, size });
        m_work.notify_one();
        return true;
    }

    // Whether a file failed: the extraction stops.
    bool failed()
    {
        if (m_inline)
            return !m_error.empty();
        const std::lock_guard lock(m_mutex);
        return m_failed;
    }

    // Stops taking files and waits for those handed over. The first error, or empty.
    std::string finish()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_closed = true;
            }
            m_work.notify_one();
            m_thread.join();
        }
        return m_error;
    }

    // Drops the files not finished yet and stops: the extraction failed anyway.
    void abandon()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
        }
        finish();
    }

private:
    struct Job {
        const PlannedEntry* entry;
        int fd;
        std::uint64_t size;
    };
    static constexpr std::size_t maxWaiting = 32;

    void run()
    {
        for (;;) {
            Job job {};
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [this] { return !m_queue.empty() || m_closed; });
                if (m_queue.empty())
                    return;
                job = m_queue.front();
                m_queue.pop_front();
                m_space.notify_one();
                if (m_failed) {
                    lock.unlock();
                    ::close(job.fd);
                    continue;
                }
            }
            std::string error = m_target.fileDone(*job.entry, job.fd, job.size);
            if (!error.empty()) {
                const std::lock_guard lock(m_mutex);
                m_error = std::move(error);
                m_failed = true;
                m_space.notify_one();
            }
        }
    }

    EntryTarget& m_target;
    std::thread m_thread;
    bool m_inline = false;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_space;
    std::deque<Job> m_queue;
    bool m_closed = false;
    bool m_failed = false;
    std::string m_error; // the finishing thread's until it is joined
};

constexpr int newFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The archive's folder tree under a root folder.
class TreeTarget final : public EntryTarget {
public:
    explicit TreeTarget(int root)
        : m_root(root)
    { }

    std::string makeFolder(const PlannedEntry& entry) override
    {
        std::string error;
        return folderFor(entry.path, entry.path.size(), error) < 0 ? error : std::string();
    }

    int createFile(const PlannedEntry& entry, std::string& error) override
    {
        const int folder = folderFor(entry.path, entry.path.size() - 1, error);
        if (folder < 0)
            return -1;
        const int fd = ::openat(folder, entry.path.back().c_str(), newFileFlags, 0666);
        if (fd < 0)
            error = systemFailure("an entry cannot be created", errno);
        return fd;
    }

    std::string fileDone(const PlannedEntry&, int fd, std::uint64_t) override
    {
        int err = 0;
        return closeFile(fd, err) ? std::string() : systemFailure("an entry cannot be written", err);
    }

private:
    // The folder made of the first count components of path, made where missing. The last folder
    // opened is kept: entries of one folder usually follow each other.
    int folderFor(const std::vector<std::string>& path, std::size_t count, std::string& error)
    {
        if (count == 0)
            return m_root;
        if (m_cachedFd.get() >= 0 && m_cached.size() == count
            && std::equal(m_cached.begin(), m_cached.end(), path.begin()))
            return m_cachedFd.get();
        m_cachedFd.reset();
        m_cached.clear();
        Descriptor current;
        int at = m_root;
        for (std::size_t i = 0; i < count; ++i) {
            const char* name = path[i].c_str();
            int fd = ::openat(at, name, folderFlags);
            if (fd < 0 && errno == ENOENT) {
                if (::mkdirat(at, name, 0777) != 0 && errno != EEXIST) {
                    error = systemFailure("a folder cannot be created", errno);
                    return -1;
                }
                fd = ::openat(at, name, folderFlags);
            }
            if (fd < 0) {
                error = systemFailure("a folder cannot be opened", errno);
                return -1;
            }
            current.reset(fd);
            at = fd;
        }
        m_cached.assign(path.begin(), path.begin() + std::ptrdiff_t(count));
        m_cachedFd.reset(current.release());
        return m_cachedFd.get();
    }

    int m_root;
    std::vector<std::string> m_cached;
    Descriptor m_cachedFd;
};

// Every file directly in a scratch folder under a name of its own (its place among the archive's
// files); the archive's folders exist only as the files' paths.
class FlatTarget final : public EntryTarget {
public:
    FlatTarget(int folder, Path path, const std::function<std::string(const UnpackedFile&)>& onFile)
        : m_folder(folder)
        , m_path(std::move(path))
        , m_onFile(onFile)
    { }

    std::string makeFolder(const PlannedEntry&) override { return {}; }

    int createFile(const PlannedEntry& entry, std::string& error) override
    {
        const int fd = ::openat(m_folder, std::to_string(entry.fileIndex).c_str(), newFileFlags, 0666);
        if (fd < 0)
            error = systemFailure("an entry cannot be created", errno);
        return fd;
    }

    std::string fileDone(const PlannedEntry& entry, int fd, std::uint64_t size) override
    {
        std::string error;
        if (m_onFile) {
            UnpackedFile file;
            file.index = entry.fileIndex;
            file.path = entry.path;
            file.location = m_path / std::to_string(entry.fileIndex);
            file.descriptor = fd;
            file.size = size;
            file.head = entry.head;
            error = m_onFile(file);
        }
        int err = 0;
        if (!closeFile(fd, err) && error.empty())
            error = systemFailure("an entry cannot be written", err);
        return error;
    }

private:
    int m_folder;
    Path m_path;
    const std::function<std::string(const UnpackedFile&)>& m_onFile;
};

// What the header scan found, once it is there: a refused archive stops the extraction; otherwise
// the total comes to the progress and what is still to be written must fit in the free space.
std::string applyScan(const ZipScan& scan, const Path& folder, ProgressReporter& progress)
{
    if (!scan.ok)
        return scan.error;
    const std::uint64_t toWrite = scan.totalBytes > progress.done() ? scan.totalBytes - progress.done() : 0;
    if (toWrite > availableBytes(folder))
        return "not enough free space to extract the archive";
    progress.setTotal(scan.totalBytes);
    return {};
}

// Entries at least this large are checked against the free space on their own.
constexpr std::int64_t largeEntry = 16 * 1024 * 1024;

// files: the archive's files so far; each stays where it is until the finisher is done with it.
std::string unpackEntries(archive* reader, std::size_t rootLength, HeaderScan& scan, const Path& folder,
    EntryTarget& target, std::deque<PlannedEntry>& files, FileFinisher& finisher, ProgressReporter& progress,
    const std::function<bool()>& cancelled)
{
    ZipLayout layout(rootLength);
    bool scanned = false;
    // Why the extraction must stop now, if it must: it was cancelled, or the header scan, once it
    // is done, refuses the archive (also in the middle of an entry's data).
    const std::function<std::string()> interrupted = [&]() -> std::string {
        if (cancelled && cancelled())
            return "the extraction was cancelled";
        if (!scanned && scan.ready()) {
            scanned = true;
            return applyScan(scan.result(), folder, progress);
        }
        return {};
    };
    std::string error;
    for (;;) {
        error = interrupted();
        if (!error.empty())
            return error;
        const Header header = nextHeader(reader);
        if (header.status == Header::end)
            break;
        if (header.status == Header::refused)
            return header.error;
        PlannedEntry entry;
        if (!placeEntry(header, layout, entry, error))
            return error;
        if (entry.kind == EntryKind::folder && !entry.exists) {
            error = target.makeFolder(entry);
            if (!error.empty())
                return error;
        }
        if (entry.kind != EntryKind::file)
            continue;
        if (finisher.failed())
            return finisher.finish();
        // A large file that cannot fit is refused before it is written, whether or not the scan
        // is done.
        if (entry.declared >= largeEntry && std::uint64_t(entry.declared) > availableBytes(folder))
            return "not enough free space to extract the archive";
        entry.fileIndex = files.size();
        PlannedEntry& file = files.emplace_back(std::move(entry));
        const int fd = target.createFile(file, error);
        if (fd < 0)
            return error;
        std::uint64_t size = 0;
        error = copyEntryData(reader, fd, file.declared, size, file.head, progress, interrupted);
        if (!error.empty()) {
            ::close(fd);
            return error;
        }
        if (!finisher.push(file, fd, size))
            return finisher.finish();
    }
    if (!scanned)
        return applyScan(scan.result(), folder, progress);
    return {};
}

// Reads every entry and writes it through target. folder: where the free space is measured;
// rootLength: the length of the path of the folder that the entries go to.
std::string unpackZip(const Path& file, std::size_t rootLength, const Path& folder, EntryTarget& target,
    ProgressReporter& progress, const std::function<bool()>& cancelled)
{
    std::string error;
    Reader reader = openZip(file, zipDataBlock, error);
    if (!reader)
        return error;
    HeaderScan scan(file, rootLength);
    std::deque<PlannedEntry> files;
    FileFinisher finisher(target);
    error = unpackEntries(reader.get(), rootLength, scan, folder, target, files, finisher, progress, cancelled);
    if (!error.empty()) {
        finisher.abandon();
        return error;
    }
    return finisher.finish();
}

// ---- RAR ---------------------------------------------------------------------------------------

// Prepares what libunrar unpacked into folder for the library: anything but files and folders is
// removed, names become displayable and permissions the usual ones for new files.
bool tidyUnpacked(const Path& folder, mode_t umask, std::string& error)
{
    ::chmod(folder.c_str(), 0777 & ~umask);
    std::error_code ec;
    const std::vector<Path> entries = fs::listDirectory(folder, ec);
    if (ec) {
        error = "an unpacked folder cannot be listed: " + ec.message();
        return false;
    }
    for (const Path& entry : entries) {
        int err = 0;
        const auto type = typeAt(entry, err);
        if (!type || (*type != S_IFREG && *type != S_IFDIR)) {
            fs::removeAll(entry, ec);
            continue;
        }
        Path current = entry;
        const std::string raw = entry.filename().native();
        const std::string shown = displayableName(raw);
        if (shown != raw) {
            const auto renamed = freeName(folder, shown);
            if (!renamed || !fs::moveNoReplace(entry, *renamed, ec)) {
                error = "an unpacked name cannot be made readable";
                return false;
            }
            current = *renamed;
        }
        if (*type == S_IFDIR) {
            if (!tidyUnpacked(current, umask, error))
                return false;
        } else {
            ::chmod(current.c_str(), 0666 & ~umask);
        }
    }
    return true;
}

// Moves everything in from into into. Folders that exist in both merge; anything else that
// exists at a target stops the move. Every item placed is recorded in placed.
bool mergeInto(
    const Path& from, const Path& into, const Path& destinationRoot, std::vector<Path>& placed, std::string& error)
{
    std::error_code ec;
    const std::vector<Path> entries = fs::listDirectory(from, ec);
    if (ec) {
        error = "an unpacked folder cannot be listed: " + ec.message();
        return false;
    }
    for (const Path& source : entries) {
        const Path target = into / source.filename();
        int err = 0;
        const auto existing = typeAt(target, err);
        if (existing) {
            if (*existing == S_IFDIR && fs::isDirectory(source)) {
                if (!mergeInto(source, target, destinationRoot, placed, error))
                    return false;
                continue;
            }
            error = "\"" + target.lexically_relative(destinationRoot).string() + "\" already exists";
            return false;
        }
        if (err != ENOENT) {
            error = systemError(err);
            return false;
        }
        if (!fs::moveNoReplace(source, target, ec)) {
            error = ec == std::errc::file_exists
                ? "\"" + target.lexically_relative(destinationRoot).string() + "\" already exists"
                : "an unpacked item cannot be moved into place: " + ec.message();
            return false;
        }
        placed.push_back(target);
    }
    return true;
}

// Removes a folder libunrar unpacked into, whatever permissions the archive gave its folders.
void removeUnpacked(const Path& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        for (const Path& entry : fs::listDirectory(path))
            removeUnpacked(entry);
    }
    std::error_code ec;
    fs::removeAll(path, ec);
}

// A new hidden folder inside folder for unpacking.
std::optional<Path> makeStagingFolder(const Path& folder, std::string& error)
{
    std::string pattern = (folder / ".sheaf-extracting-XXXXXX").native();
    if (!::mkdtemp(pattern.data())) {
        error = "no working folder can be made in the destination: " + systemError(errno);
        return std::nullopt;
    }
    return Path(pattern);
}

// Unpacks the ZIP archive through target into folder (which entries' paths are measured from);
// on failure abandon undoes what was made and gives the result.
template <typename Abandon>
ExtractionResult unpackZipOrAbandon(const Path& archive, const Path& folder, EntryTarget& target,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled, Abandon& abandon)
{
    std::error_code ec;
    ProgressReporter reporter(progress);
    const std::string error
        = unpackZip(archive, std::filesystem::absolute(folder, ec).native().size(), folder, target, reporter, cancelled);
    if (!error.empty())
        return abandon(error);
    reporter.finish();
    return ExtractionResult { true, {} };
}

} // namespace

ExtractionResult extractZIPArchive(const Path& archive, const Path& destination,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled)
{
    // Without libarchive nothing is read and nothing is made.
    if (const ArchiveLibraryLoad& library = archiveLibraryLoad(); !library.loaded)
        return failure(library.error);

    Utf8ThreadLocale utf8;

    std::error_code ec;
    int err = 0;
    const auto type = typeAt(destination, err);
    bool created = false;
    if (!type) {
        if (err != ENOENT || !fs::createDirectory(destination, ec))
            return failure(
                "the destination folder cannot be made: " + (err != ENOENT ? systemError(err) : ec.message()));
        created = true;
    } else if (*type != S_IFDIR || !isEmptyFolder(destination)) {
        return failure("the destination is not an empty folder");
    }

    auto abandon = [&](std::string why) {
        if (created)
            fs::removeAll(destination, ec);
        else
            clearFolder(destination);
        return failure(std::move(why));
    };
    // Everything below is reached from this descriptor, never by path.
    const Descriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return abandon(systemFailure("the destination folder cannot be opened", errno));

    TreeTarget target(root.get());
    return unpackZipOrAbandon(archive, destination, target, progress, cancelled, abandon);
}

ExtractionResult unpackZIPFiles(const Path& archive, const Path& scratch,
    const std::function<std::string(const UnpackedFile&)>& onFile, const std::function<void(double)>& progress,
    const std::function<bool()>& cancelled)
{
    if (const ArchiveLibraryLoad& library = archiveLibraryLoad(); !library.loaded)
        return failure(library.error);

    Utf8ThreadLocale utf8;

    if (::mkdir(scratch.c_str(), 0700) != 0)
        return failure(systemFailure("the scratch folder cannot be made", errno));
    std::error_code ec;
    Descriptor folder(::open(scratch.c_str(), folderFlags));
    auto abandon = [&](std::string why) {
        folder.reset();
        fs::removeAll(scratch, ec);
        return failure(std::move(why));
    };
    if (folder.get() < 0)
        return abandon(systemFailure("the scratch folder cannot be opened", errno));

    FlatTarget target(folder.get(), scratch, onFile);
    return unpackZipOrAbandon(archive, scratch, target, progress, cancelled, abandon);
}

ExtractionResult extractRARArchive(const Path& archive, const Path& destinationFolder,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled, const Path& stagingParent)
{
    Utf8ThreadLocale utf8;

    std::error_code ec;
    if (!std::filesystem::is_directory(destinationFolder, ec))
        return failure("the destination is not a folder");
    const unrar::Outcome scan = unrar::scanArchive(archive.native());
    if (!scan.ok)
        return failure(scan.error);
    if (scan.unpackedBytes > availableBytes(destinationFolder))
        return failure("not enough free space to extract the archive");

    // libunrar replaces existing files and writes through existing links: it unpacks into a fresh
    // folder of its own, and only a complete, correct result is moved into place without
    // replacing anything.
    std::string error;
    const auto staging = makeStagingFolder(stagingParent.empty() ? destinationFolder : stagingParent, error);
    if (!staging)
        return failure(error);

    ProgressReporter reporter(progress, scan.unpackedBytes);
    const unrar::Outcome unpacked = unrar::extractArchive(
        archive.native(), staging->native(), [&](std::uint64_t bytes) { reporter.advance(bytes); }, cancelled);
    if (!unpacked.ok) {
        removeUnpacked(*staging);
        return failure(unpacked.error);
    }
    if (!tidyUnpacked(*staging, processUmask(), error)) {
        removeUnpacked(*staging);
        return failure(error);
    }
    if (cancelled && cancelled()) {
        removeUnpacked(*staging);
        return failure("the extraction was cancelled");
    }

    std::vector<Path> placed;
    const bool merged = mergeInto(*staging, destinationFolder, destinationFolder, placed, error);
    if (!merged) {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            fs::removeAll(*it, ec);
    }
    removeUnpacked(*staging);
    if (!merged)
        return failure(error);
    reporter.finish();
    return ExtractionResult { true, {} };
}

} // namespace sheaf
