#pragma once

// The vector drawing a signature is made of: strokes of ink in the coordinates of the canvas they
// were drawn on (y grows downwards). A drawing is a plain value; it is stored as the bytes of
// dataRepresentation() and turned into a picture only when it is shown or placed.
//
// Data format (all numbers little-endian, floating point as IEEE 754 binary64):
//   "SHFD"            4 bytes, magic
//   version           u16, currently 1
//   flags             u16, must be 0
//   stroke count      u32
//   per stroke:
//     ink type        u8 (0 marker, 1 pen, 2 pencil)
//     colour          4 × u16: red, green, blue, alpha (16 bits a channel)
//     width           f64
//     point count     u32
//     per point:      f64 x, f64 y, f64 force, f64 time offset
// Nothing may follow the last stroke. The values are read back bit for bit.

#include "platform/drawing/InkType.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace sheaf {

struct Ink {
    InkType type = InkType::pen;
    QColor color = Qt::black;

    // Same type and the same colour to 16 bits a channel, whatever colour model they are held in.
    friend bool operator==(const Ink& a, const Ink& b)
    {
        return a.type == b.type && a.color.rgba64() == b.color.rgba64();
    }
};

struct StrokePoint {
    QPointF location;
    // The pressure of the touch; 1 for a finger or when unknown.
    double force = 1.0;
    // Seconds since the stroke began.
    double timeOffset = 0.0;

    // Exact comparison (QPointF's own comparison is fuzzy).
    friend bool operator==(const StrokePoint& a, const StrokePoint& b)
    {
        return a.location.x() == b.location.x() && a.location.y() == b.location.y() && a.force == b.force
            && a.timeOffset == b.timeOffset;
    }
};

struct Stroke {
    // Limits of what a drawing holds; data beyond them is refused when read.
    static constexpr double minWidth = 0.001;
    static constexpr double maxWidth = 1000.0;
    static constexpr double maxCoordinate = 1.0e6;
    static constexpr double maxForce = 1.0e3;
    static constexpr double maxTimeOffset = 1.0e7;

    Ink ink;
    // The width of the line in drawing units; the same along the whole stroke.
    double width = 5.0;
    std::vector<StrokePoint> points;

    // The rectangle the stroke covers: its points' bounding box grown by half the width on each
    // side. Null for a stroke without points.
    QRectF bounds() const;
    // All values finite and within the limits above (a width from minWidth to maxWidth).
    bool isWellFormed() const;

    friend bool operator==(const Stroke& a, const Stroke& b) = default;
};

// How a stroke looks as a plain vector line (a path stroked in one colour, as a PDF page draws
// it): what image() shows, without the raster. A stroke whose points all coincide is a dot: a disc
// of the width when the ends are round, a square of the width otherwise.
struct LineStyle {
    // The colour with the ink's strength in its alpha.
    QColor color;
    double width = 1.0;
    // Round ends and corners (pen); otherwise flat ends and bevelled corners (marker).
    bool round = true;
};

class Drawing {
public:
    // At most this many strokes, and this many points over all strokes, in a drawing.
    static constexpr qsizetype maxStrokeCount = 100'000;
    static constexpr qsizetype maxPointCount = 1'000'000;

    // The empty drawing.
    Drawing() = default;
    explicit Drawing(std::vector<Stroke> strokes);

    const std::vector<Stroke>& strokes() const { return m_strokes; }
    void setStrokes(std::vector<Stroke> strokes) { m_strokes = std::move(strokes); }
    void append(Stroke stroke) { m_strokes.push_back(std::move(stroke)); }

    // The union of the strokes' bounds; null when nothing is drawn.
    QRectF bounds() const;
    // Nothing drawn: no stroke has a point.
    bool isEmpty() const;

    // Every point moved by offset.
    void translate(QPointF offset);
    Drawing translated(QPointF offset) const;

    // The drawing in the data format above. Strokes that are not well formed, and strokes that
    // would take the drawing over maxStrokeCount strokes or maxPointCount points, are left out,
    // so that whatever is written reads back.
    QByteArray dataRepresentation() const;
    // The drawing held by data; none when data is not exactly one drawing in the format above
    // with every stroke well formed, at most maxStrokeCount strokes and maxPointCount points.
    static std::optional<Drawing> fromData(const QByteArray& data);

    // The part of the drawing inside rect, scale pixels a drawing unit, on a transparent
    // background in the light appearance (colours exactly as stored). The image is
    // ceil(rect.width() * scale) × ceil(rect.height() * scale) pixels, premultiplied ARGB32, with
    // its top left pixel at rect's top left. A null image when rect is empty or not finite, scale
    // is not a positive finite number, or the image would exceed maxImagePixels.
    QImage image(const QRectF& rect, double scale) const;
    static constexpr qsizetype maxImagePixels = qsizetype(1) << 25;

    // The plain line a stroke of ink is drawn as; none for a pencil, whose grain no plain line
    // shows.
    static std::optional<LineStyle> lineStyle(const Ink& ink, double width);
    // Every stroke that image() draws (well formed, with points) has a line style.
    bool drawsAsLines() const;

    friend bool operator==(const Drawing& a, const Drawing& b) = default;

private:
    std::vector<Stroke> m_strokes;
};

} // namespace sheaf
