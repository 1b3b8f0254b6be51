/*
 * Implements the window-less view model: a lazily built layout of unscaled page boxes, a scale
 * (stored or fit-width) and a clamped scroll offset combine in contentRect() into each page's
 * rectangle in view points. Page lookup, coordinate conversion, scrolling and render jobs are all
 * derived from that rectangle. layout() caches its result until invalidateLayout() drops it on a
 * document, display box or margin change. Scale and view-size setters re-clamp the offset through
 * setContentOffset before emitting visibleAreaChanged. Overlay layers and recognizers are kept in
 * attach order without duplicates.
 */
#include "platform/pdf/PDFView.h"

#include "platform/pdf/PDFInternal.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

// --- PDFShapeLayer ------------------------------------------------------------------------------

void PDFShapeLayer::setPath(const QPainterPath& path)
{
    // Each setter stores and emits changed without comparing with the old value; a view holding
    // the layer relays it as overlayChanged.
    m_path = path;
    emit changed();
}

void PDFShapeLayer::setStrokeColor(const QColor& color)
{
    m_stroke = color;
    emit changed();
}

void PDFShapeLayer::setFillColor(const QColor& color)
{
    m_fill = color;
    emit changed();
}

void PDFShapeLayer::setLineWidth(double width)
{
    m_lineWidth = width;
    emit changed();
}

void PDFShapeLayer::setLineDashPattern(std::vector<double> pattern)
{
    m_dash = std::move(pattern);
    emit changed();
}

// --- PDFView ------------------------------------------------------------------------------------

namespace {

// Bounds for every stored scale and for the fit-width scale.
constexpr double minScale = 0.05;
constexpr double maxScale = 20;

} // namespace

PDFView::PDFView(QObject* parent)
    : QObject(parent)
{ }

PDFView::~PDFView() = default;

void PDFView::setDocument(PDFDocument* document)
{
    m_document = document;
    // The old selection and scroll position belong to the previous document; zero needs no
    // clamping, as every offset range starts at 0.
    m_selection = PDFSelection();
    m_offset = QPointF();
    invalidateLayout();
    emit documentChanged();
    emit selectionChanged();
    emit visibleAreaChanged();
}

void PDFView::setViewSize(const QSizeF& size)
{
    m_viewSize = size;
    // Re-clamps the unchanged offset against the new view size.
    setContentOffset(m_offset);
    emit visibleAreaChanged();
}

void PDFView::setDisplayBox(PDFDisplayBox box)
{
    m_displayBox = box;
    invalidateLayout();
    emit visibleAreaChanged();
}

void PDFView::setPageBreakMargin(double margin)
{
    m_margin = std::max(0.0, margin);
    invalidateLayout();
    emit visibleAreaChanged();
}

void PDFView::setAutoScales(bool on)
{
    m_autoScales = on;
    setContentOffset(m_offset);
    emit visibleAreaChanged();
}

double PDFView::scaleFactor() const
{
    // The fit-width scale applies only while autoScales is on and both the view and the layout
    // have width; otherwise the stored scale is used.
    return m_autoScales && m_viewSize.width() > 0 && layout().size.width() > 0 ? fitWidthScaleFactor() : m_scale;
}

double PDFView::fitWidthScaleFactor() const
{
    // The layout width includes both side margins: with margin 8 and a 600-point widest page, a
    // 616-point view gives scale 1.
    const double width = layout().size.width();
    if (!(m_viewSize.width() > 0) || !(width > 0))
        return 1;
    return std::clamp(m_viewSize.width() / width, minScale, maxScale);
}

void PDFView::setScaleFactor(double scale)
{
    if (!std::isfinite(scale))
        return;
    m_autoScales = false;
    m_scale = std::clamp(scale, minScale, maxScale);
    setContentOffset(m_offset);
    emit visibleAreaChanged();
}

void PDFView::setScaleFactor(double scale, const QPointF& anchor)
{
    if (!std::isfinite(scale) || !std::isfinite(anchor.x()) || !std::isfinite(anchor.y()))
        return;
    // Read before autoScales is cleared, so a fit-width scale in effect counts as the old one.
    // Example: scale 1, offset (0,100), anchor (50,50) give content point (50,150); at scale 2 the
    // wanted offset is (100,300) - (50,50) = (50,250), then clamped.
    const double before = scaleFactor();
    const QPointF content = (anchor + m_offset) / before; // unscaled content point under the anchor
    m_autoScales = false;
    m_scale = std::clamp(scale, minScale, maxScale);
    setContentOffset(content * m_scale - anchor);
    emit visibleAreaChanged();
}

