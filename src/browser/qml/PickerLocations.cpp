/*
 * Maps the pictures and documents standard locations to local folder URLs through existingFolder,
 * which checks that the writable location is an existing folder and otherwise returns the home
 * folder.
 */
#include "browser/qml/PickerLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sheaf {

namespace {

QUrl existingFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return QUrl::fromLocalFile(path);
    return QUrl::fromLocalFile(QDir::homePath());
}

} // namespace

QUrl PickerLocations::picturesFolder()
{
    return existingFolder(QStandardPaths::PicturesLocation);
}

QUrl PickerLocations::documentsFolder()
{
    return existingFolder(QStandardPaths::DocumentsLocation);
}

} // namespace sheaf
