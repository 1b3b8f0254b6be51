/*
 * Runs one folder screen. reload() lists the folder's contents, drops entries classify() rejects
 * and names outside the search text, builds a cell for each, sorts them by the saved preference
 * and hands them to the item list. The constructor subscribes to the manager's available-URL
 * changes on the main queue and reloads on each one, so folder creation, deletion and imports do
 * not reload the list themselves. Imports run as BackgroundWork jobs, each opened by
 * importStarted() and closed by importEnded() on the main thread, and they reach the view-model
 * only through a QPointer. Alerts go through one AlertSlot, where a new alert waits behind the one
 * showing. An import destination becomes a picker flag on the next main-queue turn, while a moveTo
 * destination stays until clearDestination().
 */
#include "browser/DocumentsViewModel.h"

#include "browser/FolderSelectionListViewModel.h"
#include "browser/ItemNames.h"
#include "browser/RecentlyDeletedViewModel.h"
#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"
#include "platform/reactive/MainQueue.h"
#include "store/ImageImport.h"

namespace sheaf {

// Returns null when there is no manager, no user root, or the root is not an existing directory.
// Only the root is built with canShowDeleted true. The constructor is protected, so it is called
// with new rather than make_unique.
std::unique_ptr<DocumentsViewModel> DocumentsViewModel::makeRoot(
    BrowserServices services, std::optional<DocumentsDestination> destination)
{
    const auto root = services.manager ? services.manager->userRoot() : std::nullopt;
    if (!root || !isDirectoryLocation(*root) || !fs::isDirectory(localPath(*root)))
        return nullptr;
    const QString title = services.applicationDisplayName;
    return std::unique_ptr<DocumentsViewModel>(new DocumentsViewModel(
        DirectoryURL(*root, services.manager), title, false, true, services, std::move(destination)));
}

// The manager is dereferenced here without a check, so a view-model needs a non-null manager.
DocumentsViewModel::DocumentsViewModel(DirectoryURL directory, QString title, bool isSubfolder, bool canShowDeleted,
    BrowserServices services, std::optional<DocumentsDestination> destination, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_localDirectory(std::move(directory))
    , m_canShowDeleted(canShowDeleted)
    , m_title(std::move(title))
    , m_isSubfolder(isSubfolder)
    , m_preferences(UserStylePreferences::load())
    , m_items(new ItemListModel(this))
    , m_destination(std::move(destination))
{
    // The listing signal may come from an import's worker thread: it is received on the main queue.
    m_subscribers.add(m_services.manager->availableURLsPublisher().changesOnMain(
        [this](const std::vector<QUrl>&) { reload(m_searchText); }, this));
    reload(m_searchText);
    // Runs after the first listing. An import destination is consumed here, and its picker flag is
    // set on a later main-queue turn.
    handleDestination();
}

DocumentsViewModel::~DocumentsViewModel()
{
    // Cancels the subscription, so a listing change arriving after destruction does not call
    // reload on a dead object.
    m_subscribers.cancelAll();
}

void DocumentsViewModel::report(AnalyticsEvent event, AnalyticsParameters parameters) const
{
    // With no analytics service, events are dropped silently.
    if (!m_services.analytics)
        return;
    parameters.insert(AnalyticsParameter::view, directoriesView);
    m_services.analytics->log(event, parameters);
}

// MARK: - Listing

void DocumentsViewModel::reload(const QString& filter)
{
    // Matching is a case-insensitive substring test. For example, "rep" keeps "Q3 Report", and an
    // empty filter keeps every item.
    const QString needle = filter.toLower();
    std::vector<ItemCellViewModel*> cells;
    for (const QUrl& url : PDFFileManager::contentsOfDirectory(m_localDirectory.url())) {
        // URLs that classify() does not recognise produce no cell.
        auto item = classify(url, m_services.manager);
        if (!item)
            continue;
        // Filtered before a cell is made, so no document outside the filter is opened.
        if (!needle.isEmpty() && !metadata(*item).name().toLower().contains(needle))
            continue;
        cells.push_back(new ItemCellViewModel(std::move(*item), m_preferences.table, m_services));
    }
    // Passes an empty filter because filtering already happened above, so this call only orders
    // the cells by the sort preference.
    filterAndSort(cells, QString(), m_preferences.sort);
    // Replaces the whole cell list. contentChanged then refreshes hasContent and the empty-state
    // texts.
    m_items->setCells(std::move(cells));
    emit contentChanged();
}

bool DocumentsViewModel::hasContent() const
{
    // Is false only while a search matches nothing. An empty folder with no search text still
    // counts as having content.
    return m_items->count() > 0 || m_searchText.isEmpty();
}

QString DocumentsViewModel::emptyTitle() const
{
    return m_items->count() == 0 ? L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "No Documents")) : QString();
}

