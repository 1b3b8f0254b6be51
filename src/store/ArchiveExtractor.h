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

#include <filesystem>
#include <functional>
#include <string>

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
