import QtQuick
import Sheaf.Ui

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

    implicitHeight: column.height + 8
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        spacing: 4

        Item {
            width: parent.width
            height: 44

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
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
            }
            Row {
                id: trailingRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                layoutDirection: Qt.RightToLeft
            }
        }

        Text {
            objectName: "titleLabel"
            width: parent.width
            text: header.title
            font.pixelSize: 32
            font.weight: Font.Bold
            color: Theme.label
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        // The field with room above and below.
        Item {
            visible: header.showsSearchField
            width: parent.width
            height: search.height + 8

            SearchField {
                id: search
                y: 4
                width: parent.width
            }
        }
    }
}
