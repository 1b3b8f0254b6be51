#include "store/PDFFileManager.h"

#include "platform/fs/FileSystem.h"
#include "platform/l10n/L10n.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <system_error>

namespace sheaf {

namespace {

constexpr int kDaysKeptInRecentlyDeleted = 30;

const QString kUserRootName = QStringLiteral("Documents");
const QString kDeletedRootName = QStringLiteral("VelaApps-Reserved-30-Days-Deleted-Files");
const QString kSignaturesFolderName = QStringLiteral(".signatures");

// A name typed by the user that must never reach the file system: it would name no item of its
// own folder ("." or ".."), reach into another folder ("/"), be cut short (NUL), or be blank.
// Over-long names are left to the file system, which refuses them with its own error.
bool isUnusableName(const QString& name)
{
    return name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'));
}

// Makes a library folder (with intermediate folders) when nothing is there; the folder is usable
// only if a folder is there afterwards.
OptionalURL makeRoot(const QString& documentsDirectory, const QString& name)
{
    const QUrl url = appendingPathComponent(QUrl::fromLocalFile(documentsDirectory), name, true);
    const auto path = localPath(url);
    if (!fs::exists(path)) {
        std::error_code ec;
        if (!fs::createDirectories(path, ec))
            return std::nullopt;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec))
        return std::nullopt;
    return url;
}

// Whole days from `from` to `to` in the local calendar: the largest n for which from + n days
// (same wall-clock time) is not later than `to`.
qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to)
{
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && from.addDays(days) > to)
        --days;
    else if (days < 0 && from.addDays(days) < to)
        ++days;
    return days;
}

QDateTime toLocalDateTime(fs::Clock::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

bool listingContains(const std::vector<QUrl>& listing, const QUrl& url)
{
    return std::find(listing.begin(), listing.end(), url) != listing.end();
}

} // namespace

// MARK: - Errors

PDFFileManager::Error::Error(Errors kind)
    : m_kind(kind)
    , m_what(message(kind).toStdString())
{ }

QString PDFFileManager::Error::description() const
{
    return message(m_kind);
}

QString PDFFileManager::message(Errors kind)
{
    switch (kind) {
    case Errors::maxFileSizeNotAllowed:
        return L10n::localizedString(QStringLiteral(
            "It looks like the file is too big to upload. Please try reducing the file size and try again"));
    case Errors::passwordProtected:
        return L10n::localizedString(
            QStringLiteral("Password protected files are not supported, please use a password free file."));
    case Errors::corruptedFile:
        return L10n::localizedString(QStringLiteral(
            "It looks like the file is corrupted and cannot be imported. Please try again with a different file."));
    case Errors::unableToAccessFile:
    case Errors::maxPageCountNotAllowed:
    case Errors::unableToWriteFile:
    case Errors::fileNotSupported:
        break;
    }
    return L10n::localizedString(QStringLiteral("The file format is not supported. Please use a supported file format "
                                                "such as PDFs or images (.jpeg, .png, .heif)"));
}

// MARK: - Construction

PDFFileManager::PDFFileManager(QString documentsDirectory, DateProvider dateProvider, QThreadPool* workers)
    : m_dateProvider(std::move(dateProvider))
    , m_workers(workers)
    , m_drawingValidator([](const QByteArray& data) { return !data.isEmpty(); })
{
    if (!m_workers) {
        m_ownWorkers = std::make_unique<QThreadPool>();
        m_workers = m_ownWorkers.get();
    }
    if (!m_dateProvider)
        m_dateProvider = [] { return std::chrono::system_clock::now(); };
    if (!documentsDirectory.isEmpty())
        m_documentsDirectory = QDir::cleanPath(QFileInfo(documentsDirectory).absoluteFilePath());

    if (!m_documentsDirectory.isEmpty()) {
        m_userRoot = makeRoot(m_documentsDirectory, kUserRootName);
        m_deletedRoot = makeRoot(m_documentsDirectory, kDeletedRootName);
    }
    if (m_userRoot)
        m_availableURLs.send(contentsOfDirectory(*m_userRoot));
    purgeExpiredItems();
}

