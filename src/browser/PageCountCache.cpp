/*
 * Caches page counts by path, checked against lstat's size and nanosecond modification time. One
 * mutex guards both the table and the counter of opened documents.
 */
#include "browser/PageCountCache.h"

#include "platform/pdf/PDFDocument.h"

#include <QFile>

#include <sys/stat.h>

namespace sheaf {

int PageCountCache::pageCount(
    const std::filesystem::path& path, std::optional<std::chrono::system_clock::time_point>* modified)
{
    // One status read gives both parts of the file's version; links are not followed, as the
    // page count does not follow them.
    struct stat status {};
    // When the status cannot be read, pages are still counted, but nothing is cached.
    if (::lstat(path.c_str(), &status) != 0) {
        if (modified)
            *modified = std::nullopt;
        return pdfPageCount(path);
    }
    if (modified) {
        *modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    }
    const std::uintmax_t size = std::uintmax_t(status.st_size);
    // The stamp is in nanoseconds since the epoch: 10 s and 5 ns give 10'000'000'005, so two saves
    // within one second still differ.
    const qint64 stamp = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + qint64(status.st_mtim.tv_nsec);
    const QString key = QFile::decodeName(QByteArray::fromStdString(path.native()));
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd() && it->size == size && it->modified == stamp)
            return it->pages;
    }
    // Pages are counted outside the lock, so a slow document does not block other threads. Two
    // threads may both open the same file; each adds to the counter, and the later insert wins.
    const int pages = pdfPageCount(path);
    std::lock_guard lock(m_mutex);
    ++m_opened;
    m_entries.insert(key, Entry { size, stamp, pages });
    return pages;
}

void PageCountCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::size_t PageCountCache::count() const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(m_entries.size());
}

std::size_t PageCountCache::documentsOpened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

} // namespace sheaf
