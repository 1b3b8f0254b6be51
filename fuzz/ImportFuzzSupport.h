#pragma once

// A library of this fuzzing process in a temporary folder (removed at exit), the picked file
// beside it, and checks that an import left nothing where it should not.

#include "FuzzSupport.h"

#include "store/PDFFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace importfuzz {

namespace stdfs = std::filesystem;

using fuzzsupport::namesIn;
using fuzzsupport::require;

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
        Library l;
        l.work = fuzzsupport::workFolder("import");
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
