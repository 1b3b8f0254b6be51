/*
 * Provides the Qt-side model of page annotations and its painting. Each setter stores its value,
 * bumps a revision and tells the owning page. draw() paints Ink paths, Highlight quads and
 * Underline/StrikeOut strokes from the annotation's colour, border and quadrilaterals, and
 * markupStroke() gives the stroke geometry. PDFImageAnnotation adds a picture, rendered lazily
 * from a Drawing, that is painted upright in the page's rotation, plus a selection frame and a
 * resize that keeps the centre.
 */
#include "platform/pdf/PDFAnnotation.h"

#include "platform/pdf/PDFDocument.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

QString typeFromSubtype(const QString& subtype)
{
    // "/Highlight" and "Highlight" both become "Highlight".
    return subtype.startsWith(QLatin1Char('/')) ? subtype.mid(1) : subtype;
}

// The quadrilaterals of a markup annotation in page points: its own, or its bounds as one.
std::vector<QPolygonF> pageQuads(const PDFAnnotation& annotation)
{
    const QRectF b = annotation.bounds();
    std::vector<QPolygonF> quads;
    // Without stored quads, the bounds form one quad in the order markupStroke reads (upper-left,
    // upper-right, lower-left, lower-right), with bottom() as the upper edge in y-up page points.
    if (annotation.quadrilateralPoints().empty()) {
        quads.push_back(QPolygonF({ QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom()),
            QPointF(b.left(), b.top()), QPointF(b.right(), b.top()) }));
        return quads;
    }
    for (const QPolygonF& q : annotation.quadrilateralPoints())
        quads.push_back(q.translated(b.topLeft()));
    return quads;
}

} // namespace

// --- PDFAnnotation ------------------------------------------------------------------------------

PDFAnnotation::PDFAnnotation(const QRectF& bounds, const QString& subtype)
    : m_type(typeFromSubtype(subtype))
    , m_bounds(bounds)
{ }

PDFAnnotation::~PDFAnnotation() = default;

void PDFAnnotation::noteChange()
{
    // The revision lets holders of cached drawings notice that the annotation changed.
    ++m_revision;
    if (m_page)
        m_page->noteAnnotationChange();
}

void PDFAnnotation::setBounds(const QRectF& bounds)
{
    m_bounds = bounds;
    noteChange();
}

void PDFAnnotation::setColor(const QColor& color)
{
    m_color = color;
    noteChange();
}

void PDFAnnotation::setBorder(std::optional<PDFBorder> border)
{
    m_border = border;
    noteChange();
}

void PDFAnnotation::addBezierPath(const QPainterPath& path)
{
    m_paths.push_back(path);
    noteChange();
}

bool PDFAnnotation::removeBezierPath(const QPainterPath& path)
{
    // Only the first equal path is removed; when nothing matches, no change is noted.
    const auto it = std::find(m_paths.begin(), m_paths.end(), path);
    if (it == m_paths.end())
        return false;
    m_paths.erase(it);
    noteChange();
    return true;
}

void PDFAnnotation::setBezierPaths(std::vector<QPainterPath> paths)
{
    m_paths = std::move(paths);
    noteChange();
}

void PDFAnnotation::setQuadrilateralPoints(std::vector<QPolygonF> quads)
{
    m_quads = std::move(quads);
    noteChange();
}

