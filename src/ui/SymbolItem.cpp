/*
 * Draws small line symbols from SVG path data laid out in a 24 by 24 square and scaled to the
 * item. A name selects up to three path strings and a text from a built-in table. Each name's path
 * strings are parsed into painter paths once and reused, while the setters can replace any path
 * with custom data parsed on the spot. parseSvgPath reads the data through PathReader, which
 * splits out commands, numbers and arc flags, and it turns arcs into cubic curves through arcTo.
 * paint strokes the outline, fills the filled parts in the same colour, and strokes the inner
 * lines over them in the inverse colour.
 */
#include "ui/SymbolItem.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <optional>

namespace sheaf {

namespace {

// Reads tokens from SVG path data in order. Every read first skips spaces and commas, and a failed
// number read leaves the position where it was. It keeps a reference to the string, so the string
// must outlive the reader.
class PathReader {
public:
    explicit PathReader(const QString& data)
        : m_data(data)
    {
    }

    void skipSeparators()
    {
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
        // e and E are refused so that they are never taken as a command. Any other letter, known
        // or not, is returned and judged by the parser.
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
        // Only the first character is checked; whether a whole number parses is left to number().
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.');
    }
    std::optional<double> number()
    {
        skipSeparators();
        const qsizetype start = m_at;
        auto digits = [&] {
            const qsizetype from = m_at;
            while (m_at < m_data.size() && m_data[m_at].isDigit())
                ++m_at;
            return m_at > from;
        };
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+')))
            ++m_at;
        // The mantissa needs digits on at least one side of the point: ".5" and "5." both read,
        // while a lone "." does not.
        bool any = digits();
        // A second point ends the number, so "1.5.5" reads as 1.5 and then .5.
        if (m_at < m_data.size() && m_data[m_at] == QLatin1Char('.')) {
            ++m_at;
            any = digits() || any;
        }
        // With no digit found the position goes back to the start, so the caller sees nothing
        // consumed.
        if (!any) {
            m_at = start;
            return std::nullopt;
        }
        // An exponent counts only when digits follow it: "2e" reads as 2 and leaves the e in
        // place.
        if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('e') || m_data[m_at] == QLatin1Char('E'))) {
            const qsizetype mark = m_at++;
            if (m_at < m_data.size() && (m_data[m_at] == QLatin1Char('-') || m_data[m_at] == QLatin1Char('+')))
                ++m_at;
            if (!digits())
                m_at = mark;
        }
        bool ok = false;
        const double value = QStringView(m_data).sliced(start, m_at - start).toDouble(&ok);
        // A value that overflows to infinity, such as "1e999", counts as no number.
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    // An arc flag: a single 0 or 1, which may run straight into the next number.
    std::optional<bool> flag()
    {
        skipSeparators();
        // Only one character is taken, so "1121.5" reads the flags 1 and 1 and leaves 21.5 for the
        // endpoint.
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
    // Equal endpoints draw nothing, and a zero radius turns the arc into a straight line.
    if (from == to)
        return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // The half-difference of the endpoints, rotated by minus the ellipse's rotation, puts the
    // chord into the ellipse's own frame as (x1, y1).
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small to reach are scaled up until they just do.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Example: radii 1 and 1 with endpoints 4 apart give x1 = 2 and lambda = 4, so both radii
    // double to 2, the smallest circle that joins both ends.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // The centre lies on the chord's perpendicular bisector, at a distance set by factor. A
    // slightly negative ratio from rounding is clamped to zero.
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    // There are two possible centres and the flags pick one: equal flags take the one on the other
    // side.
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    // The centre is rotated back out of the ellipse frame and moved onto the chord's midpoint in
    // path coordinates.
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // theta1 is the start angle on the unit circle and delta is the signed sweep to the end. A
    // full turn is added or taken away so that delta is negative without sweep and positive with
    // it. Example: the table's "M2.5 12 A9.5 9.5 0 1 1 21.5 12" gives x1 = -9.5, y1 = 0, factor 0,
    // centre (12, 12), theta1 = π and delta = π.
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Each cubic spans at most a quarter turn. The tiny subtraction keeps a sweep of exactly π/2
    // from becoming two segments through rounding. The half turn above splits into 2.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // k is the handle length that makes a cubic follow a unit-circle arc of one step; it is about
    // 0.552 for a quarter turn.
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
        // The handles lie along the tangent: forward from t at the start and backward from t2 at
        // the end.
        const QPointF c1 = point(t, -k * std::sin(t), k * std::cos(t));
        const QPointF c2 = point(t2, k * std::sin(t2), -k * std::cos(t2));
        // The last segment ends exactly on `to`, so rounding leaves no gap before the next
        // command.
        const QPointF end = i + 1 == segments ? to : point(t2, 0, 0);
        path.cubicTo(c1, c2, end);
        t = t2;
    }
}

// Any part may be empty. An empty string parses to an empty path, which paint skips.
struct Drawing {
    QString stroke; // stroked outline
    QString fill; // filled parts
    QString inner; // strokes drawn over the filled parts
    QString text; // a short text in place of a drawing
};

// All path data uses the 24 by 24 square that paint scales to the item. Names are matched exactly
// as given.
const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> table {
        { u"checkmark"_qs, { u"M5 12.5 L10 17.5 L19 7"_qs, {}, {}, {} } },
        { u"circle"_qs, { u"M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z"_qs, {}, {}, {} } },
        { u"checkmark.circle"_qs, { u"M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z M7.5 12.3 L10.7 15.5 L16.5 9"_qs, {}, {}, {} } },
        { u"checkmark.circle.fill"_qs, { {}, u"M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z"_qs, u"M7.3 12.3 L10.6 15.6 L16.7 9.1"_qs, {} } },
        { u"xmark.circle.fill"_qs, { {}, u"M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z"_qs, u"M8.5 8.5 L15.5 15.5 M15.5 8.5 L8.5 15.5"_qs, {} } },
        { u"xmark"_qs, { u"M6 6 L18 18 M18 6 L6 18"_qs, {}, {}, {} } },
        { u"plus"_qs, { u"M12 5 V19 M5 12 H19"_qs, {}, {}, {} } },
        { u"folder"_qs, { u"M3 7 V17.8 Q3 19.5 4.7 19.5 H19.3 Q21 19.5 21 17.8 V9.7 Q21 8 19.3 8 H11.6 L9.6 5.5 H4.5 Q3 5.5 3 7 Z M3 10.5 H21"_qs, {}, {}, {} } },
        { u"folder.badge.plus"_qs, { u"M3 7 V17.8 Q3 19.5 4.7 19.5 H19.3 Q21 19.5 21 17.8 V9.7 Q21 8 19.3 8 H11.6 L9.6 5.5 H4.5 Q3 5.5 3 7 Z M12 11 V17 M9 14 H15"_qs, {}, {}, {} } },
        { u"trash"_qs, { u"M3.5 6.5 H20.5 M9 6.5 V4.8 Q9 3.8 10 3.8 H14 Q15 3.8 15 4.8 V6.5 M5.8 6.5 L6.8 19 Q6.9 20.3 8.2 20.3 H15.8 Q17.1 20.3 17.2 19 L18.2 6.5 M10 10.3 V16.8 M14 10.3 V16.8"_qs, {}, {}, {} } },
        { u"photo"_qs, { u"M4.5 4.5 H19.5 Q21 4.5 21 6 V18 Q21 19.5 19.5 19.5 H4.5 Q3 19.5 3 18 V6 Q3 4.5 4.5 4.5 Z M3 16.5 L8.5 11 L13.5 16 L16 13.5 L21 18.5"_qs, u"M14.5 9 A1.8 1.8 0 1 1 18.1 9 A1.8 1.8 0 1 1 14.5 9 Z"_qs, {}, {} } },
        { u"square.and.arrow.down"_qs, { u"M12 3 V14.5 M7.8 10.3 L12 14.5 L16.2 10.3 M8.5 8.5 H6.5 Q5 8.5 5 10 V19 Q5 20.5 6.5 20.5 H17.5 Q19 20.5 19 19 V10 Q19 8.5 17.5 8.5 H15.5"_qs, {}, {}, {} } },
        { u"square.and.arrow.up"_qs, { u"M12 14.5 V3 M7.8 7.2 L12 3 L16.2 7.2 M8.5 9 H6.5 Q5 9 5 10.5 V19 Q5 20.5 6.5 20.5 H17.5 Q19 20.5 19 19 V10.5 Q19 9 17.5 9 H15.5"_qs, {}, {}, {} } },
        { u"plus.square.on.square"_qs, { u"M9.5 8 H18.5 Q20 8 20 9.5 V18.5 Q20 20 18.5 20 H9.5 Q8 20 8 18.5 V9.5 Q8 8 9.5 8 Z M5 16 Q4 16 4 15 V5.5 Q4 4 5.5 4 H15 Q16 4 16 5 M14 11 V17 M11 14 H17"_qs, {}, {}, {} } },
        { u"doc.on.doc"_qs, { u"M9.5 8 H16 L20 12 V18.5 Q20 20 18.5 20 H9.5 Q8 20 8 18.5 V9.5 Q8 8 9.5 8 Z M5 16 Q4 16 4 15 V5.5 Q4 4 5.5 4 H13 Q14 4 14 5"_qs, {}, {}, {} } },
        { u"pencil"_qs, { u"M4.5 19.5 L5.4 15.3 L15.8 4.9 Q16.7 4 17.6 4.9 L19.1 6.4 Q20 7.3 19.1 8.2 L8.7 18.6 Z M14.2 6.5 L17.5 9.8"_qs, {}, {}, {} } },
        { u"ellipsis"_qs, { {}, u"M4.3 12 A1.7 1.7 0 1 1 7.7 12 A1.7 1.7 0 1 1 4.3 12 Z M10.3 12 A1.7 1.7 0 1 1 13.7 12 A1.7 1.7 0 1 1 10.3 12 Z M16.3 12 A1.7 1.7 0 1 1 19.7 12 A1.7 1.7 0 1 1 16.3 12 Z"_qs, {}, {} } },
        { u"ellipsis.circle"_qs, { u"M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z"_qs, u"M6.6 12 A1.4 1.4 0 1 1 9.4 12 A1.4 1.4 0 1 1 6.6 12 Z M10.6 12 A1.4 1.4 0 1 1 13.4 12 A1.4 1.4 0 1 1 10.6 12 Z M14.6 12 A1.4 1.4 0 1 1 17.4 12 A1.4 1.4 0 1 1 14.6 12 Z"_qs, {}, {} } },
        { u"list.bullet"_qs, { u"M9 6 H20.5 M9 12 H20.5 M9 18 H20.5"_qs, u"M3.5 6 A1.4 1.4 0 1 1 6.3 6 A1.4 1.4 0 1 1 3.5 6 Z M3.5 12 A1.4 1.4 0 1 1 6.3 12 A1.4 1.4 0 1 1 3.5 12 Z M3.5 18 A1.4 1.4 0 1 1 6.3 18 A1.4 1.4 0 1 1 3.5 18 Z"_qs, {}, {} } },
        { u"square.grid.2x2"_qs, { u"M5 4 H9.5 Q10.5 4 10.5 5 V9.5 Q10.5 10.5 9.5 10.5 H5 Q4 10.5 4 9.5 V5 Q4 4 5 4 Z M14.5 4 H19 Q20 4 20 5 V9.5 Q20 10.5 19 10.5 H14.5 Q13.5 10.5 13.5 9.5 V5 Q13.5 4 14.5 4 Z M5 13.5 H9.5 Q10.5 13.5 10.5 14.5 V19 Q10.5 20 9.5 20 H5 Q4 20 4 19 V14.5 Q4 13.5 5 13.5 Z M14.5 13.5 H19 Q20 13.5 20 14.5 V19 Q20 20 19 20 H14.5 Q13.5 20 13.5 19 V14.5 Q13.5 13.5 14.5 13.5 Z"_qs, {}, {}, {} } },
        { u"calendar"_qs, { u"M5.5 5.5 H18.5 Q20 5.5 20 7 V18.5 Q20 20 18.5 20 H5.5 Q4 20 4 18.5 V7 Q4 5.5 5.5 5.5 Z M4 10 H20 M8 3.5 V7 M16 3.5 V7"_qs, u"M7 12.5 H9 V14.5 H7 Z M11 12.5 H13 V14.5 H11 Z M15 12.5 H17 V14.5 H15 Z M7 16 H9 V18 H7 Z M11 16 H13 V18 H11 Z"_qs, {}, {} } },
        { u"textformat.abc"_qs, { {}, {}, {}, u"abc"_qs } },
        { u"gearshape"_qs, { u"M12 2.8 V5.2 M12 18.8 V21.2 M2.8 12 H5.2 M18.8 12 H21.2 M5.5 5.5 L7.2 7.2 M16.8 16.8 L18.5 18.5 M5.5 18.5 L7.2 16.8 M16.8 7.2 L18.5 5.5 M5.2 12 A6.8 6.8 0 1 1 18.8 12 A6.8 6.8 0 1 1 5.2 12 Z M9.2 12 A2.8 2.8 0 1 1 14.8 12 A2.8 2.8 0 1 1 9.2 12 Z"_qs, {}, {}, {} } },
        { u"chevron.left"_qs, { u"M15 4.5 L7.5 12 L15 19.5"_qs, {}, {}, {} } },
        { u"chevron.down"_qs, { u"M5.5 9.5 L12 16 L18.5 9.5"_qs, {}, {}, {} } },
        { u"arrow.right.folder"_qs, { u"M3.5 7.2 Q3.5 5.5 5.2 5.5 H9.3 L11.3 7.7 H18.8 Q20.5 7.7 20.5 9.4 V17.3 Q20.5 19 18.8 19 H5.2 Q3.5 19 3.5 17.3 Z M8.5 13.4 H15.2 M12.6 10.8 L15.2 13.4 L12.6 16"_qs, {}, {}, {} } },
        { u"exclamationmark.triangle"_qs, { u"M10.4 4.6 Q12 2 13.6 4.6 L20.8 17.2 Q22 19.5 19.4 19.5 H4.6 Q2 19.5 3.2 17.2 Z M12 9 V13.4 M12 16.4 V16.5"_qs, {}, {}, {} } },
        { u"chevron.right"_qs, { u"M9 4.5 L16.5 12 L9 19.5"_qs, {}, {}, {} } },
        // The viewer's tools and actions.
        { u"highlighter"_qs, { u"M4 20.5 H20 M6.5 17.5 L8 13 L16 4.5 Q17 3.5 18 4.5 L19.8 6.3 Q20.8 7.3 19.8 8.3 L11.5 16.2 Z M8 13 L11.5 16.2"_qs, {}, {}, {} } },
        { u"underline"_qs, { u"M7 4 V11 Q7 16 12 16 Q17 16 17 11 V4 M5 20 H19"_qs, {}, {}, {} } },
        { u"strikethrough"_qs, { u"M16.8 6.8 Q15.5 4.5 12 4.5 Q7.5 4.5 7.5 8 Q7.5 10 10 11 M4 12.5 H20 M14.5 13.5 Q16.8 14.5 16.8 16.3 Q16.8 19.5 12 19.5 Q8.3 19.5 7 17.3"_qs, {}, {}, {} } },
        { u"pencil.tip.crop.circle"_qs, { u"M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z M8.5 17 L12 6.5 L15.5 17 M10.3 11.7 H13.7"_qs, {}, {}, {} } },
        { u"signature"_qs, { u"M3 16.5 Q5.5 3.5 7.8 9.5 Q9.3 14.5 11.5 11 Q13.5 7.5 14.5 12.5 Q15.5 15.5 17.5 12 L18.5 10.5 Q19.5 13.5 21 12.5 M3 20 H21"_qs, {}, {}, {} } },
        { u"printer"_qs, { u"M7 9 V3.5 H17 V9 M7 17 H4.8 Q3.5 17 3.5 15.7 V10.3 Q3.5 9 4.8 9 H19.2 Q20.5 9 20.5 10.3 V15.7 Q20.5 17 19.2 17 H17 M7 13.5 H17 V20.5 H7 Z"_qs, {}, {}, {} } },
        { u"arrow.uturn.backward"_qs, { u"M9 4.5 L4.5 9 L9 13.5 M4.5 9 H14.5 Q20 9 20 14.5 Q20 20 14.5 20 H9"_qs, {}, {}, {} } },
        { u"chevron.up"_qs, { u"M5.5 15 L12 8.5 L18.5 15"_qs, {}, {}, {} } },
        { u"magnifyingglass"_qs, { u"M4 10.5 A6.5 6.5 0 1 1 17 10.5 A6.5 6.5 0 1 1 4 10.5 Z M15.3 15.3 L20.5 20.5"_qs, {}, {}, {} } },
    };
    return table;
}

