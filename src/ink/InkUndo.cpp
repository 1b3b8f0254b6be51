/*
 * Undo actions that reverse themselves. Each closure, when the undo manager runs it, applies its
 * change and registers the opposite action, so undo and redo alternate without limit. The closures
 * hold the annotation by shared_ptr, which keeps it alive while only the undo stack refers to it.
 * Removal and addition register each other, while the bounds and restore actions register
 * themselves with their arguments swapped.
 */
#include "ink/InkUndo.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

namespace sheaf::ink {

void registerRemovalUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation)
{
    undoManager->registerUndo(page, [undoManager, page, annotation] {
        page->removeAnnotation(annotation);
        registerAdditionUndo(undoManager, page, annotation);
    });
}

void registerAdditionUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation)
{
    undoManager->registerUndo(page, [undoManager, page, annotation] {
        page->addAnnotation(annotation);
        registerRemovalUndo(undoManager, page, annotation);
    });
}

void registerBoundsUndo(UndoManager* undoManager, PDFPage* page, const std::shared_ptr<PDFAnnotation>& annotation,
    const QRectF& to, const QRectF& from)
{
    // page is not captured: the opposite action is registered with the page the annotation is on
    // when this runs, and with none when it is on no page.
    undoManager->registerUndo(page, [undoManager, annotation, to, from] {
        annotation->setBounds(to);
        if (PDFPage* now = annotation->page())
            registerBoundsUndo(undoManager, now, annotation, from, to);
    });
}

void registerRestoreUndo(UndoManager* undoManager, std::shared_ptr<const ErasedAnnotation> change, bool asUndo)
{
    PDFPage* page = change->page;
    undoManager->registerUndo(page, [undoManager, change, asUndo] {
        const ErasedAnnotation& c = *change;
        const auto& annotation = c.annotation;
        // Before the gesture the annotation was on its page, with or without paths (a placed
        // signature has none); after it, on the page only when the erase left something of it.
        const bool onPage = asUndo || c.erasedOnPage;
        // An annotation already on that page is not added a second time.
        if (onPage && annotation->page() != c.page)
            c.page->addAnnotation(annotation);
        annotation->setBezierPaths(asUndo ? c.originalPaths : c.erasedPaths);
        // The bounds are the same in both directions; only the paths differ.
        annotation->setBounds(c.bounds);
        if (!onPage && annotation->page())
            annotation->page()->removeAnnotation(annotation);
        registerRestoreUndo(undoManager, change, !asUndo);
    });
}

} // namespace sheaf::ink
