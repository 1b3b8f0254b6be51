#pragma once

// Printing the open document: the print panel (QPrintDialog, with the number of copies, a page
// range and the printer's own settings) and the job itself, each page drawn by the PDF layer at
// the printer's resolution and fitted into the printable area, centred, turned to the paper's
// orientation when that fits it better. The job's name is the document's title.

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

    // Prints the document at file on printer (already set up: its output, copies, range); the
    // pages printed (copies not counted), or -1 when the document cannot be read or the printer
    // cannot start.
    static int printDocument(const QUrl& file, const QString& jobName, QPrinter& printer);

signals:
    // printed: pages sent to the printer, 0 when the panel was cancelled, -1 on a failure.
    void finished(int printed);
};

} // namespace sheaf
