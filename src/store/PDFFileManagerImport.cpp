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
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sheaf {

namespace {

// The share of an extraction's progress that unpacking the ZIP archive takes; sorting the unpacked
// files into the destination takes the rest.
constexpr double kUnpackShare = 0.9;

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
    return pdfPageCount(path) > 0;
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
QFuture<void> runExtraction(
    QThreadPool* workers, const QUrl& archive, ProgressReporter reporter, Publishing publishing, Work work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    workers->start([archive, reporter, publishing, work, promise]() mutable {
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

// Starts writing a complete file to disk without waiting for it; its size in bytes.
std::uint64_t startWriteBack(int fd, std::uint64_t size)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return size;
}

std::uint64_t startWriteBack(const fs::Path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st { };
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    startWriteBack(fd, size);
    ::close(fd);
    return size;
}

// Makes what an extraction wrote so far durable on a thread of its own while the extraction goes
// on, each time another kFlushEvery bytes of documents are written: the flush that ends the
// extraction then waits only for the rest. Syncing the latest file commits the file system's
// journal, which in its usual ordered mode writes out the data of every file made since, and
// empties the disk's own cache; that work, too, is spread over the extraction rather than all left
// to its end.
class BackgroundFlush {
public:
    BackgroundFlush() = default;
    ~BackgroundFlush()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Counts a complete file written; starts a flush now and then.
    void written(const fs::Path& file, std::uint64_t bytes)
    {
        m_unflushed += bytes;
        if (m_unflushed < kFlushEvery)
            return;
        m_unflushed = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            m_latest = file;
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    m_stopped = true; // flushed at the end only
                }
            }
        }
        m_wake.notify_one();
    }

private:
    static constexpr std::uint64_t kFlushEvery = 16 * 1024 * 1024;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_latest.empty() || m_stopped; });
            if (m_stopped)
                return;
            const fs::Path file = std::move(m_latest);
            m_latest.clear();
            lock.unlock();
            // Failures do not matter here: the flush at the end reports them.
            const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::fdatasync(fd);
                ::close(fd);
            }
            lock.lock();
        }
    }

    std::uint64_t m_unflushed = 0; // its callers make sure that they call one at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    fs::Path m_latest; // the file to sync next; empty when none is waiting
    bool m_stopped = false;
    std::thread m_thread;
};

// Sorts the files of an unpacked archive into the destination: every PDF document and picture
// found at any depth lands directly in the destination (a picture as a one-page document named
// after it), everything else stays behind. Each file is looked at as soon as it is unpacked,
// pictures on a thread of their own (making a document of one takes long). The documents go into
// place once the archive is unpacked, in the order of their paths in the archive (each folder's
// entries in name order, a folder's files where the folder's name falls), which is the order in
// which free names go out when several want the same name. The destination is made by the first
// item placed; on failure rollback() takes back everything placed.
class FlatteningWalk {
public:
    FlatteningWalk(fs::Path destination, fs::Path scratch, const ProgressReporter& reporter, const Cancelled& cancelled)
        : m_destination(std::move(destination))
        , m_scratch(std::move(scratch))
        , m_reporter(reporter)
        , m_cancelled(cancelled)
    { }
    ~FlatteningWalk() { stopPictures(); }
    FlatteningWalk(const FlatteningWalk&) = delete;
    FlatteningWalk& operator=(const FlatteningWalk&) = delete;

    // Looks at one unpacked file (on the extraction's finishing thread, one file at a time). An
    // error stops the extraction; rethrowFailure() then raises it.
    std::string sort(const UnpackedFile& file) noexcept
    {
        if (const std::string error = failureText(); !error.empty())
            return error;
        return guarded([&] {
            Item* item = nullptr;
            {
                const std::lock_guard lock(m_mutex);
                item = &m_items.emplace_back();
            }
            item->path = file.path;
            item->sourceName = QFile::decodeName(QByteArray::fromStdString(file.path.back()));
            item->size = file.size;
            // A picture is known by its first bytes; MuPDF, handed one, would scan all of it for
            // PDF objects before it gives up. Whatever starts like a picture but holds a PDF
            // header, or turns out no picture, is still tried as a document.
            const QByteArray head = QByteArray::fromStdString(file.head);
            const bool looksLikePicture
                = imageimport::sniff(head) != imageimport::Signature::none && !head.contains("%PDF-");
            if (looksLikePicture && queuePicture(*item, file))
                return;
            const Outcome outcome = lookAt(file.location, file.index, item->sourceName, looksLikePicture);
            keep(*item, outcome, outcome.staged == file.location ? file.descriptor : -1, file.size);
        });
    }

