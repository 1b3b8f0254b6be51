/*
 * Tests the stroke drawing model: its binary encoding, its bounds and translation, and the images
 * it renders. Encoding tests build inputs with Bytes, which writes the same layout on its own.
 * sampleDrawing supplies values whose bits show any rounding. Rendering tests draw into
 * premultiplied ARGB32 images and judge them by per-pixel alpha through alphaAt and inkOutside,
 * comparing against QPainter reference paths where a shape is expected. Each _data slot feeds the
 * slot of the same name, whose QFETCH columns must match its columns by name and type.
 */
#include "platform/drawing/Drawing.h"

#include <QDataStream>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace sheaf;

namespace {

// These build coordinates, widths, times and image rectangles that the code must refuse or leave
// out.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// All points get force 1, and their times rise by 0.016 from the first point on. t is increased
// before use, so three points get 0.016, 0.032 and 0.048, which is why layoutMatchesFormat expects
// 0.016 for its only point.
Stroke stroke(InkType type, QColor color, double width, std::vector<QPointF> locations)
{
    Stroke s;
    s.ink = { type, color };
    s.width = width;
    double t = 0;
    for (QPointF p : locations)
        s.points.push_back({ p, 1.0, t += 0.016 });
    return s;
}

// Several strokes of every ink, with values that only survive a bit-exact encoding: a negative
// zero, a subnormal, fractions without a short decimal form, 16-bit colour channels.
Drawing sampleDrawing()
{
    Drawing d;
    // 20.000000000000004 differs from 20 only in its last bit (20 + 2^-48).
    d.append(stroke(InkType::pen, Qt::black, 15, { { 0.1, 0.2 }, { 10.3, 0.7 }, { 20.000000000000004, 5 } }));
    // Negative zero and the subnormal 1e-310 survive only as bit-exact doubles, and
    // roundTripIsExact checks the sign of this x separately. The four 16-bit colour channels would
    // lose their low bits in an 8-bit encoding.
    d.append(stroke(InkType::pen, QColor::fromRgba64(0x1234, 0x5678, 0x9abc, 0xfedc), 2.5, { { -0.0, 1e-310 } }));
    d.append(stroke(InkType::marker, QColor(255, 200, 0, 128), 30, { { 1.0 / 3, 2.0 / 3 }, { 100, 50 } }));
    d.append(stroke(InkType::marker, Qt::blue, 0.001, { { -500000, 999999.99 }, { 1, 1 } }));
    d.append(stroke(InkType::pencil, QColor(40, 40, 40), 3, { { 5, 5 }, { 6, 7 }, { 8, 9 }, { 5, 5 } }));
    // These two strokes have no points, and the round trip keeps them. Width 1000 is accepted
    // here, while the encoder test shows 1001 left out.
    d.append(stroke(InkType::pencil, QColor(0, 0, 0, 0), 1000, {}));
    d.append(stroke(InkType::pen, Qt::red, 1, {}));
    // Force 0 and an uneven force and time show that per-point values other than the helper's
    // defaults are stored as given.
    Stroke pressured = stroke(InkType::pencil, Qt::darkGreen, 4, { { 3, 3 }, { 4, 4 } });
    pressured.points[0].force = 0.0;
    pressured.points[1].force = 4.1666666666666667;
    pressured.points[1].timeOffset = 1234.5678;
    d.append(pressured);
    return d;
}

// An independent writer of the data format, to build hostile inputs.
struct Bytes {
    // Declared before out, so the array exists when out's initialiser takes its address. Swapping
    // the two members would hand the stream an array that is not yet constructed.
    QByteArray data;
    QDataStream out { &data, QIODevice::WriteOnly };
    Bytes()
    {
        // Little-endian with 8-byte doubles: the layout that dataRepresentation writes, as
        // layoutMatchesFormat checks byte for byte.
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }
    // Writes the magic (4 raw bytes), version, flags and stroke count, 12 bytes in all. The
    // defaults give a valid header for one stroke, and each argument lets one field be made wrong.
    Bytes& header(quint16 version = 1, quint16 flags = 0, quint32 strokes = 1, const char* magic = "SHFD")
    {
        out.writeRawData(magic, 4);
        out << version << flags << strokes;
        return *this;
    }
    Bytes& strokeHead(quint8 type = 1, double width = 5, quint32 points = 1)
    {
        // Writes the ink code byte, four 16-bit channels in the order red, green, blue, alpha
        // (opaque black by default), the width and the point count, 21 bytes in all.
        // layoutMatchesFormat shows pencil as code 2.
        out << type << quint16(0) << quint16(0) << quint16(0) << quint16(0xffff) << width << points;
        return *this;
    }
    Bytes& point(double x = 1, double y = 2, double force = 1, double time = 0)
    {
        // Each point is four doubles, 32 bytes, which the too-many-points row relies on.
        out << x << y << force << time;
        return *this;
    }
};

int alphaAt(const QImage& image, int x, int y)
{
    // Alpha alone decides whether a pixel has ink: in premultiplied ARGB, alpha 0 means fully
    // transparent.
    return qAlpha(image.pixel(x, y));
}

// Pixels with any ink outside the rectangle (in pixels) given.
int inkOutside(const QImage& image, const QRect& allowed)
{
    // Scans every pixel. An empty QRect contains no pixel, so passing one counts every inked
    // pixel.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!allowed.contains(x, y) && alphaAt(image, x, y) != 0)
                ++count;
    return count;
}

} // namespace

