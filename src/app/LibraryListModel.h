#pragma once

#include "platform/reactive/Subject.h"
#include "store/ItemKinds.h"

#include <QAbstractListModel>

#include <vector>

namespace sheaf {

class PDFFileManaging;

// The items of one library folder, in the stored sort order, for a QML list. Re-reads the folder
// on the main thread whenever the file manager signals that a listing changed.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QUrl folder READ folder CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, KindRole, UrlRole };

    LibraryListModel(PDFFileManaging* fileManager, QUrl folder, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    QUrl folder() const { return m_folder; }

    Q_INVOKABLE void reload();

signals:
    void countChanged();

private:
    struct Row {
        QString name;
        QString subtitle;
        int kind;
        QUrl url;
    };

    PDFFileManaging* m_fileManager;
    QUrl m_folder;
    std::vector<Row> m_rows;
    Cancellable m_subscription;
};

} // namespace sheaf
