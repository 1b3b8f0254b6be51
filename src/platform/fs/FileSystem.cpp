#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sheaf::fs {

namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

bool fail(std::error_code& ec, int err)
{
    ec = std::error_code(err, std::generic_category());
    return false;
}

int renameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1u /* RENAME_NOREPLACE */));
#endif
}

Path parentOf(const Path& path)
{
    Path parent = path.parent_path();
    return parent.empty() ? Path(".") : parent;
}

// How many DeferredSync objects live on this thread: while any does, atomic writes leave their
// files and folders to the system's write-back.
thread_local int deferredSyncs = 0;

// Flushes a folder's entries to disk. Some file systems refuse fsync on folders; that is not a
// failure of the operation that was just made durable as far as the file system allows.
void syncFolder(const Path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool syncFile(const Path& path, std::error_code& ec)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(ec, errno);
    struct stat st { };
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    return err == 0 || fail(ec, err);
}

// The longest prefix of name that fits in maxBytes without splitting a UTF-8 sequence.
std::string truncatedName(const std::string& name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Creates a fresh, empty file next to target named ".<name>.XXXXXX" (like mkstemp, but with the
// mode the final file should have, so the process umask applies as it would to any new file).
// The name part is shortened when needed so that names of the full 255 bytes still work.
bool createTemporaryFile(const Path& target, Path& temp, std::error_code& ec)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device {}() ^ static_cast<std::uint64_t>(::getpid()));

    const std::string name = "." + truncatedName(target.filename().string(), NAME_MAX - 8) + ".";
    const Path folder = parentOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = name;
        for (int i = 0; i < 6; ++i)
            candidate += alphabet[random() % (sizeof(alphabet) - 1)];
        temp = folder / candidate;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST)
            return fail(ec, errno);
    }
    return fail(ec, EEXIST);
}

// Gives temp the permissions (and, where allowed, the owner) of the file it is about to replace.
void adoptAttributes(const Path& temp, const Path& target)
{
    struct stat st { };
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    ::chmod(temp.c_str(), st.st_mode & 07777);
    if (::lchown(temp.c_str(), st.st_uid, st.st_gid) != 0) {
        // Only the owner or root may give a file away; the permissions above still hold.
    }
}

// Writes temp with writer and syncs it; on failure temp is removed.
bool writeTemporary(
    const Path& temp, const std::function<bool(const Path&, std::error_code&)>& writer, std::error_code& ec)
{
    bool ok = false;
    try {
        ok = writer(temp, ec);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (!ok && !ec)
        ec = std::make_error_code(std::errc::io_error);
    // With syncs deferred the file is left to the system's write-back.
    if (ok && deferredSyncs == 0)
        ok = syncFile(temp, ec);
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

timespec toTimespec(Clock::time_point when)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    long rest = static_cast<long>(ns % 1'000'000'000);
    if (rest < 0) {
        rest += 1'000'000'000;
        ts.tv_sec -= 1;
    }
    ts.tv_nsec = rest;
    return ts;
}

Clock::time_point fromTimespec(const timespec& ts)
{
    const auto since = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since));
}

// Copies one regular file's bytes, mode and dates to a new file at to (which must not exist).
// A failed copy removes the new file.
bool copyFile(const Path& from, const Path& to, std::error_code& ec)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return fail(ec, errno);
    struct stat st { };
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return fail(ec, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(ec, EINVAL);
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(ec, err);
    }

    int err = 0;
    bool useCopyRange = true;
    off_t copied = 0;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (useCopyRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            // Some file systems refuse the call, or report an early end for files they cannot
            // splice; the plain read-write loop carries on from the same offsets.
            if ((n < 0
                    && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM))
                || (n == 0 && copied < st.st_size)) {
                useCopyRange = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1 << 17);
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0) {
                ssize_t written = 0;
                while (written < n) {
                    const ssize_t w = ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
                    if (w < 0) {
                        if (errno == EINTR)
                            continue;
                        break;
                    }
                    written += w;
                }
                if (written < n) {
                    n = -1;
                }
            }
        }
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        copied += n;
    }
    if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        err = errno;
    if (err == 0) {
        const timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(out, times);
    }
    if (::close(out) != 0 && err == 0)
        err = errno;
    ::close(in);
    if (err != 0) {
        ::unlink(to.c_str());
        return fail(ec, err);
    }
    return true;
}

