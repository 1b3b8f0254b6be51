/*
 * Paints a tool icon, chosen by its name, on a 28 by 28 grid scaled to the item. Each setter
 * stores its property, emits the shared changed signal and schedules a repaint, and skips a value
 * equal to the one held. paint sets a round-capped pen in color; pen, marker and pencil share one
 * lambda that draws body, tip and a tint band, while the erasers, lasso and ruler draw their own
 * shapes.
 */
#include "InkGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace sheaf {

InkGlyph::InkGlyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // At the default size the grid's scale is 1.
    setImplicitSize(28, 28);
}

void InkGlyph::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
    update();
}

void InkGlyph::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

void InkGlyph::setTint(const QColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    emit changed();
    update();
}

void InkGlyph::paint(QPainter* painter)
{
    // With no area there is nothing to scale to.
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // A 56 x 56 item gives a scale of 2 on each axis.
    painter->scale(width() / 28.0, height() / 28.0);
    const QPen line(m_color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);

    // An upright writing tool: a body from the bottom up to y = 9, and a tip above it.
    const auto tool = [&](double bodyWidth, const QPainterPath& tip, bool tipFilled) {
        // Centres the body on x = 14: a width of 8 gives left 10, meeting the pen tip's base from
        // 10 to 18.
        const double left = 14 - bodyWidth / 2;
        painter->setBrush(QColor(255, 255, 255, 230));
        painter->drawRoundedRect(QRectF(left, 10, bodyWidth, 17), 1.5, 1.5);
        painter->setBrush(tipFilled ? QBrush(m_tint) : Qt::NoBrush);
        painter->drawPath(tip);
        // The band in the ink's colour.
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_tint);
        // Inset by 0.8 on each side, so the band lies inside the body's outline.
        painter->drawRect(QRectF(left + 0.8, 14, bodyWidth - 1.6, 3));
        // The band cleared the pen; later shapes need the line again.
        painter->setPen(line);
    };

    if (m_name == QLatin1String("pen")) {
        QPainterPath tip;
        tip.moveTo(10, 10);
        tip.lineTo(14, 2);
        tip.lineTo(18, 10);
        tip.closeSubpath();
        tool(8, tip, true);
    } else if (m_name == QLatin1String("marker")) {
        QPainterPath tip;
        tip.moveTo(9, 10);
        tip.lineTo(9, 6);
        tip.lineTo(17, 3);
        tip.lineTo(19, 10);
        tip.closeSubpath();
        tool(10, tip, true);
    } else if (m_name == QLatin1String("pencil")) {
        QPainterPath tip;
        tip.moveTo(11, 10);
        tip.lineTo(14, 3);
        tip.lineTo(17, 10);
        tip.closeSubpath();
        // The pencil's tip stays unfilled; only its lead, drawn next, takes the tint.
        tool(6, tip, false);
        painter->setBrush(m_tint);
        QPainterPath lead;
        lead.moveTo(13, 5.3);
        lead.lineTo(14, 3);
        lead.lineTo(15, 5.3);
        lead.closeSubpath();
        painter->drawPath(lead);
    } else if (m_name == QLatin1String("eraser.vector") || m_name == QLatin1String("eraser.bitmap")) {
        // save and restore keep the rotation from reaching the dots drawn after.
        painter->save();
        painter->translate(14, 15);
        painter->rotate(-35);
        painter->setBrush(QColor(255, 255, 255, 230));
        painter->drawRoundedRect(QRectF(-5, -10, 10, 20), 2, 2);
        painter->setBrush(
            m_name == QLatin1String("eraser.bitmap") ? QColor(0xff, 0x8a, 0x9a) : QColor(0x9a, 0xc8, 0xff));
        painter->drawRoundedRect(QRectF(-5, -10, 10, 7), 2, 2);
        painter->restore();
        if (m_name == QLatin1String("eraser.bitmap")) {
            // Dots for the eraser that cuts.
            painter->setPen(QPen(m_color, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter->drawPoint(QPointF(20, 25));
            painter->drawPoint(QPointF(23, 25));
            painter->drawPoint(QPointF(26, 25));
        }
    } else if (m_name == QLatin1String("lasso")) {
        QPen dashed = line;
        dashed.setDashPattern({ 2, 2 });
        painter->setPen(dashed);
        painter->drawEllipse(QRectF(4, 4, 20, 14));
        painter->setPen(line);
        QPainterPath tail;
        tail.moveTo(9, 17);
        tail.cubicTo(7, 21, 12, 22, 11, 26);
        painter->drawPath(tail);
    } else if (m_name == QLatin1String("ruler")) {
        painter->save();
        painter->translate(14, 14);
        painter->rotate(-45);
        painter->setBrush(QColor(255, 204, 0, 120));
        painter->drawRoundedRect(QRectF(-13, -5, 26, 10), 1.5, 1.5);
        // Ticks fall at -9, -4.5, 0, 4.5 and 9; the middle one reaches y = 1, the others -1.5.
        for (double x = -9; x <= 9; x += 4.5)
            painter->drawLine(QPointF(x, -5), QPointF(x, x == 0 ? 1 : -1.5));
        painter->restore();
    }
}

} // namespace sheaf
