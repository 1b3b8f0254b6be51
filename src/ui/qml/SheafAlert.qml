import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sheaf.Ui

// A modal alert: its title, its message and its buttons in order, a destructive button in red.
// Every button closes the alert; pressing button i first sends buttonPressed(i), on which the
// screen runs that button's action. A screen opens it for its view-model's alert and dismisses the
// view-model's alert on closed(). Escape is the cancel button (the only button when there is one),
// Return the acknowledgement button.
Popup {
    id: alertPopup
    objectName: "sheafAlert"

    property string title
    property string message
    property list<string> buttonTitles
    // Each button's role: "defaultAction", "cancel" or "destructive".
    property list<string> buttonRoles
    // The button whose action ran, -1 before one is pressed.
    property int chosenButton: -1

    signal buttonPressed(int index)

    function press(index: int) {
        if (chosenButton >= 0 || index < 0 || index >= buttonTitles.length)
            return
        chosenButton = index
        buttonPressed(index)
        close()
    }
    function indexOfRole(role) {
        for (let i = 0; i < buttonRoles.length; ++i) {
            if (buttonRoles[i] === role)
                return i
        }
        return -1
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 300, 300)
    padding: 20
    topPadding: 22

    onAboutToShow: chosenButton = -1

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }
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
        focus: true

        Accessible.role: Accessible.AlertMessage
        Accessible.name: alertPopup.title
        Accessible.description: alertPopup.message

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                const cancel = alertPopup.indexOfRole("cancel")
                alertPopup.press(cancel >= 0 ? cancel : (alertPopup.buttonTitles.length === 1 ? 0 : -1))
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                alertPopup.press(alertPopup.indexOfRole("defaultAction"))
                event.accepted = true
            }
        }

        Label {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: alertPopup.title
            color: Theme.label
            font.pixelSize: 17
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: text !== ""
            text: alertPopup.message
            color: Theme.secondaryLabel
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            // Two buttons side by side, more in a column.
            columns: alertPopup.buttonTitles.length === 2 ? 2 : 1
            columnSpacing: 10
            rowSpacing: 10

            Repeater {
                model: alertPopup.buttonTitles

                AlertButton {
                    required property int index
                    required property string modelData
                    objectName: "alertButton" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modelData
                    role: alertPopup.buttonRoles[index] || "defaultAction"
                    onClicked: alertPopup.press(index)
                }
            }
        }
    }

    component AlertButton: AbstractButton {
        id: button

        property string role: "defaultAction"

        implicitHeight: 48
        implicitWidth: Math.max(96, buttonLabel.implicitWidth + 32)
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text

        background: Rectangle {
            radius: height / 2
            color: button.role === "destructive" ? Theme.destructive
                 : button.role === "cancel" ? Theme.fill
                 : Theme.accent
            opacity: button.pressed ? 0.75 : 1
            border.width: button.visualFocus ? 2 : 0
            border.color: Theme.label
        }
        contentItem: Label {
            id: buttonLabel
            text: button.text
            color: button.role === "cancel" ? Theme.label : Theme.onAccent
            font.pixelSize: 17
            font.weight: button.role === "cancel" ? Font.Medium : Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
