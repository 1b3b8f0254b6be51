#pragma once

// What the fuzz targets share: invariant checks, folder inspection, a work folder of this process
// in the temporary directory and the input written to a file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzsupport {

namespace stdfs = std::filesystem;

inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline std::set<std::string> namesIn(const stdfs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = stdfs::directory_iterator(folder, ec); !ec && it != stdfs::directory_iterator(); it.increment(ec))
        names.insert(it->path().filename().native());
    return names;
}

// Only files and folders below folder; links are not followed.
inline bool onlyFilesAndFolders(const stdfs::path& folder)
{
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(folder, ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st { };
        if (::lstat(it->path().c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            return false;
    }
    return !ec;
}

// A folder of this process in the temporary directory, made on first use and removed at exit.
// Its name is kept in a plain buffer so that the exit handler never sees a destroyed object.
inline stdfs::path workFolder(const char* tag)
{
    static char workPath[4096];
    if (!workPath[0]) {
        const std::string pattern = (stdfs::temp_directory_path() / (std::string("sheaf-fuzz-") + tag + "-XXXXXX")).native();
        require(pattern.size() < sizeof workPath, "the temporary directory's path is short enough");
        pattern.copy(workPath, pattern.size());
        require(::mkdtemp(workPath) != nullptr, "a work folder can be made");
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(workPath, ec);
        });
    }
    return workPath;
}

// Writes the input to a fresh file of the work folder; empty path on failure. The caller removes it.
inline std::string writeInput(const char* tag, const std::uint8_t* data, std::size_t size)
{
    std::string path = (workFolder(tag) / "input.XXXXXX").native();
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written < size) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

} // namespace fuzzsupport
