import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Browser

// One row of the folder picker's tree: a disclosure control for a folder with folders inside,
// the folder's picture (or a symbol: "plus" for a "New folder" row), its name and count, and a
// check mark when it is the chosen folder. A tap chooses it (or asks for a new folder's name);
// a folder that cannot be chosen is disabled, though it still opens to show the folders inside.
Item {
    id: rowItem

    required property TreeView treeView
    required property bool isTreeNode
    required property bool expanded
    required property bool hasChildren
    required property int depth
    required property int row
    required property var model

    property FolderSelectionListViewModel sheetViewModel

    readonly property string itemName: model.name
    readonly property string subtitle: model.subtitle
    readonly property string imageName: model.imageName
    readonly property string iconName: model.iconName
    readonly property bool isSelected: model.isSelected
    readonly property bool isValid: model.isValid
    readonly property bool isNewFolderRow: iconName === "plus"
    readonly property real indent: 12 + depth * 22
    readonly property alias button: rowButton

    objectName: "folderRow:" + itemName
    implicitWidth: treeView ? treeView.width : 320
    implicitHeight: subtitle !== "" ? 62 : 52

    AbstractButton {
        id: rowButton
        objectName: "folderRowButton"
        anchors.fill: parent
        enabled: rowItem.isValid
        focusPolicy: Qt.NoFocus
        hoverEnabled: true

        Accessible.role: Accessible.Button
        Accessible.name: rowItem.itemName
        Accessible.description: rowItem.subtitle
        Accessible.checkable: true
        Accessible.checked: rowItem.isSelected

        onClicked: {
            if (rowItem.sheetViewModel)
                rowItem.sheetViewModel.selectItemAt(rowItem.treeView.modelIndex(Qt.point(0, rowItem.row)))
        }

        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            radius: 12
            color: rowItem.isSelected ? Theme.selection
                 : rowButton.pressed ? Theme.fill
                 : rowButton.hovered ? Qt.rgba(Theme.fill.r, Theme.fill.g, Theme.fill.b, 0.5)
                 : "transparent"
        }

        contentItem: Item {
            opacity: rowButton.enabled ? 1 : 0.38

            Item {
                id: icon
                x: rowItem.indent + 32
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 33

                Image {
                    anchors.fill: parent
                    visible: rowItem.imageName !== ""
                    source: rowItem.imageName !== "" ? UiSources.artwork(rowItem.imageName) : ""
                    sourceSize.width: 80
                    sourceSize.height: 66
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                Symbol {
                    visible: rowItem.imageName === ""
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    name: rowItem.iconName
                    color: rowItem.isNewFolderRow ? Theme.accent : Theme.folder
                    lineWidth: rowItem.isNewFolderRow ? 2.4 : 1.8
                }
            }

            Column {
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: check.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    width: parent.width
                    text: rowItem.itemName
                    color: rowItem.isNewFolderRow ? Theme.accent : Theme.label
                    font.pixelSize: 16
                    font.weight: rowItem.isNewFolderRow ? Font.Medium : Font.Normal
                    elide: Text.ElideRight
                }
                Label {
                    width: parent.width
                    visible: rowItem.subtitle !== ""
                    text: rowItem.subtitle
                    color: Theme.secondaryLabel
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }

            Symbol {
                id: check
                objectName: "folderRowCheckmark"
                anchors.right: parent.right
                anchors.rightMargin: 22
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                visible: rowItem.isSelected
                name: "checkmark"
                color: Theme.accent
                lineWidth: 2.6
            }

            Rectangle {
                anchors.left: icon.left
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.separator
                opacity: rowItem.isSelected ? 0 : 0.7
            }
        }
    }

    // Opens and closes the folders inside; a sibling of the row's button, so it works also where
    // the row itself cannot be chosen.
    AbstractButton {
        id: disclosure
        objectName: "folderRowDisclosure"
        x: rowItem.indent
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 40
        visible: rowItem.hasChildren
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: rowItem.expanded ? qsTr("Collapse %1").arg(rowItem.itemName) : qsTr("Expand %1").arg(rowItem.itemName)
        onClicked: rowItem.treeView.toggleExpanded(rowItem.row)

        contentItem: Item {
            Symbol {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "chevron.right"
                color: Theme.secondaryLabel
                lineWidth: 2.6
                rotation: rowItem.expanded ? 90 : 0
                Behavior on rotation {
                    NumberAnimation {
                        duration: 160
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
}
