/*
 * Builds a throwaway library under a temporary home. reset() recreates the folder, background
 * work, file manager, recording tracker and thumbnail cache, and hands them as BrowserServices to
 * ViewerSession and to every view-model made here. Files are placed under root(), the home's
 * Documents folder, by relative path through join, and PDFs are read back with the PDF layer for
 * annotation checks. View-models sit in m_objects with C++ ownership until the next reset or
 * destruction. Whether the signatures folder is read-only is tracked so that state can be undone
 * before the temporary folder is removed.
 */
#include "TestLibrary.h"

#include "../signatures/SignatureTestSupport.h"
#include "../store/StoreTestSupport.h"
#include "../viewer/ViewerTestSupport.h"

#include "analytics/VelaAnalyticsProxy.h"
#include "browser/DocumentsViewModel.h"
#include "browser/FolderSelectionListViewModel.h"
#include "browser/RecentlyDeletedViewModel.h"
#include "platform/drawing/Drawing.h"
#include "platform/pdf/PDFDocument.h"
#include "signatures/Signature.h"
#include "viewer/PDFViewModel.h"
#include "viewer/qml/DocumentPrinter.h"
#include "viewer/qml/ViewerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QQmlEngine>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf {

TestLibrary::TestLibrary(QObject* parent)
    : QObject(parent)
{
    reset();
}

TestLibrary::~TestLibrary()
{
    // The folder is made writable first so the QTemporaryDir destroyed with the members can delete
    // it, even after it was made immutable.
    setSignaturesReadOnly(false);
    // Services are uninstalled before the work and objects they point at are destroyed.
    ViewerSession::uninstallServices();
    // Pool work ends here, before members are destroyed in reverse order, which would otherwise
    // drop the manager while imports still use it.
    m_work.reset();
    m_objects.clear();
}

void TestLibrary::reset()
{
    // Imports and extractions use the manager from the pool: they end (or are dropped) first.
    m_work.reset();
    // Runs the events posted while the work ended, before the view-models are cleared.
    QCoreApplication::processEvents();
    m_objects.clear();
    m_chosenSignatures.clear();
    setSignaturesReadOnly(false);
    // The old manager works over the old folder, so it goes before that folder does.
    m_manager.reset();
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("SHEAF_HOME", m_home->path().toUtf8());
    m_work = std::make_unique<BackgroundWork>();
    // Built over the new work's pool, so m_work must already exist.
    m_manager = std::make_unique<PDFFileManager>(m_home->path(), nullptr, m_work->pool());
    // Signature files are read back as drawings, as the application's container sets it up.
    m_manager->setDrawingValidator([](const QByteArray& data) { return Drawing::fromData(data).has_value(); });
    // The raw manager pointer stays valid because every reset and the destructor end the work
    // before the manager is dropped.
    m_work->setImportsRunningHandler(
        [manager = m_manager.get()](bool running) { manager->setImportIsLoading(running); });
    m_tracker = std::make_shared<RecordingTracker>();
    m_analytics = std::make_shared<AnalyticsService>(
        std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> { m_tracker }));
    m_cache = std::make_shared<ThumbnailCacheManager>();
    // Only the generator survives a reset; it is made on the first call and reused afterwards.
    if (!m_generator)
        m_generator = std::make_shared<ThumbnailGenerator>();
    // Every reset hands ViewerSession the new manager, work and analytics.
    ViewerSession::installServices(services());
    emit resetDone();
}

BrowserServices TestLibrary::services() const
{
    BrowserServices s;
    s.manager = m_manager.get();
    s.work = m_work.get();
    s.applicationDisplayName = QStringLiteral("Sheaf");
    s.analytics = m_analytics;
    s.thumbnailCache = m_cache;
    s.thumbnailGenerator = m_generator;
    return s;
}

QString TestLibrary::root() const
{
    // For example, a home of /tmp/x gives /tmp/x/Documents.
    return m_home->path() + QStringLiteral("/Documents");
}

