#include "store/ImageImport.h"

#include "platform/pdf/PDFDocument.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <libheif/heif.h>

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace sheaf {

namespace {

// Pictures larger than this are refused rather than decoded (the limit QImageReader applies too).
constexpr qint64 kMaxDecodedBytes = 256 << 20;
constexpr int kSniffBytes = 32;

bool startsWith(const QByteArray& data, const char* prefix, int size, int at = 0)
{
    return data.size() >= at + size && std::memcmp(data.constData() + at, prefix, std::size_t(size)) == 0;
}

// The Qt image format of a picture decoded with QImage, by its signature; empty for anything else.
// Only these formats are read: a loose guess by content (TGA, WBMP) would take almost any bytes
// for a picture.
QByteArray qtFormat(const QByteArray& head)
{
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return "gif";
    if (startsWith(head, "BM", 2))
        return "bmp";
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8))
        return "webp";
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return "tiff";
    return {};
}

// Decodes data with QImageReader as format, turned upright by any orientation the data records.
QImage decodeWithQt(const QByteArray& data, const QByteArray& format)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    return reader.read();
}

// The EXIF orientation number of a Qt transformation read from a picture.
int exifOrientation(QImageIOHandler::Transformations transformation)
{
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

// libheif, loaded on the first HEIF picture: linked in, it and its codecs (x265, aom, libde265)
// would add some 20 ms to the start of every process, pictures or not.
struct HeifLibrary {
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_set_maximum_image_size_limit) setMaximumImageSizeLimit = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) handleHasAlpha = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
};

// The library's functions; null when it cannot be loaded (HEIF pictures are then no pictures).
const HeifLibrary* heif()
{
    static HeifLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        bool complete = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            complete = complete && function;
        };
        bind(library.checkFiletype, "heif_check_filetype");
        bind(library.contextAlloc, "heif_context_alloc");
        bind(library.contextFree, "heif_context_free");
        bind(library.setMaximumImageSizeLimit, "heif_context_set_maximum_image_size_limit");
        bind(library.readFromMemory, "heif_context_read_from_memory_without_copy");
        bind(library.primaryImageHandle, "heif_context_get_primary_image_handle");
        bind(library.handleWidth, "heif_image_handle_get_width");
        bind(library.handleHeight, "heif_image_handle_get_height");
        bind(library.handleHasAlpha, "heif_image_handle_has_alpha_channel");
        bind(library.handleRelease, "heif_image_handle_release");
        bind(library.decodeImage, "heif_decode_image");
        bind(library.planeReadonly, "heif_image_get_plane_readonly");
        bind(library.imageWidth, "heif_image_get_width");
        bind(library.imageHeight, "heif_image_get_height");
        bind(library.imageRelease, "heif_image_release");
        loaded = complete; // the handle stays open for the life of the process
    });
    return loaded ? &library : nullptr;
}

} // namespace

namespace imageimport {

Signature sniff(const QByteArray& head)
{
    if (startsWith(head, "\xff\xd8\xff", 3))
        return Signature::jpeg;
    if (startsWith(head, "ftyp", 4, 4) && head.size() >= 12 && heif()
        && heif()->checkFiletype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))
            == heif_filetype_yes_supported)
        return Signature::heif;
    if (!qtFormat(head).isEmpty())
        return Signature::other;
    return Signature::none;
}

QImage decodeHEIF(const QByteArray& data)
{
    const HeifLibrary* lib = heif();
    if (!lib)
        return {};
    heif_context* context = lib->contextAlloc();
    if (!context)
        return {};
    heif_image_handle* handle = nullptr;
    heif_image* decoded = nullptr;
    QImage image;
    lib->setMaximumImageSizeLimit(context, 1 << 15);
    if (lib->readFromMemory(context, data.constData(), std::size_t(data.size()), nullptr).code == heif_error_Ok
        && lib->primaryImageHandle(context, &handle).code == heif_error_Ok) {
        const qint64 width = lib->handleWidth(handle);
        const qint64 height = lib->handleHeight(handle);
        const bool alpha = lib->handleHasAlpha(handle) != 0;
        // Orientation, mirroring and cropping recorded in the file are applied by the decoder.
        if (width > 0 && height > 0 && width * height * 4 <= kMaxDecodedBytes
            && lib->decodeImage(handle, &decoded, heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                    .code
                == heif_error_Ok) {
            int stride = 0;
            const uint8_t* pixels = lib->planeReadonly(decoded, heif_channel_interleaved, &stride);
            const int w = lib->imageWidth(decoded, heif_channel_interleaved);
            const int h = lib->imageHeight(decoded, heif_channel_interleaved);
            const int bytesPerPixel = alpha ? 4 : 3;
            if (pixels && w > 0 && h > 0 && stride >= w * bytesPerPixel && qint64(w) * h * 4 <= kMaxDecodedBytes) {
                image = QImage(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
                for (int y = 0; y < h && !image.isNull(); ++y)
                    std::memcpy(image.scanLine(y), pixels + qint64(y) * stride, std::size_t(w) * bytesPerPixel);
            }
        }
    }
    if (decoded)
        lib->imageRelease(decoded);
    if (handle)
        lib->handleRelease(handle);
    lib->contextFree(context);
    return image;
}

} // namespace imageimport

SourceImage::SourceImage(QImage image)
    : m_image(std::move(image))
    , m_size(m_image.size())
{ }

SourceImage SourceImage::fromData(const QByteArray& data)
{
    using imageimport::Signature;
    switch (imageimport::sniff(data.left(kSniffBytes))) {
    case Signature::none:
        return {};
    case Signature::heif:
        return SourceImage(imageimport::decodeHEIF(data));
    case Signature::other:
        return SourceImage(decodeWithQt(data, qtFormat(data.left(kSniffBytes))));
    case Signature::jpeg:
        break;
    }

    // JPEG: only the header is read here; the data goes into the document as it is.
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    const QSize stored = reader.size();
    if (!reader.canRead() || stored.isEmpty())
        return {};
    SourceImage source;
    source.m_jpeg = data;
    source.m_orientation = exifOrientation(reader.transformation());
    source.m_size = source.m_orientation >= 5 ? stored.transposed() : stored;
    return source;
}

SourceImage SourceImage::fromFile(const std::filesystem::path& path)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path.native())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kSniffBytes);
    if (imageimport::sniff(head) == imageimport::Signature::none)
        return {};
    if (!file.seek(0))
        return {};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return fromData(data);
}

std::unique_ptr<PDFPage> SourceImage::makePage() const
{
    if (isNull())
        return nullptr;
    if (m_jpeg.isEmpty())
        return PDFPage::fromImage(m_image);
    if (auto page = PDFPage::fromEncodedImage(m_jpeg, m_orientation))
        return page;
    // Data whose header the PDF layer cannot take is decoded after all.
    return PDFPage::fromImage(decodeWithQt(m_jpeg, "jpeg"));
}

} // namespace sheaf
