import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Dialogs
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser

// The share sheet of one item: open it with another application, save a copy into a folder the
// user picks (never over an existing item), or send it by e-mail. Completing an activity closes
// the sheet and then emits activityCompleted (the optional completion action); closing it in any
// way clears the cell's sheet state, so "Share" can be chosen again.
Popup {
    id: sheet
    objectName: "activitySheet"

    property ItemCellViewModel cellViewModel
    // What went wrong with the last activity; shown in the sheet.
    property string message
    readonly property alias actions: actions
    readonly property alias folderDialog: folderDialog

    // An activity completed: "open", "saveCopy" or "mail". Runs after the sheet state is cleared.
    signal activityCompleted(string activity)

    // The item, taken from the cell when it is given: the folder screen may rebuild its cells while
    // the sheet is up, and the activities still concern this item.
    property url itemUrl
    property string itemName
    property bool isFolder: false

    function takeItem() {
        if (!cellViewModel)
            return
        itemUrl = cellViewModel.url
        itemName = cellViewModel.name
        isFolder = cellViewModel.kind === 0
    }
    onCellViewModelChanged: takeItem()
    Component.onCompleted: takeItem()

    function openWithApplication() {
        message = ""
        if (actions.openWithApplication(itemUrl))
            complete("open")
        else
            message = qsTr("No application could open “%1”.").arg(itemName)
    }

    function saveCopy(folder) {
        message = ""
        const result = actions.saveCopy(itemUrl, folder)
        // (The result is a map: "completed", "message", "url".)
        if (result.completed) // qmllint disable type
            complete("saveCopy")
        else
            message = result.message // qmllint disable type
    }

    function sendByEmail() {
        message = ""
        if (!actions.sendByEmail(itemUrl))
            message = actions.lastError()
    }

    function clearSheetState() {
        if (cellViewModel && cellViewModel.currentSheet === 1)
            cellViewModel.currentSheet = -1
    }

    function complete(activity) {
        clearSheetState()
        close()
        activityCompleted(activity)
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    width: parent ? Math.min(parent.width - 32, 420) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: message = ""
    onClosed: clearSheetState()

    background: Rectangle {
        radius: 14
        color: Theme.secondaryBackground
        border.color: Theme.separator
    }

    ActivityActions {
        id: actions
        onMailFinished: (completed, failure) => {
            if (completed)
                sheet.complete("mail")
            else
                sheet.message = failure
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "saveCopyFolderDialog"
        title: qsTr("Save a Copy")
        currentFolder: PickerLocations.documentsFolder
        onAccepted: sheet.saveCopy(selectedFolder)
    }

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            objectName: "activityTitle"
            text: sheet.itemName
            font.pixelSize: 17
            font.bold: true
            color: Theme.label
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        Button {
            objectName: "openWithButton"
            text: qsTr("Open in Another App")
            Accessible.name: text
            Layout.fillWidth: true
            onClicked: sheet.openWithApplication()
        }
        Button {
            objectName: "saveCopyButton"
            text: qsTr("Save a Copy…")
            Accessible.name: qsTr("Save a Copy")
            Layout.fillWidth: true
            onClicked: folderDialog.open()
        }
        Button {
            objectName: "mailButton"
            text: actions.isSending ? qsTr("Opening E-mail…") : qsTr("Send by E-mail")
            Accessible.name: qsTr("Send by E-mail")
            enabled: !sheet.isFolder && !actions.isSending
            Layout.fillWidth: true
            onClicked: sheet.sendByEmail()
        }
        Label {
            objectName: "activityMessage"
            visible: text !== ""
            text: sheet.message
            color: "#d0312d"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "activityCancelButton"
            text: qsTr("Cancel")
            Accessible.name: text
            flat: true
            Layout.fillWidth: true
            onClicked: sheet.close()
        }
    }
}
