/*
 * Builds the row lists for the tools menu, the actions menu and the toolbar, and serves one of
 * them to QML as a flat list model. The static builders fix only order, section and the
 * destructive flag. data() reads title and symbol from Tools on each call and derives section gaps
 * from neighbouring rows, so rows have to be grouped by section, in order.
 */
#include "viewer/ToolsSelectionList.h"

namespace sheaf {

std::vector<ToolsSelectionList::Row> ToolsSelectionList::toolsMenuRows()
{
    return {
        { Tools::underline, 0 },
        { Tools::strikethrough, 0 },
        { Tools::rename, 1 },
        { Tools::moveTo, 1 },
        { Tools::saveCopy, 1 },
        { Tools::deleteDocument, 1, true },
        { Tools::share, 2 },
        { Tools::print, 2 },
    };
}

std::vector<ToolsSelectionList::Row> ToolsSelectionList::actionsMenuRows()
{
    return {
        { Tools::share, 0 },
        { Tools::saveCopy, 0 },
        { Tools::rename, 0 },
        { Tools::moveTo, 0 },
        { Tools::print, 1 },
        { Tools::deleteDocument, 2, true },
    };
}

std::vector<ToolsSelectionList::Row> ToolsSelectionList::toolbarRows(const std::vector<Tools>& tools)
{
    std::vector<Row> rows;
    // Only deleteDocument is marked destructive. Every toolbar row sits in section 0, so no
    // toolbar row starts a section.
    for (Tools tool : tools)
        rows.push_back({ tool, 0, tool == Tools::deleteDocument });
    return rows;
}

ToolsSelectionList::ToolsSelectionList(std::vector<Row> rows, QObject* parent)
    : QAbstractListModel(parent)
    , m_rows(std::move(rows))
{ }

int ToolsSelectionList::sectionCount() const
{
    // The highest section plus one, counting sections from 0. The tools menu's sections 0, 1 and 2
    // give 3, and an empty list gives 0.
    int sections = 0;
    for (const Row& row : m_rows)
        sections = std::max(sections, row.section + 1);
    return sections;
}

int ToolsSelectionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ToolsSelectionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case ToolRole:
        return int(row.tool);
    case Qt::DisplayRole:
    case TitleRole:
        return toolTitle(row.tool);
    case SymbolRole:
        return toolSymbol(row.tool);
    case SectionRole:
        return row.section;
    case DestructiveRole:
        return row.destructive;
    case StartsSectionRole:
        // Row 0 never starts a section. In the tools menu, rename (row 2) and share (row 6) do,
        // because the rows before them are in sections 0 and 1.
        return index.row() > 0 && m_rows[std::size_t(index.row() - 1)].section != row.section;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToolsSelectionList::roleNames() const
{
    return {
        { ToolRole, "tool" },
        { TitleRole, "title" },
        { SymbolRole, "symbol" },
        { SectionRole, "section" },
        { DestructiveRole, "isDestructive" },
        { StartsSectionRole, "startsSection" },
    };
}

int ToolsSelectionList::toolAt(int row) const
{
    return row >= 0 && row < count() ? int(m_rows[std::size_t(row)].tool) : -1;
}

} // namespace sheaf
