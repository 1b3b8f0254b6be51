import QtQuick
import QtQuick.Controls.Basic
import Sheaf.Ui
import Sheaf.Browser

// The items deleted from the library (or a folder among them), kept for 30 days: their cells in
// the shared layout, where "Delete" removes an item for good; a document does not open here, a
// folder opens into its own Recently deleted screen.
Page {
    id: screen
    objectName: "recentlyDeletedScreen"

    // A RecentlyDeletedViewModel, owned by the screen.
    required property RecentlyDeletedViewModel viewModel
    // Set by the navigation stack the screen is on, with the screen's place there.
    property NavigationStack navigationStack: null
    property int stackIndex: 0

    readonly property bool isSearching: viewModel.searchText.length > 0
    readonly property bool isTopScreen: !navigationStack || (navigationStack.currentItem === screen && !navigationStack.busy)
    // The screen's keys act while nothing is presented over it.
    readonly property bool hasKeyboard: isTopScreen && !presenter.isPresenting
    readonly property alias presenter: presenter
    readonly property Item itemsView: body.item as Item
    // Whether the folder holds anything at all, search aside.
    readonly property bool hasItems: viewModel.items.count > 0 || isSearching

    title: viewModel.title
    Accessible.name: viewModel.title

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.background }
            GradientStop { position: 1; color: Qt.tint(Theme.background, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.05)) }
        }
    }

    Connections {
        target: screen.viewModel
        function onShouldDismissChanged() {
            if (screen.viewModel.shouldDismiss && screen.navigationStack)
                screen.navigationStack.pop()
        }
    }

    function openItem(index) {
        const cell = viewModel.items.cellAt(index)
        if (!cell)
            return
        const url = cell.url
        const isFolder = cell.kind === 0
        // Only folders open here.
        if (!viewModel.tapItem(index, !isFolder) || !isFolder)
            return
        const folder = viewModel.subfolderViewModel(url)
        if (folder && navigationStack)
            navigationStack.push(Qt.resolvedUrl("RecentlyDeletedScreen.qml"), { viewModel: folder })
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: screen.hasKeyboard && header.showsSearchField
        onActivated: header.searchField.forceActiveFocus()
    }
    Shortcut {
        sequences: [StandardKey.Delete]
        enabled: screen.hasKeyboard
        onActivated: {
            const cell = screen.itemsView && screen.itemsView.currentIndex !== undefined
                ? screen.viewModel.items.cellAt(screen.itemsView.currentIndex) : null
            if (cell)
                cell.requestDelete()
        }
    }
    Shortcut {
        sequence: "F2"
        enabled: screen.hasKeyboard
        onActivated: {
            const cell = screen.itemsView && screen.itemsView.currentIndex !== undefined
                ? screen.viewModel.items.cellAt(screen.itemsView.currentIndex) : null
            if (cell)
                cell.requestRename()
        }
    }
    Shortcut {
        sequences: [StandardKey.Back, "Escape"]
        enabled: screen.hasKeyboard && screen.stackIndex > 0
        onActivated: screen.navigationStack.pop()
    }

    header: ScreenHeader {
        id: header
        title: screen.viewModel.title
        showsBackButton: screen.stackIndex > 0
        showsSearchField: screen.hasItems
        onBackRequested: screen.navigationStack.pop()

        trailing: [
            PreferencesMenu {
                showsFolderEntries: false
                isGrid: screen.viewModel.isGrid
                isSortedByDate: screen.viewModel.isSortedByDate
                onGridChosen: (grid) => screen.viewModel.setGrid(grid)
                onSortByDateChosen: (byDate) => screen.viewModel.setSortedByDate(byDate)
            }
        ]

        searchField.text: screen.viewModel.searchText
        searchField.onTextEdited: screen.viewModel.searchText = header.searchField.text
        searchField.onCleared: screen.viewModel.searchText = ""
    }

    Loader {
        id: body
        objectName: "recentlyDeletedBody"
        anchors.fill: parent
        focus: true
        sourceComponent: !screen.viewModel.hasContent ? noResultsComponent
            : screen.viewModel.items.count === 0 ? emptyComponent
            : screen.viewModel.isGrid ? gridComponent : listComponent
    }

    Component {
        id: noResultsComponent
        Item {
            objectName: "noResults"
            Label {
                anchors.centerIn: parent
                text: qsTr("No Results Found")
                font.pixelSize: 28
                font.weight: Font.DemiBold
                color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
            }
        }
    }
    Component {
        id: emptyComponent
        DocumentsEmptyView {
            placeholder: screen.viewModel.emptyTitle
        }
    }
    Component {
        id: listComponent
        DocumentsListView {
            model: screen.viewModel.items
            presenter: screen.presenter
            onItemTapped: (index) => screen.openItem(index)
        }
    }
    Component {
        id: gridComponent
        DocumentsGridView {
            model: screen.viewModel.items
            presenter: screen.presenter
            onItemTapped: (index) => screen.openItem(index)
        }
    }

    ItemCellPresenter { id: presenter }
}
