#pragma once

// A PDF document behind our own interface. MuPDF stays inside platform/pdf: no fz_ or pdf_ type
// appears in these headers, and every MuPDF error is caught inside the implementation and turned
// into a return value. A document is used by one thread at a time.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace sheaf {

class PDFPage;

class PDFDocument {
public:
    ~PDFDocument();
    PDFDocument(const PDFDocument&) = delete;
    PDFDocument& operator=(const PDFDocument&) = delete;

    // Opens the file at path; no document when it is not a readable PDF. An encrypted document
    // opens (isEncrypted() is true) even while no password is given.
    static std::unique_ptr<PDFDocument> open(const std::filesystem::path& path);
    // A new document with no pages.
    static std::unique_ptr<PDFDocument> createEmpty();

    int pageCount() const;
    bool isEncrypted() const;
    // The size in bytes of the document's data: the file's size for an unchanged document read
    // from disk (no re-serialisation), otherwise the size of its serialised form.
    std::optional<std::uint64_t> dataSize() const;
    // Where the document was read from; empty for a new document.
    std::filesystem::path documentURL() const;

    // The size in points of the page at index as it is shown (crop box, page rotation applied);
    // empty when there is no such page or it cannot be read.
    QSizeF pageSize(int index) const;
    // The page at index drawn with its annotations on white, scale pixels a point (RGB888); a null
    // image when there is no such page, it cannot be drawn or it would exceed 64 megapixels.
    QImage renderPage(int index, double scale = 1.0) const;

    // Inserts a page made with PDFPage::fromImage at index (clamped to [0, pageCount]).
    bool insertPage(const PDFPage& page, int index);

    // Writes the whole document to path atomically (temporary file in the same folder, fsync,
    // rename, fsync of the folder). On failure the file at path is left as it was and an error
    // message is stored in *error when given.
    bool write(const std::filesystem::path& path, QString* error = nullptr);

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    explicit PDFDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A page that is not yet part of a document.
class PDFPage {
public:
    ~PDFPage();
    PDFPage(const PDFPage&) = delete;
    PDFPage& operator=(const PDFPage&) = delete;

    // A page the size of the image (one pixel = one point) that shows it. No page for a null image.
    static std::unique_ptr<PDFPage> fromImage(const QImage& image);

    double width() const;
    double height() const;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    explicit PDFPage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The number of pages of the PDF at path; 0 when it cannot be opened. Never follows a symbolic
// link: a link reads as 0 pages.
int pdfPageCount(const std::filesystem::path& path);

} // namespace sheaf