QString DocumentsViewModel::emptySubtitle() const
{
    return m_items->count() == 0
        ? L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Import a file or photo to make changes."))
        : QString();
}

void DocumentsViewModel::setSearchText(const QString& text)
{
    // An unchanged text causes neither a reload nor an analytics event.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // homeTapSearch is logged once per view-model, on the first change. It is logged directly, so
    // it carries no View parameter.
    if (!m_userAlreadyTypedInSearchField) {
        m_userAlreadyTypedInSearchField = true;
        if (m_services.analytics)
            m_services.analytics->log(AnalyticsEvent::homeTapSearch);
    }
    reload(text);
}

// MARK: - Destinations and pickers

void DocumentsViewModel::handleDestination()
{
    // Consumes only import destinations: it keeps their presentation target, clears the
    // destination, and raises the matching picker flag asynchronously. moveTo and settings stay
    // pending for the screen.
    if (!m_destination)
        return;
    const auto kind = m_destination->kind;
    if (kind != DocumentsDestination::Kind::importFile && kind != DocumentsDestination::Kind::importPhoto)
        return; // moveTo and settings are the screen's to present
    m_importPresentationTarget = m_destination->controller;
    m_destination.reset();
    emit destinationChanged();
    MainQueue::async(this, [this, kind] {
        if (kind == DocumentsDestination::Kind::importFile)
            setShowDocumentPicker(true);
        else
            setShowImagePicker(true);
    });
}

MoveToFolderSelectionListViewModel* DocumentsViewModel::moveToViewModel() const
{
    // Null when there is no destination, when it is not a move, or once the picker object is gone,
    // because the QPointer then reads null.
    return m_destination ? m_destination->moveTo.data() : nullptr;
}

void DocumentsViewModel::clearDestination()
{
    if (!m_destination)
        return;
    // The picker is destroyed through deleteLater, on the event loop, rather than during this
    // call.
    if (m_destination->moveTo)
        m_destination->moveTo->deleteLater();
    m_destination.reset();
    emit destinationChanged();
}

void DocumentsViewModel::presentDocumentPicker(QObject* from)
{
    m_importPresentationTarget = from;
    MainQueue::async(this, [this] { setShowDocumentPicker(true); });
}

void DocumentsViewModel::presentImagePicker(QObject* from)
{
    m_importPresentationTarget = from;
    MainQueue::async(this, [this] { setShowImagePicker(true); });
}

// MARK: - Folders

void DocumentsViewModel::requestFolderCreation()
{
    setShowingFolderCreationAlert(true);
}

// A nullopt name means the prompt was cancelled, and nothing happens. An invalid name raises
// invalidName. A failed creation raises renameErrorFolder for a name failure and the generic alert
// otherwise. Only a successful creation is reported.
void DocumentsViewModel::createFolder(const std::optional<QString>& name)
{
    if (!name)
        return;
    // Trimmed as a rename trims, so " Work " is not made beside "Work".
    const QString folder = itemNames::folderName(*name);
    if (const auto problem = itemNames::problem(folder)) {
        setAlertStyle(AlertStyle::invalidName(*problem));
        return;
    }
    try {
        m_services.manager->createFolder(folder, m_localDirectory, true);
    } catch (const std::exception& error) {
        setAlertStyle(isNameFailure(error) ? AlertStyle::renameErrorFolder() : AlertStyle::generic());
        return;
    }
    report(AnalyticsEvent::folderCreate, {});
}

