import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui
import Sheaf.Signatures
import Sheaf.Viewer

// The sheet that offers the stored signatures for placing on the current page: the signature
// chooser (with its way to a new signature) over the session's chooser view-model, which exists
// while the viewer's view-model shows this sheet. Choosing a signature places it and closes the
// sheet through the view-model; the chooser's Cancel closes the sheet.
Popup {
    id: sheet
    objectName: "signatureSheet"

    property ViewerSession session
    property bool classic: false

    readonly property SignatureView chooser: chooserLoader.item as SignatureView

    parent: T.Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? Math.min(parent.width, 540) : 0
    height: parent ? Math.min(parent.height * 0.85, 620) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    background: Rectangle {
        color: Theme.background
        radius: 12
    }

    contentItem: Item {
        clip: true
        Loader {
            id: chooserLoader
            objectName: "signatureChooserLoader"
            anchors.fill: parent
            focus: true
            active: sheet.opened && sheet.session !== null && sheet.session.signatureChooser !== null
            sourceComponent: SignatureView {
                viewModel: sheet.session.signatureChooser
                classic: sheet.classic
                focus: true
                onDismissRequested: sheet.close()
            }
        }
    }
}
