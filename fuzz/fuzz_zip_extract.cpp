// Arbitrary bytes as a ZIP archive, extracted into a fresh folder inside a parent folder. Whatever
// the bytes, nothing appears beside the destination, no link or special file is created, a failed
// extraction leaves the destination empty, and progress stays a non-decreasing fraction that ends
// at 1 on success.

#include "FuzzSupport.h"
#include "store/ArchiveExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace stdfs = std::filesystem;

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const stdfs::path work = workFolder("zip");
    const stdfs::path archive = work / "in.zip";
    const stdfs::path parent = work / "parent";
    const stdfs::path destination = parent / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    stdfs::create_directories(destination);

    std::vector<double> progress;
    const sheaf::ExtractionResult result
        = sheaf::extractZIPArchive(archive, destination, [&](double value) { progress.push_back(value); });

    require(namesIn(work) == std::set<std::string> { "in.zip", "parent" }, "nothing beside the parent folder");
    require(namesIn(parent) == std::set<std::string> { "out" }, "nothing beside the destination");
    require(onlyFilesAndFolders(destination), "only files and folders are extracted");
    if (!result.ok)
        require(namesIn(destination).empty(), "a failed extraction leaves the destination empty");
    for (std::size_t i = 0; i < progress.size(); ++i)
        require(progress[i] >= 0.0 && progress[i] <= 1.0 && (i == 0 || progress[i] >= progress[i - 1]),
            "progress is a non-decreasing fraction");
    if (result.ok)
        require(!progress.empty() && progress.back() == 1.0, "progress ends at 1 on success");

    stdfs::remove_all(parent);
    return 0;
}
