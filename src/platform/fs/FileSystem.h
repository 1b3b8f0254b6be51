#pragma once

// The file system as the library uses it. Nothing here ever replaces an existing file or folder:
// moves, renames and copies refuse an existing target with std::errc::file_exists, and document
// writes go through a temporary file in the target's folder that is synced and renamed into place.
// Errors are std::error_code values carrying the system's errno.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sheaf::fs {

using Path = std::filesystem::path;
using Clock = std::chrono::system_clock;

// The entries directly inside a folder, in the order the file system lists them ("." and ".."
// left out, hidden entries kept). An unreadable folder sets ec and gives no entries.
std::vector<Path> listDirectory(const Path& folder, std::error_code& ec);
std::vector<Path> listDirectory(const Path& folder);

// An entry's type as its folder records it; unknown on file systems that keep none (ask
// isDirectory then). A symbolic link is `other`, as lstat would tell.
enum class EntryType { unknown, directory, other };
// Calls visit(name, type) for each entry directly inside folder, in listDirectory's order, without
// a status read or a path made per entry. An unreadable folder, or a read failing part-way, sets
// ec (entries already visited stay visited) and returns false.
bool forEachEntry(
    const Path& folder, std::error_code& ec, const std::function<void(const char* name, EntryType type)>& visit);

// Whether a folder is at path. A symbolic link is never followed: a link to a folder is no folder.
bool isDirectory(const Path& path);
// Whether anything is at path, a broken symbolic link included.
bool exists(const Path& path);
bool isSymlink(const Path& path);

// Moves from to to. Fails with file_exists when anything is at `to`; never replaces. Uses
// renameat2(RENAME_NOREPLACE), falling back to link-and-unlink for files where the file system
// does not support it. Across file systems the item is copied (as copyNoReplace) and the original
// removed once the copy is complete.
bool moveNoReplace(const Path& from, const Path& to, std::error_code& ec);

// Copies a file or a whole folder tree. Fails with file_exists when anything is at `to`.
// Symbolic links inside a copied folder are copied as links, never followed. A failed copy
// removes what it wrote.
bool copyNoReplace(const Path& from, const Path& to, std::error_code& ec);

// Creates one folder (no intermediate folders). Fails with file_exists when anything is there.
bool createDirectory(const Path& path, std::error_code& ec);
// Creates a folder with its intermediate folders; succeeds when the folder already exists.
bool createDirectories(const Path& path, std::error_code& ec);

// Removes a file, link or whole folder tree (links are removed, never followed). Fails with
// no_such_file_or_directory when nothing is there.
bool removeAll(const Path& path, std::error_code& ec);

// Replaces (or creates) the file at target with what writer produces. writer receives the path
// of a fresh temporary file in target's folder and returns false (setting ec) on failure. The
// temporary file is synced, renamed over target, and the folder synced. On any failure the
// temporary file is removed and target is left as it was.
bool replaceAtomically(
    const Path& target, const std::function<bool(const Path& temp, std::error_code& ec)>& writer, std::error_code& ec);
bool writeFileAtomically(const Path& target, const std::string& data, std::error_code& ec);

// Writes a new file; fails with file_exists when anything is at target (the data is first
// written to a temporary file, synced, then linked into place without replacing).
bool writeNewFileAtomically(
    const Path& target, const std::function<bool(const Path& temp, std::error_code& ec)>& writer, std::error_code& ec);

// While an object of this class lives, the atomic writes made on its thread (replaceAtomically,
// writeFileAtomically, writeNewFileAtomically) leave the new file and its folder to the system's
// write-back instead of syncing each: for work that writes many new files and then makes them
// durable all at once with syncFileSystem before it reports them. Nothing else changes: a write
// still never replaces what it must not, and a target appears only once its file is complete.
class DeferredSync {
public:
    DeferredSync();
    ~DeferredSync();
    DeferredSync(const DeferredSync&) = delete;
    DeferredSync& operator=(const DeferredSync&) = delete;
};

// Flushes to disk everything written so far to the file system that holds path (files, folders
// and names): one call for the many files of one piece of work.
bool syncFileSystem(const Path& path, std::error_code& ec);

// The content-modification date (mtime) of an entry, without following a final link.
std::optional<Clock::time_point> modificationDate(const Path& path);
// Sets the modification date of an entry (without following a final link).
bool setModificationDate(const Path& path, Clock::time_point when, std::error_code& ec);

// Size in bytes of a regular file.
std::optional<std::uintmax_t> fileSize(const Path& path);

// The path with "." and ".." removed and symbolic links resolved as far as they exist.
Path normalized(const Path& path);

// Whether a name typed by a user may become one path component: not empty, not "." or "..",
// no "/" and no NUL byte, and within the file system's limit of 255 bytes.
bool isValidItemName(const std::string& name);

} // namespace sheaf::fs
