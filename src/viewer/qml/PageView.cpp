/*
 * Shows the pages of a PDF document held by a PDFView as a Qt Quick item: the view owns the scale,
 * the offset, the page layout and the selection, and this item turns them into scene-graph nodes.
 * Changes from the view, from the item's geometry, and from wheel and key input all end in
 * scheduleFrame, which marks a polish as pending and asks for both a polish and a repaint.
 * updatePolish asks the cache for tiles and previews around the viewport, redraws annotations
 * within a per-frame allowance, and collects overlays and selection rectangles. updatePaintNode
 * then places those pictures under per-page nodes, fills the rest with background, and sends
 * pictures whose textures were lost back to be drawn again. Timers for scale settling, motion and
 * annotation settling each schedule one more frame once things stop, so that sharp tiles get
 * drawn.
 */
#include "viewer/qml/PageView.h"

#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageViewNodes.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QQuickWindow>
#include <QSGRectangleNode>

#include <algorithm>
#include <cmath>
#include <set>

namespace sheaf {

namespace {

// The parts of area that none of covers covers, each cover taken `inset` smaller on every side so
// that no seam of the background shows at a page's edge.
std::vector<QRectF> uncovered(const QRectF& area, const std::vector<QRectF>& covers, double inset)
{
    // Keeps a list of rectangles that are still open. Each cover splits every part it overlaps
    // into up to four pieces: full-width bands above and below the overlap, and strips to its left
    // and right within its height, so the pieces never overlap. Example: area 0,0 100×100 with a
    // cover at 20,20 60×60 and inset 0 gives a top 100×20, a bottom 100×20 at y 80, a left 20×60
    // and a right 20×60 at x 80.
    std::vector<QRectF> parts { area };
    for (const QRectF& full : covers) {
        // A cover narrower than twice the inset comes out empty and cuts nothing.
        const QRectF cover = full.adjusted(inset, inset, -inset, -inset);
        if (cover.isEmpty())
            continue;
        std::vector<QRectF> next;
        for (const QRectF& part : parts) {
            const QRectF overlap = part.intersected(cover);
            if (overlap.isEmpty()) {
                next.push_back(part);
                continue;
            }
            const QRectF pieces[] = {
                QRectF(part.left(), part.top(), part.width(), overlap.top() - part.top()),
                QRectF(part.left(), overlap.bottom(), part.width(), part.bottom() - overlap.bottom()),
                QRectF(part.left(), overlap.top(), overlap.left() - part.left(), overlap.height()),
                QRectF(overlap.right(), overlap.top(), part.right() - overlap.right(), overlap.height()),
            };
            // Where the overlap touches the part's edge, zero-sized pieces result; these are
            // dropped so the list doesn't fill with empty rectangles.
            for (const QRectF& piece : pieces) {
                if (piece.width() > 0 && piece.height() > 0)
                    next.push_back(piece);
            }
        }
        parts = std::move(next);
    }
    return parts;
}

} // namespace

using namespace pageview;

namespace {

// The zoom reaches this many view points a page point (800 %), or the page width when wider.
constexpr double maxZoom = 8.0;
// One step of Ctrl++ / Ctrl+-.
constexpr double zoomStep = 1.25;
// The scale counts as settled this long after its last change: tiles are then drawn at it.
constexpr int settleMs = 150;
// Faster than this (view points a second) the pages fly past: no tiles are drawn, only previews.
constexpr double fastScroll = 2500;
// Time per frame for drawing annotations again (a new scale, a page coming into view); changed
// annotations are drawn whatever it takes.
constexpr int annotationAllowanceMs = 4;

} // namespace

PageView::PageView(QQuickItem* parent)
    : QQuickItem(parent)
{
    // ItemHasContents makes the scene graph call updatePaintNode; clipping keeps the tiles of
    // pages partly out of view inside the item.
    setFlag(ItemHasContents);
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(true);
    setClip(true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    m_settleTimer.setInterval(settleMs);
    // The scale may have changed again after the timer started. In that case the timer is armed
    // for the rest of settleMs: if the last change was 40 ms ago, it waits another 110 ms. During
    // a pinch, or once the interval has passed, a frame is scheduled, and that frame draws tiles
    // at the new scale.
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        if (!m_pinching && m_scaleChangedAt.isValid() && m_scaleChangedAt.elapsed() < settleMs)
            m_settleTimer.start(int(settleMs - m_scaleChangedAt.elapsed()));
        else
            scheduleFrame();
    });
    m_longPress.setSingleShot(true);
    connect(&m_longPress, &QTimer::timeout, this, &PageView::longPressed);
    // m_clock is the time base for the move samples and for the annotation settle times.
    m_clock.start();
    // When the pages stop, the tiles that waited for them are drawn.
    m_motionTimer.setSingleShot(true);
    m_motionTimer.setInterval(120);
    connect(&m_motionTimer, &QTimer::timeout, this, &PageView::scheduleFrame);
    m_annotationSettle.setSingleShot(true);
    connect(&m_annotationSettle, &QTimer::timeout, this, &PageView::scheduleFrame);
    // About sixty steps a second while auto-scrolling.
    m_autoScroll.setInterval(16);
    connect(&m_autoScroll, &QTimer::timeout, this, &PageView::autoScrollStep);
    // New pictures from the cache need only a repaint, not a polish; picturesChanged is passed on.
    connect(&m_cache, &PageViewCache::picturesChanged, this, [this] {
        update();
        emit picturesChanged();
    });
}

