import QtQuick
import Sheaf.Ui

// A round, symbol-only bar button; `prominent` fills it with the accent colour. The symbol is
// decorative: Accessible.name comes from `text`, which is shown only as the hover tip.
Tappable {
    id: button

    property string symbol
    property bool prominent: false
    property color tint: Theme.accent

    implicitWidth: 40
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.prominent ? button.tint : (button.down ? Theme.separator : Theme.fill)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
        scale: button.down ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    Symbol {
        anchors.centerIn: parent
        width: 22
        height: 22
        name: button.symbol
        color: button.prominent ? Theme.onAccent : button.tint
        lineWidth: 2
    }

    // A click puts the tip away until the pointer leaves: what the click opens (a menu under the
    // button) takes the tip's place.
    property bool tipPutAway: false
    onClicked: tipPutAway = true
    onHoveredChanged: if (!hovered) tipPutAway = false

    HoverTip {
        shown: button.hovered && !button.tipPutAway && button.text.length > 0
        text: button.text
    }
}
