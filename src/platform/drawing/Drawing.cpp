#include "platform/drawing/Drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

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

// --- round strokes ------------------------------------------------------------------------------
//
// The pen and the pencil draw round strokes: every point within half the width of the centre line
// is inked. Such a stroke is the union of capsules, one per segment (a dot is a capsule of no
// length), and is drawn here straight into a coverage mask, each pixel taking the largest coverage
// any capsule gives it, so that where the stroke crosses itself nothing builds up. This looks as
// stroking the path with QPainter does and costs a fraction: QPainter builds and fills the outline
// of every round join, while a capsule here costs a few operations a row, fills what it covers
// fully at once, and measures a distance only for the pixels of its edges.

int floorInt(float v)
{
    const int i = int(v);
    return i - (float(i) > v);
}

int ceilInt(float v)
{
    const int i = int(v);
    return i + (float(i) < v);
}

// One segment in pixels, with what each row needs: its direction, its length, and the reaches of
// ink (where ink may fall) and of full cover (where the ink covers pixels fully).
struct Capsule {
    float ax, ay, bx, by, dx, dy, inverseLength2;
    float outer, inner;
    float length; // 0 for a dot
    // 1 / dx and 1 / dy, 0 where the segment is (all but) upright or level: the band's rows are
    // then bounded along one axis only.
    float inverseDx, inverseDy;
    // Whether the disc at a is drawn: the segment before a chain's second one ends at a and has
    // drawn it with the same reach.
    bool hasStart;
};

Capsule makeCapsule(QPointF a, QPointF b, float outer, float inner, bool hasStart)
{
    Capsule c {};
    c.ax = float(a.x());
    c.ay = float(a.y());
    c.bx = float(b.x());
    c.by = float(b.y());
    c.dx = c.bx - c.ax;
    c.dy = c.by - c.ay;
    c.outer = outer;
    c.inner = inner;
    const float length2 = c.dx * c.dx + c.dy * c.dy;
    c.inverseLength2 = length2 > 0 ? 1 / length2 : 0;
    c.length = std::sqrt(length2);
    constexpr float upright = 1e-6f;
    c.inverseDx = std::abs(c.dx) > upright * c.length ? 1 / c.dx : 0;
    c.inverseDy = std::abs(c.dy) > upright * c.length ? 1 / c.dy : 0;
    c.hasStart = hasStart || length2 == 0;
    return c;
}

// Widens [left, right] to the part of row y (pixel centres) within reach of the disc at (x, cy).
void discRow(float x, float cy, float reach, float y, float& left, float& right)
{
    const float d = y - cy;
    if (std::abs(d) > reach)
        return;
    const float half = std::sqrt(reach * reach - d * d);
    left = std::min(left, x - half);
    right = std::max(right, x + half);
}

// Widens [left, right] to the part of row y within reach of the segment's band: the rectangle of the
// points whose foot on the segment's line lies on the segment. Along the segment,
// (x - ax) dx + (y - ay) dy lies within [0, length²]; across it, (y - ay) dx - (x - ax) dy within
// ±reach × length.
void bandRow(const Capsule& c, float reach, float y, float& left, float& right)
{
    if (c.length == 0)
        return;
    const float ry = y - c.ay;
    const float along = ry * c.dy;
    const float length2 = c.length * c.length;
    float low = -std::numeric_limits<float>::infinity();
    float high = -low;
    if (c.inverseDx != 0) {
        const float x0 = c.ax - along * c.inverseDx;
        const float x1 = c.ax + (length2 - along) * c.inverseDx;
        low = std::min(x0, x1);
        high = std::max(x0, x1);
    } else if (along < 0 || along > length2) {
        return;
    }
    const float across = ry * c.dx;
    const float width = reach * c.length;
    if (c.inverseDy != 0) {
        const float x0 = c.ax + (across - width) * c.inverseDy;
        const float x1 = c.ax + (across + width) * c.inverseDy;
        low = std::max(low, std::min(x0, x1));
        high = std::min(high, std::max(x0, x1));
    } else if (std::abs(across) > width) {
        return;
    }
    if (low <= high) {
        left = std::min(left, low);
        right = std::max(right, high);
    }
}

