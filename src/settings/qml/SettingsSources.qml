pragma Singleton
import QtQml

// The files of this module that screens above it load when first needed rather than with
// themselves (they import the controls, which the launch does not load).
QtObject {
    readonly property url cover: Qt.resolvedUrl("SettingsCover.qml")
    readonly property url view: Qt.resolvedUrl("SettingsView.qml")
}