class DrawingTest : public QObject {
    Q_OBJECT

private slots:
    void inkTypeNames()
    {
        // Each ink's name maps back to the same ink. Matching is case-sensitive, and the empty
        // name maps to nothing.
        for (InkType type : { InkType::marker, InkType::pen, InkType::pencil })
            QCOMPARE(inkTypeFromName(inkTypeName(type)), type);
        QCOMPARE(inkTypeName(InkType::marker), QStringLiteral("marker"));
        QCOMPARE(inkTypeName(InkType::pen), QStringLiteral("pen"));
        QCOMPARE(inkTypeName(InkType::pencil), QStringLiteral("pencil"));
        QVERIFY(!inkTypeFromName(u"Pen"));
        QVERIFY(!inkTypeFromName(u""));
    }

    void roundTripIsExact()
    {
        const Drawing original = sampleDrawing();
        const QByteArray data = original.dataRepresentation();
        const auto decoded = Drawing::fromData(data);
        QVERIFY(decoded);
        QCOMPARE(decoded->strokes().size(), original.strokes().size());
        for (std::size_t i = 0; i < original.strokes().size(); ++i) {
            const Stroke& a = original.strokes()[i];
            const Stroke& b = decoded->strokes()[i];
            QCOMPARE(b.ink.type, a.ink.type);
            QCOMPARE(b.ink.color.rgba64(), a.ink.color.rgba64());
            QCOMPARE(b.points.size(), a.points.size());
            // Widths and point values are compared by their bytes, because == treats -0.0 and 0.0
            // as equal and would let a lost sign pass.
            QVERIFY(std::memcmp(&a.width, &b.width, sizeof(double)) == 0);
            for (std::size_t j = 0; j < a.points.size(); ++j) {
                const double av[]
                    = { a.points[j].location.x(), a.points[j].location.y(), a.points[j].force, a.points[j].timeOffset };
                const double bv[]
                    = { b.points[j].location.x(), b.points[j].location.y(), b.points[j].force, b.points[j].timeOffset };
                QVERIFY2(std::memcmp(av, bv, sizeof av) == 0,
                    qPrintable(QStringLiteral("stroke %1 point %2").arg(i).arg(j)));
            }
        }
        // The drawing's own == must hold as well, and re-encoding the decoded drawing must give
        // the same bytes.
        QVERIFY(*decoded == original);
        QCOMPARE(decoded->dataRepresentation(), data);
        // Stroke 1's first x is the -0.0 from sampleDrawing; signbit catches it turning into +0.0.
        QVERIFY(std::signbit(decoded->strokes()[1].points[0].location.x()));
    }

