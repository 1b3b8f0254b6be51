import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The list body of a browser screen: the cells as one inset group of rows, then the Recently
// deleted entry when the screen offers it.
ListView {
    id: list
    objectName: "documentsList"

    property ItemCellPresenter presenter: null
    property bool isEditing: false
    property var selectedSet: ({})
    property bool showsRecentlyDeleted: false
    property int recentlyDeletedCount: 0

    // The number of rows once the model's change is complete. The view's own count is worked out
    // later and not told again when a change leaves it as it was (a rename that moves a row), so
    // the last row is found against the model's count.
    readonly property int rowCount: (model as ItemListModel) ? (model as ItemListModel).count : count

    signal itemTapped(int index)
    signal recentlyDeletedRequested()

    clip: true
    topMargin: 8
    bottomMargin: 24
    // A readable column on wide windows.
    leftMargin: Math.max(16, (width - 860) / 2)
    rightMargin: leftMargin
    // The rows move with the margin at once as the width changes (the view would keep them where
    // the old margin put them).
    onLeftMarginChanged: contentX = -leftMargin
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    currentIndex: -1
    // Reached from the keyboard, the view has an item in focus at once (Delete and F2 act on it).
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
    highlightFollowsCurrentItem: false
    activeFocusOnTab: true
    // Rows ahead of the visible ones (the toolkit's usual amount); made once the launch's first
    // frame is out.
    cacheBuffer: LaunchState.isFirstFrameShown ? 320 : 0
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Documents")
    ScrollMarker { flickable: list }

    Keys.onReturnPressed: if (currentIndex >= 0) itemTapped(currentIndex)
    Keys.onEnterPressed: if (currentIndex >= 0) itemTapped(currentIndex)

    delegate: ItemCell {
        id: delegateCell
        required property ItemCellViewModel cell
        objectName: "cell_" + (cell ? cell.name : "")
        cellViewModel: cell
        width: ListView.view.width - list.leftMargin - list.rightMargin
        isGrid: false
        isEditing: list.isEditing
        isSelected: !!cell && !!list.selectedSet[String(cell.url)]
        isHighlighted: list.activeFocus && ListView.isCurrentItem
        isFirst: index === 0
        isLast: index === list.rowCount - 1
        presenter: list.presenter
        onTapped: { list.currentIndex = index; list.itemTapped(index) }
        onMenuRequested: (x, y) => { if (list.presenter) list.presenter.openMenu(cell, delegateCell, x, y) }

        ListItem {
            width: parent.width
            cellViewModel: delegateCell.cellViewModel
            isEditing: delegateCell.isEditing
            isSelected: delegateCell.isSelected
            isHighlighted: delegateCell.isHighlighted
            isFirst: delegateCell.isFirst
            isLast: delegateCell.isLast
            opacity: delegateCell.hovered ? 0.92 : 1
        }
    }

    footer: Item {
        width: ListView.view ? ListView.view.width - list.leftMargin - list.rightMargin : 0
        height: list.showsRecentlyDeleted ? entry.height + 28 : 0
        visible: list.showsRecentlyDeleted
        RecentlyDeletedRow {
            id: entry
            y: 28
            width: parent.width
            count: list.recentlyDeletedCount
            onClicked: list.recentlyDeletedRequested()
        }
    }
}
