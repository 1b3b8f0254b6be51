// sheaf-cli seal, as it runs inside the module (or in a program that links sheaf_cli_gui): the
// configuration's sealing code needs libsodium, which only this command uses.

#include "cli/gui/InProcessGuiModule.h"

#include "cli/CliOutput.h"
#include "cli/SealCommand.h"

#include "config/SealedConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <iterator>

namespace sheaf::cli {

namespace {

int sealUsageError(std::ostream& err, const QString& what)
{
    err << "sheaf-cli seal: " << what.toStdString() << "\nUsage: printf %s VALUE | sheaf-cli seal ENTRY\n";
    return usage;
}

int sealFail(std::ostream& err, const QString& what)
{
    err << "sheaf-cli seal: " << what.toStdString() << "\n";
    return failed;
}

// Overwrites a buffer that held the value before it is released.
void wipe(std::string& text)
{
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
    text.clear();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

// Turns the terminal's echo off while it lives.
class EchoOff {
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved {};
    bool m_active = false;
};

// At most limit + 1 bytes of in, so that a value over the limit is noticed without reading on.
std::string readAll(std::istream& in, qsizetype limit)
{
    std::string text;
    char buffer[4096];
    while (in && qsizetype(text.size()) <= limit) {
        in.read(buffer, std::streamsize(sizeof buffer));
        text.append(buffer, std::size_t(in.gcount()));
    }
    sodium_memzero(buffer, sizeof buffer);
    return text;
}

// The text as a JSON string, quotes and escapes included.
QByteArray jsonString(const QString& text)
{
    QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

int runSealCommandInProcess(
    const QStringList& args, std::istream& in, std::ostream& out, std::ostream& err, bool interactive)
{
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        out << kSealUsage;
        return ok;
    }
    if (args.isEmpty())
        return sealUsageError(err, QStringLiteral("name the entry to seal"));
    // A value given as a second argument is refused without being repeated: it is already visible
    // to other users in the process list.
    if (args.size() > 1)
        return sealUsageError(err,
            QStringLiteral("too many arguments; the value is read from standard input, never from the command line"));
    const QString entry = args.first();
    if (entry.trimmed().isEmpty() || entry.startsWith(QLatin1Char('-')))
        return sealUsageError(err, QStringLiteral("not an entry name: %1").arg(entry));

    // The key first, so that a missing key is reported before anyone types a value.
    SealedConfiguration::KeySetting setting = SealedConfiguration::sealingKey();
    if (!setting.refusedFile.isEmpty())
        return sealFail(err,
            QStringLiteral("%1 may be read or changed by other users and is not used; make it private (chmod 600)")
                .arg(setting.refusedFile));
    if (!setting.key)
        return sealFail(err,
            QStringLiteral("no sealing key: set %1 or write the key to %2 (chmod 600)")
                .arg(SealedConfiguration::keyEnvironmentVariable, SealedConfiguration::keyFilePath()));
    if (!EncryptionManager::keyFromHex(*setting.key))
        return sealFail(err,
            QStringLiteral("the sealing key (%1) is not 64 hexadecimal digits")
                .arg(qEnvironmentVariableIsEmpty(SealedConfiguration::keyEnvironmentVariable.toLatin1().constData())
                        ? SealedConfiguration::keyFilePath()
                        : SealedConfiguration::keyEnvironmentVariable));

    std::string raw;
    if (interactive) {
        err << "Value for " << entry.toStdString() << ": " << std::flush;
        {
            EchoOff quiet;
            std::getline(in, raw);
        }
        err << "\n";
    } else {
        raw = readAll(in, maximumSealedValueBytes);
    }
    if (qsizetype(raw.size()) > maximumSealedValueBytes) {
        wipe(raw);
        return sealFail(err, QStringLiteral("the value is longer than %1 bytes").arg(maximumSealedValueBytes));
    }
    // One final line break is the end of the input, not part of the value.
    if (!raw.empty() && raw.back() == '\n') {
        raw.pop_back();
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
    }
    QByteArray bytes(raw.data(), qsizetype(raw.size()));
    wipe(raw);
    if (bytes.isEmpty())
        return sealFail(err, QStringLiteral("nothing to seal: standard input was empty"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = decoder.decode(bytes);
    wipe(bytes);
    if (decoder.hasError())
        return sealFail(err, QStringLiteral("the value is not UTF-8 text"));

    const std::optional<QString> sealed = EncryptionManager::seal(value, *setting.key);
    value.fill(QChar(0));
    if (!sealed)
        return sealFail(err, QStringLiteral("the value could not be sealed"));
    if (!SealedConfiguration::sealedEntries.contains(entry))
        err << "sheaf-cli seal: note: the application reads no sealed entry named " << entry.toStdString()
            << " (it reads " << SealedConfiguration::sealedEntries.join(QStringLiteral(", ")).toStdString() << ")\n";
    out << jsonString(entry).toStdString() << ": " << jsonString(*sealed).toStdString() << "\n";
    return ok;
}

int runSealCommandInProcess(const QStringList& args, std::ostream& out, std::ostream& err)
{
    return runSealCommandInProcess(args, std::cin, out, err, ::isatty(STDIN_FILENO) == 1);
}

} // namespace sheaf::cli
