/*
 * Parses SVG path data into a QPainterPath and paints up to three such paths in a Quick item drawn
 * on a 24-by-24 grid scaled to the item's size. PathReader walks the string token by token.
 * parseSvgPath reads each command with its numbers and tracks the current point, the subpath start
 * and the last control point that smooth curves reflect. arcTo turns endpoint-style arcs into
 * cubic curves. On malformed data, parsing stops and returns the path built so far. Each setter
 * stores its value, reparses when it is path data, and calls changed(); paint strokes, fills, then
 * strokes the inner path.
 */
#include "SymbolItem.h"

#include <QPainter>

#include <cmath>
#include <numbers>
#include <optional>

namespace sheaf {

namespace {

// The reader holds a reference to the data, so the string must outlive it; parseSvgPath keeps both
// within one call.
class PathReader {
public:
    explicit PathReader(const QString& data)
        : m_data(data)
    {
    }

    void skipSeparators()
    {
        // Commas count as whitespace, so "10,20" and "10 20" read the same.
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == QLatin1Char(',')))
            ++m_at;
    }
    bool atEnd()
    {
        skipSeparators();
        return m_at >= m_data.size();
    }
    // The next command letter, if one comes next.
    std::optional<QChar> command()
    {
        skipSeparators();
        // e and E are left for exponents. Any other letter is returned as a command, and
        // parseSvgPath stops on letters it does not know.
        if (m_at < m_data.size() && m_data[m_at].isLetter() && m_data[m_at] != QLatin1Char('e')
            && m_data[m_at] != QLatin1Char('E'))
            return m_data[m_at++];
        return std::nullopt;
    }
    bool numberFollows()
    {
        skipSeparators();
        if (m_at >= m_data.size())
            return false;
        const QChar c = m_data[m_at];
        // Used after Z, where a sign, digit or dot means a stray number.
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.');
    }
    std::optional<double> number()
    {
        skipSeparators();
        // The grammar is an optional sign, digits and an optional fraction, with at least one
        // digit on either side of the dot. For example, "-.5" reads as -0.5, and "1.5.5" reads as
        // 1.5 then .5. A lone "-" or "." fails and the cursor goes back to where it was.
        const qsizetype start = m_at;
        auto digits = [&] {
            const qsizetype from = m_at;
            while (m_at < m_data.size() && m_data[m_at].isDigit())
                ++m_at;
            return m_at > from;
        };
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+')))
            ++m_at;
        bool any = digits();
        if (m_at < m_data.size() && m_data[m_at] == QLatin1Char('.')) {
            ++m_at;
            // Both "5." and ".5" count as numbers.
            any = digits() || any;
        }
        if (!any) {
            m_at = start;
            return std::nullopt;
        }
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('e') || m_data[m_at] == QLatin1Char('E'))) {
            const qsizetype mark = m_at++;
            if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+')))
                ++m_at;
            if (!digits())
                m_at = mark;
        }
        bool ok = false;
        const double value = QStringView(m_data).sliced(start, m_at - start).toDouble(&ok);
        // A value that overflows, such as 1e999, is rejected and ends the parse.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    // An arc flag: a single 0 or 1, which may run straight into the next number.
    std::optional<bool> flag()
    {
        skipSeparators();
        // A flag takes exactly one character. In "A5 5 0 1110 10", the flags read as 1 and 1, then
        // x as 10 and y as 10.
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('0') || m_data[m_at] == QLatin1Char('1')))
            return m_data[m_at++] == QLatin1Char('1');
        return std::nullopt;
    }

private:
    const QString& m_data;
    qsizetype m_at = 0;
};