PageView::~PageView()
{
    // m_observation, taken in documentWasSet with this item as observer, is reset before the item
    // goes.
    cancelFlick();
    m_observation = {};
}

// --- the model ----------------------------------------------------------------------------------

void PageView::setPdfView(PDFView* view)
{
    if (view == m_view)
        return;
    // Every connection from the old view to this item is cut, so the old view's signals stop
    // arriving.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    // A sequence in progress belonged to the old view, so it is cancelled.
    cancelSequence();
    m_view = view;
    if (m_view) {
        connect(m_view, &PDFView::documentChanged, this, &PageView::documentWasSet);
        connect(m_view, &PDFView::visibleAreaChanged, this, &PageView::viewChanged);
        connect(m_view, &PDFView::selectionChanged, this, [this] {
            m_selectionChanged = true;
            scheduleFrame();
        });
        connect(m_view, &PDFView::overlayChanged, this, [this] {
            m_overlaysChanged = true;
            scheduleFrame();
        });
        connect(m_view, &PDFView::gestureRecognizersChanged, this, [this] {
            // A recognizer taken away in the middle of a sequence hears nothing more of it.
            const auto& attached = m_view->gestureRecognizers();
            // m_participants keeps only the recognizers the view still lists.
            std::erase_if(m_participants, [&](PDFTouchRecognizer* r) {
                return std::find(attached.begin(), attached.end(), r) == attached.end();
            });
        });
        // The view is going away, so everything tied to its document is dropped and a frame is
        // scheduled to clear the pages.
        connect(m_view, &QObject::destroyed, this, [this] {
            m_observation = {};
            m_document = nullptr;
            m_cache.setDocument(nullptr);
            m_annotations.clear();
            m_overlays.clear();
            m_participants.clear();
            scheduleFrame();
        });
        // A view set after the item has its size gets that size at once; otherwise geometryChange
        // gives it later.
        if (size().isValid())
            m_view->setViewSize(size());
    }
    // Runs even for a null view, which clears the document and the cache.
    documentWasSet();
    emit pdfViewChanged();
}

void PageView::documentWasSet()
{
    PDFDocument* document = m_view ? m_view->document() : nullptr;
    cancelFlick();
    // The old observation goes before m_document changes, so only the new document is observed.
    m_observation = {};
    m_document = document;
    if (m_document)
        m_observation = m_document->observeAnnotations(this);
    m_cache.setDocument(m_document);
    m_annotations.clear();
    m_overlaysChanged = true;
    m_selectionChanged = true;
    // A zero m_lastScale makes the next viewChanged skip the scale comparison, so the first scale
    // isn't taken for a zoom gesture.
    m_lastScale = 0;
    emit documentChanged();
    emit viewportChanged();
    // The workers start at once, while the window is still being made.
    requestPictures();
    scheduleFrame();
}

void PageView::annotationsDidChange(PDFPage& page)
{
    // The change shows in the next frame; the pages out of view catch up when they come back.
    if (m_annotations.count(page.index()) || (m_view && !m_view->pageRect(&page).isEmpty()))
        scheduleFrame();
}

void PageView::viewChanged()
{
    if (!m_view)
        return;
    const QPointF offset = m_view->contentOffset();
    const double scale = m_view->scaleFactor();
    // The relative tolerance of 1e-9 keeps rounding noise in the scale from counting as a zoom.
    if (m_lastScale > 0 && std::abs(scale - m_lastScale) > 1e-9 * scale) {
        // A gesture (the wheel, two fingers, a window being resized) goes through many scales:
        // tiles wait until it stops. Any other change of scale is drawn at once.
        if (m_continuousZoom)
            scaleChanging();
        else
            m_scaleChangedAt.invalidate();
    } else if (offset != m_lastOffset) {
        // Only a pure scroll records motion. m_motion steers the tile margin in requestPictures,
        // and m_moves feeds movingFast. Restarting m_motionTimer yields one more frame 120 ms
        // after the last move.
        m_motion = offset - m_lastOffset;
        m_moves.push_back({ m_clock.elapsed(), offset });
        m_motionTimer.start();
    }
    // Both are stored on every call, so the next call compares against this state.
    m_lastOffset = offset;
    m_lastScale = scale;
    emit viewportChanged();
    const int current = currentPageIndex();
    if (current != m_lastCurrentPage) {
        m_lastCurrentPage = current;
        emit currentPageIndexChanged();
    }
    scheduleFrame();
}

