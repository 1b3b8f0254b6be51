#include "platform/pdf/PDFDocument.h"

#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFInternal.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Every MuPDF call of this file sits in one of the small C-style functions below: fz_try/fz_catch
// are setjmp/longjmp, so those functions hold only trivially destructible locals (marked with fz_var
// when the try block changes them), never return from inside fz_try, and report through plain
// return values that the C++ code converts after the catch. Containers they fill are declared by
// the caller, outside the try.

namespace sheaf {

namespace {

Q_LOGGING_CATEGORY(pdfWriteLog, "sheaf.pdf", QtWarningMsg)

// MuPDF's warnings and errors go to the debug category (QT_LOGGING_RULES="sheaf.pdf.debug=true"
// shows them) in every program that uses the PDF layer.
void logMuPDFMessage(const char* kind, const char* message)
{
    qCDebug(pdfWriteLog, "%s: %s", kind, message);
}
[[maybe_unused]] const bool muPDFMessagesLogged = (pdf::setMessageSink(&logMuPDFMessage), true);

using pdf::DocCore;
using pdf::messageSize;
using pdf::threadContext;

} // namespace

void pdf::copyMessage(fz_context* ctx, char* message)
{
    if (!message)
        return;
    std::snprintf(message, messageSize, "%s", fz_caught_message(ctx));
}

namespace {

using pdf::copyMessage;
// Opening a file, counting its pages and reading a page's boxes (MuPDFRaster.cpp, shared with the
// drawing of a first page that needs no Qt).
using pdf::mu_countPages;
using pdf::mu_dropDocument;
using pdf::mu_openFromFd;
using pdf::mu_pageGeometry;
using pdf::openRegularFile;
using pdf::RawGeometry;

// --- MuPDF calls --------------------------------------------------------------------------------

pdf_document* mu_createDocument(fz_context* ctx)
{
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
    }
    fz_catch(ctx)
    {
        doc = nullptr;
    }
    return doc;
}

// Whether the file carries an Encrypt dictionary. That holds for documents that open without a
// password too (an owner password alone still encrypts the content and restricts its use).
int mu_isEncrypted(fz_context* ctx, pdf_document* doc)
{
    int encrypted = 0;
    fz_var(encrypted);
    fz_try(ctx)
    {
        encrypted = doc->crypt != nullptr || pdf_needs_password(ctx, doc)
            || pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr;
    }
    fz_catch(ctx)
    {
        encrypted = 1;
    }
    return encrypted;
}

int mu_allowsAnnotations(fz_context* ctx, pdf_document* doc)
{
    int allowed = 0;
    fz_var(allowed);
    fz_try(ctx)
    {
        allowed = !pdf_needs_password(ctx, doc) && fz_has_permission(ctx, &doc->super, FZ_PERMISSION_ANNOTATE);
    }
    fz_catch(ctx)
    {
        allowed = 0;
    }
    return allowed;
}

// Whether an update can be appended to the file the document was read from: the file was read
// without repairs, is not encrypted (new objects would need encrypting) and holds no signatures
// waiting to be completed.
int mu_canAppendUpdate(fz_context* ctx, pdf_document* doc)
{
    int can = 0;
    fz_var(can);
    fz_try(ctx)
    {
        can = doc->file != nullptr && !doc->repair_attempted && doc->crypt == nullptr && doc->startxref > 0
            && pdf_can_be_saved_incrementally(ctx, doc) && !pdf_has_unsaved_sigs(ctx, doc);
    }
    fz_catch(ctx)
    {
        can = 0;
    }
    return can;
}

pdf_write_options writeOptions()
{
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1; // streams we made (page contents) go out deflated; others stay as they are
    return options;
}

// Whether every one of the first `count` pages of doc is a dictionary: MuPDF's own writer can turn
// a damaged object into one that no longer reads (an empty name before a number), and a page that
// does not read shows nothing.
int mu_pagesRead(fz_context* ctx, pdf_document* doc, int count)
{
    int ok = 1;
    fz_var(ok);
    fz_try(ctx)
    {
        for (int i = 0; i < count && ok; ++i)
            ok = pdf_is_dict(ctx, pdf_lookup_page_obj(ctx, doc, i));
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    return ok;
}

// Size of the document written out in full; 0 on success, -1 on failure.
int mu_serializedSize(fz_context* ctx, pdf_document* doc, std::size_t* size)
{
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    int rc = 0;
    fz_var(buffer);
    fz_var(out);
    fz_var(rc);
    const pdf_write_options options = writeOptions();
    fz_try(ctx)
    {
        buffer = fz_new_buffer(ctx, 64 << 10);
        out = fz_new_output_with_buffer(ctx, buffer);
        pdf_write_document(ctx, doc, out, &options);
        fz_close_output(ctx, out);
        *size = fz_buffer_storage(ctx, buffer, nullptr);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

int mu_saveDocument(fz_context* ctx, pdf_document* doc, const char* path, char* message)
{
    int rc = 0;
    fz_var(rc);
    pdf_write_options options = writeOptions();
    // A document read without decryption was not encrypted as far as MuPDF could tell: an Encrypt
    // entry left in its trailer (a damaged one) would make the written file unreadable.
    if (!doc->crypt)
        options.do_encrypt = PDF_ENCRYPT_NONE;
    fz_try(ctx)
    {
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

void writeNumber(fz_context* ctx, fz_output* out, const char* format, long long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    fz_write_string(ctx, out, text);
}

// obj in PDF syntax appended to text, as pdf_print_obj prints it but with every real in the
// shortest form that reads back as the same number (MuPDF's own printer takes several times as
// long for each number, and an ink annotation holds hundreds). Strings, and containers nested
// deeper than any annotation's, go through MuPDF's printer: text is flushed to out before them.
void appendObject(fz_context* ctx, fz_output* out, std::string& text, pdf_obj* obj, int depth = 0)
{
    char buffer[64];
    // The kinds most common first: an ink list is hundreds of reals.
    if (pdf_is_indirect(ctx, obj)) {
        const int n = std::snprintf(buffer, sizeof buffer, "%d %d R", pdf_to_num(ctx, obj), pdf_to_gen(ctx, obj));
        text.append(buffer, std::size_t(std::max(n, 0)));
    } else if (pdf_is_int(ctx, obj)) {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, pdf_to_int64(ctx, obj));
        text.append(buffer, ec == std::errc() ? end : buffer);
    } else if (pdf_is_real(ctx, obj)) {
        pdf::appendReal(text, pdf_to_real(ctx, obj));
    } else if (pdf_is_null(ctx, obj)) {
        text += "null";
    } else if (pdf_is_bool(ctx, obj)) {
        text += pdf_to_bool(ctx, obj) ? "true" : "false";
    } else if (pdf_is_name(ctx, obj)) {
        static const char hex[] = "0123456789ABCDEF";
        text += '/';
        for (const char* c = pdf_to_name(ctx, obj); *c; ++c) {
            const auto u = static_cast<unsigned char>(*c);
            if (u <= 32 || u >= 127 || std::strchr("()<>[]{}/%#", u)) {
                text += '#';
                text += hex[u >> 4];
                text += hex[u & 15];
            } else {
                text += char(u);
            }
        }
    } else if ((pdf_is_array(ctx, obj) || pdf_is_dict(ctx, obj)) && depth < 32) {
        const bool array = pdf_is_array(ctx, obj);
        text += array ? "[" : "<<";
        const int n = array ? pdf_array_len(ctx, obj) : pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                text += ' ';
            if (!array) {
                appendObject(ctx, out, text, pdf_dict_get_key(ctx, obj, i), depth + 1);
                text += ' ';
            }
            appendObject(ctx, out, text, array ? pdf_array_get(ctx, obj, i) : pdf_dict_get_val(ctx, obj, i), depth + 1);
        }
        text += array ? "]" : ">>";
    } else {
        fz_write_data(ctx, out, text.data(), text.size());
        text.clear();
        pdf_print_obj(ctx, out, obj, 1, 0);
    }
}

// An unchanged stretch of object numbers between two changed ones: [start, end).
struct XrefGap {
    int start;
    int end;
};

// Fills some stretches of unchanged objects between changed ones with the entries those objects
// have already (same offset, same generation, or the same place in an object stream for a
// cross-reference stream), so that the update's cross-reference section has few subsections:
// MuPDF looks every object up through the list of a section's subsections, and one subsection per
// changed page makes reading the file slow. Short stretches are always filled; longer ones, shortest
// first, only while there are more than maxRuns subsections. gaps has room for length / 2 + 1.
void mu_fillXrefGaps(fz_context* ctx, pdf_document* doc, int length, int xrefStream, unsigned char* kinds,
    std::int64_t* offsets, unsigned short* gens, std::vector<XrefGap>& gaps)
{
    constexpr int shortGap = 64;
    constexpr int maxRuns = 32;
    gaps.clear();
    int last = 0;
    for (int num = 1; num < length; ++num) {
        if (!kinds[num])
            continue;
        if (last && num - last > 1)
            gaps.push_back({ last + 1, num });
        last = num;
    }
    std::sort(
        gaps.begin(), gaps.end(), [](const XrefGap& a, const XrefGap& b) { return a.end - a.start < b.end - b.start; });
    std::size_t runs = gaps.size() + 1;
    for (const XrefGap& gap : gaps) {
        if (gap.end - gap.start > shortGap && runs <= maxRuns)
            break;
        bool usable = true;
        for (int num = gap.start; num < gap.end && usable; ++num) {
            const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
            usable = entry && (entry->type == 'n' || entry->type == 'f' || (entry->type == 'o' && xrefStream));
        }
        if (!usable)
            continue;
        for (int num = gap.start; num < gap.end; ++num) {
            const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
            kinds[num] = static_cast<unsigned char>(entry->type);
            offsets[num] = entry->type == 'f' ? 0 : entry->ofs;
            gens[num] = static_cast<unsigned short>(entry->gen);
        }
        --runs;
    }
}

// The incremental update of doc: every object changed or made since the file was read, then a
// cross-reference section of the same kind as the file's last one (table or stream) and a trailer
// whose Prev points back to the file's. Offsets count from the start of the file, whose size is
// baseSize; a line feed goes first when the file does not end with one. The update goes to *result
// (null when nothing changed). 0 on success.
int mu_writeUpdate(fz_context* ctx, pdf_document* doc, std::int64_t baseSize, int newlineFirst, int xrefStream,
    const std::unordered_map<int, pdf::DocCore::InkList>& inkLists,
    const std::unordered_map<int, pdf::DocCore::PendingObject>& pendingObjects, std::size_t sizeHint,
    fz_buffer** result, char* message)
{
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    std::int64_t* offsets = nullptr;
    unsigned char* kinds = nullptr; // 0 left out, 'n' written, 'f' freed; 'n', 'f', 'o' restated as they are
    unsigned short* gens = nullptr;
    pdf_obj* obj = nullptr;
    pdf_obj* dict = nullptr;
    fz_buffer* data = nullptr;
    int rc = 0;
    fz_var(buffer);
    fz_var(out);
    fz_var(offsets);
    fz_var(kinds);
    fz_var(gens);
    fz_var(obj);
    fz_var(dict);
    fz_var(data);
    fz_var(rc);
    *result = nullptr;
    std::string text; // an object's text on its way to out
    text.reserve(64 << 10);
    std::vector<XrefGap> gaps;
    gaps.reserve(std::size_t(std::max(pdf_xref_len(ctx, doc), 0)) / 2 + 1);
    fz_try(ctx)
    {
        const int length = pdf_xref_len(ctx, doc);
        offsets = static_cast<std::int64_t*>(fz_calloc(ctx, std::size_t(length) + 1, sizeof(std::int64_t)));
        kinds = static_cast<unsigned char*>(fz_calloc(ctx, std::size_t(length) + 1, 1));
        gens = static_cast<unsigned short*>(fz_calloc(ctx, std::size_t(length) + 1, sizeof(unsigned short)));
        buffer = fz_new_buffer(ctx, std::max<std::size_t>(sizeHint, 16 << 10));
        out = fz_new_output_with_buffer(ctx, buffer);
        if (newlineFirst)
            fz_write_byte(ctx, out, '\n');
        int changed = 0;
        for (int num = 1; num < length; ++num) {
            if (!pdf_xref_is_incremental(ctx, doc, num))
                continue;
            pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
            if (!entry || entry->type == 0)
                continue;
            ++changed;
            const auto pending = pendingObjects.find(num);
            if (entry->type == 'f' && pending == pendingObjects.end()) {
                kinds[num] = 'f';
                gens[num] = entry->gen;
                continue;
            }
            // An object taken from an object stream has generation 0; its entry's gen field holds
            // its index in that stream.
            const int gen = entry->type == 'o' || pending != pendingObjects.end() ? 0 : entry->gen;
            kinds[num] = 'n';
            gens[num] = static_cast<unsigned short>(gen);
            offsets[num] = baseSize + fz_tell_output(ctx, out);
            char head[48];
            char* end = std::to_chars(head, head + 20, num).ptr;
            *end++ = ' ';
            end = std::to_chars(end, end + 20, gen).ptr;
            std::memcpy(end, " obj\n", 5);
            fz_write_data(ctx, out, head, std::size_t(end + 5 - head));
            // A new object kept as text is printed as it is.
            if (pending != pendingObjects.end()) {
                const pdf::DocCore::PendingObject& object = pending->second;
                if (object.isStream) {
                    if (object.dict.size() < 4 || object.dict.compare(object.dict.size() - 2, 2, ">>") != 0)
                        fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is not a dictionary", num);
                    fz_write_data(ctx, out, object.dict.data(), object.dict.size() - 2);
                    writeNumber(ctx, out, "/Length %lld>>\nstream\n", static_cast<long long>(object.stream.size()));
                    fz_write_data(ctx, out, object.stream.constData(), std::size_t(object.stream.size()));
                    fz_write_string(ctx, out, "\nendstream\nendobj\n");
                } else {
                    fz_write_data(ctx, out, object.dict.data(), object.dict.size());
                    fz_write_string(ctx, out, "\nendobj\n");
                }
                continue;
            }
            obj = pdf_load_object(ctx, doc, num);
            if (pdf_obj_num_is_stream(ctx, doc, num)) {
                // A stream made in memory is written from its own buffer, not from a copy.
                data = entry->stm_buf ? fz_keep_buffer(ctx, entry->stm_buf) : pdf_load_raw_stream_number(ctx, doc, num);
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, data, &bytes);
                dict = pdf_copy_dict(ctx, obj);
                pdf_dict_put_int(ctx, dict, PDF_NAME(Length), std::int64_t(size));
                appendObject(ctx, out, text, dict);
                text += "\nstream\n";
                fz_write_data(ctx, out, text.data(), text.size());
                text.clear();
                fz_write_data(ctx, out, bytes, size);
                fz_write_string(ctx, out, "\nendstream\nendobj\n");
                pdf_drop_obj(ctx, dict);
                dict = nullptr;
                fz_drop_buffer(ctx, data);
                data = nullptr;
            } else {
                appendObject(ctx, out, text, obj);
                // A pending ink list goes in as the dictionary's last entry.
                if (const auto ink = inkLists.find(num); ink != inkLists.end()) {
                    if (!pdf_is_dict(ctx, obj) || text.size() < 2 || text.compare(text.size() - 2, 2, ">>") != 0)
                        fz_throw(ctx, FZ_ERROR_GENERIC, "ink annotation %d is not a dictionary", num);
                    text.insert(text.size() - 2, "/InkList" + ink->second.text);
                }
                text += "\nendobj\n";
                fz_write_data(ctx, out, text.data(), text.size());
                text.clear();
            }
            pdf_drop_obj(ctx, obj);
            obj = nullptr;
        }
        if (changed) {
            pdf_obj* trailer = pdf_trailer(ctx, doc);
            pdf_obj* root = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
            pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
            pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
            const std::int64_t xrefOffset = baseSize + fz_tell_output(ctx, out);
            mu_fillXrefGaps(ctx, doc, length, xrefStream, kinds, offsets, gens, gaps);
            if (xrefStream) {
                // The cross-reference stream is one more object: number `length`.
                offsets[length] = xrefOffset;
                kinds[length] = 'n';
                data = fz_new_buffer(ctx, 1024);
                int runs = 0;
                for (int num = 1; num <= length; ++num) {
                    if (!kinds[num])
                        continue;
                    if (num == 1 || !kinds[num - 1])
                        ++runs;
                    unsigned char row[11];
                    const std::int64_t value = kinds[num] == 'f' ? 0 : offsets[num];
                    row[0] = kinds[num] == 'n' ? 1 : kinds[num] == 'o' ? 2 : 0;
                    for (int b = 0; b < 8; ++b)
                        row[1 + b] = static_cast<unsigned char>((value >> (8 * (7 - b))) & 0xff);
                    row[9] = static_cast<unsigned char>(gens[num] >> 8);
                    row[10] = static_cast<unsigned char>(gens[num] & 0xff);
                    fz_append_data(ctx, data, row, sizeof row);
                }
                writeNumber(ctx, out, "%lld 0 obj\n<</Type/XRef/W[1 8 2]/Index[", length);
                for (int num = 1; num <= length; ++num) {
                    if (!kinds[num] || (num > 1 && kinds[num - 1]))
                        continue;
                    int end = num;
                    while (end + 1 <= length && kinds[end + 1])
                        ++end;
                    writeNumber(ctx, out, "%lld ", num);
                    writeNumber(ctx, out, "%lld ", end - num + 1);
                }
                writeNumber(ctx, out, "]/Size %lld", length + 1);
                writeNumber(ctx, out, "/Prev %lld", doc->startxref);
            } else {
                fz_write_string(ctx, out, "xref\n");
                for (int num = 1; num < length; ++num) {
                    if (!kinds[num] || (num > 1 && kinds[num - 1]))
                        continue;
                    int end = num;
                    while (end + 1 < length && kinds[end + 1])
                        ++end;
                    writeNumber(ctx, out, "%lld ", num);
                    writeNumber(ctx, out, "%lld\n", end - num + 1);
                    for (int n = num; n <= end; ++n) {
                        char row[32];
                        std::snprintf(row, sizeof row, "%010lld %05d %c\r\n",
                            static_cast<long long>(kinds[n] == 'n' ? offsets[n] : 0), int(gens[n]), kinds[n]);
                        fz_write_string(ctx, out, row);
                    }
                }
                writeNumber(ctx, out, "trailer\n<</Size %lld", length);
                writeNumber(ctx, out, "/Prev %lld", doc->startxref);
            }
            if (root) {
                fz_write_string(ctx, out, "/Root ");
                pdf_print_obj(ctx, out, root, 1, 0);
            }
            if (info) {
                fz_write_string(ctx, out, "/Info ");
                pdf_print_obj(ctx, out, info, 1, 0);
            }
            if (id) {
                fz_write_string(ctx, out, "/ID ");
                pdf_print_obj(ctx, out, id, 1, 0);
            }
            if (xrefStream) {
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, data, &bytes);
                writeNumber(ctx, out, "/Length %lld>>\nstream\n", static_cast<long long>(size));
                fz_write_data(ctx, out, bytes, size);
                fz_write_string(ctx, out, "\nendstream\nendobj\n");
            } else {
                fz_write_string(ctx, out, ">>\n");
            }
            writeNumber(ctx, out, "startxref\n%lld\n%%%%EOF\n", xrefOffset);
            fz_close_output(ctx, out);
            *result = fz_keep_buffer(ctx, buffer);
        }
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buffer);
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, obj);
        fz_free(ctx, offsets);
        fz_free(ctx, kinds);
        fz_free(ctx, gens);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

} // namespace

// An image of width x height pixels from 8-bit RGB samples (3 or 4 bytes a pixel; the fourth byte,
// when present, is straight alpha). Transparency becomes a soft mask: MuPDF's image writer drops
// the alpha channel of a pixmap, but writes an image's mask as /SMask.
fz_image* pdf::imageFromPixels(fz_context* ctx, const unsigned char* pixels, int width, int height, int stride,
    int bytesPerPixel, int hasTransparency)
{
    fz_pixmap* color = nullptr;
    fz_pixmap* alpha = nullptr;
    fz_image* mask = nullptr;
    fz_image* image = nullptr;
    fz_var(color);
    fz_var(alpha);
    fz_var(mask);
    fz_var(image);
    fz_try(ctx)
    {
        color = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
        if (hasTransparency)
            alpha = fz_new_pixmap(ctx, fz_device_gray(ctx), width, height, nullptr, 0);
        for (int y = 0; y < height; ++y) {
            const unsigned char* src = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            unsigned char* dst = color->samples + static_cast<std::ptrdiff_t>(y) * color->stride;
            unsigned char* dstAlpha = alpha ? alpha->samples + static_cast<std::ptrdiff_t>(y) * alpha->stride : nullptr;
            for (int x = 0; x < width; ++x) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                if (dstAlpha)
                    *dstAlpha++ = src[3];
                dst += 3;
                src += bytesPerPixel;
            }
        }
        if (alpha)
            mask = fz_new_image_from_pixmap(ctx, alpha, nullptr);
        image = fz_new_image_from_pixmap(ctx, color, mask);
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, mask);
        fz_drop_pixmap(ctx, alpha);
        fz_drop_pixmap(ctx, color);
    }
    fz_catch(ctx)
    {
        image = nullptr;
    }
    return image;
}

