#pragma once

// The undo actions of the ink engine. Each action registers its opposite when it runs, so undo
// and redo alternate without limit; the page is the actions' target.

#include <QPainterPath>
#include <QRectF>

#include <memory>
#include <vector>

namespace sheaf {

class PDFAnnotation;
class PDFPage;
class UndoManager;

namespace ink {

// Undoing removes the annotation from page (and registers putting it back).
void registerRemovalUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation);
// Undoing puts the annotation back on page (and registers removing it again).
void registerAdditionUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation);

// Undoing sets the annotation's bounds to `to` (and registers setting them to `from`).
void registerBoundsUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation,
    const QRectF& to, const QRectF& from);

// A pixel-erase gesture's change to one annotation: its state before (on page, with paths and
// bounds) and after (erased paths; whether it was still on the page).
struct ErasedAnnotation {
    PDFPage* page = nullptr;
    std::shared_ptr<PDFAnnotation> annotation;
    std::vector<QPainterPath> originalPaths;
    QRectF bounds;
    std::vector<QPainterPath> erasedPaths;
    bool erasedOnPage = true;
};
// Undoing restores the state before (asUndo) or after (redo) the gesture, and registers the other.
void registerRestoreUndo(UndoManager* undoManager, std::shared_ptr<const ErasedAnnotation> change, bool asUndo);

} // namespace ink
} // namespace sheaf
