import QtQuick
import Sheaf

// Shows what a screen's view-models ask for: the item action menu, the rename and new-folder
// prompts, the alerts, and the share and move sheets. One of each is loaded at a time, when
// needed; closing one writes the view-model's flag back.
Item {
    id: presenter
    objectName: "cellPresenter"

    // The cell whose action menu is open.
    property QtObject menuCell: null
    // The action menu, made on its first request.
    property QtObject actionMenu: null
    readonly property bool isPresenting: alertLoader.item !== null || promptLoader.item !== null
        || sheetLoader.item !== null || (actionMenu !== null && actionMenu.visible)

    // MARK: - The action menu

    function openMenu(cellViewModel, item, x, y) {
        if (!actionMenu) {
            // Loaded with its first request, not with the screen.
            const component = Qt.createComponent("ItemActionMenu.qml")
            actionMenu = component.createObject(presenter)
            if (!actionMenu) {
                console.warn("No action menu:", component.errorString())
                return
            }
            actionMenu.chosen.connect(act)
        }
        menuCell = cellViewModel
        actionMenu.popup(item, x, y)
    }

    function act(action) {
        const cell = presenter.menuCell
        presenter.menuCell = null
        if (!cell)
            return
        // The view-model's request runs once the menu is gone, so no sheet opens over it.
        Qt.callLater(() => {
            switch (action) {
            case "share": cell.share(); break
            case "duplicate": cell.duplicate(); break
            case "rename": cell.requestRename(); break
            case "move": cell.requestMove(); break
            case "delete": cell.requestDelete(); break
            }
        })
    }

    // MARK: - A cell's presentations

    function present(cell) {
        if (!cell)
            return
        if (cell.alert !== undefined)
            showAlert(cell)
        if (cell.isShowingAlertRename)
            showPrompt({
                title: qsTr("Rename"),
                message: "",
                text: cell.name,
                placeholder: "",
                acceptTitle: qsTr("OK"),
                cancelTitle: qsTr("Cancel"),
                characterLimit: 0
            }, (text) => cell.renameTo(text), () => { if (cell) cell.isShowingAlertRename = false })
        if (cell.currentSheet === 0)
            showSheet("FolderPickerSheet.qml", { viewModel: cell.makeMoveSheetViewModel() },
                      () => { if (cell) cell.currentSheet = -1 })
        else if (cell.currentSheet === 1)
            showSheet("ActivitySheet.qml", { cellViewModel: cell }, () => { if (cell) cell.currentSheet = -1 })
    }

    // MARK: - Alerts

    // The alert of owner.alert (an AlertStyle); closing it makes owner.alert absent.
    property QtObject alertOwner: null

    function showAlert(owner) {
        if (alertLoader.item && alertOwner === owner)
            return
        alertOwner = owner
        alertLoader.setSource(Qt.resolvedUrl("SheafAlert.qml"), { alert: owner.alert })
        if (!alertLoader.item) {
            console.warn("No alert to show:", owner.alert ? owner.alert.title : "")
            owner.alert = undefined
            return
        }
        alertLoader.item.closed.connect(() => {
            if (!presenter)
                return
            const closing = presenter.alertOwner
            presenter.alertOwner = null
            // After the button's own action, on a later turn.
            Qt.callLater(() => {
                if (closing)
                    closing.alert = undefined
                if (alertLoader)
                    alertLoader.source = ""
            })
        })
        alertLoader.item.open()
    }

    Loader { id: alertLoader; objectName: "alertLoader" }

    // MARK: - Prompts

    function showPrompt(config, onAccepted, onClosed) {
        if (promptLoader.item)
            return
        promptLoader.setSource(Qt.resolvedUrl("TextFieldPrompt.qml"), config)
        const prompt = promptLoader.item
        if (!prompt) {
            onClosed()
            return
        }
        let done = false
        const finish = (accepted, text) => {
            if (done)
                return
            done = true
            onClosed()
            if (accepted)
                onAccepted(text)
            Qt.callLater(() => { if (promptLoader) promptLoader.source = "" })
        }
        prompt.accepted.connect((text) => finish(true, text))
        prompt.cancelled.connect(() => finish(false, ""))
        // A prompt closed some other way counts as cancelled; its own signal comes first.
        if (prompt.closed)
            prompt.closed.connect(() => Qt.callLater(() => finish(false, "")))
        prompt.open()
    }

    Loader { id: promptLoader; objectName: "promptLoader" }

    // MARK: - Sheets

    function showSheet(file, properties, onClosed) {
        if (sheetLoader.item)
            sheetLoader.source = ""
        sheetLoader.setSource(Qt.resolvedUrl(file), properties)
        const sheet = sheetLoader.item
        if (!sheet) {
            onClosed()
            return
        }
        let done = false
        const finish = () => {
            if (done)
                return
            done = true
            onClosed()
            Qt.callLater(() => { if (sheetLoader && sheetLoader.item === sheet) sheetLoader.source = "" })
        }
        if (sheet.closed)
            sheet.closed.connect(finish)
        else
            sheet.visibleChanged.connect(() => { if (!sheet.visible) finish() })
        sheet.open()
    }

    Loader { id: sheetLoader; objectName: "sheetLoader" }

    // Opens a picker (FileImporter.qml, PhotoPicker.qml) over viewModel.
    function showPicker(file, viewModel) {
        pickerLoader.setSource(Qt.resolvedUrl(file), { viewModel: viewModel })
        if (pickerLoader.item)
            pickerLoader.item.open()
    }

    Loader { id: pickerLoader; objectName: "pickerLoader" }
}
