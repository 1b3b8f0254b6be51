// The import and extraction operations of PDFFileManager: files picked from anywhere on disk enter
// the library under a free name, pictures become one-page documents, and archives already in the
// library are extracted into folders on a worker thread.

#include "store/PDFFileManager.h"

#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFDocument.h"
#include "store/ArchiveExtractor.h"
#include "store/ExtractionProgress.h"
#include "store/ImageImport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sheaf {

namespace {

// The share of an extraction's progress that unpacking the ZIP archive takes; sorting the unpacked
// files into the destination takes the rest.
constexpr double kUnpackShare = 0.9;

[[noreturn]] void throwFileSystemError(std::error_code ec)
{
    if (!ec)
        ec = std::make_error_code(std::errc::io_error);
    throw FileSystemError(ec);
}

QString nameOf(const fs::Path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
}

// The picked file as a regular file this process can read: symbolic links resolved, opened for
// reading once. Empty when it cannot be opened (gone, no permission, a folder, a device, ...).
std::optional<fs::Path> readableFile(const QUrl& file)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const fs::Path path = fs::normalized(localPath(file));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return std::nullopt;
    return path;
}

// Copies the bytes of source into the open file out (at its start).
bool copyBytes(const fs::Path& source, int out, std::error_code& ec)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    bool useCopyRange = true;
    std::vector<char> buffer;
    bool ok = true;
    for (;;) {
        ssize_t n;
        if (useCopyRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (n < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)) {
                useCopyRange = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(std::size_t(1) << 17);
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer.data() + written, std::size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0) {
                    n = -1;
                    break;
                }
                written += w;
            }
        }
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec = std::error_code(errno, std::generic_category());
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// A new file at target holding source's bytes, made the way a copy is: the bytes go into an unnamed
// file in target's folder, which is linked in under target's name only once it is complete, and
// never over anything already there. Like a copy, it leaves the bytes to the system's write-back
// (no fsync: that would cost more than the copy itself). Where unnamed files are not available, it
// falls back to a synced temporary file linked into place.
bool copyToNewFile(const fs::Path& source, const fs::Path& target, std::error_code& ec)
{
    ec.clear();
    if (fs::exists(target)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    const int out = ::open(target.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out >= 0) {
        bool ok = copyBytes(source, out, ec);
        bool linked = false;
        if (ok) {
            const std::string self = "/proc/self/fd/" + std::to_string(out);
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno != ENOENT) {
                ec = std::error_code(errno, std::generic_category()); // file_exists when the name was taken
                ok = false;
            }
        }
        ::close(out);
        if (!ok || linked)
            return ok;
        // No /proc to link through: the synced way below.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    return fs::writeNewFileAtomically(
        target,
        [&source](const fs::Path& temp, std::error_code& writeError) {
            const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                writeError = std::error_code(errno, std::generic_category());
                return false;
            }
            bool ok = copyBytes(source, fd, writeError);
            if (::close(fd) != 0 && ok) {
                writeError = std::error_code(errno, std::generic_category());
                ok = false;
            }
            return ok;
        },
        ec);
}

QUrl uniqueLocation(const QUrl& target, const QUrl& source)
{
    if (!fs::exists(localPath(target)))
        return target;
    const QUrl folder = deletingLastPathComponent(target);
    const QString stem = deletingPathExtension(lastPathComponent(source));
    const QString extension = pathExtension(target);
    const auto listing = PDFFileManager::contentsOfDirectory(folder);
    qint64 n = std::count_if(listing.begin(), listing.end(),
        [&](const QUrl& entry) { return deletingPathExtension(lastPathComponent(entry)).contains(stem); });
    // The count is where the search starts, not its answer: numbered names may have been removed
    // or renamed since, and unrelated names that hold the stem count too.
    for (;; ++n) {
        QString name = stem + QStringLiteral(" - ") + QString::number(n);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        const QUrl candidate = appendingPathComponent(folder, name, false);
        if (!fs::exists(localPath(candidate)))
            return candidate;
    }
}

