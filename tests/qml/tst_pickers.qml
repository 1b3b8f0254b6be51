import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Browser

// The file and photo pickers over a real documents view-model, and the share sheet of an item
// over a real cell view-model: files on disk in the test's library.
TestCase {
    id: testCase
    name: "Pickers"
    width: 390
    height: 844
    when: windowShown

    Component { id: fileImporterComponent; FileImporter { } }
    Component { id: photoPickerComponent; PhotoPicker { } }
    Component { id: activitySheetComponent; ActivitySheet { } }
    Component { id: swatch; Rectangle { width: 64; height: 48; color: "#2a7ae2" } }

    SignalSpy { id: completedSpy; signalName: "activityCompleted" }

    function init() {
        library.reset()
        completedSpy.clear()
    }

    function cellNamed(vm, name) {
        for (let row = 0; row < vm.items.count; ++row) {
            const cell = vm.items.cellAt(row)
            if (cell.name === name)
                return cell
        }
        return null
    }

    function names(vm) {
        const result = []
        for (let row = 0; row < vm.items.count; ++row)
            result.push(vm.items.cellAt(row).name)
        return result.sort()
    }

    // MARK: - File importer

    function test_pickersWithoutWindowOpenNothing_data() {
        return [ { tag: "files", component: fileImporterComponent },
                 { tag: "photos", component: photoPickerComponent } ]
    }

    function test_pickersWithoutWindowOpenNothing(data) {
        const vm = library.documentsViewModel("")
        const picker = createTemporaryObject(data.component, null, { viewModel: vm })
        verify(picker !== null)
        compare(picker.open(), false) // "Controller not found" goes to the log
        wait(50)
        compare(picker.dialog.visible, false)
        compare(vm.items.count, 0)
    }

    function test_fileImporterImportsPickedFile() {
        verify(library.addPdf("Inbox/Scan.pdf", 2))
        const vm = library.documentsViewModel("")
        tryCompare(vm.items, "count", 1)
        vm.showDocumentPicker = true // as the folder screen has it when it opens the picker
        const importer = createTemporaryObject(fileImporterComponent, testCase, { viewModel: vm })
        compare(importer.dialog.nameFilters.length, 1)
        verify(importer.dialog.nameFilters[0].indexOf("(*)") >= 0) // any kind of file
        // The user picks the file in the dialog.
        importer.dialog.selectedFile = library.fileUrl("Inbox/Scan.pdf")
        verify(importer.open())
        tryCompare(importer.dialog, "visible", true)
        importer.dialog.accept()
        compare(vm.showDocumentPicker, false)
        tryVerify(() => library.exists("Scan.pdf"), 5000)
        tryCompare(vm.items, "count", 2)
        verify(library.events().indexOf("File_Import_fromFile") >= 0)
    }

    function test_fileImporterCancelImportsNothing() {
        verify(library.addPdf("Inbox/Scan.pdf"))
        const vm = library.documentsViewModel("")
        vm.showDocumentPicker = true
        const importer = createTemporaryObject(fileImporterComponent, testCase, { viewModel: vm })
        verify(importer.open())
        tryCompare(importer.dialog, "visible", true)
        importer.dialog.reject()
        compare(vm.showDocumentPicker, false)
        wait(100)
        verify(!library.exists("Scan.pdf"))
        compare(library.events().indexOf("File_Import_fromFile"), -1)
    }

    // MARK: - Photo picker

    function test_photoPickerImportsPictureAsDocument() {
        verify(library.addFolder("Pictures"))
        grabImage(createTemporaryObject(swatch, testCase)).save(library.root + "/Pictures/holiday.png")
        verify(library.exists("Pictures/holiday.png"))
        const vm = library.documentsViewModel("")
        tryCompare(vm.items, "count", 1)
        const picker = createTemporaryObject(photoPickerComponent, testCase, { viewModel: vm })
        verify(picker.dialog.nameFilters[0].indexOf("*.png") >= 0)
        picker.dialog.selectedFile = library.fileUrl("Pictures/holiday.png")
        verify(picker.open())
        tryCompare(picker.dialog, "visible", true)
        picker.dialog.accept()
        tryCompare(vm.items, "count", 2, 5000)
        const added = names(vm).filter(name => name !== "Pictures")
        compare(added.length, 1)
        verify(/^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/.test(added[0]), added[0])
        compare(cellNamed(vm, added[0]).subtitle, "1 Page")
        tryVerify(() => library.events().indexOf("File_Import_fromGallery") >= 0)
    }

    function test_photoPickerIgnoresFileWithoutPicture() {
        verify(library.addFile("Pictures/notes.png", "not a picture at all"))
        const vm = library.documentsViewModel("")
        const picker = createTemporaryObject(photoPickerComponent, testCase, { viewModel: vm })
        picker.dialog.selectedFile = library.fileUrl("Pictures/notes.png")
        verify(picker.open())
        tryCompare(picker.dialog, "visible", true)
        picker.dialog.accept()
        wait(300)
        compare(names(vm), ["Pictures"])
        compare(vm.hasAlert, false)
    }

    // MARK: - The pickers' own look

    // What a local file URL names on disk.
    function localPath(url) {
        return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
    }

    function pickerChild(picker, name) {
        let found = null
        tryVerify(() => (found = findChild(picker.dialog.contentItem, name)) !== null, 3000, "no " + name)
        return found
    }

    function test_pickersOpenInTheUsersFolder_data() {
        return [ { tag: "files", component: fileImporterComponent, folder: PickerLocations.documentsFolder },
                 { tag: "photos", component: photoPickerComponent, folder: PickerLocations.picturesFolder } ]
    }

    // The file picker in the user's documents, the photo picker in the pictures (both in the
    // test's own home): their files are listed as the picker opens.
    function test_pickersOpenInTheUsersFolder(data) {
        verify(localPath(data.folder).endsWith(data.tag === "files" ? "/Documents" : "/Pictures"), String(data.folder))
        grabImage(createTemporaryObject(swatch, testCase)).save(localPath(data.folder) + "/probe.png")
        const picker = createTemporaryObject(data.component, testCase, { viewModel: library.documentsViewModel("") })
        verify(picker.open())
        tryCompare(picker.dialog, "visible", true)
        compare(String(picker.dialog.currentFolder), String(data.folder))
        verify(pickerChild(picker, "pickerRow_probe.png").visible)
        picker.dialog.reject()
        tryCompare(picker.dialog, "visible", false)
    }

    function test_pickerListScrollsWithTheWheel() {
        for (let i = 0; i < 40; ++i)
            verify(library.addPdf("Many/d" + (i < 10 ? "0" : "") + i + ".pdf"))
        const picker = createTemporaryObject(fileImporterComponent, testCase, { viewModel: library.documentsViewModel("") })
        verify(picker.open())
        tryCompare(picker.dialog, "visible", true)
        picker.dialog.currentFolder = library.folderUrl("Many")
        const list = pickerChild(picker, "pickerList")
        tryCompare(list, "count", 40)
        compare(list.contentY, list.originY)
        mouseWheel(list, list.width / 2, list.height / 2, 0, -360)
        tryVerify(() => list.contentY > list.originY + 50, 3000, "the wheel scrolls the list")
        picker.dialog.reject()
    }

    function disjoint(a, b) {
        const p = a.mapToItem(null, 0, 0)
        const q = b.mapToItem(null, 0, 0)
        return p.x + a.width <= q.x || q.x + b.width <= p.x
    }

    // At the default width and wider, the filter's label is whole and a row's columns do not
    // run into each other.
    function test_pickerColumnsDoNotOverlap_data() {
        return [ { tag: "files 390", component: fileImporterComponent, width: 390 },
                 { tag: "photos 390", component: photoPickerComponent, width: 390 },
                 { tag: "files 800", component: fileImporterComponent, width: 800 } ]
    }

    function test_pickerColumnsDoNotOverlap(data) {
        verify(library.addPdf("Cols/a report with a rather long name that goes on.pdf", 3))
        verify(library.addFile("Cols/picture.png", "x"))
        testCase.width = data.width
        const picker = createTemporaryObject(data.component, testCase, { viewModel: library.documentsViewModel("") })
        verify(picker.open())
        tryCompare(picker.dialog, "visible", true)
        picker.dialog.currentFolder = library.folderUrl("Cols")
        const filter = pickerChild(picker, "pickerFilter")
        verify(filter.width >= filter.implicitWidth - 0.5, "the filter's label is whole")
        const rowName = data.component === photoPickerComponent ? "pickerRow_picture.png"
            : "pickerRow_a report with a rather long name that goes on.pdf"
        const row = pickerChild(picker, rowName)
        tryVerify(() => row.width > 0)
        const labels = ["pickerName", "pickerDate", "pickerSize"].map((n) => findChild(row, n)).filter((l) => l && l.visible)
        verify(labels.length >= 2)
        for (let i = 0; i < labels.length; ++i)
            for (let j = i + 1; j < labels.length; ++j)
                verify(disjoint(labels[i], labels[j]), labels[i].objectName + " and " + labels[j].objectName + " overlap")
        picker.dialog.reject()
        testCase.width = 390
    }

    // MARK: - Share sheet

    function sharedCell(name) {
        const vm = library.documentsViewModel("")
        tryVerify(() => cellNamed(vm, name) !== null)
        wait(1000) // the folder screen's first rebuild of its cells
        const cell = cellNamed(vm, name)
        cell.share()
        compare(cell.currentSheet, 1)
        return cell
    }

    function openSheet(cell) {
        const sheet = createTemporaryObject(activitySheetComponent, testCase, { cellViewModel: cell })
        completedSpy.target = sheet
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function test_saveCopyRefusesExistingItem() {
        verify(library.addPdf("Report.pdf", 1))
        verify(library.addFile("Backup/Report.pdf", "the older report"))
        const cell = sharedCell("Report")
        const sheet = openSheet(cell)

        sheet.saveCopy(library.folderUrl("Backup"))
        verify(sheet.message.indexOf("already exists") >= 0, sheet.message)
        verify(findChild(sheet.contentItem, "activityMessage").visible)
        compare(sheet.opened, true)
        compare(cell.currentSheet, 1)
        compare(completedSpy.count, 0)
        // The file in the way is untouched: it still is no readable document.
        const backup = library.documentsViewModel("Backup")
        tryCompare(backup.items, "count", 1)
        compare(backup.items.cellAt(0).subtitle, "0 Pages")

        // Another folder takes the copy, and the activity completes.
        verify(library.addFolder("Archive"))
        sheet.saveCopy(library.folderUrl("Archive"))
        compare(sheet.message, "")
        verify(library.exists("Archive/Report.pdf"))
        verify(library.exists("Report.pdf"))
        compare(completedSpy.count, 1)
        compare(completedSpy.signalArguments[0][0], "saveCopy")
        compare(cell.currentSheet, -1)
        tryCompare(sheet, "visible", false)
    }

    function test_saveCopyOfFolderTakesItsContent() {
        verify(library.addPdf("Work/a.pdf"))
        verify(library.addFolder("Elsewhere"))
        const cell = sharedCell("Work")
        const sheet = openSheet(cell)
        compare(findChild(sheet.contentItem, "mailButton").enabled, false) // no folder by e-mail
        sheet.saveCopy(library.folderUrl("Elsewhere"))
        verify(library.exists("Elsewhere/Work/a.pdf"))
        verify(library.exists("Work/a.pdf"))
        compare(completedSpy.count, 1)
    }

    function test_closingClearsSheetState() {
        verify(library.addPdf("Report.pdf"))
        const cell = sharedCell("Report")
        const sheet = openSheet(cell)
        mouseClick(findChild(sheet.contentItem, "activityCancelButton"))
        tryCompare(cell, "currentSheet", -1)
        tryCompare(sheet, "visible", false)
        compare(completedSpy.count, 0)

        // "Share" works again, and Escape closes the sheet the same way.
        cell.share()
        compare(cell.currentSheet, 1)
        sheet.open()
        tryCompare(sheet, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(cell, "currentSheet", -1)
        compare(completedSpy.count, 0)
    }

    function test_openWithMissingItemFails() {
        verify(library.addPdf("Gone.pdf"))
        const cell = sharedCell("Gone")
        const sheet = openSheet(cell)
        // The item goes away while the sheet is up.
        cell.requestDelete()
        cell.moveToRecentlyDeleted()
        verify(!library.exists("Gone.pdf"))
        sheet.openWithApplication()
        verify(sheet.message !== "")
        compare(completedSpy.count, 0)
        compare(sheet.opened, true)
    }
}
