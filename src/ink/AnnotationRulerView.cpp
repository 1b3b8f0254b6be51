/*
 * Implements the ruler's model. Its geometry is kept only as a size, a centre and a rotation, and
 * every mapping, hit test and snap goes through transformToView() or its inverse, so pan and
 * rotation steps only change the centre or the angle. Each geometry change emits
 * geometryChanged(). Showing emits shownChanged() only when the value actually changes.
 */
#include "ink/AnnotationRulerView.h"

#include "platform/l10n/L10n.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

constexpr double tickStart = 8;
constexpr double tickSpacing = 12;
constexpr double tickLength = 10;

} // namespace

AnnotationRulerView::AnnotationRulerView(QObject* parent)
    : QObject(parent)
{ }

QTransform AnnotationRulerView::transformToView() const
{
    // Own coordinates → centred on the origin → rotated → placed at the centre.
    QTransform t;
    // Qt prepends each step, so a local point is first shifted by half the size, then rotated,
    // then moved to the centre: with size 200×40, centre (100, 100) and no rotation, local (0, 0)
    // lands at (0, 80).
    t.translate(m_center.x(), m_center.y());
    t.rotateRadians(m_rotation);
    t.translate(-m_size.width() / 2, -m_size.height() / 2);
    return t;
}

QPointF AnnotationRulerView::mapToView(QPointF local) const
{
    return transformToView().map(local);
}

QPointF AnnotationRulerView::mapFromView(QPointF viewPoint) const
{
    return transformToView().inverted().map(viewPoint);
}

QRectF AnnotationRulerView::frame() const
{
    return transformToView().mapRect(bounds());
}

void AnnotationRulerView::setFrame(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    m_size = r.size();
    m_center = r.center();
    emit geometryChanged();
}

void AnnotationRulerView::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

bool AnnotationRulerView::pointInside(QPointF local) const
{
    return local.x() >= 0 && local.y() >= 0 && local.x() <= m_size.width() && local.y() <= m_size.height()
        && !m_size.isEmpty();
}

bool AnnotationRulerView::containsViewPoint(QPointF viewPoint) const
{
    return pointInside(mapFromView(viewPoint));
}

void AnnotationRulerView::handlePan(QPointF translation)
{
    if (!std::isfinite(translation.x()) || !std::isfinite(translation.y()))
        return;
    m_center += translation;
    emit geometryChanged();
}

void AnnotationRulerView::handleRotation(double radians)
{
    if (!std::isfinite(radians))
        return;
    // std::remainder keeps the angle within [-π, π]: 3.0 plus a step of 0.5 gives 3.5 − 2π ≈
    // −2.78.
    m_rotation = std::remainder(m_rotation + radians, 2 * M_PI);
    emit geometryChanged();
}

QPointF AnnotationRulerView::snappedPoint(QPointF viewPoint) const
{
    QPointF local = mapFromView(viewPoint);
    const double width = m_size.width();
    const double height = m_size.height();
    // Written negated so that a NaN coordinate also hands the point back unchanged.
    if (!(local.x() >= -snapDistance) || !(local.x() <= width + snapDistance))
        return viewPoint;
    const double toTop = std::abs(local.y());
    const double toBottom = std::abs(local.y() - height);
    if (toTop <= snapDistance && toTop <= toBottom)
        local.setY(0);
    else if (toBottom <= snapDistance)
        local.setY(height);
    else
        return viewPoint;
    // max(0, width) keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    local.setX(std::clamp(local.x(), 0.0, std::max(0.0, width)));
    return mapToView(local);
}

AnnotationRulerView::Drawing AnnotationRulerView::drawing() const
{
    Drawing d;
    const QRectF b = bounds();
    // Inset by half a point so the one-point stroke stays inside bounds().
    d.outline = b.adjusted(0.5, 0.5, -0.5, -0.5);
    d.cornerRadius = 6;
    d.fill = QColor(255, 204, 0);
    d.fill.setAlphaF(0.35);
    d.stroke = QColor(255, 149, 0);
    d.lineWidth = 1;
    d.tickColor = QColor(255, 149, 0);
    d.tickColor.setAlphaF(0.8);
    d.tickWidth = 1;
    // Ticks stop tickStart short of each end: a 50-point ruler gets x = 8, 20 and 32 (44 is not
    // below 42), each with a mark down from the top edge and one up from the bottom edge.
    for (double x = b.left() + tickStart; x < b.right() - tickStart; x += tickSpacing) {
        d.ticks.emplace_back(QPointF(x, b.top()), QPointF(x, b.top() + tickLength));
        d.ticks.emplace_back(QPointF(x, b.bottom()), QPointF(x, b.bottom() - tickLength));
    }
    return d;
}

QString AnnotationRulerView::accessibilityLabel() const
{
    return L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Ruler"));
}

} // namespace sheaf
