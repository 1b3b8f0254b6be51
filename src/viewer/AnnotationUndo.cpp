#include "viewer/AnnotationUndo.h"

namespace sheaf {

void addAnnotationWithUndo(PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager)
{
    if (!annotation)
        return;
    page.addAnnotation(annotation);
    if (!undoManager)
        return;
    PDFPage* target = &page;
    undoManager->registerUndo(target, [target, annotation, undoManager] {
        // Taken from the page it is on by then: a placed signature may have been dragged to another.
        PDFPage* current = annotation->page() ? annotation->page() : target;
        removeAnnotationWithUndo(*current, annotation, undoManager);
    });
}

void removeAnnotationWithUndo(PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation, UndoManager* undoManager)
{
    if (!annotation)
        return;
    page.removeAnnotation(annotation);
    if (!undoManager)
        return;
    PDFPage* target = &page;
    undoManager->registerUndo(
        target, [target, annotation, undoManager] { addAnnotationWithUndo(*target, annotation, undoManager); });
}

} // namespace sheaf