void DocumentsViewModel::createFolderNamed(const QVariant& name)
{
    // An invalid or null QVariant counts as a cancelled prompt.
    createFolder(name.isValid() && !name.isNull() ? std::optional<QString>(name.toString()) : std::nullopt);
}

// MARK: - Import

void DocumentsViewModel::importFile(const QUrl& file)
{
    // The event is reported before the import runs, whatever its outcome, with the file's
    // extension as fileType.
    report(m_isSubfolder ? AnalyticsEvent::folderImportFromFile : AnalyticsEvent::fileImportFromFile,
        { { AnalyticsParameter::fileType, pathExtension(file) } });
    BackgroundWork* work = m_services.work;
    // Must be matched by importEnded(), which the completion below calls even when the view-model
    // is gone or the import failed.
    work->importStarted();
    QPointer<DocumentsViewModel> self(this);
    PDFFileManaging* manager = m_services.manager;
    // The manager and folder are copied into the job, so the worker thread never reads this
    // object's members.
    const DirectoryURL folder = m_localDirectory;
    work->start([self, work, manager, folder, file] {
        std::optional<AlertStyle> failure;
        try {
            manager->importFile(file, folder);
        } catch (const PDFFileManager::Error& error) {
            failure = AlertStyle::importError(error.description());
        } catch (const std::exception& error) {
            failure = AlertStyle::importError(error);
        }
        work->finishOnMain([self, work, failure] {
            if (self && failure)
                self->setAlertStyle(failure);
            work->importEnded();
        });
    });
}

// Unlike importFile, this is reported only on success, always with ".png", and any failure shows
// the generic alert.
void DocumentsViewModel::importPhoto(const SourceImage& image)
{
    BackgroundWork* work = m_services.work;
    work->importStarted();
    QPointer<DocumentsViewModel> self(this);
    PDFFileManaging* manager = m_services.manager;
    const DirectoryURL folder = m_localDirectory;
    work->start([self, work, manager, folder, image] {
        bool failed = false;
        try {
            manager->importPhoto(image, folder);
        } catch (const std::exception&) {
            failed = true;
        }
        work->finishOnMain([self, work, failed] {
            if (self) {
                if (failed)
                    self->setAlertStyle(AlertStyle::generic());
                else
                    self->report(self->m_isSubfolder ? AnalyticsEvent::folderImportFromGallery
                                                     : AnalyticsEvent::fileImportFromGallery,
                        { { AnalyticsParameter::fileType, QStringLiteral(".png") } });
            }
            work->importEnded();
        });
    });
}

void DocumentsViewModel::importPhotoImage(const QImage& image)
{
    importPhoto(SourceImage(image));
}

void DocumentsViewModel::importPhotoFile(const QUrl& file)
{
    // Non-local URLs are ignored. Reading the file is not bracketed by importStarted();
    // importPhoto brackets the import once the image is back on the main thread.
    if (!file.isLocalFile())
        return;
    QPointer<DocumentsViewModel> self(this);
    BackgroundWork* work = m_services.work;
    const std::filesystem::path path = file.toLocalFile().toStdString();
    work->start([self, work, path] {
        // Decided by the bytes: JPEG stays encoded, HEIF/HEIC and the rest are decoded upright.
        SourceImage image = SourceImage::fromFile(path);
        // An unreadable file ends the job here, with no alert and no import.
        if (image.isNull())
            return;
        work->finishOnMain([self, image] {
            if (self)
                self->importPhoto(image);
        });
    });
}

// MARK: - Selection

void DocumentsViewModel::setEditProperties(EditProperties properties)
{
    // Equal properties emit nothing, so redundant writes do not redraw the selection.
    if (m_editProperties == properties)
        return;
    m_editProperties = std::move(properties);
    emit editPropertiesChanged();
}