void PageView::scaleChanging()
{
    m_scaleChangedAt.start();
    m_settleTimer.start();
}

bool PageView::movingFast()
{
    // How far the pages went over the last tenth of a second.
    const qint64 now = m_clock.elapsed();
    // Samples older than 100 ms are dropped first; with fewer than two left, the pages count as
    // still. Example: an offset going from 0 to 300 within the window gives 300 > 250 (2500 ×
    // 0.1), so the pages are moving fast.
    while (!m_moves.empty() && now - m_moves.front().ms > 100)
        m_moves.erase(m_moves.begin());
    if (m_moves.size() < 2 || !m_view)
        return false;
    const QPointF travel = m_moves.back().position - m_moves.front().position;
    return std::hypot(travel.x(), travel.y()) > fastScroll * 0.1;
}

bool PageView::scaleSettled() const
{
    // Settled when no pinch is on and either no gesture zoom has been timed or 150 ms have passed
    // since the last one.
    return !m_pinching && (!m_scaleChangedAt.isValid() || m_scaleChangedAt.elapsed() >= settleMs);
}

void PageView::scheduleFrame()
{
    // m_polishPending lets isRendering report a frame in flight until updatePolish clears it.
    // polish runs updatePolish before the next sync, and update asks for updatePaintNode.
    m_polishPending = true;
    polish();
    update();
}

double PageView::pixelRatio() const
{
    // Without a window yet, the primary screen's ratio is used, and 1 when there is no screen.
    if (window())
        return window()->effectiveDevicePixelRatio();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

double PageView::renderScale() const
{
    // Device pixels per page point: for example, scale 1.5 on a ratio-2 screen renders at 3.
    return m_view ? m_view->scaleFactor() * pixelRatio() : 1.0;
}

void PageView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view && newGeometry.size() != oldGeometry.size()) {
        // Pages shown from their top (a document just opened) stay so while the view takes its
        // size; otherwise the zoom keeps the middle of the view in place.
        const bool atTop = m_view->contentOffset().y() <= 0.5;
        // Setting m_continuousZoom makes a fit-width scale that changes with the width wait for
        // tiles, as it would during a pinch. clampScale then returns to fit-width if the new width
        // makes a fixed scale smaller than the fit scale.
        m_continuousZoom = true;
        m_view->setViewSize(newGeometry.size());
        clampScale();
        m_continuousZoom = false;
        // The 0.5 allows a fraction of a point of offset to still count as the top.
        if (atTop)
            m_view->setContentOffset(QPointF(m_view->contentOffset().x(), 0));
        // Overlays are drawn in view points, so a new size redraws them, and the tile request
        // follows the new viewport.
        m_overlaysChanged = true;
        requestPictures();
    }
    scheduleFrame();
}

void PageView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // A new window or pixel ratio changes the device pixels the overlays are drawn at, so they are
    // redrawn.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_overlaysChanged = true;
        scheduleFrame();
    }
}

void PageView::releaseResources()
{
    // The scene graph deletes the nodes, and their textures with them: every picture that had
    // become a texture is drawn again when the item is shown next.
    m_cache.setDocument(m_document);
    // Annotation and overlay pictures go as well. The two flags make the next polish rebuild the
    // overlays and the selection rectangles, which gives the pages new selection nodes.
    m_annotations.clear();
    m_overlays.clear();
    m_overlaysChanged = true;
    m_selectionChanged = true;
}

// --- properties ---------------------------------------------------------------------------------

int PageView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

int PageView::currentPageIndex() const
{
    // -1 when there is no view or the view has no current page.
    const PDFPage* page = m_view ? m_view->currentPage() : nullptr;
    return page ? page->index() : -1;
}

qreal PageView::contentX() const
{
    return m_view ? m_view->contentOffset().x() : 0;
}

void PageView::setContentX(qreal x)
{
    if (m_view)
        m_view->setContentOffset(QPointF(x, m_view->contentOffset().y()));
}

qreal PageView::contentY() const
{
    return m_view ? m_view->contentOffset().y() : 0;
}

void PageView::setContentY(qreal y)
{
    if (m_view)
        m_view->setContentOffset(QPointF(m_view->contentOffset().x(), y));
}

qreal PageView::contentWidth() const
{
    return m_view ? m_view->contentSize().width() : 0;
}

qreal PageView::contentHeight() const
{
    return m_view ? m_view->contentSize().height() : 0;
}

qreal PageView::scaleFactor() const
{
    return m_view ? m_view->scaleFactor() : 1;
}

