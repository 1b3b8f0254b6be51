#include "browser/ItemListModel.h"

#include <unordered_set>

namespace sheaf {

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void ItemListModel::setCells(std::vector<ItemCellViewModel*> cells)
{
    const int before = count();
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
    if (before != count())
        emit countChanged();
}

QObject* ItemListModel::cellAt(int row) const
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
    sortItems(
        cells, sort, [](ItemCellViewModel* cell) { return cell->name(); },
        [](ItemCellViewModel* cell) { return cell->url(); });
}

} // namespace sheaf
