import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The "ellipsis" button of a browser screen and its menu: "Select" and "New folder" (on folder
// screens), then the layout ("List", "Grid") and the sort order ("Name", "Date"), each with a
// check mark on the current choice.
BarButton {
    id: button
    objectName: "preferencesButton"

    property bool showsFolderEntries: true
    property bool canSelect: true
    property bool isGrid: false
    property bool isSortedByDate: false
    // The menu (PreferencesMenuPopup), loaded with its first request.
    property QtObject menu: null

    signal selectRequested()
    signal newFolderRequested()
    signal gridChosen(bool grid)
    signal sortByDateChosen(bool byDate)

    text: qsTr("More")
    symbol: "ellipsis"
    onClicked: {
        if (!menu) {
            const component = Qt.createComponent("PreferencesMenuPopup.qml")
            menu = component.createObject(button, { button: button })
            if (!menu) {
                console.warn("No preferences menu:", component.errorString())
                return
            }
        }
        menu.visible ? menu.close() : menu.open()
    }
}
