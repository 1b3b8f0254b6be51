/*
 * Turns typed text into item names, and returns a message key for the first rule a name breaks.
 */
#include "browser/ItemNames.h"

namespace sheaf::itemNames {

QString folderName(const QString& typed)
{
    return typed.trimmed();
}

QString documentBaseName(const QString& typed)
{
    static const QString suffix = QStringLiteral(".pdf");
    QString name = typed.trimmed();
    // Only one trailing ".pdf" goes, so "a.pdf.pdf" becomes "a.pdf"; a bare ".pdf" stays whole.
    if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
        name = name.chopped(suffix.size()).trimmed();
    return name;
}

std::optional<const char*> problem(const QString& name, const QString& extension)
{
    if (name.isEmpty())
        return emptyName;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return dotName;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return slashName;
    const QString full = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    // The length is counted in UTF-8 bytes with the dot and extension, so 251 ASCII letters plus
    // ".pdf" make 255 and pass, while 252 letters fail.
    if (full.toUtf8().size() > maximumNameBytes)
        return longName;
    return std::nullopt;
}

} // namespace sheaf::itemNames
