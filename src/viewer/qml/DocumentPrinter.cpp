/*
 * Prints a local PDF document in one of two ways. In a widget application it prints in process;
 * otherwise it runs a separate panel program that reports the printed page count on its standard
 * output. Both paths end in finished(). In process, printWithPanel asks QPrintDialog for the
 * printer and the range, then printDocument draws each page as an image with QPainter.
 */
#include "DocumentPrinter.h"

#include "platform/pdf/PDFDocument.h"
#include "store/ItemKinds.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

// A function-local static holds the panel program shared by every DocumentPrinter. It stays empty
// until setPanelProgram() is called, and while it is empty print() fails outside a widget
// application.
QString& panelProgram()
{
    static QString program;
    return program;
}

} // namespace

void DocumentPrinter::setPanelProgram(const QString& program)
{
    panelProgram() = program;
}

DocumentPrinter::DocumentPrinter(QObject* parent)
    : QObject(parent)
{ }

int DocumentPrinter::printDocument(const QUrl& file, const QString& jobName, QPrinter& printer)
{
    if (!file.isLocalFile())
        return -1;
    auto document = PDFDocument::open(localPath(file));
    if (!document || document->pageCount() <= 0)
        return -1;
    const int count = document->pageCount();
    int first = 0;
    int last = count - 1;
    // QPrinter pages count from 1. A range of pages 3 to 5 in a 4-page document becomes indices 2
    // to 3, and a missing end page means the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, count - 1);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, count - 1);
    }
    printer.setDocName(jobName);
    QPainter painter;
    if (!painter.begin(&printer))
        return -1;
    const double dpi = printer.resolution();
    int printed = 0;
    for (int index = first; index <= last; ++index) {
        // A new sheet is begun only between pages. If the printer refuses one, the job stops and
        // returns the pages counted so far.
        if (printed > 0 && !printer.newPage())
            break;
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        const QRectF target(0, 0, area.width(), area.height());
        const QSizeF points = document->pageSize(index);
        ++printed;
        if (points.isEmpty())
            continue;
        // A landscape page on portrait paper (or the other way round) is turned a quarter.
        const bool turn = (points.width() > points.height()) != (target.width() > target.height());
        const QSizeF shown = turn ? points.transposed() : points;
        // Fitted at the printer's resolution, never drawn larger than the page's own size at it.
        const double fit = std::min(target.width() / shown.width(), target.height() / shown.height());
        // Take a letter page of 612 by 792 points in a 4800 by 6600 pixel area at 600 dpi. fit is
        // min(7.84, 8.33) = 7.84 and the cap is 600 / 72 = 8.33, so the scale is 7.84.
        const double scale = std::min(fit, dpi / 72.0);
        QImage image = document->renderPage(index, scale);
        if (image.isNull()) {
            // Too large for one picture: drawn at a lower resolution.
            image = document->renderPage(index, std::min(scale, 150.0 / 72.0));
            if (image.isNull())
                continue;
        }
        // The rectangle keeps the page's unturned proportions and is centred on the origin. The
        // rotation above turns it into the shown orientation, centred in the area.
        const QSizeF size = QSizeF(points.width() * scale, points.height() * scale);
        painter.save();
        painter.translate(target.center());
        if (turn)
            painter.rotate(90);
        painter.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), image);
        painter.restore();
    }
    painter.end();
    return printed;
}

void DocumentPrinter::print(const QUrl& file, const QString& jobName)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        emit finished(printWithPanel(file, jobName));
        return;
    }
    if (panelProgram().isEmpty() || !file.isLocalFile()) {
        emit finished(-1);
        return;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program's whole output, trimmed, must be a single integer. A crash, a non-zero exit or
    // any other text gives -1.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        bool ok = false;
        const int printed = QString::fromUtf8(process->readAllStandardOutput()).trimmed().toInt(&ok);
        process->deleteLater();
        emit finished(status == QProcess::NormalExit && code == 0 && ok ? printed : -1);
    });
    // Only a failed start is handled here, because QProcess emits no finished signal in that case.
    // Other errors are followed by finished, which reports them.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        emit finished(-1);
    });
    process->start(panelProgram(),
        { QStringLiteral("--print"), file.toLocalFile(), QStringLiteral("--print-job"), jobName });
}

int DocumentPrinter::printWithPanel(const QUrl& file, const QString& jobName)
{
    auto document = file.isLocalFile() ? PDFDocument::open(localPath(file)) : nullptr;
    if (!document || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    const int pages = document->pageCount();
    // The document is opened only to count its pages and is released before the modal panel opens.
    // printDocument opens the file again.
    document.reset();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFromTo(1, pages);
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(tr("Print"));
    dialog.setMinMax(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return printDocument(file, jobName, printer);
}

} // namespace sheaf
