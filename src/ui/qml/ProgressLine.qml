import QtQuick
import Sheaf.Ui

// A thin progress bar: `value` from 0 to 1 fills the track from the left; while `indeterminate`
// a short segment runs along it instead.
Rectangle {
    id: bar

    property real value: 0
    property bool indeterminate: false

    implicitWidth: 90
    implicitHeight: 4
    radius: height / 2
    color: Theme.fill
    clip: indeterminate
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        visible: !bar.indeterminate
        width: bar.width * Math.max(0, Math.min(1, bar.value))
        height: parent.height
        radius: bar.radius
        color: Theme.accent
        Behavior on width { NumberAnimation { duration: 120 } }
    }

    Rectangle {
        id: runner
        visible: bar.indeterminate
        width: bar.width * 0.35
        height: parent.height
        radius: bar.radius
        color: Theme.accent
        NumberAnimation on x {
            running: bar.indeterminate && bar.visible
            loops: Animation.Infinite
            from: -runner.width
            to: bar.width
            duration: 1100
            easing.type: Easing.InOutQuad
        }
    }
}
