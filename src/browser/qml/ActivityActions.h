#pragma once

// The activities of the share sheet for one item of the library: open it with another
// application, save a copy of it into a folder the user picks, and send it by e-mail. A copy never
// replaces anything at its target; the e-mail is composed by xdg-email, started with an argument
// list (no shell), and reported as failed when xdg-email is missing or fails.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sheaf {

class ActivityActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True while the mail composer is being started.
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // Whether an e-mail can be composed on this system at all.
    Q_PROPERTY(bool canSendMail READ canSendMail CONSTANT)

public:
    explicit ActivityActions(QObject* parent = nullptr);
    ~ActivityActions() override;

    // Hands the local file (or folder) to the application the desktop associates with it. False
    // when the location is not a local item that exists or nothing could take it.
    Q_INVOKABLE bool openWithApplication(const QUrl& item);

    // Copies the item (a file or a whole folder) into folder under its own name. The result holds
    // "completed" (bool), "message" (the text to show on failure) and "url" (the copy).
    // Fails, and writes nothing, when anything by that name is already in the folder.
    Q_INVOKABLE QVariantMap saveCopy(const QUrl& item, const QUrl& folder);

    // Starts composing an e-mail with the file attached. Returns false (and emits nothing) when
    // it cannot even start: not a local file, xdg-email missing, or a composition still running.
    // Otherwise mailFinished() tells the outcome.
    Q_INVOKABLE bool sendByEmail(const QUrl& file);
    // The message for the last failure of sendByEmail() or of its composition.
    Q_INVOKABLE QString lastError() const { return m_lastError; }

    bool isSending() const { return m_process != nullptr; }
    bool canSendMail() const;

    // The program that composes e-mails: xdg-email found on PATH; empty when there is none.
    static QString mailProgram();

signals:
    void mailFinished(bool completed, const QString& message);
    void isSendingChanged();

private:
    void finishMail(bool completed, const QString& message);

    QPointer<QProcess> m_process;
    QString m_lastError;
};

} // namespace sheaf
