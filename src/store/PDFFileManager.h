#pragma once

// The only writer of the library. Works synchronously on the caller's thread and publishes what
// changed through subjects; subscribers that touch interface state receive on the main queue.

#include "platform/reactive/Subject.h"
#include "store/Errors.h"
#include "store/ItemKinds.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

using OptionalURL = std::optional<QUrl>;
using DateProvider = std::function<std::chrono::system_clock::time_point()>;

class ExtractionProgress;
class PDFDocument;
class SourceImage;

// An archive extraction that failed: the archive is damaged, truncated, encrypted, incomplete, would
// clash with existing files, the disk is full, or the extraction was cancelled. The text is for
// logs; the user sees the generic alert.
class ExtractionError : public StoreError {
public:
    explicit ExtractionError(std::string reason) : m_reason(std::move(reason)) {}
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_reason;
};

// A stored signature drawing file: its identifier (the file's name) and its data.
struct SignatureFile {
    QString id;
    QByteArray data;
};

// Whether name is a signature's identifier, and so the name of its file: a UUID in its usual text
// form, upper case (36 characters, hexadecimal digits 0-9 and A-F in groups of 8-4-4-4-12 joined by
// "-"). Nothing else in the signatures folder is a signature.
bool isSignatureFileName(const QString& name);

class PDFFileManaging {
public:
    virtual ~PDFFileManaging() = default;

    virtual AnyPublisher<OptionalURL> lastUpdatedURLPublisher() const = 0;
    virtual AnyPublisher<OptionalURL> lastDecompressedURLPublisher() const = 0;
    virtual AnyPublisher<std::vector<QUrl>> availableURLsPublisher() const = 0;
    virtual AnyPublisher<OptionalURL> lastDeletedURLPublisher() const = 0;
    virtual AnyPublisher<bool> importIsLoadingPublisher() const = 0;
    virtual AnyPublisher<OptionalURL> lastMovedURLPublisher() const = 0;
    virtual AnyPublisher<OptionalURL> lastCopiedURLPublisher() const = 0;

    virtual OptionalURL userRoot() const = 0;
    virtual OptionalURL deletedRoot() const = 0;

    virtual void refreshAvailableURLs() = 0;
    virtual void renameItem(const QUrl& item, const QString& newName) = 0;
    virtual void deleteItem(const QUrl& item) = 0;
    virtual void deleteItemPermanently(const QUrl& item) = 0;
    virtual void moveItem(const QUrl& item, const QUrl& destinationFolder) = 0;
    virtual void createFolder(const QString& name, const DirectoryURL& parent, bool refresh) = 0;
    virtual void copyDocument(const QUrl& document, const DirectoryURL& destination) = 0;
    virtual void copyFolder(const QUrl& folder, const QUrl& destinationFolder) = 0;
    virtual void setImportIsLoading(bool loading) = 0;

    virtual void saveSignatureData(const QByteArray& data, const QString& name) = 0;
    virtual std::vector<SignatureFile> loadSignatures() const = 0;
    virtual void deleteSignature(const QString& id) = 0;

    // Import (PDFFileManagerImport.cpp). Synchronous: call them off the main thread.
    virtual QUrl uniqueImportLocation(const QUrl& target, const QUrl& source) const = 0;
    virtual std::optional<QUrl> importFile(const QUrl& file, const DirectoryURL& folder) = 0;
    virtual QUrl importDocument(const QUrl& file, const QUrl& target) = 0;
    virtual std::optional<QUrl> importArchive(const QUrl& file, const QUrl& target) = 0;
    virtual std::optional<QUrl> importImage(const QUrl& file, const DirectoryURL& destination) = 0;
    virtual QUrl importOtherFile(const QUrl& file, const DirectoryURL& destination) = 0;
    virtual QUrl saveImageAsDocument(const SourceImage& image, const QString& name, const QUrl& folder) = 0;
    virtual QUrl importPhoto(const SourceImage& image, const DirectoryURL& folder) = 0;
    virtual void writeDocument(PDFDocument& document, const QUrl& file) = 0;

