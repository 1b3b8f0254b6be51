#pragma once

// The folders the pickers open in: pictures for the photo picker, the user's documents for the
// file picker and for saving copies. QML reads it as PickerLocations.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class PickerLocations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl picturesFolder READ picturesFolder CONSTANT)
    Q_PROPERTY(QUrl documentsFolder READ documentsFolder CONSTANT)

public:
    explicit PickerLocations(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The pictures folder; the home folder when the system names none or it does not exist.
    static QUrl picturesFolder();
    // The documents folder; the home folder likewise.
    static QUrl documentsFolder();
};

} // namespace sheaf
