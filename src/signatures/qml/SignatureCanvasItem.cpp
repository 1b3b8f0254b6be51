/*
 * Keeps a SignatureCanvasModel's strokes as two images and turns mouse and touch input into the
 * model's stroke calls. m_committed holds the finished strokes and m_frame holds them plus the
 * stroke being drawn. drawingChanged paints only an appended stroke and liveStrokeChanged only the
 * new segments; any other change falls back to renderAll. The mouse and touch handlers share
 * m_pointer, so one stroke runs at a time, bracketed by begin and finish, and it is cancelled when
 * the grab is lost. updatePaintNode makes a new texture only when m_textureDirty is set.
 */
#include "signatures/qml/SignatureCanvasItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace sheaf {

namespace {

// Only a stylus reporting positive pressure passes it on; a mouse, a finger or a stylus reporting
// 0 all draw at full force 1.0.
double forceOf(const QPointerEvent& event, const QEventPoint& point)
{
    const QPointingDevice* device = event.pointingDevice();
    if (device && device->type() == QInputDevice::DeviceType::Stylus && point.pressure() > 0)
        return point.pressure();
    return 1.0;
}

// Round caps and joins let the separately drawn segments of a live stroke meet without gaps.
QPen penFor(const Stroke& stroke)
{
    return QPen(stroke.ink.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

SignatureCanvasItem::SignatureCanvasItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag updatePaintNode is never called.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

SignatureCanvasItem::~SignatureCanvasItem() = default;

void SignatureCanvasItem::setCanvas(SignatureCanvasModel* canvas)
{
    if (canvas == m_canvas)
        return;
    if (m_canvas)
        disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = canvas;
    if (m_canvas) {
        connect(m_canvas, &SignatureCanvasModel::drawingChanged, this, &SignatureCanvasItem::drawingChanged);
        connect(m_canvas, &SignatureCanvasModel::liveStrokeChanged, this, &SignatureCanvasItem::liveStrokeChanged);
        connect(m_canvas, &QObject::destroyed, this, [this] { renderAll(); });
    }
    // A stroke in progress on the previous model is forgotten here without being ended or
    // cancelled there.
    m_pointer = Pointer::none;
    m_touchId = -1;
    renderAll();
    emit canvasChanged();
}

double SignatureCanvasItem::pixelRatio() const
{
    // Before the item is in a window, 1.0 is used.
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

// The whole picture anew: the finished strokes, then the stroke being drawn.
void SignatureCanvasItem::renderAll()
{
    // Everything is reset first, so an empty size or a null image leaves m_frame null and
    // updatePaintNode removes the node.
    m_committed = QImage();
    m_frame = QImage();
    m_renderedStrokes = 0;
    m_paintedLivePoints = 0;
    m_textureDirty = true;
    update();
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty())
        return;
    const double ratio = pixelRatio();
    const Drawing drawing = m_canvas ? m_canvas->drawing() : Drawing();
    m_committed = drawing.image(area, ratio);
    if (m_committed.isNull())
        return;
    // drawingChanged compares this count to the model's to tell whether exactly one stroke was
    // added.
    m_renderedStrokes = int(drawing.strokes().size());
    m_frame = m_committed;
    // m_paintedLivePoints is 0 here, so the live stroke is painted again from its first point.
    liveStrokeChanged();
}

void SignatureCanvasItem::drawingChanged()
{
    if (!m_canvas || m_committed.isNull()) {
        renderAll();
        return;
    }
    const auto& strokes = m_canvas->drawing().strokes();
    // Incremental only for one appended stroke: with 3 rendered and 4 in the model, stroke 4 is
    // painted; 2 or 5 strokes mean a full render.
    if (int(strokes.size()) != m_renderedStrokes + 1) {
        renderAll();
        return;
    }
    // A stroke was added after those drawn: only it is painted over them, exactly as the stored
    // drawing draws it.
    const QRectF area(0, 0, width(), height());
    const QImage added = Drawing({ strokes.back() }).image(area, pixelRatio());
    {
        QPainter painter(&m_committed);
        painter.drawImage(0, 0, added);
    }
    m_renderedStrokes = int(strokes.size());
    // The live stroke's pixels are dropped; the next liveStrokeChanged repaints it from its first
    // point.
    m_frame = m_committed;
    m_paintedLivePoints = 0;
    m_textureDirty = true;
    update();
}

void SignatureCanvasItem::liveStrokeChanged()
{
    // Nothing is drawn until renderAll has made the committed image.
    if (m_committed.isNull())
        return;
    const auto& live = m_canvas ? m_canvas->liveStroke() : std::optional<Stroke>();
    if (!live || live->points.empty()) {
        if (m_paintedLivePoints > 0) {
            m_frame = m_committed;
            m_paintedLivePoints = 0;
            m_textureDirty = true;
            update();
        }
        return;
    }
    const auto& points = live->points;
    // The live stroke is shorter than what was painted (for example 10 painted, now 3), so
    // painting restarts from the committed image.
    if (m_paintedLivePoints > points.size()) {
        m_frame = m_committed;
        m_paintedLivePoints = 0;
    }
    if (m_paintedLivePoints == points.size())
        return;
    QPainter painter(&m_frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = pixelRatio();
    // Point locations are in item units and the image is in device pixels.
    painter.scale(ratio, ratio);
    if (m_paintedLivePoints == 0) {
        // The touch-down leaves a dot at once.
        const QPointF first = points.front().location;
        painter.setPen(Qt::NoPen);
        painter.setBrush(live->ink.color);
        painter.drawEllipse(first, live->width / 2, live->width / 2);
        // Counting the first point as painted makes the loop below start with the segment from
        // point 0 to point 1.
        m_paintedLivePoints = 1;
    }
    painter.setPen(penFor(*live));
    // Each new point is joined to the one before: with 4 painted and 7 now, segments 3→4, 4→5 and
    // 5→6 are drawn.
    for (std::size_t i = m_paintedLivePoints; i < points.size(); ++i)
        painter.drawLine(points[i - 1].location, points[i].location);
    m_paintedLivePoints = points.size();
    m_textureDirty = true;
    update();
}

// Callers check m_canvas before calling.
void SignatureCanvasItem::begin(Pointer pointer, const QPointF& location, double force)
{
    m_pointer = pointer;
    m_canvas->beginStroke(location, force);
}

void SignatureCanvasItem::finish(bool cancelled)
{
    // With no stroke in progress nothing happens, so an ungrab after a release does not end a
    // stroke twice.
    if (m_pointer == Pointer::none)
        return;
    m_pointer = Pointer::none;
    m_touchId = -1;
    // The model may already be destroyed, since m_canvas is a QPointer.
    if (!m_canvas)
        return;
    if (cancelled)
        m_canvas->cancelStroke();
    else
        m_canvas->endStroke();
}

void SignatureCanvasItem::mousePressEvent(QMouseEvent* event)
{
    // A press while any stroke, mouse or touch, is in progress is ignored.
    if (!m_canvas || event->button() != Qt::LeftButton || m_pointer != Pointer::none) {
        event->ignore();
        return;
    }
    // Keeping the grab stops ancestors that filter mouse events from taking the stroke away.
    setKeepMouseGrab(true);
    begin(Pointer::mouse, event->position(), forceOf(*event, event->point(0)));
    event->accept();
}

void SignatureCanvasItem::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pointer != Pointer::mouse || !m_canvas) {
        event->ignore();
        return;
    }
    m_canvas->appendPoint(event->position(), forceOf(*event, event->point(0)));
    event->accept();
}

void SignatureCanvasItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pointer != Pointer::mouse) {
        event->ignore();
        return;
    }
    // The release position becomes the stroke's last point before it is ended.
    if (m_canvas)
        m_canvas->appendPoint(event->position(), forceOf(*event, event->point(0)));
    finish(false);
    setKeepMouseGrab(false);
    event->accept();
}

