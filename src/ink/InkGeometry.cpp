/*
 * Geometry for ink annotations. It checks that an annotation's numbers are finite and bounded,
 * flattens its paths into polylines (lines sampled about one point per unit, cubics in curveSteps
 * points), and measures distances to an eraser's track. cutPaths erases in one pass. PathCutter
 * does the same across many eraser segments by flattening once, marking erased points and
 * rebuilding pieces only for paths that changed. LoopContainment answers nonzero-winding
 * point-in-loop queries, using horizontal bands of edges. walk() is the single flattening routine,
 * and flattenedPointCount() follows its steps without storing points.
 */
#include "ink/InkGeometry.h"

#include "platform/pdf/PDFAnnotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sheaf::ink {

namespace {

// Each cubic adds this many points after its start, the last being its end point.
constexpr int curveSteps = 8;
// PathCutter groups this many consecutive flattened points under one bounding box, so erase() can
// skip whole groups far from the eraser.
constexpr std::uint32_t chunkSize = 32;
// The most elements (moves, lines, curve points) over all paths of an annotation the engine touches.
constexpr std::size_t maxElements = 4'000'000;

// Rejects NaN and infinities as well as anything beyond maxCoordinate in either direction.
bool isUsableCoordinate(double v)
{
    return std::isfinite(v) && std::abs(v) <= maxCoordinate;
}

// The number of sample points a line from a to b adds.
std::size_t lineSteps(QPointF a, QPointF b)
{
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // The negated test also sends NaN to one step. Example: a length of 5.7 gives 5 steps, which
    // are 4 interpolated points plus the end point.
    if (!(length >= 2))
        return 1;
    // Capped so that a hostile length cannot overflow; such paths are refused by the caller.
    return std::size_t(std::min(std::trunc(length), 1e15));
}

QPointF cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    // Bernstein form; at t = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double c = 3 * u * t * t;
    const double d = t * t * t;
    return QPointF(
        a * p0.x() + b * p1.x() + c * p2.x() + d * p3.x(), a * p0.y() + b * p1.y() + c * p2.y() + d * p3.y());
}

// Walks the elements of a path as flattenPath describes, handing each polyline to `line` once it
// ends (two points or more).
template <typename Line> void walk(const QPainterPath& path, Line&& line)
{
    QPolygonF current;
    bool hasPrevious = false;
    QPointF previous;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point(e.x, e.y);
        // A move starts a new polyline and hands over the previous one only when it has two points
        // or more, so a lone move is dropped.
        if (e.isMoveTo()) {
            if (current.size() >= 2)
                line(current);
            current.clear();
            current.append(point);
        } else if (e.isLineTo()) {
            // A line with nothing before it starts at its own point, so its length is 0 and it
            // adds just that point.
            const QPointF start = hasPrevious ? previous : point;
            const std::size_t n = lineSteps(start, point);
            for (std::size_t k = 1; k <= n; ++k) {
                if (k == n) {
                    current.append(point);
                } else {
                    const double t = double(k) / double(n);
                    current.append(
                        QPointF(start.x() + (point.x() - start.x()) * t, start.y() + (point.y() - start.y()) * t));
                }
            }
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            const QPointF endPoint(end.x, end.y);
            const QPointF start = hasPrevious ? previous : endPoint;
            for (int k = 1; k <= curveSteps; ++k)
                current.append(k == curveSteps
                        ? endPoint
                        : cubicPoint(start, point, QPointF(c2.x, c2.y), endPoint, double(k) / curveSteps));
            previous = endPoint;
            hasPrevious = true;
            i += 2;
            continue;
        } else {
            // Stray curve data elements are skipped and leave the previous point unchanged.
            continue;
        }
        previous = point;
        hasPrevious = true;
    }
    if (current.size() >= 2)
        line(current);
}

bool within(double squaredDistance, double eraseDistance)
{
    // Compares squared values, so no square root is taken per point.
    return squaredDistance <= eraseDistance * eraseDistance;
}