void pdf::dropImage(fz_context* ctx, fz_image* image)
{
    fz_drop_image(ctx, image);
}

namespace {

using pdf::dropImage;
using pdf::imageFromPixels;

// Adds a page of width x height points that shows image over its whole area, placed by the content
// matrix `placement`, at index `at`.
int mu_insertImagePage(
    fz_context* ctx, pdf_document* doc, fz_image* image, float width, float height, fz_matrix placement, int at)
{
    pdf_obj* imageRef = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    int rc = 0;
    fz_var(imageRef);
    fz_var(resources);
    fz_var(page);
    fz_var(contents);
    fz_var(rc);
    fz_try(ctx)
    {
        imageRef = pdf_add_image(ctx, doc, image);
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Im0", imageRef);
        contents = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, contents, "q\n%g %g %g %g %g %g cm\n/Im0 Do\nQ\n", placement.a, placement.b, placement.c,
            placement.d, placement.e, placement.f);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, width, height), 0, resources, contents);
        pdf_insert_page(ctx, doc, at, page);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, imageRef);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// --- helpers ------------------------------------------------------------------------------------

// Drops a document that nothing refers to any more, and the pending texts it wrote, on a thread of
// its own: freeing every object a large edited document holds takes longer than the write that
// replaced it. MuPDF's process context lives to the end, so the thread may outlast everything else.
void dropDocumentLater(pdf_document* doc, std::unordered_map<int, DocCore::InkList> inkLists,
    std::unordered_map<int, DocCore::PendingObject> objects)
{
    try {
        std::thread([doc, inkLists = std::move(inkLists), objects = std::move(objects)]() mutable {
            inkLists.clear();
            objects.clear();
            if (fz_context* ctx = threadContext())
                mu_dropDocument(ctx, doc);
        }).detach();
    } catch (const std::system_error&) {
        if (fz_context* ctx = threadContext())
            mu_dropDocument(ctx, doc);
    }
}

