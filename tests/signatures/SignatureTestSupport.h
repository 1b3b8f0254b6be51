#pragma once

// A real signature library in a temporary SHEAF_HOME, drawings to store in it, and a folder made
// read-only for real, root included.

#include "platform/drawing/Drawing.h"
#include "signatures/SignaturePictureRenderer.h"
#include "store/PDFFileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace signaturetest {

using namespace sheaf;

class Library {
public:
    Library()
    {
        qputenv("SHEAF_HOME", home.path().toUtf8());
        manager = std::make_unique<PDFFileManager>(home.path(), nullptr);
    }
    ~Library()
    {
        // Pictures are drawn on a pool: let them end first.
        SignaturePictureRenderer::defaultPool()->waitForDone();
        QCoreApplication::processEvents();
    }

    QString folder() const { return home.path() + QStringLiteral("/.signatures"); }
    QString file(const QString& id) const { return folder() + QLatin1Char('/') + id; }
    // The names in the signatures folder, in the order the file system lists them.
    QStringList listing() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Unsorted);
    }
    bool write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile f(folder() + QLatin1Char('/') + name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    QTemporaryDir home;
    std::unique_ptr<PDFFileManager> manager;
};

// A pen stroke through points (canvas points).
inline Stroke penStroke(const std::vector<QPointF>& points, double width = 15)
{
    Stroke stroke;
    stroke.ink = Ink { InkType::pen, Qt::black };
    stroke.width = width;
    double t = 0;
    for (const QPointF& p : points)
        stroke.points.push_back(StrokePoint { p, 1.0, t += 0.01 });
    return stroke;
}

// A drawing of `strokes` strokes, each a zigzag of `points` points, stroke i a little lower than
// the one before.
inline Drawing zigzagDrawing(int strokes, int points, double seed = 0)
{
    Drawing drawing;
    for (int s = 0; s < strokes; ++s) {
        std::vector<QPointF> line;
        for (int p = 0; p < points; ++p)
            line.push_back(QPointF(20 + p * 300.0 / points, 20 + s * 2 + ((p + int(seed)) % 2 ? 30 : 0)));
        drawing.append(penStroke(line));
    }
    return drawing;
}

// While alive, nothing can be created in or removed from folder, not even by root: the folder is
// made read-only and, for root, immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder)
        : m_path(QFile::encodeName(folder))
    {
        ::chmod(m_path.constData(), 0555);
        if (::geteuid() == 0)
            setImmutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        ::chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    void setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QByteArray m_path;
};

} // namespace signaturetest
