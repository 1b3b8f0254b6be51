#include "ui/Artwork.h"

#include <QHash>
#include <QImageReader>

#include <mutex>

namespace sheaf {

namespace {

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

QImage draw(const QString& name, const QSize& size)
{
    // Only the SVG reader is loaded: it is asked for by format, not found by trying every reader.
    QImageReader reader(QStringLiteral(":/Sheaf/Ui/qml/images/%1.svg").arg(name), "svg");
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return {};
    reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

QImage Artwork::image(const QString& name, const QSize& size)
{
    if (name.isEmpty() || size.isEmpty())
        return {};
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
    {
        std::lock_guard lock(cacheMutex());
        const auto it = cache().constFind(key);
        if (it != cache().constEnd())
            return *it;
    }
    // Drawn outside the lock: two threads may draw the same picture once each, never wait.
    const QImage drawn = draw(name, size);
    std::lock_guard lock(cacheMutex());
    cache().insert(key, drawn);
    return drawn;
}

void Artwork::prepareCellArtwork()
{
    const QSize grid = gridSize * pixelsPerPoint;
    const QSize listFolder = listFolderSize * pixelsPerPoint;
    const QSize listItem = listItemSize * pixelsPerPoint;
    for (const char* folder : { "FolderBlue", "EmptyFolderBlue" }) {
        image(QLatin1String(folder), grid);
        image(QLatin1String(folder), listFolder);
    }
    for (const char* archive : { "ZIP", "RAR" }) {
        image(QLatin1String(archive), grid);
        image(QLatin1String(archive), listItem);
    }
    image(QStringLiteral("RecentlyDeleted"), grid);
}

} // namespace sheaf
