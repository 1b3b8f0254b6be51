import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui

// The size row of the size sheet: a small "A", a slider over minValue … maxValue showing value,
// and a large "A". The slider never leaves its range; each move by the user is sent as
// moved(value), which the host writes to the value it binds (the placed signature's width).
Item {
    id: sizeRow
    objectName: "signatureSizeSlider"

    property real value
    property real minValue: 0
    property real maxValue: 1

    readonly property alias slider: slider

    signal moved(real value)

    implicitWidth: 320
    implicitHeight: 44

    Label {
        id: small
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: "A"
        color: Theme.label
        font.pixelSize: 16
        Accessible.ignored: true
    }
    Slider {
        id: slider
        objectName: "signatureSizeSliderControl"
        anchors.left: small.right
        anchors.right: large.left
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        from: sizeRow.minValue
        to: Math.max(sizeRow.minValue, sizeRow.maxValue)
        value: sizeRow.value
        stepSize: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTr("Size")
        onMoved: sizeRow.moved(slider.value)
        Keys.onLeftPressed: slider.nudge(-1)
        Keys.onDownPressed: slider.nudge(-1)
        Keys.onRightPressed: slider.nudge(1)
        Keys.onUpPressed: slider.nudge(1)

        // One twentieth of the range per key press.
        function nudge(direction: int) {
            const step = (to - from) / 20
            value = Math.max(from, Math.min(to, value + direction * step))
            moved()
        }

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.fill
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 26
            height: 26
            radius: 13
            color: "white"
            border.width: slider.visualFocus ? 2 : 1
            border.color: slider.visualFocus ? Theme.accent : Theme.separator
        }
    }
    Label {
        id: large
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "A"
        color: Theme.label
        font.pixelSize: 24
        Accessible.ignored: true
    }
}
