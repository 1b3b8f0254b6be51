/*
 * Turns file URLs into library items and supplies the path arithmetic they rest on. Two private
 * helpers trim trailing slashes and find an extension's dot. The location helpers build on them to
 * split a location into name, extension and parent, to join a folder and a name, and to convert
 * between URLs and file-system paths. Each item kind derives its name and its renamed location
 * from those helpers. Folder and document subtitles read the disk on every call.
 */
#include "store/ItemKinds.h"

#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"
#include "platform/pdf/PDFDocument.h"

#include <QFile>

#include <algorithm>

namespace sheaf {

namespace {

// The path of a location with trailing slashes removed; "/" stays "/".
QString trimmedPath(const QUrl& url)
{
    QString path = url.path();
    // The size guard keeps a lone root slash, and the loop removes every trailing slash, so
    // "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Where the extension of a name starts: its last dot, unless that dot opens the name (".config" is
// a hidden name without extension, ".notes.pdf" has the extension "pdf"). -1 when there is none.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name ending in a dot, such as "a.", still has a dot at index 1, so its extension comes out
    // empty rather than absent, and deletingPathExtension gives "a".
    return dot > 0 ? dot : -1;
}

} // namespace

// MARK: - Location helpers

QString lastPathComponent(const QUrl& url)
{
    const QString path = trimmedPath(url);
    if (path == QLatin1String("/"))
        return path;
    // A path with no slash gives -1 + 1 = 0, so the whole path is returned as the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString pathExtension(const QUrl& url)
{
    const QString name = lastPathComponent(url);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString deletingPathExtension(const QString& n)
{
    const qsizetype dot = extensionDot(n);
    return dot < 0 ? n : n.left(dot);
}

QUrl deletingLastPathComponent(const QUrl& url)
{
    const QString path = trimmedPath(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 means the parent is the root: "/a" gives "/", while "/a/b/" trims to
    // "/a/b", finds the slash at 2 and gives "/a/".
    if (slash <= 0)
        return QUrl::fromLocalFile(QStringLiteral("/"));
    return QUrl::fromLocalFile(path.left(slash + 1));
}

QUrl appendingPathComponent(const QUrl& folder, const QString& name, bool isDirectory)
{
    QString path = folder.path();
    // The folder may be written with or without its trailing slash; exactly one separator ends up
    // between it and the name.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    if (isDirectory && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QUrl::fromLocalFile(path);
}

bool hasDirectoryPath(const QUrl& url)
{
    return url.path().endsWith(QLatin1Char('/'));
}

bool isDirectoryLocation(const QUrl& url)
{
    // A trailing slash is taken as proof of a folder without touching the disk, even for a
    // location that is not local.
    if (hasDirectoryPath(url))
        return true;
    if (!url.isLocalFile())
        return false;
    return fs::isDirectory(localPath(url));
}

std::filesystem::path localPath(const QUrl& url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // QFile::encodeName turns the text into the local 8-bit file-name encoding, so the path names
    // the same bytes the file system stores.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QUrl fileURL(const std::filesystem::path& path, bool isDirectory)
{
    QString text = QFile::decodeName(QByteArray::fromStdString(path.native()));
    if (isDirectory && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QUrl::fromLocalFile(text);
}

// MARK: - Item kinds

DirectoryURL::DirectoryURL(QUrl url, PDFFileManaging* fileManager)
    : m_url(std::move(url))
    , m_fileManager(fileManager)
{ }

QString DirectoryURL::name() const
{
    return deletingPathExtension(lastPathComponent(m_url));
}

QString DirectoryURL::subtitle() const
{
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(m_url), ec);
    // A folder that cannot be listed shows a count of zero instead of an error.
    const int count = ec ? 0 : int(entries.size());
    return L10n::countText("% Document", "% Documents", count);
}

std::vector<DirectoryURL> DirectoryURL::subfolders() const
{
    std::vector<DirectoryURL> folders;
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(m_url), ec);
    if (ec)
        return folders;
    for (const auto& entry : entries) {
        if (fs::isDirectory(entry))
            folders.emplace_back(fileURL(entry, true), m_fileManager);
    }
    // The comparison is case-sensitive by code unit, so "Zebra" sorts before "apple"; stable_sort
    // keeps folders with equal names in listing order.
    std::stable_sort(folders.begin(), folders.end(), [](const DirectoryURL& a, const DirectoryURL& b) {
        return QString::compare(a.name(), b.name(), Qt::CaseSensitive) < 0;
    });
    return folders;
}

DirectoryURL DirectoryURL::renamed(const QString& newName) const
{
    // The parent comes from the current location, so the renamed folder stays beside the original.
    return DirectoryURL(appendingPathComponent(deletingLastPathComponent(m_url), newName, true), m_fileManager);
}

PDFURL::PDFURL(QUrl url)
    : m_url(std::move(url))
{ }

QString PDFURL::name() const
{
    return deletingPathExtension(lastPathComponent(m_url));
}

QString PDFURL::subtitle() const
{
    const int pages = pdfPageCount(localPath(m_url));
    return L10n::countText("% Page", "% Pages", pages);
}

PDFURL PDFURL::renamed(const QString& newName) const
{
    // newName is a base name; ".pdf" is always appended, so "Notes" becomes "<parent>/Notes.pdf".
    return PDFURL(appendingPathComponent(deletingLastPathComponent(m_url), newName + QStringLiteral(".pdf"), false));
}

ZIPURL::ZIPURL(QUrl url, PDFFileManaging* fileManager)
    : m_url(std::move(url))
    , m_fileManager(fileManager)
{ }

QString ZIPURL::name() const
{
    // Unlike folders and documents, archive names keep their extension.
    return lastPathComponent(m_url);
}

RARURL::RARURL(QUrl url, PDFFileManaging* fileManager)
    : m_url(std::move(url))
    , m_fileManager(fileManager)
{ }

QString RARURL::name() const
{
    return lastPathComponent(m_url);
}

const ItemMetadataRepresentable& metadata(const Item& item)
{
    // The reference points into item itself, so it is valid only as long as that item lives.
    return std::visit([](const auto& value) -> const ItemMetadataRepresentable& { return value; }, item);
}

// MARK: - Classification

std::optional<Item> classify(const QUrl& url, PDFFileManaging* fileManager)
{
    // The extension decides before the file system is asked: a folder named "Old.pdf" is a
    // document item, and "Report.PDF" is no item at all.
    const QString extension = pathExtension(url);
    const QString lower = extension.toLower();
    // Matching in lower case first means "Report.PDF" is rejected here, before any folder check
    // could accept it.
    if (lower == QLatin1String("pdf")) {
        if (url.isLocalFile() && extension == QLatin1String("pdf"))
            return Item(PDFURL(url));
        return std::nullopt;
    }
    if (lower == QLatin1String("zip")) {
        if (extension == QLatin1String("zip"))
            return Item(ZIPURL(url, fileManager));
        return std::nullopt;
    }
    if (lower == QLatin1String("rar")) {
        if (extension == QLatin1String("rar"))
            return Item(RARURL(url, fileManager));
        return std::nullopt;
    }
    // Only locations with none of the three extensions reach the file-system check.
    if (isDirectoryLocation(url))
        return Item(DirectoryURL(url, fileManager));
    return std::nullopt;
}

} // namespace sheaf
