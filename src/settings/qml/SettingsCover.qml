import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui
import Sheaf.Settings

// The cover the settings screen shows in: full screen on a phone, a centred sheet on a tablet.
// Made by the home screen on the first request, so its controls load then, not at launch.
Popup {
    id: settingsCover
    objectName: "settingsCover"

    parent: T.Overlay.overlay
    readonly property bool isTablet: parent ? WindowSize.isTabletSized(parent.width, parent.height) : false
    readonly property real coverWidth: parent ? (isTablet ? Math.min(620, parent.width - 80) : parent.width) : 0
    readonly property real coverHeight: parent ? (isTablet ? Math.min(760, parent.height - 60) : parent.height) : 0
    x: parent ? (parent.width - coverWidth) / 2 : 0
    y: parent ? (parent.height - coverHeight) / 2 : 0
    width: coverWidth
    height: coverHeight
    padding: 0
    modal: true
    dim: isTablet
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.background; radius: settingsCover.isTablet ? 16 : 0 }
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
        NumberAnimation { property: "scale"; from: 0.98; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
    }
    // The settings screen is loaded when the cover first opens.
    contentItem: Loader {
        active: settingsCover.visible
        source: "SettingsView.qml"
        onLoaded: (item as SettingsView).closed.connect(settingsCover.close)
    }
}
