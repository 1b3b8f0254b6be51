#pragma once

// Text markup: highlight, underline and strike-out annotations over lines of selected text, and
// the toggle that the markup tools apply to a selection (a line that already carries the kind
// loses it, the others gain it). Used by the viewer's view-model, the drag annotator and
// sheaf-cli's markup commands alike.

#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"
#include "viewer/Tools.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace sheaf {

// The annotation subtype (with its leading slash) a markup tool makes; none for any other tool.
std::optional<QString> markupSubtype(Tools tool);
// The markup tool of a subtype; none for any other subtype.
std::optional<Tools> markupTool(const QString& subtype);

// The colour of a markup subtype: yellow highlight, red underline, black strike-out; none for any
// other subtype.
std::optional<QColor> colour(const QString& subtype);

// A new annotation of a markup subtype over the text of line (one line of selected text) on page:
// its bounds are the line's bounds there, its quadrilateral follows the direction the text reads
// in (rotated pages, vertical text), and it has the subtype's colour. Null when the line has no
// text on page or the subtype is no markup subtype.
std::shared_ptr<PDFAnnotation> makeMarkupAnnotation(const QString& subtype, const PDFSelection& line, PDFPage& page);

// Whether annotation, a markup annotation, lies over the line of text whose bounds are lineBox
// (page points). It does when one of its quadrilaterals overlaps the box along the text and covers
// at least half of the line's height (or of its own) across it: touching edges do not count, and
// neither does the sliver where lines set closely overlap their neighbours.
bool markupCoversLine(const PDFAnnotation& annotation, const QRectF& lineBox, bool horizontalText);

// Applies or removes the markup of subtype on one line of selected text, on each page of the line:
// the page's annotations of the subtype that lie over the line are removed, or, when there are
// none, one is added over the line. Every change goes through the add/remove undo cycle with
// undoManager (none: nothing is registered). Returns whether anything changed.
bool toggleMarkup(const QString& subtype, const PDFSelection& line, UndoManager* undoManager);

// The toggle applied to each line of selection, in order. Returns whether anything changed.
bool toggleMarkupOfSelection(const QString& subtype, const PDFSelection& selection, UndoManager* undoManager);

} // namespace sheaf
