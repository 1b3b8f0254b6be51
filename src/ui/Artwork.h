#pragma once

// The application's artwork (the folder and archive pictures of the cells, in qml/images/NAME.svg)
// drawn to a given size. Drawings are kept per name and size, so each is drawn once per process;
// any thread may ask, so a worker can draw what the first screen shows before it is built.

#include <QImage>
#include <QSize>
#include <QString>

namespace sheaf {

class Artwork {
public:
    // The artwork called name drawn to fit inside size pixels, its aspect kept; a null image for
    // an unknown name or an empty size.
    static QImage image(const QString& name, const QSize& size);

    // The sizes, in points, at which the cells show artwork (a grid cell's picture, a list row's
    // folder and archive pictures), and the pixels drawn per point.
    static constexpr QSize gridSize { 80, 60 };
    static constexpr QSize listFolderSize { 40, 33 };
    static constexpr QSize listItemSize { 31, 40 };
    static constexpr int pixelsPerPoint = 2;

    // Draws every cell artwork at the cells' sizes, ahead of the first screen.
    static void prepareCellArtwork();
};

} // namespace sheaf
