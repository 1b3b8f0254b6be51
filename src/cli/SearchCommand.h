#pragma once

// sheaf-cli search DOCUMENT TEXT: every match of TEXT in the document, found as the viewer finds
// it. No Qt here: the executable runs it itself, without loading any Qt library.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::cli {

constexpr std::string_view searchCommand = "search";

// Runs search with its arguments (the document's path and the text, as the bytes given); prints a
// line per match, PAGE<TAB>x,y,w,h (page from 1, bounds in page points), then "N matches". Returns
// the exit code (0 done, 1 failed, 2 usage error).
int runSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sheaf::cli
