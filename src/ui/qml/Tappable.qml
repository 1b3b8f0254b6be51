import QtQuick
import Sheaf.Ui

// A pressable area of the launch screens, drawn by its children: a click, a tap, Space or Return
// sends clicked(); it takes focus from the keyboard only. `down` and `hovered` let the children
// draw the pressed and hovered looks, `visualFocus` the keyboard focus ring.
Item {
    id: control

    property string text
    readonly property bool down: area.pressed
    readonly property bool hovered: area.containsMouse
    readonly property bool visualFocus: activeFocus

    signal clicked()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: if (control.enabled) control.clicked()

    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) control.clicked() }
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
}
