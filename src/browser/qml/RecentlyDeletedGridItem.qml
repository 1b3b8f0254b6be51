import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The grid form of the Recently deleted entry: its artwork (at most 80 × 60), "Recently deleted"
// and the number of items there; one accessible element.
Tappable {
    id: entry
    objectName: "recentlyDeletedEntry"

    property int count: 0

    text: qsTr("Recently deleted")
    Accessible.description: String(count)

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 14
        color: entry.hovered || entry.visualFocus ? Theme.fill : "transparent"
        border.width: entry.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    Item {
        anchors.fill: parent
        Column {
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 12
            spacing: 6
            scale: entry.down ? 0.97 : 1

            CellImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 60
                artwork: "RecentlyDeleted"
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Recently deleted")
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.label
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "recentlyDeletedCount"
                width: parent.width
                topPadding: -3
                horizontalAlignment: Text.AlignHCenter
                text: String(entry.count)
                font.pixelSize: 13
                color: Theme.secondaryLabel
            }
        }
    }
}