void PageView::setScaleFactor(qreal scale)
{
    // Goes through zoomBy as a factor about the view's middle, so the same clamping and fit-width
    // switch apply; non-positive scales are ignored.
    if (m_view && scale > 0)
        zoomBy(scale / m_view->scaleFactor(), QPointF(width() / 2, height() / 2));
}

qreal PageView::minimumScaleFactor() const
{
    return m_view ? m_view->fitWidthScaleFactor() : 1;
}

qreal PageView::maximumScaleFactor() const
{
    // Never below the fit-width scale, so the range is never empty: with a fit scale of 10, both
    // ends are 10.
    return std::max(maxZoom, minimumScaleFactor());
}

bool PageView::fitsWidth() const
{
    return m_view && m_view->autoScales();
}

void PageView::clampScale()
{
    // A fixed scale at or below the fit-width scale hands control back to fit-width.
    if (m_view && !m_view->autoScales() && m_view->scaleFactor() < minimumScaleFactor() * (1 + 1e-9))
        m_view->setAutoScales(true);
}

void PageView::setInteractive(bool interactive)
{
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    if (!interactive) {
        cancelFlick();
        // Only sequences the item handles itself are cancelled; one given to a recognizer, or none
        // at all, is left alone.
        if (m_gesture != Gesture::recognizer && m_gesture != Gesture::none)
            cancelSequence();
    }
    emit interactiveChanged();
}

void PageView::setBackgroundColor(const QColor& color)
{
    if (color == m_background)
        return;
    m_background = color;
    // The background is only read in updatePaintNode, so a repaint is enough.
    update();
    emit backgroundColorChanged();
}

void PageView::setSelectionColor(const QColor& color)
{
    if (color == m_selectionColor)
        return;
    m_selectionColor = color;
    // The color is set on selection nodes when they are built, so the selection must be rebuilt
    // under a new generation.
    m_selectionChanged = true;
    scheduleFrame();
    emit selectionColorChanged();
}

void PageView::setMaximumFlickVelocity(qreal velocity)
{
    // Non-positive and unchanged values are ignored, as in setFlickDeceleration.
    if (velocity > 0 && velocity != m_maxFlickVelocity) {
        m_maxFlickVelocity = velocity;
        emit flickParametersChanged();
    }
}

void PageView::setFlickDeceleration(qreal deceleration)
{
    if (deceleration > 0 && deceleration != m_flickDeceleration) {
        m_flickDeceleration = deceleration;
        emit flickParametersChanged();
    }
}

qint64 PageView::memoryBudget() const
{
    return m_cache.budget();
}

void PageView::setMemoryBudget(qint64 bytes)
{
    if (bytes == m_cache.budget())
        return;
    m_cache.setBudget(bytes);
    // A new budget can change which pictures the cache keeps, so a full frame runs.
    scheduleFrame();
    emit memoryBudgetChanged();
}

qint64 PageView::pictureBytes() const
{
    // Cached tiles and previews, plus overlay pictures, plus every page's annotation pictures.
    std::int64_t total = m_cache.bytesInUse() + m_overlays.bytes();
    for (const auto& [index, pictures] : m_annotations)
        total += pictures.bytes();
    return total;
}

int PageView::renderCount() const
{
    return m_cache.renderCount();
}

int PageView::annotationDrawCount() const
{
    // m_retiredAnnotationDraws holds the draws of pages whose annotation pictures updatePolish has
    // dropped, so the total never goes down when a page leaves view.
    int total = m_retiredAnnotationDraws;
    for (const auto& [index, pictures] : m_annotations)
        total += pictures.drawCount();
    return total;
}

bool PageView::isRendering() const
{
    // True while anything can still change the picture: cache work, annotations over their
    // allowance or about to settle, a scale not yet settled or a request made before it settled, a
    // pending polish, or motion within its 120 ms.
    return m_cache.pendingCount() > 0 || m_annotationsPending || m_annotationSettle.isActive() || !scaleSettled()
        || !m_requestSettled || m_polishPending || m_motionTimer.isActive();
}

PageView::PageDetail PageView::shownDetail(int pageIndex) const
{
    // none for a page that wasn't in view at the last paint.
    const auto it = m_shownDetail.find(pageIndex);
    return it == m_shownDetail.end() ? PageDetail::none : it->second;
}

// --- zoom and scroll ----------------------------------------------------------------------------

void PageView::zoomBy(qreal factor, const QPointF& anchor)
{
    // !(factor > 0) also rejects NaN.
    if (!m_view || !(factor > 0) || !std::isfinite(factor))
        return;
    const double minimum = minimumScaleFactor();
    const double target = std::clamp(m_view->scaleFactor() * factor, minimum, maximumScaleFactor());
    // Reaching the minimum switches to fit-width instead of holding a fixed scale. Example: fit
    // 0.8, scale 1 and factor 1/1.25 give 0.8, so the view sets 0.8 at the anchor and then
    // fit-width. Already at fit-width, nothing changes.
    if (target <= minimum * (1 + 1e-9)) {
        if (!m_view->autoScales()) {
            m_view->setScaleFactor(minimum, anchor);
            m_view->setAutoScales(true);
        }
        return;
    }
    m_view->setScaleFactor(target, anchor);
}

