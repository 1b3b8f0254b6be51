#pragma once

// Extraction of ZIP and RAR archives into a folder. Synchronous and free of interface code: run it
// on a worker thread. Progress and cancellation callbacks are called on the extracting thread.
//
// Whatever an archive holds, nothing is written outside the destination, no existing file is
// replaced, and symbolic and hard links are never created (link entries are skipped). A failed,
// cancelled or interrupted extraction (damaged, truncated, encrypted or incomplete multi-volume
// archive, a checksum or size mismatch, a full disk) leaves the destination holding nothing of
// the archive. Entry names become valid UTF-8: names that are not UTF-8 are read as DOS code
// page 437, and control characters become "_".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sheaf {

struct ExtractionResult {
    bool ok = false;
    std::string error; // human-readable, for logs; empty on success
};

// Extracts a ZIP archive into destination, keeping the archive's folders. destination is a fresh
// scratch folder: it must not exist yet (its parent must; it is created and, on failure, removed)
// or be an empty folder (on failure it is emptied again). A later entry whose path is already
// taken gets a free name "name - n.ext".
// progress receives the fraction of the archive's bytes written, in [0, 1], never decreasing, and
// 1 on success. cancelled is polled; returning true stops the extraction, which then fails.
ExtractionResult extractZIPArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled = {});

constexpr std::size_t unpackedHeadSize = 1024;

// A file of a ZIP archive, unpacked by unpackZIPFiles().
struct UnpackedFile {
    std::size_t index = 0; // its place among the archive's files, from 0, in archive order
    // Where extractZIPArchive() would put it, relative to the destination: its folders, then its
    // (free) name; every component displayable UTF-8.
    std::vector<std::string> path;
    std::filesystem::path location; // the file that holds its bytes, inside the scratch folder
    // The file, open for writing while onFile runs and closed afterwards (for instance to start
    // writing it to disk).
    int descriptor = -1;
    std::uint64_t size = 0;
    std::string head; // its first bytes (at most unpackedHeadSize), to tell what it holds
};

// Unpacks the files of a ZIP archive without making its folders, for callers that lay the files
// out their own way: each file goes to a new file of its own directly inside scratch, a folder
// that must not exist yet (its parent must). The checks, the refusals and the paths given to the
// files are those of extractZIPArchive(). onFile is called for each file once its bytes are
// complete and verified, one file at a time, in archive order, on a thread of the extraction's own
// (while the calling thread goes on with the next entries); it may move or remove the file, and a
// non-empty return value stops the extraction with that error. On failure the scratch folder is
// removed with everything in it; on success it stays, holding what onFile left, for the caller to
// remove.
ExtractionResult unpackZIPFiles(const std::filesystem::path& archive, const std::filesystem::path& scratch,
    const std::function<std::string(const UnpackedFile&)>& onFile, const std::function<void(double)>& progress,
    const std::function<bool()>& cancelled = {});

// Extracts a RAR archive into destinationFolder (an existing folder, usually the archive's own),
// keeping the archive's folder structure: the archive's folders merge with existing folders of the
// same name, and extraction fails when any file of the archive (or a folder of it, against a file
// or link) would land on something that exists. Entries are first unpacked into a hidden folder
// inside stagingParent (destinationFolder when empty; pass a folder outside the library on the same
// file system so that an interrupted extraction leaves nothing in a listed folder) and moved into
// place only when the whole archive unpacked correctly; a failure removes every item this
// extraction placed there.
ExtractionResult extractRARArchive(const std::filesystem::path& archive, const std::filesystem::path& destinationFolder,
    const std::function<void(double)>& progress, const std::function<bool()>& cancelled = {},
    const std::filesystem::path& stagingParent = {});

} // namespace sheaf
