/*
 * Shows one library folder as rows for a QML list. reload reads the folder, keeps the URLs that
 * classify recognises, sorts them by the stored preference, and swaps the rows in with a model
 * reset. The constructor subscribes to the file manager's listing signal on the main thread, so
 * each later listing change triggers reload.
 */
#include "app/LibraryListModel.h"

#include "store/PDFFileManager.h"
#include "store/UserStylePreferences.h"

#include <memory>
#include <utility>

namespace sheaf {

LibraryListModel::LibraryListModel(PDFFileManaging* fileManager, QUrl folder, QObject* parent)
    : QAbstractListModel(parent)
    , m_fileManager(fileManager)
    , m_folder(std::move(folder))
{
    // The listing signal hands its current value to a new subscriber first; the folder is read
    // right here, so that first delivery would only read it a second time.
    auto skipCurrent = std::make_shared<bool>(true);
    // The flag sits in a shared_ptr because the lambda is copied into the subscription. The first
    // delivery flips it to false and is ignored; every later one reloads.
    m_subscription = m_fileManager->availableURLsPublisher().sinkOnMain(
        [this, skipCurrent](const std::vector<QUrl>&) {
            if (std::exchange(*skipCurrent, false))
                return;
            reload();
        },
        this);
    reload();
}

int LibraryListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex above guarantees that the row lies within m_rows.
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case SubtitleRole:
        return row.subtitle;
    case KindRole:
        return row.kind;
    case UrlRole:
        return row.url;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const
{
    return { { NameRole, "name" }, { SubtitleRole, "subtitle" }, { KindRole, "kind" }, { UrlRole, "url" } };
}

void LibraryListModel::reload()
{
    std::vector<Item> items;
    for (const QUrl& url : PDFFileManager::contentsOfDirectory(m_folder)) {
        // URLs for which classify returns nothing are left out of the list.
        if (auto item = classify(url, m_fileManager))
            items.push_back(std::move(*item));
    }
    // Preferences are read again on each reload, so a changed sort order shows on the next reload.
    const UserStylePreferences preferences = UserStylePreferences::load();
    sortItems(
        items, preferences.sort, [](const Item& i) { return metadata(i).name(); },
        [](const Item& i) { return metadata(i).url(); });

    std::vector<Row> rows;
    rows.reserve(items.size());
    for (const Item& item : items) {
        const auto& m = metadata(item);
        rows.push_back({ m.name(), m.subtitle(), m.kind(), m.url() });
    }
    // Counts are compared across the reset. Going from 3 rows to 3 different rows resets the views
    // but emits no countChanged.
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count())
        emit countChanged();
}

} // namespace sheaf
