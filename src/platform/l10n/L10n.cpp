#include "platform/l10n/L10n.h"

#include <QCoreApplication>

namespace sheaf {

QString L10n::localizedString(const char* key)
{
    if (!key)
        return {};
    // translate() hands back the source text itself when no translator knows the key.
    return QCoreApplication::translate(context, key);
}

QString L10n::localizedString(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    return localizedString(utf8.constData());
}

QString L10n::fillPlaceholders(const QString& text, const QString& value)
{
    // "%@" and a lone "%" are the same placeholder. Reading "%@" as one unit keeps a key that
    // is already written with "%@" from turning into "%@@" and leaving a stray "@" behind.
    QString result;
    result.reserve(text.size() + value.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            result.append(text.at(i));
            continue;
        }
        result.append(value);
        if (i + 1 < text.size() && text.at(i + 1) == u'@')
            ++i;
    }
    return result;
}

QString L10n::countText(const char* singularKey, const char* pluralKey, qint64 n)
{
    const QString text = localizedString(n == 1 ? singularKey : pluralKey);
    return fillPlaceholders(text, QString::number(n));
}

} // namespace sheaf
