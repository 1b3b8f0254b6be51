import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Settings

// Shown when a mail could not be handed to a mail program: it says so and offers what the mail
// would have held (the address, the subject, the prepared text), each with a Copy button.
Popup {
    id: sheet
    objectName: "mailUnavailableSheet"

    property string address
    property string subject
    property string body

    // Copy text to the clipboard (the controller's copyText).
    signal copyRequested(string text)

    function show(address, subject, body) {
        sheet.address = address
        sheet.subject = subject
        sheet.body = body
        open()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    width: parent ? Math.min(parent.width - 32, 440) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 2) : 0
    padding: 18
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle {
        radius: 16
        color: Theme.secondaryBackground
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: qsTr("No mail program")
            font.pixelSize: 17
            font.bold: true
            color: Theme.label
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: sheet.address !== ""
                ? qsTr("The mail could not be opened in a mail program. Copy the address and the message below and send them from your mail service.")
                : qsTr("The mail could not be opened in a mail program. Copy the message below and send it from your mail service.")
            color: Theme.secondaryLabel
            wrapMode: Text.WordWrap
        }

        Repeater {
            model: [
                { title: qsTr("Address"), value: sheet.address, button: "copyAddressButton" },
                { title: qsTr("Subject"), value: sheet.subject, button: "copySubjectButton" },
                { title: qsTr("Message"), value: sheet.body, button: "copyBodyButton" },
            ]
            delegate: RowLayout {
                id: copyRow
                required property var modelData
                visible: modelData.value !== ""
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: copyRow.modelData.title
                        font.pixelSize: 12
                        color: Theme.secondaryLabel
                    }
                    Label {
                        Layout.fillWidth: true
                        text: copyRow.modelData.value
                        color: Theme.label
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                Button {
                    objectName: copyRow.modelData.button
                    text: qsTr("Copy")
                    Accessible.name: qsTr("Copy %1").arg(copyRow.modelData.title)
                    onClicked: sheet.copyRequested(copyRow.modelData.value)
                }
            }
        }

        Button {
            objectName: "mailSheetDoneButton"
            Layout.fillWidth: true
            text: qsTr("Done")
            onClicked: sheet.close()
        }
    }
}
