// Arbitrary bytes as the new name typed for a rename in a small library. Whatever the name, the
// rename either fails or gives the item a new name in its own folder: nothing appears outside the
// library, nothing is lost, nothing is overwritten.

#include "FuzzSupport.h"

#include "platform/fs/FileSystem.h"
#include "store/PDFFileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace sheaf;
using fuzzsupport::require;

namespace {


// Converts with the same name encoding QFile uses, so a Qt path names the same bytes on disk as
// the fs calls see.
fs::Path pathOf(const QString& path)
{
    return fs::Path(QFile::encodeName(path).toStdString());
}

QString nameOf(const fs::Path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
}

// Every entry below folder (links not followed), as paths relative to it.
QStringList entriesBelow(const QString& folder)
{
    // A listing error ends the walk early and quietly, leaving whatever was gathered so far.
    QStringList entries;
    std::error_code ec;
    const fs::Path base = pathOf(folder);
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        entries << QFile::decodeName(QByteArray::fromStdString(it->path().lexically_relative(base).native()));
    // Sorted so two listings can be compared with == whatever order the directory returned them
    // in.
    entries.sort();
    return entries;
}

// Members are initialised in declaration order: docs needs base, and both manager and root are
// built from docs.
struct Library {
    QTemporaryDir base;
    QString docs = base.path() + QStringLiteral("/home");
    std::unique_ptr<PDFFileManager> manager = std::make_unique<PDFFileManager>(docs, nullptr);
    QString root = docs + QStringLiteral("/Documents");

    // Wipes root and recreates two folders and four files, each file holding its own relative path
    // as bytes; Doc.pdf exists both at the top and in Sub, so a rename can collide with a name
    // elsewhere.
    void reset() const
    {
        std::error_code ec;
        for (const auto& entry : fs::listDirectory(pathOf(root)))
            fs::removeAll(entry, ec);
        QDir().mkpath(root + QStringLiteral("/Folder"));
        QDir().mkpath(root + QStringLiteral("/Sub"));
        for (const char* file : { "/Doc.pdf", "/Folder/inner.pdf", "/Sub/Doc.pdf", "/Notes.zip" }) {
            QFile f(root + QLatin1String(file));
            require(f.open(QIODevice::WriteOnly) && f.write(file) > 0, "fixture file");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The library and its manager are built once; each input then rebuilds only the fixture inside
    // the Documents folder.
    static Library* library = new Library(); // lives as long as the fuzzing process
    require(library->manager->userRoot().has_value(), "library root");
    if (size == 0)
        return 0;
    // Rebuilt before every input so a rename from an earlier input cannot carry over.
    library->reset();

    // "Folder/" and "Folder" name one folder with and without a trailing slash; the first byte
    // picks by remainder, e.g. 7 % 5 = 2 gives "Sub/Doc.pdf".
    static const char* const items[] = { "Doc.pdf", "Folder/", "Sub/Doc.pdf", "Notes.zip", "Folder" };
    const QString item = QLatin1String(items[data[0] % 5]);
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QUrl itemURL = QUrl::fromLocalFile(library->root + QLatin1Char('/') + item);

    const QStringList before = entriesBelow(library->root);
    OptionalURL renamed;
    Cancellable watch
        = library->manager->lastUpdatedURLPublisher().sink([&](const OptionalURL& url) { renamed = url; });
    // Cleared after subscribing so only a location published during the rename counts.
    renamed.reset();
    bool succeeded = true;
    // Only StoreError counts as a refused rename; any other exception leaves the function.
    try {
        library->manager->renameItem(itemURL, typed);
    } catch (const StoreError&) {
        succeeded = false;
    }

    // Nothing outside the library root changed.
    QStringList outside;
    for (const auto& entry : fs::listDirectory(pathOf(library->base.path())))
        outside << nameOf(entry);
    require(outside == QStringList { QStringLiteral("home") }, "nothing beside the documents directory");
    QStringList home;
    for (const auto& entry : fs::listDirectory(pathOf(library->docs)))
        home << nameOf(entry);
    home.sort();
    require(home
            == (QStringList { QStringLiteral("Documents"), QStringLiteral("VelaApps-Reserved-30-Days-Deleted-Files") }),
        "nothing beside the library folders");
    require(entriesBelow(library->docs + QStringLiteral("/VelaApps-Reserved-30-Days-Deleted-Files")).isEmpty(),
        "Recently deleted untouched");

    const QStringList after = entriesBelow(library->root);
    // Counts are compared because a successful rename changes one entry's path but never the
    // number of entries.
    require(after.size() == before.size(), "no entry lost or added");
    if (!succeeded) {
        require(after == before, "a failed rename changes nothing");
        require(!renamed.has_value(), "a failed rename publishes nothing");
        return 0;
    }
    require(renamed.has_value(), "a rename publishes the new location");
    const QUrl parent = deletingLastPathComponent(itemURL);
    // The new location must share the old one's parent, so a typed name with separators cannot
    // move the item.
    require(deletingLastPathComponent(*renamed) == parent, "the item stays in its folder");
    require(fs::exists(localPath(*renamed)), "the item is at its new location");
    return 0;
}
