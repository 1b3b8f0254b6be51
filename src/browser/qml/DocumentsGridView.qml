import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The grid body of a browser screen: exactly three columns at every width, then the Recently
// deleted entry in the next free place when the screen offers it.
GridView {
    id: grid
    objectName: "documentsGrid"

    property ItemCellPresenter presenter: null
    property bool isEditing: false
    property var selectedSet: ({})
    property bool showsRecentlyDeleted: false
    property int recentlyDeletedCount: 0

    readonly property int columns: 3
    readonly property real rowHeight: 118
    readonly property real rowSpacing: 26

    signal itemTapped(int index)
    signal recentlyDeletedRequested()

    clip: true
    leftMargin: 12
    rightMargin: 12
    topMargin: 8
    bottomMargin: 24
    cellWidth: Math.max(10, (width - leftMargin - rightMargin) / columns)
    cellHeight: rowHeight + rowSpacing
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    currentIndex: -1
    // Reached from the keyboard, the view has an item in focus at once (Delete and F2 act on it).
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
    highlightFollowsCurrentItem: false
    activeFocusOnTab: true
    // Cells ahead of the visible rows; made once the launch's first frame is out.
    cacheBuffer: LaunchState.isFirstFrameShown ? 600 : 0
    // Rows leaving the view are kept and given the next cells: scrolling makes no new cells.
    reuseItems: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Documents")
    ScrollMarker { flickable: grid }

    Keys.onReturnPressed: if (currentIndex >= 0) itemTapped(currentIndex)
    Keys.onEnterPressed: if (currentIndex >= 0) itemTapped(currentIndex)

    delegate: ItemCell {
        id: delegateCell
        required property ItemCellViewModel cell
        objectName: "cell_" + (cell ? cell.name : "")
        cellViewModel: cell
        width: grid.cellWidth
        height: grid.rowHeight
        isGrid: true
        isEditing: grid.isEditing
        isSelected: !!cell && !!grid.selectedSet[String(cell.url)]
        isHighlighted: grid.activeFocus && GridView.isCurrentItem
        presenter: grid.presenter
        onTapped: { grid.currentIndex = index; grid.itemTapped(index) }
        onMenuRequested: (x, y) => { if (grid.presenter) grid.presenter.openMenu(cell, delegateCell, x, y) }

        GridItem {
            anchors.fill: parent
            cellViewModel: delegateCell.cellViewModel
            isEditing: delegateCell.isEditing
            isSelected: delegateCell.isSelected
            isHighlighted: delegateCell.isHighlighted || delegateCell.hovered
        }
    }

    // The entry takes the place after the last cell: in the last row when it has room, else in
    // a new row.
    footer: Item {
        readonly property int column: grid.count % grid.columns
        width: grid.cellWidth * grid.columns
        height: grid.showsRecentlyDeleted && column === 0 ? grid.cellHeight : 0
        visible: grid.showsRecentlyDeleted
        RecentlyDeletedGridItem {
            x: parent.column * grid.cellWidth
            y: parent.column === 0 ? 0 : -grid.cellHeight
            width: grid.cellWidth
            height: grid.rowHeight
            count: grid.recentlyDeletedCount
            onClicked: grid.recentlyDeletedRequested()
        }
    }
}
