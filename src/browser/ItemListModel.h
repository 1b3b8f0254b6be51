#pragma once

// The item cells a browser screen shows, in order, as a list model QML views use directly. The
// model owns its cells; a new listing replaces the cells whose items came, went or changed (cells
// still referenced by a view are deleted on a later turn).

#include "browser/ItemCellViewModel.h"

#include <QAbstractListModel>

#include <vector>

namespace sheaf {

class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CellRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        KindRole,
        UrlRole,
        ImageNameRole,
    };

    explicit ItemListModel(QObject* parent = nullptr);

    // Takes the cells over (they become children of the model).
    void setCells(std::vector<ItemCellViewModel*> cells);
    const std::vector<ItemCellViewModel*>& cells() const { return m_cells; }
    int count() const { return int(m_cells.size()); }
    // The cell at row; none out of range.
    Q_INVOKABLE sheaf::ItemCellViewModel* cellAt(int row) const;
    // The names shown, in order.
    QStringList names() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool changesRowByRow(std::vector<ItemCellViewModel*>& cells);
    void replaceAll(std::vector<ItemCellViewModel*> cells);

    std::vector<ItemCellViewModel*> m_cells;
};

// The cells of a listing kept when filter is not empty (their names, lower-cased, contain it
// lower-cased), ordered by sort.
void filterAndSort(std::vector<ItemCellViewModel*>& cells, const QString& filter, SortStyle sort);

} // namespace sheaf