void PDFAnnotation::draw(QPainter& painter, PDFDisplayBox) const
{
    // A fully transparent colour draws nothing, including the frame and picture of the subclass's
    // base call.
    if (m_color.alpha() == 0)
        return;
    painter.save();
    if (m_type == QLatin1String("Ink")) {
        if (!m_paths.empty()) {
            QPen pen(m_color, m_border ? m_border->lineWidth : 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Ink paths are stored relative to the bounds' origin.
            painter.translate(m_bounds.topLeft());
            // All paths in one stroke, as the written appearance draws them: a translucent ink is
            // as transparent where its pieces meet as elsewhere.
            if (m_paths.size() == 1) {
                painter.drawPath(m_paths.front());
            } else {
                QPainterPath all;
                for (const QPainterPath& path : m_paths)
                    all.addPath(path);
                painter.drawPath(all);
            }
        }
    } else if (m_type == QLatin1String("Highlight")) {
        // Multiply darkens without covering the text beneath.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        for (const QPolygonF& q : pageQuads(*this))
            painter.drawPolygon(QPolygonF({ q[0], q[1], q[3], q[2] }));
    } else if (m_type == QLatin1String("Underline") || m_type == QLatin1String("StrikeOut")) {
        const bool under = m_type == QLatin1String("Underline");
        for (const QPolygonF& q : pageQuads(*this)) {
            double thickness = 0;
            const QLineF stroke = markupStroke(q, under, &thickness);
            // A malformed quad (not four points) yields a null line and is skipped.
            if (stroke.isNull())
                continue;
            painter.setPen(QPen(m_color, thickness, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(stroke);
        }
    }
    painter.restore();
}

double markupLineWidth(double lineHeight)
{
    // The line is a twelfth of the line height but never thinner than 1; a 36-point line gives 3,
    // and anything under 12 gives 1.
    return std::max(1.0, lineHeight / 12.0);
}

QLineF markupStroke(const QPolygonF& quad, bool underline, double* thickness)
{
    if (quad.size() != 4)
        return {};
    const QPointF ul = quad[0], ur = quad[1], ll = quad[2], lr = quad[3];
    const QPointF up = ul - ll;
    const double height = std::hypot(up.x(), up.y());
    const double width = markupLineWidth(height);
    if (thickness)
        *thickness = width;
    if (!underline)
        return QLineF((ul + ll) / 2, (ur + lr) / 2);
    // For a 24-point-high quad the width is 2 and t is 1/24, so the underline sits half its
    // thickness above the lower edge and stays inside the quad. A zero height gives t = 0, which
    // places it on the lower edge.
    const double t = height > 0 ? width / 2 / height : 0;
    return QLineF(ll + (ul - ll) * t, lr + (ur - lr) * t);
}

std::optional<QColor> markupColor(const QString& subtype)
{
    const QString type = typeFromSubtype(subtype);
    if (type == QLatin1String("Highlight"))
        return QColor::fromRgbF(1, 1, 0, 1);
    if (type == QLatin1String("Underline"))
        return QColor::fromRgbF(1, 0, 0, 1);
    if (type == QLatin1String("StrikeOut"))
        return QColor::fromRgbF(0, 0, 0, 1);
    return std::nullopt;
}

bool isAnnotationOfSubtype(const PDFAnnotation& annotation, const QString& subtype)
{
    // A slash is added to both sides, so "Highlight" and "/Highlight" match the same annotation.
    return QLatin1Char('/') + annotation.type()
        == (subtype.startsWith(QLatin1Char('/')) ? subtype : QLatin1Char('/') + subtype);
}

// --- PDFImageAnnotation -------------------------------------------------------------------------

QTransform uprightPictureTransform(const QRectF& bounds, int rotation)
{
    // Page points to the page as shown, up to a translation: turned clockwise by the rotation,
    // then y flipped to grow downwards.
    static const int cosines[4] = { 1, 0, -1, 0 };
    static const int sines[4] = { 0, -1, 0, 1 }; // sin(-angle)
    // Masking with & 3 maps 360 to 0 and, in two's complement, -90 to 3, the same as 270.
    const int quarter = (rotation / 90) & 3;
    const QTransform shown = QTransform(cosines[quarter], sines[quarter], -sines[quarter], cosines[quarter], 0, 0)
        * QTransform(1, 0, 0, -1, 0, 0);
    // The picture fills the bounds as shown, row 0 at the top, and goes back to page points.
    const QRectF area = shown.mapRect(bounds.normalized());
    // The unit square is scaled onto the shown area and then mapped back to page points. Callers
    // scale picture pixels into the unit square first.
    return QTransform(area.width(), 0, 0, area.height(), area.left(), area.top()) * shown.inverted();
}

PDFImageAnnotation::PDFImageAnnotation(const QImage& image, const QRectF& bounds)
    : PDFAnnotation(bounds, PDFAnnotationSubtype::ink)
    , m_image(image)
    , m_originalBounds(bounds)
{ }

PDFImageAnnotation::PDFImageAnnotation(std::shared_ptr<const Drawing> drawing, double scale, const QRectF& bounds)
    : PDFAnnotation(bounds, PDFAnnotationSubtype::ink)
    , m_drawing(std::move(drawing))
    , m_pictureScale(m_drawing ? scale : 0)
    , m_originalBounds(bounds)
{ }

QImage PDFImageAnnotation::image() const
{
    // The drawing is rendered once; resetting the scale makes later calls return the cached image.
    if (m_pictureScale > 0) {
        m_image = m_drawing->image(m_drawing->bounds(), m_pictureScale);
        m_pictureScale = 0;
    }
    return m_image;
}

void PDFImageAnnotation::setSelected(bool selected)
{
    m_selected = selected;
    noteChange();
}

QSizeF PDFImageAnnotation::size()
{
    // The size is taken from the bounds on first use and then kept until setSize.
    if (!m_size)
        m_size = bounds().size();
    return *m_size;
}

void PDFImageAnnotation::setSize(const QSizeF& size)
{
    m_size = size;
    // The bounds move only while selected. For example, bounds at (10, 10) sized 100x50, resized
    // to 120x60, become (0, 5) sized 120x60, with the same centre.
    if (m_selected) {
        // Around the centre of the bounds as they are now, which may have been set since the
        // size was last stored.
        const QRectF b = bounds();
        setBounds(QRectF(b.x() - (size.width() - b.width()) / 2, b.y() - (size.height() - b.height()) / 2,
            size.width(), size.height()));
    }
}

QColor PDFImageAnnotation::frameColor()
{
    return QColor(0x1f, 0x6f, 0xc4);
}

void PDFImageAnnotation::draw(QPainter& painter, PDFDisplayBox box) const
{
    PDFAnnotation::draw(painter, box);
    const QRectF b = bounds();
    // Empty bounds skip image(), so no rendering happens for a picture that could not be shown.
    const QImage picture = b.isEmpty() ? QImage() : image();
    if (!picture.isNull()) {
        painter.save();
        const QTransform unit = QTransform::fromScale(1.0 / picture.width(), 1.0 / picture.height());
        // The picture's pixels map to the unit square, which uprightPictureTransform places
        // upright in the bounds whatever the page's rotation.
        painter.setWorldTransform(unit * uprightPictureTransform(b, page() ? page()->rotation() : 0), true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(0, 0), picture);
        painter.restore();
    }
    if (m_selected) {
        painter.save();
        QPen pen(frameColor(), 1.0);
        // A non-cosmetic pen keeps the frame one page point wide, so it scales with the zoom.
        pen.setCosmetic(false);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(b);
        painter.restore();
    }
}

} // namespace sheaf
