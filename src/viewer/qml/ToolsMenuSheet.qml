import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui
import Sheaf.Viewer

// The classic layout's tools menu, titled "Tools" with a Done button that closes it: underline and
// strikethrough; rename, move, save a copy and delete; share and print, in three groups. A row records its tool with the view-model, which
// closes the menu (or, for delete, shows the confirmation over it); the screen performs the tool
// once the menu has gone.
Popup {
    id: sheet
    objectName: "toolsMenuSheet"

    property PDFViewModel viewModel

    parent: T.Overlay.overlay
    modal: true
    focus: true
    width: parent ? Math.min(parent.width, 540) : 0
    // The handle (5), its gap (8), the title bar (44) and the rows, within the screen.
    height: parent ? Math.min(parent.height, topPadding + bottomPadding + 13 + 44 + rows.contentHeight) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 12
    bottomPadding: 24
    background: Rectangle {
        color: Theme.secondaryBackground
        radius: 12
    }

    contentItem: Column {
        spacing: 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 5
            radius: 2.5
            color: Theme.separator
        }
        Item { width: 1; height: 8 }
        Item {
            width: sheet.width
            height: 44
            Label {
                objectName: "toolsMenuTitle"
                anchors.centerIn: parent
                text: qsTr("Tools")
                color: Theme.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Tappable {
                objectName: "toolsMenuDone"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: doneLabel.implicitWidth + 16
                implicitHeight: 40
                text: qsTr("Done")
                Accessible.name: text
                onClicked: sheet.close()
                Label {
                    id: doneLabel
                    anchors.centerIn: parent
                    text: qsTr("Done")
                    color: Theme.accent
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
            }
        }
        ListView {
            id: rows
            objectName: "toolsMenuRows"
            width: sheet.width
            height: contentHeight
            interactive: false
            model: sheet.viewModel ? sheet.viewModel.toolsMenuModel : null
            delegate: Column {
                id: rowColumn
                required property var model
                width: sheet.width
                height: gap.height + 48
                // A gap before the first row of each group after the first.
                Item {
                    id: gap
                    width: 1
                    height: rowColumn.model.startsSection ? 16 : 0
                }
                Tappable {
                    objectName: "toolsMenuRow" + rowColumn.model.tool
                    width: parent.width
                    height: 48
                    text: rowColumn.model.title
                    Accessible.name: text
                    onClicked: sheet.viewModel.requestTool(rowColumn.model.tool)
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        radius: 10
                        color: parent.down ? Theme.separator : Theme.card
                    }
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: rowColumn.model.symbol
                            color: rowColumn.model.isDestructive ? Theme.destructive : Theme.accent
                            width: 22
                            height: 22
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: rowColumn.model.title
                            color: rowColumn.model.isDestructive ? Theme.destructive : Theme.label
                            font.pixelSize: 17
                        }
                    }
                }
            }
        }
    }
}
