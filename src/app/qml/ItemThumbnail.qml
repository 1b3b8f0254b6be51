import QtQuick
import Sheaf

// An item's picture fitted inside the item: the named artwork of a folder or an archive, or a
// document's thumbnail with slightly rounded corners (a plain page until the thumbnail arrives).
Item {
    id: thumbnail

    required property QtObject cellViewModel
    readonly property bool isDocument: cellViewModel ? cellViewModel.kind === 1 : false
    readonly property string imageName: cellViewModel ? cellViewModel.imageName : ""
    // The picture's own rectangle inside the item, for marks pinned to its bottom edge.
    readonly property rect pictureRect: isDocument ? documentRect : artworkRect

    readonly property rect documentRect: {
        const size = picture.hasImage ? picture.imageSize : Qt.size(3, 4)
        const scale = Math.min(width / size.width, height / size.height)
        const w = size.width * scale, h = size.height * scale
        return Qt.rect((width - w) / 2, (height - h) / 2, w, h)
    }
    readonly property rect artworkRect: artwork.hasImage ? artwork.paintedRect : Qt.rect(0, 0, width, height)

    Accessible.ignored: true

    CellImage {
        id: artwork
        objectName: "artworkImage"
        anchors.fill: parent
        visible: !thumbnail.isDocument && thumbnail.imageName.length > 0
        artwork: visible ? thumbnail.imageName : ""
    }

    // The page's shadow and edge, under the thumbnail.
    Rectangle {
        visible: thumbnail.isDocument
        x: thumbnail.documentRect.x
        y: thumbnail.documentRect.y + 1
        width: thumbnail.documentRect.width
        height: thumbnail.documentRect.height
        radius: 2
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.12)
    }
    Rectangle {
        visible: thumbnail.isDocument
        x: thumbnail.documentRect.x - 0.5
        y: thumbnail.documentRect.y - 0.5
        width: thumbnail.documentRect.width + 1
        height: thumbnail.documentRect.height + 1
        radius: 2.5
        color: picture.hasImage ? Theme.separator : Theme.card
        border.color: Theme.separator
        border.width: 1

        // No thumbnail yet: a plain page with a few text lines.
        Loader {
            id: blankPage
            anchors.fill: parent
            active: thumbnail.isDocument && !picture.hasImage
            sourceComponent: Item {
                Column {
                    anchors.centerIn: parent
                    spacing: Math.max(2, blankPage.height / 12)
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            width: blankPage.width * (index === 3 ? 0.35 : 0.6)
                            height: Math.max(1, blankPage.height / 28)
                            radius: height / 2
                            color: Theme.fill
                        }
                    }
                }
            }
        }
    }

    CellImage {
        id: picture
        objectName: "thumbnailImage"
        visible: thumbnail.isDocument
        anchors.fill: parent
        radius: 2
        // A removed row's cell goes before its delegate: the picture then stays as it was.
        Binding on image {
            when: !!thumbnail.cellViewModel
            value: thumbnail.cellViewModel ? thumbnail.cellViewModel.image : undefined
            restoreMode: Binding.RestoreNone
        }
    }
}
