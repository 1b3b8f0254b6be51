import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Viewer

// The viewer's title. With no tool active: a button, the pencil and the document's name, that
// asks to rename the document; with a tool active: the tool's title as plain text. Either way one
// line, cut at the end, at most maximumWidth wide.
Item {
    id: titleView

    property PDFViewModel viewModel
    property real maximumWidth: 200
    readonly property bool hasTool: viewModel !== null && viewModel.currentTool >= 0

    implicitWidth: Math.min(maximumWidth, hasTool ? toolTitle.implicitWidth : renameRow.implicitWidth + 8)
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight

    Tappable {
        id: renameButton
        objectName: "viewerTitleButton"
        anchors.fill: parent
        visible: !titleView.hasTool
        text: titleView.viewModel ? titleView.viewModel.title : ""
        Accessible.name: qsTr("Rename %1").arg(text)
        onClicked: titleView.viewModel.requestRename()
        Row {
            id: renameRow
            anchors.centerIn: parent
            spacing: 4
            Symbol {
                id: pencil
                anchors.verticalCenter: parent.verticalCenter
                name: "pencil"
                width: 18
                height: 18
            }
            Label {
                id: nameLabel
                objectName: "viewerTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, titleView.maximumWidth - 8 - pencil.width - renameRow.spacing)
                text: renameButton.text
                color: Theme.accent
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Label {
        id: toolTitle
        objectName: "viewerToolTitle"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, titleView.maximumWidth)
        visible: titleView.hasTool
        text: titleView.viewModel ? titleView.viewModel.currentToolTitle : ""
        color: Theme.label
        font.pixelSize: 17
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
    }
}