void PageView::zoomIn()
{
    zoomBy(zoomStep, QPointF(width() / 2, height() / 2));
}

void PageView::zoomOut()
{
    zoomBy(1 / zoomStep, QPointF(width() / 2, height() / 2));
}

void PageView::zoomToFit()
{
    // Does nothing while the view already fits the width. Setting the scale first keeps the middle
    // of the view in place before fit-width takes over.
    if (m_view && !m_view->autoScales()) {
        m_view->setScaleFactor(minimumScaleFactor(), QPointF(width() / 2, height() / 2));
        m_view->setAutoScales(true);
    }
}

void PageView::scrollBy(qreal dx, qreal dy)
{
    if (m_view)
        m_view->setContentOffset(m_view->contentOffset() + QPointF(dx, dy));
}

void PageView::goToPage(int index)
{
    if (m_view && m_document)
        m_view->goToPage(m_document->page(index));
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (!m_view || !m_interactive) {
        event->ignore();
        return;
    }
    // Any wheel input stops a running flick.
    cancelFlick();
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch is 120 units of angle delta, and each notch zooms by 1.2 about the pointer:
        // two notches up give 1.44.
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0) {
            m_continuousZoom = true;
            zoomBy(std::pow(1.2, notches), event->position());
            m_continuousZoom = false;
        }
        event->accept();
        return;
    }
    // Pixel deltas, as from touchpads, are used as they are; otherwise a notch scrolls 60 points.
    QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                  : QPointF(event->angleDelta()) / 120.0 * 60.0;
    // Shift turns a vertical wheel into a horizontal scroll.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    // The content moves against the wheel: a positive delta scrolls toward the top.
    scrollBy(-delta.x(), -delta.y());
    event->accept();
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (!m_view || !m_interactive) {
        event->ignore();
        return;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    const double line = 40;
    // A page step keeps one line of overlap but is never less than a line: at a height of 600 it
    // is 560 points.
    const double page = std::max(line, height() - line);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Plus, minus and 0 without Ctrl fall through and the event is ignored.
        if (!control)
            break;
        zoomIn();
        return;
    case Qt::Key_Minus:
        if (!control)
            break;
        zoomOut();
        return;
    case Qt::Key_0:
        if (!control)
            break;
        zoomToFit();
        return;
    case Qt::Key_PageDown:
        scrollBy(0, page);
        return;
    case Qt::Key_PageUp:
        scrollBy(0, -page);
        return;
    case Qt::Key_Space:
        scrollBy(0, (event->modifiers() & Qt::ShiftModifier) ? -page : page);
        return;
    case Qt::Key_Home:
        setContentY(0);
        return;
    case Qt::Key_End:
        setContentY(contentHeight());
        return;
    case Qt::Key_Down:
        scrollBy(0, line);
        return;
    case Qt::Key_Up:
        scrollBy(0, -line);
        return;
    case Qt::Key_Right:
        scrollBy(line, 0);
        return;
    case Qt::Key_Left:
        scrollBy(-line, 0);
        return;
    default:
        break;
    }
    event->ignore();
}

// --- drawing ------------------------------------------------------------------------------------