// The part of row y (pixel centres) within reach of the segment: [left, right], empty when
// left > right. Without its start, the part within reach of the band and the disc at b.
void capsuleRow(const Capsule& c, float reach, float y, float& left, float& right)
{
    left = std::numeric_limits<float>::infinity();
    right = -left;
    if (c.hasStart)
        discRow(c.ax, c.ay, reach, y, left, right);
    discRow(c.bx, c.by, reach, y, left, right);
    bandRow(c, reach, y, left, right);
}

// Whether the n bytes at p are all 255.
bool fullyCovered(const uchar* p, int n)
{
    constexpr std::uint64_t full = ~std::uint64_t(0);
    std::uint64_t word;
    if (n < 8) {
        for (int i = 0; i < n; ++i) {
            if (p[i] != 255)
                return false;
        }
        return true;
    }
    for (int i = 0; i + 8 < n; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (word != full)
            return false;
    }
    std::memcpy(&word, p + n - 8, 8); // the last eight, overlapping the words before
    return word == full;
}

// How far a row's bounds may be off through rounding (pixels).
constexpr float rowSlack = 0.02f;

// A line thinner than a pixel inks each pixel by the part of it the line covers.
float thinnessOf(float half)
{
    return std::min(1.0f, 2 * half);
}

// For each coverage a pixel may hold already (0-254), the squared distance from a segment of half
// width `half` from which on the segment cannot raise it: most pixels of a capsule's edge lie as
// close to the capsule before, and need no square root. A little beyond the exact bound, so that
// rounding never skips a pixel that would change.
struct RaiseLimits {
    float squaredDistance[255];
    explicit RaiseLimits(float half)
    {
        const float reach = half + 0.5f;
        const float thinness = thinnessOf(half);
        for (int v = 0; v < 255; ++v) {
            // value = round(coverage × 255) exceeds v from coverage (v + 0.5) / 255 on.
            const float needed = (float(v) + 0.5f) / 255;
            const float within = reach - needed + 1e-3f;
            squaredDistance[v] = thinness + 1e-3f < needed || within < 0 ? -1 : within * within;
        }
    }
};

// Inks the capsule of half width `half` (pixels) into mask (width x height bytes, a row a width).
void fillCapsule(uchar* mask, int width, int height, QPointF a, QPointF b, float half, bool hasStart,
    const RaiseLimits& limits)
{
    const float reach = half + 0.5f;
    const float thinness = thinnessOf(half);
    const bool hasInside = half >= 1;
    const Capsule c = makeCapsule(a, b, reach, half - 0.5f, hasStart);
    const int top = std::max(0, floorInt(std::min(c.ay, c.by) - reach));
    const int bottom = std::min(height - 1, ceilInt(std::max(c.ay, c.by) + reach));
    // The columns any row of the capsule may reach, a pixel wider on each side than the exact
    // reach of a row.
    const int boxFirst = std::max(0, floorInt(std::min(c.ax, c.bx) - reach - 0.5f) - 1);
    const int boxLast = std::min(width - 1, ceilInt(std::max(c.ax, c.bx) + reach - 0.5f) + 1);
    for (int y = top; y <= bottom; ++y) {
        if (boxFirst <= boxLast && fullyCovered(mask + std::ptrdiff_t(y) * width + boxFirst, boxLast - boxFirst + 1))
            continue;
        const float cy = float(y) + 0.5f;
        float left;
        float right;
        capsuleRow(c, c.outer, cy, left, right);
        if (left > right)
            continue;
        // Rounding in the row's bounds may leave out a pixel whose centre lies on the edge: the
        // edges are widened by a little, and those pixels measured like any other.
        left -= rowSlack;
        right += rowSlack;
        const int first = std::max(0, floorInt(left - 0.5f));
        const int last = std::min(width - 1, ceilInt(right - 0.5f));
        uchar* row = mask + std::ptrdiff_t(y) * width;
        // Where the strokes before cover the row's reach fully already, nothing changes.
        if (fullyCovered(row + first, last - first + 1))
            continue;
        // What the capsule covers fully is filled at once; only its edges are measured.
        int fullFirst = last + 1;
        int fullLast = last;
        if (hasInside) {
            float innerLeft;
            float innerRight;
            capsuleRow(c, c.inner, cy, innerLeft, innerRight);
            innerLeft += rowSlack;
            innerRight -= rowSlack;
            if (innerLeft <= innerRight) {
                fullFirst = std::max(first, ceilInt(innerLeft - 0.5f));
                fullLast = std::min(last, floorInt(innerRight - 0.5f));
                if (fullFirst <= fullLast)
                    std::memset(row + fullFirst, 255, std::size_t(fullLast - fullFirst + 1));
                else
                    fullFirst = last + 1;
            }
        }
        for (int x = first; x <= last; ++x) {
            if (x == fullFirst) {
                x = fullLast;
                continue;
            }
            const uchar held = row[x];
            if (held == 255)
                continue;
            const float cx = float(x) + 0.5f;
            const float t = std::clamp(((cx - c.ax) * c.dx + (cy - c.ay) * c.dy) * c.inverseLength2, 0.0f, 1.0f);
            const float qx = c.ax + t * c.dx - cx;
            const float qy = c.ay + t * c.dy - cy;
            const float distance2 = qx * qx + qy * qy;
            if (distance2 >= limits.squaredDistance[held])
                continue;
            const float coverage = std::min(thinness, reach - std::sqrt(distance2));
            if (coverage <= 0)
                continue;
            const int value = coverage >= 1 ? 255 : int(coverage * 255 + 0.5f);
            if (value > held)
                row[x] = uchar(value);
        }
    }
}

