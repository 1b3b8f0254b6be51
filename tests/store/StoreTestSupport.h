#pragma once

// Small helpers shared by the store tests: real files, real PDF documents and a picture of a
// folder tree to compare before and after an operation.

#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace storetest {

inline std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real PDF document with the given number of blank pages.
inline bool makePDF(const QString& path, int pages)
{
    auto document = sheaf::PDFDocument::createEmpty();
    if (!document)
        return false;
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < pages; ++i) {
        auto page = sheaf::PDFPage::fromImage(image);
        if (!page || !document->insertPage(*page, i))
            return false;
    }
    return document->write(toPath(path));
}

inline bool setModified(const QString& path, const QDateTime& when)
{
    std::error_code ec;
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    return sheaf::fs::setModificationDate(toPath(path), time, ec);
}

// Every entry below root as a sorted list of relative paths; folders end with "/", links with
// "@". Links are never followed.
inline QStringList tree(const QString& root)
{
    QStringList entries;
    std::error_code ec;
    const auto base = toPath(root);
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        QString relative = QFile::decodeName(QByteArray::fromStdString(it->path().lexically_relative(base).native()));
        if (it->is_symlink())
            relative += QLatin1Char('@');
        else if (it->is_directory())
            relative += QLatin1Char('/');
        entries << relative;
    }
    entries.sort();
    return entries;
}

} // namespace storetest