// Copies the first `size` bytes of `from` to the file `to` (at its current offset).
bool copyBytes(int from, int to, std::uint64_t size, std::error_code& ec)
{
    loff_t offset = 0;
    bool fallback = false;
    while (std::uint64_t(offset) < size && !fallback) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, std::size_t(size - std::uint64_t(offset)), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                fallback = true;
                break;
            }
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        if (n == 0) {
            ec = std::make_error_code(std::errc::io_error); // the file is shorter than when it was read
            return false;
        }
    }
    std::vector<char> buffer(fallback ? 1 << 20 : 0);
    while (std::uint64_t(offset) < size) {
        const ssize_t n = ::pread(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - offset), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ec = n < 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
            return false;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                ec = std::error_code(errno, std::generic_category());
                return false;
            }
            done += w;
        }
        offset += n;
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size, std::error_code& ec)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace

// --- the objects behind the interface -----------------------------------------------------------

namespace pdf {

DocCore::~DocCore()
{
    if (doc) {
        if (fz_context* ctx = threadContext())
            mu_dropDocument(ctx, doc);
    }
    if (fd >= 0)
        ::close(fd);
}

bool DocCore::fileUnchanged() const
{
    if (fd < 0)
        return true;
    struct stat st { };
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == fileSize
        && st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
}

namespace {

int mu_putInkList(fz_context* ctx, pdf_document* doc, int number, const DocCore::InkList& ink, char* message)
{
    pdf_obj* dict = nullptr;
    int rc = 0;
    fz_var(dict);
    fz_var(rc);
    fz_try(ctx)
    {
        dict = pdf_load_object(ctx, doc, number);
        if (pdf_is_dict(ctx, dict)) {
            pdf_obj* list = pdf_dict_put_array(ctx, dict, PDF_NAME(InkList), int(ink.pathLengths.size()));
            const float* p = ink.points.data();
            for (const int length : ink.pathLengths) {
                pdf_obj* stroke = pdf_array_push_array(ctx, list, 2 * length);
                for (int k = 0; k < 2 * length; ++k)
                    pdf_array_push_real(ctx, stroke, *p++);
            }
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

// Makes the pending object `number` an object of doc: its dictionary read from its text, its
// stream's data put in place.
int mu_putPendingObject(fz_context* ctx, pdf_document* doc, int number, const DocCore::PendingObject& pending,
    char* message)
{
    fz_stream* text = nullptr;
    pdf_obj* obj = nullptr;
    pdf_obj* ref = nullptr;
    fz_buffer* data = nullptr;
    pdf_lexbuf lexbuf;
    pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
    int rc = 0;
    fz_var(text);
    fz_var(obj);
    fz_var(ref);
    fz_var(data);
    fz_var(rc);
    fz_try(ctx)
    {
        text = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pending.dict.data()), pending.dict.size());
        obj = pdf_parse_stm_obj(ctx, doc, text, &lexbuf);
        if (!pdf_is_dict(ctx, obj))
            fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is not a dictionary", number);
        pdf_update_object(ctx, doc, number, obj);
        if (pending.isStream) {
            data = fz_new_buffer_from_copied_data(ctx,
                reinterpret_cast<const unsigned char*>(pending.stream.constData()), std::size_t(pending.stream.size()));
            ref = pdf_new_indirect(ctx, doc, number, 0);
            pdf_update_stream(ctx, doc, ref, data, 0);
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, obj);
        fz_drop_stream(ctx, text);
        pdf_lexbuf_fin(ctx, &lexbuf);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

} // namespace

bool putPendingAnnotations(fz_context* ctx, DocCore& core, char* message)
{
    bool ok = true;
    for (const auto& [number, pending] : core.pendingObjects)
        ok = mu_putPendingObject(ctx, core.doc, number, pending, message) == 0 && ok;
    core.pendingObjects.clear();
    for (const auto& [number, ink] : core.pendingInkLists)
        ok = mu_putInkList(ctx, core.doc, number, ink, message) == 0 && ok;
    core.pendingInkLists.clear();
    return ok;
}

pdf_document* openDocumentFromFd(fz_context* ctx, int fd, std::int64_t size)
{
    return mu_openFromFd(ctx, fd, size);
}

} // namespace pdf

PDFPage::Impl::~Impl()
{
    if (image) {
        if (fz_context* ctx = threadContext())
            dropImage(ctx, image);
    }
}

namespace {

pdf::PageGeometry toPageGeometry(const RawGeometry& raw)
{
    return pdf::PageGeometry { QRectF(QPointF(raw.media.x0, raw.media.y0), QPointF(raw.media.x1, raw.media.y1)),
        QRectF(QPointF(raw.crop.x0, raw.crop.y0), QPointF(raw.crop.x1, raw.crop.y1)), raw.rotation };
}

} // namespace

const pdf::PageGeometry* PDFDocument::Impl::geometry(int index) const
{
    if (index < 0 || index >= int(pages.size()))
        return nullptr;
    PDFPage::Impl& page = *pages[std::size_t(index)]->impl();
    // Asked for a second page: a view lays every page out, and one walk reads them all.
    if (!page.geometry && index > 0 && pages.size() > 2)
        loadGeometries();
    if (!page.geometry) {
        fz_context* ctx = threadContext();
        if (!ctx)
            return nullptr;
        RawGeometry raw {};
        int rc;
        {
            std::lock_guard lock(core->mutex);
            rc = mu_pageGeometry(ctx, core->doc, index, &raw);
        }
        if (rc != 0)
            return nullptr;
        page.geometry = toPageGeometry(raw);
    }
    return &*page.geometry;
}

void PDFDocument::Impl::loadGeometries() const
{
    // One walk of the page tree reads every page's geometry, where looking each page up walks the
    // tree again; once done (or failed), pages missing are read one by one.
    if (geometriesRead || pages.size() < 2)
        return;
    geometriesRead = true;
    fz_context* ctx = threadContext();
    if (!ctx)
        return;
    std::vector<RawGeometry> all(pages.size());
    int rc;
    {
        std::lock_guard lock(core->mutex);
        rc = mu_allPageGeometries(ctx, core->doc, int(all.size()), all.data());
    }
    if (rc != 0)
        return;
    for (std::size_t i = 0; i < all.size(); ++i) {
        PDFPage::Impl& each = *pages[i]->impl();
        if (!each.geometry)
            each.geometry = toPageGeometry(all[i]);
    }
}

PDFDocument::PDFDocument(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
    m_impl->guard = std::make_unique<QObject>();
    const int count = m_impl->core->doc ? std::max(0, mu_countPages(threadContext(), m_impl->core->doc)) : 0;
    m_impl->pages.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<PDFPage::Impl>();
        page->document = this;
        page->index = i;
        m_impl->pages.push_back(std::unique_ptr<PDFPage>(new PDFPage(std::move(page))));
    }
}

PDFDocument::~PDFDocument()
{
    // The find lives in PDFText.cpp; only a document that searched has one to stop.
    if (m_impl->cancelFind)
        m_impl->cancelFind(*this);
    // Annotations that outlive the document belong to no page any more (PDFPageAnnotations.cpp;
    // only a page whose annotations were read or changed has any).
    for (auto& page : m_impl->pages) {
        if (page->impl()->detachAnnotations)
            page->impl()->detachAnnotations(*page->impl(), nullptr);
    }
}

std::unique_ptr<PDFDocument> PDFDocument::open(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    struct stat st { };
    const int fd = openRegularFile(path, false, &st);
    if (fd < 0)
        return nullptr;
    pdf_document* doc = mu_openFromFd(ctx, fd, st.st_size);
    if (!doc) {
        ::close(fd);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->core = std::make_shared<pdf::DocCore>();
    impl->core->doc = doc;
    impl->core->fd = fd;
    impl->core->fileSize = static_cast<std::uint64_t>(st.st_size);
    impl->core->modified = st.st_mtim;
    impl->url = path;
    impl->encrypted = mu_isEncrypted(ctx, doc) != 0;
    impl->allowsCommenting = mu_allowsAnnotations(ctx, doc) != 0;
    return std::unique_ptr<PDFDocument>(new PDFDocument(std::move(impl)));
}

std::unique_ptr<PDFDocument> PDFDocument::createEmpty()
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    pdf_document* doc = mu_createDocument(ctx);
    if (!doc)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->core = std::make_shared<pdf::DocCore>();
    impl->core->doc = doc;
    impl->changed = true;
    return std::unique_ptr<PDFDocument>(new PDFDocument(std::move(impl)));
}

int PDFDocument::pageCount() const
{
    return int(m_impl->pages.size());
}

PDFPage* PDFDocument::page(int index) const
{
    if (index < 0 || index >= int(m_impl->pages.size()))
        return nullptr;
    return m_impl->pages[std::size_t(index)].get();
}

bool PDFDocument::isEncrypted() const
{
    return m_impl->encrypted;
}

bool PDFDocument::allowsCommenting() const
{
    return m_impl->allowsCommenting;
}

std::optional<std::uint64_t> PDFDocument::dataSize() const
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return std::nullopt;
    std::lock_guard lock(m_impl->core->mutex);
    if (m_impl->core->fd >= 0 && !m_impl->changed)
        return m_impl->core->fileSize;
    std::size_t size = 0;
    if (mu_serializedSize(ctx, m_impl->core->doc, &size) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::filesystem::path PDFDocument::documentURL() const
{
    return m_impl->url;
}

QSizeF PDFDocument::pageSize(int index) const
{
    const PDFPage* page = this->page(index);
    if (!page)
        return {};
    const QSizeF size(page->width(), page->height());
    return size.isEmpty() ? QSizeF() : size;
}

bool PDFDocument::insertPage(const PDFPage& page, int index)
{
    fz_context* ctx = threadContext();
    if (!ctx || !page.impl() || !page.impl()->image)
        return false;
    const int at = std::clamp(index, 0, pageCount());
    const PDFPage::Impl& source = *page.impl();
    int rc;
    {
        std::lock_guard lock(m_impl->core->mutex);
        const float width = static_cast<float>(source.width);
        const float height = static_cast<float>(source.height);
        rc = mu_insertImagePage(ctx, m_impl->core->doc, source.image, width, height,
            pdf::imagePlacement(source.orientation, width, height), at);
    }
    m_impl->changed = true;
    if (rc != 0) {
        // MuPDF may have added the page before failing: count again.
        const int count = std::max(0, mu_countPages(ctx, m_impl->core->doc));
        while (int(m_impl->pages.size()) < count) {
            auto impl = std::make_unique<PDFPage::Impl>();
            impl->document = this;
            impl->loaded = true;
            m_impl->pages.push_back(std::unique_ptr<PDFPage>(new PDFPage(std::move(impl))));
        }
        for (std::size_t i = 0; i < m_impl->pages.size(); ++i) {
            m_impl->pages[i]->impl()->index = int(i);
            m_impl->pages[i]->impl()->geometry.reset();
        }
        return false;
    }
    auto impl = std::make_unique<PDFPage::Impl>();
    impl->document = this;
    impl->loaded = true; // a new page carries no annotations
    m_impl->pages.insert(m_impl->pages.begin() + at, std::unique_ptr<PDFPage>(new PDFPage(std::move(impl))));
    for (std::size_t i = std::size_t(at); i < m_impl->pages.size(); ++i)
        m_impl->pages[i]->impl()->index = int(i);
    return true;
}

// --- writing ------------------------------------------------------------------------------------

namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return fs::normalized(a) == fs::normalized(b);
}

} // namespace

PDFWriteMode PDFDocument::lastWriteMode() const
{
    return m_impl->lastWriteMode;
}

void PDFDocument::setPrefersFullRewrite(bool full)
{
    m_impl->prefersFullRewrite = full;
}

bool PDFDocument::write(const std::filesystem::path& path, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    fz_context* ctx = threadContext();
    if (!ctx)
        return fail(QStringLiteral("out of memory"));
    Impl& d = *m_impl;
    pdf::DocCore& core = *d.core;
    std::unique_lock lock(core.mutex);
    if (!core.fileUnchanged())
        return fail(QStringLiteral("the document's file was changed after it was opened"));
    // Ink lists and new annotations still pending when the write ends (a copy written elsewhere, a
    // failure) go into the document, so that the document in memory is whole again.
    struct PendingInk {
        fz_context* ctx;
        pdf::DocCore& core;
        ~PendingInk()
        {
            if ((!core.pendingInkLists.empty() || !core.pendingObjects.empty())
                && !pdf::putPendingAnnotations(ctx, core, nullptr))
                qCWarning(pdfWriteLog, "new annotations could not be put into the document");
        }
    } pendingInk { ctx, core };

    // 1. The edited annotations go into the MuPDF document, page by page (only a document whose
    // annotations were read or changed has any).
    if (d.storeAnnotations) {
        QString failure;
        if (!d.storeAnnotations(d, ctx, failure))
            return fail(failure);
    }
    char message[messageSize] = {};

    // 2. The file: a copy of the original bytes, those bytes and an update, or a full rewrite.
    PDFWriteMode mode = PDFWriteMode::full;
    if (core.fd >= 0 && !d.changed)
        mode = PDFWriteMode::copy;
    else if (core.fd >= 0 && d.incrementalSafe && !d.prefersFullRewrite && mu_canAppendUpdate(ctx, core.doc))
        mode = PDFWriteMode::incremental;
    // Only an update prints pending ink lists; MuPDF's own writer needs them in their dictionaries.
    if (mode != PDFWriteMode::incremental && !pdf::putPendingAnnotations(ctx, core, message))
        return fail(QStringLiteral("cannot store the annotations: %1").arg(QString::fromUtf8(message)));

    fz_buffer* update = nullptr;
    if (mode == PDFWriteMode::incremental) {
        char tail[5] = {};
        bool newline = true;
        if (core.fileSize > 0 && ::pread(core.fd, tail, 1, off_t(core.fileSize - 1)) == 1)
            newline = tail[0] != '\n' && tail[0] != '\r';
        bool xrefStream = false;
        if (::pread(core.fd, tail, 4, off_t(core.doc->startxref)) == 4)
            xrefStream = std::memcmp(tail, "xref", 4) != 0;
        // The update holds each pending ink list about twice: in its dictionary and its appearance.
        std::size_t sizeHint = 64 << 10;
        for (const auto& [number, ink] : core.pendingInkLists)
            sizeHint += 2 * ink.text.size() + 512;
        for (const auto& [number, pending] : core.pendingObjects)
            sizeHint += pending.dict.size() + std::size_t(pending.stream.size()) + 64;
        if (mu_writeUpdate(ctx, core.doc, std::int64_t(core.fileSize), newline, xrefStream, core.pendingInkLists,
                core.pendingObjects, sizeHint, &update, message)
            != 0)
            return fail(QStringLiteral("cannot write the document: %1").arg(QString::fromUtf8(message)));
    }

    // What was written must read back with every page before it replaces anything: a damaged file
    // can make MuPDF write one that it cannot open again (a bogus /Encrypt kept in the trailer).
    // A document whose own file is replaced goes on with the file read back (step 3).
    const int expectedPages = int(d.pages.size());
    const bool replacesOwnFile = !d.url.empty() && sameFile(path, d.url) && mode != PDFWriteMode::copy;
    struct ReadBack {
        fz_context* ctx;
        pdf_document* doc = nullptr;
        int fd = -1;
        struct stat st { };
        ~ReadBack()
        {
            if (doc)
                mu_dropDocument(ctx, doc);
            if (fd >= 0)
                ::close(fd);
        }
    } readBack { ctx };
    auto readsBack = [&](const fs::Path& temp, std::error_code& writeError) {
        struct stat st { };
        const int fd = openRegularFile(temp, true, &st);
        pdf_document* doc = fd >= 0 ? mu_openFromFd(ctx, fd, st.st_size) : nullptr;
        int pages = doc ? mu_countPages(ctx, doc) : -1;
        // A file MuPDF wrote in full is read page by page (an update leaves the pages as they were,
        // but for those whose annotations it replaces).
        if (pages == expectedPages && mode == PDFWriteMode::full && !mu_pagesRead(ctx, doc, pages))
            pages = -1;
        if (pages == expectedPages && replacesOwnFile) {
            readBack.doc = doc;
            readBack.fd = fd;
            readBack.st = st;
            return true;
        }
        if (doc)
            mu_dropDocument(ctx, doc);
        if (fd >= 0)
            ::close(fd);
        if (pages == expectedPages)
            return true;
        std::snprintf(message, messageSize, "the written document does not read back");
        writeError = std::make_error_code(std::errc::io_error);
        return false;
    };
    std::error_code ec;
    const bool ok = fs::replaceAtomically(
        path,
        [&](const fs::Path& temp, std::error_code& writeError) {
            if (mode == PDFWriteMode::full) {
                if (mu_saveDocument(ctx, core.doc, temp.c_str(), message) != 0) {
                    writeError = std::make_error_code(std::errc::io_error);
                    return false;
                }
                return readsBack(temp, writeError);
            }
            const int out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (out < 0) {
                writeError = std::error_code(errno, std::generic_category());
                return false;
            }
            bool written = copyBytes(core.fd, out, core.fileSize, writeError);
            if (written && update) {
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, update, &bytes);
                written = writeAll(out, bytes, size, writeError);
            }
            if (::close(out) != 0 && written) {
                writeError = std::error_code(errno, std::generic_category());
                written = false;
            }
            return written && (mode == PDFWriteMode::copy || readsBack(temp, writeError));
        },
        ec);
    if (update)
        fz_drop_buffer(ctx, update);
    if (mode == PDFWriteMode::full)
        d.incrementalSafe = false; // the save may have reworked MuPDF's record of the changes
    if (!ok)
        return fail(message[0] ? QString::fromUtf8(message) : QString::fromStdString(ec.message()));
    d.lastWriteMode = mode;

