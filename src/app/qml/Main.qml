import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: window
    visible: true
    width: 390
    height: 844
    title: "Sheaf"
    color: palette.window

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: qsTr("Documents")
            font.pixelSize: 17
            font.bold: true
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        model: libraryModel
        clip: true
        delegate: ItemDelegate {
            id: row
            required property string name
            required property string subtitle
            required property int kind
            width: ListView.view.width
            height: 64
            Accessible.name: name
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    text: row.name
                    font.pixelSize: 16
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    text: row.subtitle
                    font.pixelSize: 13
                    opacity: 0.6
                    visible: text.length > 0
                    Layout.fillWidth: true
                }
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: qsTr("No documents yet")
        opacity: 0.6
    }
}
