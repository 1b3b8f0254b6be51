import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The grid tile of an item: its picture (at most 80 × 60) with the selection mark or the
// extraction bar pinned to its bottom, then its name and, below, its subtitle or the extraction's
// status line.
Item {
    id: tile

    required property ItemCellViewModel cellViewModel
    property bool isEditing: false
    property bool isSelected: false
    property bool isHighlighted: false

    readonly property bool hasProgress: !!cellViewModel && cellViewModel.progress !== null
    readonly property bool isFolder: !!cellViewModel && cellViewModel.kind === 0

    onIsEditingChanged: markLoader.fading = !isEditing && markLoader.item !== null

    implicitWidth: 110
    implicitHeight: column.implicitHeight + 16

    // The selection and keyboard highlight behind the whole tile.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 14
        color: tile.isSelected ? Theme.selection : (tile.isHighlighted ? Theme.fill : "transparent")
        border.width: tile.isHighlighted ? 2 : 0
        border.color: Theme.accent
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Column {
        id: column
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 12
        spacing: 6

        ItemThumbnail {
            id: picture
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 60
            cellViewModel: tile.cellViewModel

            // The selection mark, made while the screen selects and while the mark fades out.
            Loader {
                id: markLoader
                // Set as selecting ends, cleared once the mark has faded.
                property bool fading: false
                active: tile.isEditing || fading
                x: picture.pictureRect.x + (picture.pictureRect.width - width) / 2
                y: picture.pictureRect.y + picture.pictureRect.height - height - 5
                sourceComponent: SelectionView {
                    isGrid: true
                    onVisibleChanged: if (!visible) markLoader.fading = false
                    isEditing: tile.isEditing
                    isSelected: tile.isSelected
                }
            }

            // The extraction's bar, made while an extraction runs.
            Loader {
                active: tile.hasProgress
                visible: tile.hasProgress && !tile.isEditing
                width: Math.min(42, picture.pictureRect.width - 8)
                height: 4
                x: picture.pictureRect.x + (picture.pictureRect.width - width) / 2
                y: picture.pictureRect.y + picture.pictureRect.height - height - 3
                sourceComponent: ProgressLine {
                    objectName: "progressBar"
                    value: tile.hasProgress && tile.cellViewModel.progress.hasFraction ? tile.cellViewModel.progress.fraction : 0
                    indeterminate: tile.hasProgress && !tile.cellViewModel.progress.hasFraction
                }
            }
        }

        Text {
            objectName: "nameLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.cellViewModel ? tile.cellViewModel.name : ""
            font.pixelSize: 15
            font.weight: Font.Medium
            color: Theme.label
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }

        Text {
            objectName: tile.hasProgress ? "progressLabel" : "subtitleLabel"
            width: parent.width
            topPadding: -3
            horizontalAlignment: Text.AlignHCenter
            text: !tile.cellViewModel ? "" : tile.hasProgress ? tile.cellViewModel.progressText : tile.cellViewModel.subtitle
            font.pixelSize: 13
            color: Theme.secondaryLabel
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
