import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The round selection mark of a cell: filled with a check while its item is selected, an empty
// ring otherwise. In a grid it exists only while the screen is selecting and fades in and out; in
// a list row it is always there and slides in from the left, taking no room while not selecting.
Item {
    id: mark
    objectName: "selectionMark"

    property bool isEditing: false
    property bool isSelected: false
    property bool isGrid: false

    readonly property int markSize: 22

    // Made while selecting (a grid makes its mark then), the mark still fades in.
    property bool appeared: false
    Component.onCompleted: appeared = true

    visible: isGrid ? opacity > 0 : true
    opacity: isEditing && appeared ? 1 : 0
    implicitHeight: markSize
    implicitWidth: isGrid ? markSize : (isEditing ? markSize : 0)
    // In a list it sits 38 points to the left while hidden.
    transform: Translate { x: mark.isGrid || mark.isEditing ? 0 : -38; Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } } }

    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
    Behavior on implicitWidth { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    Accessible.role: Accessible.CheckBox
    Accessible.name: isSelected ? qsTr("Selected") : qsTr("Not selected")
    Accessible.checkable: true
    Accessible.checked: isSelected

    // The mark itself is made once it shows (the screen selects, or the mark fades).
    Loader {
        anchors.fill: parent
        active: mark.opacity > 0
        sourceComponent: Item {
            // A light disc under the ring keeps it readable over a thumbnail.
            Rectangle {
                anchors.centerIn: parent
                width: mark.markSize
                height: mark.markSize
                radius: width / 2
                color: mark.isSelected ? "transparent" : Qt.rgba(1, 1, 1, mark.isGrid ? 0.85 : 0)
            }

            Symbol {
                anchors.centerIn: parent
                width: mark.markSize
                height: mark.markSize
                name: mark.isSelected ? "checkmark.circle.fill" : "circle"
                color: mark.isSelected ? Theme.accent : Theme.tertiaryLabel
                inverseColor: Theme.onAccent
                lineWidth: 1.6
                scale: mark.isSelected ? 1 : 0.94
                Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
            }
        }
    }
}
