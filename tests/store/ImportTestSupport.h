#pragma once

// Pictures, PDF documents and ZIP archives made on the spot for the import, extraction and
// thumbnail tests: a four-colour picture whose quadrants show where every corner went, JPEG data
// with an EXIF orientation, a GIF (Qt reads GIF but does not write it), PDF documents of any page
// count or file size written byte by byte, and ZIP archives written with libarchive.

#include "../platform/PdfTestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>
#include <cstdlib>
#include <utility>
#include <vector>

namespace importtest {

// Red upper left, green upper right, blue lower left, yellow lower right.
const QColor quadrantColors[4]
    = { QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220), QColor(230, 220, 30) };

inline QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = width / 2;
    const int h = height / 2;
    painter.fillRect(0, 0, w, h, quadrantColors[0]);
    painter.fillRect(w, 0, width - w, h, quadrantColors[1]);
    painter.fillRect(0, h, w, height - h, quadrantColors[2]);
    painter.fillRect(w, h, width - w, height - h, quadrantColors[3]);
    return image;
}

// The colours at the centres of the four quadrants (upper left, upper right, lower left, lower
// right) of a picture.
inline std::vector<QColor> quadrantSamples(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    return { image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4), image.pixelColor(w / 4, 3 * h / 4),
        image.pixelColor(3 * w / 4, 3 * h / 4) };
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline bool sameQuadrants(const QImage& a, const QImage& b)
{
    const auto x = quadrantSamples(a);
    const auto y = quadrantSamples(b);
    for (int i = 0; i < 4; ++i) {
        if (!near(x[std::size_t(i)], y[std::size_t(i)])) {
            qWarning() << "quadrant" << i << x[std::size_t(i)] << "vs" << y[std::size_t(i)];
            return false;
        }
    }
    return true;
}

inline QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return data;
}

// JPEG data of image with an EXIF block recording orientation (1-8) right after the start marker.
inline QByteArray jpegWithOrientation(const QImage& image, int orientation)
{
    const QByteArray jpeg = encode(image, "JPEG", 95);
    QByteArray exif("\xff\xe1", 2);
    QByteArray value(4, '\0'); // a SHORT, big-endian, padded to four bytes
    value[1] = char(orientation);
    const QByteArray tiff = QByteArray("MM\0\x2a\0\0\0\x08", 8) // big-endian TIFF header, first IFD at 8
        + QByteArray("\0\x01", 2) // one entry: tag 0x0112 (orientation), type SHORT, count 1
        + QByteArray("\x01\x12\0\x03\0\0\0\x01", 8) + value + QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    exif += char(length >> 8);
    exif += char(length & 0xff);
    exif += payload;
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// The picture as QImageReader shows it upright.
inline QImage uprightDecode(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// A GIF of an image of at most 128 colours, written without compression: 8-bit codes with a clear
// code before every 126 pixels, so the code width never grows.
inline QByteArray gif(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QList<QRgb> palette;
    QByteArray indices;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y) | 0xff000000u;
            qsizetype index = palette.indexOf(rgb);
            if (index < 0) {
                palette << rgb;
                index = palette.size() - 1;
            }
            indices += char(index);
        }
    }
    Q_ASSERT(palette.size() <= 128);
    while (palette.size() < 128)
        palette << 0xff000000u;
    QByteArray out("GIF89a");
    auto le16 = [&out](int v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    le16(image.width());
    le16(image.height());
    out += char(0x80 | 0x70 | 0x06); // global table of 2^(6+1) = 128 colours, 8 bits a primary
    out += char(0);
    out += char(0);
    for (QRgb rgb : palette) {
        out += char(qRed(rgb));
        out += char(qGreen(rgb));
        out += char(qBlue(rgb));
    }
    out += ',';
    le16(0);
    le16(0);
    le16(image.width());
    le16(image.height());
    out += char(0);
    out += char(7); // minimum code size: codes 0-127 literal, 128 clear, 129 end
    QByteArray codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 126 == 0)
            codes += char(0x80);
        codes += indices[i];
    }
    codes += char(0x81);
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// A PDF of `pages` blank 200 x 100 pages sharing one content stream: cheap for any page count.
inline QByteArray blankDocument(int pages)
{
    std::vector<QByteArray> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "", pdftest::stream("", "0 0 m 10 10 l S\n") };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(qulonglong(objects.size() + 1)) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdftest::buildPdf(objects);
}

// A one-page PDF file of exactly `size` bytes: the objects sit behind a hole in the file (zero
// bytes, which count as white space and take no disk space).
inline bool writeDocumentOfSize(const QString& path, qint64 size)
{
    const QByteArray header = "%PDF-1.7\n";
    const std::vector<QByteArray> objects = { "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>" };
    auto body = [&](qint64 start) {
        QByteArray out;
        std::vector<qint64> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(start + out.size());
            out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qint64 xref = start + out.size();
        out += "xref\n0 4\n0000000000 65535 f\r\n";
        for (qint64 offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
        out += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    };
    qint64 start = size - body(size).size();
    for (int i = 0; i < 3 && start + body(start).size() != size; ++i)
        start = size - body(start).size();
    const QByteArray tail = body(start);
    if (start + tail.size() != size || start < header.size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(header) != header.size()
        || !file.seek(start))
        return false;
    return file.write(tail) == tail.size();
}

struct ZipEntry {
    QString name;
    QByteArray data;
};

inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const ZipEntry& item : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry, name.constData());
        const bool folder = item.name.endsWith(QLatin1Char('/'));
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        archive_entry_set_size(entry, folder ? 0 : item.data.size());
        ok = archive_write_header(writer, entry) == ARCHIVE_OK
            && (folder
                || archive_write_data(writer, item.data.constData(), std::size_t(item.data.size()))
                    == item.data.size());
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

} // namespace importtest
