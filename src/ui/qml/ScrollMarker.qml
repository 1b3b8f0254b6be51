import QtQuick
import Sheaf.Ui

// The vertical scroll bar of a list or grid: a thin handle at the view's right edge that shows
// while the view moves or the pointer is over it, and that can be dragged. It places itself on
// the view, not in the view's content.
Item {
    id: marker
    objectName: "scrollMarker"

    required property Flickable flickable

    readonly property real ratio: Math.min(1, flickable.visibleArea.heightRatio)
    readonly property bool needed: ratio < 1 && flickable.height > 0
    readonly property bool active: flickable.moving || area.containsMouse || area.pressed

    parent: flickable
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    anchors.right: parent.right
    anchors.margins: 2
    width: area.containsMouse || area.pressed ? 10 : 6
    visible: needed
    z: 10
    opacity: active ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: marker.active ? 80 : 450 } }
    Behavior on width { NumberAnimation { duration: 100 } }

    Rectangle {
        id: handle
        width: parent.width
        height: Math.max(24, marker.height * marker.ratio)
        y: Math.max(0, Math.min(marker.height - height,
            marker.flickable.visibleArea.yPosition * marker.height))
        radius: width / 2
        color: Theme.secondaryLabel
        opacity: area.pressed ? 0.8 : 0.55
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.leftMargin: -6
        hoverEnabled: true
        preventStealing: true

        property real grab: 0

        // Moves the view so the handle's top is at y (in the marker).
        function scrollTo(y) {
            const view = marker.flickable
            const top = view.originY - view.topMargin
            const range = view.contentHeight + view.topMargin + view.bottomMargin - view.height
            const travel = marker.height - handle.height
            if (range <= 0 || travel <= 0)
                return
            view.contentY = top + Math.max(0, Math.min(1, y / travel)) * range
        }

        onPressed: (mouse) => {
            grab = mouse.y >= handle.y && mouse.y <= handle.y + handle.height ? mouse.y - handle.y : handle.height / 2
            scrollTo(mouse.y - grab)
        }
        onPositionChanged: (mouse) => { if (pressed) scrollTo(mouse.y - grab) }
    }
}