    void emptyDrawingRoundTrips()
    {
        const Drawing empty;
        QVERIFY(empty.isEmpty());
        // An empty drawing has a null bounds rectangle, not a zero-size one at the origin.
        QVERIFY(empty.bounds().isNull());
        const QByteArray data = empty.dataRepresentation();
        // These are the magic, version 1 as two little-endian bytes, flags 0 in two bytes and a
        // stroke count of 0 in four bytes, with nothing after.
        QCOMPARE(data, QByteArray("SHFD\x01\x00\x00\x00\x00\x00\x00\x00", 12));
        const auto decoded = Drawing::fromData(data);
        QVERIFY(decoded);
        QVERIFY(decoded->isEmpty());
        QVERIFY(decoded->strokes().empty());
    }

    void layoutMatchesFormat()
    {
        Drawing d;
        // Channels 1, 2, 3, 4 show the field order: ink code 2, then red, green, blue, alpha, then
        // width and point count, then one point with the helper's force 1 and time 0.016.
        d.append(stroke(InkType::pencil, QColor::fromRgba64(1, 2, 3, 4), 7.5, { { 1, 2 } }));
        Bytes expected;
        expected.header(1, 0, 1);
        expected.out << quint8(2) << quint16(1) << quint16(2) << quint16(3) << quint16(4) << 7.5 << quint32(1);
        expected.point(1, 2, 1, 0.016);
        QCOMPARE(d.dataRepresentation(), expected.data);
    }

    // Whatever is written reads back: strokes the reader would refuse are not written.
    void encoderLeavesOutUnreadableStrokes()
    {
        // Only the first and last of these ten strokes are readable. Widths 0.0009 and 1001 lie
        // just past the 0.001 and 1000 that sampleDrawing round-trips, and 2e6 lies past its
        // 999999.99.
        Drawing d;
        d.append(stroke(InkType::pen, Qt::black, 2, { { 1, 1 }, { 2, 2 } }));
        d.append(stroke(InkType::pen, Qt::black, 2, { { notANumber, 1 } }));
        d.append(stroke(InkType::pen, Qt::black, 2, { { 1, infinity } }));
        d.append(stroke(InkType::pen, Qt::black, 2, { { 1, 2e6 } }));
        d.append(stroke(InkType::pen, Qt::black, 0, { { 1, 1 } }));
        d.append(stroke(InkType::pen, Qt::black, 0.0009, { { 1, 1 } }));
        d.append(stroke(InkType::pen, Qt::black, -1, { { 1, 1 } }));
        d.append(stroke(InkType::pen, Qt::black, notANumber, { { 1, 1 } }));
        d.append(stroke(InkType::marker, Qt::black, 1001, { { 1, 1 } }));
        d.append(stroke(InkType::pencil, Qt::blue, 3, { { 4, 4 } }));
        // Decoding fails when the header count disagrees with the strokes present (see the
        // stroke-count and trailing-data rows), so the left-out strokes must also be left out of
        // the count.
        const auto decoded = Drawing::fromData(d.dataRepresentation());
        QVERIFY(decoded);
        QCOMPARE(decoded->strokes().size(), std::size_t(2));
        QVERIFY(decoded->strokes()[0] == d.strokes()[0]);
        QVERIFY(decoded->strokes()[1] == d.strokes()[9]);
    }

    void encoderKeepsWithinPointCap()
    {
        Drawing d;
        Stroke big = stroke(InkType::pen, Qt::black, 1, {});
        // The cap counts points over the whole drawing, and this stroke alone has one point fewer
        // than it allows.
        big.points.resize(std::size_t(Drawing::maxPointCount - 1));
        d.append(big);
        d.append(stroke(InkType::pen, Qt::black, 1, { { 1, 1 }, { 2, 2 } })); // one point too many
        d.append(stroke(InkType::marker, Qt::black, 1, { { 3, 3 } })); // fits exactly
        // The two-point stroke would bring the total to maxPointCount + 1 and is dropped. The
        // one-point marker then reaches exactly maxPointCount and is kept, so a dropped stroke
        // does not end the encoding.
        const auto decoded = Drawing::fromData(d.dataRepresentation());
        QVERIFY(decoded);
        QCOMPARE(decoded->strokes().size(), std::size_t(2));
        QCOMPARE(decoded->strokes()[1].ink.type, InkType::marker);
    }

