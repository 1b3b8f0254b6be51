import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// Shows what a screen's view-models ask for: the item action menu, the rename and new-folder
// prompts, the alerts, and the share and move sheets. One of each is loaded at a time, when
// needed; closing one writes the view-model's flag back.
Item {
    id: presenter
    objectName: "cellPresenter"

    // The cell whose action menu is open.
    property ItemCellViewModel menuCell: null
    // The action menu, made on its first request.
    // (Untyped: typing it would load the menu, and the controls it imports, with the screen.)
    property QtObject actionMenu: null
    readonly property bool isPresenting: alertLoader.item !== null || promptLoader.item !== null
        || sheetLoader.item !== null || (actionMenu !== null && actionMenu.visible) // qmllint disable type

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
        if (cell.hasAlert)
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

    // The alert of owner (a view-model with hasAlert, alert and dismissAlert()); closing it
    // dismisses the owner's alert.
    property QtObject alertOwner: null

    function showAlert(owner) {
        if (alertLoader.item && alertOwner === owner)
            return
        alertOwner = owner
        const alert = owner.alert
        alertLoader.setSource(UiSources.alert, { title: alert.title, message: alert.message,
                                                 buttonTitles: alert.buttonTitles, buttonRoles: alert.buttonRoles })
        if (!alertLoader.item) {
            console.warn("No alert to show:", alert.title)
            owner.dismissAlert()
            return
        }
        alertLoader.item.buttonPressed.connect((index) => {
            if (owner && presenter && presenter.alertOwner === owner)
                owner.alert.triggerButton(index)
        })
        // The alert belongs to the state that raised it: when the owner lets it go unanswered
        // (the selection it asks about has ended), it closes.
        const shown = alertLoader.item
        const followOwner = () => {
            if (owner && !owner.hasAlert && shown && shown.chosenButton < 0 && shown.visible)
                shown.close()
        }
        if (owner.alertStyleChanged)
            owner.alertStyleChanged.connect(followOwner)
        alertLoader.item.closed.connect(() => {
            // (An owner that has gone since, a deleted item's cell, has nothing left to leave.)
            if (owner && owner.alertStyleChanged)
                owner.alertStyleChanged.disconnect(followOwner)
            if (!presenter)
                return
            const closing = presenter.alertOwner
            presenter.alertOwner = null
            // After the button's own action, on a later turn; an alert that the action raised
            // shows next.
            Qt.callLater(() => {
                if (alertLoader)
                    alertLoader.source = ""
                if (closing)
                    closing.dismissAlert()
            })
        })
        alertLoader.item.open()
    }

    Loader { id: alertLoader; objectName: "alertLoader" }

    // MARK: - Prompts

    function showPrompt(config, onAccepted, onClosed) {
        if (promptLoader.item)
            return
        promptLoader.setSource(UiSources.prompt, config)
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
            pickerLoader.item.open() // qmllint disable type
    }

    Loader { id: pickerLoader; objectName: "pickerLoader" }
}