// Appends an elliptical arc from the path's current point to `to` as cubic curves.
void arcTo(QPainterPath& path, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, QPointF to)
{
    const QPointF from = path.currentPosition();
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero-length arc draws nothing, and a zero radius draws a straight line.
    if (from == to)
        return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // (x1, y1) is half the chord from to to from, rotated into the ellipse's unrotated frame.
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small to reach are scaled up until they just do.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // For example, an arc from (0,0) to (10,0) with rx = ry = 1 gives x1 = -5, y1 = 0 and lambda =
    // 25. Both radii become 5, the numerator becomes 0, and the centre is the midpoint (5,0), a
    // half circle.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Clamping at zero absorbs rounding after the radii were scaled, where the numerator can dip
    // just below zero.
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    // The sign chooses which of the two possible centres gives the requested large-arc and sweep
    // combination.
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The sweep is made positive for sweep = 1 and negative for sweep = 0, adding or removing a
    // full turn when atan2 gave the other sign.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Each segment spans at most a quarter turn. A half circle (delta = pi) gives 2 segments; the
    // epsilon keeps exactly pi/2 from rounding up to 2.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // k is the tangent handle length, scaled to the unit circle, for one cubic that spans step.
    // For a quarter turn it is about 0.5523.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t, double ex, double ey) {
        // A point of the unit circle at t, offset by (ex, ey) in the circle's frame, mapped onto the ellipse.
        const double ux = std::cos(t) + ex;
        const double uy = std::sin(t) + ey;
        return QPointF(cx + rx * ux * cosPhi - ry * uy * sinPhi, cy + rx * ux * sinPhi + ry * uy * cosPhi);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        // The control points sit along the tangents at each end of the segment, k away on the unit
        // circle, and are then mapped onto the ellipse.
        const QPointF c1 = point(t, -k * std::sin(t), k * std::cos(t));
        const QPointF c2 = point(t2, k * std::sin(t2), -k * std::cos(t2));
        // The last segment ends exactly at to, so rounding leaves no gap before the next command.
        const QPointF end = i + 1 == segments ? to : point(t2, 0, 0);
        path.cubicTo(c1, c2, end);
        t = t2;
    }
}

} // namespace

QPainterPath parseSvgPath(const QString& data)
{
    QPainterPath path;
    PathReader reader(data);
    QPointF current;
    QPointF start;
    QPointF lastControl; // the last curve's second control point, for S and T
    QChar previous;
    QChar command;
    while (!reader.atEnd()) {
        // Numbers without a new letter repeat the last command. For example, "L1 1 2 2" draws two
        // lines, and "M0 0 5 5" moves to (0,0) then draws a line to (5,5). Data that starts
        // without a letter yields an empty path.
        if (auto next = reader.command())
            command = *next;
        else if (command.isNull())
            return path;
        // A repeated command without its letter: a moveto continues as lineto.
        else if (previous == QLatin1Char('M'))
            command = QLatin1Char('L');
        else if (previous == QLatin1Char('m'))
            command = QLatin1Char('l');

        const bool relative = command.isLower();
        const QChar upper = command.toUpper();
        // Relative commands add the current point; absolute ones add zero.
        const QPointF origin = relative ? current : QPointF();
        auto numbers = [&](int count, double* out) {
            for (int i = 0; i < count; ++i) {
                const auto value = reader.number();
                if (!value)
                    return false;
                out[i] = *value;
            }
            return true;
        };
        // An arc fills all seven slots: rx, ry and rotation in 0 to 2, the flags in 3 and 4, and
        // the end point in 5 and 6. The end point is read into 5 and 6 before the flags are
        // stored.
        double v[7];
        const char kind = char(upper.unicode());
        switch (kind) {
        case 'Z':
            path.closeSubpath();
            current = start;
            lastControl = current;
            previous = command;
            // Z takes no numbers: a number after it is malformed unless a command follows.
            if (reader.numberFollows())
                return path;
            continue;
        case 'M':
        case 'L':
        case 'T':
            if (!numbers(2, v))
                return path;
            break;
        case 'H':
        case 'V':
            if (!numbers(1, v))
                return path;
            break;
        case 'Q':
        case 'S':
            if (!numbers(4, v))
                return path;
            break;
        case 'C':
            if (!numbers(6, v))
                return path;
            break;
        case 'A': {
            if (!numbers(3, v))
                return path;
            const auto large = reader.flag();
            // The sweep flag is read only after a large-arc flag was read; a missing flag ends the
            // parse.
            const auto sweepFlag = large ? reader.flag() : std::nullopt;
            if (!sweepFlag || !numbers(2, v + 5))
                return path;
            v[3] = *large;
            v[4] = *sweepFlag;
            break;
        }
        // An unknown command letter ends the parse, keeping what has been drawn.
        default:
            return path;
        }

        // S reflects the control point only after C or S, and T only after Q or T; otherwise the
        // first control is the current point. After "C0 0 2 4 4 4", the current point is (4,4) and
        // lastControl is (2,4), so an S starts with the control (6,4).
        const bool previousCubic = QStringLiteral("CcSs").contains(previous);
        const bool previousQuad = QStringLiteral("QqTt").contains(previous);
        switch (kind) {
        case 'M':
            current = origin + QPointF(v[0], v[1]);
            start = current;
            path.moveTo(current);
            lastControl = current;
            break;
        case 'L':
            current = origin + QPointF(v[0], v[1]);
            path.lineTo(current);
            lastControl = current;
            break;
        case 'H':
            // H and V change one coordinate. The relative forms add to it, and the absolute forms
            // replace it.
            current.setX((relative ? current.x() : 0) + v[0]);
            path.lineTo(current);
            lastControl = current;
            break;
        case 'V':
            current.setY((relative ? current.y() : 0) + v[0]);
            path.lineTo(current);
            lastControl = current;
            break;
        case 'C': {
            const QPointF c1 = origin + QPointF(v[0], v[1]);
            lastControl = origin + QPointF(v[2], v[3]);
            current = origin + QPointF(v[4], v[5]);
            path.cubicTo(c1, lastControl, current);
            break;
        }
        case 'S': {
            const QPointF c1 = previousCubic ? 2 * current - lastControl : current;
            lastControl = origin + QPointF(v[0], v[1]);
            current = origin + QPointF(v[2], v[3]);
            path.cubicTo(c1, lastControl, current);
            break;
        }
        case 'Q':
            lastControl = origin + QPointF(v[0], v[1]);
            current = origin + QPointF(v[2], v[3]);
            path.quadTo(lastControl, current);
            break;
        case 'T':
            // The reflected point is stored in lastControl, so a chain of T commands keeps
            // reflecting.
            lastControl = previousQuad ? 2 * current - lastControl : current;
            current = origin + QPointF(v[0], v[1]);
            path.quadTo(lastControl, current);
            break;
        case 'A': {
            const QPointF to = origin + QPointF(v[5], v[6]);
            arcTo(path, v[0], v[1], v[2], v[3] != 0, v[4] != 0, to);
            current = to;
            lastControl = current;
            break;
        }
        }
        // Z sets previous itself, because it skips this line through continue.
        previous = command;
    }
    return path;
}

