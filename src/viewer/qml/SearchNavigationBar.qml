import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Viewer

// The match counter ("2 of 7", "No Results Found") with the previous and next match buttons.
Rectangle {
    id: bar

    property PDFViewModel viewModel

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 48
    radius: height / 2
    color: Theme.card
    border.color: Theme.separator
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        BarButton {
            objectName: "previousMatchButton"
            symbol: "chevron.up"
            text: qsTr("Previous")
            enabled: bar.viewModel !== null && bar.viewModel.canGoPreviousOccurrence
            onClicked: bar.viewModel.goToPreviousOccurrence()
        }
        Label {
            objectName: "searchCounter"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.viewModel ? bar.viewModel.accessorySearchText : ""
            color: Theme.label
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        BarButton {
            objectName: "nextMatchButton"
            symbol: "chevron.down"
            text: qsTr("Next")
            enabled: bar.viewModel !== null && bar.viewModel.canGoNextOccurrence
            onClicked: bar.viewModel.goToNextOccurrence()
        }
    }
}
