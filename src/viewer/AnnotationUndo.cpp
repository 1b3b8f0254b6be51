/*
 * Each edit is made on the page and then registers the opposite call as its undo. The page is
 * captured by pointer, so it must outlive the undo entry.
 */
#include "viewer/AnnotationUndo.h"

namespace sheaf {

void addAnnotationWithUndo(PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager)
{
    // A null annotation changes nothing and registers no undo.
    if (!annotation)
        return;
    page.addAnnotation(annotation);
    if (undoManager) {
        PDFPage* target = &page;
        undoManager->registerUndo(
            target, [target, annotation, undoManager] { removeAnnotationWithUndo(*target, annotation, undoManager); });
    }
}

void removeAnnotationWithUndo(PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager)
{
    if (!annotation)
        return;
    page.removeAnnotation(annotation);
    if (undoManager) {
        PDFPage* target = &page;
        undoManager->registerUndo(
            target, [target, annotation, undoManager] { addAnnotationWithUndo(*target, annotation, undoManager); });
    }
}

} // namespace sheaf
