#pragma once

// A MuPDF context of a thread's own, for threads that draw many documents side by side.
//
// The PDF layer normally works on each thread with a clone of one process context: clones share the
// resource store, the font library, the glyph cache and their locks (every allocation inside MuPDF
// takes one of them), so that a document opened on one thread can be used on another. Two threads
// that each draw documents of their own then wait for one another most of the time. While a
// PrivatePDFContextScope lives, the PDF layer on the thread that made it works with a context that
// shares nothing with any other: its own store, fonts, glyph cache and no locks at all.
//
// Every document opened under the scope must be closed before the scope ends, on the same thread,
// and no document opened elsewhere may be used under it. The context is made on the first scope of
// a thread and kept, with what its store holds, until the thread ends.

namespace sheaf::pdf {

class PrivatePDFContextScope {
public:
    PrivatePDFContextScope();
    ~PrivatePDFContextScope();
    PrivatePDFContextScope(const PrivatePDFContextScope&) = delete;
    PrivatePDFContextScope& operator=(const PrivatePDFContextScope&) = delete;
};

} // namespace sheaf::pdf
