import QtQuick
import Sheaf.Ui
import Sheaf.Ink

// A button of the tool picker: the tool's picture, raised and underlined in the accent colour
// while `selected`. Accessible.name comes from `text`, which is shown as the hover tip.
Tappable {
    id: button

    property string glyph
    property color tint: "black"
    property bool selected: false

    implicitWidth: 44
    implicitHeight: 48
    width: implicitWidth
    height: implicitHeight
    Accessible.checkable: true
    Accessible.checked: selected

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 10
        color: button.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                               : (button.down ? Theme.fill : "transparent")
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    InkGlyph {
        anchors.horizontalCenter: parent.horizontalCenter
        y: button.selected ? 4 : 8
        width: 30
        height: 30
        name: button.glyph
        color: Theme.label
        tint: button.tint
        Behavior on y { NumberAnimation { duration: 120 } }
    }
    Rectangle {
        visible: button.selected
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        width: 16
        height: 3
        radius: 1.5
        color: Theme.accent
    }
    HoverTip {
        shown: button.hovered
        text: button.text
    }
}