    // 3. The document's own file was replaced: read the new one, so that the next update is
    // appended to it. The object numbers stay those that were written, and with them the link
    // between the annotations in memory and those in the file.
    // The file read back before it replaced the old one is that file now (renamed, same inode).
    if (replacesOwnFile && readBack.doc) {
        // The new document read the pending ink lists from the file.
        dropDocumentLater(
            core.doc, std::exchange(core.pendingInkLists, {}), std::exchange(core.pendingObjects, {}));
        ::close(core.fd);
        core.doc = std::exchange(readBack.doc, nullptr);
        core.fd = std::exchange(readBack.fd, -1);
        core.fileSize = std::uint64_t(readBack.st.st_size);
        core.modified = readBack.st.st_mtim;
        d.changed = false;
        d.incrementalSafe = true;
    }
    return true;
}

// --- PDFPage ------------------------------------------------------------------------------------

PDFPage::PDFPage(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{ }

PDFPage::~PDFPage()
{
    if (m_impl->detachAnnotations)
        m_impl->detachAnnotations(*m_impl, this);
}

std::unique_ptr<PDFPage> PDFPage::fromPixels(
    const unsigned char* pixels, int width, int height, int stride, int bytesPerPixel)
{
    if (!pixels || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)
        || stride < width * bytesPerPixel)
        return nullptr;
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    // Only alpha that is not opaque everywhere becomes a mask.
    bool transparent = false;
    for (int y = 0; bytesPerPixel == 4 && y < height && !transparent; ++y) {
        const unsigned char* line = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (line[4 * x + 3] != 0xff) {
                transparent = true;
                break;
            }
        }
    }
    fz_image* fzImage = imageFromPixels(ctx, pixels, width, height, stride, bytesPerPixel, transparent ? 1 : 0);
    if (!fzImage)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = fzImage;
    impl->width = width;
    impl->height = height;
    impl->loaded = true;
    return std::unique_ptr<PDFPage>(new PDFPage(std::move(impl)));
}