// Writes document as a new file at path, creating its folder when missing. The document layer
// writes atomically (a temporary file, synced, renamed) to a hidden name of this write's own in the
// same folder, with an extension no listing shows; that file then moves to path without replacing
// anything there.
void writeNewDocument(PDFDocument& document, const fs::Path& path)
{
    std::error_code ec;
    const fs::Path folder = path.parent_path();
    if (!fs::exists(folder) && !fs::createDirectories(folder, ec))
        throwFileSystemError(ec);
    if (fs::exists(path))
        throwFileSystemError(std::make_error_code(std::errc::file_exists));
    const fs::Path staged
        = folder / (".import-" + QUuid::createUuid().toString(QUuid::Id128).toStdString() + ".partial");
    QString message;
    if (!document.write(staged, &message)) {
        qWarning().noquote() << "⚠️ Cannot write" << nameOf(path) << ":" << message;
        throwFileSystemError(std::make_error_code(std::errc::io_error));
    }
    if (!fs::moveNoReplace(staged, path, ec)) {
        std::error_code ignored;
        fs::removeAll(staged, ignored);
        throwFileSystemError(ec);
    }
}

// Whether the file opens as a PDF document with at least one page.
bool isReadablePDF(const fs::Path& path)
{
    const auto document = PDFDocument::open(path);
    return document && document->pageCount() > 0;
}

// A one-page document showing image; null when no page can be made of it.
std::unique_ptr<PDFDocument> documentForImage(const SourceImage& image)
{
    auto page = image.makePage();
    if (!page)
        return nullptr;
    auto document = PDFDocument::createEmpty();
    if (!document || !document->insertPage(*page, 0))
        return nullptr;
    return document;
}

// MARK: - Extraction

// What an extraction publishes on success; copies of the manager's subjects share their values
// and subscribers, so the worker does not depend on the manager object.
struct Publishing {
    CurrentValueSubject<OptionalURL> lastDecompressedURL;
    CurrentValueSubject<std::vector<QUrl>> availableURLs;
    OptionalURL userRoot;

    void succeeded(const QUrl& archive)
    {
        lastDecompressedURL.send(archive);
        if (userRoot)
            availableURLs.send(PDFFileManager::contentsOfDirectory(*userRoot));
    }
};

using Cancelled = std::function<bool()>;

