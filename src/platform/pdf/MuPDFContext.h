#pragma once

// Internal to platform/pdf: the MuPDF context of the calling thread. Never include this header
// outside src/platform/pdf.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace sheaf::pdf {

// The calling thread's MuPDF context: a clone of the one process context, made on first use and
// dropped when the thread ends. All clones share the resource store, the allocator and the locks.
// Null only when no context can be made (out of memory); callers then fail as for any MuPDF error.
fz_context* threadContext();

// Where MuPDF's warnings and errors go (kind is "warning" or "error"): nowhere until a sink is set.
// The PDF layer on Qt sends them to its debug category (QT_LOGGING_RULES="sheaf.pdf.debug=true"
// shows them); a program without Qt keeps them quiet.
using MessageSink = void (*)(const char* kind, const char* message);
void setMessageSink(MessageSink sink);

} // namespace sheaf::pdf
