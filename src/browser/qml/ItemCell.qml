import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// One listed item: the grid tile or the list row the view puts inside it. A tap goes to the
// screen (open, extract, or toggle the selection); a long press or a right click asks for the
// item's action menu. The rename prompt, the sheets and the alert that the item's view-model
// raises are shown by the screen's presenter, so they outlive the cell.
FocusScope {
    id: cell

    required property ItemCellViewModel cellViewModel
    required property int index
    property bool isGrid: false
    property bool isEditing: false
    property bool isSelected: false
    property bool isHighlighted: false
    property bool isFirst: false
    property bool isLast: false
    // Shows the presentations of the cell's view-model (an ItemCellPresenter).
    property ItemCellPresenter presenter: null

    signal tapped()
    signal menuRequested(real x, real y)

    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight

    Accessible.role: Accessible.Button
    // A reused or leaving delegate can be without its view-model for a moment.
    Accessible.name: cellViewModel ? cellViewModel.name : ""
    Accessible.description: !cellViewModel ? "" : cellViewModel.kind === 0
        ? qsTr("Folder") + ", " + cellViewModel.subtitle : cellViewModel.subtitle
    Accessible.selectable: isEditing
    Accessible.selected: isSelected
    Accessible.onPressAction: cell.tapped()

    // The tile or the row, declared by the view inside the cell.
    default property alias content: body.data
    // The pointer rests on the cell (for the tile's or row's hover look).
    readonly property bool hovered: hover.hovered

    Item {
        id: body
        anchors.fill: parent
        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        scale: tap.pressed ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }

    TapHandler {
        id: tap
        acceptedButtons: Qt.LeftButton
        onTapped: cell.tapped()
        onLongPressed: cell.menuRequested(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onTapped: (eventPoint) => cell.menuRequested(eventPoint.position.x, eventPoint.position.y)
    }

    function presentPending() {
        if (!presenter || !cellViewModel)
            return
        if (cellViewModel.isShowingAlertRename || cellViewModel.hasAlert || cellViewModel.currentSheet >= 0)
            presenter.present(cellViewModel)
    }

    Connections {
        target: cell.cellViewModel
        function onIsShowingAlertRenameChanged() { cell.presentPending() }
        function onAlertStyleChanged() { cell.presentPending() }
        function onCurrentSheetChanged() { cell.presentPending() }
    }
    Component.onCompleted: presentPending()
}
