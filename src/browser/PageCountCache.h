#pragma once

// Page counts of listed documents, read once per file version: an entry is keyed by the file's
// path, size and modification time, so re-listing a folder opens no document that has not
// changed. Safe from any thread.

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace sheaf {

class PageCountCache {
public:
    // The page count of the document at path (0 when it cannot be opened), from the cache when
    // the file's size and modification time are those of the cached entry. The modification
    // time read on the way goes to modified when given (none when the file cannot be read).
    int pageCount(const std::filesystem::path& path,
        std::optional<std::chrono::system_clock::time_point>* modified = nullptr);

    void clear();
    std::size_t count() const;
    // How many documents were opened to count pages since the cache was made.
    std::size_t documentsOpened() const;

private:
    struct Entry {
        std::uintmax_t size = 0;
        qint64 modified = 0;
        int pages = 0;
    };
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::size_t m_opened = 0;
};

} // namespace sheaf
