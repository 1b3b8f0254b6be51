import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Sheaf.Ui

// The file picker of the screens: one file from a folder of the user's, shown as a list of its
// folders and the files that match the chosen filter, each with its date and size in columns of
// their own. A tap opens a folder or chooses a file; Open (or a double click, or Return) accepts
// the chosen file. It opens in `currentFolder` (the screens give the user's documents or pictures
// folder).
Popup {
    id: picker
    objectName: "filePicker"

    property string title
    // Filters as "Label (*.a *.b)"; the first is chosen when the picker opens.
    property list<string> nameFilters: [qsTr("All files (*)")]
    property int selectedNameFilterIndex: 0
    property url currentFolder
    // The chosen file; empty until one is chosen.
    property url selectedFile

    signal accepted()
    signal rejected()

    readonly property alias folderModel: folderModel
    readonly property string currentFolderName: {
        const path = String(currentFolder).replace(/\/+$/, "")
        const name = decodeURIComponent(path.substring(path.lastIndexOf("/") + 1))
        return name.length > 0 ? name : "/"
    }
    readonly property bool canGoUp: String(folderModel.parentFolder) !== "" && String(currentFolder) !== "file:///"
    readonly property var filterLabels: {
        const labels = []
        for (let i = 0; i < nameFilters.length; ++i)
            labels.push(filterLabel(nameFilters[i]))
        return labels
    }
    // The date column is left out where the names would have too little room.
    readonly property bool showsDates: width >= 440

    // Whether Open or Cancel answered this showing (Escape answers it as Cancel).
    property bool answered: false

    function accept() {
        if (String(selectedFile) === "")
            return
        answered = true
        close()
        accepted()
    }
    function reject() {
        answered = true
        close()
        rejected()
    }
    function enterFolder(folder) {
        currentFolder = folder
        selectedFile = ""
        list.currentIndex = -1
    }
    // The patterns of a filter "Label (*.a *.b)".
    function patterns(filter) {
        const open = filter.lastIndexOf("(")
        const inner = open >= 0 ? filter.substring(open + 1, filter.lastIndexOf(")")) : filter
        return inner.split(" ").filter((p) => p.length > 0)
    }
    function filterLabel(filter) {
        const open = filter.lastIndexOf("(")
        return (open > 0 ? filter.substring(0, open) : filter).trim()
    }
    function sizeText(bytes) {
        if (bytes < 1000)
            return qsTr("%1 bytes").arg(bytes)
        const units = [qsTr("%1 KB"), qsTr("%1 MB"), qsTr("%1 GB")]
        let value = bytes / 1000
        let unit = 0
        while (value >= 1000 && unit < units.length - 1) {
            value /= 1000
            ++unit
        }
        return units[unit].arg(value < 10 ? value.toFixed(1) : Math.round(value))
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? Math.min(parent.width - 24, 640) : 360
    height: parent ? Math.min(parent.height - 48, 720) : 560
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0

    onAboutToShow: {
        answered = false
        selectedNameFilterIndex = Math.min(selectedNameFilterIndex, Math.max(0, nameFilters.length - 1))
        list.currentIndex = -1
    }
    onClosed: {
        if (!answered) {
            answered = true
            rejected()
        }
    }

    T.Overlay.modal: Rectangle { color: Theme.scrim }

    background: Rectangle {
        radius: 16
        color: Theme.card
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.separator
    }

    FolderListModel {
        id: folderModel
        folder: picker.currentFolder
        nameFilters: picker.patterns(picker.nameFilters[picker.selectedNameFilterIndex] || "*")
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        caseSensitive: false
        sortCaseSensitive: false
    }

    contentItem: ColumnLayout {
        spacing: 0

        Keys.onReturnPressed: picker.accept()
        Keys.onEnterPressed: picker.accept()

        // Cancel, the title, Open.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            Button {
                objectName: "pickerCancelButton"
                flat: true
                text: qsTr("Cancel")
                palette.buttonText: Theme.accent
                onClicked: picker.reject()
            }
            Label {
                Layout.fillWidth: true
                text: picker.title
                color: Theme.label
                font.pixelSize: 17
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Button {
                objectName: "pickerOpenButton"
                flat: true
                text: qsTr("Open")
                font.weight: Font.DemiBold
                palette.buttonText: Theme.accent
                enabled: String(picker.selectedFile) !== ""
                onClicked: picker.accept()
            }
        }

        // The folder shown, the way up, and the filter.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            spacing: 8
            BarButton {
                objectName: "pickerUpButton"
                text: qsTr("Enclosing folder")
                symbol: "chevron.left"
                enabled: picker.canGoUp
                onClicked: picker.enterFolder(folderModel.parentFolder)
            }
            Label {
                objectName: "pickerFolderLabel"
                Layout.fillWidth: true
                text: picker.currentFolderName
                color: Theme.label
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
            }
            ComboBox {
                id: filterBox
                objectName: "pickerFilter"
                visible: picker.nameFilters.length > 0
                // As wide as its longest label, so no label is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                Layout.maximumWidth: picker.width * 0.6
                model: picker.filterLabels
                currentIndex: picker.selectedNameFilterIndex
                onActivated: (index) => picker.selectedNameFilterIndex = index
                Accessible.name: qsTr("File types")
            }
        }

        // The column titles.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 52
                anchors.rightMargin: 16
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Name")
                    color: Theme.secondaryLabel
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Label {
                    visible: picker.showsDates
                    Layout.preferredWidth: 150
                    text: qsTr("Date Modified")
                    color: Theme.secondaryLabel
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Label {
                    Layout.preferredWidth: 72
                    text: qsTr("Size")
                    color: Theme.secondaryLabel
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
        }

        ListView {
            id: list
            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: folderModel
            currentIndex: -1
            keyNavigationEnabled: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            Accessible.role: Accessible.List
            Accessible.name: picker.currentFolderName

            Keys.onReturnPressed: list.activate(currentIndex, true)
            Keys.onEnterPressed: list.activate(currentIndex, true)

            function activate(index, open) {
                if (index < 0)
                    return
                const isFolder = folderModel.get(index, "fileIsDir")
                const url = folderModel.get(index, "fileUrl")
                if (isFolder) {
                    picker.enterFolder(url)
                } else {
                    picker.selectedFile = url
                    list.currentIndex = index
                    if (open)
                        picker.accept()
                }
            }

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                required property var fileModified
                required property var fileSize
                objectName: "pickerRow_" + fileName
                width: ListView.view.width
                height: 48
                highlighted: !fileIsDir && String(picker.selectedFile) === String(fileUrl)
                Accessible.name: fileName
                onClicked: list.activate(index, false)
                onDoubleClicked: list.activate(index, true)
                background: Rectangle {
                    color: row.highlighted ? Qt.tint(Theme.card, Theme.selection)
                         : row.hovered ? Theme.fill : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    Symbol {
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        Layout.leftMargin: 6
                        name: row.fileIsDir ? "folder" : "doc.on.doc"
                        color: row.fileIsDir ? Theme.folder : Theme.secondaryLabel
                        lineWidth: 1.6
                    }
                    Label {
                        objectName: "pickerName"
                        // The room the columns leave, however long the name.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        text: row.fileName
                        color: Theme.label
                        font.pixelSize: 15
                        elide: Text.ElideMiddle
                    }
                    Label {
                        objectName: "pickerDate"
                        visible: picker.showsDates
                        Layout.preferredWidth: 150
                        Layout.minimumWidth: 150
                        text: row.fileModified ? row.fileModified.toLocaleString(Qt.locale(), Locale.ShortFormat) : ""
                        color: Theme.secondaryLabel
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "pickerSize"
                        Layout.preferredWidth: 72
                        Layout.minimumWidth: 72
                        Layout.rightMargin: 4
                        text: row.fileIsDir ? "" : picker.sizeText(Number(row.fileSize))
                        color: Theme.secondaryLabel
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideRight
                    }
                }
            }

            Label {
                anchors.centerIn: parent
                visible: list.count === 0 && folderModel.status === FolderListModel.Ready
                text: qsTr("No files here")
                color: Theme.secondaryLabel
                font.pixelSize: 15
            }
        }
    }
}
