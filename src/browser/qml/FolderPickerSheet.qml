import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser

// The folder picker sheet over a Move/CopyToFolderSelectionListViewModel: the folder tree of the
// library (branches open in place, folders that cannot be chosen are disabled, a check mark on
// the chosen one), a "New folder" row under every folder that asks for a name, and the confirm
// button ("Move to Invoices", "Copy Invoices") while a folder is chosen. A failure shows an alert;
// success closes the sheet. It closes through its own controls (the close button, Escape) or
// after a successful confirmation, never by a press outside it.
Popup {
    id: sheet
    objectName: "folderPickerSheet"

    property FolderSelectionListViewModel viewModel

    // The new-folder prompt and the alert, for tests and for screens that need them.
    readonly property alias folderPrompt: prompt
    readonly property alias alertView: sheetAlert
    readonly property alias treeView: tree

    readonly property bool isWide: parent ? WindowSize.isTabletSized(parent.width, parent.height) : false

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    // How far the sheet sits below its place: animated as it comes and goes.
    property real slide: 0

    width: parent ? (isWide ? Math.min(560, parent.width - 64) : parent.width) : 390
    height: parent ? (isWide ? Math.min(720, parent.height - 80) : parent.height - 12) : 700
    x: parent ? (parent.width - width) / 2 : 0
    y: (parent ? (isWide ? (parent.height - height) / 2 : parent.height - height) : 0) + slide

    onAboutToShow: {
        if (viewModel && viewModel.shouldDismiss)
            Qt.callLater(sheet.close) // qmllint disable type
    }

    Connections {
        target: sheet.viewModel
        ignoreUnknownSignals: true

        function onShouldDismissChanged() {
            if (sheet.viewModel.shouldDismiss)
                sheet.close()
        }
        function onIsShowingFolderCreationAlertChanged() {
            // Also while the last prompt is still fading out.
            if (sheet.viewModel.isShowingFolderCreationAlert && !prompt.opened)
                prompt.open()
        }
        function onAlertStyleChanged() {
            if (sheet.viewModel.hasAlert && !sheetAlert.opened)
                sheetAlert.open()
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    enter: Transition {
        NumberAnimation {
            property: "slide"
            from: sheet.parent ? sheet.parent.height : 800
            to: 0
            duration: 280
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "slide"
            from: 0
            to: sheet.parent ? sheet.parent.height : 800
            duration: 220
            easing.type: Easing.InCubic
        }
    }

    background: Rectangle {
        color: Theme.background
        radius: sheet.isWide ? 20 : 16
        // Square bottom corners on phones, where the sheet meets the screen's edge.
        Rectangle {
            visible: !sheet.isWide
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.viewModel ? sheet.viewModel.title : ""

        Keys.onReturnPressed: {
            if (confirmButton.visible)
                confirmButton.clicked()
        }

        // The grabber shows the sheet's top edge on phones.
        Rectangle {
            visible: !sheet.isWide
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            width: 36
            height: 5
            radius: 2.5
            color: Theme.separator
        }

        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: sheet.isWide ? 0 : 8
            height: 56

            RoundButton {
                id: closeButton
                objectName: "folderPickerClose"
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                Accessible.name: qsTr("Cancel")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTr("Cancel")
                background: Rectangle {
                    radius: width / 2
                    color: Theme.fill
                    opacity: closeButton.pressed ? 0.7 : 1
                }
                contentItem: Symbol {
                    name: "xmark"
                    color: Theme.label
                    lineWidth: 2.2
                }
                onClicked: sheet.close()
            }

            Label {
                objectName: "folderPickerTitle"
                anchors.centerIn: parent
                width: parent.width - 2 * 70
                text: sheet.viewModel ? sheet.viewModel.title : ""
                color: Theme.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }

        TreeView {
            id: tree
            objectName: "folderTree"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.topMargin: 4
            clip: true
            model: sheet.viewModel ? sheet.viewModel.tree : null
            boundsBehavior: Flickable.StopAtBounds
            // Room below the last row for the confirm bar.
            bottomMargin: confirmBar.height
            columnWidthProvider: function () {
                return tree.width
            }
            onWidthChanged: forceLayout()
            ScrollBar.vertical: ScrollBar {}

            // Keep open branches open across a rebuild of the tree (a new folder).
            property var openIds: []
            Connections {
                target: tree.model
                ignoreUnknownSignals: true
                function onModelAboutToBeReset() {
                    const ids = []
                    for (let row = 0; row < tree.rows; ++row) {
                        if (tree.isExpanded(row))
                            ids.push(tree.model.keyAt(tree.modelIndex(Qt.point(0, row))))
                    }
                    tree.openIds = ids
                }
                function onModelReset() {
                    Qt.callLater(tree.reopen) // qmllint disable type
                }
            }
            function reopen() {
                for (const id of openIds) {
                    const index = tree.model.indexOfKey(id)
                    if (!index.valid)
                        continue
                    tree.expandToIndex(index)
                    const row = tree.cellAtIndex(index).y
                    if (row >= 0)
                        tree.expand(row)
                }
                openIds = []
            }

            delegate: FolderPickerRow {
                sheetViewModel: sheet.viewModel
            }
        }

        // The confirm bar, pinned to the bottom edge over a soft fade of the list.
        Item {
            id: confirmBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: confirmButton.visible ? 52 + (sheet.isWide ? 32 : 24) + 24 : 0

            Rectangle {
                anchors.fill: parent
                visible: confirmButton.visible
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0)
                    }
                    GradientStop {
                        position: 0.45
                        color: Theme.background
                    }
                }
            }

            AbstractButton {
                id: confirmButton
                objectName: "folderPickerConfirm"
                readonly property string title: sheet.viewModel ? sheet.viewModel.confirmTitle : ""
                visible: title !== ""
                enabled: visible
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: sheet.isWide ? 32 : 24
                width: sheet.isWide ? 360 : parent.width - 32
                height: 52
                text: title
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text

                background: Rectangle {
                    radius: height / 2
                    color: Theme.accent
                    opacity: confirmButton.pressed ? 0.8 : 1
                    border.width: confirmButton.visualFocus ? 2 : 0
                    border.color: Theme.label
                    // A glassy highlight along the top edge.
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        gradient: Gradient {
                            GradientStop {
                                position: 0
                                color: Qt.rgba(1, 1, 1, 0.18)
                            }
                            GradientStop {
                                position: 0.5
                                color: Qt.rgba(1, 1, 1, 0)
                            }
                        }
                    }
                }
                contentItem: Label {
                    leftPadding: 16
                    rightPadding: 16
                    text: confirmButton.text
                    color: Theme.onAccent
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                onClicked: {
                    if (sheet.viewModel)
                        sheet.viewModel.confirmSelection()
                }
            }
        }
    }

    TextFieldPrompt {
        id: prompt
        title: qsTr("New folder")
        text: sheet.viewModel ? sheet.viewModel.lastStoredText : ""
        acceptTitle: qsTr("OK")
        cancelTitle: qsTr("Cancel")
        onAccepted: typed => {
            sheet.viewModel.isShowingFolderCreationAlert = false
            sheet.viewModel.createFolderNamed(typed)
        }
        onCancelled: sheet.viewModel.isShowingFolderCreationAlert = false
    }

    SheafAlert {
        id: sheetAlert
        title: sheet.viewModel ? sheet.viewModel.alert.title : ""
        message: sheet.viewModel ? sheet.viewModel.alert.message : ""
        buttonTitles: sheet.viewModel ? sheet.viewModel.alert.buttonTitles : []
        buttonRoles: sheet.viewModel ? sheet.viewModel.alert.buttonRoles : []
        onButtonPressed: index => {
            if (sheet.viewModel)
                sheet.viewModel.alert.triggerButton(index)
        }
        onClosed: {
            if (sheet.viewModel)
                sheet.viewModel.dismissAlert()
        }
    }
}
