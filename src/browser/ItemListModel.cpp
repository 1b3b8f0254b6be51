#include "browser/ItemListModel.h"

#include <QHash>

#include <typeinfo>
#include <unordered_set>

namespace sheaf {

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

namespace {

// Whether the cell a new listing made for an item shows what the model's cell shows already. A
// cell that has not read its subtitle yet reads the item as it is then, so it stays as well.
bool showsTheSame(const ItemCellViewModel* shown, const ItemCellViewModel* made)
{
    return typeid(*shown) == typeid(*made) && shown->url() == made->url() && shown->name() == made->name()
        && shown->kind() == made->kind() && shown->isGrid() == made->isGrid()
        && (!shown->isDescribed()
            || (shown->subtitle() == made->subtitle() && shown->imageName() == made->imageName()));
}

} // namespace

void ItemListModel::setCells(std::vector<ItemCellViewModel*> cells)
{
    const int before = count();
    if (!changesRowByRow(cells))
        replaceAll(std::move(cells));
    if (before != count())
        emit countChanged();
}

void ItemListModel::replaceAll(std::vector<ItemCellViewModel*> cells)
{
    beginResetModel();
    const std::unordered_set<ItemCellViewModel*> kept(cells.begin(), cells.end());
    for (ItemCellViewModel* cell : m_cells) {
        if (!kept.count(cell))
            cell->deleteLater();
    }
    m_cells = std::move(cells);
    for (ItemCellViewModel* cell : m_cells)
        cell->setParent(this);
    endResetModel();
}

// A listing that differs from the shown one by items that came, went or changed is told row by
// row, so a view keeps its place and the cells of unchanged items (with their pictures and a
// running extraction) stay. A first listing, a new order or an item listed twice starts over.
bool ItemListModel::changesRowByRow(std::vector<ItemCellViewModel*>& cells)
{
    if (m_cells.empty() || cells.empty())
        return false;
    QHash<QUrl, int> position;
    for (int i = 0; i < int(cells.size()); ++i)
        position.insert(cells[std::size_t(i)]->url(), i);
    if (position.size() != int(cells.size()))
        return false;
    int last = -1;
    for (const ItemCellViewModel* cell : m_cells) {
        const auto it = position.constFind(cell->url());
        if (it == position.constEnd())
            continue;
        if (*it <= last)
            return false;
        last = *it;
    }

    // Rows that go.
    for (int row = count() - 1; row >= 0; --row) {
        if (position.contains(m_cells[std::size_t(row)]->url()))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_cells[std::size_t(row)]->deleteLater();
        m_cells.erase(m_cells.begin() + row);
        endRemoveRows();
    }
    // What stays is now in the new order: rows that come go in between, and a row whose cell
    // shows something else is replaced.
    const int total = int(cells.size());
    for (int i = 0; i < total;) {
        ItemCellViewModel* made = cells[std::size_t(i)];
        if (i < count() && m_cells[std::size_t(i)]->url() == made->url()) {
            ItemCellViewModel* shown = m_cells[std::size_t(i)];
            if (shown != made && showsTheSame(shown, made)) {
                delete made;
            } else if (shown != made) {
                beginRemoveRows(QModelIndex(), i, i);
                shown->deleteLater();
                m_cells.erase(m_cells.begin() + i);
                endRemoveRows();
                beginInsertRows(QModelIndex(), i, i);
                made->setParent(this);
                m_cells.insert(m_cells.begin() + i, made);
                endInsertRows();
            }
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < total && !(i < count() && m_cells[std::size_t(i)]->url() == cells[std::size_t(end)]->url()))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        for (int k = i; k < end; ++k) {
            cells[std::size_t(k)]->setParent(this);
            m_cells.insert(m_cells.begin() + k, cells[std::size_t(k)]);
        }
        endInsertRows();
        i = end;
    }
    return true;
}

ItemCellViewModel* ItemListModel::cellAt(int row) const
{
    return row >= 0 && row < count() ? m_cells[std::size_t(row)] : nullptr;
}

QStringList ItemListModel::names() const
{
    QStringList names;
    for (const ItemCellViewModel* cell : m_cells)
        names << cell->name();
    return names;
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ItemCellViewModel* cell = m_cells[std::size_t(index.row())];
    switch (role) {
    case CellRole:
        return QVariant::fromValue(static_cast<QObject*>(const_cast<ItemCellViewModel*>(cell)));
    case Qt::DisplayRole:
    case NameRole:
        return cell->name();
    case SubtitleRole:
        return cell->subtitle();
    case KindRole:
        return cell->kind();
    case UrlRole:
        return cell->url();
    case ImageNameRole:
        return cell->imageName();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {
        { CellRole, "cell" },
        { NameRole, "name" },
        { SubtitleRole, "subtitle" },
        { KindRole, "kind" },
        { UrlRole, "url" },
        { ImageNameRole, "imageName" },
    };
}

void filterAndSort(std::vector<ItemCellViewModel*>& cells, const QString& filter, SortStyle sort)
{
    if (!filter.isEmpty()) {
        const QString needle = filter.toLower();
        std::vector<ItemCellViewModel*> kept;
        kept.reserve(cells.size());
        for (ItemCellViewModel* cell : cells) {
            if (cell->name().toLower().contains(needle))
                kept.push_back(cell);
            else
                delete cell;
        }
        cells = std::move(kept);
    }
    sortItemsBy(
        cells, sort, [](ItemCellViewModel* cell) { return cell->name(); },
        [](ItemCellViewModel* cell) { return cell->modificationDate(); });
}

} // namespace sheaf
