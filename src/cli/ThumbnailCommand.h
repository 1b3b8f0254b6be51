#pragma once

// sheaf-cli thumbnail DOCUMENT OUT.png: the picture a document's cell shows, written as a new PNG
// file. No Qt here: the executable runs it itself, without loading any Qt library.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::cli {

constexpr std::string_view thumbnailCommand = "thumbnail";

// Runs thumbnail with its arguments (file names as the bytes given); returns the exit code (0 done,
// 1 failed, 2 usage error). DOCUMENT may be anywhere on disk; an existing OUT.png is never replaced.
int runThumbnailCommand(const std::vector<std::string>& args, std::ostream& err);

} // namespace sheaf::cli
