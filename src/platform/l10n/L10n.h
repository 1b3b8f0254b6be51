#pragma once

#include <QString>
#include <QtGlobal>

namespace sheaf {

// Every visible text is looked up here, with the English text itself as the key. The keys are
// the source texts of Qt's translation system under one context, so lupdate finds them when
// they are marked with QT_TRANSLATE_NOOP("Sheaf", "...") or qsTranslate("Sheaf", "...").
// Without an installed translation the key comes back unchanged.
class L10n {
public:
    // The translation context of every key.
    static constexpr const char* context = "Sheaf";

    static QString localizedString(const QString& key);
    static QString localizedString(const char* key);

    // A text with a count in it, such as "% Document" / "% Documents". The singular key is used
    // when n is 1 and the plural key otherwise; in the localised text every placeholder, written
    // "%" or "%@", is replaced by n in decimal: "1 Document", "7 Documents", "0 Documents".
    static QString countText(const char* singularKey, const char* pluralKey, qint64 n);

    // Replaces every placeholder ("%@" or a lone "%") in text by value.
    static QString fillPlaceholders(const QString& text, const QString& value);
};

} // namespace sheaf