void PDFView::setContentOffset(const QPointF& offset)
{
    // Each axis is limited to [0, content - view], which collapses to 0 when the content is
    // smaller than the view; only a real change emits.
    const QSizeF content = contentSize();
    const double maxX = std::max(0.0, content.width() - m_viewSize.width());
    const double maxY = std::max(0.0, content.height() - m_viewSize.height());
    const QPointF clamped(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    emit visibleAreaChanged();
}

QSizeF PDFView::contentSize() const
{
    return layout().size * scaleFactor();
}

void PDFView::invalidateLayout()
{
    m_layout.reset();
}

const PDFView::Layout& PDFView::layout() const
{
    // The cache is reused only while its page count matches the document's, so inserting or
    // removing a page rebuilds it.
    const int count = m_document ? m_document->pageCount() : 0;
    if (m_layout && int(m_layout->pages.size()) == count)
        return *m_layout;
    Layout layout;
    double width = 0;
    std::vector<QSizeF> sizes;
    if (m_document)
        m_document->impl()->loadGeometries();
    for (int i = 0; i < count; ++i) {
        const PDFPage* page = m_document->page(i);
        const QRectF box = page->boundsForBox(m_displayBox);
        // A rotation of 90 or 270 swaps width and height.
        const QSizeF size = page->rotation() % 180 == 0 ? box.size() : box.size().transposed();
        sizes.push_back(size);
        width = std::max(width, size.width());
    }
    // Example: pages 600x800 and 400x500 with margin 8 give (8,8,600,800) and (108,816,400,500),
    // the narrower one centred, and a total of 616x1324.
    double y = m_margin;
    for (const QSizeF& size : sizes) {
        layout.pages.emplace_back(QPointF(m_margin + (width - size.width()) / 2, y), size);
        y += size.height() + m_margin;
    }
    // No pages gives an empty size, so scaleFactor() falls back to the stored scale.
    layout.size = count ? QSizeF(width + 2 * m_margin, y) : QSizeF();
    m_layout = std::move(layout);
    return *m_layout;
}

bool PDFView::shows(const PDFPage* page) const
{
    // The scroll, conversion and render methods check this before contentRect() indexes the
    // layout.
    return page && m_document && page->document() == m_document && page->index() >= 0
        && page->index() < int(layout().pages.size());
}

QRectF PDFView::contentRect(int index) const
{
    const double scale = scaleFactor();
    const QRectF r = layout().pages[std::size_t(index)];
    return QRectF(
        r.left() * scale - m_offset.x(), r.top() * scale - m_offset.y(), r.width() * scale, r.height() * scale);
}

QRectF PDFView::pageRect(const PDFPage* page) const
{
    return shows(page) ? contentRect(page->index()) : QRectF();
}

std::vector<PDFPage*> PDFView::visiblePages() const
{
    std::vector<PDFPage*> pages;
    const QRectF visible(QPointF(0, 0), m_viewSize);
    for (std::size_t i = 0; i < layout().pages.size(); ++i) {
        if (contentRect(int(i)).intersects(visible))
            pages.push_back(m_document->page(int(i)));
    }
    return pages;
}

PDFPage* PDFView::currentPage() const
{
    // With nearest set, a document with pages always yields one, even when the middle falls in a
    // margin.
    return pageForPoint(QPointF(m_viewSize.width() / 2, m_viewSize.height() / 2), true);
}

void PDFView::goToPage(PDFPage* page)
{
    if (!shows(page))
        return;
    const QRectF r = contentRect(page->index());
    // Puts the page's top margin times scale below the view's top. Example: scale 1, margin 8,
    // page top at content y 816, offset 0: the new offset is 808 and the page shows from y 8.
    setContentOffset(m_offset + QPointF(0, r.top() - m_margin * scaleFactor()));
}

QTransform PDFView::pageToView(const PDFPage* page) const
{
    const QRectF r = contentRect(page->index());
    const double scale = scaleFactor();
    // The product applies left to right: page box coordinates to upright unscaled points, then
    // scale, then the move to the page's place in view points.
    return page->transformForBox(m_displayBox) * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(r.left(), r.top());
}

void PDFView::goToRect(const QRectF& rect, PDFPage* page)
{
    if (!shows(page))
        return;
    const QRectF target = convertRectFromPage(rect, page);
    const QPointF centre(m_viewSize.width() / 2, m_viewSize.height() / 2);
    // Shifts by the distance from the view's centre to the target's centre; setContentOffset
    // clamps near the content's edges.
    setContentOffset(m_offset + (target.center() - centre));
}

void PDFView::setCurrentSelection(const PDFSelection& selection)
{
    m_selection = selection;
    emit selectionChanged();
}

void PDFView::clearSelection()
{
    setCurrentSelection(PDFSelection());
}

void PDFView::goToSelection(const PDFSelection& selection)
{
    const auto pages = selection.pages();
    if (pages.empty())
        return;
    // Only the selection's first page is used; the current selection is left as it is.
    goToRect(selection.boundsForPage(pages.front()), pages.front());
}

void PDFView::scrollSelectionToVisible()
{
    const auto pages = m_selection.pages();
    if (pages.empty() || !shows(pages.front()))
        return;
    const QRectF target = convertRectFromPage(m_selection.boundsForPage(pages.front()), pages.front());
    QPointF shift;
    // Per axis, an edge before the view scrolls back to it; one beyond scrolls just enough, but
    // never past the near edge. Example: view width 500, target 100 to 700: shift is min(200, 100)
    // = 100, keeping the left edge visible.
    if (target.left() < 0)
        shift.setX(target.left());
    else if (target.right() > m_viewSize.width())
        shift.setX(std::min(target.right() - m_viewSize.width(), target.left()));
    if (target.top() < 0)
        shift.setY(target.top());
    else if (target.bottom() > m_viewSize.height())
        shift.setY(std::min(target.bottom() - m_viewSize.height(), target.top()));
    setContentOffset(m_offset + shift);
}

PDFPage* PDFView::pageForPoint(const QPointF& viewPoint, bool nearest) const
{
    const std::size_t count = layout().pages.size();
    PDFPage* best = nullptr;
    double bestDistance = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const QRectF r = contentRect(int(i));
        // The first page containing the point wins at once; otherwise each axis distance is zero
        // where the point lies within the page's span.
        if (r.contains(viewPoint))
            return m_document->page(int(i));
        if (!nearest)
            continue;
        const double dx = std::max({ r.left() - viewPoint.x(), 0.0, viewPoint.x() - r.right() });
        const double dy = std::max({ r.top() - viewPoint.y(), 0.0, viewPoint.y() - r.bottom() });
        const double d = dx * dx + dy * dy;
        // Squared distances suffice for comparing; on a tie the earlier page is kept.
        if (!best || d < bestDistance) {
            best = m_document->page(int(i));
            bestDistance = d;
        }
    }
    return best;
}

