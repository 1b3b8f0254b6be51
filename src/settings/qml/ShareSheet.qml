import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Settings

// Sharing a text: copy it, or send it by e-mail.
Popup {
    id: sheet
    objectName: "shareSheet"

    property string text

    signal copyRequested()
    signal mailRequested()

    parent: T.Overlay.overlay
    modal: true
    width: parent ? Math.min(parent.width - 32, 420) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 14
        color: Theme.secondaryBackground
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: qsTr("Share Sheaf")
            font.pixelSize: 17
            font.bold: true
            color: Theme.label
        }
        Label {
            text: sheet.text
            color: Theme.secondaryLabel
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        Button {
            text: qsTr("Copy Link")
            Layout.fillWidth: true
            onClicked: { sheet.copyRequested(); sheet.close() }
        }
        Button {
            objectName: "shareByMailButton"
            text: qsTr("Send by E-mail")
            Layout.fillWidth: true
            onClicked: { sheet.mailRequested(); sheet.close() }
        }
        Button {
            text: qsTr("Cancel")
            flat: true
            Layout.fillWidth: true
            onClicked: sheet.close()
        }
    }
}