double PDFPage::width() const
{
    if (!m_impl->document)
        return m_impl->width;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return 0;
    return (g->rotation % 180 == 0) ? g->cropBox.width() : g->cropBox.height();
}

double PDFPage::height() const
{
    if (!m_impl->document)
        return m_impl->height;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return 0;
    return (g->rotation % 180 == 0) ? g->cropBox.height() : g->cropBox.width();
}

PDFDocument* PDFPage::document() const
{
    return m_impl->document;
}

int PDFPage::index() const
{
    return m_impl->index;
}

QRectF PDFPage::boundsForBox(PDFDisplayBox box) const
{
    if (!m_impl->document)
        return QRectF(0, 0, m_impl->width, m_impl->height);
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return {};
    return box == PDFDisplayBox::mediaBox ? g->mediaBox : g->cropBox;
}

int PDFPage::rotation() const
{
    if (!m_impl->document)
        return 0;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    return g ? g->rotation : 0;
}

std::uint64_t PDFPage::changeCount() const
{
    return m_impl->changes;
}

void PDFPage::noteAnnotationChange()
{
    ++m_impl->changes;
    if (!m_impl->document)
        return;
    // An observer may come or go while it is told.
    const auto list = m_impl->document->impl()->annotationObservers;
    if (list->empty())
        return;
    const auto observers = *list;
    for (PDFAnnotationObserver* observer : observers) {
        if (std::find(list->begin(), list->end(), observer) != list->end())
            observer->annotationsDidChange(*this);
    }
}

