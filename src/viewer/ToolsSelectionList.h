#pragma once

// The rows of the viewer's tool lists, ready for a screen: the tools menu (underline and
// strikethrough, then the document actions rename, move, save a copy and delete, then share and
// print, in three sections without headers), the actions menu of the newer layout (share, save a
// copy, rename, move; print; delete, destructive) and the toolbar's buttons. Each row carries its
// tool's raw value, localised title and symbol name, and its section.
//
// The tools menu has no row for signatures: while the view-model's isSignatureShowing is true it
// shows the signature chooser inside its own navigation, and a signature picked there goes to the
// view-model's pickSignature().

#include "viewer/Tools.h"

#include <QAbstractListModel>

#include <vector>

namespace sheaf {

class ToolsSelectionList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int sectionCount READ sectionCount CONSTANT)

public:
    enum Role {
        ToolRole = Qt::UserRole + 1, // the tool's raw value
        TitleRole, // "Underline", "Save a Copy", ...
        SymbolRole, // "underline", "square.and.arrow.down", ...
        SectionRole, // from 0
        DestructiveRole, // the row deletes something (drawn as such)
        StartsSectionRole, // the first row of a section after the first (a gap above it)
    };
    Q_ENUM(Role)

    struct Row {
        Tools tool;
        int section = 0;
        bool destructive = false;
    };

    // The tools menu's rows.
    static std::vector<Row> toolsMenuRows();
    // The actions menu's rows.
    static std::vector<Row> actionsMenuRows();
    // One row per toolbar tool, in order, all in section 0.
    static std::vector<Row> toolbarRows(const std::vector<Tools>& tools);

    explicit ToolsSelectionList(std::vector<Row> rows, QObject* parent = nullptr);

    const std::vector<Row>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int sectionCount() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The tool of a row; -1 for a row out of range.
    Q_INVOKABLE int toolAt(int row) const;

private:
    std::vector<Row> m_rows;
};

} // namespace sheaf
