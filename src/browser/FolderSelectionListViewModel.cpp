/*
 * Builds the folder tree a picker sheet shows for moving or copying a set of items, and carries
 * out the chosen move or copy. The constructor and every change (a selection, a created folder)
 * call rebuild, which walks the library from the user root, recomputes m_items and hands them,
 * with the selected row's identity, to the tree model. Rows are identified by a hash of their
 * location, so the selection is marked again after a rebuild as long as the folder keeps its path.
 * Each folder gets a trailing "New folder" row whose location holds newFolderMarker; choosing it
 * opens the naming prompt, and createFolder then makes the folder in that row's parent.
 * confirmDestination runs the per-item action the move or copy subclass supplied, then either
 * raises an alert or refreshes and asks the sheet to dismiss.
 */
#include "browser/FolderSelectionListViewModel.h"

#include "browser/ItemNames.h"
#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"

#include <QFile>

#include <set>

namespace sheaf {

namespace {

// The path of a location in its standard form (no ".", "..", or trailing slash) with a leading
// "/private" removed, so one folder spelt two ways compares equal.
QString normalizedPath(const QUrl& url)
{
    // lexically_normal drops "." and ".." without touching the disk; the loop then strips trailing
    // slashes but keeps a lone "/". Example: "/private/var/x/" becomes "/private/var/x", then
    // "/var/x"; "/private" alone becomes empty and is returned as "/".
    QString path = QFile::decodeName(QByteArray::fromStdString(localPath(url).lexically_normal().native()));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/private") || path.startsWith(QLatin1String("/private/")))
        path.remove(0, 8);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// A row's identity is the hash of its location, so the same folder gets the same identity on every
// rebuild.
qint64 identity(const QUrl& url)
{
    return qint64(qHash(url));
}

// Counts entries for a row's picture and subtitle; a folder that cannot be listed counts as empty
// (zero) rather than as an error.
int entryCount(const QUrl& folder)
{
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(folder), ec);
    return ec ? 0 : int(entries.size());
}

bool isFolder(const QUrl& url)
{
    return isDirectoryLocation(url);
}

} // namespace

BaseFolderSelectionListViewModel::BaseFolderSelectionListViewModel(std::vector<QUrl> referenceURLs,
    ConfirmationAction action, BrowserServices services, QString title, QString callToAction,
    std::function<void()> onSuccess, QObject* parent)
    : QObject(parent)
    , m_referenceURLs(std::move(referenceURLs))
    , m_confirmationAction(std::move(action))
    , m_services(std::move(services))
    , m_onSuccess(std::move(onSuccess))
    , m_title(std::move(title))
    , m_callToAction(std::move(callToAction))
    , m_tree(new FolderTreeModel(this))
{
    // Builds the tree once up front, so items() and the tree model are filled before the sheet
    // first reads them.
    rebuild();
}

void BaseFolderSelectionListViewModel::rebuild()
{
    // Rereads the whole tree from disk and passes the current selection's identity along, so the
    // tree model can mark that row again.
    m_items = makeFolderTree();
    m_tree->setItems(m_items, m_selectedItem ? std::optional<qint64>(m_selectedItem->id) : std::nullopt);
}

// MARK: - The tree

SelectItemListItem BaseFolderSelectionListViewModel::folderRow(const QUrl& folder, const QString& name) const
{
    SelectItemListItem row;
    row.id = identity(folder);
    row.name = name;
    row.iconName = QStringLiteral("folder");
    row.associatedElement = folder;
    const int count = entryCount(folder);
    // A folder holding any entry gets the filled picture, an empty or unreadable one the empty
    // picture.
    row.image = count > 0 ? QStringLiteral("FolderBlue") : QStringLiteral("EmptyFolderBlue");
    row.subtitle = L10n::countText("% Document", "% Documents", count);
    return row;
}

bool BaseFolderSelectionListViewModel::isValidFolder(const QUrl& folder) const
{
    // Valid unless every item already lies directly in it.
    const QString path = normalizedPath(folder);
    // Returns true as soon as one item's parent differs from the folder. Example: items a/x and
    // b/y leave both a and b valid, since each still has an item elsewhere. With no items the loop
    // is skipped and the folder is valid.
    for (const QUrl& item : m_referenceURLs) {
        if (normalizedPath(deletingLastPathComponent(item)) != path)
            return true;
    }
    return m_referenceURLs.empty();
}

std::vector<SelectItemListItem> BaseFolderSelectionListViewModel::rowsOf(const QUrl& folder) const
{
    std::vector<SelectItemListItem> rows;
    // A location that is not a folder yields no rows at all, not even a "New folder" row.
    if (!isFolder(folder))
        return rows;
    // The items' own paths; a subfolder matching one is skipped together with its whole subtree.
    std::set<QString> excluded;
    for (const QUrl& item : m_referenceURLs)
        excluded.insert(normalizedPath(item));
    for (const DirectoryURL& sub : DirectoryURL(folder, m_services.manager).subfolders()) {
        // A folder being moved is offered neither as its own destination nor with anything inside.
        if (excluded.count(normalizedPath(sub.url())))
            continue;
        SelectItemListItem row = folderRow(sub.url(), sub.name());
        // Recurses into each subfolder; children stays unset only when the recursion returns
        // nothing.
        auto children = rowsOf(sub.url());
        if (!children.empty())
            row.children = std::move(children);
        row.isValid = isValidFolder(sub.url());
        rows.push_back(std::move(row));
    }
    // The trailing row's location is the folder plus the marker component, which is how selectItem
    // recognizes it and how createFolder finds where to create; it is always selectable.
    SelectItemListItem newFolder;
    newFolder.associatedElement = appendingPathComponent(folder, newFolderMarker, false);
    newFolder.id = identity(newFolder.associatedElement);
    newFolder.name = L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "New folder"));
    newFolder.iconName = QStringLiteral("plus");
    newFolder.isValid = true;
    rows.push_back(std::move(newFolder));
    return rows;
}

