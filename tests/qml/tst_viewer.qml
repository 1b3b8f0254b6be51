import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Ui
import Sheaf.Viewer

// The read-only viewer over real PDF documents: its pages, drawn by the PDF layer, in a stack.
TestCase {
    id: testCase
    name: "Viewer"
    visible: true
    width: 390
    height: 844
    when: windowShown

    Component {
        id: stackComponent
        NavigationStack {
            width: testCase.width
            height: testCase.height
            initialItem: Item { objectName: "below" }
        }
    }
    Component { id: viewerComponent; ViewerScreen { } }

    function init() { library.reset() }

    function pushViewer(relative, size) {
        const stack = createTemporaryObject(stackComponent, testCase,
                                            size ? { width: size.width, height: size.height } : {})
        const viewer = stack.push(viewerComponent, { document: library.fileUrl(relative) }, true)
        verify(viewer !== null)
        return { stack: stack, viewer: viewer }
    }

    function pageItem(viewer, index) {
        return findChild(viewer.pageList.contentItem, "page" + index)
    }

    function test_showsEveryPageAndTitle() {
        verify(library.addPdf("Quarterly Report.pdf", 7))
        const viewer = pushViewer("Quarterly Report.pdf").viewer
        compare(viewer.provider.status, PageImageProvider.Ready)
        compare(viewer.provider.pageCount, 7)
        tryCompare(viewer.pageList, "count", 7)
        compare(findChild(viewer, "viewerTitle").text, "Quarterly Report")
        compare(findChild(viewer, "viewerError").visible, false)
    }

    function test_drawsTheRightPages() {
        verify(library.addColoredPdf("Colours.pdf", ["#ff0000", "#0000ff", "#00ff00"]))
        const viewer = pushViewer("Colours.pdf").viewer
        tryCompare(viewer.pageList, "count", 3)
        const expected = ["#ff0000", "#0000ff"]
        for (let i = 0; i < expected.length; ++i) {
            viewer.pageList.positionViewAtIndex(i, ListView.Beginning)
            let page = null
            tryVerify(() => (page = pageItem(viewer, i)) !== null)
            tryCompare(page, "status", PageImage.Ready, 5000)
            // Drawn at the item's own pixel width, with the page's proportions.
            compare(page.imageSize.width, Math.ceil(page.width * Screen.devicePixelRatio - 1e-6))
            fuzzyCompare(page.height / page.width, 1.5, 0.01)
            tryVerify(() => Qt.colorEqual(grabImage(page).pixel(page.width / 2, page.height / 2), expected[i]),
                      5000, "page " + i + " shows its colour")
        }
    }

    function test_fitsPagesToWidth_data() {
        return [
            { tag: "phone", width: 390, height: 844 },
            { tag: "tablet", width: 1180, height: 820 },
        ]
    }

    function test_fitsPagesToWidth(data) {
        verify(library.addPdf("Doc.pdf", 3))
        const viewer = createTemporaryObject(viewerComponent, testCase,
                                             { document: library.fileUrl("Doc.pdf"), width: data.width, height: data.height })
        tryCompare(viewer.pageList, "count", 3)
        let page = null
        tryVerify(() => (page = pageItem(viewer, 0)) !== null)
        compare(page.width, data.width - 2 * viewer.pageMargin)
        verify(page.width >= data.width - 48)
        tryCompare(page, "status", PageImage.Ready, 5000)
    }

    function test_backButtonPops() {
        verify(library.addPdf("Doc.pdf"))
        const pushed = pushViewer("Doc.pdf")
        compare(pushed.stack.depth, 2)
        findChild(pushed.viewer, "viewerBackButton").clicked()
        tryCompare(pushed.stack, "depth", 1)
        compare(pushed.stack.currentItem.objectName, "below")
    }

    function test_unreadableDocumentShowsMessage() {
        verify(library.addFile("Broken.pdf", "%PDF-1.7 nothing else"))
        const viewer = pushViewer("Broken.pdf").viewer
        compare(viewer.provider.status, PageImageProvider.Error)
        compare(viewer.pageList.count, 0)
        verify(findChild(viewer, "viewerError").visible)
    }

    function test_scrollingKeepsCacheBounded() {
        verify(library.addPdf("Long.pdf", 60))
        const viewer = pushViewer("Long.pdf").viewer
        const provider = viewer.provider
        provider.cacheLimit = 4 * 1024 * 1024
        tryCompare(viewer.pageList, "count", 60)
        // Top to bottom, letting the pages on screen arrive at every step.
        for (let i = 0; i < 60; i += 3) {
            viewer.pageList.positionViewAtIndex(i, ListView.Beginning)
            let page = null
            tryVerify(() => (page = pageItem(viewer, i)) !== null)
            tryCompare(page, "status", PageImage.Ready, 5000)
            verify(provider.cachedBytes <= provider.cacheLimit)
        }
        viewer.pageList.positionViewAtEnd()
        tryCompare(viewer, "currentPage", 59)
        verify(provider.cachedBytes > 0)
        tryCompare(provider, "pendingCount", 0, 5000)
    }
}
