/*
 * Backs one row of a folder listing: the item's picture, subtitle and date, its archive extraction
 * progress, and the actions of its menu (rename, share, duplicate, move, delete). Costly reads are
 * deferred: a folder's entry count, a document's page count and its thumbnail are fetched only
 * when the bound properties are first read. Actions call the file manager directly and turn its
 * exceptions into alerts through the alert slot, which queues them. Sheets and the rename prompt
 * are raised by setting state the screen reads.
 */
#include "browser/ItemCellViewModel.h"

#include "browser/FolderSelectionListViewModel.h"
#include "browser/ItemNames.h"
#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"
#include "platform/pdf/PDFDocument.h"

#include <QFile>
#include <QFutureWatcher>

namespace sheaf {

namespace {

// How many entries a folder holds; an unreadable folder counts as empty. Counted straight from
// the folder: no entry's path is made.
int entryCount(const QUrl& folder)
{
    int count = 0;
    std::error_code ec;
    fs::forEachEntry(localPath(folder), ec, [&count](const char*, fs::EntryType) { ++count; });
    // A read error discards any partial count: a folder that failed midway reports 0, not the
    // entries seen so far.
    return ec ? 0 : count;
}

} // namespace

ItemCellViewModel::ItemCellViewModel(Item item, TableStyle style, BrowserServices services, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_style(style)
    , m_services(std::move(services))
{
    // Archives get their fixed picture and are marked described, as they have no subtitle; a
    // folder waits for describe(); a document starts looking for its thumbnail at once.
    switch (ItemKind(kind())) {
    case ItemKind::zip:
        m_imageName = QStringLiteral("ZIP");
        m_described = true;
        break;
    case ItemKind::rar:
        m_imageName = QStringLiteral("RAR");
        m_described = true;
        break;
    case ItemKind::folder:
        break;
    case ItemKind::pdf:
        loadThumbnail();
        break;
    }
}

// A folder's entry count and a document's page count are read when the cell is first shown (or
// compared with a newer listing's), so listing a large folder opens only what is on screen.
void ItemCellViewModel::describe() const
{
    // Runs at most once per cell; the flag is set before reading, so a failed read is not retried.
    if (m_described)
        return;
    m_described = true;
    switch (ItemKind(kind())) {
    case ItemKind::folder: {
        const int count = entryCount(url());
        m_imageName = count > 0 ? QStringLiteral("FolderBlue") : QStringLiteral("EmptyFolderBlue");
        m_subtitle = L10n::countText("% Document", "% Documents", count);
        break;
    }
    case ItemKind::pdf: {
        const auto path = localPath(url());
        int pages = 0;
        // With a page-count service the count comes with the file's modification date, kept only
        // when none is stored yet; without the service the document is opened to count its pages.
        if (m_services.pageCounts) {
            std::optional<std::chrono::system_clock::time_point> modified;
            pages = m_services.pageCounts->pageCount(path, &modified);
            if (!m_modified)
                m_modified = modified;
        } else {
            pages = pdfPageCount(path);
        }
        m_subtitle = L10n::countText("% Page", "% Pages", pages);
        break;
    }
    case ItemKind::zip:
    case ItemKind::rar:
        break;
    }
}

QString ItemCellViewModel::subtitle() const
{
    describe();
    return m_subtitle;
}

QString ItemCellViewModel::imageName() const
{
    describe();
    return m_imageName;
}

ItemCellViewModel::~ItemCellViewModel() = default;

std::optional<std::chrono::system_clock::time_point> ItemCellViewModel::modificationDate() const
{
    // Read from disk when nothing is stored yet, then kept for later calls.
    if (!m_modified)
        m_modified = contentModificationDate(url());
    return *m_modified;
}

void ItemCellViewModel::report(AnalyticsEvent event, AnalyticsParameters parameters) const
{
    if (!m_services.analytics)
        return;
    // Each event gets the directories view parameter; without an analytics service nothing is
    // logged.
    parameters.insert(AnalyticsParameter::view, directoriesView);
    m_services.analytics->log(event, parameters);
}

// MARK: - Picture

void ItemCellViewModel::setImage(const QImage& image)
{
    m_image = image;
    emit imageChanged();
}

void ItemCellViewModel::loadThumbnail()
{
    // A cached thumbnail is shown at once; otherwise generation is only flagged and starts when
    // the picture is first read. With no generator the cell keeps its empty picture.
    if (m_services.thumbnailCache) {
        if (auto cached = m_services.thumbnailCache->thumbnail(url())) {
            setImage(*cached);
            return;
        }
    }
    m_thumbnailWanted = m_services.thumbnailGenerator != nullptr;
}

QImage ItemCellViewModel::image() const
{
    // Cleared before generating, so a second read starts no second request.
    if (m_thumbnailWanted) {
        // The generator delivers on a later turn, never while a binding is reading the picture.
        m_thumbnailWanted = false;
        const_cast<ItemCellViewModel*>(this)->generateThumbnail();
    }
    return m_image;
}

void ItemCellViewModel::generateThumbnail()
{
    // The guard drops a delivery that arrives after the cell is destroyed.
    QPointer<ItemCellViewModel> self(this);
    m_services.thumbnailGenerator->generate(
        url(), m_services.thumbnailCache, this, [self](const QUrl&, const QImage& image) {
            // A document that cannot be drawn keeps the picture the cell has.
            if (self && !image.isNull())
                self->setImage(image);
        });
}

// MARK: - Extraction

void ItemCellViewModel::setProgress(ExtractionProgress* progress)
{
    if (m_progress == progress)
        return;
    // Signals from the previous progress object to this cell are cut before switching, so it no
    // longer refreshes the row; progressChanged then fires once for the switch.
    if (m_progress)
        disconnect(m_progress, nullptr, this, nullptr);
    m_progress = progress;
    if (progress)
        connect(progress, &ExtractionProgress::fractionChanged, this, &ItemCellViewModel::progressChanged);
    emit progressChanged();
}

QString ItemCellViewModel::progressText() const
{
    if (!m_progress)
        return QString();
    // A progress without a fraction yet passes no fraction to the status text.
    return LabelProgressViewStyle::statusText(
        m_progress->hasFraction() ? std::optional<double>(m_progress->fraction()) : std::nullopt);
}

// Example: .../Docs/Report.zip extracts into .../Docs/Report. The cell creates and parents the
// progress object the manager fills.
void ItemCellViewModel::decompressZIP(const ZIPURL& item)
{
    // Into a new folder named after the archive, next to it.
    const QUrl destination = appendingPathComponent(
        deletingLastPathComponent(item.url()), deletingPathExtension(lastPathComponent(item.url())), false);
    auto* progress = new ExtractionProgress(this);
    setProgress(progress);
    startExtraction(m_services.manager->decompressZIP(item.url(), destination, progress));
}

void ItemCellViewModel::decompressRAR(const RARURL& item)
{
    auto* progress = new ExtractionProgress(this);
    setProgress(progress);
    // A RAR archive extracts straight into the folder that holds it, with no new folder made.
    startExtraction(m_services.manager->decompressRAR(item.url(), deletingLastPathComponent(item.url()), progress));
}

void ItemCellViewModel::startExtraction(QFuture<void> future)
{
    m_extraction = future;
    auto* watcher = new QFutureWatcher<void>(this);
    // The watcher is a child of the cell and deletes itself once finished, so the connection
    // cannot outlive the cell.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, future]() mutable {
        watcher->deleteLater();
        // Failure is a cancelled future or an exception rethrown by waitForFinished.
        bool failed = future.isCanceled();
        try {
            future.waitForFinished();
        } catch (...) {
            failed = true;
        }
        if (!failed)
            return; // the file manager publishes the result
        // On failure the progress object is released and cleared before the generic alert, so the
        // row stops showing extraction.
        if (m_progress)
            m_progress->deleteLater();
        setProgress(nullptr);
        setAlertStyle(AlertStyle::generic());
    });
    watcher->setFuture(future);
}

