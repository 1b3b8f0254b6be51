#pragma once

// Decoding pictures to pixels. PNG, GIF, BMP, WebP and TIFF (and JPEG data MuPDF cannot embed) are
// decoded with QImage, which needs Qt's drawing library; everything else of the import does not. So
// the decoder is reached through a function pointer: programs linked with sheaf_store decode in
// process (QtPictureDecoder.cpp registers itself), while the command line, linked with
// sheaf_store_core only, loads a module that decodes on the first picture that needs it.

#include <QByteArray>

namespace sheaf {

// Upright 8-bit pixels, rows of width * bytesPerPixel bytes, top row first: RGB (3) or RGBA with
// straight alpha (4).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    QByteArray pixels;

    bool isNull() const
    {
        return width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)
            || pixels.size() != qsizetype(width) * height * bytesPerPixel;
    }
};

// Decodes data as the picture format named (Qt's names: "png", "gif", "bmp", "webp", "tiff",
// "jpeg"), upright; null pixels when it is no such picture or would take more than 256 MB.
using PictureDecoder = DecodedPicture (*)(const QByteArray& data, const char* format);

namespace imageimport {

// The decoder used from now on (null: none).
void setPictureDecoder(PictureDecoder decoder);
// Asked once, on the first picture that needs decoding while no decoder is set, for the decoder
// to use from then on (it may give none: such pictures are then no pictures).
void setPictureDecoderLoader(PictureDecoder (*loader)());
// The decoder; null when there is none.
PictureDecoder pictureDecoder();

} // namespace imageimport

} // namespace sheaf
