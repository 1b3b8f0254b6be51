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

    // A tree of the same shape as the shown one (the same identities in the same places) is
    // updated in place, so a view keeps its expanded branches and scroll position; any other tree
    // resets the model.
    void setItems(const std::vector<SelectItemListItem>& items, std::optional<qint64> selectedId);
    // The index of the node with the identity, anywhere in the tree; invalid when there is none.
    QModelIndex indexOfId(qint64 id) const;
    // The identity of the node at index; 0 for none.
    qint64 idAt(const QModelIndex& index) const;
    // The same for QML, whose numbers cannot hold every 64-bit identity: the identity as text.
    Q_INVOKABLE QString keyAt(const QModelIndex& index) const { return QString::number(idAt(index)); }
    Q_INVOKABLE QModelIndex indexOfKey(const QString& key) const
    {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        return ok ? indexOfId(id) : QModelIndex();
    }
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
    static bool sameShape(const Node* parent, const std::vector<SelectItemListItem>& items);
    void update(Node* parent, const std::vector<SelectItemListItem>& items);
    const Node* node(const QModelIndex& index) const;

    Node m_root;
    std::optional<qint64> m_selectedId;
};

} // namespace sheaf