    // Waits for the pictures still being made into documents (once the archive is unpacked).
    void finishPictures()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_picturesClosed = true;
        }
        m_pictureWake.notify_one();
        if (m_pictureThread.joinable())
            m_pictureThread.join();
    }

    void rethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // Places the documents in the order of their paths. After finishPictures().
    void place()
    {
        std::vector<Item*> items;
        items.reserve(m_items.size());
        for (Item& item : m_items)
            items.push_back(&item);
        std::sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->path < b->path; });
        std::uint64_t total = 0;
        for (const Item* item : items)
            total += item->size;
        std::uint64_t done = 0;
        double reported = 0.0;
        for (Item* item : items) {
            if (m_cancelled && m_cancelled())
                throw ExtractionError("cancelled");
            if (!item->staged.empty())
                placeItem(*item);
            done += item->size;
            // Moves are quick: a report every thousandth of the way is plenty.
            const double fraction = total > 0 ? double(done) / double(total) : 0.0;
            if (fraction >= reported + 0.001) {
                reported = fraction;
                m_reporter.report(kUnpackShare + (1.0 - kUnpackShare) * fraction);
            }
        }
    }

    // Whether the destination was made (the first document placed makes it).
    bool created() const { return m_created; }

    // Takes back everything placed. Pictures still waiting are dropped first.
    void rollback() noexcept
    {
        stopPictures();
        for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
            std::error_code ec;
            fs::removeAll(*it, ec);
        }
        m_placed.clear();
        if (m_created)
            ::rmdir(m_destination.c_str()); // only when nothing else was put there meanwhile
    }

private:
    struct Item {
        std::vector<std::string> path; // in the archive
        QString sourceName; // its own name in the archive
        std::uint64_t size = 0;
        // Set once the file was looked at:
        fs::Path staged; // the document to place; empty for a file that is left out
        QString name; // the name it wants in the destination
    };

    // What looking at a file found: the document to place and the name it wants, or nothing.
    struct Outcome {
        fs::Path staged;
        QString name;
    };

    // A picture to make into a document.
    struct Picture {
        Item* item;
        fs::Path location;
        std::size_t index;
    };

    // Runs work; an exception is kept for rethrowFailure() and its text returned.
    template <typename Work> std::string guarded(Work work) noexcept
    {
        try {
            work();
            return {};
        } catch (const std::exception& error) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure) {
                m_failure = std::current_exception();
                m_failureText = error.what();
            }
            return error.what();
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_failure) {
                m_failure = std::current_exception();
                m_failureText = "an unpacked file cannot be sorted";
            }
            return "an unpacked file cannot be sorted";
        }
    }

    std::string failureText()
    {
        const std::lock_guard lock(m_mutex);
        return m_failureText;
    }

    // Records what looking at an item found; a document starts going to disk.
    void keep(Item& item, const Outcome& outcome, int descriptor, std::uint64_t size)
    {
        std::uint64_t bytes = 0;
        if (!outcome.staged.empty()) {
            // The disk starts on the document while the next files are unpacked, so that the
            // flush at the end waits only for the rest. Files left out are never written to disk.
            bytes = descriptor >= 0 ? startWriteBack(descriptor, size) : startWriteBack(outcome.staged);
        }
        const std::lock_guard lock(m_mutex);
        item.staged = outcome.staged;
        item.name = outcome.name;
        if (!item.staged.empty())
            m_flush.written(item.staged, bytes);
    }

    // Hands a picture to the pictures' thread; false when there is none (then it is made here).
    bool queuePicture(Item& item, const UnpackedFile& file)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pictureThread.joinable()) {
            if (m_noPictureThread)
                return false;
            try {
                m_pictureThread = std::thread([this] { makePictures(); });
            } catch (const std::system_error&) {
                m_noPictureThread = true;
                return false;
            }
        }
        m_pictures.push_back(Picture { &item, file.location, file.index });
        m_pictureWake.notify_one();
        return true;
    }

    // The pictures' thread.
    void makePictures()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_pictureWake.wait(lock, [this] { return !m_pictures.empty() || m_picturesClosed; });
            if (m_pictures.empty())
                return;
            const Picture picture = m_pictures.front();
            m_pictures.pop_front();
            if (m_failure)
                continue; // the extraction stops; nothing more is made
            lock.unlock();
            guarded([&] {
                const Outcome outcome = lookAt(picture.location, picture.index, picture.item->sourceName, true);
                keep(*picture.item, outcome, -1, picture.item->size);
            });
            lock.lock();
        }
    }

    // Drops the pictures still waiting and waits for the one being made.
    void stopPictures() noexcept
    {
        {
            const std::lock_guard lock(m_mutex);
            m_pictures.clear();
            m_picturesClosed = true;
        }
        m_pictureWake.notify_one();
        if (m_pictureThread.joinable())
            m_pictureThread.join();
    }

    // Moves an item's document into the destination under the name it wants or, when that is
    // taken, under the free name the import gives.
    void placeItem(Item& item)
    {
        if (!m_created) {
            std::error_code ec;
            if (!fs::createDirectory(m_destination, ec))
                throwFileSystemError(ec);
            m_created = true;
        }
        std::error_code ec;
        // The unpacked file is ours: it moves into place as it is, the bytes that were checked.
        fs::Path target = m_destination / QFile::encodeName(item.name).toStdString();
        if (!fs::moveNoReplace(item.staged, target, ec)) {
            if (ec != std::errc::file_exists)
                throwFileSystemError(ec);
            const QUrl folder = fileURL(m_destination, true);
            target = localPath(uniqueLocation(appendingPathComponent(folder, item.name, false),
                appendingPathComponent(folder, item.sourceName, false)));
            if (!fs::moveNoReplace(item.staged, target, ec))
                throwFileSystemError(ec);
        }
        m_placed.push_back(target);
    }

    // What the unpacked file at location is: a picture (made into a document), a document, or
    // neither. What looks like a picture is tried as one first.
    Outcome lookAt(const fs::Path& location, std::size_t index, const QString& sourceName, bool looksLikePicture)
    {
        // Synced with everything else once the last file is placed.
        const fs::DeferredSync deferred;
        if (looksLikePicture) {
            if (Outcome picture = stagePicture(location, index, sourceName); !picture.staged.empty())
                return picture;
        }
        if (isReadablePDF(location))
            return { location, sourceName };
        if (!looksLikePicture)
            return stagePicture(location, index, sourceName);
        return {};
    }

    // Makes the picture in the file at location a one-page document in the scratch folder; no
    // outcome when it holds no picture.
    Outcome stagePicture(const fs::Path& location, std::size_t index, const QString& sourceName)
    {
        const SourceImage image = SourceImage::fromFile(location);
        if (image.isNull())
            return {};
        auto document = documentForImage(image);
        if (!document)
            return {};
        const fs::Path staged = m_scratch / (std::to_string(index) + ".pdf");
        writeNewDocument(*document, staged);
        return { staged, deletingPathExtension(sourceName) + QStringLiteral(".pdf") };
    }

    fs::Path m_destination;
    fs::Path m_scratch;
    const ProgressReporter& m_reporter;
    const Cancelled& m_cancelled;

    // Shared by the finishing thread and the pictures' thread until the archive is unpacked and
    // the pictures are made (every item's fields after the first three, and what follows here):
    std::mutex m_mutex;
    std::deque<Item> m_items; // where each stays, in archive order
    BackgroundFlush m_flush;
    std::exception_ptr m_failure;
    std::string m_failureText;

    std::deque<Picture> m_pictures;
    std::condition_variable m_pictureWake;
    bool m_picturesClosed = false;
    bool m_noPictureThread = false;
    std::thread m_pictureThread;

    // The placing thread's, once the pictures are made:
    bool m_created = false;
    std::vector<fs::Path> m_placed;
};

