#pragma once

// Pictures that become one-page PDF documents. The kind of picture is decided by its bytes, never
// by its name: JPEG data is kept encoded and embedded in the document as it is (its size and EXIF
// orientation read from its header here, the orientation applied by the page, not by decoding);
// PNG, GIF, BMP, WebP and TIFF are decoded by the picture decoder (PictureDecoding.h: QImage, in
// this process or in the command line's module), upright; HEIF and HEIC with libheif, upright.
// Anything else is no picture. Nothing here needs Qt's drawing library, except the constructor
// from a QImage (QtPictureDecoder.cpp).

#include "store/PictureDecoding.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <filesystem>
#include <memory>

namespace sheaf {

class PDFPage;

class SourceImage {
public:
    SourceImage() = default;
    // Decoded pixels, shown as they are.
    SourceImage(const QImage& image); // NOLINT(google-explicit-constructor): a picture is a source image
    explicit SourceImage(DecodedPicture pixels);

    // The picture in data; a null source image when the bytes are no picture of a supported kind.
    static SourceImage fromData(const QByteArray& data);
    // The picture in the file at path (read whole only when its first bytes look like a picture); a
    // null source image when the file cannot be read or holds no picture.
    static SourceImage fromFile(const std::filesystem::path& path);

    bool isNull() const { return m_size.isEmpty(); }
    // The size of the picture as shown (upright), in pixels.
    QSize size() const { return m_size; }
    // Whether the picture is kept as encoded JPEG data.
    bool isEncoded() const { return !m_jpeg.isEmpty(); }
    // The EXIF orientation (1-8) of encoded data; 1 for decoded pixels.
    int orientation() const { return m_orientation; }

    // A page the size of the picture (one pixel one point) that shows it upright; null when none
    // can be made.
    std::unique_ptr<PDFPage> makePage() const;

private:
    QByteArray m_jpeg;
    int m_orientation = 1;
    DecodedPicture m_pixels;
    QSize m_size;
};

namespace imageimport {

// What the first bytes of a file say it is.
enum class Signature { none, jpeg, heif, other };
// At least the first 32 bytes of a file (fewer when the file is shorter).
Signature sniff(const QByteArray& head);

// The upright pixels of an HEIF or HEIC picture; null when it cannot be decoded or would take more
// than 256 MB.
DecodedPicture decodeHEIF(const QByteArray& data);

// What the header of JPEG data says: the stored size (before orientation) and the EXIF orientation
// (1-8; 1 when none is recorded or it cannot be read). An empty size when the data is no JPEG whose
// header can be read up to its frame.
struct JpegHeader {
    QSize size;
    int orientation = 1;
};
JpegHeader readJpegHeader(const QByteArray& data);

} // namespace imageimport

} // namespace sheaf
