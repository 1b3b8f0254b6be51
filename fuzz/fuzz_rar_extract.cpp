// Arbitrary bytes as a RAR archive, extracted into a library folder that already holds a
// document. Whatever the bytes, nothing appears beside that folder, the document is untouched, no
// link or special file is created, a failed extraction leaves the folder as it was (no working
// folder left behind), and progress stays a non-decreasing fraction that ends at 1 on success.

#include "FuzzSupport.h"
#include "store/ArchiveExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace stdfs = std::filesystem;

using namespace fuzzsupport;

namespace {

const std::string documentText = "the user's document";

std::string readText(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const stdfs::path work = workFolder("rar");
    const stdfs::path archive = work / "in.rar";
    const stdfs::path parent = work / "parent";
    const stdfs::path library = parent / "library";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    stdfs::create_directories(library);
    {
        std::ofstream out(library / "Document.pdf", std::ios::binary | std::ios::trunc);
        out << documentText;
    }

    std::vector<double> progress;
    const sheaf::ExtractionResult result
        = sheaf::extractRARArchive(archive, library, [&](double value) { progress.push_back(value); });

    require(namesIn(work) == std::set<std::string> { "in.rar", "parent" }, "nothing beside the parent folder");
    require(namesIn(parent) == std::set<std::string> { "library" }, "nothing beside the library folder");
    require(readText(library / "Document.pdf") == documentText, "the existing document is untouched");
    require(onlyFilesAndFolders(library), "only files and folders are extracted");
    for (const std::string& name : namesIn(library))
        require(name.rfind(".sheaf-extracting-", 0) != 0, "no working folder is left behind");
    if (!result.ok)
        require(namesIn(library) == std::set<std::string> { "Document.pdf" },
            "a failed extraction leaves the folder as it was");
    for (std::size_t i = 0; i < progress.size(); ++i)
        require(progress[i] >= 0.0 && progress[i] <= 1.0 && (i == 0 || progress[i] >= progress[i - 1]),
            "progress is a non-decreasing fraction");
    if (result.ok)
        require(!progress.empty() && progress.back() == 1.0, "progress ends at 1 on success");

    stdfs::remove_all(parent);
    return 0;
}