// The three path strings of one Drawing, already parsed.
struct Parsed {
    QPainterPath stroke;
    QPainterPath fill;
    QPainterPath inner;
};

// Each symbol's paths are read once; symbols are made on the interface thread only.
const Parsed& parsed(const QString& name, const Drawing& drawing)
{
    // Keyed by symbol name. A name missing from the table is stored too, with empty paths.
    static QHash<QString, Parsed> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        Parsed paths { parseSvgPath(drawing.stroke), parseSvgPath(drawing.fill), parseSvgPath(drawing.inner) };
        // Winding fill makes overlapping closed subpaths fill together, instead of cancelling
        // where they overlap as under the default odd-even rule.
        paths.fill.setFillRule(Qt::WindingFill);
        it = cache.insert(name, paths);
    }
    return *it;
}

} // namespace

// Tracks the current point, the subpath's start and the last control point. At the first malformed
// token it stops and returns the path built so far.
QPainterPath parseSvgPath(const QString& data)
{
    QPainterPath path;
    PathReader reader(data);
    QPointF current;
    QPointF start;
    QPointF lastControl; // the last curve's second control point, for S and T
    // previous is the last command carried out, with its case, and command is the one in force.
    // Both start null, so data that does not open with a command letter gives an empty path.
    QChar previous;
    QChar command;
    // Numbers without a new letter repeat the command in force, so "L1 2 3 4" draws two lines.
    while (!reader.atEnd()) {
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
        // Relative commands add their coordinates to the current point. H and V handle their
        // single coordinate themselves further down.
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
        // An arc fills all seven slots, with its two flags stored as 0 or 1 at v[3] and v[4] and
        // its endpoint at v[5] and v[6].
        double v[7];
        const char kind = char(upper.unicode());
        switch (kind) {
        case 'Z':
            path.closeSubpath();
            // Closing returns the current point to the subpath's start, which is where the next
            // relative command measures from.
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
            // The sweep flag is read only after a large-arc flag; if either is missing, the parse
            // ends.
            const auto sweepFlag = large ? reader.flag() : std::nullopt;
            if (!sweepFlag || !numbers(2, v + 5))
                return path;
            v[3] = *large;
            v[4] = *sweepFlag;
            break;
        }
        default:
            return path;
        }

        // S and T reflect the last control point only right after a curve of their own kind;
        // otherwise their first control is the current point. Example: after "C0 0 10 10 20 20", S
        // takes its first control at (30, 30).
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
            // H keeps y and sets x; in its relative form it adds to the current x. V does the same
            // for y.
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
            // T's derived control is kept as lastControl, so a following T reflects it again.
            lastControl = previousQuad ? 2 * current - lastControl : current;
            current = origin + QPointF(v[0], v[1]);
            path.quadTo(lastControl, current);
            break;
        case 'A': {
            const QPointF to = origin + QPointF(v[5], v[6]);
            // The flags go back to bools here.
            arcTo(path, v[0], v[1], v[2], v[3] != 0, v[4] != 0, to);
            current = to;
            lastControl = current;
            break;
        }
        }
        // The letter is recorded with its case, so an implicit repeat after "m" becomes a relative
        // lineto.
        previous = command;
    }
    return path;
}

