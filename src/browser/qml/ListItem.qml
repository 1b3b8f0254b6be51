import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// The list row of an item: the selection mark (taking room only while selecting), the picture
// (40 × 33 for a folder, 31 × 40 otherwise), and the name over the subtitle, or over the
// extraction's bar and status line.
Item {
    id: row

    required property ItemCellViewModel cellViewModel
    property bool isEditing: false
    property bool isSelected: false
    property bool isHighlighted: false
    property bool isFirst: false
    property bool isLast: false

    readonly property bool hasProgress: !!cellViewModel && cellViewModel.progress !== null
    readonly property bool isFolder: !!cellViewModel && cellViewModel.kind === 0

    implicitWidth: 320
    implicitHeight: Math.max(64, texts.height + 24)

    // The grouped row's card: rounded on the group's first and last row.
    Rectangle {
        id: card
        anchors.fill: parent
        radius: (row.isFirst || row.isLast) ? 14 : 0
        color: row.isSelected ? Qt.tint(Theme.card, Theme.selection) : Theme.card
        Rectangle {
            // squares the corners away from the group's ends
            visible: card.radius > 0 && !(row.isFirst && row.isLast)
            width: parent.width
            height: card.radius
            y: row.isFirst ? parent.height - height : 0
            color: card.color
        }
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.width: row.isHighlighted ? 2 : 0
        border.color: Theme.accent
    }

    // While not selecting, the mark takes no room and the picture moves up to the edge.
    property real markRoom: isEditing ? 0 : -12
    Behavior on markRoom { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        SelectionView {
            id: mark
            width: implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            isGrid: false
            isEditing: row.isEditing
            isSelected: row.isSelected
        }

        // Every picture in a slot of the same width, so the names line up.
        Item {
            id: slot
            x: mark.width + 12 + row.markRoom
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            ItemThumbnail {
                anchors.centerIn: parent
                width: row.isFolder ? 40 : 31
                height: row.isFolder ? 33 : 40
                cellViewModel: row.cellViewModel
            }
        }

        Column {
            id: texts
            x: slot.x + slot.width + 12
            width: parent.width - x - (chevron.visible ? chevron.width + 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                objectName: "nameLabel"
                width: parent.width
                text: row.cellViewModel ? row.cellViewModel.name : ""
                font.pixelSize: 17
                color: Theme.label
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            // The extraction's bar and status line, made while an extraction runs.
            Loader {
                visible: row.hasProgress
                active: row.hasProgress
                sourceComponent: Row {
                    spacing: 8
                    ProgressLine {
                        objectName: "progressBar"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 90
                        height: 4
                        value: row.hasProgress && row.cellViewModel.progress.hasFraction ? row.cellViewModel.progress.fraction : 0
                    }
                    Text {
                        objectName: "progressLabel"
                        text: row.hasProgress ? row.cellViewModel.progressText : ""
                        font.pixelSize: 14
                        color: Theme.secondaryLabel
                    }
                }
            }
            Text {
                objectName: "subtitleLabel"
                visible: !row.hasProgress && text.length > 0
                width: parent.width
                text: row.cellViewModel ? row.cellViewModel.subtitle : ""
                font.pixelSize: 14
                color: Theme.secondaryLabel
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // A folder's disclosure chevron, made for folders only.
        Loader {
            id: chevron
            visible: row.isFolder && !row.isEditing
            active: row.isFolder
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            sourceComponent: Symbol {
                name: "chevron.right"
                color: Theme.tertiaryLabel
                lineWidth: 2.6
            }
        }
    }

    // The separator between rows, from the text on.
    Rectangle {
        visible: !row.isLast
        anchors.bottom: parent.bottom
        x: slot.mapToItem(row, slot.width, 0).x + 12
        width: parent.width - x
        height: 1
        color: Theme.separator
    }
}