    void rejectsMalformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A header, one stroke head and one point, all defaults: 65 bytes that decode. Each row
        // below changes one thing about it.
        const QByteArray valid = Bytes().header().strokeHead().point().data;
        QVERIFY(Drawing::fromData(valid)); // the base of the cases below is sound

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("bad magic") << Bytes().header(1, 0, 1, "SHFE").strokeHead().point().data;
        QTest::newRow("other file") << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj");
        QTest::newRow("version 0") << Bytes().header(0).strokeHead().point().data;
        QTest::newRow("future version") << Bytes().header(2).strokeHead().point().data;
        QTest::newRow("flags set") << Bytes().header(1, 1).strokeHead().point().data;
        // The header claims two strokes, but the bytes hold only one. In the next row the claim is
        // over four billion strokes, backed by the same 65 bytes.
        QTest::newRow("stroke count beyond data") << Bytes().header(1, 0, 2).strokeHead().point().data;
        QTest::newRow("huge stroke count") << Bytes().header(1, 0, 0xffffffffu).strokeHead().point().data;
        // All maxStrokeCount + 1 stroke heads are present, each with zero points, so the refusal
        // comes from the cap and not from running out of bytes.
        QTest::newRow("stroke count over cap") << (Bytes().header(1, 0, quint32(Drawing::maxStrokeCount + 1)).data
            + Bytes().strokeHead(1, 5, 0).data.repeated(Drawing::maxStrokeCount + 1));
        QTest::newRow("point count beyond data") << Bytes().header().strokeHead(1, 5, 2).point().data;
        QTest::newRow("huge point count") << Bytes().header().strokeHead(1, 5, 0xffffffffu).point().data;
        // The base uses code 1 and pencil is 2; code 3 names no ink.
        QTest::newRow("unknown ink") << Bytes().header().strokeHead(3).point().data;
        QTest::newRow("nan x") << Bytes().header().strokeHead().point(notANumber).data;
        QTest::newRow("infinite y") << Bytes().header().strokeHead().point(1, -infinity).data;
        // 1e300 is finite but lies past the coordinate range, where 999999.99 is kept and 2e6 is
        // left out.
        QTest::newRow("coordinate too far") << Bytes().header().strokeHead().point(1e300).data;
        QTest::newRow("nan force") << Bytes().header().strokeHead().point(1, 2, notANumber).data;
        QTest::newRow("negative force") << Bytes().header().strokeHead().point(1, 2, -1).data;
        QTest::newRow("negative time") << Bytes().header().strokeHead().point(1, 2, 1, -0.5).data;
        QTest::newRow("infinite time") << Bytes().header().strokeHead().point(1, 2, 1, infinity).data;
        QTest::newRow("zero width") << Bytes().header().strokeHead(1, 0).point().data;
        // 4.9e-324 is the smallest positive double: above zero, but far below the 0.001 width that
        // sampleDrawing round-trips.
        QTest::newRow("vanishing width") << Bytes().header().strokeHead(1, 4.9e-324).point().data;
        QTest::newRow("negative width") << Bytes().header().strokeHead(1, -3).point().data;
        QTest::newRow("nan width") << Bytes().header().strokeHead(1, notANumber).point().data;
        QTest::newRow("absurd width") << Bytes().header().strokeHead(1, 1e9).point().data;
        // The reader must use up exactly the bytes given: one extra zero byte, or a whole valid
        // drawing after the first, is refused.
        QTest::newRow("trailing byte") << valid + '\0';
        QTest::newRow("second drawing appended") << valid + valid;

