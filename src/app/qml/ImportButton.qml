import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sheaf

// The Import control of the bottom bar: a prominent "Import" button whose menu offers
// "Photo Library" and "Files".
AbstractButton {
    id: button
    objectName: "importButton"

    readonly property alias menu: menu

    signal photoLibraryChosen()
    signal filesChosen()

    text: qsTr("Import")
    implicitHeight: 46
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: 22
    rightPadding: 24
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    onClicked: menu.visible ? menu.close() : menu.open()

    background: Rectangle {
        radius: height / 2
        color: button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.label
        scale: button.down ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    contentItem: RowLayout {
        spacing: 8
        Symbol {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "square.and.arrow.down"
            color: Theme.onAccent
            lineWidth: 2
        }
        Label {
            text: button.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.onAccent
        }
    }

    component Entry: MenuItem {
        id: entry
        property string symbol
        implicitHeight: 46
        leftPadding: 14
        rightPadding: 14
        Accessible.name: text
        background: Rectangle { radius: 9; color: entry.highlighted ? Theme.fill : "transparent" }
        contentItem: RowLayout {
            spacing: 10
            Label {
                Layout.fillWidth: true
                text: entry.text
                font.pixelSize: 16
                color: Theme.label
            }
            Symbol {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: entry.symbol
                color: Theme.label
                lineWidth: 1.6
            }
        }
    }

    Menu {
        id: menu
        objectName: "importMenu"
        width: 220
        padding: 6
        x: (button.width - width) / 2
        y: -height - 8
        background: Rectangle {
            radius: 14
            color: Theme.card
            border.color: Theme.separator
        }
        Entry {
            objectName: "photoLibraryEntry"
            text: qsTr("Photo Library")
            symbol: "photo"
            onTriggered: button.photoLibraryChosen()
        }
        Entry {
            objectName: "filesEntry"
            text: qsTr("Files")
            symbol: "folder"
            onTriggered: button.filesChosen()
        }
    }
}