std::map<int, std::pair<QRectF, QRectF>> PageView::requestPictures()
{
    // With nothing to show, the cache gets an empty request and no page is reported in view.
    if (!m_view || !m_document || width() <= 0 || height() <= 0) {
        m_cache.request({});
        return {};
    }
    const double viewScale = m_view->scaleFactor();
    const double ratio = pixelRatio();
    const double scale = viewScale * ratio;
    const bool settled = scaleSettled();
    const QRectF viewport(0, 0, width(), height());
    const PDFDisplayBox box = m_view->displayBox();

    ViewRequest request;
    request.scale = scale;
    request.scaleSettled = settled;
    request.movingFast = movingFast();
    m_requestSettled = settled;
    request.box = box;
    // Previews are drawn at a third of the width the pages fill, whatever the zoom.
    request.previewScale = std::min(scale, m_view->fitWidthScaleFactor() * ratio / 3);

    const auto visible = m_view->visiblePages();
    // Tiles around the view: half a view each way, and a whole view ahead of a scroll.
    const QPointF direction(m_motion.x() > 0 ? 1 : m_motion.x() < 0 ? -1 : 0,
        m_motion.y() > 0 ? 1 : m_motion.y() < 0 ? -1 : 0);
    // The viewport grows by half its size on each side, and by another half on the side the offset
    // last moved toward. Example: at 800×600, with the y offset growing, y runs from −300 to 1200.
    const QRectF ahead = viewport.adjusted(-viewport.width() / 2 + std::min(0.0, direction.x()) * viewport.width() / 2,
        -viewport.height() / 2 + std::min(0.0, direction.y()) * viewport.height() / 2,
        viewport.width() / 2 + std::max(0.0, direction.x()) * viewport.width() / 2,
        viewport.height() / 2 + std::max(0.0, direction.y()) * viewport.height() / 2);
    std::map<int, std::pair<QRectF, QRectF>> inView; // page → visible, around (points of the page as shown)
    for (PDFPage* page : visible) {
        const QRectF rect = m_view->pageRect(page);
        // Clips r to the page and converts it from item points to the page's points as shown,
        // before scaling; the result is empty when r misses the page.
        auto toPage = [&](const QRectF& r) {
            const QRectF part = r.intersected(rect);
            if (part.isEmpty())
                return QRectF();
            return QRectF((part.left() - rect.left()) / viewScale, (part.top() - rect.top()) / viewScale,
                part.width() / viewScale, part.height() / viewScale);
        };
        const QRectF shown = toPage(viewport);
        // Pages the view lists but that miss the viewport are skipped.
        if (shown.isEmpty())
            continue;
        const QRectF around = toPage(ahead);
        inView.emplace(page->index(), std::make_pair(shown, around));
        request.pages.push_back(
            { page, shown, around, QLineF(rect.intersected(viewport).center(), viewport.center()).length() });
    }
    // The pages about to come into view: two ahead of the scroll, one behind.
    if (!inView.empty()) {
        const int first = inView.begin()->first;
        const int last = inView.rbegin()->first;
        std::vector<int> expected;
        // Scrolling up (negative y) looks before the first page, and otherwise after the last.
        // Example: with pages 4–6 in view and no upward motion, the request adds 7, 8 and 3.
        if (direction.y() < 0)
            expected = { first - 1, first - 2, last + 1 };
        else
            expected = { last + 1, last + 2, first - 1 };
        // An index with no page is skipped, as at either end of the document.
        for (int index : expected) {
            if (PDFPage* page = m_document->page(index))
                request.pages.push_back({ page, {}, {}, 0 });
        }
    }
    m_cache.request(request);
    return inView;
}

void PageView::updatePolish()
{
    // Cleared first, so that a scheduleFrame during this polish marks a new one.
    m_polishPending = false;
    if (!m_view || !m_document || !window() || width() <= 0 || height() <= 0) {
        m_cache.request({});
        return;
    }
    // requestPictures sends the cache its request and returns the pages in view with their shown
    // and surrounding parts; the annotation step below reuses them.
    const auto inView = requestPictures();
    const double ratio = pixelRatio();
    const double scale = m_view->scaleFactor() * ratio;
    const bool settled = scaleSettled();
    const QRectF viewport(0, 0, width(), height());
    const PDFDisplayBox box = m_view->displayBox();

    // Annotations of the pages in view; the others give theirs up.
    const QDeadlineTimer deadline(annotationAllowanceMs);
    bool pending = false;
    // Draw counts of the pages dropped here go into m_retiredAnnotationDraws.
    for (auto it = m_annotations.begin(); it != m_annotations.end();) {
        if (!inView.count(it->first)) {
            m_retiredAnnotationDraws += it->second.drawCount();
            it = m_annotations.erase(it);
        } else {
            ++it;
        }
    }
    const qint64 now = m_clock.elapsed();
    qint64 settleAt = -1;
    for (const auto& [index, parts] : inView) {
        const PDFPage* page = m_document->page(index);
        // operator[] creates the pictures for a page newly in view.
        auto& pictures = m_annotations[index];
        // update runs before the ||, so every page gets its turn even after one has left work
        // over.
        pending = pictures.update(*page, box, scale, settled, parts.first, parts.second, now, deadline) || pending;
        // The earliest settle time over all pages arms the timer. Example: a settle at 1000 ms
        // with now at 990 fires in 11 ms; a time already past fires in 1 ms.
        const qint64 next = pictures.nextSettle();
        if (next >= 0 && (settleAt < 0 || next < settleAt))
            settleAt = next;
    }
    // Annotations that stop changing go back into their tiles a moment later.
    if (settleAt >= 0)
        m_annotationSettle.start(int(std::max<qint64>(1, settleAt - now + 1)));

    // Overlays are redrawn only when flagged: by the view, a size, window or ratio change, a
    // resource release, or lost textures.
    if (m_overlaysChanged) {
        m_overlays.update(m_view->overlayLayers(), viewport, ratio);
        m_overlaysChanged = false;
    }

    // Selection bounds are mapped through each page's transform for the display box and grouped by
    // page index. The generation bump makes updatePaintNode rebuild each page's selection nodes.
    if (m_selectionChanged) {
        m_selectionRects.clear();
        const PDFSelection& selection = m_view->currentSelection();
        for (const PDFSelection& line : selection.selectionsByLine()) {
            for (PDFPage* page : line.pages()) {
                const QRectF bounds = line.boundsForPage(page);
                if (!bounds.isEmpty())
                    m_selectionRects[page->index()].push_back(page->transformForBox(box).mapRect(bounds));
            }
        }
        ++m_selectionGeneration;
        m_selectionChanged = false;
    }

    m_annotationsPending = pending;
    // Annotations cut short by the deadline continue in a frame queued after this one, so the work
    // is spread over frames.
    if (pending)
        QTimer::singleShot(0, this, [this] { scheduleFrame(); });
    update();
}

