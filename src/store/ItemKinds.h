#pragma once

// The four kinds of library item and how a location is classified into one of them. A location
// is a local file URL; a folder location ends with a slash.

#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace sheaf {

class PDFFileManaging;

enum class ItemKind { folder = 0, pdf = 1, zip = 2, rar = 3 };

// What every item tells about itself.
class ItemMetadataRepresentable {
public:
    virtual ~ItemMetadataRepresentable() = default;
    virtual QString name() const = 0;
    virtual QString subtitle() const = 0;
    virtual int kind() const = 0;
    virtual QUrl url() const = 0;
};

class DirectoryURL : public ItemMetadataRepresentable {
public:
    DirectoryURL(QUrl url, PDFFileManaging* fileManager);
    QString name() const override;     // last path component without extension
    QString subtitle() const override; // "1 Document", "7 Documents"
    int kind() const override { return int(ItemKind::folder); }
    QUrl url() const override { return m_url; }
    PDFFileManaging* fileManager() const { return m_fileManager; }
    // The folders directly inside, sorted by name in plain text order.
    std::vector<DirectoryURL> subfolders() const;
    // The location after a rename to newName: parent folder + newName, as a folder.
    DirectoryURL renamed(const QString& newName) const;
    bool operator==(const DirectoryURL& o) const { return m_url == o.m_url; }

private:
    QUrl m_url;
    PDFFileManaging* m_fileManager;
};

class PDFURL : public ItemMetadataRepresentable {
public:
    explicit PDFURL(QUrl url);
    QString name() const override;     // last path component without extension
    QString subtitle() const override; // "1 Page", "12 Pages"
    int kind() const override { return int(ItemKind::pdf); }
    QUrl url() const override { return m_url; }
    // The location after a rename to base name newName: parent folder + newName + ".pdf".
    PDFURL renamed(const QString& newName) const;
    bool operator==(const PDFURL& o) const { return m_url == o.m_url; }

private:
    QUrl m_url;
};

class ZIPURL : public ItemMetadataRepresentable {
public:
    ZIPURL(QUrl url, PDFFileManaging* fileManager);
    QString name() const override; // last path component with extension
    QString subtitle() const override { return QString(); }
    int kind() const override { return int(ItemKind::zip); }
    QUrl url() const override { return m_url; }
    PDFFileManaging* fileManager() const { return m_fileManager; }
    bool operator==(const ZIPURL& o) const { return m_url == o.m_url; }

private:
    QUrl m_url;
    PDFFileManaging* m_fileManager;
};

class RARURL : public ItemMetadataRepresentable {
public:
    RARURL(QUrl url, PDFFileManaging* fileManager);
    QString name() const override;
    QString subtitle() const override { return QString(); }
    int kind() const override { return int(ItemKind::rar); }
    QUrl url() const override { return m_url; }
    PDFFileManaging* fileManager() const { return m_fileManager; }
    bool operator==(const RARURL& o) const { return m_url == o.m_url; }

private:
    QUrl m_url;
    PDFFileManaging* m_fileManager;
};

using Item = std::variant<DirectoryURL, PDFURL, ZIPURL, RARURL>;

// The item's metadata interface.
const ItemMetadataRepresentable& metadata(const Item& item);

// Classifies a location: "pdf", "zip", "rar" extensions (exactly as written, lower case) first,
// then folders; anything else is no item.
std::optional<Item> classify(const QUrl& url, PDFFileManaging* fileManager);

// Location helpers: a location's last component, its extension, its parent and its children.
QString lastPathComponent(const QUrl& url);
// The extension is the text after the last dot of the last component; a dot that opens the name
// starts no extension (".config" has none, ".notes.pdf" has "pdf").
QString pathExtension(const QUrl& url);
QString deletingPathExtension(const QString& n); // name without its extension and its dot
QUrl deletingLastPathComponent(const QUrl& url); // the parent folder, as a folder location
QUrl appendingPathComponent(const QUrl& folder, const QString& name, bool isDirectory);
bool hasDirectoryPath(const QUrl& url);          // ends with a slash
// Whether the file system reports a folder at the location (no link followed).
bool isDirectoryLocation(const QUrl& url);

// The file-system path of a local location, without a trailing slash (except for "/").
std::filesystem::path localPath(const QUrl& url);
// The location of a path; a folder location ends with a slash.
QUrl fileURL(const std::filesystem::path& path, bool isDirectory);

} // namespace sheaf