// The rectangle around a-b grown by distance, with room for rounding.
QRectF reach(QPointF a, QPointF b, double distance)
{
    // The small relative and absolute margin keeps a point lying exactly at eraseDistance from
    // being lost to rounding when chunks are rejected by their boxes.
    const double d = distance * (1 + 1e-9) + 1e-9;
    return QRectF(QPointF(std::min(a.x(), b.x()) - d, std::min(a.y(), b.y()) - d),
        QPointF(std::max(a.x(), b.x()) + d, std::max(a.y(), b.y()) + d));
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    // Inclusive on every side, so a chunk whose box has zero size (one point, or points on a line)
    // still counts when it touches the area.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

bool isUsablePoint(QPointF p)
{
    return isUsableCoordinate(p.x()) && isUsableCoordinate(p.y());
}

bool isUsableRect(const QRectF& r)
{
    return isUsablePoint(r.topLeft()) && isUsablePoint(r.bottomRight()) && r.width() >= 0 && r.height() >= 0;
}

bool isInkAnnotation(const PDFAnnotation& annotation)
{
    // Apart from being an Ink annotation written to the file, its bounds, border width and every
    // path's control points must be finite and within the limits, and the element total at most
    // maxElements.
    if (annotation.type() != QLatin1String("Ink") || !annotation.isWrittenToFile())
        return false;
    const QRectF bounds = annotation.bounds();
    if (!isUsableRect(bounds))
        return false;
    if (const auto border = annotation.border()) {
        if (!std::isfinite(border->lineWidth) || std::abs(border->lineWidth) > maxLineWidth)
            return false;
    }
    std::size_t elements = 0;
    for (const QPainterPath& path : annotation.paths()) {
        // Empty paths are still counted before they are skipped.
        elements += std::size_t(path.elementCount());
        if (path.isEmpty())
            continue;
        // Path coordinates are relative to the bounds' top-left corner. The control-point
        // rectangle contains the whole curve, so checking it covers every sampled point.
        if (!isUsableRect(path.controlPointRect().translated(bounds.topLeft())))
            return false;
    }
    return elements <= maxElements;
}

double halfLineWidth(const PDFAnnotation& annotation)
{
    const auto border = annotation.border();
    // Without a border the ink counts as one unit wide. A negative width is taken by its size.
    return border ? std::abs(border->lineWidth) / 2 : 0.5;
}

QRectF hitRect(const PDFAnnotation& annotation)
{
    const double h = halfLineWidth(annotation);
    // Example: a border width of 4 grows the normalized bounds by 2 on each side.
    return annotation.bounds().normalized().adjusted(-h, -h, h, h);
}

QRectF inkExtent(const PDFAnnotation& annotation)
{
    QRectF extent = annotation.bounds().normalized();
    const QPointF origin = annotation.bounds().topLeft();
    for (const QPainterPath& path : annotation.paths()) {
        if (path.elementCount() == 0)
            continue;
        // Paths are offset by the bounds' origin, as in isInkAnnotation, so the extent also takes
        // in ink drawn outside the stated bounds.
        const QRectF r = path.controlPointRect().translated(origin);
        extent = QRectF(QPointF(std::min(extent.left(), r.left()), std::min(extent.top(), r.top())),
            QPointF(std::max(extent.right(), r.right()), std::max(extent.bottom(), r.bottom())));
    }
    return extent;
}

std::vector<QPolygonF> flattenPath(const QPainterPath& path)
{
    std::vector<QPolygonF> lines;
    walk(path, [&](const QPolygonF& line) { lines.push_back(line); });
    return lines;
}

std::size_t flattenedPointCount(const QPainterPath& path)
{
    std::size_t total = 0;
    bool hasPrevious = false;
    QPointF previous;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point(e.x, e.y);
        if (e.isMoveTo()) {
            // Counts a lone move too, which walk drops, so the total can exceed what flattenPath
            // keeps.
            total += 1;
        } else if (e.isLineTo()) {
            total += lineSteps(hasPrevious ? previous : point, point);
        } else if (e.isCurveTo() && i + 2 < count) {
            total += curveSteps;
            const QPainterPath::Element end = path.elementAt(i + 2);
            previous = QPointF(end.x, end.y);
            hasPrevious = true;
            i += 2;
            continue;
        } else {
            continue;
        }
        previous = point;
        hasPrevious = true;
        // Stops counting once the total passes maxFlattenedPoints; callers only need to know that
        // the total is too large.
        if (total > maxFlattenedPoints)
            return total;
    }
    return total;
}

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double ax = p.x() - a.x();
    const double ay = p.y() - a.y();
    const double toA = ax * ax + ay * ay;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = dx * dx + dy * dy;
    if (length == 0)
        return toA;
    // t is the projection of p onto a→b clamped to the segment. Example: p (1, 1), a (0, 0), b (2,
    // 0) gives t = 0.5 and a squared distance of 1.
    const double t = std::clamp((ax * dx + ay * dy) / length, 0.0, 1.0);
    const double qx = p.x() - (a.x() + t * dx);
    const double qy = p.y() - (a.y() + t * dy);
    const double bx = p.x() - b.x();
    const double by = p.y() - b.y();
    // The endpoint distances bound any rounding in the projected point.
    return std::min({ qx * qx + qy * qy, toA, bx * bx + by * by });
}