    // Extraction: asynchronous, on a worker thread.
    virtual QFuture<void> decompressZIP(const QUrl& archive, const QUrl& destination, ExtractionProgress* progress) = 0;
    virtual QFuture<void> decompressRAR(const QUrl& archive, const QUrl& destinationFolder, ExtractionProgress* progress) = 0;
};

class PDFFileManager : public PDFFileManaging {
public:
    // The errors of the import checks; each one's description is the message the user sees.
    enum class Errors {
        unableToAccessFile,
        maxPageCountNotAllowed,
        unableToWriteFile,
        maxFileSizeNotAllowed,
        fileNotSupported,
        passwordProtected,
        corruptedFile,
    };
    class Error : public StoreError {
    public:
        explicit Error(Errors kind);
        Errors kind() const { return m_kind; }
        // The user-facing message through the localisation lookup.
        QString description() const;
        const char* what() const noexcept override { return m_what.c_str(); }

    private:
        Errors m_kind;
        std::string m_what;
    };
    static QString message(Errors kind);

    class DirectoryCopyError : public StoreError {
    public:
        enum Kind { invalidSource, destinationInsideSource };
        explicit DirectoryCopyError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        const char* what() const noexcept override
        {
            return m_kind == invalidSource ? "invalidSource" : "destinationInsideSource";
        }

    private:
        Kind m_kind;
    };

    // documentsDirectory: where the library's folders live (empty: none can be found). workers:
    // where extractions run, kept by the caller until they have ended (BackgroundWork's pool);
    // without one the manager runs them on a pool of its own and waits for them when it goes.
    PDFFileManager(QString documentsDirectory, DateProvider dateProvider, QThreadPool* workers = nullptr);
    // The documents directory of this process: $SHEAF_HOME when set, else the application data
    // location.
    static QString defaultDocumentsDirectory();

    AnyPublisher<OptionalURL> lastUpdatedURLPublisher() const override { return m_lastUpdatedURL.publisher(); }
    AnyPublisher<OptionalURL> lastDecompressedURLPublisher() const override { return m_lastDecompressedURL.publisher(); }
    AnyPublisher<std::vector<QUrl>> availableURLsPublisher() const override { return m_availableURLs.publisher(); }
    AnyPublisher<OptionalURL> lastDeletedURLPublisher() const override { return m_lastDeletedURL.publisher(); }
    AnyPublisher<bool> importIsLoadingPublisher() const override { return m_importIsLoading.publisher(); }
    AnyPublisher<OptionalURL> lastMovedURLPublisher() const override { return m_lastMovedURL.publisher(); }
    AnyPublisher<OptionalURL> lastCopiedURLPublisher() const override { return m_lastCopiedURL.publisher(); }

    OptionalURL userRoot() const override { return m_userRoot; }
    OptionalURL deletedRoot() const override { return m_deletedRoot; }
    // The signatures folder (documents directory / ".signatures"); absent without a documents
    // directory.
    OptionalURL signaturesFolder() const;

    // No operation ever replaces an existing item: a taken target fails with a FileSystemError
    // carrying std::errc::file_exists. File-system failures are thrown as FileSystemError with the
    // system's errno.
    void refreshAvailableURLs() override;
    // Trims the typed name. A name that is blank, ".", "..", or holds "/" or NUL is refused with a
    // PlainError, as a name taken in the user root is; one over 255 bytes fails at the move with
    // std::errc::filename_too_long.
    void renameItem(const QUrl& item, const QString& newName) override;
    // Moves the item into Recently deleted under a free name ("(n) name.ext" when its own is
    // taken) and stamps it with the current date, so the purge counts from the deletion. Without
    // Recently deleted it fails (no_such_file_or_directory) and the item stays.
    void deleteItem(const QUrl& item) override;
    void deleteItemPermanently(const QUrl& item) override;
    void moveItem(const QUrl& item, const QUrl& destinationFolder) override;
    // Uses the name as given (a trailing space stays). A name that is blank, ".", "..", or holds
    // "/" or NUL is refused with a FileSystemError carrying std::errc::invalid_argument, the same
    // error type a taken name gives (std::errc::file_exists).
    void createFolder(const QString& name, const DirectoryURL& parent, bool refresh) override;
    void copyDocument(const QUrl& document, const DirectoryURL& destination) override;
    void copyFolder(const QUrl& folder, const QUrl& destinationFolder) override;
    void setImportIsLoading(bool loading) override;

