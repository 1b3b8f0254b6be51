/*
 * Checks that the path names a regular file, then collects every match that findTextInFile reports
 * into one block of text. That block is printed, followed by the count, only after the document
 * has been read, so a document that cannot be read prints no partial lines on out.
 */
#include "cli/SearchCommand.h"

#include "cli/CliMessages.h"
#include "platform/pdf/PDFTextSearch.h"

#include <cstdio>
#include <sys/stat.h>

namespace sheaf::cli {

namespace {

// A number with at most two decimals, trailing zeros dropped ("72", "695.5", "0").
void appendNumber(std::string& out, double value)
{
    char text[64];
    // Two fixed decimals first, then trimming: 72.00 becomes "72", 695.50 becomes "695.5" and 0.00
    // becomes "0".
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number(text);
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0')
            number.pop_back();
        if (number.back() == '.')
            number.pop_back();
    }
    // A small negative value such as -0.001 prints as "-0.00" and trims to "-0", which is shown as
    // "0".
    out += number == "-0" ? "0" : number;
}

} // namespace

int runSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return usageError(err, "search takes a document and a text");
    const std::string& path = args[0];
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        err << "sheaf-cli: no such file: " << path << "\n";
        return failed;
    }
    std::string lines;
    std::size_t count = 0;
    const bool read = findTextInFile(path, args[1], [&](const PDFTextMatch& match) {
        // The printed page counts from 1, so the match's page index gets one added.
        lines += std::to_string(match.page + 1);
        lines += '\t';
        appendNumber(lines, match.x);
        lines += ',';
        appendNumber(lines, match.y);
        lines += ',';
        appendNumber(lines, match.width);
        lines += ',';
        appendNumber(lines, match.height);
        lines += '\n';
        ++count;
    });
    if (!read) {
        err << "sheaf-cli: not a readable PDF document: " << path << "\n";
        return failed;
    }
    out << lines << count << " matches\n";
    return ok;
}

} // namespace sheaf::cli