PDFDocument::AnnotationObservation PDFDocument::observeAnnotations(PDFAnnotationObserver* observer)
{
    AnnotationObservation observation;
    auto& list = *m_impl->annotationObservers;
    if (!observer || std::find(list.begin(), list.end(), observer) != list.end())
        return observation;
    list.push_back(observer);
    observation.m_observers = m_impl->annotationObservers;
    observation.m_observer = observer;
    return observation;
}

PDFDocument::AnnotationObservation::~AnnotationObservation()
{
    if (const auto list = m_observers.lock())
        list->erase(std::remove(list->begin(), list->end(), m_observer), list->end());
}

PDFDocument::AnnotationObservation::AnnotationObservation(AnnotationObservation&& other) noexcept
    : m_observers(std::move(other.m_observers))
    , m_observer(std::exchange(other.m_observer, nullptr))
{
    other.m_observers.reset();
}

PDFDocument::AnnotationObservation& PDFDocument::AnnotationObservation::operator=(
    AnnotationObservation&& other) noexcept
{
    if (this != &other) {
        if (const auto list = m_observers.lock())
            list->erase(std::remove(list->begin(), list->end(), m_observer), list->end());
        m_observers = std::move(other.m_observers);
        other.m_observers.reset();
        m_observer = std::exchange(other.m_observer, nullptr);
    }
    return *this;
}

// --- page count of a file -----------------------------------------------------------------------

int pdfPageCount(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return 0;
    struct stat st { };
    const int fd = openRegularFile(path, true, &st);
    if (fd < 0)
        return 0;
    int count = 0;
    if (pdf_document* doc = mu_openFromFd(ctx, fd, st.st_size)) {
        count = std::max(0, mu_countPages(ctx, doc));
        mu_dropDocument(ctx, doc);
    }
    ::close(fd);
    return count;
}

} // namespace sheaf