static QString join(const QString& root, const QString& relative)
{
    // For example, "a/b.pdf" gives root + "/a/b.pdf"; an empty relative gives the root itself.
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

bool TestLibrary::addPdf(const QString& relative, int pages)
{
    const QString path = join(root(), relative);
    // The parent folders are made first, and && stops before writing when mkpath fails.
    return QDir().mkpath(QFileInfo(path).path()) && storetest::makePDF(path, pages);
}

bool TestLibrary::addProsePdf(const QString& relative)
{
    const QString path = join(root(), relative);
    QFile file(path);
    // A write of zero bytes counts as a failure, as does a failed open.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(viewertest::proseDocument()) > 0;
}

bool TestLibrary::forEachAnnotation(const QString& relative, const std::function<void(const PDFAnnotation&)>& visit) const
{
    // False only when the document does not open; pages the document returns as null are skipped.
    auto document = PDFDocument::open(storetest::toPath(join(root(), relative)));
    if (!document)
        return false;
    for (int i = 0; i < document->pageCount(); ++i)
        if (PDFPage* page = document->page(i))
            for (const auto& annotation : page->annotations())
                visit(*annotation);
    return true;
}

QStringList TestLibrary::annotationTypes(const QString& relative) const
{
    QStringList types;
    if (!forEachAnnotation(relative, [&](const PDFAnnotation& annotation) { types.append(annotation.type()); }))
        return { QStringLiteral("unreadable") };
    return types;
}

QVariantList TestLibrary::annotationShapes(const QString& relative) const
{
    QVariantList shapes;
    // The result is ignored, so an unopenable file gives an empty list here.
    forEachAnnotation(relative, [&](const PDFAnnotation& annotation) {
        const QRectF bounds = annotation.bounds();
        shapes.append(QVariantMap { { QStringLiteral("x"), bounds.x() }, { QStringLiteral("y"), bounds.y() },
            { QStringLiteral("width"), bounds.width() }, { QStringLiteral("height"), bounds.height() },
            { QStringLiteral("paths"), int(annotation.paths().size()) } });
    });
    return shapes;
}

QStringList TestLibrary::annotationColors(const QString& relative) const
{
    QStringList colors;
    forEachAnnotation(
        relative, [&](const PDFAnnotation& annotation) { colors.append(annotation.color().name(QColor::HexArgb)); });
    return colors;
}

int TestLibrary::pageCountOf(const QString& name) const
{
    // The name is taken relative to the home, not the Documents root, so it reaches files written
    // beside the library.
    auto document = PDFDocument::open(storetest::toPath(m_home->path() + QLatin1Char('/') + name));
    return document ? document->pageCount() : -1;
}

QString TestLibrary::grabFolder() const
{
    return qEnvironmentVariable("SHEAF_GRAB_DIR");
}

QPointF TestLibrary::viewPoint(QObject* viewModel, int pageIndex, double x, double y) const
{
    auto* model = qobject_cast<PDFViewModel*>(viewModel);
    PDFView* view = model ? model->pdfView() : nullptr;
    PDFDocument* document = view ? view->document() : nullptr;
    PDFPage* page = document ? document->page(pageIndex) : nullptr;
    // Returns (-1, -1) when the object is not a PDFViewModel or when the view, document or page is
    // missing.
    return page ? view->convertPointFromPage(QPointF(x, y), page) : QPointF(-1, -1);
}

int TestLibrary::printToPdf(const QString& relative, const QString& name, const QString& jobName)
{
    // The output goes beside the library, so it does not show up among the library's documents.
    const QString path = m_home->path() + QLatin1Char('/') + name;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The result is DocumentPrinter's page count, or its failure value.
    return DocumentPrinter::printDocument(QUrl::fromLocalFile(join(root(), relative)), jobName, printer);
}

bool TestLibrary::addFolder(const QString& relative)
{
    return QDir().mkpath(join(root(), relative));
}

bool TestLibrary::addFile(const QString& relative, const QByteArray& data)
{
    const QString path = join(root(), relative);
    return QDir().mkpath(QFileInfo(path).path()) && storetest::writeFile(path, data);
}

bool TestLibrary::addFixture(const QString& fixture, const QString& relative)
{
    const QString path = join(root(), relative);
    // QFile::copy does not overwrite, so this fails if the target already exists.
    return QDir().mkpath(QFileInfo(path).path())
        && QFile::copy(QStringLiteral(SHEAF_SHARED_FIXTURES "/") + fixture, path);
}

bool TestLibrary::exists(const QString& relative) const
{
    return QFileInfo::exists(join(root(), relative));
}

bool TestLibrary::existsInRecentlyDeleted(const QString& name) const
{
    // The deleted-files folder sits in the home, beside Documents.
    return QFileInfo::exists(m_home->path() + QStringLiteral("/VelaApps-Reserved-30-Days-Deleted-Files/") + name);
}

QUrl TestLibrary::fileUrl(const QString& relative) const
{
    return QUrl::fromLocalFile(join(root(), relative));
}

QUrl TestLibrary::folderUrl(const QString& relative) const
{
    QString path = join(root(), relative);
    // The trailing slash makes the URL name a folder, which urls() relies on for directories.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QUrl::fromLocalFile(path);
}

template <typename T> T* TestLibrary::keep(std::unique_ptr<T> object)
{
    // A null object passes through as null and nothing is kept.
    if (!object)
        return nullptr;
    // The library owns it: the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
    T* kept = object.get();
    m_objects.push_back(std::move(object));
    return kept;
}

HomeViewModel* TestLibrary::homeViewModel()
{
    return keep(HomeViewModel::make(services()));
}

DocumentsViewModel* TestLibrary::documentsViewModel(const QString& relativeFolder)
{
    auto root = DocumentsViewModel::makeRoot(services());
    // An empty relativeFolder keeps the root model itself; a failed root passes through as null.
    if (!root || relativeFolder.isEmpty())
        return keep(std::move(root));
    // Only the subfolder model is kept; the root model is destroyed on return.
    return keep(root->makeSubfolderViewModel(folderUrl(relativeFolder)));
}

RecentlyDeletedViewModel* TestLibrary::recentlyDeletedViewModel()
{
    auto root = DocumentsViewModel::makeRoot(services());
    // The root model only makes the recently-deleted model and is destroyed on return.
    return root ? keep(root->makeRecentlyDeletedViewModel()) : nullptr;
}

std::vector<QUrl> TestLibrary::urls(const QStringList& relativeItems) const
{
    std::vector<QUrl> result;
    for (const QString& relative : relativeItems)
        result.push_back(QFileInfo(join(root(), relative)).isDir() ? folderUrl(relative) : fileUrl(relative));
    return result;
}

MoveToFolderSelectionListViewModel* TestLibrary::moveViewModel(const QStringList& relativeItems)
{
    return keep(std::make_unique<MoveToFolderSelectionListViewModel>(urls(relativeItems), services()));
}

CopyToFolderSelectionListViewModel* TestLibrary::copyViewModel(const QStringList& relativeItems)
{
    return keep(std::make_unique<CopyToFolderSelectionListViewModel>(urls(relativeItems), services()));
}

SignatureViewModel* TestLibrary::signatureViewModel()
{
    return keep(std::make_unique<SignatureViewModel>(
        m_manager.get(), [this](const Signature& signature) { m_chosenSignatures.append(signature.id); }));
}

QString TestLibrary::addSignature()
{
    const QString id = makeSignatureId();
    // Saved as drawing data, which the validator set in reset() accepts when it is read back.
    m_manager->saveSignatureData(signaturetest::zigzagDrawing(3, 20).dataRepresentation(), id);
    return id;
}

QStringList TestLibrary::signatureFiles() const
{
    QStringList names = QDir(m_home->path() + QStringLiteral("/.signatures"))
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The folder made read-only and, for root, immutable (so that not even root can write in it).
bool TestLibrary::setSignaturesReadOnly(bool readOnly)
{
    // Returns true without doing anything when the state is unchanged or before the first reset
    // has made m_home.
    if (!m_home || readOnly == m_signaturesReadOnly)
        return true;
    const QString folder = m_home->path() + QStringLiteral("/.signatures");
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    // The mode of an immutable folder cannot change: it is made read-only before the flag is set
    // and writable after the flag is cleared.
    bool done = !readOnly || ::chmod(path.constData(), 0555) == 0;
    // Only root can set the immutable flag; other users rely on the mode alone.
    if (::geteuid() == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            done = false;
        } else {
            // Sets or clears only FS_IMMUTABLE_FL and keeps the other flags.
            flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            // && done carries forward a failure of the earlier chmod.
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && done;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // The mode can only change once the flag is cleared above.
    if (!readOnly)
        done = ::chmod(path.constData(), 0755) == 0 && done;
    m_signaturesReadOnly = readOnly;
    return done;
}

QStringList TestLibrary::events() const
{
    return m_tracker->eventNames();
}

bool TestLibrary::addColoredPdf(const QString& relative, const QStringList& colors)
{
    const QString path = join(root(), relative);
    auto document = PDFDocument::createEmpty();
    if (!document || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    // Page i is inserted at index i, so the pages follow the colours' order.
    for (int i = 0; i < colors.size(); ++i) {
        QImage image(200, 300, QImage::Format_RGB32);
        image.fill(QColor(colors[i]));
        auto page = PDFPage::fromImage(image);
        // The first failure returns without writing any file.
        if (!page || !document->insertPage(*page, i))
            return false;
    }
    // The file is written only once every page has been inserted.
    return document->write(storetest::toPath(path));
}

} // namespace sheaf
