import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser

// The menu of a browser screen's "ellipsis" button (PreferencesMenu): loaded with its first
// request, not with the screen.
Menu {
    id: menu

    // The PreferencesMenu button the menu belongs to.
    required property PreferencesMenu button

    parent: button
    objectName: "preferencesMenu"
    y: button.height + 6
    x: button.width - width
    width: 240
    padding: 6
    background: Rectangle {
        radius: 14
        color: Theme.card
        border.color: Theme.separator
    }

    Entry {
        objectName: "selectEntry"
        hidden: !menu.button.showsFolderEntries
        enabled: menu.button.canSelect
        text: qsTr("Select")
        symbol: "checkmark.circle"
        onTriggered: menu.button.selectRequested()
    }
    Entry {
        objectName: "newFolderEntry"
        hidden: !menu.button.showsFolderEntries
        text: qsTr("New folder")
        symbol: "folder.badge.plus"
        onTriggered: menu.button.newFolderRequested()
    }
    Separator { hidden: !menu.button.showsFolderEntries }
    Entry {
        objectName: "listEntry"
        text: qsTr("List")
        symbol: "list.bullet"
        chosen: !menu.button.isGrid
        onTriggered: menu.button.gridChosen(false)
    }
    Entry {
        objectName: "gridEntry"
        text: qsTr("Grid")
        symbol: "square.grid.2x2"
        chosen: menu.button.isGrid
        onTriggered: menu.button.gridChosen(true)
    }
    Separator {}
    Entry {
        objectName: "nameEntry"
        text: qsTr("Name")
        symbol: "textformat.abc"
        chosen: !menu.button.isSortedByDate
        onTriggered: menu.button.sortByDateChosen(false)
    }
    Entry {
        objectName: "dateEntry"
        text: qsTr("Date")
        symbol: "calendar"
        chosen: menu.button.isSortedByDate
        onTriggered: menu.button.sortByDateChosen(true)
    }

    component Entry: MenuItem {
        id: entry
        property string symbol
        property bool chosen: false
        // Left out of the menu (the folder entries on the Recently deleted screen).
        property bool hidden: false
        visible: !hidden
        implicitHeight: hidden ? 0 : 44
        leftPadding: 12
        rightPadding: 14
        Accessible.name: text
        Accessible.checkable: chosen
        Accessible.checked: chosen
        background: Rectangle {
            radius: 9
            color: entry.highlighted ? Theme.fill : "transparent"
        }
        contentItem: RowLayout {
            spacing: 8
            opacity: entry.enabled ? 1 : 0.4
            Item {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                Symbol {
                    anchors.fill: parent
                    visible: entry.chosen
                    name: "checkmark"
                    color: Theme.accent
                    lineWidth: 2.2
                }
            }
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
    component Separator: MenuSeparator {
        property bool hidden: false
        visible: !hidden
        implicitHeight: hidden ? 0 : 9
        topPadding: 4
        bottomPadding: 4
        contentItem: Rectangle { implicitHeight: 1; color: Theme.separator }
    }
}
