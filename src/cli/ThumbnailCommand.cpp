#include "cli/ThumbnailCommand.h"

#include "cli/CliMessages.h"
#include "platform/pdf/PDFThumbnail.h"
#include "store/ThumbnailSize.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sheaf::cli {

namespace {

// A path given on the command line made absolute: relative to the working folder, "." and ".."
// taken by name (as the path reads, no link followed), no trailing slash. Empty stays empty.
std::filesystem::path absolutePath(const std::string& given)
{
    if (given.empty())
        return {};
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(given, ec);
    if (ec)
        return given;
    std::string normal = path.lexically_normal().native();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool writeAll(int fd, const std::vector<unsigned char>& data)
{
    for (std::size_t written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

std::error_code lastError()
{
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

// Without unnamed files (or /proc to link them through): a temporary file of its own in the same
// folder, synced, then given the name without replacing anything there.
bool writeThroughTemporary(
    const std::filesystem::path& path, const std::vector<unsigned char>& data, std::error_code& ec)
{
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".sheaf-%08x.tmp", unsigned(random()));
        temp = (path.parent_path() / name).native();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            ec = lastError();
            return false;
        }
    }
    if (fd < 0) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    bool done = writeAll(fd, data) && ::fsync(fd) == 0;
    if (!done)
        ec = lastError();
    ::close(fd);
    if (done) {
        done = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && (errno == EINVAL || errno == ENOSYS)) {
            // No renaming without replacing on this file system: a link never replaces either.
            done = ::link(temp.c_str(), path.c_str()) == 0;
        }
        if (!done)
            ec = lastError();
    }
    ::unlink(temp.c_str()); // gone after a rename; the extra name after a link
    return done;
}

// Writes a new file at path: the bytes go into an unnamed file in its folder, linked in under the
// name once complete and never over anything already there (a taken name fails with file_exists).
bool writeNewFile(const std::filesystem::path& path, const std::vector<unsigned char>& data, std::error_code& ec)
{
    ec.clear();
    if (path.filename().empty()) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    errno = 0;
    const int fd = ::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        bool done = writeAll(fd, data);
        if (done) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }
        if (!done)
            ec = lastError();
        ::close(fd);
        if (done || ec != std::errc::no_such_file_or_directory)
            return done;
        ec.clear();
    }
    return writeThroughTemporary(path, data, ec);
}

} // namespace

int runThumbnailCommand(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 2)
        return usageError(err, "thumbnail takes a document and an output file");
    const std::filesystem::path document = absolutePath(args[0]);
    const std::filesystem::path output = absolutePath(args[1]);
    struct stat st { };
    if (!output.empty() && ::lstat(output.c_str(), &st) == 0)
        return fail(err, messages::sameName);
    const RGBPixels picture
        = renderFirstPageFitted(document, thumbnailsize::pointWidth, thumbnailsize::pointHeight, thumbnailsize::scale);
    if (picture.isNull()) {
        err << "sheaf-cli: cannot draw " << args[0] << "\n";
        return failed;
    }
    const std::vector<unsigned char> png = encodePNG(picture);
    std::error_code ec;
    if (png.empty() || !writeNewFile(output, png, ec))
        return fail(err, messages::isNameFailure(ec) ? messages::sameName : messages::generic);
    return ok;
}

} // namespace sheaf::cli
