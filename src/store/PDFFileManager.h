#pragma once

// The only writer of the library. Works synchronously on the caller's thread and publishes what
// changed through subjects; subscribers that touch interface state receive on the main queue.

#include "platform/reactive/Subject.h"
#include "store/Errors.h"
#include "store/ItemKinds.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace sheaf {

using OptionalURL = std::optional<QUrl>;
using DateProvider = std::function<std::chrono::system_clock::time_point()>;

// A stored signature drawing file: its identifier (file name without extension) and its data.
struct SignatureFile {
    QString id;
    QByteArray data;
};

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
    virtual void deleteSignature(const QString& containing) = 0;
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

    // documentsDirectory: where the library's folders live (empty: none can be found).
    PDFFileManager(QString documentsDirectory, DateProvider dateProvider);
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
    // taken) and stamps it with the current date, so the purge counts from the deletion.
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

    // The name must be a single file name (as for createFolder); otherwise a FileSystemError
    // carrying std::errc::invalid_argument is thrown and nothing is written.
    void saveSignatureData(const QByteArray& data, const QString& name) override;
    std::vector<SignatureFile> loadSignatures() const override;
    void deleteSignature(const QString& containing) override;
    // Decides whether a signature file's data decodes as a drawing; files that do not are skipped
    // by loadSignatures(). By default any non-empty data passes.
    void setDrawingValidator(std::function<bool(const QByteArray&)> validator);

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
};

} // namespace sheaf
