import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui

// A prompt with one text field, used to name a new folder and to rename an item. The field
// starts with `text`; the accept button starts off (unless acceptInitiallyOn) and turns on only
// when an edit leaves text that is not blank once spaces and tabs are trimmed from both ends, so
// a pre-filled name cannot be confirmed unchanged. With a characterLimit, an edit that would make
// the text longer than the limit is refused as a whole (a text exactly at the limit is fine).
// accepted(text) hands over the field's text as typed; cancelled() tells the prompt was left.
Popup {
    id: prompt
    objectName: "textFieldPrompt"

    property string title
    property string message
    property string text
    property string placeholder
    property string acceptTitle: qsTr("OK")
    property string cancelTitle: qsTr("Cancel")
    property int characterLimit: 0
    property bool acceptInitiallyOn: false

    readonly property string currentText: field.text
    readonly property bool acceptEnabled: acceptOn

    property bool acceptOn: false
    property string lastAcceptedText
    property bool finished: false

    signal accepted(string text)
    signal cancelled()

    function characterCount(value) {
        return Array.from(value).length
    }
    function isBlank(value) {
        return value.replace(/^[ \t]+|[ \t]+$/g, "") === ""
    }
    function accept() {
        if (!acceptOn || finished)
            return
        finished = true
        const typed = field.text
        close()
        accepted(typed)
    }
    function cancel() {
        if (finished)
            return
        finished = true
        close()
        cancelled()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(parent ? parent.width - 48 : 300, 320)
    x: parent ? (parent.width - width) / 2 : 0
    // Above the middle on tall screens, where an on-screen keyboard rises from below.
    y: parent ? Math.max(24, (parent.height - height) / 2 - (parent.height > parent.width ? parent.height * 0.12 : 0)) : 0
    padding: 20
    topPadding: 22

    onAboutToShow: {
        finished = false
        field.text = prompt.text
        lastAcceptedText = prompt.text
        acceptOn = acceptInitiallyOn
        field.cursorPosition = field.length
    }
    onOpened: field.forceActiveFocus()

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 160
            easing.type: Easing.OutQuad
        }
        NumberAnimation {
            property: "scale"
            from: 1.08
            to: 1
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 140
            easing.type: Easing.InQuad
        }
    }

    background: Rectangle {
        radius: 26
        color: Theme.card
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        spacing: 0

        Accessible.role: Accessible.Dialog
        Accessible.name: prompt.title

        Label {
            objectName: "promptTitle"
            Layout.fillWidth: true
            text: prompt.title
            color: Theme.label
            font.pixelSize: 17
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Label {
            objectName: "promptMessage"
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: text !== ""
            text: prompt.message
            color: Theme.secondaryLabel
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        TextField {
            id: field
            objectName: "promptField"
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: 44
            leftPadding: 14
            rightPadding: clearButton.visible ? 40 : 14
            placeholderText: prompt.placeholder
            placeholderTextColor: Theme.tertiaryLabel
            color: Theme.label
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            font.pixelSize: 16
            focus: true
            Accessible.name: prompt.title

            background: Rectangle {
                radius: 12
                color: Theme.fill
                border.width: field.activeFocus ? 2 : 0
                border.color: Theme.accent
            }

            onTextEdited: {
                if (prompt.characterLimit > 0 && prompt.characterCount(text) > prompt.characterLimit) {
                    // Refused: back to the text before the edit, the cursor where the edit began.
                    const position = cursorPosition - (length - prompt.lastAcceptedText.length)
                    text = prompt.lastAcceptedText
                    cursorPosition = Math.max(0, Math.min(position, length))
                    return
                }
                prompt.lastAcceptedText = text
                prompt.acceptOn = !prompt.isBlank(text)
            }
            onAccepted: prompt.accept()
            Keys.onEscapePressed: prompt.cancel()

            AbstractButton {
                id: clearButton
                objectName: "promptClearButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                visible: field.length > 0
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Clear text")
                background: Rectangle {
                    radius: width / 2
                    color: Theme.tertiaryLabel
                    opacity: clearButton.pressed ? 0.7 : 1
                }
                contentItem: Symbol {
                    name: "xmark"
                    color: Theme.card
                    lineWidth: 3.2
                }
                onClicked: {
                    field.clear()
                    prompt.lastAcceptedText = ""
                    prompt.acceptOn = false
                    field.forceActiveFocus()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 10

            PromptButton {
                objectName: "promptCancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: prompt.cancelTitle
                prominent: false
                onClicked: prompt.cancel()
            }
            PromptButton {
                objectName: "promptAcceptButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: prompt.acceptTitle
                prominent: true
                enabled: prompt.acceptOn
                onClicked: prompt.accept()
            }
        }
    }

    component PromptButton: AbstractButton {
        id: button

        property bool prominent: false

        implicitHeight: 48
        implicitWidth: Math.max(96, buttonLabel.implicitWidth + 32)
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: text

        background: Rectangle {
            radius: height / 2
            color: button.prominent ? Theme.accent : Theme.fill
            opacity: !button.enabled ? 0.4 : button.pressed ? 0.75 : 1
            border.width: button.visualFocus ? 2 : 0
            border.color: Theme.label
        }
        contentItem: Label {
            id: buttonLabel
            text: button.text
            color: button.prominent ? Theme.onAccent : Theme.label
            opacity: button.enabled ? 1 : 0.8
            font.pixelSize: 17
            font.weight: button.prominent ? Font.DemiBold : Font.Medium
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