bool copyLink(const Path& from, const Path& to, std::error_code& ec)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0)
        return fail(ec, errno);
    if (static_cast<std::size_t>(n) >= target.size())
        return fail(ec, ENAMETOOLONG);
    target.resize(static_cast<std::size_t>(n));
    if (::symlink(target.c_str(), to.c_str()) != 0)
        return fail(ec, errno);
    return true;
}

// Copies what is inside the folder from into the new, empty folder to, then gives to the mode and
// dates of from. Files and links are copied, links as links; sockets, pipes and devices are left
// out. On failure the caller removes to.
bool copyTreeInto(const Path& from, const struct stat& fromStat, const Path& to, std::error_code& ec)
{
    DIR* dir = ::opendir(from.c_str());
    if (!dir)
        return fail(ec, errno);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                ok = fail(ec, errno);
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const Path source = from / name;
        const Path destination = to / name;
        struct stat st { };
        if (::lstat(source.c_str(), &st) != 0) {
            ok = fail(ec, errno);
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            ok = ::mkdir(destination.c_str(), 0700) == 0 ? copyTreeInto(source, st, destination, ec) : fail(ec, errno);
        } else if (S_ISREG(st.st_mode)) {
            ok = copyFile(source, destination, ec);
        } else if (S_ISLNK(st.st_mode)) {
            ok = copyLink(source, destination, ec);
        }
        if (!ok)
            break;
    }
    ::closedir(dir);
    if (!ok)
        return false;

    if (::chmod(to.c_str(), fromStat.st_mode & 07777) != 0)
        return fail(ec, errno);
    const timespec times[2] = { fromStat.st_atim, fromStat.st_mtim };
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

// Whether `inner` is `outer` itself or lies somewhere below it.
bool isSameOrInside(const Path& inner, const Path& outer)
{
    const std::string a = normalized(inner).string();
    const std::string b = normalized(outer).string();
    if (a == b)
        return true;
    if (b == "/")
        return true;
    return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
}

} // namespace

bool forEachEntry(
    const Path& folder, std::error_code& ec, const std::function<void(const char* name, EntryType type)>& visit)
{
    ec.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        ec = lastError();
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                ec = lastError();
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const EntryType type = entry->d_type == DT_UNKNOWN ? EntryType::unknown
            : entry->d_type == DT_DIR                      ? EntryType::directory
                                                           : EntryType::other;
        visit(entry->d_name, type);
    }
    ::closedir(dir);
    return !ec;
}

std::vector<Path> listDirectory(const Path& folder, std::error_code& ec)
{
    std::vector<Path> entries;
    if (!forEachEntry(folder, ec, [&](const char* name, EntryType) { entries.push_back(folder / name); }))
        entries.clear();
    return entries;
}

std::vector<Path> listDirectory(const Path& folder)
{
    std::error_code ec;
    return listDirectory(folder, ec);
}

