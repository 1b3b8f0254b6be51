import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// One folder of the library: its items in a list or a three-column grid (or an empty state),
// the search field, the preferences menu, the Import control, and the selection mode with its
// Done button and bottom bar. Folders and documents open on the navigation stack the screen is on.
// A focus scope: the keyboard stays with what it had in this screen while others are pushed.
FocusScope {
    id: screen
    objectName: "documentsScreen"

    // A DocumentsViewModel (or the HomeViewModel), kept alive by the screen.
    required property DocumentsViewModel viewModel
    // Gives the controller pickers are presented from; absent: the import entries log and stop.
    property ViewControllerProvider viewControllerProvider: null
    // The home screen's settings entry, on the root screen only.
    property bool showsSettingsEntry: false
    // The screen a PDF document opens in (the viewer's, given by the application); none: documents
    // do not open.
    property url documentScreen

    // The title in the navigation bar.
    property string title: viewModel.title
    // Set by the navigation stack the screen is on, with the screen's place there.
    property NavigationStack navigationStack: null
    property int stackIndex: 0

    signal settingsRequested()

    readonly property bool isEditing: viewModel.isEditing
    readonly property int selectionCount: viewModel.selection.length
    readonly property var selectedSet: {
        const set = {}
        const selection = viewModel.selection
        for (let i = 0; i < selection.length; ++i)
            set[selection[i].toString()] = true
        return set
    }
    readonly property bool isSearching: viewModel.searchText.length > 0
    // The Recently deleted entry's view-model, on the library root only.
    property RecentlyDeletedViewModel recentlyDeletedViewModel: viewModel.canShowDeleted ? viewModel.recentlyDeletedViewModel() : null
    readonly property int recentlyDeletedCount: recentlyDeletedViewModel ? recentlyDeletedViewModel.items.count : 0
    readonly property bool showsRecentlyDeleted: recentlyDeletedCount > 0 && !isSearching
    readonly property string selectionCountText: selectionCount === 0 ? qsTr("Select items")
        : (selectionCount === 1 ? qsTr("%@ Item selected") : qsTr("%@ Items selected")).replace("%@", selectionCount)
    readonly property bool isTopScreen: !navigationStack || (navigationStack.currentItem === screen && !navigationStack.busy)
    // The screen's keys act while nothing is presented over it: an alert, a prompt or a sheet has
    // the keyboard to itself (Escape answers the alert, not the screen under it).
    readonly property bool hasKeyboard: isTopScreen && !presenter.isPresenting
    readonly property alias presenter: presenter
    readonly property alias searchField: header.searchField
    readonly property Item itemsView: body.item as Item

    Accessible.name: viewModel.title

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.background }
            GradientStop { position: 1; color: Qt.tint(Theme.background, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.05)) }
        }
    }

    // MARK: - Navigation

    function openItem(index) {
        const cell = viewModel.items.cellAt(index)
        if (!cell)
            return
        const url = cell.url
        const kind = cell.kind
        if (viewModel.tapItem(index))
            open(url, kind)
    }

    function open(url, kind) {
        const stack = navigationStack
        if (!stack)
            return
        if (kind === 0) {
            const folder = viewModel.subfolderViewModel(url)
            if (folder)
                stack.push(Qt.resolvedUrl("DocumentsScreen.qml"),
                           { viewModel: folder, viewControllerProvider: screen.viewControllerProvider,
                             documentScreen: screen.documentScreen })
        } else if (kind === 1 && url.toString().endsWith(".pdf") && documentScreen.toString() !== "") {
            stack.push(documentScreen, { document: url })
        }
    }

    function openRecentlyDeleted() {
        const stack = navigationStack
        const deleted = stack ? viewModel.recentlyDeletedViewModel() : null
        if (deleted)
            stack.push(Qt.resolvedUrl("RecentlyDeletedScreen.qml"), { viewModel: deleted })
    }

    function presentImport(photos) {
        const controller = viewControllerProvider ? viewControllerProvider.viewController : null
        if (!controller) {
            console.error("importOptionButtons: Controller not found")
            return
        }
        if (photos)
            viewModel.presentImagePicker(controller)
        else
            viewModel.presentDocumentPicker(controller)
    }

    // MARK: - Keyboard

    // The item the keyboard acts on: the only selected item while selecting, else the current one.
    function keyboardCell() {
        if (isEditing) {
            if (selectionCount !== 1)
                return null
            const selected = viewModel.selection[0].toString()
            for (let i = 0; i < viewModel.items.count; ++i) {
                const cell = viewModel.items.cellAt(i)
                if (cell.url.toString() === selected)
                    return cell
            }
            return null
        }
        return itemsView && itemsView.currentIndex !== undefined ? viewModel.items.cellAt(itemsView.currentIndex) : null
    }

    function deleteFromKeyboard() {
        if (isEditing) {
            if (selectionCount > 0)
                viewModel.requestDeleteSelection()
        } else {
            const cell = keyboardCell()
            if (cell)
                cell.requestDelete()
        }
    }

    function renameFromKeyboard() {
        const cell = keyboardCell()
        if (cell)
            cell.requestRename()
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: screen.hasKeyboard
        onActivated: header.searchField.forceActiveFocus()
    }
    Shortcut {
        sequence: "Escape"
        enabled: screen.hasKeyboard && screen.isEditing
        onActivated: screen.viewModel.exitSelectionMode()
    }
    Shortcut {
        // Every item while selecting; the search field keeps Ctrl+A for its text.
        sequences: [StandardKey.SelectAll]
        enabled: screen.hasKeyboard && screen.isEditing && !header.searchField.activeFocus
        onActivated: screen.viewModel.selectAll()
    }
    Shortcut {
        sequences: [StandardKey.Delete]
        enabled: screen.hasKeyboard && !header.searchField.activeFocus
        onActivated: screen.deleteFromKeyboard()
    }
    Shortcut {
        sequence: "F2"
        enabled: screen.hasKeyboard
        onActivated: screen.renameFromKeyboard()
    }
    Shortcut {
        sequences: [StandardKey.Back]
        enabled: screen.hasKeyboard && screen.stackIndex > 0
        onActivated: screen.navigationStack.pop()
    }

    // MARK: - Bars

    ScreenHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
        title: screen.viewModel.title
        showsBackButton: screen.stackIndex > 0
        onBackRequested: screen.navigationStack.pop()

        leading: [
            BarButton {
                objectName: "settingsButton"
                visible: screen.showsSettingsEntry && !screen.isEditing
                text: qsTr("Settings")
                symbol: "gearshape"
                onClicked: screen.settingsRequested()
            }
        ]
        trailing: [
            PreferencesMenu {
                visible: !screen.isEditing
                canSelect: screen.viewModel.items.count > 0
                isGrid: screen.viewModel.isGrid
                isSortedByDate: screen.viewModel.isSortedByDate
                onSelectRequested: screen.viewModel.enterSelectionMode()
                onNewFolderRequested: screen.viewModel.requestFolderCreation()
                onGridChosen: (grid) => screen.viewModel.setGrid(grid)
                onSortByDateChosen: (byDate) => screen.viewModel.setSortedByDate(byDate)
            },
            BarButton {
                objectName: "doneButton"
                visible: screen.isEditing
                text: qsTr("Done")
                symbol: "checkmark"
                prominent: true
                onClicked: screen.viewModel.exitSelectionMode()
            }
        ]

        searchField.text: screen.viewModel.searchText
        searchField.onTextEdited: screen.viewModel.searchText = header.searchField.text
        searchField.onCleared: screen.viewModel.searchText = ""
        searchField.onAccepted: if (screen.itemsView && screen.viewModel.items.count > 0) {
            screen.itemsView.currentIndex = 0
            screen.itemsView.forceActiveFocus()
        }
    }

    Item {
        id: footer
        objectName: "bottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        z: 1

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(Theme.card.r, Theme.card.g, Theme.card.b, 0.94)
            Rectangle { width: parent.width; height: 1; color: Theme.separator }
        }

        ImportButton {
            id: importButton
            visible: !screen.isEditing
            anchors.centerIn: parent
            onPhotoLibraryChosen: screen.presentImport(true)
            onFilesChosen: screen.presentImport(false)
        }

        // The selection's bottom bar, made when the screen first selects.
        Item {
            id: selectionBar
            objectName: "selectionBar"
            visible: screen.isEditing
            anchors.fill: parent

            Loader {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                active: screen.isEditing || item !== null
                sourceComponent: Item {
                    BarButton {
                        objectName: "moveButton"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Move")
                        symbol: "folder"
                        enabled: screen.selectionCount > 0
                        onClicked: screen.viewModel.showMoveToFolderPicker()
                    }
                    Text {
                        objectName: "selectionCountLabel"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, screen.width - 140)
                        text: screen.selectionCountText
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 4
                        bottomPadding: 4
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.label
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    BarButton {
                        objectName: "trashButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Delete")
                        symbol: "trash"
                        tint: Theme.destructive
                        enabled: screen.selectionCount > 0
                        onClicked: screen.viewModel.requestDeleteSelection()
                    }
                }
            }
        }
    }

    // MARK: - Body

    Loader {
        id: body
        objectName: "documentsBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        focus: true
        sourceComponent: !screen.viewModel.hasContent ? noResultsComponent
            : screen.viewModel.emptyTitle.length > 0 ? emptyComponent
            : screen.viewModel.isGrid ? gridComponent : listComponent
    }

    Component {
        id: noResultsComponent
        DocumentsEmptyView {
            objectName: "noResults"
            placeholder: qsTr("No Results Found")
            placeholderSubtitle: qsTr("Check the spelling or try a new search.")
            icon: "magnifyingglass"
        }
    }
    Component {
        id: emptyComponent
        DocumentsEmptyView {
            placeholder: screen.viewModel.emptyTitle
            placeholderSubtitle: screen.viewModel.emptySubtitle
            shouldShowFolder: true
            showsRecentlyDeleted: screen.showsRecentlyDeleted
            recentlyDeletedCount: screen.recentlyDeletedCount
            onRecentlyDeletedRequested: screen.openRecentlyDeleted()
        }
    }
    Component {
        id: listComponent
        DocumentsListView {
            model: screen.viewModel.items
            presenter: screen.presenter
            isEditing: screen.isEditing
            selectedSet: screen.selectedSet
            showsRecentlyDeleted: screen.showsRecentlyDeleted
            recentlyDeletedCount: screen.recentlyDeletedCount
            onItemTapped: (index) => screen.openItem(index)
            onRecentlyDeletedRequested: screen.openRecentlyDeleted()
        }
    }
    Component {
        id: gridComponent
        DocumentsGridView {
            model: screen.viewModel.items
            presenter: screen.presenter
            isEditing: screen.isEditing
            selectedSet: screen.selectedSet
            showsRecentlyDeleted: screen.showsRecentlyDeleted
            recentlyDeletedCount: screen.recentlyDeletedCount
            onItemTapped: (index) => screen.openItem(index)
            onRecentlyDeletedRequested: screen.openRecentlyDeleted()
        }
    }

    // MARK: - Presentations

    ItemCellPresenter { id: presenter }

    function presentPending() {
        const vm = viewModel
        if (vm.hasAlert)
            presenter.showAlert(vm)
        if (vm.isShowingFolderCreationAlert)
            presenter.showPrompt({
                title: qsTr("New folder"),
                message: "",
                text: "",
                placeholder: "",
                acceptTitle: qsTr("OK"),
                cancelTitle: qsTr("Cancel"),
                characterLimit: 0
            }, (text) => vm.createFolderNamed(text), () => { vm.isShowingFolderCreationAlert = false })
        if (vm.showDocumentPicker) {
            presenter.showPicker("FileImporter.qml", vm)
            vm.showDocumentPicker = false
        }
        if (vm.showImagePicker) {
            presenter.showPicker("PhotoPicker.qml", vm)
            vm.showImagePicker = false
        }
        if (vm.destination === 2 && vm.moveToViewModel)
            presenter.showSheet("FolderPickerSheet.qml", { viewModel: vm.moveToViewModel }, () => vm.clearDestination())
    }

    Connections {
        target: screen.viewModel
        function onAlertStyleChanged() { screen.presentPending() }
        function onIsShowingFolderCreationAlertChanged() { screen.presentPending() }
        function onShowDocumentPickerChanged() { screen.presentPending() }
        function onShowImagePickerChanged() { screen.presentPending() }
        function onDestinationChanged() { screen.presentPending() }
    }
    Component.onCompleted: presentPending()
}