// Keeps the part of segment a-b inside area (Liang-Barsky); false when none of it is.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& area)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { a.x() - area.left(), area.right() - a.x(), a.y() - area.top(), area.bottom() - a.y() };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return false;
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// The points of a line (pixels) that change what is drawn: a point the line passes within a fifth
// of a pixel of, on the way between its neighbours kept, is left out.
std::vector<QPointF> visiblePoints(const std::vector<QPointF>& line)
{
    constexpr double tolerance2 = 0.2 * 0.2;
    constexpr std::size_t lookahead = 32;
    std::vector<QPointF> kept { line.front() };
    std::size_t anchor = 0;
    while (anchor + 1 < line.size()) {
        std::size_t next = anchor + 1;
        for (std::size_t j = anchor + 2; j < line.size() && j < anchor + lookahead; ++j) {
            const QPointF d = line[j] - line[anchor];
            const double length2 = d.x() * d.x() + d.y() * d.y();
            bool within = length2 > 0;
            for (std::size_t k = anchor + 1; within && k < j; ++k) {
                const QPointF v = line[k] - line[anchor];
                const double along = v.x() * d.x() + v.y() * d.y();
                const double across = v.x() * d.y() - v.y() * d.x();
                within = along >= 0 && along <= length2 && across * across <= tolerance2 * length2;
            }
            if (!within)
                break;
            next = j;
        }
        kept.push_back(line[next]);
        anchor = next;
    }
    return kept;
}

// The coverage of the round strokes being drawn, the size of the picture. All 0 between two
// pictures (each clears what it touched), so that a thread reuses its memory for the next one of
// a moderate size instead of having fresh memory zeroed and mapped for each.
class CoverageMask {
public:
    uchar* coverage = nullptr;
    int width = 0;
    QRect touched; // what is not 0

    CoverageMask(int w, int h)
        : width(w)
    {
        const std::size_t size = std::size_t(w) * std::size_t(h);
        Reused& reused = reusedMemory();
        if (size <= reusedLimit && !reused.inUse) {
            if (reused.size < size) {
                std::free(reused.memory);
                reused.memory = static_cast<uchar*>(std::calloc(size, 1));
                reused.size = reused.memory ? size : 0;
            }
            if (reused.memory) {
                reused.inUse = true;
                coverage = reused.memory;
                return;
            }
        }
        m_own.reset(static_cast<uchar*>(std::calloc(size, 1)));
        coverage = m_own.get();
    }
    ~CoverageMask()
    {
        clear();
        if (!m_own && coverage)
            reusedMemory().inUse = false;
    }
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    void clear()
    {
        for (int y = touched.top(); y <= touched.bottom(); ++y)
            std::memset(&coverage[std::size_t(y) * width + touched.left()], 0, std::size_t(touched.width()));
        touched = QRect();
    }

private:
    static constexpr std::size_t reusedLimit = std::size_t(4) << 20; // bytes, kept by each thread
    struct Reused {
        uchar* memory = nullptr;
        std::size_t size = 0;
        bool inUse = false;
        ~Reused() { std::free(memory); }
    };
    static Reused& reusedMemory()
    {
        thread_local Reused reused;
        return reused;
    }
    struct Free {
        void operator()(uchar* p) const { std::free(p); }
    };
    std::unique_ptr<uchar[], Free> m_own;
};