void DocumentsViewModel::setAnimationsEnabled(bool enabled)
{
    if (m_animationsEnabled == enabled)
        return;
    m_animationsEnabled = enabled;
    emit animationsEnabledChanged();
}

// Animations are off while editing starts with an empty selection and are re-enabled on the next
// main-queue turn, so the switch into selection mode itself is not animated.
void DocumentsViewModel::enterSelectionMode()
{
    setAnimationsEnabled(false);
    setEditProperties(EditProperties { {}, true });
    MainQueue::async(this, [this] { setAnimationsEnabled(true); });
}

void DocumentsViewModel::exitSelectionMode()
{
    // A delete confirmation asks about the selection that ends here: it goes with it, unanswered.
    if (m_alerts.current() && m_alerts.current()->kind() == AlertStyle::Kind::deleteConfirmation)
        dismissAlert();
    setEditProperties(EditProperties {});
}

void DocumentsViewModel::selectAll()
{
    // Outside selection mode this does nothing.
    if (!m_editProperties.isEditing)
        return;
    EditProperties properties { {}, true };
    // Rows hold only the items that passed the search filter, so while searching only the matches
    // are selected.
    for (int row = 0; row < m_items->count(); ++row) {
        if (ItemCellViewModel* cell = m_items->cellAt(row))
            properties.selection.append(cell->url());
    }
    setEditProperties(std::move(properties));
}

// A row with no cell returns false. handleTap works on a copy of the edit properties, which may
// toggle the selection, and the copy is written back before the navigation decision.
bool DocumentsViewModel::tapItem(int row, bool isBlockingNavigation)
{
    ItemCellViewModel* cell = m_items->cellAt(row);
    if (!cell)
        return false;
    EditProperties properties = m_editProperties;
    const bool result = cell->handleTap(cell->item(), properties, m_services.analytics.get());
    setEditProperties(std::move(properties));
    return shouldNavigate(result, isBlockingNavigation);
}

void DocumentsViewModel::requestDeleteSelection()
{
    // The confirmation holds only a QPointer, so answering it after the view-model is gone deletes
    // nothing.
    QPointer<DocumentsViewModel> self(this);
    setAlertStyle(AlertStyle::deleteConfirmation([self] {
        if (self)
            self->deleteSelection();
    }));
}

void DocumentsViewModel::deleteSelection()
{
    // Every item is tried; any that could not be deleted is reported once the others are done.
    const QList<QUrl> selected = m_editProperties.selection;
    bool anyFailed = false;
    for (const QUrl& url : selected) {
        try {
            m_services.manager->deleteItem(url);
        } catch (const std::exception&) {
            anyFailed = true;
        }
    }
    // Selection mode ends whether or not any deletion failed.
    setEditProperties(EditProperties {});
    if (anyFailed)
        setAlertStyle(AlertStyle::generic());
}

void DocumentsViewModel::showMoveToFolderPicker()
{
    QPointer<DocumentsViewModel> self(this);
    // The picker gets a snapshot of the selection. Its completion clears the selection but keeps
    // the current editing state.
    std::vector<QUrl> selected(m_editProperties.selection.begin(), m_editProperties.selection.end());
    auto* picker = new MoveToFolderSelectionListViewModel(std::move(selected), m_services, [self] {
        if (self)
            self->setEditProperties(EditProperties { {}, self->m_editProperties.isEditing });
    });
    // Parented to this view-model, so the picker is destroyed with it. A previous picker is handed
    // to deleteLater before being replaced.
    picker->setParent(this);
    if (m_destination && m_destination->moveTo)
        m_destination->moveTo->deleteLater();
    m_destination = DocumentsDestination { DocumentsDestination::Kind::moveTo, nullptr, picker };
    emit destinationChanged();
    handleDestination();
}

// MARK: - Preferences

