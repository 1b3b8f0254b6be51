#pragma once

// The commands on the signature library: signatures (list), signatures add, signatures rm, and
// sign, which places a stored signature on a page of a document. They draw with Qt's drawing
// library, so they run in sheaf-cli's module (GuiModule.h).

#include <QString>
#include <QStringList>

#include <ostream>

namespace sheaf::cli {

inline constexpr const char* kSignatureUsage = R"(
Signatures (kept in the library's signature folder):
  signatures                  List the stored signatures, a line each: ID<TAB>STROKES<TAB>WxH,
                              WxH the drawing's size in points.
  signatures add STROKE...    Store a new signature drawn with the capture screen's pen (black,
                              15 points wide), a STROKE per argument: its points "X,Y;X,Y;..."
                              in canvas points (origin at the upper left). Prints its ID.
  signatures rm ID            Delete a stored signature.
  sign DOCUMENT ID --page N --at X,Y [--width W]
                              Place the signature ID on page N (from 1) of DOCUMENT (any path),
                              centred at X,Y in page points (origin at the lower left, as search
                              prints them), W points wide as the page is seen (the drawing's own
                              width by default, aspect kept), and save the document.
)";

bool isSignatureCommand(const QString& command);

// Runs a signature command in the module; returns the exit code (0 done, 1 failed, 2 usage error).
int runSignatureCommand(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);

} // namespace sheaf::cli
