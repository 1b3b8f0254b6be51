import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sheaf

// The home screen until the browser's screens take its place: the library root's items with
// their names and subtitles, and the entry to the settings.
Page {
    id: home
    objectName: "homeScreen"

    required property QtObject rootViewController
    required property QtObject libraryModel
    required property QtObject viewControllerProvider
    // The destination the screen opens with ("import-file", "import-photo", "home" or "").
    required property string destination

    background: Rectangle { color: Theme.background }

    function openSettings() { settingsCover.open() }

    Shortcut {
        sequences: [StandardKey.Preferences, "Ctrl+,"]
        onActivated: home.openSettings()
    }

    header: ToolBar {
        background: Rectangle {
            color: Theme.background
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            Label {
                text: qsTr("Documents")
                font.pixelSize: 28
                font.bold: true
                color: Theme.label
                Layout.fillWidth: true
            }
            ToolButton {
                id: settingsButton
                objectName: "settingsButton"
                Accessible.name: qsTr("Settings")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Settings")
                onClicked: home.openSettings()
                contentItem: Text {
                    text: "\u2699"
                    font.pixelSize: 24
                    color: Theme.accent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        model: home.libraryModel
        clip: true
        delegate: ItemDelegate {
            id: row
            required property string name
            required property string subtitle
            required property int kind
            width: ListView.view.width
            height: 64
            leftPadding: 16
            rightPadding: 16
            Accessible.name: name
            background: Rectangle {
                color: row.down ? Theme.separator : "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 16
                    height: 1
                    color: Theme.separator
                }
            }
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    text: row.name
                    color: Theme.label
                    font.pixelSize: 16
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    text: row.subtitle
                    color: Theme.secondaryLabel
                    font.pixelSize: 13
                    visible: text.length > 0
                    Layout.fillWidth: true
                }
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: qsTr("No documents yet")
        color: Theme.secondaryLabel
    }

    // The settings, full screen over the home screen.
    Popup {
        id: settingsCover
        objectName: "settingsCover"
        parent: Overlay.overlay
        x: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { color: Theme.background }
        enter: Transition {
            NumberAnimation { property: "y"; from: settingsCover.height; to: 0; duration: 220; easing.type: Easing.OutCubic }
        }
        exit: Transition {
            NumberAnimation { property: "y"; from: 0; to: settingsCover.height; duration: 200; easing.type: Easing.InCubic }
        }
        contentItem: Loader {
            active: settingsCover.visible
            sourceComponent: SettingsView {
                onClosed: settingsCover.close()
            }
        }
    }
}