    // Signature files: one file per signature in the signatures folder, named by its identifier
    // (isSignatureFileName), holding the drawing's data.
    //
    // Writes the data under name, atomically, replacing that signature's earlier file; the folder
    // is made on first use. A name that is not an identifier is refused with a FileSystemError
    // carrying std::errc::invalid_argument, and nothing is written. Failures are thrown.
    void saveSignatureData(const QByteArray& data, const QString& name) override;
    // The signature files in folder-listing order. Only plain files named by an identifier are
    // read (any other name, a link or a folder is left alone); a file larger than
    // maxSignatureFileSize is skipped without being read, and one the drawing validator refuses is
    // skipped; nothing is ever removed. Never throws: no documents directory or a folder that
    // cannot be listed gives an empty list.
    std::vector<SignatureFile> loadSignatures() const override;
    // Removes the file of the signature whose identifier is `id`. Throws a FileSystemError when the
    // folder cannot be listed (a folder never made: no_such_file_or_directory) or the removal fails,
    // and a PlainError when `id` is no identifier or no plain file of that name is there.
    void deleteSignature(const QString& id) override;
    // Decides whether a signature file's data decodes as a drawing; files that do not are skipped
    // by loadSignatures(). By default any non-empty data passes.
    void setDrawingValidator(std::function<bool(const QByteArray&)> validator);
    // Signature files larger than this are not read.
    static constexpr qint64 maxSignatureFileSize = 16 << 20;

    // MARK: Import and extraction (PDFFileManagerImport.cpp)
    //
    // A picked file is read through its resolved path (symbolic links followed); one that cannot be
    // opened for reading is not readable. Nothing ever replaces an existing item: a taken name gets
    // the next free "name - n" (uniqueImportLocation), and documents are written to a temporary file
    // first and linked into place. Imports run synchronously on the caller's thread (a worker
    // thread); they send availableURLs from there.

    // Limits of an imported PDF document.
    static constexpr int maxImportPageCount = 1000;
    static constexpr std::uint64_t maxImportFileSize = 250'000'000;

