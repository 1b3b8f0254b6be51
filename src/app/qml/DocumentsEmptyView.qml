import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf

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

    ColumnLayout {
        id: column
        width: empty.width
        y: Math.max(24, (empty.height - implicitHeight) / 2 - 40)
        spacing: 0

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            Layout.bottomMargin: 12
            visible: empty.icon.length > 0 || empty.shouldShowFolder
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.fill
            }
            Symbol {
                anchors.centerIn: parent
                width: 36
                height: 36
                name: empty.icon.length > 0 ? empty.icon : "folder"
                color: empty.icon.length > 0 ? Theme.secondaryLabel : Theme.folder
                lineWidth: 1.6
            }
        }
        Label {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            horizontalAlignment: Text.AlignHCenter
            text: empty.placeholder
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.label
            wrapMode: Text.WordWrap
        }
        Label {
            objectName: "emptySubtitle"
            visible: text.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 6
            horizontalAlignment: Text.AlignHCenter
            text: empty.placeholderSubtitle
            font.pixelSize: 15
            color: Theme.secondaryLabel
            wrapMode: Text.WordWrap
        }
        RecentlyDeletedRow {
            visible: empty.showsRecentlyDeleted
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 40
            count: empty.recentlyDeletedCount
            onClicked: empty.recentlyDeletedRequested()
        }
    }
}
