#pragma once

// What the archive fuzz targets share: invariant checks, folder inspection and a work folder of
// this process in the temporary directory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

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
    for (const auto& entry : stdfs::directory_iterator(folder))
        names.insert(entry.path().filename().native());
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

} // namespace fuzzsupport
