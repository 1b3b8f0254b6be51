import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Signatures

// The capture screen: the signing box (the canvas, a line near its lower edge with "Sign inside
// the box" under it), "Clear Signature" below it, and a bar with the back button, the title, the
// undo of the last stroke and the confirm button (a check mark, or "Add" in the classic layout).
// Confirming stores the drawing through the view-model; the screen asks to close (closeRequested)
// once the view-model says so, or on its back button. A failed save shows the alert and the
// screen stays with its drawing.
FocusScope {
    id: screen
    objectName: "newSignatureView"

    property NewSignatureViewModel viewModel
    // The viewer's classic toolbar layout: the classic title and a text confirm button.
    property bool classic: false
    // Shows the back button (the screen is pushed over the chooser).
    property bool showsBackButton: true
    // Set by the navigation stack that shows the screen.
    property Item navigationStack: null
    property int stackIndex: 0

    readonly property alias canvasView: canvasView
    readonly property alias alertView: saveAlert

    signal closeRequested()

    Keys.onEscapePressed: screen.closeRequested()
    Keys.onReturnPressed: confirmButton.clicked()
    Keys.onEnterPressed: confirmButton.clicked()

    Keys.onPressed: event => {
        if (event.matches(StandardKey.Undo)) {
            undoButton.clicked()
            event.accepted = true
        }
    }

    Connections {
        target: screen.viewModel
        ignoreUnknownSignals: true

        function onShouldDismissChanged() {
            if (screen.viewModel.shouldDismiss)
                screen.closeRequested()
        }
        function onAlertStyleChanged() {
            if (screen.viewModel.hasAlert && !saveAlert.opened)
                saveAlert.open()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The bar: back, title, undo and confirm.
    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 56

        BarButton {
            objectName: "newSignatureBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: screen.showsBackButton
            text: qsTr("Back")
            symbol: "chevron.left"
            onClicked: screen.closeRequested()
        }

        Label {
            objectName: "newSignatureTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 100
            horizontalAlignment: Text.AlignHCenter
            // A long title shrinks a little before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 13
            elide: Text.ElideRight
            text: screen.viewModel ? (screen.classic ? screen.viewModel.classicTitle : screen.viewModel.title) : ""
            color: Theme.label
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Tappable {
                id: undoButton
                objectName: "newSignatureUndo"
                width: 40
                height: 40
                text: qsTr("Undo")
                enabled: screen.viewModel !== null && screen.viewModel.canvas.canUndo
                opacity: enabled ? 1 : 0.4
                onClicked: {
                    if (screen.viewModel)
                        screen.viewModel.canvas.undo()
                }

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: undoButton.down ? Theme.separator : Theme.fill
                    border.width: undoButton.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
                Symbol {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: "arrow.uturn.backward"
                    color: Theme.accent
                }
                HoverTip {
                    shown: undoButton.hovered
                    text: undoButton.text
                }
            }

            // The confirm button: a check mark in the accent colour, or the text "Add".
            Tappable {
                id: confirmButton
                objectName: "newSignatureConfirm"
                width: screen.classic ? addLabel.implicitWidth + 24 : 40
                height: 40
                text: screen.classic ? qsTr("Add") : qsTr("Done")
                onClicked: {
                    if (screen.viewModel)
                        screen.viewModel.confirm()
                }

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    visible: !screen.classic
                    color: Theme.accent
                    opacity: confirmButton.down ? 0.8 : 1
                    border.width: confirmButton.visualFocus ? 2 : 0
                    border.color: Theme.label
                }
                Symbol {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: !screen.classic
                    name: "checkmark"
                    color: Theme.onAccent
                    lineWidth: 2.2
                }
                Label {
                    id: addLabel
                    anchors.centerIn: parent
                    visible: screen.classic
                    text: qsTr("Add")
                    color: Theme.accent
                    opacity: confirmButton.down ? 0.6 : 1
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    font.underline: confirmButton.visualFocus
                }
                HoverTip {
                    shown: confirmButton.hovered && !screen.classic
                    text: confirmButton.text
                }
            }
        }
    }

    Column {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 32
        spacing: 32

        // The signing box.
        Rectangle {
            id: box
            objectName: "signingBox"
            width: parent.width
            height: 187
            radius: 12
            color: Theme.secondaryBackground
            border.width: 1
            border.color: Theme.separator
            clip: true

            // The line to sign on, with the hint under it.
            Rectangle {
                id: signLine
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                y: parent.height - hint.height - 10 - height
                height: 1
                color: Theme.secondaryLabel
            }
            Label {
                id: hint
                objectName: "signatureHint"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: signLine.bottom
                padding: 5
                text: qsTr("Sign inside the box")
                color: Theme.secondaryLabel
                font.pixelSize: 13
            }

            CanvasView {
                id: canvasView
                anchors.fill: parent
                cornerRadius: box.radius
                canvas: screen.viewModel ? screen.viewModel.canvas : null
            }
        }

        AbstractButton {
            id: clearButton
            objectName: "clearSignature"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Clear Signature")
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            padding: 8
            contentItem: Label {
                text: clearButton.text
                color: Theme.accent
                opacity: clearButton.pressed ? 0.6 : 1
                font.pixelSize: 17
                font.underline: clearButton.visualFocus
            }
            background: null
            onClicked: {
                if (screen.viewModel)
                    screen.viewModel.canvas.clear()
            }
        }
    }

    SheafAlert {
        id: saveAlert
        title: screen.viewModel && screen.viewModel.hasAlert ? screen.viewModel.alert.title : ""
        message: screen.viewModel && screen.viewModel.hasAlert ? screen.viewModel.alert.message : ""
        buttonTitles: screen.viewModel && screen.viewModel.hasAlert ? screen.viewModel.alert.buttonTitles : []
        buttonRoles: screen.viewModel && screen.viewModel.hasAlert ? screen.viewModel.alert.buttonRoles : []
        onClosed: {
            if (screen.viewModel)
                screen.viewModel.dismissAlert()
        }
    }
}
