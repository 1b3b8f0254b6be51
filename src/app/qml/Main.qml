import QtQuick
import Sheaf.Ui

// The scene's window. The root view controller's view fills rootHost; presented controllers
// cover it in presentationHost. A plain window: the controls' palette is set on it and reaches
// every control inside, and the window needs no control module of its own, so it is up while the
// engine still loads the screens' controls.
Window {
    id: window
    visible: false
    width: 390
    height: 844
    minimumWidth: 320
    minimumHeight: 480
    title: "Sheaf"
    color: Theme.background

    // The window's tint, set by the scene from the theme.
    property color tintColor: Theme.accent

    palette.highlight: tintColor
    palette.window: Theme.background
    palette.base: Theme.secondaryBackground
    palette.windowText: Theme.label
    palette.text: Theme.label
    palette.buttonText: Theme.label
    palette.button: Theme.secondaryBackground
    palette.placeholderText: Theme.secondaryLabel

    Item {
        id: rootHost
        objectName: "rootHost"
        anchors.fill: parent
    }

    Item {
        id: presentationHost
        objectName: "presentationHost"
        anchors.fill: parent
        z: 1
    }
}
