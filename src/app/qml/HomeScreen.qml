import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf

// The first screen: the library root's documents screen at the bottom of the navigation stack
// (folders, Recently deleted and documents are pushed over it), the settings entry, the toasts
// that confirm file operations, and the import overlay that holds the screen while an import runs.
Page {
    id: home
    objectName: "homeScreen"

    required property QtObject rootViewController
    required property QtObject homeViewModel
    required property QtObject viewControllerProvider
    // The destination the screen opened with ("import-file", "import-photo", "home" or "").
    required property string destination

    readonly property alias stack: stack
    readonly property bool isImporting: homeViewModel.isImportAnimationShowing
    readonly property bool isTablet: width >= 700 && height >= 600

    background: Rectangle { color: Theme.background }

    // The settings cover, made on its first request.
    property Popup settingsCover: null

    function openSettings() {
        homeViewModel.settingsTapped()
        if (!settingsCover)
            settingsCover = settingsCoverComponent.createObject(home)
        settingsCover.open()
    }

    Shortcut {
        sequences: [StandardKey.Preferences, "Ctrl+,"]
        enabled: !home.isImporting
        onActivated: home.openSettings()
    }

    Connections {
        target: home.rootViewController
        ignoreUnknownSignals: true
        function onDestinationRequested(destination) {
            if (home.settingsCover)
                home.settingsCover.close()
            if (destination === "home")
                stack.pop(null)
        }
    }

    StackView {
        id: stack
        objectName: "homeStack"
        anchors.fill: parent
        enabled: !home.isImporting
        initialItem: DocumentsScreen {
            viewModel: home.homeViewModel
            viewControllerProvider: home.viewControllerProvider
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
        topMargin: 60
        onClosed: home.homeViewModel.isDeletedToastShowing = false
    }
    InfoPopup {
        id: movedPopup
        objectName: "movedPopup"
        enabled: !home.isImporting
        text: qsTr("Moved")
        symbol: "arrow.right.folder"
        topMargin: 60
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

    // MARK: - Import

    ImportOverlay {
        id: importOverlay
        anchors.fill: parent
        z: 100
        active: home.isImporting
    }

    // MARK: - Settings

    // Full screen on a phone, a centred sheet on a tablet.
    Component {
        id: settingsCoverComponent
        Popup {
            id: settingsCover
            objectName: "settingsCover"
            parent: T.Overlay.overlay
            readonly property real coverWidth: parent ? (home.isTablet ? Math.min(620, parent.width - 80) : parent.width) : 0
            readonly property real coverHeight: parent ? (home.isTablet ? Math.min(760, parent.height - 60) : parent.height) : 0
            x: parent ? (parent.width - coverWidth) / 2 : 0
            y: parent ? (parent.height - coverHeight) / 2 : 0
            width: coverWidth
            height: coverHeight
            padding: 0
            modal: true
            dim: home.isTablet
            closePolicy: Popup.CloseOnEscape
            background: Rectangle { color: Theme.background; radius: home.isTablet ? 16 : 0 }
            T.Overlay.modal: Rectangle { color: Theme.scrim }
            enter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
                NumberAnimation { property: "scale"; from: 0.98; to: 1; duration: 220; easing.type: Easing.OutCubic }
            }
            exit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
            }
            // The settings screen is loaded when the cover first opens, not with the home screen.
            contentItem: Loader {
                active: settingsCover.visible
                source: "SettingsView.qml"
                onLoaded: item.closed.connect(settingsCover.close)
            }
        }
    }
}