std::vector<SelectItemListItem> BaseFolderSelectionListViewModel::makeFolderTree() const
{
    std::vector<SelectItemListItem> result;
    // No user root gives an empty tree.
    const auto root = m_services.manager->userRoot();
    if (!root)
        return result;
    // The root row comes first, named after the app, and the root's own rows follow at the same
    // level rather than as its children.
    SelectItemListItem rootRow = folderRow(*root, m_services.applicationDisplayName);
    const QString rootPath = normalizedPath(*root);
    rootRow.isValid = true;
    // Unlike isValidFolder, a single item lying directly in the root makes the root row invalid.
    for (const QUrl& item : m_referenceURLs) {
        if (normalizedPath(deletingLastPathComponent(item)) == rootPath)
            rootRow.isValid = false;
    }
    result.push_back(std::move(rootRow));
    auto rows = rowsOf(*root);
    result.insert(result.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    return result;
}

std::optional<SelectItemListItem> BaseFolderSelectionListViewModel::findItem(qint64 id) const
{
    // Depth-first search through rows and their children; the std::function lets the lambda call
    // itself. Returns a copy of the first row with the identity, or nothing.
    std::function<std::optional<SelectItemListItem>(const std::vector<SelectItemListItem>&)> find
        = [&](const std::vector<SelectItemListItem>& rows) -> std::optional<SelectItemListItem> {
        for (const auto& row : rows) {
            if (row.id == id)
                return row;
            if (row.children) {
                if (auto found = find(*row.children))
                    return found;
            }
        }
        return std::nullopt;
    };
    return find(m_items);
}

QString BaseFolderSelectionListViewModel::confirmTitle() const
{
    // No selection, or a selected row without an icon, gives no label.
    if (!m_selectedItem || m_selectedItem->iconName.isEmpty())
        return QString();
    return m_callToAction + QLatin1Char(' ') + m_selectedItem->name;
}

// MARK: - Operations

void BaseFolderSelectionListViewModel::selectItem(const SelectItemListItem& item)
{
    // The New folder row is never kept as the selection: its location is remembered for
    // createFolder, the naming prompt is raised, and the tree is not rebuilt.
    if (item.associatedElement.toString().contains(newFolderMarker)) {
        m_lastSelectedNewFolderURL = item.associatedElement;
        setShowingFolderCreationAlert(true);
        return;
    }
    // Choosing the selected row again clears the selection; any other row replaces it. The rebuild
    // runs before the signal, so listeners see the tree already marked.
    if (m_selectedItem && m_selectedItem->id == item.id)
        m_selectedItem.reset();
    else
        m_selectedItem = item;
    rebuild();
    emit selectedItemChanged();
}

void BaseFolderSelectionListViewModel::selectItemWithId(qint64 id)
{
    // An unknown identity or a row marked invalid is ignored, so a folder the items may not go to
    // never becomes the selection.
    if (auto item = findItem(id)) {
        if (item->isValid)
            selectItem(*item);
    }
}

void BaseFolderSelectionListViewModel::selectItemAt(const QModelIndex& index)
{
    // An index the tree model holds no row for is ignored.
    if (const SelectItemListItem* row = m_tree->item(index))
        selectItemWithId(row->id);
}

void BaseFolderSelectionListViewModel::confirmDestination(const SelectItemListItem& item)
{
    // A destination that is not a folder on disk gets the move error and no item is touched.
    if (!isFolder(item.associatedElement)) {
        setAlertStyle(AlertStyle::moveToError());
        return;
    }
    const DirectoryURL destination(item.associatedElement, m_services.manager);
    // What the first item is, read before anything moves.
    const bool firstIsFolder = !m_referenceURLs.empty() && isFolder(m_referenceURLs.front());
    // Every item is tried even after one fails, so the others still go. onlyNamesFailed stays true
    // only while each failure seen is a name failure.
    bool anyFailed = false;
    bool onlyNamesFailed = true;
    for (const QUrl& url : m_referenceURLs) {
        try {
            m_confirmationAction(url, destination);
        } catch (const std::exception& error) {
            anyFailed = true;
            onlyNamesFailed = onlyNamesFailed && isNameFailure(error);
        }
    }
    if (anyFailed) {
        // A name taken in the destination is told as such; anything else (no permission, a full
        // disk) as a failure.
        setAlertStyle(onlyNamesFailed ? AlertStyle::moveToError() : AlertStyle::generic());
        return;
    }
    // The event is chosen by the first item alone: a folder logs a folder move, anything else a
    // file move, for both the move and the copy subclass.
    if (!m_referenceURLs.empty() && m_services.analytics) {
        m_services.analytics->log(firstIsFolder ? AnalyticsEvent::folderMoveTo : AnalyticsEvent::fileMoveToOut,
            AnalyticsParameters { { AnalyticsParameter::view, directoriesView } });
    }
    // On full success the library listing is refreshed, the sheet is told to close, and only then
    // the caller's callback runs.
    m_services.manager->refreshAvailableURLs();
    setShouldDismiss(true);
    if (m_onSuccess)
        m_onSuccess();
}

void BaseFolderSelectionListViewModel::confirmSelection()
{
    if (m_selectedItem)
        confirmDestination(*m_selectedItem);
}

void BaseFolderSelectionListViewModel::createFolder(const std::optional<QString>& name)
{
    // Does nothing unless the prompt returned a name and a New folder row was chosen earlier.
    if (!name || !m_lastSelectedNewFolderURL)
        return;
    // The typed name is turned into a folder name and checked before anything is created; a
    // problem raises the invalid-name alert.
    const QString folder = itemNames::folderName(*name);
    if (const auto problem = itemNames::problem(folder)) {
        setAlertStyle(AlertStyle::invalidName(*problem));
        return;
    }
    try {
        // Creates in the folder that holds the chosen New folder row, found by dropping the marker
        // component.
        m_services.manager->createFolder(
            folder, DirectoryURL(deletingLastPathComponent(*m_lastSelectedNewFolderURL), m_services.manager), false);
    } catch (const std::exception& error) {
        // A name already taken gives the create-folder error; any other failure the generic alert.
        setAlertStyle(isNameFailure(error) ? AlertStyle::createFolderError() : AlertStyle::generic());
        return;
    }
    // Rebuilds so the new folder appears; the selection and the remembered New folder location are
    // left as they were.
    rebuild();
    if (m_services.analytics)
        m_services.analytics->log(
            AnalyticsEvent::folderCreate, AnalyticsParameters { { AnalyticsParameter::view, directoriesView } });
}

void BaseFolderSelectionListViewModel::createFolderNamed(const QVariant& name)
{
    const QString text = name.toString();
    // An invalid or null variant, or empty text, counts as a cancelled prompt and creates nothing.
    createFolder(name.isValid() && !name.isNull() && !text.isEmpty() ? std::optional<QString>(text) : std::nullopt);
}

// MARK: - Published state

void BaseFolderSelectionListViewModel::setShowingFolderCreationAlert(bool showing)
{
    // Setting the current value again emits nothing; the same holds for setShouldDismiss.
    if (m_isShowingFolderCreationAlert == showing)
        return;
    m_isShowingFolderCreationAlert = showing;
    emit isShowingFolderCreationAlertChanged();
}

void BaseFolderSelectionListViewModel::setShouldDismiss(bool dismiss)
{
    if (m_shouldDismiss == dismiss)
        return;
    m_shouldDismiss = dismiss;
    emit shouldDismissChanged();
}

void BaseFolderSelectionListViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    // An alert raised while one shows waits for it; clearing one shows the next.
    if (style ? m_alerts.raise(std::move(*style)) : m_alerts.dismiss())
        emit alertStyleChanged();
}

