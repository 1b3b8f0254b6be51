import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf

// The list form of the Recently deleted entry: the trash symbol, "Recently deleted" and the
// number of items there; one accessible element.
AbstractButton {
    id: entry
    objectName: "recentlyDeletedEntry"

    property int count: 0

    implicitHeight: 56
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Recently deleted")
    Accessible.description: String(count)

    background: Rectangle {
        radius: 14
        color: entry.down ? Theme.fill : Theme.card
        border.width: entry.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.leftMargin: 4
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Symbol {
                anchors.centerIn: parent
                width: 24
                height: 24
                name: "trash"
                color: Theme.accent
            }
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Recently deleted")
            font.pixelSize: 17
            color: Theme.label
            elide: Text.ElideRight
        }
        Label {
            objectName: "recentlyDeletedCount"
            text: String(entry.count)
            font.pixelSize: 17
            color: Theme.secondaryLabel
        }
        Symbol {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "chevron.right"
            color: Theme.tertiaryLabel
            lineWidth: 2.6
        }
    }
    leftPadding: 12
    rightPadding: 16
}
