import QtQuick
import Sheaf.Ink

// The ruler over the page: placed in the coordinates of the item it lies in (the page view),
// which must be the PDF view's. Dragged with one finger or the mouse, turned with two fingers,
// the mouse wheel over it or its round handle; every step goes to the ruler model, so drawing
// snaps to its edges where it lies.
AnnotationRuler {
    id: rulerItem
    objectName: "inkRuler"

    z: 10
    Accessible.role: Accessible.Slider
    Accessible.name: rulerItem.ruler ? rulerItem.ruler.accessibilityLabel : qsTr("Ruler")
}