double squaredDistanceToTrack(QPointF p, const std::vector<std::vector<QPointF>>& runs)
{
    // With no runs, or only empty ones, the result stays infinite, so within() is false and
    // nothing is erased.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& run : runs) {
        // A one-point run is measured as a dot (a zero-length segment).
        if (run.size() == 1)
            best = std::min(best, squaredDistanceToSegment(p, run[0], run[0]));
        for (std::size_t i = 1; i < run.size(); ++i)
            best = std::min(best, squaredDistanceToSegment(p, run[i - 1], run[i]));
    }
    return best;
}

// erased must hold one flag per polyline point. Each unbroken stretch of at least two kept points
// becomes its own path. Example: flags 0 0 1 0 0 0 give the pieces made of points 0–1 and of
// points 3–5; a lone kept point is dropped.
void splitPolyline(const QPolygonF& polyline, const std::uint8_t* erased, std::vector<QPainterPath>& out)
{
    qsizetype start = -1;
    auto finish = [&](qsizetype end) {
        if (start >= 0 && end - start >= 2) {
            QPainterPath piece;
            piece.moveTo(polyline[start]);
            for (qsizetype k = start + 1; k < end; ++k)
                piece.lineTo(polyline[k]);
            out.push_back(piece);
        }
        start = -1;
    };
    for (qsizetype i = 0; i < polyline.size(); ++i) {
        if (erased[i])
            finish(i);
        else if (start < 0)
            start = i;
    }
    finish(polyline.size());
}

std::vector<QPainterPath> cutPaths(
    const std::vector<QPainterPath>& paths, const std::vector<std::vector<QPointF>>& runs, double eraseDistance)
{
    std::vector<QPainterPath> result;
    for (const QPainterPath& path : paths) {
        const std::vector<QPolygonF> lines = flattenPath(path);
        std::vector<std::vector<std::uint8_t>> erased(lines.size());
        bool touched = false;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            erased[l].resize(std::size_t(lines[l].size()));
            for (qsizetype i = 0; i < lines[l].size(); ++i) {
                erased[l][std::size_t(i)] = within(squaredDistanceToTrack(lines[l][i], runs), eraseDistance);
                touched = touched || erased[l][std::size_t(i)];
            }
        }
        // An untouched path keeps its original elements, curves included. A touched one is
        // replaced entirely by straight-line pieces, including its untouched polylines.
        if (!touched) {
            result.push_back(path);
            continue;
        }
        for (std::size_t l = 0; l < lines.size(); ++l)
            splitPolyline(lines[l], erased[l].data(), result);
    }
    return result;
}

bool sameElementPoints(const std::vector<QPainterPath>& a, const std::vector<QPainterPath>& b)
{
    // Element points in order across the paths (a curve's data points count like any other).
    auto count = [](const std::vector<QPainterPath>& paths) {
        std::size_t n = 0;
        for (const QPainterPath& path : paths)
            n += std::size_t(path.elementCount());
        return n;
    };
    // Only the coordinates are compared, in order across all paths: element kinds and the way
    // points are split among paths are ignored, so one path of four elements can equal two paths
    // of two.
    if (count(a) != count(b))
        return false;
    std::size_t pa = 0, ea = 0, pb = 0, eb = 0;
    while (true) {
        // Skips finished and empty paths before each comparison. Equal totals mean both sides run
        // out together.
        while (pa < a.size() && ea >= std::size_t(a[pa].elementCount())) {
            ++pa;
            ea = 0;
        }
        while (pb < b.size() && eb >= std::size_t(b[pb].elementCount())) {
            ++pb;
            eb = 0;
        }
        if (pa == a.size() || pb == b.size())
            return pa == a.size() && pb == b.size();
        const QPainterPath::Element x = a[pa].elementAt(int(ea++));
        const QPainterPath::Element y = b[pb].elementAt(int(eb++));
        if (x.x != y.x || x.y != y.y)
            return false;
    }
}

