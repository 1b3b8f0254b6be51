import QtQuick
import Sheaf.Ui

// An indeterminate circular activity indicator: twelve ticks fading round a circle.
Item {
    id: spinner

    property bool running: true
    property color color: Theme.secondaryLabel
    property int step: 0

    implicitWidth: 20
    implicitHeight: 20

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("In progress")

    Timer {
        interval: 80
        repeat: true
        running: spinner.running && spinner.visible
        onTriggered: spinner.step = (spinner.step + 1) % 12
    }

    Repeater {
        model: 12
        Item {
            id: tick
            required property int index
            width: spinner.width
            height: spinner.height
            rotation: tick.index * 30

            Rectangle {
                x: (parent.width - width) / 2
                y: 0
                width: Math.max(1.5, parent.width * 0.1)
                height: parent.height * 0.28
                radius: width / 2
                color: spinner.color
                antialiasing: true
                opacity: 0.2 + 0.8 * (((tick.index - spinner.step + 12) % 12) / 11)
            }
        }
    }
}
