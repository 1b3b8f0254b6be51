/*
 * Mirrors an AnnotationRulerView as a painted Qt Quick item and turns pointer input into pan and
 * rotation steps that it hands back to that view. setRuler connects the view's geometry, shown and
 * destroyed signals to follow, which copies the view's size, centre and rotation onto the item.
 * paint draws the view's drawing() and then the turning handle. Mouse presses and the first finger
 * of a touch go through begin, which chooses moving or turning by whether the point lies on the
 * handle; moveTo then sends only the change since m_last. Two fingers send the change of the line
 * between them, and wheel notches send rotation directly.
 */
#include "AnnotationRulerItem.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace sheaf {

namespace {

double angleOf(const QPointF& vector)
{
    return std::atan2(vector.y(), vector.x());
}

// The smallest turn from one angle to another, in radians.
double turnBetween(double from, double to)
{
    // std::remainder wraps the difference into [-π, π], so crossing the seam of atan2 gives a
    // small turn: from 3.1 to -3.1 gives about 0.083, not -6.2.
    return std::remainder(to - from, 2 * M_PI);
}

} // namespace

AnnotationRulerItem::AnnotationRulerItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    // Turning about the centre matches follow, which places the item by the view's centre.
    setTransformOrigin(Center);
    // Stays hidden until follow finds a shown ruler of non-empty size.
    setVisible(false);
}

AnnotationRulerItem::~AnnotationRulerItem() = default;

void AnnotationRulerItem::setRuler(AnnotationRulerView* ruler)
{
    if (ruler == m_ruler)
        return;
    if (m_ruler)
        disconnect(m_ruler, nullptr, this, nullptr);
    m_ruler = ruler;
    if (m_ruler) {
        connect(m_ruler, &AnnotationRulerView::geometryChanged, this, &AnnotationRulerItem::follow);
        connect(m_ruler, &AnnotationRulerView::shownChanged, this, &AnnotationRulerItem::follow);
        connect(m_ruler, &QObject::destroyed, this, &AnnotationRulerItem::follow);
    }
    follow();
    emit rulerChanged();
}

void AnnotationRulerItem::follow()
{
    if (!m_ruler) {
        setVisible(false);
        return;
    }
    const QSizeF size = m_ruler->size();
    const QPointF center = m_ruler->center();
    // Compared before setSize, so handleChanged fires only when the size really changes;
    // handleCenter depends on width and height.
    const bool sizeChanged = size != QSizeF(width(), height());
    setSize(size);
    // A 200 x 40 ruler centred at (300, 100) gets its top-left at (200, 80).
    setPosition(center - QPointF(size.width() / 2, size.height() / 2));
    // The view's rotation is in radians, the item's in degrees.
    setRotation(qRadiansToDegrees(m_ruler->rotation()));
    setVisible(m_ruler->isShown() && !size.isEmpty());
    if (sizeChanged)
        emit handleChanged();
    update();
}

QPointF AnnotationRulerItem::handleCenter() const
{
    // The handle sits its radius plus 8 in from the right end, centred vertically: for 200 x 40
    // that is (180, 20).
    return QPointF(width() - handleRadius() - 8, height() / 2);
}

