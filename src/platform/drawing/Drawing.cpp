#include "platform/drawing/Drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sheaf {

namespace {

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// A marker lays its colour down at half strength, so that what lies under it shows through.
constexpr double markerAlpha = 0.5;
// A pencil draws a little thinner and lighter than its width and colour, with a grain.
constexpr double pencilWidth = 0.8;
constexpr double pencilAlpha = 0.85;

// A small tile of the colour at varying strength, repeated along a pencil stroke as its grain.
// Fixed, so the same drawing always gives the same picture.
QImage pencilGrain(const QColor& color)
{
    constexpr int side = 16;
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            QColor c = color;
            c.setAlphaF(float(color.alphaF() * pencilAlpha * (0.55 + 0.45 * double(h & 0xff) / 255.0)));
            tile.setPixelColor(x, y, c);
        }
    }
    return tile;
}

void drawStroke(QPainter& painter, const Stroke& stroke, double scale)
{
    const auto& points = stroke.points;
    if (points.empty())
        return;
    const QPointF first = points.front().location;
    const bool dot = std::all_of(points.begin(), points.end(),
        [&](const StrokePoint& p) { return p.location.x() == first.x() && p.location.y() == first.y(); });

    QColor color = stroke.ink.color;
    double width = stroke.width;
    QBrush brush;
    QPen pen;
    switch (stroke.ink.type) {
    case InkType::pen:
        brush = QBrush(color);
        pen = QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        break;
    case InkType::marker:
        color.setAlphaF(float(color.alphaF() * markerAlpha));
        brush = QBrush(color);
        pen = QPen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        break;
    case InkType::pencil: {
        width *= pencilWidth;
        brush = QBrush(pencilGrain(color));
        // One grain cell per pixel, whatever the scale.
        brush.setTransform(QTransform::fromScale(1.0 / scale, 1.0 / scale));
        pen = QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        break;
    }
    }

    if (dot) {
        // A touch without movement leaves a round dot (a square one for the marker).
        QPainterPath spot;
        const QRectF square(first.x() - width / 2, first.y() - width / 2, width, width);
        if (stroke.ink.type == InkType::marker)
            spot.addRect(square);
        else
            spot.addEllipse(square);
        painter.fillPath(spot, brush);
        return;
    }

    // The whole stroke as one path, so that where it crosses itself a translucent ink does not
    // build up.
    QPainterPath path(first);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].location);
    painter.strokePath(path, pen);
}

} // namespace

QRectF Stroke::bounds() const
{
    if (points.empty())
        return {};
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const StrokePoint& p : points) {
        left = std::min(left, p.location.x());
        right = std::max(right, p.location.x());
        top = std::min(top, p.location.y());
        bottom = std::max(bottom, p.location.y());
    }
    const double half = width / 2;
    return QRectF(QPointF(left - half, top - half), QPointF(right + half, bottom + half));
}

bool Stroke::isWellFormed() const
{
    if (!within(width, minWidth, maxWidth))
        return false;
    return std::all_of(points.begin(), points.end(), [](const StrokePoint& p) {
        return within(p.location.x(), -maxCoordinate, maxCoordinate)
            && within(p.location.y(), -maxCoordinate, maxCoordinate) && within(p.force, 0, maxForce)
            && within(p.timeOffset, 0, maxTimeOffset);
    });
}

Drawing::Drawing(std::vector<Stroke> strokes)
    : m_strokes(std::move(strokes))
{ }

QRectF Drawing::bounds() const
{
    QRectF result;
    bool any = false;
    for (const Stroke& stroke : m_strokes) {
        if (stroke.points.empty())
            continue;
        const QRectF b = stroke.bounds();
        if (!any) {
            result = b;
            any = true;
            continue;
        }
        // Not QRectF::united, which passes over rectangles of no size.
        result = QRectF(QPointF(std::min(result.left(), b.left()), std::min(result.top(), b.top())),
            QPointF(std::max(result.right(), b.right()), std::max(result.bottom(), b.bottom())));
    }
    return result;
}

bool Drawing::isEmpty() const
{
    return std::all_of(m_strokes.begin(), m_strokes.end(), [](const Stroke& s) { return s.points.empty(); });
}

void Drawing::translate(QPointF offset)
{
    for (Stroke& stroke : m_strokes)
        for (StrokePoint& p : stroke.points)
            p.location += offset;
}

Drawing Drawing::translated(QPointF offset) const
{
    Drawing moved = *this;
    moved.translate(offset);
    return moved;
}

QImage Drawing::image(const QRectF& rect, double scale) const
{
    const bool rectUsable = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
    if (!rectUsable || !std::isfinite(scale) || scale <= 0)
        return {};
    const double width = std::ceil(rect.width() * scale);
    const double height = std::ceil(rect.height() * scale);
    if (!std::isfinite(width) || !std::isfinite(height) || width * height > double(maxImagePixels))
        return {};

    QImage picture(int(std::max(width, 1.0)), int(std::max(height, 1.0)), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(-rect.topLeft());
    for (const Stroke& stroke : m_strokes) {
        if (!stroke.isWellFormed() || !stroke.bounds().intersects(rect))
            continue;
        drawStroke(painter, stroke, scale);
    }
    painter.end();
    return picture;
}

} // namespace sheaf