void DocumentsViewModel::setTableStyle(TableStyle style)
{
    // The setting is saved and reported, then, when a user root exists, the manager is asked to
    // refresh. The subscription turns that refresh into a reload, which rebuilds the cells, since
    // each cell takes the table style when it is made.
    if (m_preferences.table == style)
        return;
    m_preferences.table = style;
    m_preferences.save();
    emit userStylePreferencesChanged();
    report(AnalyticsEvent::homeLayoutChange, { { AnalyticsParameter::selectedLayout, rawValue(style) } });
    if (m_services.manager->userRoot())
        m_services.manager->refreshAvailableURLs();
}

// Same sequence as setTableStyle. The new order is applied by filterAndSort during the resulting
// reload.
void DocumentsViewModel::setSortStyle(SortStyle style)
{
    if (m_preferences.sort == style)
        return;
    m_preferences.sort = style;
    m_preferences.save();
    emit userStylePreferencesChanged();
    report(AnalyticsEvent::homeLayoutChange, { { AnalyticsParameter::selectedSorting, rawValue(style) } });
    if (m_services.manager->userRoot())
        m_services.manager->refreshAvailableURLs();
}

// MARK: - Sub-screens

std::unique_ptr<DocumentsViewModel> DocumentsViewModel::makeSubfolderViewModel(const QUrl& folder) const
{
    if (!isDirectoryLocation(folder) || !fs::isDirectory(localPath(folder)))
        return nullptr;
    // The title is the folder's last path component without its extension; for example, "Notes.d"
    // gives "Notes". Subfolders never offer Recently deleted and carry no destination.
    const QString title = deletingPathExtension(lastPathComponent(folder));
    return std::unique_ptr<DocumentsViewModel>(
        new DocumentsViewModel(DirectoryURL(folder, m_services.manager), title, true, false, m_services, std::nullopt));
}

std::unique_ptr<RecentlyDeletedViewModel> DocumentsViewModel::makeRecentlyDeletedViewModel() const
{
    // Null unless this is a view-model that may show deleted items and the manager's deleted root
    // exists as a directory.
    const auto root = m_services.manager->deletedRoot();
    if (!m_canShowDeleted || !root || !fs::isDirectory(localPath(*root)))
        return nullptr;
    return std::make_unique<RecentlyDeletedViewModel>(DirectoryURL(*root, m_services.manager),
        L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Recently deleted")), m_services);
}

DocumentsViewModel* DocumentsViewModel::subfolderViewModel(const QUrl& folder) const
{
    // release() hands ownership to the QML caller; a null result passes through as null.
    return makeSubfolderViewModel(folder).release();
}

RecentlyDeletedViewModel* DocumentsViewModel::recentlyDeletedViewModel() const
{
    return makeRecentlyDeletedViewModel().release();
}

// MARK: - Published state

void DocumentsViewModel::setShouldDismiss(bool value)
{
    // Like the other published setters here, this emits only when the value actually changes.
    if (m_shouldDismiss == value)
        return;
    m_shouldDismiss = value;
    emit shouldDismissChanged();
}

void DocumentsViewModel::setShowImagePicker(bool value)
{
    if (m_showImagePicker == value)
        return;
    m_showImagePicker = value;
    emit showImagePickerChanged();
}

void DocumentsViewModel::setShowDocumentPicker(bool value)
{
    if (m_showDocumentPicker == value)
        return;
    m_showDocumentPicker = value;
    emit showDocumentPickerChanged();
}

void DocumentsViewModel::setShowingFolderCreationAlert(bool value)
{
    if (m_isShowingFolderCreationAlert == value)
        return;
    m_isShowingFolderCreationAlert = value;
    emit isShowingFolderCreationAlertChanged();
}

// raise and dismiss report whether the current alert changed, and the signal is emitted only then.
void DocumentsViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    // An alert raised while one shows waits for it; clearing one shows the next.
    if (style ? m_alerts.raise(std::move(*style)) : m_alerts.dismiss())
        emit alertStyleChanged();
}

} // namespace sheaf