    // target unchanged when nothing is there; otherwise target's folder / (source's name without
    // extension + " - " + n + target's extension), n starting at the number of entries of that folder
    // whose name without extension contains source's, counting on until the name is free.
    QUrl uniqueImportLocation(const QUrl& target, const QUrl& source) const override;
    // Dispatches a picked file on its lower-cased extension: "pdf" to importDocument, "zip" and "rar"
    // to importArchive (both to folder / the file's name), "jpg", "png", "heif", "heic" to
    // importImage, anything else to importOtherFile. Returns where the file went; empty when the
    // archive or image import failed silently. Throws what the import throws.
    std::optional<QUrl> importFile(const QUrl& file, const DirectoryURL& folder) override;
    // The checks in order (readable, a PDF, not encrypted, at least one and at most 1000 pages, at
    // most 250,000,000 bytes), then the file's bytes copied to a free location. Throws Error. Returns the new
    // document's location.
    QUrl importDocument(const QUrl& file, const QUrl& target) override;
    // Copies the archive unchanged to a free location. Never throws: a failure is logged and gives
    // no location.
    std::optional<QUrl> importArchive(const QUrl& file, const QUrl& target) override;
    // The picture as a one-page document destination / (name + ".pdf"), under a free name. An
    // unreadable file gives no location; bytes that are no picture throw Error(fileNotSupported); a
    // failed write is thrown.
    std::optional<QUrl> importImage(const QUrl& file, const DirectoryURL& destination) override;
    // As importImage for any other extension: an unreadable file throws Error(fileNotSupported),
    // one that is no picture or cannot be written Error(unableToWriteFile).
    QUrl importOtherFile(const QUrl& file, const DirectoryURL& destination) override;
    // Writes the picture as a one-page document folder / (name + ".pdf"), the page the picture's
    // own size. A null picture throws Error(fileNotSupported) and writes nothing; a taken name or a
    // failed write throws FileSystemError.
    QUrl saveImageAsDocument(const SourceImage& image, const QString& name, const QUrl& folder) override;
    // saveImageAsDocument under a new upper-case UUID name.
    QUrl importPhoto(const SourceImage& image, const DirectoryURL& folder) override;
    // Creates the file's folder when missing, then writes the document as a new file (temporary
    // file, synced, linked into place). Throws FileSystemError on failure, file_exists when
    // anything is at file already.
    void writeDocument(PDFDocument& document, const QUrl& file) override;

    // Extracts a ZIP archive into the new folder destination (which must not exist): the archive's
    // files go into a scratch folder first (beside the library root, on its file system; in the
    // temporary directory when there is no library root), then every PDF document and picture
    // found at any depth lands flat in destination (pictures as one-page documents, taken names
    // numbered in the order of the files' paths), everything else is left out; destination is
    // made durable (flushed to disk) before success is reported, and the scratch folder is removed
    // in the end.
    // Extracts a RAR archive into destinationFolder keeping its structure, refused when
    // destinationFolder / (the archive's name capitalised) exists.
    // Both run on the manager's workers and report a fraction to progress (from the main queue;
    // no fraction once failed). On success they set lastDecompressedURL to the archive and refresh.
    // A failure (PlainError for a taken destination, ExtractionError otherwise) finishes the future
    // with that exception and leaves nothing of the archive behind. Cancelling the future stops the
    // extraction, which then fails. The worker does not use the manager object.
    QFuture<void> decompressZIP(const QUrl& archive, const QUrl& destination, ExtractionProgress* progress) override;
    QFuture<void> decompressRAR(const QUrl& archive, const QUrl& destinationFolder, ExtractionProgress* progress) override;
    // The check name of a RAR archive: its name without extension with the first letter of each
    // word (words split by white space) in upper case and the rest in lower case.
    static QString capitalizedWords(const QString& text);

    // Removes Recently deleted items whose deletion lies more than 30 whole days back. Run once
    // by construction; public for tests and the command line.
    void purgeExpiredItems();

    // The listing of a folder as locations (folders end with a slash), in file-system order;
    // empty when unreadable.
    static std::vector<QUrl> contentsOfDirectory(const QUrl& folder);

private:
    QUrl listingRoot() const;

    QString m_documentsDirectory;
    DateProvider m_dateProvider;
    QThreadPool* m_workers;
    CurrentValueSubject<OptionalURL> m_lastUpdatedURL;
    CurrentValueSubject<OptionalURL> m_lastDecompressedURL;
    CurrentValueSubject<std::vector<QUrl>> m_availableURLs;
    CurrentValueSubject<OptionalURL> m_lastDeletedURL;
    CurrentValueSubject<bool> m_importIsLoading{false};
    PassthroughSubject<OptionalURL> m_lastMovedURL;
    CurrentValueSubject<OptionalURL> m_lastCopiedURL;
    OptionalURL m_userRoot;
    OptionalURL m_deletedRoot;
    std::function<bool(const QByteArray&)> m_drawingValidator;
    // The manager's own workers, when it was given none; going first, it waits for them.
    std::unique_ptr<QThreadPool> m_ownWorkers;
};

} // namespace sheaf