// stagingParent: where the archive is unpacked before its files move into place (a folder outside
// every listed one, on the library's file system; the temporary directory when empty).
void extractZIP(const QUrl& archive, const QUrl& destination, const fs::Path& stagingParent,
    const ProgressReporter& reporter, const Cancelled& cancelled)
{
    const fs::Path target = localPath(destination);
    if (target.empty() || fs::exists(target))
        throw PlainError();
    const fs::Path parent
        = stagingParent.empty() ? fs::Path(QFile::encodeName(QDir::tempPath()).toStdString()) : stagingParent;
    const QString scratchName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const ScratchFolder scratch(parent / (".sheaf-extracting-" + QFile::encodeName(scratchName).toStdString()));

    // Pictures are written as documents while the archive is unpacked and documents move into
    // place afterwards; all of it is made durable together once the last one is placed, not each
    // on its own. Until then nothing is reported; a failed flush takes everything back like any
    // other failure.
    FlatteningWalk walk(target, scratch.path(), reporter, cancelled);
    const ExtractionResult result = unpackZIPFiles(
        localPath(archive), scratch.path(), [&walk](const UnpackedFile& file) { return walk.sort(file); },
        [&](double fraction) { reporter.report(kUnpackShare * fraction); }, cancelled);
    if (!result.ok) {
        walk.rollback();
        walk.rethrowFailure();
        throw ExtractionError(result.error);
    }
    try {
        walk.finishPictures();
        walk.rethrowFailure();
        walk.place();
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
    // The documents directory holds the library's root but is not listed itself.
    const fs::Path stagingParent = m_userRoot ? localPath(*m_userRoot).parent_path() : fs::Path();
    return runExtraction(m_workers, archive, ProgressReporter(progress),
        Publishing { m_lastDecompressedURL, m_availableURLs, m_userRoot },
        [archive, destination, stagingParent](const ProgressReporter& reporter, const Cancelled& cancelled) {
            extractZIP(archive, destination, stagingParent, reporter, cancelled);
        });
}

QFuture<void> PDFFileManager::decompressRAR(
    const QUrl& archive, const QUrl& destinationFolder, ExtractionProgress* progress)
{
    // The documents directory holds the library's root but is not listed itself.
    const fs::Path stagingParent = m_userRoot ? localPath(*m_userRoot).parent_path() : fs::Path();
    return runExtraction(m_workers, archive, ProgressReporter(progress),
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
