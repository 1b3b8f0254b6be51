// Arbitrary command lines for sheaf-cli's signature commands, on a library in a work folder: the
// strokes of "signatures add" ("X,Y;X,Y;..."), and the options of "sign" (--page, --at, --width) on
// a small document. Whatever the input, the command ends with a known status; a stored signature
// holds one stroke per argument and decodes; a refused command stores and changes nothing; a signed
// document still opens with the signature as a picture annotation of the page asked for.

#include "FuzzSupport.h"

#include "cli/gui/InProcessGuiModule.h"
#include "platform/drawing/Drawing.h"
#include "platform/pdf/PDFDocument.h"
#include "store/PDFFileManager.h"

#include <QCoreApplication>
#include <QFile>

#include <sstream>

using namespace sheaf;
using fuzzsupport::require;
namespace stdfs = std::filesystem;

namespace {

const char* const signatureId = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";

// Two pages, the second turned a quarter with its crop box away from the origin.
std::string documentBytes()
{
    const char* const objects[] = { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [20 30 280 390] /Rotate 90 >>" };
    std::string pdf = "%PDF-1.7\n";
    std::string xref = "xref\n0 5\n0000000000 65535 f\r\n";
    for (int i = 0; i < 4; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pdf.size());
        xref += entry;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t start = pdf.size();
    return pdf + xref + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

struct Setup {
    QCoreApplication* app;
    stdfs::path home;
    stdfs::path folder;
    Setup()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        app = new QCoreApplication(argc, argv);
        home = fuzzsupport::workFolder("signatures-cli");
        folder = home / ".signatures";
        qputenv("SHEAF_HOME", QByteArray::fromStdString(home.native()));
        // One stored signature to sign with.
        PDFFileManager manager(QString::fromStdString(home.native()), nullptr);
        Drawing drawing;
        Stroke stroke;
        stroke.points = { { { 0, 0 }, 1, 0 }, { { 40, 20 }, 1, 0.1 } };
        drawing.append(stroke);
        manager.saveSignatureData(drawing.dataRepresentation(), QString::fromLatin1(signatureId));
    }
};

int run(const QString& command, const QStringList& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = cli::runSignatureCommandInProcess(command, args, out, err);
    require(code == 0 || code == 1 || code == 2, "a command ends with a known status");
    if (command == QLatin1String("signatures") && code == 0) {
        std::string id = out.str();
        require(!id.empty() && id.back() == '\n', "add prints a line");
        id.pop_back();
        require(isSignatureFileName(QString::fromStdString(id)), "add prints an id");
        QFile file(QString::fromStdString((stdfs::path(qgetenv("SHEAF_HOME").toStdString()) / ".signatures" / id).native()));
        require(file.open(QIODevice::ReadOnly), "the signature is stored");
        const auto drawing = Drawing::fromData(file.readAll());
        require(drawing.has_value(), "the stored signature decodes");
        require(int(drawing->strokes().size()) == int(args.size()) - 1, "a stroke per argument");
        file.remove();
    }
    return code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    if (size == 0)
        return 0;
    // First byte: which command; the rest: its arguments, separated by line breaks.
    const bool sign = data[0] & 1;
    QStringList args = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))
                           .split(QLatin1Char('\n'));
    if (args.size() > 64)
        return 0;
    const auto before = fuzzsupport::namesIn(setup.folder);
    if (!sign) {
        args.prepend(QStringLiteral("add"));
        const int code = run(QStringLiteral("signatures"), args);
        if (code != 0)
            require(fuzzsupport::namesIn(setup.folder) == before, "a refused add stores nothing");
        return 0;
    }

    const stdfs::path path = setup.home / "doc.pdf";
    {
        QFile file(QString::fromStdString(path.native()));
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the document can be written");
        const std::string bytes = documentBytes();
        file.write(bytes.data(), qint64(bytes.size()));
    }
    args.prepend(QString::fromLatin1(signatureId));
    args.prepend(QString::fromStdString(path.native()));
    const int code = run(QStringLiteral("sign"), args);
    require(fuzzsupport::namesIn(setup.folder) == before, "sign stores no signature");
    auto reopened = PDFDocument::open(path);
    require(reopened != nullptr, "the document still opens");
    int pictures = 0;
    for (int i = 0; i < reopened->pageCount(); ++i)
        for (const auto& annotation : reopened->page(i)->annotations())
            pictures += dynamic_cast<const PDFImageAnnotation*>(annotation.get()) != nullptr;
    require(pictures == (code == 0 ? 1 : 0), "a signed document holds the signature, a refused one nothing");
    return 0;
}
