import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Sheaf.Ui
import Sheaf.Signatures

// The signature chooser: a screen titled "Signature" listing the stored signatures as pictures
// (drawn off the main thread by the view-model), a last row "New signature" that pushes the
// capture screen, an Edit button for deleting rows (a row also deletes by swiping it to the left,
// or with the Delete key), and a Cancel button (an "xmark") that asks the host to close the
// chooser. Tapping a row chooses its signature: the view-model hands it to the viewer, and
// chosen(id) tells the host. The library is reloaded each time the chooser is shown. A failed
// delete shows the alert.
FocusScope {
    id: chooser
    objectName: "signatureView"

    property SignatureViewModel viewModel
    // The viewer's classic toolbar layout: taller rows and the classic capture screen.
    property bool classic: false
    // Set by a navigation stack that shows the chooser (the tools menu's).
    property Item navigationStack: null
    property int stackIndex: 0

    readonly property alias listView: list
    readonly property alias stack: stack
    // The capture screen while it is pushed.
    readonly property NewSignatureView captureScreen: stack.depth > 1 ? stack.currentItem as NewSignatureView : null
    readonly property bool editing: list.editing
    readonly property alias alertView: deleteAlert

    signal chosen(string id)
    signal dismissRequested()

    function reload() {
        if (viewModel)
            viewModel.reload()
    }

    Component.onCompleted: reload()
    onVisibleChanged: {
        if (visible)
            reload()
    }
    onViewModelChanged: reload()

    Connections {
        target: chooser.viewModel
        ignoreUnknownSignals: true

        function onNewSignatureShowingChanged() {
            if (chooser.viewModel.isNewSignatureShowing) {
                if (stack.depth === 1)
                    stack.push(captureComponent, { viewModel: chooser.viewModel.newSignature })
            } else if (stack.depth > 1) {
                stack.pop()
            }
        }
        function onAlertStyleChanged() {
            if (chooser.viewModel.hasAlert && !deleteAlert.opened)
                deleteAlert.open()
        }
    }

    Component {
        id: captureComponent

        NewSignatureView {
            classic: chooser.classic
            onCloseRequested: {
                if (chooser.viewModel)
                    chooser.viewModel.isNewSignatureShowing = false
            }
        }
    }

    NavigationStack {
        id: stack
        anchors.fill: parent
        focus: true
        initialItem: listScreen
    }

    FocusScope {
        id: listScreen
        objectName: "signatureList"

        Keys.onEscapePressed: {
            if (list.editing)
                list.editing = false
            else
                chooser.dismissRequested()
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.background
        }

        Item {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            height: 56

            BarButton {
                objectName: "signatureCancel"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cancel")
                symbol: "xmark"
                tint: Theme.label
                onClicked: chooser.dismissRequested()
            }
            Label {
                objectName: "signatureTitle"
                anchors.centerIn: parent
                text: qsTr("Signature")
                color: Theme.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AbstractButton {
                id: editButton
                objectName: "signatureEdit"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: chooser.viewModel !== null && chooser.viewModel.count > 0
                text: list.editing ? qsTr("Done") : qsTr("Edit")
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                padding: 8
                background: null
                contentItem: Label {
                    text: editButton.text
                    color: Theme.accent
                    opacity: editButton.pressed ? 0.6 : 1
                    font.pixelSize: 17
                    font.weight: list.editing ? Font.DemiBold : Font.Normal
                    font.underline: editButton.visualFocus
                }
                onClicked: list.editing = !list.editing
            }
        }

        ListView {
            id: list
            objectName: "signatureRows"

            // Rows show a delete button while true.
            property bool editing: false
            readonly property real rowHeight: Math.max(chooser.classic ? 68 : 44, 112 + 16)

            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: chooser.viewModel ? chooser.viewModel.signatures : null
            ScrollBar.vertical: ScrollBar {}

            // The pictures are drawn for the rows' picture box at the screen's pixel ratio.
            readonly property size pictureBox: Qt.size(Math.max(1, width - 2 * 20), 112)
            onPictureBoxChanged: list.applyPictureBox()
            Component.onCompleted: list.applyPictureBox()
            function applyPictureBox() {
                if (!chooser.viewModel || width <= 0)
                    return
                chooser.viewModel.pixelRatio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                chooser.viewModel.pictureBox = list.pictureBox
            }
            Connections {
                target: chooser
                function onViewModelChanged() {
                    list.applyPictureBox()
                }
            }

            Keys.onDeletePressed: {
                if (chooser.viewModel && currentIndex >= 0 && currentIndex < count)
                    chooser.viewModel.deleteRow(currentIndex)
            }

            delegate: SwipeDelegate {
                id: row
                objectName: "signatureRow" + index

                required property int index
                required property string signatureId
                required property var picture
                required property bool hasPicture

                width: ListView.view.width
                height: list.rowHeight
                padding: 0
                leftPadding: 20
                rightPadding: 20
                text: qsTr("Signature %1").arg(index + 1)
                Accessible.name: text
                swipe.enabled: !list.editing

                background: Rectangle {
                    color: row.pressed || row.ListView.isCurrentItem && row.visualFocus ? Theme.fill : Theme.card
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 20
                        height: 1
                        color: Theme.separator
                    }
                }

                contentItem: Item {
                    AbstractButton {
                        id: deleteMark
                        objectName: "signatureRowDelete"
                        visible: list.editing
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        text: qsTr("Delete")
                        Accessible.name: text
                        focusPolicy: Qt.NoFocus
                        background: Rectangle {
                            radius: 13
                            color: Theme.destructive
                            opacity: deleteMark.pressed ? 0.7 : 1
                        }
                        contentItem: Item {
                            Rectangle {
                                anchors.centerIn: parent
                                width: 12
                                height: 2
                                color: "white"
                            }
                        }
                        onClicked: chooser.viewModel.deleteRow(row.index)
                    }
                    SignatureImage {
                        objectName: "signaturePicture"
                        anchors.left: list.editing ? deleteMark.right : parent.left
                        anchors.leftMargin: list.editing ? 18 : 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: Math.min(112, parent.height)
                        picture: row.picture
                    }
                    ActivitySpinner {
                        anchors.centerIn: parent
                        visible: !row.hasPicture
                    }
                }

                swipe.right: AbstractButton {
                    id: swipeDelete
                    objectName: "signatureRowSwipeDelete"
                    width: 88
                    height: row.height
                    anchors.right: parent.right
                    text: qsTr("Delete")
                    Accessible.name: text
                    focusPolicy: Qt.NoFocus
                    background: Rectangle {
                        color: Theme.destructive
                        opacity: swipeDelete.pressed ? 0.8 : 1
                    }
                    contentItem: Label {
                        text: swipeDelete.text
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: chooser.viewModel.deleteRow(row.index)
                }

                onClicked: {
                    if (list.editing || !chooser.viewModel)
                        return
                    chooser.viewModel.select(row.index)
                    chooser.chosen(row.signatureId)
                }
                Keys.onReturnPressed: clicked()
            }

            // The last row: a new signature.
            footer: ItemDelegate {
                id: newRow
                objectName: "newSignatureRow"
                width: ListView.view.width
                height: chooser.classic ? 68 : 44
                leftPadding: 20
                rightPadding: 20
                text: qsTr("New signature")
                Accessible.name: text
                focusPolicy: Qt.StrongFocus
                background: Rectangle {
                    color: newRow.pressed ? Theme.fill : Theme.card
                }
                contentItem: Row {
                    spacing: 10
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "plus"
                        color: Theme.accent
                        lineWidth: 2
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: newRow.text
                        color: Theme.accent
                        font.pixelSize: 17
                    }
                }
                onClicked: {
                    if (chooser.viewModel)
                        chooser.viewModel.showNewSignature()
                }
            }
        }
    }

    SheafAlert {
        id: deleteAlert
        title: chooser.viewModel && chooser.viewModel.hasAlert ? chooser.viewModel.alert.title : ""
        message: chooser.viewModel && chooser.viewModel.hasAlert ? chooser.viewModel.alert.message : ""
        buttonTitles: chooser.viewModel && chooser.viewModel.hasAlert ? chooser.viewModel.alert.buttonTitles : []
        buttonRoles: chooser.viewModel && chooser.viewModel.hasAlert ? chooser.viewModel.alert.buttonRoles : []
        onClosed: {
            if (chooser.viewModel)
                chooser.viewModel.dismissAlert()
        }
    }
}
