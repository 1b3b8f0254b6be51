import QtQuick
import Sheaf.Ui

// The screen's search field: a rounded field with the magnifying glass and a clear button,
// bound two ways to a view-model's searchText.
FocusScope {
    id: field
    objectName: "searchField"

    property alias text: input.text
    property alias placeholderText: placeholder.text

    // The user changed the text (not a binding).
    signal textEdited()
    // Return or Enter in the field.
    signal accepted()
    // The clear button or Escape emptied the field.
    signal cleared()

    function clear() { input.clear() }

    // Tab stops here on its way through the screen.
    activeFocusOnTab: true
    placeholderText: qsTr("Search")
    Accessible.name: qsTr("Search")
    Accessible.role: Accessible.EditableText
    implicitWidth: 200
    implicitHeight: 38
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.fill
        border.width: field.activeFocus ? 2 : 0
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6)
    }

    Symbol {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: "magnifyingglass"
        color: Theme.secondaryLabel
        lineWidth: 2
    }

    Text {
        id: placeholder
        anchors.fill: input
        visible: input.text.length === 0 && !input.preeditText
        verticalAlignment: Text.AlignVCenter
        font: input.font
        color: Theme.secondaryLabel
        elide: Text.ElideRight
    }

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: clearButton.visible ? 36 : 12
        focus: true
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 16
        color: Theme.label
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        selectByMouse: true
        clip: true
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextEdited: field.textEdited()
        onAccepted: field.accepted()

        // Escape empties the field; in an empty field it leaves it.
        Keys.onEscapePressed: (event) => {
            if (input.text.length > 0) {
                input.clear()
                field.cleared()
            } else {
                field.focus = false
            }
            event.accepted = true
        }
    }

    Tappable {
        id: clearButton
        objectName: "clearSearchButton"
        visible: field.text.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        activeFocusOnTab: false
        text: qsTr("Clear search")
        onClicked: { input.clear(); field.cleared() }

        Symbol {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "xmark.circle.fill"
            color: Theme.tertiaryLabel
            inverseColor: Theme.fill
        }
    }
}