// --- PathCutter ---------------------------------------------------------------------------------

PathCutter::PathCutter(const std::vector<QPainterPath>& paths)
{
    m_paths.reserve(paths.size());
    for (const QPainterPath& original : paths) {
        // Every path's flattened points go into one shared array. Each line records its path and
        // its [begin, end) range, and m_lineOfPoint leads from a point back to its line and so to
        // its path.
        Path path;
        path.original = original;
        path.firstLine = std::uint32_t(m_lines.size());
        const std::uint32_t pathIndex = std::uint32_t(m_paths.size());
        walk(original, [&](const QPolygonF& polyline) {
            const std::uint32_t lineIndex = std::uint32_t(m_lines.size());
            const std::uint32_t begin = std::uint32_t(m_points.size());
            for (const QPointF& p : polyline) {
                m_points.push_back(p);
                m_lineOfPoint.push_back(lineIndex);
            }
            m_lines.push_back({ pathIndex, begin, std::uint32_t(m_points.size()) });
        });
        path.lineCount = std::uint32_t(m_lines.size()) - path.firstLine;
        m_paths.push_back(std::move(path));
    }
    m_erased.assign(m_points.size(), 0);
    // Chunks take 32 consecutive points regardless of line or path: 70 points give [0, 32), [32,
    // 64) and [64, 70).
    for (std::uint32_t begin = 0; begin < m_points.size(); begin += chunkSize) {
        const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(m_points.size()), begin + chunkSize);
        double left = m_points[begin].x(), right = left, top = m_points[begin].y(), bottom = top;
        for (std::uint32_t i = begin + 1; i < end; ++i) {
            left = std::min(left, m_points[i].x());
            right = std::max(right, m_points[i].x());
            top = std::min(top, m_points[i].y());
            bottom = std::max(bottom, m_points[i].y());
        }
        m_chunks.push_back({ QRectF(QPointF(left, top), QPointF(right, bottom)), begin, end });
    }
}

bool PathCutter::erase(QPointF a, QPointF b, double eraseDistance)
{
    // A zero, negative or NaN distance erases nothing.
    if (!(eraseDistance > 0))
        return false;
    const QRectF area = reach(a, b, eraseDistance);
    bool changed = false;
    for (const Chunk& chunk : m_chunks) {
        if (!overlaps(chunk.bounds, area))
            continue;
        for (std::uint32_t i = chunk.begin; i < chunk.end; ++i) {
            // Points already erased are skipped, so the return value reports only newly erased
            // points.
            if (m_erased[i] || !within(squaredDistanceToSegment(m_points[i], a, b), eraseDistance))
                continue;
            m_erased[i] = 1;
            Path& path = m_paths[m_lines[m_lineOfPoint[i]].path];
            path.touched = true;
            // Only the touched path's cached pieces go stale; the others keep theirs for result().
            path.piecesValid = false;
            changed = true;
        }
    }
    m_anyErased = m_anyErased || changed;
    return changed;
}

void PathCutter::reset()
{
    // Brings back every point. Pieces are rebuilt on the next result(), and every path counts as
    // untouched until erase() marks it again.
    std::fill(m_erased.begin(), m_erased.end(), 0);
    for (Path& path : m_paths) {
        path.touched = false;
        path.piecesValid = false;
    }
    m_anyErased = false;
}

