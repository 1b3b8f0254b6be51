import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf

// The Import control of the bottom bar: a prominent "Import" button whose menu offers
// "Photo Library" and "Files".
AbstractButton {
    id: button
    objectName: "importButton"

    // The menu (ImportMenu), loaded with its first request.
    property QtObject menu: null

    signal photoLibraryChosen()
    signal filesChosen()

    text: qsTr("Import")
    implicitHeight: 46
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: 22
    rightPadding: 24
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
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

    background: Rectangle {
        radius: height / 2
        color: button.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.label
        scale: button.down ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
    contentItem: RowLayout {
        spacing: 8
        Symbol {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "square.and.arrow.down"
            color: Theme.onAccent
            lineWidth: 2
        }
        Label {
            text: button.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.onAccent
        }
    }
}
