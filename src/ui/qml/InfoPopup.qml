import QtQuick
import Sheaf.Ui

// The compact information popup: a capsule with a picture and a short text that drops in at the
// top of the screen (or rises in at its bottom), stays a moment and leaves. Setting `presented` to true shows it (again:
// with a fresh wait); it closes after `duration` milliseconds, on a tap, or when `presented`
// becomes false, and then sets `presented` false and sends closed().
Item {
    id: popup
    objectName: "infoPopup"

    property bool presented: false
    property string text
    // The picture: a symbol (Symbol name) or an image.
    property string symbol
    property url image
    property int duration: 2500
    // Room kept free above the capsule (a status bar, a navigation bar).
    property real topMargin: 12
    // When set (not negative), the capsule rises in at the bottom instead, this far above the
    // bottom edge (room for a bottom bar), so it covers no title at the top.
    property real bottomMargin: -1
    readonly property bool atBottom: bottomMargin >= 0

    readonly property bool waiting: wait.running

    signal closed()

    width: Math.min(implicitWidth, parent ? parent.width - 32 : implicitWidth)
    height: 48
    implicitWidth: (body.item ? (body.item as Item).implicitWidth : 0) + 36
    x: parent ? (parent.width - width) / 2 : 0
    y: atBottom ? (parent ? parent.height - bottomMargin - height : 0) + (presented ? 0 : 16)
        : (presented ? topMargin : topMargin - 16)
    z: 60

    visible: opacity > 0
    opacity: presented ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: 240
            easing.type: Easing.InOutQuad
        }
    }
    Behavior on y {
        NumberAnimation {
            duration: 240
            easing.type: Easing.OutCubic
        }
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: !presented

    onPresentedChanged: {
        if (presented) {
            wait.restart()
        } else {
            wait.stop()
            closed()
        }
    }
    Component.onCompleted: {
        if (presented)
            wait.restart()
    }

    Timer {
        id: wait
        interval: Math.max(0, popup.duration)
        onTriggered: popup.presented = false
    }

    // The capsule is made while the popup shows (or fades), not while it waits unseen.
    Loader {
        id: body
        anchors.fill: parent
        active: popup.presented || popup.visible
        sourceComponent: Item {
            implicitWidth: row.implicitWidth

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.toastBackground
                border.width: 1
                border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.6)
            }

            Row {
                id: row
                anchors.centerIn: parent
                spacing: 10

                Item {
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    visible: popup.symbol !== "" || String(popup.image) !== ""

                    Symbol {
                        anchors.fill: parent
                        visible: popup.symbol !== ""
                        name: popup.symbol
                        color: Theme.accent
                        lineWidth: 2.2
                    }
                    Image {
                        anchors.fill: parent
                        visible: popup.symbol === ""
                        source: popup.image
                        sourceSize.width: 44
                        sourceSize.height: 44
                        fillMode: Image.PreserveAspectFit
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: popup.text
                    color: Theme.label
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, popup.parent ? popup.parent.width - 100 : implicitWidth)
                }
            }

            TapHandler {
                enabled: popup.presented
                onTapped: popup.presented = false
            }
        }
    }
}
