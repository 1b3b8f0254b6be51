/*
 * Decodes picture bytes with QImageReader into packed DecodedPicture rows, and registers that
 * decoder by initializing a constant. decodePictureWithQt reads through an in-memory buffer and
 * hands the QImage to decodedPicture, which SourceImage's QImage constructor also uses.
 */
#include "store/QtPictureDecoder.h"

#include "store/ImageImport.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace sheaf {

namespace imageimport {

DecodedPicture decodePictureWithQt(const QByteArray& data, const char* format)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    // Only the caller's format is tried, so bytes in another format give a null image.
    reader.setDecideFormatFromContent(false);
    // Applies any orientation the data records, so the pixels come out upright.
    reader.setAutoTransform(true);
    return decodedPicture(reader.read());
}

DecodedPicture decodedPicture(const QImage& image)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return {};
    DecodedPicture picture;
    picture.width = pixels.width();
    picture.height = pixels.height();
    picture.bytesPerPixel = alpha ? 4 : 3;
    // QImage rows are padded to four bytes, so each is copied on its own into a packed buffer: a
    // 5-pixel RGB row takes 15 bytes here but 16 in the QImage.
    const qsizetype row = qsizetype(picture.width) * picture.bytesPerPixel;
    picture.pixels = QByteArray(row * picture.height, Qt::Uninitialized);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + row * y, pixels.constScanLine(y), std::size_t(row));
    return picture;
}

} // namespace imageimport

SourceImage::SourceImage(const QImage& image)
    : SourceImage(imageimport::decodedPicture(image))
{ }

} // namespace sheaf

// Linking sheaf_store makes the linker take this definition (--undefined, see CMakeLists.txt), and
// with it the registration of the in-process decoder before main() runs.
extern "C" {
extern const bool sheaf_qt_picture_decoder;
// The comma expression registers the decoder and yields true.
const bool sheaf_qt_picture_decoder
    = (sheaf::imageimport::setPictureDecoder(&sheaf::imageimport::decodePictureWithQt), true);
}
