import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The list form of the Recently deleted entry: the trash symbol, "Recently deleted" and the
// number of items there; one accessible element.
Tappable {
    id: entry
    objectName: "recentlyDeletedEntry"

    property int count: 0

    implicitWidth: 320
    implicitHeight: 56
    height: implicitHeight
    text: qsTr("Recently deleted")
    Accessible.description: String(count)

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: entry.down ? Theme.fill : Theme.card
        border.width: entry.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    Item {
        id: symbolSlot
        x: 12 + 4
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        Symbol {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: "trash"
            color: Theme.accent
        }
    }
    Text {
        anchors.left: symbolSlot.right
        anchors.leftMargin: 12
        anchors.right: countLabel.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Recently deleted")
        font.pixelSize: 17
        color: Theme.label
        elide: Text.ElideRight
    }
    Text {
        id: countLabel
        objectName: "recentlyDeletedCount"
        anchors.right: chevron.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: String(entry.count)
        font.pixelSize: 17
        color: Theme.secondaryLabel
    }
    Symbol {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        name: "chevron.right"
        color: Theme.tertiaryLabel
        lineWidth: 2.6
    }
}
