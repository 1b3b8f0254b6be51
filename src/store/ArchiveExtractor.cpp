#include "store/ArchiveExtractor.h"

#include "platform/fs/FileSystem.h"
#include "store/UnrarReader.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <type_traits>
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

// Reports a fraction of bytes, at most once per thousandth, never decreasing; 1 only at finish().
class ProgressReporter {
public:
    ProgressReporter(const std::function<void(double)>& progress, std::uint64_t total)
        : m_progress(progress)
        , m_total(total)
    {
        report(0.0);
    }
    void advance(std::uint64_t bytes)
    {
        m_done += bytes;
        if (m_total == 0)
            return;
        const double fraction = std::min(0.999, double(m_done) / double(m_total));
        if (fraction >= m_last + 0.001)
            report(fraction);
    }
    void finish() { report(1.0); }

private:
    void report(double fraction)
    {
        if (fraction < m_last)
            return;
        m_last = fraction;
        if (m_progress)
            m_progress(fraction);
    }

    const std::function<void(double)>& m_progress;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
    double m_last = 0.0;
};

// ---- ZIP ---------------------------------------------------------------------------------------

// libarchive, loaded on the first ZIP extraction: linked in, it and its chain (compression
// libraries, ACLs, XML, ...) would be loaded by every process, which needs it only to extract.
constexpr const char* libarchiveName = "libarchive.so.13";
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
    "libarchive 3 is the library named libarchive.so.13");

struct ArchiveLibrary {
    decltype(&::archive_entry_copy_pathname) entryCopyPathname = nullptr;
    decltype(&::archive_entry_filetype) entryFiletype = nullptr;
    decltype(&::archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&::archive_entry_is_encrypted) entryIsEncrypted = nullptr;
    decltype(&::archive_entry_pathname) entryPathname = nullptr;
    decltype(&::archive_entry_set_perm) entrySetPerm = nullptr;
    decltype(&::archive_entry_size) entrySize = nullptr;
    decltype(&::archive_entry_size_is_set) entrySizeIsSet = nullptr;
    decltype(&::archive_entry_symlink) entrySymlink = nullptr;
    decltype(&::archive_entry_unset_size) entryUnsetSize = nullptr;
    decltype(&::archive_error_string) errorString = nullptr;
    decltype(&::archive_read_data_block) readDataBlock = nullptr;
    decltype(&::archive_read_free) readFree = nullptr;
    decltype(&::archive_read_new) readNew = nullptr;
    decltype(&::archive_read_next_header) readNextHeader = nullptr;
    decltype(&::archive_read_open_filename) readOpenFilename = nullptr;
    decltype(&::archive_read_support_format_zip) readSupportFormatZip = nullptr;
    decltype(&::archive_write_close) writeClose = nullptr;
    decltype(&::archive_write_data_block) writeDataBlock = nullptr;
    decltype(&::archive_write_disk_new) writeDiskNew = nullptr;
    decltype(&::archive_write_disk_set_options) writeDiskSetOptions = nullptr;
    decltype(&::archive_write_finish_entry) writeFinishEntry = nullptr;
    decltype(&::archive_write_free) writeFree = nullptr;
    decltype(&::archive_write_header) writeHeader = nullptr;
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
        bind(result.library.entryCopyPathname, "archive_entry_copy_pathname");
        bind(result.library.entryFiletype, "archive_entry_filetype");
        bind(result.library.entryHardlink, "archive_entry_hardlink");
        bind(result.library.entryIsEncrypted, "archive_entry_is_encrypted");
        bind(result.library.entryPathname, "archive_entry_pathname");
        bind(result.library.entrySetPerm, "archive_entry_set_perm");
        bind(result.library.entrySize, "archive_entry_size");
        bind(result.library.entrySizeIsSet, "archive_entry_size_is_set");
        bind(result.library.entrySymlink, "archive_entry_symlink");
        bind(result.library.entryUnsetSize, "archive_entry_unset_size");
        bind(result.library.errorString, "archive_error_string");
        bind(result.library.readDataBlock, "archive_read_data_block");
        bind(result.library.readFree, "archive_read_free");
        bind(result.library.readNew, "archive_read_new");
        bind(result.library.readNextHeader, "archive_read_next_header");
        bind(result.library.readOpenFilename, "archive_read_open_filename");
        bind(result.library.readSupportFormatZip, "archive_read_support_format_zip");
        bind(result.library.writeClose, "archive_write_close");
        bind(result.library.writeDataBlock, "archive_write_data_block");
        bind(result.library.writeDiskNew, "archive_write_disk_new");
        bind(result.library.writeDiskSetOptions, "archive_write_disk_set_options");
        bind(result.library.writeFinishEntry, "archive_write_finish_entry");
        bind(result.library.writeFree, "archive_write_free");
        bind(result.library.writeHeader, "archive_write_header");
        if (!missing.empty()) {
            result.error = std::string("ZIP archives cannot be read: ") + libarchiveName + " has no " + missing;
            return result;
        }
        result.loaded = true;
        return result;
    }();
    return load;
}

