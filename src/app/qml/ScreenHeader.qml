import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf

// A browser screen's navigation bar: the back button (when the screen was pushed), the leading
// and trailing buttons, the large title, and the search field under it.
Item {
    id: header

    property string title
    property bool showsBackButton: false
    property bool showsSearchField: true
    property alias searchField: search
    property alias leading: leadingRow.data
    property alias trailing: trailingRow.data

    signal backRequested()

    implicitHeight: column.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            spacing: 8

            BarButton {
                objectName: "backButton"
                visible: header.showsBackButton
                text: qsTr("Back")
                symbol: "chevron.left"
                onClicked: header.backRequested()
            }
            Row {
                id: leadingRow
                spacing: 8
            }
            Item { Layout.fillWidth: true }
            Row {
                id: trailingRow
                spacing: 8
                layoutDirection: Qt.RightToLeft
            }
        }

        Label {
            objectName: "titleLabel"
            Layout.fillWidth: true
            text: header.title
            font.pixelSize: 32
            font.weight: Font.Bold
            color: Theme.label
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        SearchField {
            id: search
            visible: header.showsSearchField
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }
    }
}
