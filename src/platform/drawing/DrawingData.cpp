// Reading and writing a drawing's data. The reader checks every declared count against the bytes
// that are left before it reserves anything, so hostile data can neither make it allocate more
// than the data's own size nor read past its end.

#include "platform/drawing/Drawing.h"

#include <QtEndian>

#include <bit>
#include <cstdint>
#include <cstring>

namespace sheaf {

namespace {

// Converts a Drawing to and from its byte format. dataRepresentation first chooses the strokes to
// keep and adds up their size, then writes the header and each stroke through a Writer. The Writer
// appends little-endian fields to a QByteArray. fromData moves a Reader through the bytes, and
// each read fails rather than run past the end. It rejects the data at the first bad field and at
// any byte left over. Two switch functions map ink types to codes and back.
constexpr char magic[4] = { 'S', 'H', 'F', 'D' };
constexpr quint16 currentVersion = 1;
// Twelve bytes: magic, version, flags and stroke count.
constexpr qsizetype headerSize = 4 + 2 + 2 + 4;
// 21 bytes: ink code, four 16-bit channels, the width and the point count.
constexpr qsizetype strokeHeaderSize = 1 + 4 * 2 + 8 + 4;
// 32 bytes: four f64 values per point.
constexpr qsizetype pointSize = 4 * 8;

std::optional<quint8> inkTypeCode(InkType type)
{
    switch (type) {
    case InkType::marker:
        return 0;
    case InkType::pen:
        return 1;
    case InkType::pencil:
        return 2;
    }
    // Reached only for a value outside the enumerators; dataRepresentation leaves such strokes
    // out.
    return std::nullopt;
}

std::optional<InkType> inkTypeForCode(quint8 code)
{
    switch (code) {
    case 0:
        return InkType::marker;
    case 1:
        return InkType::pen;
    case 2:
        return InkType::pencil;
    default:
        return std::nullopt;
    }
}

class Writer {
public:
    explicit Writer(QByteArray& out)
        : m_out(out)
    { }
    void bytes(const char* data, qsizetype size) { m_out.append(data, size); }
    void u8(quint8 value) { m_out.append(char(value)); }
    void u16(quint16 value) { put(qToLittleEndian(value)); }
    void u32(quint32 value) { put(qToLittleEndian(value)); }
    // bit_cast keeps the exact bits of the double, so fromData returns the same value bit for bit.
    void f64(double value) { put(qToLittleEndian(std::bit_cast<quint64>(value))); }

private:
    template <typename T> void put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_out.append(raw, sizeof(T));
    }
    QByteArray& m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData()))
        , m_left(data.size())
    { }
    qsizetype left() const { return m_left; }

    bool bytes(char* out, qsizetype size)
    {
        // A failed read moves nothing and leaves out untouched; callers drop the whole result
        // anyway.
        if (size > m_left)
            return false;
        std::memcpy(out, m_data, size_t(size));
        advance(size);
        return true;
    }
    bool u8(quint8& value)
    {
        if (m_left < 1)
            return false;
        value = *m_data;
        advance(1);
        return true;
    }
    bool u16(quint16& value) { return get(value); }
    bool u32(quint32& value) { return get(value); }
    bool f64(double& value)
    {
        quint64 raw = 0;
        if (!get(raw))
            return false;
        value = std::bit_cast<double>(raw);
        return true;
    }

private:
    template <typename T> bool get(T& value)
    {
        if (m_left < qsizetype(sizeof(T)))
            return false;
        // Works the same on any host byte order.
        value = qFromLittleEndian<T>(m_data);
        advance(sizeof(T));
        return true;
    }
    void advance(qsizetype size)
    {
        m_data += size;
        m_left -= size;
    }
    const unsigned char* m_data;
    qsizetype m_left;
};

} // namespace