template <typename Work>
QFuture<void> runExtraction(const QUrl& archive, ProgressReporter reporter, Publishing publishing, Work work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([archive, reporter, publishing, work, promise]() mutable {
        const Cancelled cancelled = [promise] { return promise->isCanceled(); };
        try {
            reporter.report(0.0);
            work(reporter, cancelled);
            reporter.report(1.0);
            publishing.succeeded(archive);
        } catch (const std::exception& error) {
            qWarning().noquote() << "⚠️ Extraction of" << lastPathComponent(archive) << "failed:" << error.what();
            reporter.fail();
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Removes the scratch folder of a ZIP extraction whatever the outcome.
class ScratchFolder {
public:
    explicit ScratchFolder(fs::Path path)
        : m_path(std::move(path))
    { }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (fs::exists(m_path))
            fs::removeAll(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::Path& path() const { return m_path; }

private:
    fs::Path m_path;
};

std::uint64_t bytesBelow(const fs::Path& folder)
{
    std::uint64_t total = 0;
    for (const fs::Path& entry : fs::listDirectory(folder)) {
        if (fs::isDirectory(entry))
            total += bytesBelow(entry);
        else if (const auto size = fs::fileSize(entry))
            total += *size;
    }
    return total;
}

// Sorts an unpacked archive into the destination: every PDF document and picture found at any depth
// lands directly in the destination, everything else stays behind. The destination is created by
// the first item placed; on failure rollback() takes back everything placed.
class FlatteningWalk {
public:
    FlatteningWalk(
        fs::Path destination, std::uint64_t totalBytes, const ProgressReporter& reporter, const Cancelled& cancelled)
        : m_destination(std::move(destination))
        , m_totalBytes(totalBytes)
        , m_reporter(reporter)
        , m_cancelled(cancelled)
    { }

    void walk(const fs::Path& folder)
    {
        std::error_code ec;
        std::vector<fs::Path> entries = fs::listDirectory(folder, ec);
        if (ec)
            throwFileSystemError(ec);
        std::sort(entries.begin(), entries.end());
        for (const fs::Path& entry : entries) {
            if (m_cancelled && m_cancelled())
                throw ExtractionError("cancelled");
            if (fs::isDirectory(entry)) {
                walk(entry);
                continue;
            }
            if (fs::isSymlink(entry))
                continue;
            const std::uint64_t size = fs::fileSize(entry).value_or(0);
            place(entry);
            m_doneBytes += size;
            if (m_totalBytes > 0)
                m_reporter.report(kUnpackShare + (1.0 - kUnpackShare) * double(m_doneBytes) / double(m_totalBytes));
        }
    }

    // Whether the destination was made (the first document placed makes it).
    bool created() const { return m_created; }

    void rollback() noexcept
    {
        for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
            std::error_code ec;
            fs::removeAll(*it, ec);
        }
        m_placed.clear();
        if (m_created)
            ::rmdir(m_destination.c_str()); // only when nothing else was put there meanwhile
    }

private:
    void place(const fs::Path& entry)
    {
        // A picture is known by its first bytes; MuPDF, handed one, would scan all of it for PDF
        // objects before it gives up. Whatever starts like a picture but holds a PDF header, or
        // turns out no picture, is still tried as a document.
        const QByteArray head = leadingBytes(entry, 1024);
        const bool looksLikePicture
            = imageimport::sniff(head) != imageimport::Signature::none && !head.contains("%PDF-");
        if ((looksLikePicture && placePicture(entry)) || placeDocument(entry))
            return;
        if (!looksLikePicture)
            placePicture(entry);
    }

    bool placeDocument(const fs::Path& entry)
    {
        if (isReadablePDF(entry)) {
            const fs::Path target = freeTarget(nameOf(entry), entry);
            std::error_code ec;
            // The unpacked file is ours: it moves into place as it is, the bytes that were checked.
            if (!fs::moveNoReplace(entry, target, ec))
                throwFileSystemError(ec);
            m_placed.push_back(target);
            return true;
        }
        return false;
    }

    bool placePicture(const fs::Path& entry)
    {
        const SourceImage image = SourceImage::fromFile(entry);
        if (image.isNull())
            return false;
        auto document = documentForImage(image);
        if (!document)
            return false;
        const fs::Path target = freeTarget(deletingPathExtension(nameOf(entry)) + QStringLiteral(".pdf"), entry);
        writeNewDocument(*document, target);
        m_placed.push_back(target);
        return true;
    }

    static QByteArray leadingBytes(const fs::Path& path, qsizetype count)
    {
        QByteArray head(count, Qt::Uninitialized);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ssize_t n = -1;
        if (fd >= 0) {
            do
                n = ::read(fd, head.data(), std::size_t(count));
            while (n < 0 && errno == EINTR);
            ::close(fd);
        }
        head.truncate(n > 0 ? qsizetype(n) : 0);
        return head;
    }

    fs::Path freeTarget(const QString& name, const fs::Path& source)
    {
        if (!m_created) {
            std::error_code ec;
            if (!fs::createDirectory(m_destination, ec))
                throwFileSystemError(ec);
            m_created = true;
        }
        const QUrl target = appendingPathComponent(fileURL(m_destination, true), name, false);
        return localPath(uniqueLocation(target, fileURL(source, false)));
    }

    fs::Path m_destination;
    std::uint64_t m_totalBytes;
    std::uint64_t m_doneBytes = 0;
    const ProgressReporter& m_reporter;
    const Cancelled& m_cancelled;
    bool m_created = false;
    std::vector<fs::Path> m_placed;
};

void extractZIP(
    const QUrl& archive, const QUrl& destination, const ProgressReporter& reporter, const Cancelled& cancelled)
{
    const fs::Path target = localPath(destination);
    if (target.empty() || fs::exists(target))
        throw PlainError();
    const QString scratchName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const ScratchFolder scratch(
        fs::Path(QFile::encodeName(QDir::tempPath()).toStdString()) / QFile::encodeName(scratchName).toStdString());

    const ExtractionResult result = extractZIPArchive(
        localPath(archive), scratch.path(), [&](double fraction) { reporter.report(kUnpackShare * fraction); },
        cancelled);
    if (!result.ok)
        throw ExtractionError(result.error);

    FlatteningWalk walk(target, bytesBelow(scratch.path()), reporter, cancelled);
    try {
        // The documents written and moved here are synced together once the walk is complete,
        // not each on its own: one flush instead of two a picture. Until then nothing is reported;
        // a failed flush takes everything back like any other failure.
        {
            const fs::DeferredSync deferred;
            walk.walk(scratch.path());
        }
        std::error_code ec;
        if (walk.created() && !fs::syncFileSystem(target, ec))
            throwFileSystemError(ec);
    } catch (...) {
        walk.rollback();
        throw;
    }
}

// stagingParent: where the archive is unpacked before its entries move into place (a folder outside
// every listed one, on the library's file system).
void extractRAR(const QUrl& archive, const QUrl& destinationFolder, const fs::Path& stagingParent,
    const ProgressReporter& reporter, const Cancelled& cancelled)
{
    const QString checkName = PDFFileManager::capitalizedWords(deletingPathExtension(lastPathComponent(archive)));
    if (fs::exists(localPath(appendingPathComponent(destinationFolder, checkName, true))))
        throw PlainError();
    const ExtractionResult result = extractRARArchive(
        localPath(archive), localPath(destinationFolder), [&](double fraction) { reporter.report(fraction); },
        cancelled, stagingParent);
    if (!result.ok)
        throw ExtractionError(result.error);
}

} // namespace

// MARK: - Import

QUrl PDFFileManager::uniqueImportLocation(const QUrl& target, const QUrl& source) const
{
    return uniqueLocation(target, source);
}

std::optional<QUrl> PDFFileManager::importFile(const QUrl& file, const DirectoryURL& folder)
{
    const QString extension = pathExtension(file).toLower();
    const QUrl target = appendingPathComponent(folder.url(), lastPathComponent(file), false);
    if (extension == QLatin1String("pdf"))
        return importDocument(file, target);
    if (extension == QLatin1String("zip") || extension == QLatin1String("rar"))
        return importArchive(file, target);
    if (extension == QLatin1String("jpg") || extension == QLatin1String("png") || extension == QLatin1String("heif")
        || extension == QLatin1String("heic"))
        return importImage(file, folder);
    return importOtherFile(file, folder);
}

QUrl PDFFileManager::importDocument(const QUrl& file, const QUrl& target)
{
    const auto source = readableFile(file);
    if (!source)
        throw Error(Errors::unableToAccessFile);
    {
        const auto document = PDFDocument::open(*source);
        if (!document)
            throw Error(Errors::corruptedFile);
        if (document->isEncrypted())
            throw Error(Errors::passwordProtected);
        // A file MuPDF could only "repair" into a document without pages is no readable PDF.
        if (document->pageCount() < 1)
            throw Error(Errors::corruptedFile);
        if (document->pageCount() > maxImportPageCount)
            throw Error(Errors::maxPageCountNotAllowed);
        // The size of the file as read: an unchanged document is never serialised again to measure it.
        const auto size = document->dataSize();
        if (size && *size > maxImportFileSize)
            throw Error(Errors::maxFileSizeNotAllowed);
    }

    const QUrl location = uniqueImportLocation(target, file);
    std::error_code ec;
    // The document arrives as the file's own bytes: a copy, not a rewrite.
    if (!copyToNewFile(*source, localPath(location), ec))
        throw Error(Errors::unableToWriteFile);
    m_availableURLs.send({ appendingPathComponent(target, lastPathComponent(location), false) });
    return location;
}

std::optional<QUrl> PDFFileManager::importArchive(const QUrl& file, const QUrl& target)
{
    const auto source = readableFile(file);
    if (!source) {
        qWarning().noquote() << "⚠️ Cannot import" << lastPathComponent(file) << ": the file cannot be read";
        return std::nullopt;
    }
    const QUrl location = uniqueImportLocation(target, file);
    std::error_code ec;
    if (!copyToNewFile(*source, localPath(location), ec)) {
        qWarning().noquote() << "⚠️ Cannot import" << lastPathComponent(file) << ":"
                             << QString::fromStdString(ec.message());
        return std::nullopt;
    }
    m_availableURLs.send(contentsOfDirectory(deletingLastPathComponent(target)));
    return location;
}

std::optional<QUrl> PDFFileManager::importImage(const QUrl& file, const DirectoryURL& destination)
{
    const auto source = readableFile(file);
    if (!source)
        return std::nullopt;
    // Bytes that are no picture are refused rather than written as an empty document.
    const SourceImage image = SourceImage::fromFile(*source);
    if (image.isNull())
        throw Error(Errors::fileNotSupported);

    const QString stem = deletingPathExtension(lastPathComponent(file));
    const QUrl target = appendingPathComponent(destination.url(), stem + QStringLiteral(".pdf"), false);
    const QUrl location = uniqueImportLocation(target, file);
    return saveImageAsDocument(
        image, deletingPathExtension(lastPathComponent(location)), deletingLastPathComponent(location));
}

QUrl PDFFileManager::importOtherFile(const QUrl& file, const DirectoryURL& destination)
{
    const auto source = readableFile(file);
    if (!source)
        throw Error(Errors::fileNotSupported);
    const SourceImage image = SourceImage::fromFile(*source);
    if (image.isNull())
        throw Error(Errors::unableToWriteFile);

    // A same-named document in the folder stays as it is; the picture gets the next free name.
    const QString stem = deletingPathExtension(lastPathComponent(file));
    const QUrl target = appendingPathComponent(destination.url(), stem + QStringLiteral(".pdf"), false);
    const QUrl location = uniqueImportLocation(target, file);
    QUrl written;
    try {
        written = saveImageAsDocument(image, deletingPathExtension(lastPathComponent(location)), destination.url());
    } catch (const StoreError&) {
        throw Error(Errors::unableToWriteFile);
    }
    m_availableURLs.send(contentsOfDirectory(deletingLastPathComponent(destination.url())));
    return written;
}

QUrl PDFFileManager::saveImageAsDocument(const SourceImage& image, const QString& name, const QUrl& folder)
{
    if (!fs::isValidItemName((name + QStringLiteral(".pdf")).toStdString()))
        throwFileSystemError(std::make_error_code(std::errc::invalid_argument));
    // A picture that gives no page is refused: an empty document would pass for an import.
    auto document = image.isNull() ? nullptr : documentForImage(image);
    if (!document)
        throw Error(Errors::fileNotSupported);
    const QUrl location = appendingPathComponent(folder, name + QStringLiteral(".pdf"), false);
    writeDocument(*document, location);
    m_availableURLs.send(contentsOfDirectory(deletingLastPathComponent(folder)));
    return location;
}

QUrl PDFFileManager::importPhoto(const SourceImage& image, const DirectoryURL& folder)
{
    return saveImageAsDocument(image, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), folder.url());
}

void PDFFileManager::writeDocument(PDFDocument& document, const QUrl& file)
{
    writeNewDocument(document, localPath(file));
}

// MARK: - Extraction

QFuture<void> PDFFileManager::decompressZIP(const QUrl& archive, const QUrl& destination, ExtractionProgress* progress)
{
    return runExtraction(archive, ProgressReporter(progress),
        Publishing { m_lastDecompressedURL, m_availableURLs, m_userRoot },
        [archive, destination](const ProgressReporter& reporter, const Cancelled& cancelled) {
            extractZIP(archive, destination, reporter, cancelled);
        });
}

QFuture<void> PDFFileManager::decompressRAR(
    const QUrl& archive, const QUrl& destinationFolder, ExtractionProgress* progress)
{
    // The documents directory holds the library's root but is not listed itself.
    const fs::Path stagingParent = m_userRoot ? localPath(*m_userRoot).parent_path() : fs::Path();
    return runExtraction(archive, ProgressReporter(progress),
        Publishing { m_lastDecompressedURL, m_availableURLs, m_userRoot },
        [archive, destinationFolder, stagingParent](const ProgressReporter& reporter, const Cancelled& cancelled) {
            extractRAR(archive, destinationFolder, stagingParent, reporter, cancelled);
        });
}

QString PDFFileManager::capitalizedWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(i, end - i);
        const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        result += word.left(first).toUpper() + word.mid(first).toLower();
        i = end;
    }
    return result;
}

} // namespace sheaf