// Adds a pen or pencil stroke's coverage to mask: toPixels maps drawing units to the picture's
// pixels, scale is its scale.
void coverRoundStroke(CoverageMask& mask, const QImage& picture, const Stroke& stroke, const QTransform& toPixels,
    double scale)
{
    if (stroke.points.empty())
        return;
    const bool pencil = stroke.ink.type == InkType::pencil;
    const double half = stroke.width * (pencil ? pencilWidth : 1.0) * scale / 2;
    const QRect area = toPixels.mapRect(stroke.bounds()).adjusted(-2, -2, 2, 2).toAlignedRect().intersected(picture.rect());
    if (area.isEmpty())
        return;
    mask.touched = mask.touched.united(area);

    std::vector<QPointF> line;
    line.reserve(stroke.points.size());
    for (const StrokePoint& p : stroke.points)
        line.push_back(toPixels.map(p.location));
    line = visiblePoints(line);
    // Segments far outside the picture are cut down to its neighbourhood first, so that what
    // reaches the rows is of the picture's size whatever the coordinates.
    const QRectF window = QRectF(picture.rect()).adjusted(-half - 2, -half - 2, half + 2, half + 2);
    const RaiseLimits limits { float(half) };
    for (std::size_t i = line.size() == 1 ? 0 : 1; i < line.size(); ++i) {
        QPointF a = line[i == 0 ? 0 : i - 1];
        QPointF b = line[i];
        // The disc at a segment's start is the end of the segment before: drawn once. A start the
        // window cut lies farther than any ink reaches from the picture.
        if (clipSegment(a, b, window))
            fillCapsule(mask.coverage, picture.width(), picture.height(), a, b, float(half), i <= 1, limits);
    }
}

// Lays an ink over mask's coverage onto picture (premultiplied ARGB32): a plain colour, or a
// pencil's grain anchored at grainOrigin (pixels) so that it does not move with the region drawn.
void layInk(QImage& picture, const CoverageMask& mask, const Ink& ink, QPoint grainOrigin)
{
    const bool pencil = ink.type == InkType::pencil;
    const QImage grain = pencil ? pencilGrain(ink.color) : QImage();
    const QRgb plain = qPremultiply(ink.color.rgba());
    const QRect area = mask.touched;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* coverage = &mask.coverage[std::size_t(y) * mask.width];
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const QRgb* grainRow = pencil
            ? reinterpret_cast<const QRgb*>(grain.constScanLine(((y + grainOrigin.y()) % 16 + 16) % 16))
            : nullptr;
        for (int x = area.left(); x <= area.right(); ++x) {
            // Most of a stroke's area is untouched or fully inked: eight pixels of either at once.
            if (!grainRow && x + 8 <= area.right() + 1) {
                std::uint64_t eight;
                std::memcpy(&eight, coverage + x, 8);
                if (eight == 0 || (eight == ~std::uint64_t(0) && qAlpha(plain) == 255)) {
                    if (eight != 0)
                        std::fill(out + x, out + x + 8, plain);
                    x += 7;
                    continue;
                }
            }
            const uint m = coverage[x];
            if (m == 0)
                continue;
            const QRgb source = grainRow ? grainRow[((x + grainOrigin.x()) % 16 + 16) % 16] : plain;
            if (m == 255 && qAlpha(source) == 255) {
                out[x] = source;
                continue;
            }
            const uint alpha = (qAlpha(source) * m + 127) / 255;
            if (alpha == 0)
                continue;
            const uint inverse = 255 - alpha;
            const QRgb d = out[x];
            auto channel = [&](uint s, uint under) {
                return int(std::min(255u, (s * m + 127) / 255 + (under * inverse + 127) / 255));
            };
            out[x] = qRgba(channel(qRed(source), qRed(d)), channel(qGreen(source), qGreen(d)),
                channel(qBlue(source), qBlue(d)), int(std::min(255u, alpha + (qAlpha(d) * inverse + 127) / 255)));
        }
    }
}

