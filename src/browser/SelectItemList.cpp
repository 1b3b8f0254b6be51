/*
 * Keeps a private tree of Node copies of the caller's SelectItemListItem tree and serves it
 * through the QAbstractItemModel interface, each QModelIndex carrying a pointer to its Node.
 * setItems either rebuilds the tree inside a model reset or, when the identities sit in the same
 * places, overwrites the items in place and reports dataChanged. The selected identity is kept
 * beside the tree and read only by data() for IsSelectedRole.
 */
#include "browser/SelectItemList.h"

#include <functional>

namespace sheaf {

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{ }

FolderTreeModel::~FolderTreeModel() = default;

// Appends one Node per item in order, so a child's row is its position among its parent's
// children; the parent pointer and row set here are what parent() later hands back.
void FolderTreeModel::build(Node* parent, const std::vector<SelectItemListItem>& items)
{
    for (const auto& item : items) {
        auto child = std::make_unique<Node>();
        child->item = item;
        child->item.children.reset(); // kept in the nodes below, not twice
        child->parent = parent;
        child->row = int(parent->children.size());
        if (item.children)
            build(child.get(), *item.children);
        parent->children.push_back(std::move(child));
    }
}

// Compares identities position by position, recursing into children; an item without children is
// compared with an empty list, so an absent and an empty children list match the same nodes.
bool FolderTreeModel::sameShape(const Node* parent, const std::vector<SelectItemListItem>& items)
{
    if (parent->children.size() != items.size())
        return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Node* child = parent->children[i].get();
        if (child->item.id != items[i].id)
            return false;
        static const std::vector<SelectItemListItem> none;
        if (!sameShape(child, items[i].children ? *items[i].children : none))
            return false;
    }
    return true;
}

// Relies on sameShape having held, as it indexes parent->children by the item's position without
// checking the size. Descendants are overwritten before this level's dataChanged, one signal per
// level spanning rows 0 to n-1.
void FolderTreeModel::update(Node* parent, const std::vector<SelectItemListItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        Node* child = parent->children[i].get();
        child->item = items[i];
        child->item.children.reset();
        if (items[i].children)
            update(child, *items[i].children);
    }
    if (!items.empty()) {
        emit dataChanged(createIndex(0, 0, parent->children.front().get()),
            createIndex(int(items.size()) - 1, 0, parent->children.back().get()));
    }
}

// Depth-first in row order, checking a node before its descendants, so when identities repeat the
// first one met that way is returned.
QModelIndex FolderTreeModel::indexOfId(qint64 id) const
{
    std::function<QModelIndex(const Node*)> find = [&](const Node* parent) -> QModelIndex {
        for (const auto& child : parent->children) {
            if (child->item.id == id)
                return createIndex(child->row, 0, child.get());
            const QModelIndex found = find(child.get());
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    };
    return find(&m_root);
}

qint64 FolderTreeModel::idAt(const QModelIndex& index) const
{
    const SelectItemListItem* it = item(index);
    return it ? it->id : 0;
}

void FolderTreeModel::setItems(const std::vector<SelectItemListItem>& items, std::optional<qint64> selectedId)
{
    // An empty tree is always rebuilt, so the first call resets the model even for an empty list.
    if (!m_root.children.empty() && sameShape(&m_root, items)) {
        m_selectedId = selectedId;
        update(&m_root, items);
        return;
    }
    // The old nodes are destroyed only between beginResetModel and endResetModel, as views may
    // still hold indexes pointing into them.
    beginResetModel();
    m_root.children.clear();
    build(&m_root, items);
    m_selectedId = selectedId;
    endResetModel();
}

const FolderTreeModel::Node* FolderTreeModel::node(const QModelIndex& index) const
{
    if (!index.isValid())
        return &m_root;
    // Indexes made by this model carry their Node as the internal pointer.
    return static_cast<const Node*>(index.internalPointer());
}

const SelectItemListItem* FolderTreeModel::item(const QModelIndex& index) const
{
    // An index from another model carries a pointer that is not a Node, so it is refused before
    // node() casts it.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return &node(index)->item;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const Node* p = node(parent);
    if (row >= int(p->children.size()))
        return QModelIndex();
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const Node* n = node(child);
    // Top-level nodes have the root as parent, which views see as the invalid index.
    if (!n->parent || n->parent == &m_root)
        return QModelIndex();
    return createIndex(n->parent->row, 0, n->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const SelectItemListItem* it = item(index);
    if (!it)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return it->name;
    case IdRole:
        return it->id;
    case IconNameRole:
        return it->iconName;
    case IsValidRole:
        return it->isValid;
    case UrlRole:
        return it->associatedElement;
    case ImageRole:
        return it->image.value_or(QString());
    case SubtitleRole:
        return it->subtitle.value_or(QString());
    case IsSelectedRole:
        return m_selectedId && *m_selectedId == it->id;
    default:
        return QVariant();
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    const SelectItemListItem* it = item(index);
    if (!it)
        return Qt::NoItemFlags;
    return it->isValid ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QHash<int, QByteArray> FolderTreeModel::roleNames() const
{
    return {
        { IdRole, "itemId" },
        { NameRole, "name" },
        { IconNameRole, "iconName" },
        { IsValidRole, "isValid" },
        { UrlRole, "url" },
        { ImageRole, "imageName" },
        { SubtitleRole, "subtitle" },
        { IsSelectedRole, "isSelected" },
    };
}

} // namespace sheaf
