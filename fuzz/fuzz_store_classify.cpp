// Arbitrary bytes as the name of a library entry: the entry is made in a scratch folder when the
// bytes form a usable name (as a file, a folder or a broken link, chosen by the first byte), then
// listed, classified and asked for its name and subtitle. Bytes that form no usable name only go
// through the location helpers and classification, which then read nothing but the entry's type.

#include "FuzzSupport.h"

#include "platform/fs/FileSystem.h"
#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace sheaf;
using fuzzsupport::require;

namespace {


const QString& scratchFolder()
{
    static QTemporaryDir* dir = new QTemporaryDir(); // lives as long as the fuzzing process
    static const QString path = dir->path() + QStringLiteral("/classify");
    static const bool made = [] {
        std::error_code ec;
        return fs::createDirectories(fs::Path(QFile::encodeName(path).toStdString()), ec);
    }();
    require(made, "scratch folder");
    return path;
}

void readItem(const Item& item)
{
    const ItemMetadataRepresentable& meta = metadata(item);
    (void)meta.name();
    (void)meta.subtitle();
    require(meta.kind() >= 0 && meta.kind() <= 3, "kind in range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3; // 0 file, 1 folder, 2 broken link
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const QString name = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const QString& folder = scratchFolder();
    const QUrl folderURL = QUrl::fromLocalFile(folder + QLatin1Char('/'));

    // The helpers on any text, and classification by name only (nothing read but lstat).
    const QUrl anyURL = appendingPathComponent(folderURL, name, mode == 1);
    (void)lastPathComponent(anyURL);
    (void)pathExtension(anyURL);
    (void)deletingPathExtension(name);
    (void)deletingLastPathComponent(anyURL);

    const bool usable = fs::isValidItemName(bytes) && name.toUtf8().toStdString() == bytes;
    if (!usable) {
        if (const auto item = classify(anyURL, nullptr))
            (void)metadata(*item).name();
        return 0;
    }

    require(deletingLastPathComponent(anyURL) == folderURL, "a usable name stays in its folder");
    require(lastPathComponent(anyURL) == name, "last component is the name");

    const fs::Path path = fs::Path(QFile::encodeName(folder).toStdString()) / bytes;
    std::error_code ec;
    bool made = false;
    if (mode == 0) {
        made = fs::writeNewFileAtomically(
            path,
            [](const fs::Path& temp, std::error_code& writeError) {
                QFile file(QFile::decodeName(QByteArray::fromStdString(temp.native())));
                if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n", 9) != 9) {
                    writeError = std::make_error_code(std::errc::io_error);
                    return false;
                }
                return true;
            },
            ec);
    } else if (mode == 1) {
        made = fs::createDirectory(path, ec);
    } else {
        made = QFile::link(folder + QStringLiteral("/nowhere/missing"), folder + QLatin1Char('/') + name);
    }
    if (!made)
        return 0; // e.g. the name is taken by a leftover of an earlier run

    const auto listing = PDFFileManager::contentsOfDirectory(folderURL);
    require(listing.size() == 1, "exactly the new entry is listed");
    const QUrl url = listing.front();
    require(lastPathComponent(url) == name, "listing keeps the name");

    const QString extension = pathExtension(url);
    const QString lower = extension.toLower();
    const auto item = classify(url, nullptr);
    if (item) {
        readItem(*item);
        const int kind = metadata(*item).kind();
        if (kind == 1)
            require(extension == QLatin1String("pdf"), "documents end in .pdf exactly");
        if (kind == 2 || kind == 3)
            require(metadata(*item).name() == name && metadata(*item).subtitle().isEmpty(), "archive metadata");
        if (kind == 0)
            require(mode == 1 && lower != QLatin1String("pdf") && lower != QLatin1String("zip")
                    && lower != QLatin1String("rar"),
                "only real folders without a known extension are folders");
    } else {
        require(!(mode == 1 && lower != QLatin1String("pdf") && lower != QLatin1String("zip")
                    && lower != QLatin1String("rar")),
            "a folder is always an item");
    }

    fs::removeAll(path, ec);
    return 0;
}
