import QtQuick
import QtTest
import Sheaf.Browser

// The runner's library: view-models over real files.
TestCase {
    name: "Library"

    function init() { library.reset() }

    function test_rootListing() {
        verify(library.addPdf("a.pdf", 2))
        verify(library.addFolder("Folder"))
        const vm = library.documentsViewModel("")
        verify(vm !== null)
        tryCompare(vm.items, "count", 2)
        verify(vm.hasContent)
    }
}