void SignatureCanvasItem::mouseUngrabEvent()
{
    // Taken away in the middle of a stroke: the stroke is dropped.
    if (m_pointer == Pointer::mouse)
        finish(true);
    setKeepMouseGrab(false);
}

void SignatureCanvasItem::touchEvent(QTouchEvent* event)
{
    if (!m_canvas) {
        event->ignore();
        return;
    }
    // A cancelled touch sequence drops the stroke rather than keeping it.
    if (event->type() == QEvent::TouchCancel) {
        if (m_pointer == Pointer::touch)
            finish(true);
        setKeepTouchGrab(false);
        event->accept();
        return;
    }
    for (const QEventPoint& point : event->points()) {
        // The first pressed point starts a stroke and its id is kept; later presses fall through
        // to the id check below and are skipped.
        if (m_pointer == Pointer::none && point.state() == QEventPoint::Pressed) {
            m_touchId = point.id();
            setKeepTouchGrab(true);
            begin(Pointer::touch, point.position(), forceOf(*event, point));
            continue;
        }
        if (m_pointer != Pointer::touch || point.id() != m_touchId)
            continue;
        if (point.state() == QEventPoint::Updated || point.state() == QEventPoint::Released)
            m_canvas->appendPoint(point.position(), forceOf(*event, point));
        if (point.state() == QEventPoint::Released) {
            finish(false);
            setKeepTouchGrab(false);
        }
    }
    // The whole event is accepted even when some of its points were skipped.
    event->accept();
}

void SignatureCanvasItem::touchUngrabEvent()
{
    if (m_pointer == Pointer::touch)
        finish(true);
    setKeepTouchGrab(false);
}

void SignatureCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change needs a new picture; a move keeps it.
    if (newGeometry.size() != oldGeometry.size())
        renderAll();
}

void SignatureCanvasItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Both can change the pixel ratio that the images were made at.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        renderAll();
}

void SignatureCanvasItem::setCornerRadius(qreal radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    m_textureDirty = true;
    emit cornerRadiusChanged();
    update();
}

QSGNode* SignatureCanvasItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (m_frame.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    // Any change means a new texture, so the old node is deleted together with the texture it
    // owns.
    if (node && m_textureDirty) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        if (m_cornerRadius > 0) {
            // Ink past the box's rounded corners is cleared (it stays in the drawing).
            const double ratio = pixelRatio();
            // The box is in item units: a 600×300 frame at ratio 2 gives a 300×150 box.
            const QRectF box(0, 0, m_frame.width() / ratio, m_frame.height() / ratio);
            QPainterPath outside;
            outside.addRect(box);
            QPainterPath inside;
            inside.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
            QPainter painter(&m_frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(ratio, ratio);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outside.subtracted(inside), Qt::transparent);
        }
        QSGTexture* texture = window()->createTextureFromImage(m_frame, QQuickWindow::TextureHasAlphaChannel);
        // m_textureDirty stays set, so the next update tries again.
        if (!texture)
            return nullptr;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        m_textureDirty = false;
    }
    // The node covers the item in item units while sampling the whole image in pixels.
    node->setRect(QRectF(0, 0, width(), height()));
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(m_frame.size())));
    return node;
}

} // namespace sheaf
