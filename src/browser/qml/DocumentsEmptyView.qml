import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The body of a browser screen with nothing to list: a symbol, a title and a subtitle, centred,
// and under them the Recently deleted entry when the screen offers it.
Flickable {
    id: empty
    objectName: "documentsEmpty"

    property string placeholder
    property string placeholderSubtitle
    // The folder symbol over the texts; `icon` (a symbol name) takes its place when set.
    property bool shouldShowFolder: false
    property string icon
    property bool showsRecentlyDeleted: false
    property int recentlyDeletedCount: 0

    signal recentlyDeletedRequested()

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: empty.width
        y: Math.max(24, (empty.height - implicitHeight) / 2 - 40)
        spacing: 0

        Item {
            visible: empty.icon.length > 0 || empty.shouldShowFolder
            width: parent.width
            height: 64 + 12
            Rectangle {
                id: iconBox
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 20
                color: Theme.fill
            }
            Symbol {
                anchors.centerIn: iconBox
                width: 36
                height: 36
                name: empty.icon.length > 0 ? empty.icon : "folder"
                color: empty.icon.length > 0 ? Theme.secondaryLabel : Theme.folder
                lineWidth: 1.6
            }
        }
        Text {
            objectName: "emptyTitle"
            x: 40
            width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            text: empty.placeholder
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.label
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "emptySubtitle"
            visible: text.length > 0
            x: 40
            width: parent.width - 80
            topPadding: 6
            horizontalAlignment: Text.AlignHCenter
            text: empty.placeholderSubtitle
            font.pixelSize: 15
            color: Theme.secondaryLabel
            wrapMode: Text.WordWrap
        }
        Item {
            visible: empty.showsRecentlyDeleted
            width: parent.width
            height: 40 + deletedEntry.height
            RecentlyDeletedRow {
                id: deletedEntry
                x: 16
                y: 40
                width: parent.width - 32
                count: empty.recentlyDeletedCount
                onClicked: empty.recentlyDeletedRequested()
            }
        }
    }
}