QPointF PDFView::convertPointToPage(const QPointF& viewPoint, const PDFPage* page) const
{
    if (!shows(page))
        return viewPoint;
    return pageToView(page).inverted().map(viewPoint);
}

QPointF PDFView::convertPointFromPage(const QPointF& pagePoint, const PDFPage* page) const
{
    if (!shows(page))
        return pagePoint;
    return pageToView(page).map(pagePoint);
}

QRectF PDFView::convertRectFromPage(const QRectF& pageRect, const PDFPage* page) const
{
    if (!shows(page))
        return pageRect;
    // Normalized first so a rect with negative width or height maps to its real bounds.
    return pageToView(page).mapRect(pageRect.normalized());
}

QRectF PDFView::convertRectToPage(const QRectF& viewRect, const PDFPage* page) const
{
    if (!shows(page))
        return viewRect;
    return pageToView(page).inverted().mapRect(viewRect.normalized());
}

void PDFView::addOverlayLayer(const std::shared_ptr<PDFShapeLayer>& layer)
{
    // Null and attached layers are ignored, so each layer is connected at most once.
    if (!layer || std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end())
        return;
    m_layers.push_back(layer);
    connect(layer.get(), &PDFShapeLayer::changed, this, &PDFView::overlayChanged);
    emit overlayChanged();
}

void PDFView::removeOverlayLayer(const PDFShapeLayer* layer)
{
    const auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l.get() == layer; });
    if (it == m_layers.end())
        return;
    // Drops every connection from the layer to this view before the view's share of the layer is
    // released.
    disconnect(it->get(), nullptr, this, nullptr);
    m_layers.erase(it);
    emit overlayChanged();
}

void PDFView::addGestureRecognizer(PDFTouchRecognizer* recognizer)
{
    if (!recognizer || std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end())
        return;
    m_recognizers.push_back(recognizer);
    emit gestureRecognizersChanged();
}

void PDFView::removeGestureRecognizer(PDFTouchRecognizer* recognizer)
{
    // std::remove drops every equal pointer; addGestureRecognizer keeps at most one.
    const auto it = std::remove(m_recognizers.begin(), m_recognizers.end(), recognizer);
    if (it == m_recognizers.end())
        return;
    m_recognizers.erase(it, m_recognizers.end());
    emit gestureRecognizersChanged();
}

UndoManager* PDFView::undoManager()
{
    return &m_undoManager;
}

PDFRenderJob PDFView::renderJob(PDFPage* page, const QRectF& viewRect, double pixelRatio, bool withAnnotations) const
{
    if (!shows(page) || !(pixelRatio > 0))
        return {};
    const QRectF r = contentRect(page->index());
    // Example: page rect (16,16,1200,1600) at scale 2 and viewRect (0,0,400,400) give part
    // (16,16,384,384), region (0,0,192,192) in unscaled points from the page's corner, and render
    // scale 2 times pixelRatio.
    const QRectF part = viewRect.intersected(r);
    if (part.isEmpty())
        return {};
    const double scale = scaleFactor();
    const QRectF region(
        (part.left() - r.left()) / scale, (part.top() - r.top()) / scale, part.width() / scale, part.height() / scale);
    return PDFRenderJob(*page, region, scale * pixelRatio, withAnnotations, m_displayBox);
}

UndoManager* AnnotationUndoPDFView::undoManager()
{
    // Falls back to the view's own manager while no annotation undo manager is set.
    return annotationUndoManager ? annotationUndoManager : PDFView::undoManager();
}

} // namespace sheaf
