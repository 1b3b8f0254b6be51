import QtQuick
import Sheaf.Ui
import Sheaf.Browser

// An item's picture fitted inside the item: the named artwork of a folder or an archive, or a
// document's thumbnail with slightly rounded corners (a plain page until the thumbnail arrives).
// A document's page, edge and shadow are made for documents only.
Item {
    id: thumbnail

    required property ItemCellViewModel cellViewModel
    readonly property bool isDocument: cellViewModel ? cellViewModel.kind === 1 : false
    readonly property string imageName: cellViewModel ? cellViewModel.imageName : ""
    // The picture's own rectangle inside the item, for marks pinned to its bottom edge.
    readonly property rect pictureRect: isDocument ? documentRect : artworkRect

    // (The page's picture is made by the loader below; its properties are its own.)
    readonly property bool hasThumbnail: page.item ? page.item.hasImage : false // qmllint disable type
    readonly property rect documentRect: {
        const size = hasThumbnail ? page.item.imageSize : Qt.size(3, 4) // qmllint disable type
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

    Loader {
        id: page
        anchors.fill: parent
        active: thumbnail.isDocument
        sourceComponent: Item {
            readonly property alias hasImage: picture.hasImage
            readonly property alias imageSize: picture.imageSize

            // The page's shadow and edge, under the thumbnail.
            Item {
                x: thumbnail.documentRect.x
                y: thumbnail.documentRect.y
                width: thumbnail.documentRect.width
                height: thumbnail.documentRect.height

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 1
                    anchors.bottomMargin: -1
                    radius: 2
                    color: Theme.dark ? "#80000000" : "#1f000000"
                }
                Rectangle {
                    id: edge
                    anchors.fill: parent
                    anchors.margins: -0.5
                    radius: 2.5
                    color: picture.hasImage ? Theme.separator : Theme.card
                    border.color: Theme.separator
                    border.width: 1

                    // No thumbnail yet: a plain page with a few text lines.
                    Loader {
                        id: blankPage
                        anchors.fill: parent
                        active: !picture.hasImage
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
            }

            CellImage {
                id: picture
                objectName: "thumbnailImage"
                anchors.fill: parent
                radius: 2
                // A removed row's cell goes before its delegate: the picture then stays as it was.
                // (QImage is no type QML tools know; the picture passes through as it is.)
                // qmllint disable
                Binding on image {
                    when: !!thumbnail.cellViewModel
                    value: thumbnail.cellViewModel ? thumbnail.cellViewModel.image : undefined
                    restoreMode: Binding.RestoreNone
                }
                // qmllint enable
            }
        }
    }
}