// The library's functions. Only called below extractZIPArchive(), which checks first that the
// library is loaded.
const ArchiveLibrary& zip()
{
    return archiveLibraryLoad().library;
}

constexpr std::size_t zipReadBlock = 64 * 1024;

struct ArchiveFree {
    void operator()(archive* a) const
    {
        if (a)
            zip().readFree(a);
    }
};
struct WriterFree {
    void operator()(archive* a) const
    {
        if (a)
            zip().writeFree(a);
    }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

std::string archiveError(archive* a, const char* fallback)
{
    const char* text = zip().errorString(a);
    return text && *text ? std::string(text) : std::string(fallback);
}

Reader openZip(const Path& file, std::string& error)
{
    Reader reader(zip().readNew());
    if (!reader) {
        error = "out of memory";
        return nullptr;
    }
    zip().readSupportFormatZip(reader.get());
    if (zip().readOpenFilename(reader.get(), file.c_str(), zipReadBlock) != ARCHIVE_OK) {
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

// First pass: every header readable, nothing encrypted, every name safe; the declared size of
// what will be written.
std::optional<std::uint64_t> scanZip(const Path& file, std::string& error)
{
    Reader reader = openZip(file, error);
    if (!reader)
        return std::nullopt;
    std::uint64_t total = 0;
    for (;;) {
        const Header header = nextHeader(reader.get());
        if (header.status == Header::end)
            break;
        if (header.status == Header::refused) {
            error = header.error;
            return std::nullopt;
        }
        archive_entry* entry = header.entry;
        if (kindOf(entry) == EntryKind::file && zip().entrySizeIsSet(entry) && zip().entrySize(entry) > 0) {
            const auto size = static_cast<std::uint64_t>(zip().entrySize(entry));
            total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
        }
    }
    return total;
}

// Where an entry goes under root, or why it cannot go anywhere. A file whose path is taken gets a
// free name; a folder that exists already is reused (kind becomes skipped).
std::optional<Path> placeEntry(
    const Path& root, const std::vector<std::string>& components, EntryKind& kind, std::string& error)
{
    Path folder = root;
    int err = 0;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        folder /= components[i];
        const auto type = typeAt(folder, err);
        if (type && *type != S_IFDIR) {
            error = "the archive holds both a file and a folder named \"" + components[i] + "\"";
            return std::nullopt;
        }
        if (!type && err != ENOENT) {
            error = systemError(err);
            return std::nullopt;
        }
    }
    const std::string& last = components.back();
    std::optional<Path> target;
    if (kind == EntryKind::folder) {
        target = folder / last;
        const auto type = typeAt(*target, err);
        if (type && *type == S_IFDIR)
            kind = EntryKind::skipped;
        else if (type) {
            error = "the archive holds both a file and a folder named \"" + last + "\"";
            return std::nullopt;
        }
    } else {
        target = freeName(folder, last);
        if (!target) {
            error = "no free name for \"" + last + "\"";
            return std::nullopt;
        }
    }
    if (target->native().size() >= PATH_MAX) {
        error = "an entry's path is too long";
        return std::nullopt;
    }
    return target;
}

// Copies the current entry's data through the disk writer. Sizes are checked against the header:
// never more data than declared, never less.
std::string copyEntryData(archive* reader, archive* disk, std::int64_t declared, ProgressReporter& progress,
    const std::function<bool()>& cancelled)
{
    std::int64_t end = 0;
    for (;;) {
        if (cancelled && cancelled())
            return "the extraction was cancelled";
        const void* buffer = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = zip().readDataBlock(reader, &buffer, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive reports a bad checksum or a wrong size only as a warning, after writing the
        // data: any status other than OK fails the entry.
        if (status != ARCHIVE_OK)
            return archiveError(reader, "an entry's data is damaged");
        if (offset < 0 || (declared >= 0 && (offset > declared || std::int64_t(size) > declared - offset)))
            return "an entry holds more data than its header declares";
        if (size == 0)
            continue;
        if (zip().writeDataBlock(disk, buffer, size, offset) != ARCHIVE_OK)
            return archiveError(disk, "an entry cannot be written");
        end = std::max<std::int64_t>(end, offset + std::int64_t(size));
        progress.advance(size);
    }
    if (declared >= 0 && end != declared)
        return "an entry holds less data than its header declares";
    return {};
}

std::string extractZipInto(
    const Path& file, const Path& root, ProgressReporter& progress, const std::function<bool()>& cancelled)
{
    std::string error;
    Reader reader = openZip(file, error);
    if (!reader)
        return error;
    Writer disk(zip().writeDiskNew());
    if (!disk)
        return "out of memory";
    // Paths handed to the writer are root (free of links) followed by an entry's checked
    // components, so they are absolute: ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS, which would refuse
    // them, is replaced by relativeComponents() refusing absolute entry names. The writer still
    // refuses "..", refuses to write through any link on the way and never replaces anything.
    zip().writeDiskSetOptions(
        disk.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
    for (;;) {
        if (cancelled && cancelled())
            return "the extraction was cancelled";
        const Header header = nextHeader(reader.get());
        if (header.status == Header::end)
            break;
        if (header.status == Header::refused)
            return header.error;
        archive_entry* entry = header.entry;
        EntryKind kind = kindOf(entry);
        if (kind == EntryKind::skipped)
            continue;
        // nextHeader() has checked the name.
        const auto components = relativeComponents(displayableName(header.rawName));
        const auto target = placeEntry(root, *components, kind, error);
        if (!target)
            return error;
        if (kind == EntryKind::skipped)
            continue;
        const std::int64_t declared = zip().entrySizeIsSet(entry) ? zip().entrySize(entry) : -1;
        zip().entryCopyPathname(entry, target->c_str());
        zip().entrySetPerm(entry, kind == EntryKind::folder ? 0755 : 0644); // less the umask
        // No size for the writer: it would extend a short file with zeros to the declared size.
        zip().entryUnsetSize(entry);
        if (zip().writeHeader(disk.get(), entry) != ARCHIVE_OK)
            return archiveError(disk.get(), "an entry cannot be created");
        if (kind == EntryKind::file) {
            error = copyEntryData(reader.get(), disk.get(), declared, progress, cancelled);
            if (!error.empty())
                return error;
        }
        if (zip().writeFinishEntry(disk.get()) != ARCHIVE_OK)
            return archiveError(disk.get(), "an entry cannot be written");
    }
    if (zip().writeClose(disk.get()) != ARCHIVE_OK)
        return archiveError(disk.get(), "the extracted files cannot be completed");
    return {};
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

} // namespace

ExtractionResult extractZIPArchive(const Path& archive, const Path& destination,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled)
{
    // Without libarchive nothing is read and nothing is made.
    if (const ArchiveLibraryLoad& library = archiveLibraryLoad(); !library.loaded)
        return failure(library.error);

    Utf8ThreadLocale utf8;

    std::string error;
    const auto total = scanZip(archive, error);
    if (!total)
        return failure(error);

    int err = 0;
    const auto type = typeAt(destination, err);
    bool created = false;
    if (!type) {
        std::error_code ec;
        if (err != ENOENT || !fs::createDirectory(destination, ec))
            return failure(
                "the destination folder cannot be made: " + (err != ENOENT ? systemError(err) : ec.message()));
        created = true;
    } else if (*type != S_IFDIR || !isEmptyFolder(destination)) {
        return failure("the destination is not an empty folder");
    }
    // The writer refuses to write through any link on the whole path, the destination's own
    // folders included: hand it the destination with links resolved.
    std::error_code ec;
    const Path root = std::filesystem::canonical(destination, ec);

    auto abandon = [&](std::string why) {
        if (created)
            fs::removeAll(destination, ec);
        else
            clearFolder(destination);
        return failure(std::move(why));
    };
    if (ec)
        return abandon("the destination folder cannot be resolved: " + ec.message());
    if (*total > availableBytes(root))
        return abandon("not enough free space to extract the archive");

    ProgressReporter reporter(progress, *total);
    error = extractZipInto(archive, root, reporter, cancelled);
    if (!error.empty())
        return abandon(error);
    reporter.finish();
    return ExtractionResult { true, {} };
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