bool isDirectory(const Path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const Path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

bool isSymlink(const Path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool moveNoReplace(const Path& from, const Path& to, std::error_code& ec)
{
    ec.clear();
    if (renameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    const int err = errno;

    if (err == EXDEV) {
        // Another file system: copy, then remove the original. The copy refuses an existing target.
        if (!copyNoReplace(from, to, ec))
            return false;
        std::error_code removeError;
        removeAll(from, removeError);
        return true;
    }
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return fail(ec, err);

    // The file system does not know RENAME_NOREPLACE (or the move itself is invalid, which the
    // fallbacks below report again).
    struct stat st { };
    if (::lstat(from.c_str(), &st) != 0)
        return fail(ec, errno);
    if (!S_ISDIR(st.st_mode)) {
        // A hard link is created only when nothing is at `to`; then the old name goes.
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
            if (::unlink(from.c_str()) != 0) {
                const int unlinkError = errno;
                ::unlink(to.c_str());
                return fail(ec, unlinkError);
            }
            return true;
        }
        if (errno == EEXIST || (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP))
            return fail(ec, errno);
        // No hard links here either: fall through to the checked rename.
    }
    if (sheaf::fs::exists(to))
        return fail(ec, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail(ec, errno);
    return true;
}

bool copyNoReplace(const Path& from, const Path& to, std::error_code& ec)
{
    ec.clear();
    struct stat st { };
    if (::lstat(from.c_str(), &st) != 0)
        return fail(ec, errno);
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, ec);
    if (S_ISLNK(st.st_mode))
        return copyLink(from, to, ec);
    if (!S_ISDIR(st.st_mode))
        return fail(ec, ENOTSUP);

    if (sheaf::fs::exists(to))
        return fail(ec, EEXIST);
    if (isSameOrInside(parentOf(to), from))
        return fail(ec, EINVAL); // a folder cannot be copied into itself
    if (::mkdir(to.c_str(), 0700) != 0)
        return fail(ec, errno); // file_exists when anything is there
    if (!copyTreeInto(from, st, to, ec)) {
        std::error_code ignored;
        std::filesystem::remove_all(to, ignored); // everything below `to` is ours
        return false;
    }
    return true;
}

bool createDirectory(const Path& path, std::error_code& ec)
{
    ec.clear();
    if (::mkdir(path.c_str(), 0777) != 0)
        return fail(ec, errno);
    return true;
}

bool createDirectories(const Path& path, std::error_code& ec)
{
    ec.clear();
    std::filesystem::create_directories(path, ec);
    if (ec)
        return false;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return fail(ec, errno);
    if (!S_ISDIR(st.st_mode))
        return fail(ec, ENOTDIR);
    return true;
}

bool removeAll(const Path& path, std::error_code& ec)
{
    ec.clear();
    if (!sheaf::fs::exists(path))
        return fail(ec, ENOENT);
    std::filesystem::remove_all(path, ec);
    return !ec;
}

bool replaceAtomically(
    const Path& target, const std::function<bool(const Path& temp, std::error_code& ec)>& writer, std::error_code& ec)
{
    ec.clear();
    if (target.filename().empty())
        return fail(ec, EISDIR);
    Path temp;
    if (!createTemporaryFile(target, temp, ec))
        return false;
    adoptAttributes(temp, target);
    if (!writeTemporary(temp, writer, ec))
        return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(ec, err);
    }
    if (deferredSyncs == 0)
        syncFolder(parentOf(target));
    return true;
}

bool writeFileAtomically(const Path& target, const std::string& data, std::error_code& ec)
{
    return replaceAtomically(
        target,
        [&data](const Path& temp, std::error_code& writeError) {
            const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return fail(writeError, errno);
            std::size_t written = 0;
            while (written < data.size()) {
                const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    const int err = errno;
                    ::close(fd);
                    return fail(writeError, err);
                }
                written += static_cast<std::size_t>(n);
            }
            if (::close(fd) != 0)
                return fail(writeError, errno);
            return true;
        },
        ec);
}

bool writeNewFileAtomically(
    const Path& target, const std::function<bool(const Path& temp, std::error_code& ec)>& writer, std::error_code& ec)
{
    ec.clear();
    if (target.filename().empty())
        return fail(ec, EISDIR);
    if (sheaf::fs::exists(target))
        return fail(ec, EEXIST); // fail early, before any work; the link below decides for good
    Path temp;
    if (!createTemporaryFile(target, temp, ec))
        return false;
    if (!writeTemporary(temp, writer, ec))
        return false;
    std::error_code moveError;
    if (!moveNoReplace(temp, target, moveError)) {
        ::unlink(temp.c_str());
        ec = moveError;
        return false;
    }
    if (deferredSyncs == 0)
        syncFolder(parentOf(target));
    return true;
}

std::optional<Clock::time_point> modificationDate(const Path& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return fromTimespec(st.st_mtim);
}

bool setModificationDate(const Path& path, Clock::time_point when, std::error_code& ec)
{
    ec.clear();
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = toTimespec(when);
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(ec, errno);
    return true;
}

std::optional<std::uintmax_t> fileSize(const Path& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

Path normalized(const Path& path)
{
    std::error_code ec;
    Path result = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        std::error_code absoluteError;
        result = std::filesystem::absolute(path, absoluteError).lexically_normal();
        if (absoluteError)
            result = path.lexically_normal();
    }
    // "/a/b/" and "/a/b" name the same entry; keep the form without the trailing separator.
    std::string text = result.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return Path(text);
}

bool isValidItemName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX)
        return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

DeferredSync::DeferredSync()
{
    ++deferredSyncs;
}

DeferredSync::~DeferredSync()
{
    --deferredSyncs;
}

bool syncFileSystem(const Path& path, std::error_code& ec)
{
    ec.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(ec, errno);
    const int err = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == 0 || fail(ec, err);
}

} // namespace sheaf::fs