QString PDFFileManager::defaultDocumentsDirectory()
{
    const QString home = qEnvironmentVariable("SHEAF_HOME");
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

OptionalURL PDFFileManager::signaturesFolder() const
{
    if (m_documentsDirectory.isEmpty())
        return std::nullopt;
    return appendingPathComponent(QUrl::fromLocalFile(m_documentsDirectory), kSignaturesFolderName, true);
}

QUrl PDFFileManager::listingRoot() const
{
    return m_userRoot.value_or(QUrl());
}

std::vector<QUrl> PDFFileManager::contentsOfDirectory(const QUrl& folder)
{
    std::vector<QUrl> urls;
    if (folder.isEmpty() || !folder.isLocalFile())
        return urls;
    const std::filesystem::path path = localPath(folder);
    std::error_code ec;
    // The folder's own record of each entry's type spares a status read per entry; as with lstat,
    // a link is no folder. File systems that keep no type are asked.
    fs::forEachEntry(path, ec, [&](const char* name, fs::EntryType type) {
        const std::filesystem::path item = path / name;
        const bool isDirectory
            = type == fs::EntryType::unknown ? fs::isDirectory(item) : type == fs::EntryType::directory;
        urls.push_back(fileURL(item, isDirectory));
    });
    if (ec)
        urls.clear();
    return urls;
}

// MARK: - Operations

void PDFFileManager::refreshAvailableURLs()
{
    if (!m_userRoot)
        return;
    m_availableURLs.send(contentsOfDirectory(*m_userRoot));
}

void PDFFileManager::renameItem(const QUrl& item, const QString& newName)
{
    const QString name = newName.trimmed();
    if (isUnusableName(name))
        throw PlainError();

    QUrl newLocation;
    if (item.isLocalFile() && pathExtension(item) == QLatin1String("pdf"))
        newLocation = PDFURL(item).renamed(name).url();
    else if (isDirectoryLocation(item))
        newLocation = DirectoryURL(item, this).renamed(name).url();
    else
        throw PlainError();

    if (!m_userRoot)
        throw PlainError();
    if (listingContains(contentsOfDirectory(*m_userRoot), newLocation))
        throw PlainError();

    std::error_code ec;
    if (!fs::moveNoReplace(localPath(item), localPath(newLocation), ec))
        throwFileSystemError(ec);

    m_lastUpdatedURL.send(newLocation);
    refreshAvailableURLs();
}

void PDFFileManager::deleteItem(const QUrl& item)
{
    // Without Recently deleted nothing can be deleted: a failure, never a deletion that silently
    // did nothing.
    if (!m_deletedRoot)
        throwFileSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
    const QString name = lastPathComponent(item);
    const bool isFolder = isDirectoryLocation(item);
    QUrl target = appendingPathComponent(*m_deletedRoot, name, isFolder);

    if (fs::exists(localPath(target))) {
        const auto listing = contentsOfDirectory(*m_deletedRoot);
        qint64 n = std::count_if(
            listing.begin(), listing.end(), [&](const QUrl& entry) { return lastPathComponent(entry).contains(name); });
        // The count of look-alike names is only a starting point: earlier numbered copies may have
        // been restored or purged, so keep counting until the name is free.
        const QString base = deletingPathExtension(name);
        const QString extension = pathExtension(item);
        do {
            const QString numbered
                = QStringLiteral("(") + QString::number(n) + QStringLiteral(") ") + base + QLatin1Char('.') + extension;
            target = appendingPathComponent(*m_deletedRoot, numbered, isFolder);
            ++n;
        } while (fs::exists(localPath(target)));
    }

    std::error_code ec;
    if (!fs::moveNoReplace(localPath(item), localPath(target), ec))
        throwFileSystemError(ec);
    // The purge measures the time since deletion: the moved item's date becomes the moment it was
    // deleted. A failure only means the item keeps its last change date.
    std::error_code dateError;
    fs::setModificationDate(localPath(target), m_dateProvider(), dateError);

    refreshAvailableURLs();
    m_lastDeletedURL.send(target);
}

void PDFFileManager::deleteItemPermanently(const QUrl& item)
{
    std::error_code ec;
    if (!fs::removeAll(localPath(item), ec))
        throwFileSystemError(ec);
    refreshAvailableURLs();
    m_lastDeletedURL.send(item);
}

void PDFFileManager::moveItem(const QUrl& item, const QUrl& destinationFolder)
{
    const QUrl target = appendingPathComponent(destinationFolder, lastPathComponent(item), isDirectoryLocation(item));
    std::error_code ec;
    if (!fs::moveNoReplace(localPath(item), localPath(target), ec))
        throwFileSystemError(ec);
    refreshAvailableURLs();
    m_lastMovedURL.send(target);
}

void PDFFileManager::createFolder(const QString& name, const DirectoryURL& parent, bool refresh)
{
    // The name is used as given (a trailing space stays); one that cannot be a single folder name
    // fails the way a taken name does, with a file-system error.
    if (isUnusableName(name))
        throwFileSystemError(std::make_error_code(std::errc::invalid_argument));
    const QUrl folder = appendingPathComponent(parent.url(), name, true);
    std::error_code ec;
    if (!fs::createDirectory(localPath(folder), ec))
        throwFileSystemError(ec);
    if (refresh)
        refreshAvailableURLs();
}

void PDFFileManager::copyDocument(const QUrl& document, const DirectoryURL& destination)
{
    const QString name = lastPathComponent(document);
    QUrl target = appendingPathComponent(destination.url(), name, false);

    if (listingContains(contentsOfDirectory(destination.url()), document)) {
        // A duplicate in the document's own folder: the first free "name (n).pdf", n from 2.
        const QString base = deletingPathExtension(name);
        const QUrl folder = deletingLastPathComponent(document);
        for (int n = 2;; ++n) {
            const QString candidateName = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").pdf");
            const QUrl candidate = appendingPathComponent(folder, candidateName, false);
            if (!listingContains(contentsOfDirectory(destination.url()), candidate)
                && !fs::exists(localPath(appendingPathComponent(destination.url(), candidateName, false)))) {
                target = appendingPathComponent(destination.url(), candidateName, false);
                break;
            }
        }
    }

    std::error_code ec;
    if (!fs::copyNoReplace(localPath(document), localPath(target), ec))
        throwFileSystemError(ec);
    m_lastCopiedURL.send(destination.url());
}