SymbolItem::SymbolItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The implicit 24-by-24 size matches the grid that paint() scales from.
    setImplicitSize(24, 24);
}

void SymbolItem::changed()
{
    update();
    // Every change repaints and emits drawingChanged, whichever property changed.
    emit drawingChanged();
}

void SymbolItem::setStrokePath(const QString& data)
{
    // An unchanged string skips reparsing and repainting.
    if (data == m_strokeData)
        return;
    m_strokeData = data;
    m_stroke = parseSvgPath(data);
    changed();
}

void SymbolItem::setFillPath(const QString& data)
{
    if (data == m_fillData)
        return;
    m_fillData = data;
    m_fill = parseSvgPath(data);
    // The winding rule keeps overlapping subpaths that run in the same direction filled, where the
    // default odd-even rule would cut holes.
    m_fill.setFillRule(Qt::WindingFill);
    changed();
}

void SymbolItem::setInnerPath(const QString& data)
{
    if (data == m_innerData)
        return;
    m_innerData = data;
    m_inner = parseSvgPath(data);
    changed();
}

void SymbolItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void SymbolItem::setInverseColor(const QColor& color)
{
    if (color == m_inverseColor)
        return;
    m_inverseColor = color;
    changed();
}

void SymbolItem::setLineWidth(qreal width)
{
    // Widths that are nearly equal count as unchanged.
    if (qFuzzyCompare(width, m_lineWidth))
        return;
    m_lineWidth = width;
    changed();
}

void SymbolItem::paint(QPainter* painter)
{
    // An item with no area paints nothing, which also avoids a zero scale.
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Paths are in 24-unit coordinates. A 48-by-36 item scales them by 2 across and 1.5 down, and
    // the pen widths scale with them.
    painter->scale(width() / 24.0, height() / 24.0);
    auto stroke = [&](const QPainterPath& path, const QColor& color, qreal lineWidth) {
        if (path.isEmpty())
            return;
        QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->strokePath(path, pen);
    };
    stroke(m_stroke, m_color, m_lineWidth);
    // The fill is drawn over the stroke in the same color. The inner path comes last in the
    // inverse color, 0.4 units wider, so a width of 2 strokes it at 2.4.
    if (!m_fill.isEmpty())
        painter->fillPath(m_fill, m_color);
    stroke(m_inner, m_inverseColor, m_lineWidth + 0.4);
}

} // namespace sheaf
