import QtQuick
import QtQuick.Controls.Basic
import Sheaf

// The screen's search field: a rounded field with the magnifying glass and a clear button,
// bound two ways to a view-model's searchText.
TextField {
    id: field
    objectName: "searchField"

    // The clear button or Escape emptied the field.
    signal cleared()

    placeholderText: qsTr("Search")
    Accessible.name: qsTr("Search")
    Accessible.role: Accessible.EditableText
    implicitHeight: 38
    leftPadding: 36
    rightPadding: clear.visible ? 36 : 12
    font.pixelSize: 16
    color: Theme.label
    placeholderTextColor: Theme.secondaryLabel
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText

    background: Rectangle {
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

    AbstractButton {
        id: clear
        objectName: "clearSearchButton"
        visible: field.text.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        focusPolicy: Qt.NoFocus
        Accessible.name: qsTr("Clear search")
        onClicked: { field.clear(); field.cleared() }
        contentItem: Item {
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

    Keys.onEscapePressed: (event) => {
        if (text.length > 0) {
            clear()
            cleared()
        }
        focus = false
        event.accepted = true
    }
}
