/*
 * Lists one folder of Recently deleted as row cells. The listing is rebuilt from disk whenever the
 * file manager publishes a change to its available URLs, and whenever the search text changes. The
 * view-model keeps the user's table and sort preferences and the edit selection that taps change.
 * It hands out view-models for subfolders, which list their own folders the same way.
 */
#include "browser/RecentlyDeletedViewModel.h"

#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"

namespace sheaf {

RecentlyDeletedViewModel::RecentlyDeletedViewModel(
    DirectoryURL directory, std::optional<QString> title, BrowserServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_directory(std::move(directory))
    , m_preferences(UserStylePreferences::load())
    , m_filteredItems(new ItemListModel(this))
    , m_title(title ? *title : deletingPathExtension(lastPathComponent(m_directory.url())))
{
    // Each change reloads with the current search text, so a filter typed earlier stays applied.
    m_subscribers.add(m_services.manager->availableURLsPublisher().changesOnMain(
        [this](const std::vector<QUrl>&) { reload(m_searchText); }, this));
    reload(m_searchText);
}

RecentlyDeletedViewModel::~RecentlyDeletedViewModel()
{
    // Stops the reload callback, which captures this, from running once the view-model is gone.
    m_subscribers.cancelAll();
}

void RecentlyDeletedViewModel::reload(const QString& filter)
{
    const QString needle = filter.toLower();
    std::vector<ItemCellViewModel*> cells;
    // Each reload reads the folder again and builds new cells; the list model keeps the cells
    // whose items still show the same.
    for (const QUrl& url : PDFFileManager::contentsOfDirectory(m_directory.url())) {
        // Only documents and folders: archives here are never listed.
        const bool isDocument
            = url.isLocalFile() && !hasDirectoryPath(url) && pathExtension(url) == QLatin1String("pdf");
        std::optional<Item> item;
        if (isDocument)
            item = Item(PDFURL(url));
        else if (isDirectoryLocation(url))
            item = Item(DirectoryURL(url, m_services.manager));
        if (!item)
            continue;
        // The match ignores case, so "Rep" keeps "report".
        if (!needle.isEmpty() && !metadata(*item).name().toLower().contains(needle))
            continue;
        cells.push_back(new RowItemViewModel(std::move(*item), m_preferences.table, m_services));
    }
    // The filter was already applied above, so this call only sorts.
    filterAndSort(cells, QString(), m_preferences.sort);
    m_filteredItems->setCells(std::move(cells));
    emit contentChanged();
}

bool RecentlyDeletedViewModel::hasContent() const
{
    // Returns true while the search text is empty, even when there are no items.
    return m_filteredItems->count() > 0 || m_searchText.isEmpty();
}

QString RecentlyDeletedViewModel::emptyTitle() const
{
    return m_filteredItems->count() == 0 ? L10n::localizedString(QT_TRANSLATE_NOOP("Sheaf", "No recent files"))
                                         : QString();
}

void RecentlyDeletedViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // Filtered with the new text; an empty text shows the whole listing again.
    reload(text);
}

void RecentlyDeletedViewModel::setShouldDismiss(bool value)
{
    if (m_shouldDismiss == value)
        return;
    m_shouldDismiss = value;
    emit shouldDismissChanged();
}

void RecentlyDeletedViewModel::savePreferences(const UserStylePreferences& preferences)
{
    preferences.save();
    m_services.manager->refreshAvailableURLs();
}

void RecentlyDeletedViewModel::setTableStyle(TableStyle style)
{
    if (m_preferences.table == style)
        return;
    // Only the stored preference changes here; the cells take the new style on the next reload.
    m_preferences.table = style;
    emit userStylePreferencesChanged();
}

void RecentlyDeletedViewModel::setSortStyle(SortStyle style)
{
    if (m_preferences.sort == style)
        return;
    m_preferences.sort = style;
    emit userStylePreferencesChanged();
}

void RecentlyDeletedViewModel::setGrid(bool grid)
{
    setTableStyle(grid ? TableStyle::grid : TableStyle::list);
    savePreferences(m_preferences);
}

void RecentlyDeletedViewModel::setSortedByDate(bool byDate)
{
    setSortStyle(byDate ? SortStyle::date : SortStyle::name);
    savePreferences(m_preferences);
}

bool RecentlyDeletedViewModel::tapItem(int row, bool isBlockingNavigation)
{
    ItemCellViewModel* cell = m_filteredItems->cellAt(row);
    // A row outside the list is ignored and never navigates.
    if (!cell)
        return false;
    // The tap works on a copy, so editPropertiesChanged fires only when the tap changed the
    // selection.
    EditProperties properties = m_editProperties;
    const bool result = cell->handleTap(cell->item(), properties, m_services.analytics.get());
    if (!(properties == m_editProperties)) {
        m_editProperties = properties;
        emit editPropertiesChanged();
    }
    return shouldNavigate(result, isBlockingNavigation);
}

std::unique_ptr<RecentlyDeletedViewModel> RecentlyDeletedViewModel::makeSubfolderViewModel(const QUrl& folder) const
{
    // Returns null for a location that is not a directory, or that no longer exists as one on
    // disk.
    if (!isDirectoryLocation(folder) || !fs::isDirectory(localPath(folder)))
        return nullptr;
    return std::make_unique<RecentlyDeletedViewModel>(
        DirectoryURL(folder, m_services.manager), std::nullopt, m_services);
}

RecentlyDeletedViewModel* RecentlyDeletedViewModel::subfolderViewModel(const QUrl& folder) const
{
    // The caller owns the returned view-model and must delete it; the result is null when
    // makeSubfolderViewModel refuses.
    return makeSubfolderViewModel(folder).release();
}

} // namespace sheaf
