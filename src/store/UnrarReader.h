#pragma once

// The RAR archive reader: a narrow layer over libunrar. Only standard types cross it, so that the
// library's own header (which defines HANDLE, UINT, CALLBACK, ... as macros) stays inside
// UnrarReader.cpp. Calls into the library are serialised process-wide.

#include <cstdint>
#include <functional>
#include <string>

namespace sheaf::unrar {

struct Outcome {
    bool ok = false;
    std::string error; // why it failed, for logs
    std::uint64_t unpackedBytes = 0; // scanArchive: declared size of the entries extractArchive writes
};

// Reads every header of the archive without writing anything. Fails on an archive that cannot be
// opened or is damaged, on encrypted headers or data (no password is ever asked for), on a
// volume of a multi-volume set that is not the first or whose next volume is missing, and on an
// entry that needs an unreasonable dictionary.
Outcome scanArchive(const std::string& archive);

// Extracts every entry except symbolic links, hard links and junctions (which are skipped) under
// folder, which the library is given as its destination folder and confines entry names to. The
// library replaces existing files and follows existing links under folder: pass a fresh, empty
// folder. processed receives the number of bytes unpacked since its last call; cancelled is polled
// between data blocks. Fails on the same conditions as scanArchive and on any data, checksum or
// write error; what was written under folder is then left for the caller to remove.
Outcome extractArchive(const std::string& archive, const std::string& folder,
    const std::function<void(std::uint64_t)>& processed, const std::function<bool()>& cancelled);

} // namespace sheaf::unrar
