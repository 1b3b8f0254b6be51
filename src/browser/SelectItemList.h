#pragma once

// A pickable tree of items: each node stands for one value (for the folder picker, a location),
// may be chosen when valid, and may have children. FolderTreeModel shows a tree of nodes to QML
// as a tree model, marking the node that is the caller's current choice.

#include <QAbstractItemModel>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

struct SelectItemListItem {
    qint64 id = 0;
    QString name;
    QString iconName;
    std::optional<std::vector<SelectItemListItem>> children;
    bool isValid = true;
    QUrl associatedElement;
    // The name of the picture that replaces the icon, and the second line; absent when none.
    std::optional<QString> image;
    std::optional<QString> subtitle;

    bool operator==(const SelectItemListItem&) const = default;
};

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IconNameRole,
        IsValidRole,
        UrlRole,
        ImageRole,
        SubtitleRole,
        IsSelectedRole,
    };

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    void setItems(const std::vector<SelectItemListItem>& items, std::optional<qint64> selectedId);
    // The node at index; null for the invisible root or an invalid index.
    const SelectItemListItem* item(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Node {
        SelectItemListItem item;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };
    void build(Node* parent, const std::vector<SelectItemListItem>& items);
    const Node* node(const QModelIndex& index) const;

    Node m_root;
    std::optional<qint64> m_selectedId;
};

} // namespace sheaf
