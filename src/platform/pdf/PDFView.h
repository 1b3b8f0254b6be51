#pragma once

// The PDF view as a model without a window: which document it shows, how its pages are laid out
// and scaled, where it is scrolled to, the current page and selection, conversions between view
// points and page points, a layer of drawn shapes over the pages, gesture recognizers attached to
// it and the undo manager its undo commands use. The item that draws it on screen reads this model
// and renders pages with PDFRenderJob; engines and view-models talk only to the model, so they run
// in tests without a window.
//
// Layout: the pages of the display box one under the other, centred across, pageBreakMargin points
// apart and around. View points have their origin at the upper left of the visible area, y growing
// downwards; contentOffset is the scroll position in view points. Main thread only.

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFRenderer.h"
#include "platform/pdf/PDFTouchRecognizer.h"
#include "platform/undo/UndoManager.h"

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

namespace sheaf {

// A shape drawn over the pages (the lasso's dashed outline, for instance), in view points.
class PDFShapeLayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor& color);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    std::vector<double> lineDashPattern() const { return m_dash; }
    void setLineDashPattern(std::vector<double> pattern);

signals:
    void changed();

private:
    QPainterPath m_path;
    QColor m_stroke = Qt::black;
    QColor m_fill = Qt::transparent;
    double m_lineWidth = 1;
    std::vector<double> m_dash;
};

class PDFView : public QObject {
    Q_OBJECT

public:
    explicit PDFView(QObject* parent = nullptr);
    ~PDFView() override;

    // The document shown; not owned. Setting it clears the selection and scrolls to the top.
    PDFDocument* document() const { return m_document; }
    void setDocument(PDFDocument* document);

    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(const QSizeF& size);

    PDFDisplayBox displayBox() const { return m_displayBox; }
    void setDisplayBox(PDFDisplayBox box);
    double pageBreakMargin() const { return m_margin; }
    void setPageBreakMargin(double margin);

    // With autoScales the widest page fills the view's width.
    bool autoScales() const { return m_autoScales; }
    void setAutoScales(bool on);
    double scaleFactor() const;
    // A scale of its own (clamped to [0.05, 20]); turns autoScales off.
    void setScaleFactor(double scale);
    // The same, keeping the content under anchor (a view point) where it is on screen, as far as
    // the content allows.
    void setScaleFactor(double scale, const QPointF& anchor);
    // The scale at which the widest page fills the view's width (what autoScales keeps); 1 while
    // there is no document or no width.
    double fitWidthScaleFactor() const;

    QPointF contentOffset() const { return m_offset; }
    // Scrolls, kept within the content.
    void setContentOffset(const QPointF& offset);
    // The size of the whole layout in view points.
    QSizeF contentSize() const;

    // Where a page's box lies in view points; empty for a page not shown.
    QRectF pageRect(const PDFPage* page) const;
    // The pages that overlap the visible area, in order.
    std::vector<PDFPage*> visiblePages() const;

    // The page under the middle of the visible area (or the nearest one); null without pages.
    PDFPage* currentPage() const;
    void goToPage(PDFPage* page);
    // Scrolls so that rect (page points of page) is in the middle of the visible area as far as
    // the content allows.
    void goToRect(const QRectF& rect, PDFPage* page);

    const PDFSelection& currentSelection() const { return m_selection; }
    void setCurrentSelection(const PDFSelection& selection);
    void clearSelection();
    void goToSelection(const PDFSelection& selection);
    // Scrolls as little as needed to show the current selection.
    void scrollSelectionToVisible();

    // The page under a view point; with nearest, the closest page when the point lies between or
    // beside pages. Null when there is none.
    PDFPage* pageForPoint(const QPointF& viewPoint, bool nearest) const;
    QPointF convertPointToPage(const QPointF& viewPoint, const PDFPage* page) const;
    QPointF convertPointFromPage(const QPointF& pagePoint, const PDFPage* page) const;
    QRectF convertRectFromPage(const QRectF& pageRect, const PDFPage* page) const;
    QRectF convertRectToPage(const QRectF& viewRect, const PDFPage* page) const;

    // Shapes drawn over the pages, bottom first.
    void addOverlayLayer(const std::shared_ptr<PDFShapeLayer>& layer);
    void removeOverlayLayer(const PDFShapeLayer* layer);
    const std::vector<std::shared_ptr<PDFShapeLayer>>& overlayLayers() const { return m_layers; }

    // The recognizers offered the touches over the view, in the order they were attached (the
    // drawing host attaches them); not owned. Adding one that is attached already does nothing.
    void addGestureRecognizer(PDFTouchRecognizer* recognizer);
    void removeGestureRecognizer(PDFTouchRecognizer* recognizer);
    const std::vector<PDFTouchRecognizer*>& gestureRecognizers() const { return m_recognizers; }

    // The undo manager the view's undo and redo commands act on.
    virtual UndoManager* undoManager();

    // A render job for the part of page inside viewRect (view points), at the view's scale times
    // pixelRatio. Invalid when the page is not shown there.
    PDFRenderJob renderJob(
        PDFPage* page, const QRectF& viewRect, double pixelRatio = 1.0, bool withAnnotations = true) const;

signals:
    // The current selection changed.
    void selectionChanged();
    void documentChanged();
    // Scale, scroll position, view size or layout changed.
    void visibleAreaChanged();
    void overlayChanged();
    // A recognizer was attached or removed.
    void gestureRecognizersChanged();

private:
    struct Layout {
        std::vector<QRectF> pages; // display box of each page in content points (unscaled)
        QSizeF size;
    };
    const Layout& layout() const;
    void invalidateLayout();
    QRectF contentRect(int index) const; // in view points
    QTransform pageToView(const PDFPage* page) const;
    bool shows(const PDFPage* page) const;

    PDFDocument* m_document = nullptr;
    QSizeF m_viewSize;
    PDFDisplayBox m_displayBox = PDFDisplayBox::cropBox;
    double m_margin = 8;
    bool m_autoScales = false;
    double m_scale = 1;
    QPointF m_offset;
    PDFSelection m_selection;
    std::vector<std::shared_ptr<PDFShapeLayer>> m_layers;
    std::vector<PDFTouchRecognizer*> m_recognizers;
    UndoManager m_undoManager;
    mutable std::optional<Layout> m_layout;
};

// The view of the viewer: its undo commands act on the viewer's undo manager of annotation edits
// when one is set, otherwise on the view's own.
class AnnotationUndoPDFView : public PDFView {
    Q_OBJECT

public:
    using PDFView::PDFView;

    UndoManager* annotationUndoManager = nullptr;

    UndoManager* undoManager() override;
};

} // namespace sheaf
