import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Browser
import Sheaf.Ink
import Sheaf.Signatures
import Sheaf.Viewer

// One PDF document on screen: its pages (PageView over the view-model's PDF view, with the drawing
// host's tools on them), the navigation bar, the bottom toolbar, search, the sheets, the alerts,
// the rename prompt, the "Tool not supported" toast and printing. Everything shown comes from the
// view-model; every control calls one of its operations.
//
// Two layouts: the default one (cancel / undo / title / actions menu or done above, the tool
// buttons below while no tool is active, a search field always shown) and the classic one (its own
// Back button, a search button, the undo / Highlight / Annotate / Signature / more buttons always
// below, the tool chip, the tools menu sheet). Pushed on the browser's navigation stack; removing
// it writes the document back through the view-model.
Page {
    id: viewer
    objectName: "viewerScreen"

    required property url document
    // The classic layout (the display preference "Classic viewer toolbar").
    property bool classicLayout: viewerSession.classicToolbar
    // Set by the navigation stack the screen is on.
    property NavigationStack navigationStack: null
    property int stackIndex: 0

    readonly property ViewerSession session: viewerSession
    readonly property PDFViewModel viewModel: viewerSession.viewModel
    readonly property PageView pageView: pages
    readonly property ItemCellPresenter presenter: cellPresenter
    readonly property ActionsMenu actionsMenu: actionsMenuPopup
    readonly property ToolsMenuSheet toolsMenu: toolsMenuSheet
    readonly property SignatureSheet signatureChooserSheet: signatureSheet
    readonly property Popup signatureSizeSheet: classicLayout ? legacySizeSheet : modernSizeSheet
    readonly property InkToolPicker toolPicker: toolPickerLoader.item as InkToolPicker
    readonly property InkRuler ruler: rulerItem
    readonly property bool wide: WindowSize.isTabletSized(width, height)
    readonly property bool hasTool: viewModel !== null && viewModel.currentTool >= 0
    readonly property bool sizePanelShown: viewModel !== null && viewModel.showSignatureBottomSheet
    readonly property bool searching: viewModel !== null && viewModel.isSearching
    readonly property bool canUndo: viewModel !== null && !viewModel.isUndoButtonDisabled
    readonly property bool isTopScreen: navigationStack === null || navigationStack.currentItem === viewer

    function goBack() {
        if (viewer.navigationStack && viewer.navigationStack.currentItem === viewer)
            viewer.navigationStack.pop()
    }

    // Search mode on, with the keyboard in the search field.
    function startSearch() {
        if (!viewModel || hasTool)
            return
        viewModel.isSearching = true
        const field = classicLayout ? classicSearchField : searchField
        field.forceActiveFocus()
    }

    function endSearch() {
        if (viewModel)
            viewModel.isSearching = false
        pages.forceActiveFocus()
    }

    function cancelOrLeave() {
        if (!viewModel)
            return
        if (hasTool)
            viewModel.cancelTool()
        else if (searching)
            endSearch()
    }

    title: viewModel ? viewModel.title : ""
    background: Rectangle { color: Theme.background }

    ViewerSession {
        id: viewerSession
        document: viewer.document
    }

    Component.onDestruction: viewerSession.close()

    // MARK: - Presentations

    ItemCellPresenter { id: cellPresenter }
    DocumentPrinter {
        id: printer
        onFinished: { if (viewer.viewModel) viewer.viewModel.printPanelFinished() }
    }

    function presentPending() {
        const vm = viewModel
        if (!vm)
            return
        if (vm.hasAlert)
            cellPresenter.showAlert(vm)
        if (vm.isShowingAlertRename)
            cellPresenter.showPrompt({
                title: qsTr("Rename"),
                message: classicLayout ? qsTr("Enter a new name") : "",
                text: vm.title,
                placeholder: "",
                acceptTitle: qsTr("OK"),
                cancelTitle: qsTr("Cancel"),
                characterLimit: 0
            }, (text) => vm.renameTo(text), () => { vm.isShowingAlertRename = false })
    }

    // The sheet the view-model asks for; dismissing any of them ends an empty signature tool.
    function presentSheet() {
        const vm = viewModel
        if (!vm)
            return
        const dismissed = () => {
            // A sheet can outlive the screen (closed as the screen goes): its view-model is
            // gone then, and there is no tool left to end.
            if (typeof vm.endSignatureToolIfEmpty !== "function")
                return
            if (vm.currentSheet >= 0 && vm.currentSheet !== 0)
                vm.currentSheet = -1
            vm.endSignatureToolIfEmpty()
        }
        switch (vm.currentSheet) {
        case 0:
            toolsMenuSheet.open()
            break
        case 1:
            cellPresenter.showSheet("ActivitySheet.qml", { itemUrl: vm.documentURL, itemName: vm.title }, dismissed)
            break
        case 2:
            cellPresenter.showSheet("FolderPickerSheet.qml", { viewModel: vm.moveViewModel() }, dismissed)
            break
        case 3:
            cellPresenter.showSheet("FolderPickerSheet.qml", { viewModel: vm.copyViewModel() }, dismissed)
            break
        case 4:
            signatureSheet.open()
            break
        default:
            if (toolsMenuSheet.opened)
                toolsMenuSheet.close()
            if (signatureSheet.opened)
                signatureSheet.close()
            break
        }
    }

    Connections {
        target: viewer.viewModel
        function onAlertStyleChanged() { viewer.presentPending() }
        function onIsShowingAlertRenameChanged() { viewer.presentPending() }
        function onCurrentSheetChanged() { viewer.presentSheet() }
        function onShouldDismissChanged() { if (viewer.viewModel.shouldDismiss) viewer.goBack() }
        function onIsPrintOptionsShowingChanged() {
            viewer.viewModel.presentPrintOptions(viewer.viewModel.isPrintOptionsShowing)
        }
        // The panel is modal: it opens once the tap that asked for it has been handled.
        function onPrintRequested(file, jobName) { Qt.callLater(() => printer.print(file, jobName)) } // qmllint disable type
    }

    // MARK: - Keyboard

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: viewer.isTopScreen && viewer.viewModel !== null && !viewer.hasTool
        onActivated: viewer.startSearch()
    }
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: viewer.isTopScreen && viewer.canUndo && !viewer.sizePanelShown
        onActivated: viewer.viewModel.undo()
    }
    Shortcut {
        sequences: [StandardKey.Print]
        enabled: viewer.isTopScreen && viewer.viewModel !== null && !viewer.hasTool
        onActivated: { viewer.viewModel.requestTool(10); viewer.viewModel.applyRequestedTool() }
    }
    Shortcut {
        sequences: [StandardKey.ZoomIn, "Ctrl+="]
        enabled: viewer.isTopScreen
        onActivated: pages.zoomIn()
    }
    Shortcut {
        sequences: [StandardKey.ZoomOut]
        enabled: viewer.isTopScreen
        onActivated: pages.zoomOut()
    }
    Shortcut {
        sequence: "Ctrl+0"
        enabled: viewer.isTopScreen
        onActivated: pages.zoomToFit()
    }
    // Enter steps to the next match (in the search field too, where it is the field's own accept),
    // Shift+Enter to the previous one.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: viewer.isTopScreen && viewer.searching && !searchField.activeFocus && !classicSearchField.activeFocus
        onActivated: viewer.viewModel.goToNextOccurrence()
    }
    Shortcut {
        sequences: ["Shift+Return", "Shift+Enter"]
        enabled: viewer.isTopScreen && viewer.searching
        onActivated: viewer.viewModel.goToPreviousOccurrence()
    }
    Shortcut {
        sequence: "Escape"
        enabled: viewer.isTopScreen && (viewer.hasTool || viewer.searching)
        onActivated: viewer.cancelOrLeave()
    }

    // MARK: - Navigation bar

    header: ToolBar {
        id: bar
        objectName: "viewerBar"
        height: barColumn.implicitHeight
        background: Rectangle {
            color: Theme.background
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        ColumnLayout {
            id: barColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 52

                // Leading: back (hidden while a tool is active, always there in the classic
                // layout), cancel and undo.
                Row {
                    id: leading
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Tappable {
                        id: backButton
                        objectName: "viewerBackButton"
                        visible: viewer.classicLayout || !viewer.hasTool
                        text: qsTr("Back")
                        Accessible.name: qsTr("Back")
                        implicitHeight: 40
                        implicitWidth: backRow.implicitWidth + 8
                        onClicked: viewer.goBack()
                        Row {
                            id: backRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.left"
                                width: 20
                                height: 20
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: viewer.classicLayout
                                text: qsTr("Back")
                                color: Theme.accent
                                font.pixelSize: 17
                            }
                        }
                    }
                    BarButton {
                        objectName: "viewerCancelButton"
                        visible: !viewer.classicLayout && viewer.hasTool
                        symbol: "xmark"
                        text: qsTr("Cancel")
                        onClicked: viewer.viewModel.cancelTool()
                    }
                    BarButton {
                        objectName: "viewerUndoButton"
                        visible: !viewer.classicLayout && viewer.canUndo
                        enabled: !viewer.sizePanelShown
                        symbol: "arrow.uturn.backward"
                        text: qsTr("Undo")
                        onClicked: viewer.viewModel.undo()
                    }
                }

                // Principal: the title, or the classic search bar while searching.
                Item {
                    id: principal
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: viewer.classicLayout && viewer.searching
                           ? Math.max(0, parent.width - 2 * Math.max(leading.width, trailing.width) - 32)
                           : titleView.width
                    height: 40

                    TitleView {
                        id: titleView
                        anchors.centerIn: parent
                        visible: viewer.classicLayout ? !viewer.searching : !viewer.searching
                        viewModel: viewer.viewModel
                        maximumWidth: viewer.width * (viewer.wide ? 0.6 : 0.5)
                    }
                    SearchField {
                        id: classicSearchField
                        objectName: "classicSearchField"
                        anchors.fill: parent
                        visible: viewer.classicLayout && viewer.searching
                        placeholderText: qsTr("Search")
                        text: viewer.viewModel ? viewer.viewModel.searchElement : ""
                        onTextEdited: viewer.viewModel.searchElement = text
                        onAccepted: viewer.viewModel.goToNextOccurrence()
                    }
                }

                // Trailing: confirm while the size panel shows; else the actions menu (no tool or
                // the signature tool) or done; the classic layout's search button.
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    BarButton {
                        objectName: "viewerConfirmSignatureButton"
                        visible: !viewer.classicLayout && viewer.sizePanelShown
                        symbol: "checkmark"
                        prominent: true
                        text: qsTr("Done")
                        onClicked: viewer.viewModel.confirmSignature()
                    }
                    BarButton {
                        id: actionsButton
                        objectName: "viewerActionsButton"
                        visible: !viewer.classicLayout && !viewer.sizePanelShown
                                 && (!viewer.hasTool || viewer.viewModel.currentTool === 4)
                        symbol: "ellipsis"
                        text: qsTr("More")
                        onClicked: actionsMenuPopup.popup(actionsButton, 0, actionsButton.height)
                    }
                    BarButton {
                        objectName: "viewerDoneButton"
                        visible: !viewer.classicLayout && !viewer.sizePanelShown && viewer.hasTool
                                 && viewer.viewModel.currentTool !== 4
                        symbol: "checkmark"
                        prominent: true
                        text: qsTr("Done")
                        onClicked: viewer.viewModel.finishTool()
                    }
                    Tappable {
                        id: searchButton
                        objectName: "viewerSearchButton"
                        visible: viewer.classicLayout
                        enabled: !viewer.hasTool
                        opacity: enabled ? 1 : 0.4
                        text: viewer.searching ? qsTr("Done") : qsTr("Search")
                        Accessible.name: text
                        implicitHeight: 40
                        implicitWidth: viewer.searching ? doneLabel.implicitWidth + 8 : 40
                        onClicked: {
                            viewer.viewModel.toggleSearch()
                            if (viewer.viewModel.isSearching)
                                classicSearchField.forceActiveFocus()
                        }
                        Symbol {
                            anchors.centerIn: parent
                            visible: !viewer.searching
                            name: "magnifyingglass"
                            width: 22
                            height: 22
                        }
                        Label {
                            id: doneLabel
                            anchors.centerIn: parent
                            visible: viewer.searching
                            text: qsTr("Done")
                            color: Theme.accent
                            font.pixelSize: 17
                        }
                    }
                }
            }

            // The search field of the default layout, always shown under the bar.
            SearchField {
                id: searchField
                objectName: "viewerSearchField"
                visible: !viewer.classicLayout
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 8
                placeholderText: qsTr("Search")
                text: viewer.viewModel ? viewer.viewModel.searchElement : ""
                onTextEdited: viewer.viewModel.searchElement = text
                onActiveFocusChanged: {
                    if (activeFocus && viewer.viewModel && !viewer.hasTool)
                        viewer.viewModel.isSearching = true
                }
                onAccepted: viewer.viewModel.goToNextOccurrence()
                onCleared: viewer.viewModel.searchElement = ""
            }
        }
    }

    ActionsMenu {
        id: actionsMenuPopup
        viewModel: viewer.viewModel
    }

    // MARK: - Content

    PageView {
        id: pages
        objectName: "viewerPageView"
        anchors.fill: parent
        focus: true
        pdfView: viewer.viewModel ? viewer.viewModel.pdfView : null
        backgroundColor: Theme.dark ? "#1c1c1e" : "#e8e8ea"
        Accessible.role: Accessible.Pane
        Accessible.name: qsTr("Pages")
    }

    ScrollBar {
        id: verticalBar
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        orientation: Qt.Vertical
        size: pages.contentHeight > 0 ? Math.min(1, pages.height / pages.contentHeight) : 1
        active: pages.moving || hovered || pressed
        Accessible.name: qsTr("Scroll")
        onPositionChanged: {
            if (pressed)
                pages.contentY = position * pages.contentHeight
        }
    }
    Binding {
        target: verticalBar
        property: "position"
        value: pages.contentHeight > 0 ? pages.contentY / pages.contentHeight : 0
        when: !verticalBar.pressed
        restoreMode: Binding.RestoreNone
    }

    Label {
        objectName: "viewerError"
        visible: viewerSession.failed
        anchors.centerIn: parent
        width: parent.width - 64
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("This document cannot be opened.")
        color: Theme.secondaryLabel
        font.pixelSize: 17
    }

    // The tool picker of the drawing host, shown while annotating (the picker model's visible).
    Loader {
        id: toolPickerLoader
        objectName: "toolPickerLoader"
        active: viewer.viewModel !== null && viewer.viewModel.currentTool === 3
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: viewer.classicLayout ? 78 : 12
        sourceComponent: InkToolPicker {
            picker: viewer.session.picker
        }
    }

    // The ruler lies on the pages, in the page view's coordinates (the PDF view's); shown while the
    // ruler model is.
    InkRuler {
        id: rulerItem
        parent: pages
        ruler: viewer.session.ruler
    }

    // The match navigation bar of the default layout: nothing unless searching.
    SearchNavigationBar {
        objectName: "searchNavigationBar"
        visible: !viewer.classicLayout && viewer.searching
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        viewModel: viewer.viewModel
    }

    // The classic search bar's accessory row: the counter and the two steps.
    SearchNavigationBar {
        objectName: "classicSearchAccessory"
        visible: viewer.classicLayout && viewer.searching
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        viewModel: viewer.viewModel
    }

    // The classic layout's tool chip: while a tool other than the signature is active.
    ToolChip {
        objectName: "viewerToolChip"
        shown: viewer.classicLayout && viewer.hasTool && viewer.viewModel.currentTool !== 4
        tool: viewer.viewModel ? viewer.viewModel.currentTool : -1
        title: viewer.viewModel ? viewer.viewModel.currentToolTitle : ""
        symbol: viewer.viewModel ? viewer.viewModel.currentToolSymbol : ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8 + (tool === 3 ? 30 : 0)
        onCloseRequested: viewer.viewModel.finishTool()
    }

    // MARK: - Bottom toolbar

    footer: ToolBar {
        id: bottomBar
        objectName: "viewerBottomBar"
        visible: viewer.viewModel !== null && (viewer.classicLayout || !viewer.hasTool)
        height: visible ? 56 : 0
        background: Rectangle {
            color: Theme.background
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        // Default layout: one button per toolbar tool.
        Row {
            anchors.centerIn: parent
            spacing: 12
            visible: !viewer.classicLayout
            Repeater {
                model: viewer.viewModel ? viewer.viewModel.toolbarModel : null
                delegate: BarButton {
                    required property var model
                    objectName: "toolbarButton" + model.tool
                    width: 36
                    height: 36
                    symbol: model.symbol
                    text: model.title
                    enabled: !viewer.sizePanelShown
                    onClicked: viewer.viewModel.selectToolbarItem(model.tool)
                }
            }
        }

        // Classic layout: undo, Highlight, Annotate, Signature and more, 30 points apart.
        Row {
            anchors.centerIn: parent
            spacing: 30
            visible: viewer.classicLayout
            BarButton {
                objectName: "classicUndoButton"
                visible: viewer.canUndo
                enabled: !viewer.sizePanelShown
                symbol: "arrow.uturn.backward"
                text: qsTr("Undo")
                onClicked: viewer.viewModel.undo()
            }
            BarButton {
                objectName: "classicHighlightButton"
                enabled: !viewer.sizePanelShown
                symbol: "highlighter"
                text: qsTr("Highlight")
                onClicked: viewer.viewModel.selectHighlight()
            }
            BarButton {
                objectName: "classicAnnotateButton"
                enabled: !viewer.sizePanelShown
                symbol: "pencil.tip.crop.circle"
                text: qsTr("Annotate")
                onClicked: viewer.viewModel.selectAnnotate()
            }
            BarButton {
                objectName: "classicSignatureButton"
                enabled: !viewer.sizePanelShown
                symbol: "signature"
                text: qsTr("Signature")
                onClicked: viewer.viewModel.requestSignature()
            }
            BarButton {
                objectName: "classicMoreButton"
                enabled: !viewer.sizePanelShown
                symbol: "ellipsis.circle"
                text: qsTr("More")
                onClicked: viewer.viewModel.showToolsMenu()
            }
        }
    }

    // MARK: - Overlays

    ToolsMenuSheet {
        id: toolsMenuSheet
        viewModel: viewer.viewModel
        // A tool chosen in the menu is performed once the menu has gone.
        onClosed: {
            const vm = viewer.viewModel
            if (!vm)
                return
            if (vm.currentSheet === 0)
                vm.currentSheet = -1
            vm.endSignatureToolIfEmpty()
            Qt.callLater(() => { if (vm) vm.applyRequestedTool() })
        }
    }

    // The signature chooser.
    SignatureSheet {
        id: signatureSheet
        session: viewer.session
        classic: viewer.classicLayout
        onClosed: {
            const vm = viewer.viewModel
            if (!vm)
                return
            if (vm.currentSheet === 4)
                vm.currentSheet = -1
            vm.isSignatureShowing = false
            vm.endSignatureToolIfEmpty()
        }
    }

    // The size panel of a placed signature: the sheet of the layout, at the bottom, while the
    // view-model shows it. Its slider is the placed signature's width.
    ModernSignatureSheet {
        id: modernSizeSheet
        visible: !viewer.classicLayout && viewer.sizePanelShown && viewer.isTopScreen
        showsCloseButton: !viewer.wide
        value: viewer.viewModel ? viewer.viewModel.signatureSizeSliderValue : 0
        minValue: viewer.viewModel ? viewer.viewModel.minSignatureSize : 0
        maxValue: viewer.viewModel ? viewer.viewModel.maxSignatureSize : 1
        onMoved: (value) => { viewer.viewModel.signatureSizeSliderValue = value }
        onDeleteRequested: viewer.viewModel.deleteSelectedSignature()
        onSaveRequested: viewer.viewModel.confirmSignature()
    }
    LegacySignatureSheet {
        id: legacySizeSheet
        visible: viewer.classicLayout && viewer.sizePanelShown && viewer.isTopScreen
        value: viewer.viewModel ? viewer.viewModel.signatureSizeSliderValue : 0
        minValue: viewer.viewModel ? viewer.viewModel.minSignatureSize : 0
        maxValue: viewer.viewModel ? viewer.viewModel.maxSignatureSize : 1
        onMoved: (value) => { viewer.viewModel.signatureSizeSliderValue = value }
        onDeleteRequested: viewer.viewModel.deleteSelectedSignature()
        onSaveRequested: viewer.viewModel.confirmSignature()
    }

    Toast {
        objectName: "toolNotSupportedToast"
        text: qsTr("Tool not supported")
        duration: 2000
        maximumWidth: 224
        maximumHeight: 100
        shown: viewer.viewModel !== null && viewer.viewModel.isToolNotSupportedToastShowing
        onHidden: { if (viewer.viewModel) viewer.viewModel.isToolNotSupportedToastShowing = false }
    }

    Component.onCompleted: {
        presentPending()
        pages.forceActiveFocus()
    }
}
