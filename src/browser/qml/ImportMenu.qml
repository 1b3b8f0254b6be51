import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser

// The menu of the Import control (ImportButton): "Photo Library" and "Files". Loaded with its
// first request, not with the screen.
Menu {
    id: menu

    // The ImportButton the menu belongs to.
    required property ImportButton button

    parent: button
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
        onTriggered: menu.button.photoLibraryChosen()
    }
    Entry {
        objectName: "filesEntry"
        text: qsTr("Files")
        symbol: "folder"
        onTriggered: menu.button.filesChosen()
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
}
