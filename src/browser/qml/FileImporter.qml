import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The file picker of a folder screen: any kind of file, one at a time, handed to the documents
// view-model's import (importFile). Cancelling imports nothing.
Item {
    id: importer
    objectName: "fileImporter"

    property DocumentsViewModel viewModel
    readonly property alias dialog: dialog

    visible: false
    width: 0
    height: 0

    // Shows the dialog over the window this picker sits in (the folder screen calls it once the
    // view-model's showDocumentPicker is raised). False, with "Controller not found" in the log, when
    // there is no window to present from.
    function open() {
        if (!importer.Window.window) {
            console.error(pickerLog, "importOptionButtons: Controller not found")
            return false
        }
        dialog.open()
        return true
    }

    LoggingCategory {
        id: pickerLog
        name: "sheaf.browser"
        defaultLogLevel: LoggingCategory.Warning
    }

    FilePicker {
        id: dialog
        objectName: "fileImporterDialog"
        title: qsTr("Import a File")
        nameFilters: [qsTr("All files (*)")]
        currentFolder: PickerLocations.documentsFolder
        onAccepted: {
            const vm = importer.viewModel
            if (!vm)
                return
            vm.showDocumentPicker = false
            if (selectedFile.toString() !== "")
                vm.importFile(selectedFile)
        }
        onRejected: {
            if (importer.viewModel)
                importer.viewModel.showDocumentPicker = false
        }
    }
}
