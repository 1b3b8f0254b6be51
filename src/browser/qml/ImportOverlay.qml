import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// "Importing File..." over the screen while an import runs. It fills its parent and, while
// active, takes every touch, click, wheel turn and key, so nothing beneath responds; the screen
// beneath is also meant to set itself disabled (enabled: !overlay.active).
Item {
    id: overlay
    objectName: "importOverlay"

    property bool active: false

    anchors.fill: parent
    z: 100
    visible: opacity > 0
    opacity: active ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }

    onActiveChanged: {
        if (active)
            overlay.forceActiveFocus()
    }

    Keys.onPressed: event => {
        event.accepted = true
    }
    Keys.onShortcutOverride: event => {
        event.accepted = overlay.active
    }

    // What it shows is made while an import runs (or the overlay fades), not before.
    Loader {
        anchors.fill: parent
        active: overlay.active || overlay.visible
        sourceComponent: Item {
            // A faint dim, so the screen reads as unavailable.
            Rectangle {
                anchors.fill: parent
                color: Theme.scrim
                opacity: 0.35
            }

            MouseArea {
                objectName: "importOverlayBlocker"
                anchors.fill: parent
                enabled: overlay.active
                hoverEnabled: true
                preventStealing: true
                acceptedButtons: Qt.AllButtons
                onWheel: wheel => {
                    wheel.accepted = true
                }
            }

            Rectangle {
                id: card
                objectName: "importCard"
                anchors.centerIn: parent
                width: 168
                height: 160
                radius: 16
                color: Theme.toastBackground
                border.width: 1
                border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.6)

                Accessible.role: Accessible.ProgressBar
                Accessible.name: importingText.text

                Column {
                    anchors.fill: parent
                    anchors.topMargin: 32
                    anchors.bottomMargin: 32
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 0

                    Item {
                        width: parent.width
                        height: 60

                        ActivitySpinner {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            scale: 2
                            running: overlay.active
                        }
                    }
                    Text {
                        id: importingText
                        objectName: "importingText"
                        width: parent.width
                        text: qsTr("Importing File...")
                        color: Theme.secondaryLabel
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
