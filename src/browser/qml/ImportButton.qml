import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The Import control of the bottom bar: a prominent "Import" button whose menu offers
// "Photo Library" and "Files".
Tappable {
    id: button
    objectName: "importButton"

    // The menu (ImportMenu), loaded with its first request.
    property QtObject menu: null

    signal photoLibraryChosen()
    signal filesChosen()

    text: qsTr("Import")
    implicitHeight: 46
    implicitWidth: content.implicitWidth + 22 + 24
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    onClicked: {
        if (!menu) {
            const component = Qt.createComponent("ImportMenu.qml")
            menu = component.createObject(button, { button: button })
            if (!menu) {
                console.warn("No import menu:", component.errorString())
                return
            }
        }
        menu.visible ? menu.close() : menu.open()
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.label
        scale: button.down ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    Row {
        id: content
        x: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "square.and.arrow.down"
            color: Theme.onAccent
            lineWidth: 2
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.onAccent
        }
    }
}