std::vector<QPainterPath> PathCutter::result() const
{
    std::vector<QPainterPath> result;
    for (const Path& path : m_paths) {
        // Untouched paths come back as their original, unflattened elements.
        if (!path.touched) {
            result.push_back(path.original);
            continue;
        }
        // Pieces are cached in the path and rebuilt only after erase() or reset() has marked them
        // stale.
        if (!path.piecesValid) {
            path.pieces.clear();
            QPainterPath current;
            bool open = false;
            QPointF end;
            for (std::uint32_t l = path.firstLine; l < path.firstLine + path.lineCount; ++l) {
                const Line& line = m_lines[l];
                std::uint32_t i = line.begin;
                while (i < line.end) {
                    // Finds the next stretch [i, j) of kept points within this line; stretches of
                    // fewer than two points are dropped.
                    while (i < line.end && m_erased[i])
                        ++i;
                    std::uint32_t j = i;
                    while (j < line.end && !m_erased[j])
                        ++j;
                    if (j - i >= 2) {
                        const QPointF start = m_points[i];
                        // Joined only behind a line: a move after a lone move would replace it.
                        const bool joins = open && start.x() == end.x() && start.y() == end.y()
                            && current.elementCount() >= 2 && current.elementAt(current.elementCount() - 1).isLineTo();
                        // A stretch that starts exactly where the previous one ended stays in the
                        // same QPainterPath as a further subpath; otherwise the current piece is
                        // closed off and a new one begun.
                        if (!joins) {
                            if (open)
                                path.pieces.push_back(current);
                            current = QPainterPath();
                            open = true;
                        }
                        current.moveTo(start);
                        for (std::uint32_t k = i + 1; k < j; ++k)
                            current.lineTo(m_points[k]);
                        end = m_points[j - 1];
                    }
                    i = j;
                }
            }
            if (open)
                path.pieces.push_back(current);
            path.piecesValid = true;
        }
        result.insert(result.end(), path.pieces.begin(), path.pieces.end());
    }
    return result;
}

// --- LoopContainment ----------------------------------------------------------------------------

LoopContainment::LoopContainment(const QPolygonF& loop)
{
    // An empty loop keeps no edges, so contains() is always false.
    if (loop.isEmpty())
        return;
    m_bounds = loop.boundingRect();
    const qsizetype n = loop.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = loop[i];
        // The index wraps, so the last point joins the first and the loop is closed.
        const QPointF b = loop[(i + 1) % n];
        // Horizontal edges are left out because they never change the winding.
        if (a.y() != b.y())
            m_edges.push_back({ a, b });
    }
    // About one band for every four edges, between 1 and 1024. Example: 40 edges over a height of
    // 100 give 10 bands of height 10, and an edge spanning y 15 to 37 is listed in bands 1, 2 and
    // 3.
    const std::size_t bands = std::clamp<std::size_t>(m_edges.size() / 4, 1, 1024);
    // A loop of zero height falls back to a band height of 1, so every edge lands in band 0.
    m_bandHeight = m_bounds.height() > 0 ? m_bounds.height() / double(bands) : 1;
    m_bands.resize(bands);
    auto band = [&](double y) {
        const double index = std::floor((y - m_bounds.top()) / m_bandHeight);
        return std::size_t(std::clamp(index, 0.0, double(bands - 1)));
    };
    for (std::uint32_t i = 0; i < m_edges.size(); ++i) {
        const Edge& e = m_edges[i];
        const std::size_t first = band(std::min(e.a.y(), e.b.y()));
        const std::size_t last = band(std::max(e.a.y(), e.b.y()));
        for (std::size_t k = first; k <= last; ++k)
            m_bands[k].push_back(i);
    }
}

bool LoopContainment::contains(QPointF p) const
{
    // The bounds test is inclusive; a point outside them is never contained.
    if (m_edges.empty() || p.x() < m_bounds.left() || p.x() > m_bounds.right() || p.y() < m_bounds.top()
        || p.y() > m_bounds.bottom())
        return false;
    const double index = std::floor((p.y() - m_bounds.top()) / m_bandHeight);
    const std::size_t k = std::size_t(std::clamp(index, 0.0, double(m_bands.size() - 1)));
    int winding = 0;
    for (std::uint32_t i : m_bands[k]) {
        const Edge& e = m_edges[i];
        // The sign of this cross product tells on which side of the edge p lies. Only edges of p's
        // band can cross p's horizontal line.
        const double side = (e.b.x() - e.a.x()) * (p.y() - e.a.y()) - (p.x() - e.a.x()) * (e.b.y() - e.a.y());
        // An edge crossing p's line going toward larger y with side > 0 adds one; one crossing
        // going back with side < 0 subtracts one. Each edge counts its lower end and not its
        // upper, so a vertex on the line is not counted twice.
        if (e.a.y() <= p.y()) {
            if (e.b.y() > p.y() && side > 0)
                ++winding;
        } else if (e.b.y() <= p.y() && side < 0) {
            --winding;
        }
    }
    // Nonzero rule: where the loop crosses itself, regions wound twice also count as inside.
    return winding != 0;
}

} // namespace sheaf::ink
