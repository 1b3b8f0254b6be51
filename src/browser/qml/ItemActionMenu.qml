import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser

// The action menu of an item: "Share", "Duplicate", "Rename", "Move...", and the destructive
// "Delete" last. chosen(action) names the entry: share, duplicate, rename, move or delete.
Menu {
    id: menu
    objectName: "itemActionMenu"

    signal chosen(string action)

    modal: true
    dim: false
    padding: 6
    width: 230

    background: Rectangle {
        implicitWidth: 230
        radius: 14
        color: Theme.card
        border.color: Theme.separator
        border.width: 1
    }

    delegate: MenuItem {
        id: entry
        // The entries' actions carry a symbol and whether they are destructive.
        readonly property bool destructive: entry.action && entry.action.destructive === true // qmllint disable type
        implicitHeight: 44
        leftPadding: 14
        rightPadding: 14
        Accessible.name: text
        background: Rectangle {
            radius: 9
            color: entry.highlighted ? (entry.destructive ? Qt.rgba(Theme.destructive.r, Theme.destructive.g, Theme.destructive.b, 0.12) : Theme.fill) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 10
            Label {
                Layout.fillWidth: true
                text: entry.text
                font.pixelSize: 16
                color: entry.destructive ? Theme.destructive : Theme.label
            }
            Symbol {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: entry.action ? entry.action.symbol : "" // qmllint disable type
                color: entry.destructive ? Theme.destructive : Theme.label
                lineWidth: 1.6
            }
        }
    }

    component Entry: Action {
        property string symbol
        property string key
        property bool destructive: false
    }

    Entry { objectName: "menuShare"; key: "share"; text: qsTr("Share"); symbol: "square.and.arrow.up"; onTriggered: menu.chosen("share") }
    Entry { objectName: "menuDuplicate"; key: "duplicate"; text: qsTr("Duplicate"); symbol: "plus.square.on.square"; onTriggered: menu.chosen("duplicate") }
    Entry { objectName: "menuRename"; key: "rename"; text: qsTr("Rename"); symbol: "pencil"; onTriggered: menu.chosen("rename") }
    Entry { objectName: "menuMove"; key: "move"; text: qsTr("Move..."); symbol: "folder"; onTriggered: menu.chosen("move") }
    MenuSeparator {
        contentItem: Rectangle { implicitHeight: 1; color: Theme.separator }
    }
    Entry { objectName: "menuDelete"; key: "delete"; text: qsTr("Delete"); symbol: "trash"; destructive: true; onTriggered: menu.chosen("delete") }
}