        // More points overall than a drawing may hold, every byte present.
        const quint32 half = quint32(Drawing::maxPointCount / 2 + 1);
        // Zero bytes read as points at (0, 0) with force and time 0, all values the reader
        // accepts, so only the total of 2 × half points, above maxPointCount, causes the refusal.
        QByteArray points(qsizetype(half) * 32, '\0');
        QTest::newRow("too many points") << (Bytes().header(1, 0, 2).strokeHead(1, 5, half).data + points
            + Bytes().strokeHead(1, 5, half).data + points);
    }

    void rejectsMalformed()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!Drawing::fromData(data));
    }

    void rejectsEveryTruncation()
    {
        const QByteArray data = sampleDrawing().dataRepresentation();
        QVERIFY(Drawing::fromData(data));
        // Every prefix, from no bytes up to all but the last byte, must be refused, so no cut
        // point in the stream can pass for a complete drawing.
        for (qsizetype size = 0; size < data.size(); ++size)
            QVERIFY2(!Drawing::fromData(data.left(size)), qPrintable(QString::number(size)));
    }

    void bounds()
    {
        // Bounds are the points' box grown by half the width on every side: x 10..30 and y 20..40,
        // grown by 2, give (8, 18) to (32, 42).
        const Stroke s = stroke(InkType::pen, Qt::black, 4, { { 10, 20 }, { 30, 25 }, { 15, 40 } });
        QCOMPARE(s.bounds(), QRectF(QPointF(8, 18), QPointF(32, 42)));

        // A perfectly horizontal stroke still covers its width.
        const Stroke flat = stroke(InkType::marker, Qt::black, 6, { { 0, 5 }, { 10, 5 } });
        // The points span x 0..10 at y 5, and half of width 6 gives x -3..13 and y 2..8.
        QCOMPARE(flat.bounds(), QRectF(-3, 2, 16, 6));
        // A single touch covers a square of its width.
        const Stroke tap = stroke(InkType::pencil, Qt::black, 2, { { 7, 7 } });
        QCOMPARE(tap.bounds(), QRectF(6, 6, 2, 2));

        // The middle stroke has no points and adds nothing to the union; it does not pull the
        // bounds towards the origin.
        Drawing d({ s, stroke(InkType::pen, Qt::black, 3, {}), tap });
        QVERIFY(!d.isEmpty());
        QCOMPARE(d.bounds(), QRectF(QPointF(6, 6), QPointF(32, 42)));

        // Far apart strokes, one of them a dot: the union spans both.
        Drawing apart({ stroke(InkType::pen, Qt::black, 2, { { -100, -100 } }), tap });
        QCOMPARE(apart.bounds(), QRectF(QPointF(-101, -101), QPointF(8, 8)));

        // Strokes without points draw nothing.
        Drawing hollow({ stroke(InkType::pen, Qt::black, 3, {}) });
        QVERIFY(hollow.isEmpty());
        QVERIFY(hollow.bounds().isNull());

        // Translation moves locations only: (30, 25) moved by (5, -6) is (35, 19) and keeps its
        // time. translate in place must give an equal drawing.
        const Drawing moved = d.translated({ 5, -6 });
        QCOMPARE(moved.bounds(), d.bounds().translated(5, -6));
        QCOMPARE(moved.strokes()[0].points[1].location, QPointF(35, 19));
        QCOMPARE(moved.strokes()[0].points[1].timeOffset, d.strokes()[0].points[1].timeOffset);
        Drawing inPlace = d;
        inPlace.translate({ 5, -6 });
        QVERIFY(inPlace == moved);
    }

    void rendersInkOnlyWhereStrokeIs_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("pen") << int(InkType::pen);
        QTest::newRow("marker") << int(InkType::marker);
        QTest::newRow("pencil") << int(InkType::pencil);
    }

    void rendersInkOnlyWhereStrokeIs()
    {
        QFETCH(int, type);
        const QColor color(20, 30, 200);
        // An L-shaped stroke 6 units wide, drawn at scale 2 into an image of a larger region.
        Drawing d({ stroke(InkType(type), color, 6, { { 10, 20 }, { 60, 20 }, { 60, 35 } }) });
        // An 80 × 50 region at scale 2 gives 160 × 100 pixels, and point (x, y) lands at pixel
        // (2x, 2y).
        const QImage image = d.image(QRectF(0, 0, 80, 50), 2);
        QCOMPARE(image.size(), QSize(160, 100));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

        // Along the centre line the ink is there, in the stroke's colour (a pencil's grain and a
        // marker's translucency only lower its strength).
        for (int x = 24; x <= 116; x += 4) {
            // The horizontal leg from (10, 20) to (60, 20) covers pixels 20 to 120 on row 40; the
            // samples stay 4 pixels inside its ends.
            const QColor c = image.pixelColor(x, 40);
            QVERIFY2(c.alpha() > 60, qPrintable(QStringLiteral("x %1 alpha %2").arg(x).arg(c.alpha())));
            QVERIFY2(qAbs(c.red() - color.red()) <= 6 && qAbs(c.blue() - color.blue()) <= 6,
                qPrintable(c.name(QColor::HexArgb)));
        }
        // The vertical leg at x 60 runs from y 20 to 35, which is pixels 40 to 70 in column 120.
        for (int y = 44; y <= 66; y += 4)
            QVERIFY(alphaAt(image, 120, y) > 60);

        // Nothing outside the stroke's bounds (one pixel of smoothing allowed).
        const QRectF b = d.bounds();
        // Bounds (7, 17) to (63, 38), scaled by 2 and widened by one pixel, give the rectangle
        // (13, 33) to (127, 77).
        const QRect allowed = QRect(QPoint(int(b.left() * 2) - 1, int(b.top() * 2) - 1),
            QPoint(int(std::ceil(b.right() * 2)) + 1, int(std::ceil(b.bottom() * 2)) + 1));
        QCOMPARE(inkOutside(image, allowed), 0);
        // Nor inside the bend, away from both legs.
        QCOMPARE(alphaAt(image, 60, 70), 0);
        // Pixel (60, 70) is point (30, 35) and pixel (100, 56) is point (50, 28). Both lie more
        // than 3 units from either leg.
        QCOMPARE(alphaAt(image, 100, 56), 0);
    }

    // A round stroke (the pen's) is drawn as stroking its path with round caps and joins draws
    // it: the same pixels, its edges smoothed alike, nothing building up where it crosses itself.
    void roundStrokesLookAsStrokedPaths_data()
    {
        QTest::addColumn<std::vector<QPointF>>("points");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QColor>("color");
        QTest::newRow("line") << std::vector<QPointF> { { 10, 10 }, { 90, 40 } } << 15.0 << 2.0 << QColor(Qt::black);
        std::vector<QPointF> loops;
        // Sixty points advance 1.3 per step along x while circling with radius 8 in x and 18 in y,
        // so the path crosses itself many times.
        for (int i = 0; i < 60; ++i)
            loops.push_back(QPointF(10 + i * 1.3 + 8 * std::cos(i * 0.4), 30 + 18 * std::sin(i * 0.4)));
        QTest::newRow("loops") << loops << 15.0 << 2.0 << QColor(Qt::black);
        QTest::newRow("loops, translucent") << loops << 9.0 << 3.0 << QColor(200, 0, 0, 128);
        // At width 1.5 and scale 1 the stroke is under 4 pixels wide, so only the alpha comparison
        // runs for this row.
        QTest::newRow("loops, thin") << loops << 1.5 << 1.0 << QColor(Qt::black);
        QTest::newRow("sharp turns") << std::vector<QPointF> { { 10, 10 }, { 80, 12 }, { 12, 20 }, { 85, 50 } } << 6.0
                                     << 4.0 << QColor(Qt::black);
        // With a single point, the reference is a filled circle of the stroke's width rather than
        // a stroked path.
        QTest::newRow("dot") << std::vector<QPointF> { { 40, 30 } } << 20.0 << 2.0 << QColor(Qt::black);
    }

    void roundStrokesLookAsStrokedPaths()
    {
        QFETCH(std::vector<QPointF>, points);
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(QColor, color);
        const QRectF rect(0, 0, 100, 60);
        const QImage drawn = Drawing({ stroke(InkType::pen, color, width, points) }).image(rect, scale);

        QImage reference(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            QPainterPath path(points.front());
            for (const QPointF& p : points)
                path.lineTo(p);
            // A single point gives a path with no length, so the reference is filled as a circle
            // of radius width / 2 instead.
            if (points.size() == 1)
                painter.fillPath([&] { QPainterPath dot; dot.addEllipse(points.front(), width / 2, width / 2); return dot; }(), color);
            else
                painter.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        double total = 0;
        int far = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // Sums the absolute alpha differences and counts the pixels that differ by more
                // than 64 of 255.
                const int difference = std::abs(alphaAt(drawn, x, y) - alphaAt(reference, x, y));
                total += difference;
                far += difference > 64;
            }
        }
        // Only a few pixels where the outline turns inwards may differ much.
        const int pixels = drawn.width() * drawn.height();
        // The mean difference must be under one alpha step, and at most one pixel in 300 may be
        // far off: for the line row's 200 × 120 image that allows 80 pixels.
        QVERIFY2(total / pixels < 1.0, qPrintable(QString::number(total / pixels)));
        QVERIFY2(far <= pixels / 300, qPrintable(QString::number(far)));
        // Where the stroke covers pixels fully, its own colour.
        if (width * scale < 4)
            return;
        // A stroke at least 4 pixels wide covers its first point's pixel fully. There the alpha
        // must equal the colour's own, 128 for the translucent row, with no build-up where loops
        // overlap.
        const QPoint inside = (points.front() * scale).toPoint();
        const QColor c = drawn.pixelColor(inside);
        QCOMPARE(c.alpha(), color.alpha());
        QVERIFY(std::abs(c.red() - color.red()) <= 2 && std::abs(c.green() - color.green()) <= 2);
    }

    void inksLookDistinct()
    {
        const std::vector<QPointF> line { { 5, 10 }, { 45, 10 } };
        const QRectF rect(0, 0, 50, 20);
        // The same line at scale 1 and width 8 reaches 4 pixels on either side of row 10, and with
        // a round end 4 pixels past x 5 and x 45.
        const QImage pen = Drawing({ stroke(InkType::pen, Qt::black, 8, line) }).image(rect, 1);
        const QImage marker = Drawing({ stroke(InkType::marker, Qt::black, 8, line) }).image(rect, 1);
        const QImage pencil = Drawing({ stroke(InkType::pencil, Qt::black, 8, line) }).image(rect, 1);

        // The pen is opaque; the marker lets what lies under it show; the pencil is lighter than
        // the pen and uneven along its length.
        QCOMPARE(alphaAt(pen, 25, 10), 255);
        // With opaque black ink, the marker's centre alpha must still fall between 100 and 160.
        QVERIFY(alphaAt(marker, 25, 10) > 100 && alphaAt(marker, 25, 10) < 160);
        int pencilMin = 255, pencilMax = 0;
        // Across the middle of the line the pencil's alpha must vary and never reach full
        // strength.
        for (int x = 15; x < 35; ++x) {
            pencilMin = std::min(pencilMin, alphaAt(pencil, x, 10));
            pencilMax = std::max(pencilMax, alphaAt(pencil, x, 10));
        }
        QVERIFY(pencilMax < 255);
        QVERIFY(pencilMin > 0 && pencilMin < pencilMax);
        // The pen's round cap reaches past the end point, the marker's flat end does not; the
        // pencil line is thinner than the pen's.
        QVERIFY(alphaAt(pen, 2, 10) > 0);
        // Pixel 2 lies 3 to the left of the start at x 5: inside the pen's round cap of radius 4,
        // but outside a flat end.
        QCOMPARE(alphaAt(marker, 2, 10), 0);
        QCOMPARE(alphaAt(pen, 25, 13), 255);
        // Row 13 is 3 pixels off the centre line: solid for the pen, nearly empty for the pencil.
        QVERIFY(alphaAt(pencil, 25, 13) < 64);
    }

    void rendersRegionAtScale()
    {
        // A dot at (105, 210), drawn from a region that starts at (100, 200): its pixels lie
        // around (5, 10) × scale in the image.
        Drawing d({ stroke(InkType::pen, Qt::black, 4, { { 105, 210 } }) });
        // 10.2 × 3 = 30.6 gives 31 columns, so a partial pixel is rounded up; 20 × 3 gives 60
        // rows. The dot's centre (5, 10) × 3 is pixel (15, 30) and its radius 2 × 3 is 6 pixels,
        // so the check allows (8, 23) to (22, 37).
        const QImage image = d.image(QRectF(100, 200, 10.2, 20), 3);
        QCOMPARE(image.size(), QSize(31, 60));
        QCOMPARE(alphaAt(image, 15, 30), 255);
        QCOMPARE(inkOutside(image, QRect(QPoint(8, 23), QPoint(22, 37))), 0);

        // A region that misses the drawing is blank.
        const QImage blank = d.image(QRectF(0, 0, 50, 50), 1);
        // An empty QRect allows nothing, so any inked pixel fails the check.
        QCOMPARE(inkOutside(blank, QRect()), 0);
    }

    void farCoordinatesRender()
    {
        // Points at the format's limits seen through a small window at a large scale.
        Drawing d({ stroke(InkType::pen, Qt::black, 2, { { -1e6, -1e6 }, { 1e6, 1e6 } }),
            stroke(InkType::marker, Qt::black, 1000, { { 1e6, -1e6 }, { -1e6, 1e6 } }) });
        // The window 0..10 at scale 100 is 1000 × 1000 pixels. Point (5, 5), pixel (500, 500),
        // lies on the pen's diagonal y = x and about 7 units from the 1000-wide marker's y = -x.
        const QImage image = d.image(QRectF(0, 0, 10, 10), 100);
        QCOMPARE(image.size(), QSize(1000, 1000));
        QVERIFY(alphaAt(image, 500, 500) > 0);
    }

    void picturesDoNotCarryOver()
    {
        // Pictures drawn one after another, of other sizes and with other inks, on this thread and
        // on another, leave nothing of themselves in the next.
        const Drawing small({ stroke(InkType::pen, QColor(0, 0, 200, 180), 6, { { 5, 5 }, { 40, 30 }, { 10, 35 } }),
            stroke(InkType::pencil, Qt::darkGreen, 4, { { 30, 5 }, { 5, 30 } }) });
        const QRectF smallRect(0, 0, 45, 40);
        // Each later image of small, with the same region and scale, must equal this first one
        // exactly, whatever was drawn in between.
        const QImage first = small.image(smallRect, 2);
        QVERIFY(alphaAt(first, 10, 10) > 0);

        const Drawing large({ stroke(InkType::pen, Qt::black, 30, { { 0, 0 }, { 200, 150 }, { 0, 150 }, { 200, 0 } }) });
        // These are 600 × 450 pixels here and 2400 × 1800 at scale 12; both must succeed, unlike
        // the refused 10000 × 10000 request.
        QVERIFY(!large.image(QRectF(0, 0, 200, 150), 3).isNull()); // within what a thread keeps
        QCOMPARE(small.image(smallRect, 2), first);
        QVERIFY(!large.image(QRectF(0, 0, 200, 150), 12).isNull()); // beyond it
        QCOMPARE(small.image(smallRect, 2), first);

        QImage elsewhere;
        // The thread is joined before the comparison, so elsewhere is set by the time it is read.
        std::thread([&] { elsewhere = small.image(smallRect, 2); }).join();
        QCOMPARE(elsewhere, first);
    }

    void refusesUnusableImageRequests_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("scale");
        QTest::newRow("empty rect") << QRectF(0, 0, 0, 10) << 1.0;
        QTest::newRow("negative rect") << QRectF(0, 0, -10, 10) << 1.0;
        QTest::newRow("nan rect") << QRectF(notANumber, 0, 10, 10) << 1.0;
        QTest::newRow("infinite rect") << QRectF(0, 0, infinity, 10) << 1.0;
        QTest::newRow("zero scale") << QRectF(0, 0, 10, 10) << 0.0;
        QTest::newRow("negative scale") << QRectF(0, 0, 10, 10) << -2.0;
        QTest::newRow("nan scale") << QRectF(0, 0, 10, 10) << notANumber;
        // 10000 × 10000 at scale 1 is 10^8 pixels and is refused, while picturesDoNotCarryOver
        // draws 2400 × 1800.
        QTest::newRow("too many pixels") << QRectF(0, 0, 10000, 10000) << 1.0;
        // Every input is finite, but 10 × 1e300 cannot be an image size.
        QTest::newRow("scale overflows") << QRectF(0, 0, 10, 10) << 1e300;
    }

    void refusesUnusableImageRequests()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, scale);
        // sampleDrawing has strokes of every ink, so each refusal happens with real content to
        // draw.
        QVERIFY(sampleDrawing().image(rect, scale).isNull());
    }
};

QTEST_MAIN(DrawingTest)
#include "test_drawing.moc"
