#pragma once

// The user-facing messages of a failed file operation, shared by the browser's alerts and the
// command line: the texts (keys of the localisation lookup) and which failures each one tells.
// No Qt here: the command line's executable, which loads no Qt, prints them too.

#include <system_error>

namespace sheaf::messages {

inline constexpr const char* sameName = "An item with the same name already exists in this location";
inline constexpr const char* generic = "Something went wrong, please try again";

// Whether a file system failure is about the name of the item: it is taken, or the file system
// refuses it. Such a failure is told with sameName; every other one (no permission, a full or
// read-only disk, an input/output error, an item or folder that is not there) with generic.
inline bool isNameFailure(const std::error_code& ec)
{
    return ec == std::errc::file_exists || ec == std::errc::directory_not_empty || ec == std::errc::invalid_argument
        || ec == std::errc::filename_too_long;
}

} // namespace sheaf::messages