// Draws a marker stroke: flat ends, bevelled corners, at half strength.
void drawMarkerStroke(QPainter& painter, const Stroke& stroke)
{
    const auto& points = stroke.points;
    if (points.empty())
        return;
    const QPointF first = points.front().location;
    const bool dot = std::all_of(points.begin(), points.end(),
        [&](const StrokePoint& p) { return p.location.x() == first.x() && p.location.y() == first.y(); });
    QColor color = stroke.ink.color;
    color.setAlphaF(float(color.alphaF() * markerAlpha));
    const double width = stroke.width;

    if (dot) {
        // A touch without movement leaves a square dot.
        painter.fillRect(QRectF(first.x() - width / 2, first.y() - width / 2, width, width), color);
        return;
    }

    // The whole stroke as one path, so that where it crosses itself the translucent ink does not
    // build up.
    QPainterPath path(first);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].location);
    painter.strokePath(path, QPen(QBrush(color), width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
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

    // The picture starts transparent: memory the system hands out zeroed needs no fill.
    const int w = int(std::max(width, 1.0));
    const int h = int(std::max(height, 1.0));
    void* pixels = std::calloc(std::size_t(h), std::size_t(w) * 4);
    if (!pixels)
        return {};
    QImage picture(static_cast<uchar*>(pixels), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* p) { std::free(p); }, pixels);
    if (picture.isNull()) {
        std::free(pixels);
        return {};
    }

    // Drawing units to the picture's pixels.
    const QTransform toPixels = QTransform::fromTranslate(-rect.left(), -rect.top()) * QTransform::fromScale(scale, scale);
    const QPoint grainOrigin(int(std::fmod(std::round(rect.left() * scale), 16.0)),
        int(std::fmod(std::round(rect.top() * scale), 16.0)));
    CoverageMask mask(picture.width(), picture.height());
    if (!mask.coverage)
        return {};
    std::optional<Ink> pending; // the ink of the coverage not laid yet
    auto lay = [&] {
        if (pending)
            layInk(picture, mask, *pending, grainOrigin);
        mask.clear();
        pending.reset();
    };
    for (const Stroke& stroke : m_strokes) {
        if (!stroke.isWellFormed() || !stroke.bounds().intersects(rect))
            continue;
        if (stroke.ink.type == InkType::marker) {
            lay();
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.translate(-rect.topLeft());
            drawMarkerStroke(painter, stroke);
            continue;
        }
        // Opaque pen strokes of one colour share a coverage: laid together, they look as laid one
        // by one. Every other stroke is laid on its own, over those before it.
        const bool shares = pending && stroke.ink == *pending && stroke.ink.type == InkType::pen
            && stroke.ink.color.alpha() == 255;
        if (!shares)
            lay();
        coverRoundStroke(mask, picture, stroke, toPixels, scale);
        pending = stroke.ink;
    }
    lay();
    return picture;
}

std::optional<LineStyle> Drawing::lineStyle(const Ink& ink, double width)
{
    switch (ink.type) {
    case InkType::pen:
        return LineStyle { ink.color, width, true };
    case InkType::marker: {
        QColor color = ink.color;
        color.setAlphaF(float(color.alphaF() * markerAlpha));
        return LineStyle { color, width, false };
    }
    case InkType::pencil:
        break;
    }
    return std::nullopt;
}

bool Drawing::drawsAsLines() const
{
    return std::all_of(m_strokes.begin(), m_strokes.end(), [](const Stroke& stroke) {
        return stroke.points.empty() || !stroke.isWellFormed() || lineStyle(stroke.ink, stroke.width).has_value();
    });
}

} // namespace sheaf