// MARK: - State

void ItemCellViewModel::setShowingAlertRename(bool showing)
{
    if (m_isShowingAlertRename == showing)
        return;
    m_isShowingAlertRename = showing;
    emit isShowingAlertRenameChanged();
}

void ItemCellViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    // An alert raised while one shows waits for it; clearing one shows the next.
    if (style ? m_alerts.raise(std::move(*style)) : m_alerts.dismiss())
        emit alertStyleChanged();
}

void ItemCellViewModel::setCurrentSheet(std::optional<ItemCellSheet> sheet)
{
    if (m_currentSheet == sheet)
        return;
    m_currentSheet = sheet;
    emit currentSheetChanged();
}

void ItemCellViewModel::setCurrentSheetValue(int value)
{
    // Only the move and share sheet values are taken; any other number from QML closes the sheet.
    if (value == int(ItemCellSheet::moveTo) || value == int(ItemCellSheet::share))
        setCurrentSheet(ItemCellSheet(value));
    else
        setCurrentSheet(std::nullopt);
}

// MARK: - Action menu

void ItemCellViewModel::requestRename()
{
    setShowingAlertRename(true);
}

void ItemCellViewModel::renameTo(const QVariant& name)
{
    // A null or invalid variant, the cancelled prompt, renames nothing; an empty string still goes
    // on to the name check.
    rename(name.isValid() && !name.isNull() ? std::optional<QString>(name.toString()) : std::nullopt);
}

