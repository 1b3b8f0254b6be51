import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui

// The classic layout's floating chip of the active tool: its symbol, its title and a close button
// that leaves the tool. It slides up into place when it appears; switching tools only changes
// what it shows.
Item {
    id: chip

    property bool shown: false
    property int tool: -1
    property string title
    property string symbol
    // How far below its place the chip sits while hidden.
    property real yOffset: 100
    property bool overlayIsShowing: false

    signal closeRequested()

    visible: shown
    implicitWidth: Math.min(184, content.implicitWidth + 24)
    implicitHeight: 48
    width: implicitWidth
    height: implicitHeight
    onShownChanged: overlayIsShowing = shown

    Rectangle {
        id: body
        width: parent.width
        height: parent.height
        y: chip.overlayIsShowing ? 0 : chip.yOffset
        radius: 57
        color: Theme.accent
        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            Symbol {
                name: chip.symbol
                color: Theme.onAccent
                opacity: 0.5
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "toolChipTitle"
                text: chip.title
                color: Theme.onAccent
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.maximumWidth: 100
            }
            Item { Layout.fillWidth: true }
            Tappable {
                objectName: "toolChipCloseButton"
                text: qsTr("Close %1").arg(chip.title)
                Accessible.name: text
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                onClicked: chip.closeRequested()
                Symbol {
                    anchors.fill: parent
                    name: "xmark.circle.fill"
                    color: Theme.onAccent
                    inverseColor: Theme.accent
                }
            }
        }
    }
}