void PDFFileManager::copyFolder(const QUrl& folder, const QUrl& destinationFolder)
{
    if (!isDirectoryLocation(folder))
        throw DirectoryCopyError(DirectoryCopyError::invalidSource);

    const std::string source = fs::normalized(localPath(folder)).string();
    const std::string destination = fs::normalized(localPath(destinationFolder)).string();
    const std::string sourcePrefix = source.ends_with('/') ? source : source + '/';
    if (destination == source || destination.starts_with(sourcePrefix))
        throw DirectoryCopyError(DirectoryCopyError::destinationInsideSource);

    const QString name = lastPathComponent(folder);
    QUrl target = appendingPathComponent(destinationFolder, name, true);
    if (fs::normalized(localPath(target)).string() == source || fs::exists(localPath(target))) {
        for (int n = 2;; ++n) {
            const QString numbered = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
            target = appendingPathComponent(destinationFolder, numbered, true);
            if (!fs::exists(localPath(target)))
                break;
        }
    }

    std::error_code ec;
    if (!fs::copyNoReplace(localPath(folder), localPath(target), ec))
        throwFileSystemError(ec);
    m_lastCopiedURL.send(destinationFolder);
}

void PDFFileManager::setImportIsLoading(bool loading)
{
    m_importIsLoading.send(loading);
}

// MARK: - Purge

void PDFFileManager::purgeExpiredItems()
{
    if (!m_deletedRoot)
        return;
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(*m_deletedRoot), ec);
    if (ec)
        return;

    const QDateTime now = toLocalDateTime(m_dateProvider());
    std::vector<fs::Path> expired;
    for (const auto& entry : entries) {
        const auto modified = fs::modificationDate(entry);
        if (!modified)
            continue;
        if (wholeDaysBetween(toLocalDateTime(*modified), now) > kDaysKeptInRecentlyDeleted)
            expired.push_back(entry);
    }
    for (const auto& entry : expired) {
        std::error_code removeError;
        fs::removeAll(entry, removeError);
    }
}

// MARK: - Signatures

bool isSignatureFileName(const QString& name)
{
    if (name.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = name.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

void PDFFileManager::saveSignatureData(const QByteArray& data, const QString& name)
{
    const auto folder = signaturesFolder();
    if (!folder)
        throwFileSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
    if (!isSignatureFileName(name))
        throwFileSystemError(std::make_error_code(std::errc::invalid_argument));

    const auto folderPath = localPath(*folder);
    std::error_code ec;
    if (!fs::createDirectories(folderPath, ec))
        throwFileSystemError(ec);
    const auto file = localPath(appendingPathComponent(*folder, name, false));
    if (!fs::writeFileAtomically(file, data.toStdString(), ec))
        throwFileSystemError(ec);
}

std::vector<SignatureFile> PDFFileManager::loadSignatures() const
{
    std::vector<SignatureFile> signatures;
    const auto folder = signaturesFolder();
    if (!folder)
        return signatures;
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(*folder), ec);
    if (ec)
        return signatures;
    for (const auto& entry : entries) {
        const QString fileName = QFile::decodeName(QByteArray::fromStdString(entry.filename().native()));
        // Only plain files named by an identifier are signatures: a stray file, a half-written
        // temporary one, a link or a folder is none.
        if (!isSignatureFileName(fileName) || fs::isSymlink(entry) || fs::isDirectory(entry))
            continue;
        QFile file(QFile::decodeName(QByteArray::fromStdString(entry.native())));
        const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : -1;
        if (size < 0 || size > maxSignatureFileSize)
            continue;
        // One byte more than the file held: one that grew since is noticed, and not read whole.
        const QByteArray data = file.read(size + 1);
        if (file.error() != QFileDevice::NoError || data.size() != size || !m_drawingValidator
            || !m_drawingValidator(data))
            continue;
        signatures.push_back(SignatureFile { fileName, data });
    }
    return signatures;
}

void PDFFileManager::deleteSignature(const QString& id)
{
    const auto folder = signaturesFolder();
    if (!folder)
        throwFileSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
    std::error_code ec;
    const auto entries = fs::listDirectory(localPath(*folder), ec);
    if (ec)
        throwFileSystemError(ec);
    if (!isSignatureFileName(id))
        throw PlainError();
    for (const auto& entry : entries) {
        if (QFile::decodeName(QByteArray::fromStdString(entry.filename().native())) != id)
            continue;
        // Only the signature's own file goes: a folder or link of that name is no signature.
        if (fs::isSymlink(entry) || fs::isDirectory(entry))
            break;
        if (!fs::removeAll(entry, ec))
            throwFileSystemError(ec);
        return;
    }
    throw PlainError();
}

void PDFFileManager::setDrawingValidator(std::function<bool(const QByteArray&)> validator)
{
    m_drawingValidator = std::move(validator);
}

} // namespace sheaf