void ItemCellViewModel::rename(const std::optional<QString>& name)
{
    if (!name)
        return;
    // A document's ".pdf" is added by the library: one typed at the end is not doubled.
    const bool isDocument = std::holds_alternative<PDFURL>(m_item);
    const QString newName = isDocument ? itemNames::documentBaseName(*name) : itemNames::folderName(*name);
    // The check gets the pdf extension for a document and none for a folder; a problem raises the
    // invalid-name alert and nothing is renamed.
    if (const auto problem = itemNames::problem(newName, isDocument ? QStringLiteral("pdf") : QString())) {
        setAlertStyle(AlertStyle::invalidName(*problem));
        return;
    }
    try {
        m_services.manager->renameItem(url(), newName);
    } catch (const std::exception& error) {
        // A name already taken gets the message for the item's kind; any other failure the generic
        // alert.
        if (!isNameFailure(error))
            setAlertStyle(AlertStyle::generic());
        else if (std::holds_alternative<PDFURL>(m_item))
            setAlertStyle(AlertStyle::renameErrorFile());
        else
            setAlertStyle(AlertStyle::renameErrorFolder());
        return;
    }
    // Only a successful rename is logged; archives log nothing.
    if (std::holds_alternative<DirectoryURL>(m_item))
        report(AnalyticsEvent::folderRename);
    else if (std::holds_alternative<PDFURL>(m_item))
        report(AnalyticsEvent::fileRenameOut);
}

void ItemCellViewModel::share()
{
    setCurrentSheet(ItemCellSheet::share);
    report(AnalyticsEvent::fileShareOut);
}

void ItemCellViewModel::duplicate()
{
    const QUrl parent = deletingLastPathComponent(url());
    // A parent that is not a folder on disk does nothing, and so does an archive item, as only
    // folders and documents have a branch.
    if (!fs::isDirectory(localPath(parent)))
        return;
    if (std::holds_alternative<DirectoryURL>(m_item))
        duplicateFolder(parent);
    else if (std::holds_alternative<PDFURL>(m_item))
        duplicateDocument(parent);
}

void ItemCellViewModel::duplicateFolder(const QUrl& parent)
{
    try {
        // The copy goes into the same parent, next to the original.
        m_services.manager->copyFolder(url(), parent);
    } catch (const std::exception&) {
        setAlertStyle(AlertStyle::generic());
        return;
    }
    report(AnalyticsEvent::folderDuplicate);
    refreshLibraryListing();
}

void ItemCellViewModel::duplicateDocument(const QUrl& parent)
{
    // Only a local file with the pdf extension is duplicated; anything else is ignored without an
    // alert.
    if (!url().isLocalFile() || pathExtension(url()) != QLatin1String("pdf"))
        return;
    try {
        m_services.manager->copyDocument(url(), DirectoryURL(parent, m_services.manager));
    } catch (const std::exception&) {
        setAlertStyle(AlertStyle::generic());
        return;
    }
    report(AnalyticsEvent::fileDuplicateOut);
    refreshLibraryListing();
}

// Rereads the available locations so the duplicate appears in the listing.
void ItemCellViewModel::refreshLibraryListing()
{
    m_services.manager->refreshAvailableURLs();
}

void ItemCellViewModel::requestMove()
{
    setCurrentSheet(ItemCellSheet::moveTo);
}

MoveToFolderSelectionListViewModel* ItemCellViewModel::makeMoveViewModel()
{
    // The move sheet starts with this item alone and the cell's services; it is created without a
    // parent.
    return new MoveToFolderSelectionListViewModel({ url() }, m_services);
}

MoveToFolderSelectionListViewModel* ItemCellViewModel::makeMoveSheetViewModel()
{
    return makeMoveViewModel();
}

void ItemCellViewModel::requestDelete()
{
    QPointer<ItemCellViewModel> self(this);
    // The delete runs only when the confirmation's action fires; the guard drops it if the cell is
    // gone by then.
    setAlertStyle(AlertStyle::deleteConfirmation([self] {
        if (self)
            self->moveToRecentlyDeleted();
    }));
}

void ItemCellViewModel::moveToRecentlyDeleted()
{
    // A folder's entries are counted before it moves, so the event tells whether it held any.
    const bool isFolder = std::holds_alternative<DirectoryURL>(m_item);
    // Counted only for a folder that is still a directory on disk.
    const bool hadEntries = isFolder && isDirectoryLocation(url()) && entryCount(url()) > 0;
    try {
        m_services.manager->deleteItem(url());
    } catch (const std::exception&) {
        // Shown once the confirmation has closed.
        setAlertStyle(AlertStyle::generic());
        return;
    }
    // Success clears the alert now showing.
    setAlertStyle(std::nullopt);
    if (isFolder)
        report(AnalyticsEvent::folderDelete, { { AnalyticsParameter::multipleFiles, hadEntries } });
    else if (std::holds_alternative<PDFURL>(m_item))
        report(AnalyticsEvent::fileDelete);
}

// This row kind deletes permanently, at once and with no confirmation; a failure shows the generic
// alert and nothing is logged.
void RowItemViewModel::requestDelete()
{
    try {
        services().manager->deleteItemPermanently(url());
    } catch (const std::exception&) {
        setAlertStyle(AlertStyle::generic());
    }
}

} // namespace sheaf