QByteArray Drawing::dataRepresentation() const
{
    std::vector<const Stroke*> kept;
    qsizetype points = 0;
    qsizetype size = headerSize;
    for (const Stroke& stroke : m_strokes) {
        const qsizetype count = qsizetype(stroke.points.size());
        // Writing the test as count > maxPointCount - points keeps points + count from
        // overflowing. A skipped stroke does not end the loop. With 999,990 points kept, a
        // 20-point stroke is skipped but a later 5-point stroke still fits.
        if (!stroke.isWellFormed() || count > maxPointCount - points || !inkTypeCode(stroke.ink.type)
            || qsizetype(kept.size()) == maxStrokeCount)
            continue;
        points += count;
        // Only used to reserve the exact output size, so appending never reallocates.
        size += strokeHeaderSize + count * pointSize;
        kept.push_back(&stroke);
    }

    QByteArray out;
    out.reserve(size);
    Writer w(out);
    w.bytes(magic, sizeof magic);
    w.u16(currentVersion);
    w.u16(0);
    // kept holds at most maxStrokeCount entries, so the count fits in u32.
    w.u32(quint32(kept.size()));
    for (const Stroke* stroke : kept) {
        w.u8(*inkTypeCode(stroke->ink.type));
        const QRgba64 color = stroke->ink.color.rgba64();
        w.u16(color.red());
        w.u16(color.green());
        w.u16(color.blue());
        w.u16(color.alpha());
        w.f64(stroke->width);
        w.u32(quint32(stroke->points.size()));
        for (const StrokePoint& point : stroke->points) {
            w.f64(point.location.x());
            w.f64(point.location.y());
            w.f64(point.force);
            w.f64(point.timeOffset);
        }
    }
    return out;
}

std::optional<Drawing> Drawing::fromData(const QByteArray& data)
{
    Reader r(data);
    char head[sizeof magic];
    quint16 version = 0;
    quint16 flags = 0;
    quint32 strokeCount = 0;
    if (!r.bytes(head, sizeof head) || std::memcmp(head, magic, sizeof magic) != 0)
        return std::nullopt;
    if (!r.u16(version) || version != currentVersion || !r.u16(flags) || flags != 0)
        return std::nullopt;
    // Each stroke needs at least strokeHeaderSize bytes. A count of 10 with 100 bytes left fails,
    // since 100 / 21 = 4, which bounds the reserve below by the data size.
    if (!r.u32(strokeCount) || qint64(strokeCount) > maxStrokeCount
        || qint64(strokeCount) > r.left() / strokeHeaderSize)
        return std::nullopt;

    std::vector<Stroke> strokes;
    strokes.reserve(strokeCount);
    qsizetype totalPoints = 0;
    for (quint32 i = 0; i < strokeCount; ++i) {
        Stroke stroke;
        quint8 code = 0;
        quint16 red = 0, green = 0, blue = 0, alpha = 0;
        quint32 pointCount = 0;
        if (!r.u8(code) || !r.u16(red) || !r.u16(green) || !r.u16(blue) || !r.u16(alpha) || !r.f64(stroke.width)
            || !r.u32(pointCount))
            return std::nullopt;
        const auto type = inkTypeForCode(code);
        if (!type)
            return std::nullopt;
        stroke.ink.type = *type;
        stroke.ink.color = QColor::fromRgba64(red, green, blue, alpha);
        // The same bound for points: 32 bytes each. The running total also keeps the whole drawing
        // within maxPointCount.
        if (qint64(pointCount) > r.left() / pointSize || qint64(pointCount) > maxPointCount - totalPoints)
            return std::nullopt;
        totalPoints += pointCount;
        stroke.points.resize(pointCount);
        for (StrokePoint& point : stroke.points) {
            double x = 0, y = 0;
            if (!r.f64(x) || !r.f64(y) || !r.f64(point.force) || !r.f64(point.timeOffset))
                return std::nullopt;
            point.location = QPointF(x, y);
        }
        // Unlike the writer, which skips a bad stroke, one bad stroke rejects the whole data.
        if (!stroke.isWellFormed())
            return std::nullopt;
        strokes.push_back(std::move(stroke));
    }
    // Trailing bytes make the data invalid even when every stroke read well.
    if (r.left() != 0)
        return std::nullopt;
    return Drawing(std::move(strokes));
}

} // namespace sheaf