QSGNode* PageView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* window = this->window();
    auto* root = static_cast<RootNode*>(old);
    // The root is made once and reused. show places a picture under a parent node and keep holds
    // one without showing it; both collect into lost the pictures whose textures must be drawn
    // again.
    if (!root)
        root = new RootNode(window);
    root->beginFrame();

    std::vector<PictureId> lost;
    std::vector<QRectF> pageAreas; // of the pages in view, item points
    m_shownPages.clear();
    m_shownDetail.clear();
    if (m_view && m_document) {
        const double viewScale = m_view->scaleFactor();
        const double ratio = pixelRatio();
        const double scale = viewScale * ratio;
        const QRectF viewport(0, 0, width(), height());
        std::set<int> indices;
        std::map<int, QRectF> visible; // page → part in view, points of the page as shown
        for (PDFPage* page : m_view->visiblePages()) {
            const QRectF rect = m_view->pageRect(page);
            const QRectF part = rect.intersected(viewport);
            if (part.isEmpty())
                continue;
            visible.emplace(page->index(),
                QRectF((part.left() - rect.left()) / viewScale, (part.top() - rect.top()) / viewScale,
                    part.width() / viewScale, part.height() / viewScale));
            indices.insert(page->index());
        }
        // Pages the cache holds pictures for also get nodes, so their pictures are kept while out
        // of view.
        for (const auto& [index, content] : m_cache.pages())
            indices.insert(index);

        for (int index : indices) {
            PDFPage* page = m_document->page(index);
            if (!page)
                continue;
            PageNode* node = root->page(window, index);
            const auto shown = visible.find(index);
            const bool inView = shown != visible.end();
            root->setShown(node, inView);
            if (inView) {
                m_shownPages.push_back(index);
                // The page's corner on a device pixel, so that tiles land on whole pixels.
                const QRectF rect = m_view->pageRect(page);
                // The page corner is rounded to device pixels, while its size is kept: at ratio 2,
                // a left of 10.3 becomes 10.5.
                pageAreas.emplace_back(std::round(rect.left() * ratio) / ratio, std::round(rect.top() * ratio) / ratio,
                    rect.width(), rect.height());
                QMatrix4x4 matrix;
                matrix.translate(float(std::round(rect.left() * ratio) / ratio), float(std::round(rect.top() * ratio) / ratio));
                matrix.scale(float(viewScale), float(viewScale));
                node->transform->setMatrix(matrix);
                const QSizeF size(rect.width() / viewScale, rect.height() / viewScale);
                // 1/viewScale page points is one item point, so the frame line keeps its width at
                // any zoom.
                const double hairline = 1 / viewScale;
                node->setFrame(size, hairline);
            }

            PageDetail detail = PageDetail::none;
            node->keepGridsLater.clear();
            const auto it = m_cache.pages().find(index);
            bool sharp = false;
            if (it != m_cache.pages().end()) {
                PageContent& content = it->second;
                // Sharp tiles over every part in view: nothing under them needs drawing.
                if (inView && !content.grids.empty() && std::abs(content.grids.back()->scale - scale) <= 1e-6 * scale) {
                    const TileGrid& grid = *content.grids.back();
                    const QRect range = grid.tilesOver(shown->second);
                    sharp = !range.isEmpty();
                    for (int r = range.top(); sharp && r <= range.bottom(); ++r) {
                        for (int c = range.left(); sharp && c <= range.right(); ++c)
                            sharp = grid.at(c, r).state == Tile::State::ready && !grid.at(c, r).stale;
                    }
                }
                const QRectF area = inView ? shown->second : QRectF();
                // A picture is shown only when wanted and meeting the part in view; otherwise it
                // is kept. The lambda returns whether the picture was shown.
                auto place = [&](Picture& picture, QSGNode* parent, bool wanted, bool exact) {
                    if (wanted && picture.rect.intersects(area))
                        return root->show(window, picture, parent, true, exact, lost) != nullptr;
                    root->keep(picture, lost);
                    return false;
                };
                // The preview shows only while the current tiles don't cover the view.
                if (place(content.preview.picture, node->preview, !sharp, false))
                    detail = PageDetail::preview;
                std::vector<std::uint64_t> gridIds;
                // Older grids stay shown under the current one until it is sharp, so a zoom shows
                // stretched old tiles instead of holes. The current grid is shown even while some
                // of its tiles are missing.
                for (std::size_t g = 0; g < content.grids.size(); ++g) {
                    TileGrid& grid = *content.grids[g];
                    const bool current = g + 1 == content.grids.size();
                    const bool exact = std::abs(grid.scale - scale) <= 1e-6 * scale;
                    gridIds.push_back(grid.id);
                    QSGNode* parent = node->gridNode(grid.id);
                    for (Tile& tile : grid.tiles) {
                        if (tile.picture.isValid() && place(tile.picture, parent, current || !sharp, exact))
                            detail = PageDetail::preview;
                    }
                }
                node->keepGridsLater = std::move(gridIds);
                // Sharp outranks any preview set above.
                if (sharp)
                    detail = PageDetail::sharp;
            }
            if (inView) {
                // The white sheet shows only where no picture of the page lies yet.
                const QSizeF size = m_view->pageRect(page).size() / viewScale;
                // With sharp tiles the sheet is emptied; otherwise it fills the page under partial
                // pictures.
                node->sheet->setRect(sharp ? QRectF() : QRectF(QPointF(), size));
            }
            if (inView)
                m_shownDetail[index] = detail;

            const auto pictures = m_annotations.find(index);
            if (pictures != m_annotations.end()) {
                AnnotationPictures& annotations = pictures->second;
                AnnotationPictures::LayerSet* shownSet = annotations.shownSet();
                const QRectF area = inView ? shown->second : QRectF();
                // Of the tiled layer sets, only the one chosen for showing is placed, and only
                // where it meets the view; the tiles of every other set are kept.
                for (auto* set : annotations.layerSets()) {
                    for (auto& [tileIndex, tile] : set->tiles) {
                        if (set == shownSet && tile.picture.rect.intersects(area))
                            root->show(window, tile.picture, node->layer, false, annotations.isExact(set->scale), lost);
                        else
                            root->keep(tile.picture, lost);
                    }
                }
                std::vector<PictureNode*> nodes;
                std::vector<PictureId> ids;
                // Live pictures of changing annotations, and their ink tiles, go into their own
                // node; orderAnnotations receives them in the order gathered here.
                auto showLive = [&](Picture& picture, double pictureScale) {
                    if (!picture.isValid())
                        return;
                    if (PictureNode* shownNode = root->show(
                            window, picture, node->annotations, false, annotations.isExact(pictureScale), lost)) {
                        nodes.push_back(shownNode);
                        ids.push_back(picture.id);
                    }
                };
                for (auto& entry : annotations.entries()) {
                    showLive(entry.picture, entry.scale);
                    for (auto& [tileIndex, tile] : entry.inkTiles)
                        showLive(tile.picture, entry.scale);
                }
                node->orderAnnotations(nodes, ids);
            }

            // Selection nodes are rebuilt only for pages whose generation lags behind; a page
            // without rectangles ends up with none.
            if (node->selectionGeneration != m_selectionGeneration) {
                while (QSGNode* child = node->selection->firstChild()) {
                    node->selection->removeChildNode(child);
                    delete child;
                }
                const auto rects = m_selectionRects.find(index);
                if (rects != m_selectionRects.end()) {
                    for (const QRectF& rect : rects->second) {
                        QSGRectangleNode* mark = window->createRectangleNode();
                        mark->setRect(rect);
                        mark->setColor(m_selectionColor);
                        node->selection->appendChildNode(mark);
                    }
                }
                node->selectionGeneration = m_selectionGeneration;
            }
        }
    }

    // Overlays, in view points, above every page.
    for (auto& entry : m_overlays.entries())
        root->show(window, entry.picture, root->overlays, false, true, lost);

    // The background around the pages (they cover it with their sheets or their pictures).
    root->setBackground(window, uncovered(boundingRect(), pageAreas, 1 / pixelRatio()), m_background);

    root->endFrame();
    root->keepGrids();

    // The lost pictures are forgotten by the cache, by every page's annotations and, through the
    // flag, by the overlays.
    if (!lost.empty()) {
        // The textures went with an earlier scene graph: draw those pictures again.
        m_cache.forgetTextures(lost);
        for (auto& [index, pictures] : m_annotations)
            pictures.forget(lost);
        m_overlaysChanged = true;
        // Queued, so the new frame is asked for after this pass rather than from inside it.
        QMetaObject::invokeMethod(this, &PageView::scheduleFrame, Qt::QueuedConnection);
    }
    return root;
}

} // namespace sheaf
