import QtQuick
import Sheaf.Ui

// The hover tip of a bar button: its text in a small card under it (over it near the window's
// bottom edge), after the pointer rests on the button a moment.
Item {
    id: tip
    objectName: "hoverTip"

    property bool shown: false
    property string text
    property int delay: 600
    // The card is up.
    readonly property bool isShowing: card.item !== null

    // Worked out as the tip shows.
    readonly property bool above: shown && parent && Window.window
        ? parent.mapToItem(null, 0, parent.height).y + 40 > Window.window.height : false

    y: above ? -height - 6 : parent.height + 6
    anchors.horizontalCenter: parent.horizontalCenter
    width: card.width
    height: card.height
    z: 100

    Timer {
        id: wait
        interval: tip.delay
        running: tip.shown
    }

    Loader {
        id: card
        active: tip.shown && !wait.running
        sourceComponent: Rectangle {
            width: label.implicitWidth + 16
            height: label.implicitHeight + 8
            radius: 6
            color: Theme.toastBackground
            border.width: 1
            border.color: Theme.separator
            Text {
                id: label
                anchors.centerIn: parent
                text: tip.text
                font.pixelSize: 13
                color: Theme.label
            }
        }
    }
}
