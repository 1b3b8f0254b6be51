pragma Singleton
import QtQml

// The files of this module that screens above it load when first needed rather than with
// themselves (they import the controls, which the launch does not load), and its pictures.
QtObject {
    readonly property url alert: Qt.resolvedUrl("SheafAlert.qml")
    readonly property url prompt: Qt.resolvedUrl("TextFieldPrompt.qml")

    // The picture of the application's artwork called name (images/NAME.svg).
    function artwork(name: string): url {
        return Qt.resolvedUrl("images/" + name + ".svg")
    }
}
