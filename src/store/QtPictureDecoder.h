#pragma once

// The picture decoder of programs that link Qt's drawing library: QImageReader, only for the format
// the bytes' signature named. Linking sheaf_store registers it at start-up.

#include "store/PictureDecoding.h"

#include <QImage>

namespace sheaf::imageimport {

// Decodes data as format with QImageReader, turned upright by any orientation the data records;
// null pixels when it cannot be read or would take more than 256 MB.
DecodedPicture decodePictureWithQt(const QByteArray& data, const char* format);
// The image's pixels as a decoded picture: RGBA when it has an alpha channel, otherwise RGB.
DecodedPicture decodedPicture(const QImage& image);

} // namespace sheaf::imageimport
