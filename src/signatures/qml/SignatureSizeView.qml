import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui

// The content of the size sheet shown while a placed signature is selected: the title
// "Signature", "Cancel" at the leading side (or, when showsCloseButton, a close button) and a bold
// "Save" at the trailing side, the size row, and "Delete Signature". The host binds value and the
// range to the viewer's signature size and writes back each moved(value); "Cancel", the close
// button and "Delete Signature" send deleteRequested(), "Save" sends saveRequested().
FocusScope {
    id: sizeView
    objectName: "signatureSizeView"

    property real value
    property real minValue: 0
    property real maxValue: 1
    property bool showsCloseButton: false

    readonly property alias sizeSlider: sizeSlider

    signal moved(real value)
    signal deleteRequested()
    signal saveRequested()

    implicitWidth: 390
    implicitHeight: column.implicitHeight + 24

    Keys.onEscapePressed: sizeView.deleteRequested()
    Keys.onReturnPressed: sizeView.saveRequested()
    Keys.onEnterPressed: sizeView.saveRequested()

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        Item {
            width: parent.width
            height: 52

            AbstractButton {
                id: cancelButton
                objectName: "signatureSizeCancel"
                visible: !sizeView.showsCloseButton
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cancel")
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                padding: 6
                background: null
                contentItem: Label {
                    text: cancelButton.text
                    color: Theme.accent
                    opacity: cancelButton.pressed ? 0.6 : 1
                    font.pixelSize: 17
                    font.underline: cancelButton.visualFocus
                }
                onClicked: sizeView.deleteRequested()
            }
            BarButton {
                objectName: "signatureSizeClose"
                visible: sizeView.showsCloseButton
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Close")
                symbol: "xmark"
                tint: Theme.label
                onClicked: sizeView.deleteRequested()
            }
            Label {
                objectName: "signatureSizeTitle"
                anchors.centerIn: parent
                text: qsTr("Signature")
                color: Theme.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AbstractButton {
                id: saveButton
                objectName: "signatureSizeSave"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Save")
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                padding: 6
                background: null
                contentItem: Label {
                    text: saveButton.text
                    color: Theme.accent
                    opacity: saveButton.pressed ? 0.6 : 1
                    font.pixelSize: 17
                    font.bold: true
                    font.underline: saveButton.visualFocus
                }
                onClicked: sizeView.saveRequested()
            }
        }

        SignatureSizeSlider {
            id: sizeSlider
            width: parent.width
            value: sizeView.value
            minValue: sizeView.minValue
            maxValue: sizeView.maxValue
            focus: true
            onMoved: value => sizeView.moved(value)
        }

        AbstractButton {
            id: deleteButton
            objectName: "signatureSizeDelete"
            width: parent.width
            height: 48
            text: qsTr("Delete Signature")
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            background: Rectangle {
                radius: 8
                color: Theme.fill
                opacity: deleteButton.pressed ? 0.7 : 1
                border.width: deleteButton.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "trash"
                        color: Theme.destructive
                        lineWidth: 1.8
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: deleteButton.text
                        color: Theme.destructive
                        font.pixelSize: 17
                    }
                }
            }
            onClicked: sizeView.deleteRequested()
        }
    }
}
