// Pages that show encoded JPEG data as it is: the bytes go into the document as a DCT stream,
// never decoded and compressed again. A photo's EXIF orientation is honoured by the matrix that
// places the image on the page, so the pixels stay as the camera wrote them.

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFInternal.h"

#include <cstring>

namespace sheaf {

namespace {

using pdf::threadContext;

// An image over a copy of the JPEG data (MuPDF reads only its header here); its pixel size in
// *width and *height. Null when the data is no JPEG or its header cannot be read.
fz_image* mu_imageFromJpeg(fz_context* ctx, const unsigned char* data, std::size_t size, int* width, int* height)
{
    fz_buffer* buffer = nullptr;
    fz_image* image = nullptr;
    fz_var(buffer);
    fz_var(image);
    fz_try(ctx)
    {
        unsigned char signature[8] = {};
        std::memcpy(signature, data, size < sizeof signature ? size : sizeof signature);
        if (fz_recognize_image_format(ctx, signature) != FZ_IMAGE_JPEG)
            fz_throw(ctx, FZ_ERROR_GENERIC, "not a JPEG image");
        buffer = fz_new_buffer_from_copied_data(ctx, data, size);
        image = fz_new_image_from_buffer(ctx, buffer);
        if (image->w <= 0 || image->h <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "empty image");
        *width = image->w;
        *height = image->h;
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_drop_image(ctx, image);
        image = nullptr;
    }
    return image;
}

// Whether the orientation swaps the image's width and height on the page (a quarter turn).
bool isTransposed(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace

// The image's unit square (row 0 at the top, v = 1) onto a page of width x height points with the
// origin at the lower left. For each EXIF orientation the pixel at column x, row y of a w x h image
// shows at X, Y (from the upper left of the upright picture):
//   1: x, y          2: w-x, y        3: w-x, h-y      4: x, h-y
//   5: y, x          6: h-y, x        7: h-y, w-x      8: y, w-x
fz_matrix pdf::imagePlacement(int orientation, float width, float height)
{
    const float w = width;
    const float h = height;
    switch (orientation) {
    case 2:
        return fz_make_matrix(-w, 0, 0, h, w, 0);
    case 3:
        return fz_make_matrix(-w, 0, 0, -h, w, h);
    case 4:
        return fz_make_matrix(w, 0, 0, -h, 0, h);
    // Quarter turns: the page is the picture turned, its pixel rows run up or down the page.
    case 5:
        return fz_make_matrix(0, -h, -w, 0, w, h);
    case 6:
        return fz_make_matrix(0, -h, w, 0, 0, h);
    case 7:
        return fz_make_matrix(0, h, w, 0, 0, 0);
    case 8:
        return fz_make_matrix(0, h, -w, 0, w, 0);
    default:
        return fz_make_matrix(w, 0, 0, h, 0, 0);
    }
}

std::unique_ptr<PDFPage> PDFPage::fromEncodedImage(const QByteArray& data, int orientation)
{
    if (data.size() < 8)
        return nullptr;
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    fz_image* image = mu_imageFromJpeg(ctx, reinterpret_cast<const unsigned char*>(data.constData()),
        std::size_t(data.size()), &pixelWidth, &pixelHeight);
    if (!image)
        return nullptr;
    if (orientation < 1 || orientation > 8)
        orientation = 1;
    auto impl = std::make_unique<Impl>();
    impl->image = image;
    impl->orientation = orientation;
    impl->width = isTransposed(orientation) ? pixelHeight : pixelWidth;
    impl->height = isTransposed(orientation) ? pixelWidth : pixelHeight;
    impl->loaded = true;
    return std::unique_ptr<PDFPage>(new PDFPage(std::move(impl)));
}

} // namespace sheaf
