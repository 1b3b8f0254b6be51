import QtQuick
import Sheaf.Ui
import Sheaf.Settings
import Sheaf.Browser

// The first screen: the library root's documents screen at the bottom of the navigation stack
// (folders, Recently deleted and documents are pushed over it), the settings entry, the toasts
// that confirm file operations, and the import overlay that holds the screen while an import runs.
FocusScope {
    id: home
    objectName: "homeScreen"

    required property HomeViewModel homeViewModel
    required property ViewControllerProvider viewControllerProvider
    // The destination the screen opened with ("import-file", "import-photo", "home" or "").
    required property string destination
    // The screen a PDF document opens in, given by the application (the viewer's).
    property url documentScreen

    readonly property alias stack: stack
    readonly property bool isImporting: homeViewModel.isImportAnimationShowing

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The settings cover (the settings module's SettingsCover.qml), made on its first request.
    property QtObject settingsCover: null

    function openSettings() {
        homeViewModel.settingsTapped()
        if (!settingsCover) {
            const component = Qt.createComponent(SettingsSources.cover)
            settingsCover = component.createObject(home)
            if (!settingsCover) {
                console.warn("No settings cover:", component.errorString())
                return
            }
        }
        settingsCover.open()
    }

    Shortcut {
        sequences: [StandardKey.Preferences, "Ctrl+,"]
        enabled: !home.isImporting
        onActivated: home.openSettings()
    }

    Connections {
        target: home.homeViewModel
        function onDestinationRequested(destination) {
            if (home.settingsCover)
                home.settingsCover.close() // qmllint disable type
            if (destination === "home")
                stack.pop(null)
        }
    }

    NavigationStack {
        id: stack
        objectName: "homeStack"
        anchors.fill: parent
        focus: true
        enabled: !home.isImporting
        initialItem: DocumentsScreen {
            viewModel: home.homeViewModel
            viewControllerProvider: home.viewControllerProvider
            documentScreen: home.documentScreen
            showsSettingsEntry: true
            onSettingsRequested: home.openSettings()
        }
    }

    // MARK: - Toasts

    // Each confirmation shows while its flag of the home view-model is raised and lowers the flag
    // when it goes.
    Connections {
        target: home.homeViewModel
        function onIsDeletedToastShowingChanged() { if (home.homeViewModel.isDeletedToastShowing) deletedPopup.presented = true }
        function onIsMovedToastShowingChanged() { if (home.homeViewModel.isMovedToastShowing) movedPopup.presented = true }
        function onIsDecompressToastShowingChanged() { if (home.homeViewModel.isDecompressToastShowing) completedToast.shown = true }
        function onIsCopiedToastShowingChanged() { if (home.homeViewModel.isCopiedToastShowing) copiedToast.shown = true }
    }

    Component.onCompleted: {
        if (homeViewModel.isDeletedToastShowing) deletedPopup.presented = true
        if (homeViewModel.isMovedToastShowing) movedPopup.presented = true
        if (homeViewModel.isDecompressToastShowing) completedToast.shown = true
        if (homeViewModel.isCopiedToastShowing) copiedToast.shown = true
    }

    InfoPopup {
        id: deletedPopup
        objectName: "deletedPopup"
        enabled: !home.isImporting
        text: qsTr("Deleted")
        symbol: "trash"
        // Above the screen's bottom bar (64): the title, the bar buttons and the search field
        // at the top stay in sight.
        bottomMargin: 64 + 16
        onClosed: home.homeViewModel.isDeletedToastShowing = false
    }
    InfoPopup {
        id: movedPopup
        objectName: "movedPopup"
        enabled: !home.isImporting
        text: qsTr("Moved")
        symbol: "arrow.right.folder"
        bottomMargin: 64 + 16
        onClosed: home.homeViewModel.isMovedToastShowing = false
    }
    Toast {
        id: completedToast
        objectName: "completedToast"
        enabled: !home.isImporting
        text: qsTr("Completed")
        symbol: "checkmark"
        duration: 2000
        onHidden: home.homeViewModel.isDecompressToastShowing = false
    }
    // Drawn above "Completed" when both show.
    Toast {
        id: copiedToast
        objectName: "copiedToast"
        z: completedToast.z + 1
        enabled: !home.isImporting
        text: qsTr("Copied")
        symbol: "doc.on.doc"
        duration: 2000
        onHidden: home.homeViewModel.isCopiedToastShowing = false
    }

    // MARK: - Loading ahead

    // What loads on first use (the pushed screens, menus, alerts, prompts, sheets, settings)
    // is compiled in the background once the launch's first frame is out, so a first tap does
    // not wait for it. The components are kept so their compiled types stay loaded.
    property var preparedComponents: []

    function prepareLaterScreens() {
        if (preparedComponents.length > 0)
            return
        const files = [Qt.resolvedUrl("ItemActionMenu.qml"), Qt.resolvedUrl("PreferencesMenuPopup.qml"),
                       Qt.resolvedUrl("ImportMenu.qml"), UiSources.alert, UiSources.prompt,
                       Qt.resolvedUrl("RecentlyDeletedScreen.qml"), Qt.resolvedUrl("FolderPickerSheet.qml"),
                       Qt.resolvedUrl("ActivitySheet.qml"), SettingsSources.cover, SettingsSources.view]
        if (documentScreen.toString() !== "")
            files.push(documentScreen)
        preparedComponents = files.map((file) => Qt.createComponent(file, Component.Asynchronous))
    }

    Connections {
        target: LaunchState
        function onFirstFrameShownChanged() {
            if (LaunchState.isFirstFrameShown)
                home.prepareLaterScreens()
        }
    }

    // MARK: - Import

    ImportOverlay {
        id: importOverlay
        anchors.fill: parent
        z: 100
        active: home.isImporting
    }
}
