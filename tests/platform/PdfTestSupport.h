#pragma once

// Small PDF files written byte by byte for the PDF tests, and the outside tools (qpdf, Poppler) the
// tests check written files with.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <vector>

namespace pdftest {

namespace stdfs = std::filesystem;

// A PDF whose objects are numbered from 1 in the given order, with a cross-reference table and a
// trailer whose root is object 1.
inline QByteArray buildPdf(const std::vector<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f\r\n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray stream(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Text lines of a fixture page: (x, y, text), Helvetica 12.
struct Line {
    int x;
    int y;
    QByteArray text;
};

inline QByteArray textContent(const std::vector<Line>& lines)
{
    QByteArray content = "BT /F1 12 Tf\n";
    for (const Line& line : lines)
        content += "1 0 0 1 " + QByteArray::number(line.x) + ' ' + QByteArray::number(line.y) + " Tm (" + line.text
            + ") Tj\n";
    content += "ET\n";
    return content;
}

// Page 1 (612 x 792) holds three lines of text and annotations written by another program: an ink
// stroke (object 8), a highlight (9) with a pop-up (14), a link (10), a square without appearance
// (11) and a note (12) with its pop-up (13). Page 2 holds one line of text.
inline QByteArray foreignDocument()
{
    const QByteArray page1 = textContent({ { 72, 700, "Hello world" }, { 72, 680, "The quick brown fox jumps" },
        { 72, 660, "over the lazy dog THE end" } });
    const QByteArray page2 = textContent({ { 72, 700, "Another page with the word zebra" } });
    return buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R"
        " /Annots [8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R "
        ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", page1),
        stream("", page2),
        "<< /Type /Annot /Subtype /Ink /Rect [100 100 200 150] /InkList [[110 110 150 140 190 110]] /C [0 0 1]"
        " /CA 0.5 /BS << /W 3 >> /F 4 >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [72 695 150 712] /QuadPoints [72 712 150 712 72 695 150 695]"
        " /C [1 1 0] /Contents (marked) /T (someone) /Popup 14 0 R >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /A << /S /URI /URI "
        "(https://example.invalid/) >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /C [0 1 0] >>",
        "<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (note) /Popup 13 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Parent 12 0 R /Rect [420 600 520 700] >>",
        "<< /Type /Annot /Subtype /Popup /Parent 9 0 R /Rect [420 500 520 600] >>",
    });
}

// A document of `pages` pages, each with a few lines of text; page i (from 0) says "page i" and
// every page says "needle".
inline QByteArray textDocument(int pages)
{
    std::vector<QByteArray> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int pageNumber = int(objects.size()) + 1;
        kids += QByteArray::number(pageNumber) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >>"
                          " /Contents "
            + QByteArray::number(pageNumber + 1) + " 0 R >>");
        objects.push_back(stream("",
            textContent({ { 20, 250, "page " + QByteArray::number(i) }, { 20, 230, "a needle in it" },
                { 20, 210, "lorem ipsum dolor sit amet" } })));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return buildPdf(objects);
}

inline bool writeFile(const stdfs::path& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const stdfs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program; its standard output, or a null array when it did not exit with 0 (or with one of
// the accepted codes).
inline QByteArray run(const QString& program, const QStringList& arguments, QList<int> accepted = { 0 })
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || !accepted.contains(process.exitCode()))
        return {};
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// qpdf's structural check of a file (exit 0: no errors; 3: warnings only).
inline bool qpdfCheck(const stdfs::path& path)
{
    return !run(QStringLiteral("qpdf"), { QStringLiteral("--check"), QString::fromStdString(path.string()) }, { 0 })
                .isNull();
}

// Page `page` (from 1) drawn by Poppler at 72 dpi: one pixel a point. The media box, or with
// cropBox the crop box, as the page is shown (its rotation applied).
inline QImage popplerRender(const stdfs::path& path, int page, const QTemporaryDir& scratch, bool cropBox = false)
{
    const QString prefix = scratch.path() + QStringLiteral("/poppler");
    const QString number = QString::number(page);
    QStringList arguments = { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
        QStringLiteral("-singlefile"), QStringLiteral("-f"), number, QStringLiteral("-l"), number };
    if (cropBox)
        arguments << QStringLiteral("-cropbox");
    if (run(QStringLiteral("pdftoppm"), arguments << QString::fromStdString(path.string()) << prefix).isNull())
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace pdftest