SymbolItem::SymbolItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The natural size matches the 24 by 24 square of the path data.
    setImplicitSize(24, 24);
}

QStringList SymbolItem::names()
{
    // The names come in the hash's order, not sorted.
    return drawings().keys();
}

void SymbolItem::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    const auto it = drawings().constFind(name);
    // An unknown name selects an empty drawing, so the item then draws nothing.
    const Drawing drawing = it == drawings().constEnd() ? Drawing {} : *it;
    const Parsed& paths = parsed(name, drawing);
    m_text = drawing.text;
    // The strings are kept so that setting the same data again through setStrokePath, setFillPath
    // or setInnerPath does nothing.
    m_strokeData = drawing.stroke;
    m_fillData = drawing.fill;
    m_innerData = drawing.inner;
    m_stroke = paths.stroke;
    m_fill = paths.fill;
    m_inner = paths.inner;
    emit nameChanged();
    changed();
}

void SymbolItem::changed()
{
    // Every visible change repaints the item and announces drawingChanged.
    update();
    emit drawingChanged();
}

void SymbolItem::setStrokePath(const QString& data)
{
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
    // Uses the same fill rule that parsed() gives the table's fills.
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
    if (qFuzzyCompare(width, m_lineWidth))
        return;
    m_lineWidth = width;
    changed();
}

void SymbolItem::paint(QPainter* painter)
{
    // With no area there is nothing to scale to.
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The 24 by 24 square is stretched onto the item, and it is not square when the item is not.
    // Line widths scale along with it.
    painter->scale(width() / 24.0, height() / 24.0);
    auto stroke = [&](const QPainterPath& path, const QColor& color, qreal lineWidth) {
        if (path.isEmpty())
            return;
        // Round caps and joins give ends and corners a rounded finish, so a very short segment
        // shows as a dot.
        QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->strokePath(path, pen);
    };
    stroke(m_stroke, m_color, m_lineWidth);
    // The fill takes the same colour as the outline.
    if (!m_fill.isEmpty())
        painter->fillPath(m_fill, m_color);
    // Inner strokes come last, in the inverse colour and 0.4 units wider than the outline, so they
    // sit on top of the fill.
    stroke(m_inner, m_inverseColor, m_lineWidth + 0.4);
}

} // namespace sheaf
