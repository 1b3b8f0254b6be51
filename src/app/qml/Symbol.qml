import QtQuick
import Sheaf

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

    // s: stroked outline; f: filled parts; i: strokes drawn over the filled parts; t: a text.
    readonly property var drawings: ({
        "checkmark": { s: "M5 12.5 L10 17.5 L19 7" },
        "circle": { s: "M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z" },
        "checkmark.circle": { s: "M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z M7.5 12.3 L10.7 15.5 L16.5 9" },
        "checkmark.circle.fill": { f: "M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z", i: "M7.3 12.3 L10.6 15.6 L16.7 9.1" },
        "xmark.circle.fill": { f: "M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z", i: "M8.5 8.5 L15.5 15.5 M15.5 8.5 L8.5 15.5" },
        "xmark": { s: "M6 6 L18 18 M18 6 L6 18" },
        "plus": { s: "M12 5 V19 M5 12 H19" },
        "folder": { s: "M3 7 V17.8 Q3 19.5 4.7 19.5 H19.3 Q21 19.5 21 17.8 V9.7 Q21 8 19.3 8 H11.6 L9.6 5.5 H4.5 Q3 5.5 3 7 Z M3 10.5 H21" },
        "folder.badge.plus": { s: "M3 7 V17.8 Q3 19.5 4.7 19.5 H19.3 Q21 19.5 21 17.8 V9.7 Q21 8 19.3 8 H11.6 L9.6 5.5 H4.5 Q3 5.5 3 7 Z M12 11 V17 M9 14 H15" },
        "trash": { s: "M3.5 6.5 H20.5 M9 6.5 V4.8 Q9 3.8 10 3.8 H14 Q15 3.8 15 4.8 V6.5 M5.8 6.5 L6.8 19 Q6.9 20.3 8.2 20.3 H15.8 Q17.1 20.3 17.2 19 L18.2 6.5 M10 10.3 V16.8 M14 10.3 V16.8" },
        "photo": { s: "M4.5 4.5 H19.5 Q21 4.5 21 6 V18 Q21 19.5 19.5 19.5 H4.5 Q3 19.5 3 18 V6 Q3 4.5 4.5 4.5 Z M3 16.5 L8.5 11 L13.5 16 L16 13.5 L21 18.5",
                   f: "M14.5 9 A1.8 1.8 0 1 1 18.1 9 A1.8 1.8 0 1 1 14.5 9 Z" },
        "square.and.arrow.down": { s: "M12 3 V14.5 M7.8 10.3 L12 14.5 L16.2 10.3 M8.5 8.5 H6.5 Q5 8.5 5 10 V19 Q5 20.5 6.5 20.5 H17.5 Q19 20.5 19 19 V10 Q19 8.5 17.5 8.5 H15.5" },
        "square.and.arrow.up": { s: "M12 14.5 V3 M7.8 7.2 L12 3 L16.2 7.2 M8.5 9 H6.5 Q5 9 5 10.5 V19 Q5 20.5 6.5 20.5 H17.5 Q19 20.5 19 19 V10.5 Q19 9 17.5 9 H15.5" },
        "plus.square.on.square": { s: "M9.5 8 H18.5 Q20 8 20 9.5 V18.5 Q20 20 18.5 20 H9.5 Q8 20 8 18.5 V9.5 Q8 8 9.5 8 Z M5 16 Q4 16 4 15 V5.5 Q4 4 5.5 4 H15 Q16 4 16 5 M14 11 V17 M11 14 H17" },
        "doc.on.doc": { s: "M9.5 8 H16 L20 12 V18.5 Q20 20 18.5 20 H9.5 Q8 20 8 18.5 V9.5 Q8 8 9.5 8 Z M5 16 Q4 16 4 15 V5.5 Q4 4 5.5 4 H13 Q14 4 14 5" },
        "pencil": { s: "M4.5 19.5 L5.4 15.3 L15.8 4.9 Q16.7 4 17.6 4.9 L19.1 6.4 Q20 7.3 19.1 8.2 L8.7 18.6 Z M14.2 6.5 L17.5 9.8" },
        "ellipsis": { f: "M4.3 12 A1.7 1.7 0 1 1 7.7 12 A1.7 1.7 0 1 1 4.3 12 Z M10.3 12 A1.7 1.7 0 1 1 13.7 12 A1.7 1.7 0 1 1 10.3 12 Z M16.3 12 A1.7 1.7 0 1 1 19.7 12 A1.7 1.7 0 1 1 16.3 12 Z" },
        "ellipsis.circle": { s: "M2.5 12 A9.5 9.5 0 1 1 21.5 12 A9.5 9.5 0 1 1 2.5 12 Z",
                             f: "M6.6 12 A1.4 1.4 0 1 1 9.4 12 A1.4 1.4 0 1 1 6.6 12 Z M10.6 12 A1.4 1.4 0 1 1 13.4 12 A1.4 1.4 0 1 1 10.6 12 Z M14.6 12 A1.4 1.4 0 1 1 17.4 12 A1.4 1.4 0 1 1 14.6 12 Z" },
        "list.bullet": { s: "M9 6 H20.5 M9 12 H20.5 M9 18 H20.5",
                         f: "M3.5 6 A1.4 1.4 0 1 1 6.3 6 A1.4 1.4 0 1 1 3.5 6 Z M3.5 12 A1.4 1.4 0 1 1 6.3 12 A1.4 1.4 0 1 1 3.5 12 Z M3.5 18 A1.4 1.4 0 1 1 6.3 18 A1.4 1.4 0 1 1 3.5 18 Z" },
        "square.grid.2x2": { s: "M5 4 H9.5 Q10.5 4 10.5 5 V9.5 Q10.5 10.5 9.5 10.5 H5 Q4 10.5 4 9.5 V5 Q4 4 5 4 Z M14.5 4 H19 Q20 4 20 5 V9.5 Q20 10.5 19 10.5 H14.5 Q13.5 10.5 13.5 9.5 V5 Q13.5 4 14.5 4 Z M5 13.5 H9.5 Q10.5 13.5 10.5 14.5 V19 Q10.5 20 9.5 20 H5 Q4 20 4 19 V14.5 Q4 13.5 5 13.5 Z M14.5 13.5 H19 Q20 13.5 20 14.5 V19 Q20 20 19 20 H14.5 Q13.5 20 13.5 19 V14.5 Q13.5 13.5 14.5 13.5 Z" },
        "calendar": { s: "M5.5 5.5 H18.5 Q20 5.5 20 7 V18.5 Q20 20 18.5 20 H5.5 Q4 20 4 18.5 V7 Q4 5.5 5.5 5.5 Z M4 10 H20 M8 3.5 V7 M16 3.5 V7",
                      f: "M7 12.5 H9 V14.5 H7 Z M11 12.5 H13 V14.5 H11 Z M15 12.5 H17 V14.5 H15 Z M7 16 H9 V18 H7 Z M11 16 H13 V18 H11 Z" },
        "textformat.abc": { t: "abc" },
        "gearshape": { s: "M12 2.8 V5.2 M12 18.8 V21.2 M2.8 12 H5.2 M18.8 12 H21.2 M5.5 5.5 L7.2 7.2 M16.8 16.8 L18.5 18.5 M5.5 18.5 L7.2 16.8 M16.8 7.2 L18.5 5.5 M5.2 12 A6.8 6.8 0 1 1 18.8 12 A6.8 6.8 0 1 1 5.2 12 Z M9.2 12 A2.8 2.8 0 1 1 14.8 12 A2.8 2.8 0 1 1 9.2 12 Z" },
        "chevron.left": { s: "M15 4.5 L7.5 12 L15 19.5" },
        "chevron.down": { s: "M5.5 9.5 L12 16 L18.5 9.5" },
        "arrow.right.folder": { s: "M3.5 7.2 Q3.5 5.5 5.2 5.5 H9.3 L11.3 7.7 H18.8 Q20.5 7.7 20.5 9.4 V17.3 Q20.5 19 18.8 19 H5.2 Q3.5 19 3.5 17.3 Z M8.5 13.4 H15.2 M12.6 10.8 L15.2 13.4 L12.6 16" },
        "exclamationmark.triangle": { s: "M10.4 4.6 Q12 2 13.6 4.6 L20.8 17.2 Q22 19.5 19.4 19.5 H4.6 Q2 19.5 3.2 17.2 Z M12 9 V13.4 M12 16.4 V16.5" },
        "chevron.right": { s: "M9 4.5 L16.5 12 L9 19.5" },
        "magnifyingglass": { s: "M4 10.5 A6.5 6.5 0 1 1 17 10.5 A6.5 6.5 0 1 1 4 10.5 Z M15.3 15.3 L20.5 20.5" }
    })
    readonly property var drawing: drawings[name] || ({})

    SymbolItem {
        anchors.fill: parent
        visible: !symbol.drawing.t
        strokePath: symbol.drawing.s || ""
        fillPath: symbol.drawing.f || ""
        innerPath: symbol.drawing.i || ""
        color: symbol.color
        inverseColor: symbol.inverseColor
        lineWidth: symbol.lineWidth
    }

    Text {
        anchors.centerIn: parent
        visible: !!symbol.drawing.t
        text: symbol.drawing.t || ""
        color: symbol.color
        font.pixelSize: symbol.height * 0.55
        font.bold: true
    }
}
