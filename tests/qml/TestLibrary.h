#pragma once

// A real library in a temporary folder for the screen tests: the file manager over it, a
// recording analytics facade, the thumbnail cache, and the view-models the screens bind to.
// QML reaches it as the context property "library".

#include "analytics/AnalyticsService.h"
#include "analytics/RecordingTracker.h"
#include "browser/BrowserServices.h"
#include "browser/FolderSelectionListViewModel.h"
#include "browser/HomeViewModel.h"
#include "browser/RecentlyDeletedViewModel.h"
#include "signatures/SignatureViewModel.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace sheaf {

class PDFAnnotation;

class TestLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString root READ root NOTIFY resetDone)

public:
    explicit TestLibrary(QObject* parent = nullptr);
    ~TestLibrary() override;

    BrowserServices services() const;
    QString root() const;

    // Starts over on an empty library; every view-model made before is gone.
    Q_INVOKABLE void reset();

    // Items, by path relative to the library root ("a/b.pdf").
    Q_INVOKABLE bool addPdf(const QString& relative, int pages = 1);
    Q_INVOKABLE bool addFolder(const QString& relative);
    Q_INVOKABLE bool addFile(const QString& relative, const QByteArray& data);
    // A copy of a file of the shared fixtures (for instance "zip/...").
    Q_INVOKABLE bool addFixture(const QString& fixture, const QString& relative);
    Q_INVOKABLE bool exists(const QString& relative) const;
    Q_INVOKABLE bool existsInRecentlyDeleted(const QString& name) const;
    Q_INVOKABLE QUrl fileUrl(const QString& relative) const;
    Q_INVOKABLE QUrl folderUrl(const QString& relative) const;

    // View-models owned by the library until the next reset.
    Q_INVOKABLE sheaf::HomeViewModel* homeViewModel();
    Q_INVOKABLE sheaf::DocumentsViewModel* documentsViewModel(const QString& relativeFolder);
    Q_INVOKABLE sheaf::RecentlyDeletedViewModel* recentlyDeletedViewModel();
    Q_INVOKABLE sheaf::MoveToFolderSelectionListViewModel* moveViewModel(const QStringList& relativeItems);
    Q_INVOKABLE sheaf::CopyToFolderSelectionListViewModel* copyViewModel(const QStringList& relativeItems);

    // The signature chooser's view-model over the library's signatures folder; chosenSignatures()
    // lists the ids its rows handed over, in order.
    Q_INVOKABLE sheaf::SignatureViewModel* signatureViewModel();
    Q_INVOKABLE QStringList chosenSignatures() const { return m_chosenSignatures; }
    // Stores a signature of three zigzag pen strokes in the library; its id.
    Q_INVOKABLE QString addSignature();
    // The names of the files in the signatures folder, sorted.
    Q_INVOKABLE QStringList signatureFiles() const;
    // Makes the signatures folder (created if missing) read-only, root included, or writable again.
    Q_INVOKABLE bool setSignaturesReadOnly(bool readOnly);

    // The analytics events recorded since the last reset, by name.
    Q_INVOKABLE QStringList events() const;

    // A PDF with one page per colour, each page 200 x 300 points filled with its colour.
    Q_INVOKABLE bool addColoredPdf(const QString& relative, const QStringList& colors);
    // A PDF of two Letter pages of Helvetica text: "Alpha beta gamma delta", "epsilon zeta eta
    // theta", "iota kappa lambda mu" on the first; "nu xi omicron pi", "rho sigma tau upsilon" on
    // the second.
    Q_INVOKABLE bool addProsePdf(const QString& relative);
    // The subtypes ("Ink", "Highlight", ...) of the annotations the file at relative holds, page
    // after page, read back with the PDF layer; ["unreadable"] when it does not open.
    Q_INVOKABLE QStringList annotationTypes(const QString& relative) const;
    // Their bounds in page points ({x, y, width, height}) and the number of paths each draws, in
    // the same order.
    Q_INVOKABLE QVariantList annotationShapes(const QString& relative) const;
    // Their colours as #AARRGGBB (the alpha is the opacity), in the same order.
    Q_INVOKABLE QStringList annotationColors(const QString& relative) const;
    // The page count, as the PDF layer reads it, of a file beside the library (in the test's
    // folder, outside the library root); -1 when it does not open.
    Q_INVOKABLE int pageCountOf(const QString& name) const;
    // The folder the screens' pictures are saved in (SHEAF_GRAB_DIR); empty when none is given.
    Q_INVOKABLE QString grabFolder() const;
    // Prints the document at relative into a PDF file named name beside the library through a
    // QPrinter (PDF output), as the print panel's job does; the pages printed, -1 on a failure.
    // Where a point of a page (PDF points, origin at the lower left) lies in the viewer's page
    // view (the view's own points).
    Q_INVOKABLE QPointF viewPoint(QObject* viewModel, int pageIndex, double x, double y) const;
    Q_INVOKABLE int printToPdf(const QString& relative, const QString& name, const QString& jobName);

signals:
    void resetDone();

private:
    // Calls visit with every annotation of the file at relative, page after page, read back with the
    // PDF layer; false when the file does not open.
    bool forEachAnnotation(const QString& relative, const std::function<void(const PDFAnnotation&)>& visit) const;
    std::vector<QUrl> urls(const QStringList& relativeItems) const;
    template <typename T> T* keep(std::unique_ptr<T> object);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<BackgroundWork> m_work;
    std::unique_ptr<PDFFileManager> m_manager;
    std::shared_ptr<RecordingTracker> m_tracker;
    std::shared_ptr<AnalyticsService> m_analytics;
    std::shared_ptr<ThumbnailCacheManager> m_cache;
    std::shared_ptr<ThumbnailGenerator> m_generator;
    std::vector<std::unique_ptr<QObject>> m_objects;
    QStringList m_chosenSignatures;
    bool m_signaturesReadOnly = false;
};

} // namespace sheaf
