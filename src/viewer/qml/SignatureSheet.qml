import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui
import Sheaf.Viewer

// The sheet that offers the stored signatures for placing on the current page. The chooser itself
// comes from the signature screens; it is loaded from chooserSource and hands the id of the
// signature picked to the view-model's pickSignature().
Popup {
    id: sheet
    objectName: "signatureSheet"

    property PDFViewModel viewModel
    // The chooser's screen (a file of the signature screens' module); none shows only the way out.
    property url chooserSource

    parent: T.Overlay.overlay
    modal: true
    focus: true
    width: parent ? Math.min(parent.width, 540) : 0
    height: parent ? Math.min(parent.height * 0.7, 560) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    background: Rectangle {
        color: Theme.secondaryBackground
        radius: 12
    }

    contentItem: Item {
        Loader {
            id: chooser
            objectName: "signatureChooserLoader"
            anchors.fill: parent
            active: sheet.opened && String(sheet.chooserSource) !== ""
            source: sheet.chooserSource
        }
        Column {
            anchors.centerIn: parent
            spacing: 16
            visible: chooser.status !== Loader.Ready
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Signature")
                color: Theme.label
                font.pixelSize: 17
                font.bold: true
            }
            Button {
                objectName: "signatureSheetCloseButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Cancel")
                Accessible.name: text
                onClicked: sheet.close()
            }
        }
    }
}
