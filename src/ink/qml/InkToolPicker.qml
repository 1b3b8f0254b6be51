import QtQuick
import Sheaf.Ui
import Sheaf.Ink

// The tool picker: a floating bar over the page with the pen, the marker and the pencil (each
// drawn in its current colour), the eraser of whole strokes, the eraser that cuts parts of
// strokes, the lasso, and the ruler switch; under them the colours and widths of the selected
// tool (the widths alone for the cutting eraser). Every choice goes to the ToolPicker model, which
// the drawing host observes. Shown while the model is visible (the viewer's annotate tool).
Item {
    id: pickerBar
    objectName: "inkToolPicker"

    property ToolPicker picker

    readonly property bool hasOptions: picker !== null
        && (picker.colorChoices.length > 0 || picker.widthChoices.length > 0)

    implicitWidth: card.width
    implicitHeight: card.height
    visible: picker !== null && picker.visible
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Tools")

    Rectangle {
        id: card
        width: column.width + 16
        height: column.height + 12
        radius: 18
        color: Theme.card
        border.width: 1
        border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.7)

        Column {
            id: column
            x: 8
            y: 6
            spacing: 4

            Row {
                id: tools
                spacing: 2

                InkToolButton {
                    objectName: "inkToolPen"
                    text: qsTr("Pen")
                    glyph: "pen"
                    tint: pickerBar.picker ? pickerBar.picker.penColor : "black"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "pen"
                    onClicked: pickerBar.picker.selectedItemName = "pen"
                }
                InkToolButton {
                    objectName: "inkToolMarker"
                    text: qsTr("Marker")
                    glyph: "marker"
                    tint: pickerBar.picker ? pickerBar.picker.markerColor : "yellow"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "marker"
                    onClicked: pickerBar.picker.selectedItemName = "marker"
                }
                InkToolButton {
                    objectName: "inkToolPencil"
                    text: qsTr("Pencil")
                    glyph: "pencil"
                    tint: pickerBar.picker ? pickerBar.picker.pencilColor : "black"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "pencil"
                    onClicked: pickerBar.picker.selectedItemName = "pencil"
                }
                InkToolButton {
                    objectName: "inkToolVectorEraser"
                    text: qsTr("Stroke Eraser")
                    glyph: "eraser.vector"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "vectorEraser"
                    onClicked: pickerBar.picker.selectedItemName = "vectorEraser"
                }
                InkToolButton {
                    objectName: "inkToolBitmapEraser"
                    text: qsTr("Pixel Eraser")
                    glyph: "eraser.bitmap"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "bitmapEraser"
                    onClicked: pickerBar.picker.selectedItemName = "bitmapEraser"
                }
                InkToolButton {
                    objectName: "inkToolLasso"
                    text: qsTr("Lasso")
                    glyph: "lasso"
                    selected: pickerBar.picker !== null && pickerBar.picker.selectedItemName === "lasso"
                    onClicked: pickerBar.picker.selectedItemName = "lasso"
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 28
                    color: Theme.separator
                }
                InkToolButton {
                    objectName: "inkToolRuler"
                    text: qsTr("Ruler")
                    glyph: "ruler"
                    selected: pickerBar.picker !== null
                        && (pickerBar.picker.rulerActive || pickerBar.picker.rulerItemSelected)
                    onClicked: pickerBar.picker.rulerActive = !pickerBar.picker.rulerActive
                }
            }

            // The selected tool's colours, and under them its widths.
            Column {
                id: options
                objectName: "inkToolOptions"
                visible: pickerBar.hasOptions
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2

                Row {
                    objectName: "inkSwatches"
                    visible: swatches.count > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4

                    Repeater {
                        id: swatches
                        model: pickerBar.picker ? pickerBar.picker.colorChoices : []

                        delegate: Tappable {
                            id: swatch
                            required property int index
                            required property color modelData
                            readonly property bool chosen: pickerBar.picker !== null
                                && pickerBar.picker.selectedColorIndex === index
                            readonly property list<string> names: [qsTr("Black"), qsTr("Grey"), qsTr("Blue"),
                                qsTr("Red"), qsTr("Green"), qsTr("Yellow"), qsTr("Orange"), qsTr("Purple")]

                            objectName: "inkSwatch" + index
                            width: 28
                            height: 36
                            text: index < names.length ? names[index] : modelData.toString()
                            Accessible.checkable: true
                            Accessible.checked: chosen

                            Rectangle {
                                anchors.centerIn: parent
                                width: 26
                                height: 26
                                radius: 13
                                color: "transparent"
                                border.width: swatch.chosen || swatch.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                radius: 9
                                color: swatch.modelData
                                border.width: 1
                                border.color: Qt.rgba(0, 0, 0, 0.15)
                            }
                            onClicked: pickerBar.picker.chooseColor(swatch.modelData)
                        }
                        }
                }
                Row {
                    objectName: "inkWidths"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6

                    Repeater {
                        model: pickerBar.picker ? pickerBar.picker.widthChoices : []

                        delegate: Tappable {
                            id: widthChoice
                            required property int index
                            required property real modelData
                            readonly property bool chosen: pickerBar.picker !== null
                                && pickerBar.picker.selectedWidth === modelData

                            objectName: "inkWidth" + index
                            width: 30
                            height: 36
                            text: qsTr("Width %1").arg(modelData)
                            Accessible.checkable: true
                            Accessible.checked: chosen

                            Rectangle {
                                anchors.centerIn: parent
                                width: 28
                                height: 28
                                radius: 14
                                color: widthChoice.chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                                          : "transparent"
                                border.width: widthChoice.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }
                            // A dot as wide as the width, within the button.
                            Rectangle {
                                anchors.centerIn: parent
                                readonly property real size: Math.max(3, Math.min(22, 3 + widthChoice.modelData * 0.6))
                                width: size
                                height: size
                                radius: size / 2
                                color: Theme.label
                            }
                            onClicked: pickerBar.picker.chooseWidth(widthChoice.modelData)
                        }
                    }
                }
            }
        }
    }
}
