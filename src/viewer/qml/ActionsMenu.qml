import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Viewer

// The actions menu of the default layout: share, save a copy, rename, move; print; delete (in
// red). An entry asks for its tool and performs it at once.
Menu {
    id: menu
    objectName: "viewerActionsMenu"

    property PDFViewModel viewModel

    function choose(tool: int) {
        const vm = viewModel
        close()
        if (!vm)
            return
        vm.requestTool(tool)
        vm.applyRequestedTool()
    }

    Instantiator {
        model: menu.viewModel ? menu.viewModel.actionsMenuModel : null
        delegate: MenuItem {
            id: entry
            required property var model
            objectName: "actionsMenuEntry" + model.tool
            text: model.title
            Accessible.name: model.title
            onTriggered: menu.choose(model.tool)
            // A line above the first entry of each group after the first.
            Rectangle {
                visible: entry.model.startsSection
                width: parent.width
                height: 1
                color: Theme.separator
            }
            contentItem: Row {
                spacing: 10
                leftPadding: 4
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.model.symbol
                    color: entry.model.isDestructive ? Theme.destructive : Theme.label
                    width: 20
                    height: 20
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    color: entry.model.isDestructive ? Theme.destructive : Theme.label
                    font.pixelSize: 16
                }
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
