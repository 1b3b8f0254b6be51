import QtQuick
import Sheaf.Ui

// A short message centred over the screen. Setting `shown` to true shows it and starts a fresh
// wait of `duration` milliseconds; when the wait ends, or on a tap, the toast hides: it sets
// `shown` back to false and sends hidden(). Hiding before the wait ends cancels the wait.
Item {
    id: toast
    objectName: "toast"

    property string text
    property int duration: 2000
    property bool shown: false
    // An optional picture above the text: a symbol (Symbol name) or an image.
    property string symbol
    property url image
    // The largest card; a toast with a picture is square, one without is a banner.
    property real maximumWidth: 224
    property real maximumHeight: hasPicture ? 224 : 100

    readonly property bool hasPicture: symbol !== "" || String(image) !== ""
    // While the wait runs.
    readonly property bool waiting: wait.running

    signal hidden()

    width: Math.min(maximumWidth, parent ? parent.width - 32 : maximumWidth)
    height: hasPicture ? Math.min(maximumHeight, width)
        : Math.min(maximumHeight, Math.max(64, (body.item ? (body.item as Item).implicitHeight : 0) + 32))
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    z: 50

    visible: opacity > 0
    opacity: shown ? 1 : 0
    scale: shown ? 1 : 0.94
    Behavior on opacity {
        NumberAnimation {
            duration: 220
            easing.type: Easing.InOutQuad
        }
    }
    Behavior on scale {
        NumberAnimation {
            duration: 220
            easing.type: Easing.InOutQuad
        }
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: !shown

    onShownChanged: {
        if (shown) {
            wait.restart()
        } else {
            wait.stop()
            hidden()
        }
    }
    Component.onCompleted: {
        if (shown)
            wait.restart()
    }

    Timer {
        id: wait
        interval: Math.max(0, toast.duration)
        onTriggered: toast.shown = false
    }

    // The card is made while the toast shows (or fades), not while it waits unseen.
    Loader {
        id: body
        anchors.fill: parent
        active: toast.shown || toast.visible
        sourceComponent: Item {
            implicitHeight: content.implicitHeight

            Rectangle {
                id: card
                anchors.fill: parent
                radius: 14
                color: Theme.toastBackground
                border.width: 1
                border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.6)
            }

            Column {
                id: content
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 14

                Item {
                    visible: toast.hasPicture
                    width: parent.width
                    height: Math.min(100, toast.height * 0.4)

                    Symbol {
                        visible: toast.symbol !== ""
                        anchors.centerIn: parent
                        width: Math.min(parent.height, 100)
                        height: width
                        name: toast.symbol
                        color: Theme.label
                        lineWidth: 1.6
                    }
                    Image {
                        visible: toast.symbol === "" && String(toast.image) !== ""
                        anchors.centerIn: parent
                        width: Math.min(parent.height, 100)
                        height: width
                        source: toast.image
                        sourceSize.width: width * 2
                        sourceSize.height: height * 2
                        fillMode: Image.Stretch
                    }
                }

                Text {
                    width: parent.width
                    text: toast.text
                    color: Theme.label
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }

            TapHandler {
                enabled: toast.shown
                onTapped: toast.shown = false
            }
        }
    }
}
