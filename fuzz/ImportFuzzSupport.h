#pragma once

// A library of this fuzzing process in a temporary folder (removed at exit), the picked file
// beside it, and checks that an import left nothing where it should not.

#include "store/PDFFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace importfuzz {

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

// The work folder's path lives in a plain buffer so that the exit handler sees no destroyed object.
inline char workPath[4096];

struct Library {
    stdfs::path work;
    stdfs::path home;
    stdfs::path root;
    stdfs::path picked;
    std::unique_ptr<sheaf::PDFFileManager> manager;
};

// Made on first use: a QCoreApplication (image plugins), the folders and the file manager.
inline Library& library(const char* pickedName)
{
    static Library instance = [pickedName] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
        const std::string pattern = (stdfs::temp_directory_path() / "sheaf-fuzz-import-XXXXXX").native();
        require(pattern.size() < sizeof workPath, "the temporary directory's path is short enough");
        pattern.copy(workPath, pattern.size());
        require(::mkdtemp(workPath) != nullptr, "a work folder can be made");
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(workPath, ec);
        });
        Library l;
        l.work = workPath;
        l.home = l.work / "home";
        l.picked = l.work / pickedName;
        stdfs::create_directories(l.home);
        l.manager = std::make_unique<sheaf::PDFFileManager>(QString::fromStdString(l.home.native()), nullptr);
        require(l.manager->userRoot().has_value(), "the library is laid out");
        l.root = l.home / "Documents";
        return l;
    }();
    return instance;
}

inline void writePicked(const Library& l, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(l.picked, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Nothing but the library and the picked file in the work folder, nothing but the library's own
// folders in its home.
inline void requireNothingOutside(const Library& l)
{
    require(namesIn(l.work) == std::set<std::string> { "home", l.picked.filename().native() },
        "nothing appears beside the library");
    for (const std::string& name : namesIn(l.home))
        require(name == "Documents" || name == "VelaApps-Reserved-30-Days-Deleted-Files",
            "nothing appears beside the library's folders");
}

inline void emptyRoot(const Library& l)
{
    for (const std::string& name : namesIn(l.root)) {
        std::error_code ec;
        stdfs::remove_all(l.root / name, ec);
    }
}

} // namespace importfuzz
