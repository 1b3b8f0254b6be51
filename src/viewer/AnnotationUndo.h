#pragma once

// The add/remove undo cycle of annotation edits. Adding an annotation to a page registers, with the
// page as target, an action that removes it again; that removal registers adding it back, and so
// on, so undo and redo alternate on the same annotation object without limit. Removing works the
// same way in the other direction. The text markup, the ink engine and signature placement record
// their edits through these two functions.

#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

#include <memory>

namespace sheaf {

// Adds annotation on top of page and registers its removal with undoManager (when given).
void addAnnotationWithUndo(PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager);
// Removes annotation from page and registers putting it back with undoManager (when given).
void removeAnnotationWithUndo(
    PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager);

} // namespace sheaf
