/*
 * Implements the share-sheet activities over local paths: each first resolves its URL to an
 * absolute path that exists and refuses anything else. saveCopy copies synchronously and returns a
 * map built by result(); sendByEmail starts one xdg-email process at a time, held in m_process,
 * whose signals end in finishMail, which clears m_process, stores the message and emits
 * mailFinished. isSending is simply whether m_process is set.
 */
#include "browser/qml/ActivityActions.h"

#include "platform/fs/FileSystem.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace sheaf {

namespace {

// The absolute local path of an item that exists; empty otherwise.
QString existingLocalPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // A folder's URL ends with "/": its name is the last component of the cleaned path.
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // A URL whose item does not exist yields an empty string, which every caller treats as
    // failure.
    return fs::exists(fs::Path(path.toStdString())) ? path : QString();
}

QVariantMap result(bool completed, const QString& message, const QUrl& url = {})
{
    return { { QStringLiteral("completed"), completed }, { QStringLiteral("message"), message },
        { QStringLiteral("url"), url } };
}

} // namespace

ActivityActions::ActivityActions(QObject* parent)
    : QObject(parent)
{
}

ActivityActions::~ActivityActions()
{
    // Only this object's connections are cut, so no handler runs on a destroyed object;
    // reparenting keeps QObject's child deletion from destroying the QProcess, whose destructor
    // would kill a running composer. A running process deletes itself when it finishes; a stopped
    // one is deleted now.
    if (m_process) {
        m_process->disconnect(this);
        // The composer runs on its own; only our handle of it goes.
        m_process->setParent(nullptr);
        QObject::connect(m_process.data(), &QProcess::finished, m_process.data(), &QObject::deleteLater);
        if (m_process->state() == QProcess::NotRunning)
            m_process->deleteLater();
    }
}

bool ActivityActions::openWithApplication(const QUrl& item)
{
    const QString path = existingLocalPath(item);
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QVariantMap ActivityActions::saveCopy(const QUrl& item, const QUrl& folder)
{
    const QString source = existingLocalPath(item);
    if (source.isEmpty())
        return result(false, tr("The item is no longer there."));
    const QString target = folder.isLocalFile() ? QFileInfo(folder.toLocalFile()).absoluteFilePath() : QString();
    // The target must be an existing folder; the empty target made from a non-local URL fails the
    // same check.
    if (target.isEmpty() || !fs::isDirectory(fs::normalized(fs::Path(target.toStdString()))))
        return result(false, tr("Choose a folder to save the copy in."));

    const QString name = QFileInfo(source).fileName();
    const fs::Path from(source.toStdString());
    const fs::Path to = fs::Path(target.toStdString()) / name.toStdString();
    // Copying an item into the folder it is already in would name itself as the target, so this is
    // refused before any file operation.
    if (fs::normalized(from) == fs::normalized(to))
        return result(false, tr("“%1” is already in that folder.").arg(name));

    std::error_code ec;
    if (!fs::copyNoReplace(from, to, ec)) {
        // copyNoReplace does not overwrite; a clash at the target is told apart from other errors
        // by file_exists.
        if (ec == std::errc::file_exists)
            return result(false,
                tr("An item named “%1” already exists in that folder. Choose another folder.").arg(name));
        return result(false, tr("The copy could not be saved: %1").arg(QString::fromStdString(ec.message())));
    }
    return result(true, QString(), QUrl::fromLocalFile(QString::fromStdString(to.string())));
}

QString ActivityActions::mailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

bool ActivityActions::canSendMail() const
{
    return !mailProgram().isEmpty();
}

bool ActivityActions::sendByEmail(const QUrl& file)
{
    // Only one composition runs at a time; while one is running only m_lastError changes.
    if (m_process) {
        m_lastError = tr("An e-mail is already being composed.");
        return false;
    }
    const QString path = existingLocalPath(file);
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        m_lastError = tr("Only a file can be sent by e-mail.");
        return false;
    }
    const QString program = mailProgram();
    if (program.isEmpty()) {
        m_lastError = tr("No e-mail program is set up on this system.");
        return false;
    }

    auto* process = new QProcess(this);
    process->setProgram(program);
    // One argument each, never through a shell; the path is absolute, so it cannot read as an option.
    process->setArguments({ QStringLiteral("--attach"), path });
    process->setStandardInputFile(QProcess::nullDevice());
    // Both handlers act only for the process that is still current; a process that fails to start
    // reports errorOccurred without finished, so it is ended here.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process)
            finishMail(false, tr("The e-mail program could not be started."));
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        if (status == QProcess::NormalExit && exitCode == 0)
            finishMail(true, QString());
        else
            finishMail(false, tr("The e-mail could not be composed."));
    });
    // m_process is set before start() so that the handlers accept any signal, even one emitted
    // while start() runs.
    m_process = process;
    m_lastError.clear();
    emit isSendingChanged();
    process->start();
    return true;
}

void ActivityActions::finishMail(bool completed, const QString& message)
{
    if (m_process) {
        // deleteLater rather than delete, since finishMail runs inside the QProcess's own signal.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_lastError = message;
    emit isSendingChanged();
    emit mailFinished(completed, message);
}

} // namespace sheaf
