// Arbitrary bytes as a ZIP archive, extracted into a fresh folder inside a parent folder, and
// unpacked without its folders into a fresh scratch folder beside it. Whatever the bytes, nothing
// else appears beside them, no link or special file is created, a failed extraction leaves the
// destination empty and no scratch folder, progress stays a non-decreasing fraction that ends at 1
// on success, and both ways agree: they fail together, and on success every file unpacked has the
// path and the bytes of a file extracted, and every file extracted is unpacked.

#include "FuzzSupport.h"
#include "store/ArchiveExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace stdfs = std::filesystem;

using namespace fuzzsupport;

namespace {

std::string readAll(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool isFraction(const std::vector<double>& progress, bool ok)
{
    for (std::size_t i = 0; i < progress.size(); ++i) {
        if (progress[i] < 0.0 || progress[i] > 1.0 || (i > 0 && progress[i] < progress[i - 1]))
            return false;
    }
    return !ok || (!progress.empty() && progress.back() == 1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const stdfs::path work = workFolder("zip");
    const stdfs::path archive = work / "in.zip";
    const stdfs::path parent = work / "parent";
    const stdfs::path destination = parent / "out";
    const stdfs::path scratch = parent / "scr"; // as long a path as the destination's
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
    require(isFraction(progress, result.ok), "progress is a non-decreasing fraction, 1 at the end");

    std::map<std::string, std::string> unpacked; // path inside the destination -> bytes
    std::size_t count = 0;
    bool inScratch = true;
    progress.clear();
    const sheaf::ExtractionResult flat = sheaf::unpackZIPFiles(
        archive, scratch,
        [&](const sheaf::UnpackedFile& file) {
            std::string path;
            for (const std::string& component : file.path)
                path += (path.empty() ? "" : "/") + component;
            inScratch = inScratch && file.location.parent_path() == scratch && file.index == count++;
            unpacked[path] = readAll(file.location);
            return std::string();
        },
        [&](double value) { progress.push_back(value); });

    require(inScratch, "unpacked files lie directly in the scratch folder and come in order");
    require(flat.ok == result.ok, "unpacking and extracting fail together");
    require(isFraction(progress, flat.ok), "unpacking progress is a non-decreasing fraction, 1 at the end");
    if (!flat.ok) {
        require(!stdfs::exists(scratch), "a failed unpacking removes the scratch folder");
    } else {
        require(onlyFilesAndFolders(scratch), "only files are unpacked");
        std::map<std::string, std::string> extracted;
        std::error_code ec;
        for (auto it = stdfs::recursive_directory_iterator(destination, ec);
             !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file())
                extracted[it->path().lexically_relative(destination).native()] = readAll(it->path());
        }
        require(unpacked == extracted, "every file unpacked is a file extracted, same path, same bytes");
    }
    const std::set<std::string> expected
        = flat.ok ? std::set<std::string> { "out", "scr" } : std::set<std::string> { "out" };
    require(namesIn(parent) == expected, "nothing beside the destination and the scratch folder");

    stdfs::remove_all(parent);
    return 0;
}
