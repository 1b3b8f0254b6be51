import QtQuick
import QtQuick.Controls.Basic
import Sheaf

// A round, symbol-only bar button; `prominent` fills it with the accent colour. The symbol is
// decorative: Accessible.name comes from `text`, which is never drawn.
AbstractButton {
    id: button

    property string symbol
    property bool prominent: false
    property color tint: Theme.accent

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    ToolTip.visible: hovered && text.length > 0
    ToolTip.delay: 600
    ToolTip.text: text

    background: Rectangle {
        radius: height / 2
        color: button.prominent ? button.tint : (button.down ? Theme.separator : Theme.fill)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
        scale: button.down ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: button.symbol
            color: button.prominent ? Theme.onAccent : button.tint
            lineWidth: 2
        }
    }
}
