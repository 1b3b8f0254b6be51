import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Settings

// The chooser of the application's 24 icons, over the settings screen.
Popup {
    id: chooser
    objectName: "appIconChooser"

    required property SettingsViewController controller

    parent: T.Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.background }
    enter: Transition {
        NumberAnimation { property: "y"; from: chooser.height; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; from: 0; to: chooser.height; duration: 200; easing.type: Easing.InCubic }
    }

    contentItem: Item {
        Item {
            id: bar
            width: parent.width
            height: 52
            Button {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: qsTr("Default")
                Accessible.name: qsTr("Use the default icon")
                palette.buttonText: Theme.accent
                enabled: chooser.controller.currentAppIcon !== "AppIcon"
                onClicked: chooser.controller.chooseAppIcon("")
            }
            Label {
                anchors.centerIn: parent
                text: qsTr("App icon")
                font.pixelSize: 17
                font.bold: true
                color: Theme.label
            }
            Button {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: qsTr("Done")
                palette.buttonText: Theme.accent
                font.bold: true
                onClicked: chooser.close()
            }
        }

        GridView {
            id: grid
            objectName: "appIconGrid"
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property int columns: Math.max(3, Math.min(6, Math.floor((parent.width - 16) / 96)))
            width: columns * cellWidth
            cellWidth: Math.min(120, Math.floor((parent.width - 16) / columns))
            cellHeight: cellWidth
            topMargin: 12
            clip: true
            model: chooser.controller.appIcons
            delegate: ItemDelegate {
                id: tile
                required property string modelData
                readonly property bool chosen: chooser.controller.currentAppIcon === modelData
                objectName: "appIconTile_" + modelData
                width: grid.cellWidth
                height: grid.cellHeight
                Accessible.name: modelData
                Accessible.role: Accessible.RadioButton
                Accessible.checked: chosen
                background: null
                onClicked: chooser.controller.chooseAppIcon(modelData)
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: icon
                        width: icon.width + 10
                        height: icon.height + 10
                        radius: width * 0.26
                        color: "transparent"
                        border.width: 3
                        border.color: Theme.accent
                        visible: tile.chosen
                    }
                    Image {
                        id: icon
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) - 26
                        height: width
                        sourceSize.width: width * 2
                        sourceSize.height: height * 2
                        source: "image://appicon/" + tile.modelData
                        scale: tile.down ? 0.94 : 1
                        Behavior on scale { NumberAnimation { duration: 90 } }
                    }
                }
            }
        }
    }
}
