import QtQuick
import Sheaf.Ui

// A small line symbol drawn in one colour, on a 24 × 24 grid scaled to the item's size. `name`
// picks the drawing; an unknown name draws nothing. Decorative: the control that holds it carries
// the accessible name.
Item {
    id: symbol

    property string name
    property color color: Theme.accent
    // Drawn over filled parts (the check of a filled circle).
    property color inverseColor: Theme.background
    property real lineWidth: 1.8

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    SymbolItem {
        id: drawing
        anchors.fill: parent
        name: symbol.name
        color: symbol.color
        inverseColor: symbol.inverseColor
        lineWidth: symbol.lineWidth
    }

    // The few symbols that are a short text.
    Loader {
        anchors.centerIn: parent
        active: drawing.text !== ""
        sourceComponent: Text {
            text: drawing.text
            color: symbol.color
            font.pixelSize: symbol.height * 0.55
            font.bold: true
        }
    }
}
