import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The photo picker of a folder screen: one picture from the pictures folder, handed to the
// documents view-model's photo import (it becomes a one-page document named by a new identifier).
// Cancelling, or a file that holds no picture, imports nothing.
Item {
    id: picker
    objectName: "photoPicker"

    property DocumentsViewModel viewModel
    readonly property alias dialog: dialog

    visible: false
    width: 0
    height: 0

    // Shows the dialog over the window this picker sits in (the folder screen calls it once the
    // view-model's showImagePicker is raised). False, with "Controller not found" in the log, when
    // there is no window to present from.
    function open() {
        if (!picker.Window.window) {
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
        objectName: "photoPickerDialog"
        title: qsTr("Photo Library")
        // The folder model matches names case by case.
        nameFilters: [qsTr("Images") + " (*.jpg *.jpeg *.png *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff"
                      + " *.JPG *.JPEG *.PNG *.HEIC *.HEIF *.GIF *.WEBP *.BMP *.TIF *.TIFF)"]
        currentFolder: PickerLocations.picturesFolder
        onAccepted: {
            const vm = picker.viewModel
            if (!vm)
                return
            vm.showImagePicker = false
            if (selectedFile.toString() !== "")
                vm.importPhotoFile(selectedFile)
        }
        onRejected: {
            if (picker.viewModel)
                picker.viewModel.showImagePicker = false
        }
    }
}