void AnnotationRulerItem::paint(QPainter* painter)
{
    if (!m_ruler)
        return;
    const AnnotationRulerView::Drawing d = m_ruler->drawing();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(d.stroke, d.lineWidth));
    painter->setBrush(d.fill);
    painter->drawRoundedRect(d.outline, d.cornerRadius, d.cornerRadius);
    painter->setPen(QPen(d.tickColor, d.tickWidth));
    for (const QLineF& tick : d.ticks)
        painter->drawLine(tick);

    // The turning handle: a disc with a curved double arrow.
    const QPointF c = handleCenter();
    const double r = handleRadius();
    painter->setPen(QPen(d.stroke, 1));
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawEllipse(c, r, r);
    painter->setPen(QPen(d.stroke, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree: each arc spans 120 degrees, the second turned 180
    // degrees from the first, inside a square of 0.55 of the radius.
    const QRectF arc(c.x() - r * 0.55, c.y() - r * 0.55, r * 1.1, r * 1.1);
    painter->drawArc(arc, 30 * 16, 120 * 16);
    painter->drawArc(arc, 210 * 16, 120 * 16);
}

QPointF AnnotationRulerItem::toView(const QPointF& scenePoint) const
{
    // Without a parent, the scene point is used unchanged.
    return parentItem() ? parentItem()->mapFromScene(scenePoint) : scenePoint;
}

bool AnnotationRulerItem::onHandle(const QPointF& localPoint) const
{
    const QPointF d = localPoint - handleCenter();
    // Four units of slack beyond radius 12, so points within 16 of the handle's centre count.
    return std::hypot(d.x(), d.y()) <= handleRadius() + 4;
}

void AnnotationRulerItem::begin(const QPointF& localPoint, const QPointF& viewPoint)
{
    m_drag = onHandle(localPoint) ? Drag::turn : Drag::move;
    // Kept in view coordinates, so that moveTo can send differences.
    m_last = viewPoint;
}

void AnnotationRulerItem::moveTo(const QPointF& viewPoint)
{
    if (!m_ruler || m_drag == Drag::none)
        return;
    if (m_drag == Drag::move) {
        m_ruler->handlePan(viewPoint - m_last);
    } else {
        // The handle follows the pointer around the ruler's centre.
        const QPointF center = m_ruler->center();
        // Sends the signed smallest change of the pointer's angle about the centre between the
        // last point and this one.
        m_ruler->handleRotation(turnBetween(angleOf(m_last - center), angleOf(viewPoint - center)));
    }
    m_last = viewPoint;
}

void AnnotationRulerItem::mousePressEvent(QMouseEvent* event)
{
    if (!m_ruler || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    begin(event->position(), toView(event->scenePosition()));
    event->accept();
}

void AnnotationRulerItem::mouseMoveEvent(QMouseEvent* event)
{
    moveTo(toView(event->scenePosition()));
    event->accept();
}

void AnnotationRulerItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A release still sends its last step before the drag ends.
    moveTo(toView(event->scenePosition()));
    m_drag = Drag::none;
    event->accept();
}

void AnnotationRulerItem::mouseUngrabEvent()
{
    m_drag = Drag::none;
}

void AnnotationRulerItem::touchEvent(QTouchEvent* event)
{
    if (!m_ruler) {
        event->ignore();
        return;
    }
    // The fingers still down, in the order they came.
    QList<const QEventPoint*> down;
    for (const QEventPoint& point : event->points()) {
        // Released points are left out; down keeps the event's order.
        if (point.state() != QEventPoint::Released)
            down.append(&point);
    }
    const auto find = [&](int id) -> const QEventPoint* {
        for (const QEventPoint* p : down)
            if (p->id() == id)
                return p;
        return nullptr;
    };

    const QEventPoint* first = find(m_first);
    const QEventPoint* second = find(m_second);
    // Both tracked fingers are still down.
    if (m_second >= 0 && first && second) {
        // Two fingers: turn by the change of the line between them, drag by their midpoint.
        const QLineF line(toView(first->scenePosition()), toView(second->scenePosition()));
        m_ruler->handlePan(line.center() - m_fingers.center());
        m_ruler->handleRotation(turnBetween(angleOf(m_fingers.p2() - m_fingers.p1()), angleOf(line.p2() - line.p1())));
        m_fingers = line;
    } else if (m_second < 0 && first && down.size() == 1) {
        moveTo(toView(first->scenePosition()));
    } else {
        // Fingers came or went: start over from the (first two) fingers now down.
        m_first = down.isEmpty() ? -1 : down[0]->id();
        m_second = down.size() > 1 ? down[1]->id() : -1;
        m_drag = Drag::none;
        if (down.size() > 1) {
            m_fingers = QLineF(toView(down[0]->scenePosition()), toView(down[1]->scenePosition()));
        } else if (down.size() == 1) {
            // A finger left down after another went drags; one just put down may take the handle.
            const QPointF local = mapFromScene(down[0]->scenePosition());
            const bool pressed = down[0]->state() == QEventPoint::Pressed;
            // A point far outside the item fails onHandle, so a finger that stays after another
            // lifts always drags.
            begin(pressed ? local : QPointF(-1e6, -1e6), toView(down[0]->scenePosition()));
        }
    }
    event->accept();
}

void AnnotationRulerItem::touchUngrabEvent()
{
    m_drag = Drag::none;
    m_first = m_second = -1;
}

void AnnotationRulerItem::wheelEvent(QWheelEvent* event)
{
    if (!m_ruler) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // The vertical delta is used first; the horizontal one serves sideways wheels.
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps == 0) {
        event->ignore();
        return;
    }
    // A notch away from the user turns the ruler counter-clockwise.
    m_ruler->handleRotation(-qDegreesToRadians(wheelStepDegrees) * steps / 120.0);
    event->accept();
}

} // namespace sheaf
