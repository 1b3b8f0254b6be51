#pragma once

// The commands of sheaf-cli that bring files into the library and draw the cells' pictures:
// import (files from anywhere on disk), extract (an archive inside the library) and thumbnail.

#include <QString>
#include <QStringList>

#include <ostream>

namespace sheaf {
class PDFFileManager;
}

namespace sheaf::cli {

// import and extract, which work on the library.
bool isImportCommand(const QString& command);
// thumbnail, which needs no library: run before the library is opened.
bool isLibraryFreeCommand(const QString& command);

// Runs an import command against the library of manager; returns the exit code (0 done, 1 failed,
// 2 usage error).
int runImportCommand(
    const QString& command, const QStringList& args, PDFFileManager& manager, std::ostream& out, std::ostream& err);

int runLibraryFreeCommand(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);

// The lines of the usage text that describe these commands.
extern const char* const kImportUsage;

} // namespace sheaf::cli
