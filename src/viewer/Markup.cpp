/*
 * Maps markup tools to subtypes and colours, and builds annotations from a single line's bounds
 * and quadrilateral. Toggling works per page: markupCoversLine tests each written annotation of
 * the subtype, and every add or remove goes through the undo helpers. A selection is toggled line
 * by line, and each line decides on its own.
 */
#include "viewer/Markup.h"

#include "viewer/AnnotationUndo.h"

#include <algorithm>
#include <vector>

namespace sheaf {

std::optional<QString> markupSubtype(Tools tool)
{
    switch (tool) {
    case Tools::highlight:
        return QString(PDFAnnotationSubtype::highlight);
    case Tools::underline:
        return QString(PDFAnnotationSubtype::underline);
    case Tools::strikethrough:
        return QString(PDFAnnotationSubtype::strikeOut);
    default:
        return std::nullopt;
    }
}

std::optional<Tools> markupTool(const QString& subtype)
{
    for (Tools tool : { Tools::highlight, Tools::underline, Tools::strikethrough }) {
        // Each of the three tools listed has a subtype, so the optional holds a value here.
        const QString own = *markupSubtype(tool);
        // A subtype given without its leading slash matches too.
        if (subtype == own || QLatin1Char('/') + subtype == own)
            return tool;
    }
    return std::nullopt;
}

std::optional<QColor> colour(const QString& subtype)
{
    // Checked first, so markupColor is only asked about the three markup subtypes.
    if (!markupTool(subtype))
        return std::nullopt;
    return markupColor(subtype);
}

std::shared_ptr<PDFAnnotation> makeMarkupAnnotation(const QString& subtype, const PDFSelection& line, PDFPage& page)
{
    const auto color = colour(subtype);
    const QRectF bounds = line.boundsForPage(&page);
    if (!color || bounds.isEmpty())
        return nullptr;
    auto annotation = std::make_shared<PDFAnnotation>(bounds, subtype);
    annotation->setColor(*color);
    // Text that reads left to right across the page is the annotation's plain form (its bounds);
    // any other direction gets a quadrilateral whose corners follow the text.
    const QPolygonF quad = line.quadrilateralForPage(&page);
    const QPolygonF plain({ QPointF(bounds.left(), bounds.bottom()), QPointF(bounds.right(), bounds.bottom()),
        QPointF(bounds.left(), bounds.top()), QPointF(bounds.right(), bounds.top()) });
    if (quad.size() == 4 && quad != plain)
        annotation->setQuadrilateralPoints({ quad.translated(-bounds.topLeft()) });
    return annotation;
}

bool markupCoversLine(const PDFAnnotation& annotation, const QRectF& lineBox, bool horizontalText)
{
    std::vector<QRectF> parts;
    const QRectF bounds = annotation.bounds().normalized();
    if (annotation.quadrilateralPoints().empty()) {
        parts.push_back(bounds);
    } else {
        for (const QPolygonF& quad : annotation.quadrilateralPoints())
            parts.push_back(quad.boundingRect().translated(bounds.topLeft()));
    }
    for (const QRectF& part : parts) {
        const QRectF overlap = part.intersected(lineBox);
        // Written as negated > tests, so a zero-size or NaN overlap is skipped; touching edges
        // give a width or height of 0.
        if (!(overlap.width() > 0) || !(overlap.height() > 0))
            continue;
        const double across = horizontalText ? overlap.height() : overlap.width();
        const double own = horizontalText ? part.height() : part.width();
        const double line = horizontalText ? lineBox.height() : lineBox.width();
        // Example: a 12 pt line and a 10 pt quadrilateral that overlap 4 pt across give 4 < 5,
        // which does not cover; an overlap of 6 pt would cover.
        if (across >= 0.5 * std::min(own, line))
            return true;
    }
    return false;
}

bool toggleMarkup(const QString& subtype, const PDFSelection& line, UndoManager* undoManager)
{
    if (!markupTool(subtype))
        return false;
    bool changed = false;
    for (PDFPage* page : line.pages()) {
        if (!page)
            continue;
        const QRectF box = line.boundsForPage(page);
        if (box.isEmpty())
            continue;
        const QPolygonF quad = line.quadrilateralForPage(page);
        // Across the text is the direction from the lower left corner to the upper left one.
        const bool horizontalText
            = quad.size() != 4 || std::abs(quad[0].y() - quad[2].y()) >= std::abs(quad[0].x() - quad[2].x());
        std::vector<std::shared_ptr<PDFAnnotation>> existing;
        for (const auto& annotation : page->annotations()) {
            // Annotations that are not written to the file, such as drag previews, are ignored, so
            // they are never toggled off.
            if (annotation->isWrittenToFile() && isAnnotationOfSubtype(*annotation, subtype)
                && markupCoversLine(*annotation, box, horizontalText))
                existing.push_back(annotation);
        }
        // Removal wins: a page with covering markup gets nothing added on this call.
        if (!existing.empty()) {
            for (const auto& annotation : existing)
                removeAnnotationWithUndo(*page, annotation, undoManager);
            changed = true;
            continue;
        }
        if (auto annotation = makeMarkupAnnotation(subtype, line, *page)) {
            addAnnotationWithUndo(*page, annotation, undoManager);
            changed = true;
        }
    }
    return changed;
}

bool toggleMarkupOfSelection(const QString& subtype, const PDFSelection& selection, UndoManager* undoManager)
{
    bool changed = false;
    for (const PDFSelection& line : selection.selectionsByLine())
        changed = toggleMarkup(subtype, line, undoManager) || changed;
    return changed;
}

} // namespace sheaf
