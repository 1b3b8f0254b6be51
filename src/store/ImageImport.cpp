#include "store/ImageImport.h"

#include "platform/pdf/PDFDocument.h"

#include <QFile>

#include <libheif/heif.h>

#include <atomic>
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

std::unique_ptr<PDFPage> pageOf(const DecodedPicture& picture)
{
    if (picture.isNull())
        return nullptr;
    return PDFPage::fromPixels(reinterpret_cast<const unsigned char*>(picture.pixels.constData()), picture.width,
        picture.height, picture.width * picture.bytesPerPixel, picture.bytesPerPixel);
}

std::atomic<PictureDecoder> g_decoder { nullptr };
std::atomic<PictureDecoder (*)()> g_loader { nullptr };
std::once_flag g_loaded;

// Decodes with the picture decoder; null pixels when there is none.
DecodedPicture decode(const QByteArray& data, const char* format)
{
    const PictureDecoder decoder = imageimport::pictureDecoder();
    if (!decoder)
        return {};
    DecodedPicture picture = decoder(data, format);
    if (picture.isNull() || qint64(picture.width) * picture.height * 4 > kMaxDecodedBytes)
        return {};
    return picture;
}

std::uint16_t readUint16(const QByteArray& data, qsizetype at, bool bigEndian)
{
    const auto b0 = std::uint16_t(std::uint8_t(data[at]));
    const auto b1 = std::uint16_t(std::uint8_t(data[at + 1]));
    return bigEndian ? std::uint16_t(b0 << 8 | b1) : std::uint16_t(b1 << 8 | b0);
}

std::uint32_t readUint32(const QByteArray& data, qsizetype at, bool bigEndian)
{
    const std::uint32_t high = readUint16(data, at, bigEndian);
    const std::uint32_t low = readUint16(data, at + 2, bigEndian);
    return bigEndian ? high << 16 | low : low << 16 | high;
}

