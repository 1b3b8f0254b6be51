#pragma once

// Printing the open document: the print panel (QPrintDialog, with the number of copies, a page
// range and the printer's own settings) and the job itself, each page drawn by the PDF layer at
// the printer's resolution and fitted into the printable area, centred, turned to the paper's
// orientation when that fits it better. The job's name is the document's title.
//
// The panel is a widget dialog, which only a widget application can show. The application is a
// lighter GUI application (it starts faster without the widgets' set-up), so it names a panel
// program (itself, run with --print): print() runs it, and the panel and the job live in that
// process while the window stays responsive. In a widget application the panel shows in process.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

class QPrinter;

namespace sheaf {

class DocumentPrinter : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DocumentPrinter(QObject* parent = nullptr);

    // Shows the print panel for the file (a local PDF document) and prints it when the panel is
    // accepted; finished() follows either way, once the job is done or the panel was cancelled.
    Q_INVOKABLE void print(const QUrl& file, const QString& jobName);

    // The program print() runs when this process is not a widget application, as
    // PROGRAM --print FILE --print-job NAME; it writes the pages printed (printWithPanel()'s
    // result) on a line of its output. None: print() fails at once there.
    static void setPanelProgram(const QString& program);
    // In a widget application: shows the panel and prints when it is accepted; the pages printed,
    // 0 when the panel was cancelled, -1 on a failure.
    static int printWithPanel(const QUrl& file, const QString& jobName);

    // Prints the document at file on printer (already set up: its output, copies, range); the
    // pages printed (copies not counted), or -1 when the document cannot be read or the printer
    // cannot start.
    static int printDocument(const QUrl& file, const QString& jobName, QPrinter& printer);

signals:
    // printed: pages sent to the printer, 0 when the panel was cancelled, -1 on a failure.
    void finished(int printed);
};

} // namespace sheaf
