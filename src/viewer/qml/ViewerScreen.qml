import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Viewer

// A PDF document's pages, read-only, one under the other, each as wide as the screen allows.
// Pages are drawn on demand, off the interface thread, at the screen's pixel size. Pushed on the
// home screen's navigation stack; its Back button pops it.
Page {
    id: viewer
    objectName: "viewerScreen"

    required property url document
    // Set by the navigation stack the screen is on.
    property NavigationStack navigationStack: null
    property int stackIndex: 0
    readonly property alias provider: pages
    readonly property alias pageList: pageList
    // The page in the middle of the screen (0-based).
    readonly property int currentPage: {
        const index = pageList.indexAt(pageList.width / 2, pageList.contentY + pageList.height / 2)
        return index < 0 ? 0 : index
    }

    readonly property bool wide: WindowSize.isTabletSized(width, height)
    readonly property real pageMargin: wide ? 24 : 8

    function goBack() {
        if (viewer.navigationStack)
            viewer.navigationStack.pop()
    }

    title: pages.title
    background: Rectangle { color: Theme.background }
    focus: true

    Keys.onEscapePressed: goBack()
    Keys.onPressed: event => {
        const step = pageList.height * 0.9
        const bottom = Math.max(0, pageList.contentHeight - pageList.height)
        let y = -1
        if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space)
            y = Math.min(bottom, pageList.contentY + step)
        else if (event.key === Qt.Key_PageUp)
            y = Math.max(0, pageList.contentY - step)
        else if (event.key === Qt.Key_Home)
            y = 0
        else if (event.key === Qt.Key_End)
            y = bottom
        if (y >= 0) {
            pageList.contentY = y
            event.accepted = true
        }
    }

    PageImageProvider {
        id: pages
        source: viewer.document
    }

    header: ToolBar {
        objectName: "viewerTitleBar"
        background: Rectangle {
            color: Theme.background
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 12
            spacing: 4
            ToolButton {
                id: backButton
                objectName: "viewerBackButton"
                Accessible.name: qsTr("Back")
                onClicked: viewer.goBack()
                contentItem: RowLayout {
                    spacing: 2
                    Label {
                        text: "\u2039"
                        font.pixelSize: 30
                        color: Theme.accent
                    }
                    Label {
                        text: qsTr("Back")
                        font.pixelSize: 17
                        color: Theme.accent
                    }
                }
            }
            Label {
                objectName: "viewerTitle"
                text: viewer.title
                font.pixelSize: 17
                font.bold: true
                color: Theme.label
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                // Centred in the bar, whatever the width of the Back button.
                Layout.rightMargin: backButton.width
                Accessible.role: Accessible.Heading
            }
        }
    }

    ListView {
        id: pageList
        objectName: "viewerPages"
        anchors.fill: parent
        clip: true
        model: pages.status === PageImageProvider.Ready ? pages.pageCount : 0
        spacing: viewer.pageMargin
        topMargin: viewer.pageMargin
        bottomMargin: viewer.pageMargin
        cacheBuffer: height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        Accessible.name: qsTr("Pages")

        delegate: Item {
            id: pageCell
            required property int index
            readonly property size pagePoints: pages.pageSize(index)
            width: ListView.view.width
            height: pageImage.height

            PageImage {
                id: pageImage
                objectName: "page" + pageCell.index
                provider: pages
                pageIndex: pageCell.index
                x: viewer.pageMargin
                width: pageCell.width - 2 * viewer.pageMargin
                height: width * pageCell.pagePoints.height / pageCell.pagePoints.width
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Page %1 of %2").arg(pageCell.index + 1).arg(pages.pageCount)
            }
            Rectangle {
                // A thin edge, so a white page stands out on a white background.
                anchors.fill: pageImage
                color: "transparent"
                border.color: Theme.separator
                border.width: 1
            }
        }
    }

    Label {
        objectName: "viewerPageIndicator"
        visible: pages.pageCount > 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        padding: 6
        leftPadding: 12
        rightPadding: 12
        text: qsTr("%1 of %2").arg(viewer.currentPage + 1).arg(pages.pageCount)
        color: "white"
        font.pixelSize: 13
        background: Rectangle {
            radius: height / 2
            color: "#99000000"
        }
    }

    Label {
        objectName: "viewerError"
        visible: pages.status === PageImageProvider.Error
        anchors.centerIn: parent
        width: parent.width - 64
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("This document cannot be opened.")
        color: Theme.secondaryLabel
        font.pixelSize: 17
    }
}