// The orientation recorded in EXIF data (the APP1 segments' contents one after another, starting
// with "Exif\0\0"), read the way Qt's JPEG reader reads it: the first orientation entry of the
// first ten image file directories, a short with one component between 1 and 8; 1 for anything
// else.
int exifOrientation(const QByteArray& exif)
{
    constexpr qsizetype header = 6;
    if (!exif.startsWith(QByteArray("Exif\0\0", 6)) || exif.size() < header + 8)
        return 1;
    bool bigEndian;
    if (exif.mid(header, 2) == "II")
        bigEndian = false;
    else if (exif.mid(header, 2) == "MM")
        bigEndian = true;
    else
        return 1;
    if (readUint16(exif, header + 2, bigEndian) != 0x2a)
        return 1;
    qint64 offset = readUint32(exif, header + 4, bigEndian);
    qint64 position = header + 8;
    for (int directory = 0; directory < 10; ++directory) {
        // Never backwards; the directory must start inside the data.
        if (offset + header < position || offset + header >= exif.size())
            return 1;
        position = offset + header;
        if (position + 2 > exif.size())
            return 1;
        int entries = readUint16(exif, position, bigEndian);
        position += 2;
        for (; entries > 0 && position + 12 <= exif.size(); --entries, position += 12) {
            if (readUint16(exif, position, bigEndian) != 0x0112)
                continue;
            const int type = readUint16(exif, position + 2, bigEndian);
            const std::uint32_t components = readUint32(exif, position + 4, bigEndian);
            const int value = readUint16(exif, position + 8, bigEndian);
            return components == 1 && type == 3 && value >= 1 && value <= 8 ? value : 1;
        }
        if (entries > 0 || position + 4 > exif.size())
            return 1; // the directory runs past the end
        offset = readUint32(exif, position, bigEndian);
        position += 4;
        if (offset == 0)
            return 1;
    }
    return 1;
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

DecodedPicture decodeHEIF(const QByteArray& data)
{
    const HeifLibrary* lib = heif();
    if (!lib)
        return {};
    heif_context* context = lib->contextAlloc();
    if (!context)
        return {};
    heif_image_handle* handle = nullptr;
    heif_image* decoded = nullptr;
    DecodedPicture image;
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
                image.width = w;
                image.height = h;
                image.bytesPerPixel = bytesPerPixel;
                image.pixels = QByteArray(qsizetype(w) * h * bytesPerPixel, Qt::Uninitialized);
                for (int y = 0; y < h; ++y)
                    std::memcpy(image.pixels.data() + qsizetype(y) * w * bytesPerPixel, pixels + qint64(y) * stride,
                        std::size_t(w) * bytesPerPixel);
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

namespace imageimport {

// The markers up to the first frame header, as libjpeg reads them: bytes other than a marker
// between segments are skipped, fill bytes before a marker too.
JpegHeader readJpegHeader(const QByteArray& data)
{
    JpegHeader result;
    if (!startsWith(data, "\xff\xd8", 2))
        return result;
    QByteArray exif; // every APP1 segment, as Qt's reader gathers them
    qsizetype at = 2;
    for (;;) {
        while (at < data.size() && std::uint8_t(data[at]) != 0xff)
            ++at;
        while (at < data.size() && std::uint8_t(data[at]) == 0xff)
            ++at;
        if (at >= data.size())
            return {};
        const int marker = std::uint8_t(data[at++]);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // a stuffed byte or a marker without a segment
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return {}; // image data or the end before any frame
        if (at + 2 > data.size())
            return {};
        const int length = readUint16(data, at, true);
        if (length < 2 || at + length > data.size())
            return {};
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 8)
                return {};
            const int height = readUint16(data, at + 3, true);
            const int width = readUint16(data, at + 5, true);
            const int components = std::uint8_t(data[at + 7]);
            if (width <= 0 || height <= 0 || components <= 0 || length != 8 + 3 * components)
                return {};
            result.size = QSize(width, height);
            result.orientation = exif.isEmpty() ? 1 : exifOrientation(exif);
            return result;
        }
        if (marker == 0xe1)
            exif.append(data.constData() + at + 2, length - 2);
        at += length;
    }
}

void setPictureDecoder(PictureDecoder decoder)
{
    g_decoder.store(decoder);
}

void setPictureDecoderLoader(PictureDecoder (*loader)())
{
    g_loader.store(loader);
}

PictureDecoder pictureDecoder()
{
    if (const PictureDecoder decoder = g_decoder.load())
        return decoder;
    std::call_once(g_loaded, [] {
        if (const auto loader = g_loader.load()) {
            PictureDecoder expected = nullptr;
            g_decoder.compare_exchange_strong(expected, loader());
        }
    });
    return g_decoder.load();
}

} // namespace imageimport

SourceImage::SourceImage(DecodedPicture pixels)
    : m_pixels(pixels.isNull() ? DecodedPicture() : std::move(pixels))
    , m_size(m_pixels.isNull() ? QSize() : QSize(m_pixels.width, m_pixels.height))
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
        return SourceImage(decode(data, qtFormat(data.left(kSniffBytes)).constData()));
    case Signature::jpeg:
        break;
    }

    // JPEG: only the header is read here; the data goes into the document as it is.
    const imageimport::JpegHeader header = imageimport::readJpegHeader(data);
    if (header.size.isEmpty())
        return {};
    SourceImage source;
    source.m_jpeg = data;
    source.m_orientation = header.orientation;
    source.m_size = source.m_orientation >= 5 ? header.size.transposed() : header.size;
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
        return pageOf(m_pixels);
    if (auto page = PDFPage::fromEncodedImage(m_jpeg, m_orientation))
        return page;
    // Data whose header the PDF layer cannot take is decoded after all.
    return pageOf(decode(m_jpeg, "jpeg"));
}

} // namespace sheaf