// MARK: - Move and copy

MoveToFolderSelectionListViewModel::MoveToFolderSelectionListViewModel(
    std::vector<QUrl> referenceURLs, BrowserServices services, std::function<void()> onSuccess, QObject* parent)
    : BaseFolderSelectionListViewModel(
        std::move(referenceURLs),
        [manager = services.manager](
            const QUrl& item, const DirectoryURL& destination) { manager->moveItem(item, destination.url()); },
        services, L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Move...")),
        L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Move to")), std::move(onSuccess), parent)
{ }

// Same titles for both labels; the action copies a document into the destination instead of moving
// the item.
CopyToFolderSelectionListViewModel::CopyToFolderSelectionListViewModel(
    std::vector<QUrl> referenceURLs, BrowserServices services, std::function<void()> onSuccess, QObject* parent)
    : BaseFolderSelectionListViewModel(
        std::move(referenceURLs),
        [manager = services.manager](const QUrl& item, const DirectoryURL& destination) {
            // Only a local file with the pdf extension is copied; anything else throws, which
            // confirmDestination counts as a failure of that item.
            if (!item.isLocalFile() || pathExtension(item) != QLatin1String("pdf"))
                throw PlainError();
            manager->copyDocument(item, destination);
        },
        services, L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Copy")),
        L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "Copy")), std::move(onSuccess), parent)
{ }

} // namespace sheaf
