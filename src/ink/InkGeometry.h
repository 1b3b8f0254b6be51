#pragma once

// The geometry the ink engine works with: flattening ink paths into sampled polylines, cutting
// them with an eraser track, the annotations it may touch at all, and point-in-loop tests for the
// lasso. Everything here is plain computation on values; the engine (PDFDrawer) applies it to
// annotations.

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace sheaf {

class PDFAnnotation;

namespace ink {

// The largest coordinate (in page points, either sign) and line width of an annotation the
// engine touches, and the most sample points the pixel eraser flattens one annotation into.
// Annotations beyond them (other producers' damaged or hostile data) are left alone.
inline constexpr double maxCoordinate = 1.0e6;
inline constexpr double maxLineWidth = 1000.0;
inline constexpr std::size_t maxFlattenedPoints = 100'000;

// Whether a point's coordinates are finite and within maxCoordinate.
bool isUsablePoint(QPointF p);
// Whether a rectangle's corners are usable points and its size is not negative.
bool isUsableRect(const QRectF& r);

// Whether the engine treats the annotation as ink it may erase, cut, select and move: an ink
// annotation (its type with a "/" in front is the ink subtype) that belongs in the document's file
// (a search outline does not), whose bounds, border width and paths are finite and within the
// limits above.
bool isInkAnnotation(const PDFAnnotation& annotation);

// Half the annotation's line width, or 0.5 without a border.
double halfLineWidth(const PDFAnnotation& annotation);

// The rectangle a stroke covers in page points: its bounds grown by half its line width on every
// side (a horizontal stroke's bounds have no height, its line has).
QRectF hitRect(const PDFAnnotation& annotation);

// Where the annotation's ink lies in page points: its bounds united with its paths' control
// points (another producer's paths may leave the bounds).
QRectF inkExtent(const PDFAnnotation& annotation);

// A path as polylines: a move ends the current polyline (kept when it has two points or more) and
// starts the next; a line adds sample points from the previous point to its end, n of them at
// fractions 1/n ... 1 of the way, n being the length truncated to a whole number (1 below 2); a
// cubic curve adds its points at t = 1/8 ... 1.
std::vector<QPolygonF> flattenPath(const QPainterPath& path);
// The number of sample points flattenPath makes, without making them.
std::size_t flattenedPointCount(const QPainterPath& path);

// The square of the distance from p to the segment a-b (the projection clamped to the segment's
// ends; never more than the distance to either end). A segment of zero length is its start point.
double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b);

// The square of the distance from p to a track: its points joined by segments, one run after the
// other (runs are not joined to each other). A run of one point is that point.
double squaredDistanceToTrack(QPointF p, const std::vector<std::vector<QPointF>>& runs);

// The runs of a polyline once the vertices marked in erased are dropped: each run of at least two
// kept vertices becomes a path (a move to its first vertex, a line to each following one).
void splitPolyline(const QPolygonF& polyline, const std::uint8_t* erased, std::vector<QPainterPath>& out);

// Cuts paths (annotation coordinates) with a track in the same coordinates: a path none of whose
// sample points lies within eraseDistance of the track is returned as it is; any other is replaced
// by the runs of its polylines that lie farther away. The pixel eraser's result for the whole track
// at once; the engine computes the same step by step.
std::vector<QPainterPath> cutPaths(
    const std::vector<QPainterPath>& paths, const std::vector<std::vector<QPointF>>& runs, double eraseDistance);

// The element points of paths in order (one for a move or a line, three for a cubic curve), for
// comparing paths exactly.
bool sameElementPoints(const std::vector<QPainterPath>& a, const std::vector<QPainterPath>& b);

// The paths of one annotation flattened once, with a mark per sample point for the points an
// eraser track reached, so that each step of a gesture only tests its newest track segment. The
// result after any number of steps equals cutPaths with the whole track.
class PathCutter {
public:
    explicit PathCutter(const std::vector<QPainterPath>& paths);

    // Marks the points within eraseDistance of the segment a-b (or of a alone when b is a);
    // returns whether any point was newly marked. eraseDistance must stay the same between reset()s.
    bool erase(QPointF a, QPointF b, double eraseDistance);
    // Clears every mark.
    void reset();
    bool anyErased() const { return m_anyErased; }

    // The paths as they stand: untouched paths as they were, touched ones as their runs. Runs of one
    // path that continue where the previous one ended (a stroke drawn as a chain of segments) share
    // a path, joined by a move to that point: the element points and the drawing are those of
    // cutPaths, in fewer objects.
    std::vector<QPainterPath> result() const;

private:
    struct Chunk {
        QRectF bounds;
        std::uint32_t begin;
        std::uint32_t end;
    };
    struct Line {
        std::uint32_t path;
        std::uint32_t begin; // into m_points
        std::uint32_t end;
    };
    struct Path {
        QPainterPath original;
        std::uint32_t firstLine = 0;
        std::uint32_t lineCount = 0;
        bool touched = false;
        mutable std::vector<QPainterPath> pieces;
        mutable bool piecesValid = false;
    };
    std::vector<Path> m_paths;
    std::vector<Line> m_lines;
    std::vector<QPointF> m_points;
    std::vector<std::uint8_t> m_erased;
    std::vector<std::uint32_t> m_lineOfPoint;
    std::vector<Chunk> m_chunks;
    bool m_anyErased = false;
};

// A closed loop (the lasso) for point-in-loop tests with the non-zero winding rule; answers in time
// that grows with the edges near the point's height rather than with all of them.
class LoopContainment {
public:
    explicit LoopContainment(const QPolygonF& loop);
    bool contains(QPointF p) const;
    QRectF boundingRect() const { return m_bounds; }

private:
    struct Edge {
        QPointF a;
        QPointF b;
    };
    std::vector<Edge> m_edges;
    std::vector<std::vector<std::uint32_t>> m_bands;
    QRectF m_bounds;
    double m_bandHeight = 1;
};

} // namespace ink
} // namespace sheaf
