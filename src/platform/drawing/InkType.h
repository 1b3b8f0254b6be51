#pragma once

// The kinds of ink a stroke is drawn with. The names are the ones the tool picker and the ink
// engine use as text.

#include <QString>
#include <QStringView>

#include <optional>

namespace sheaf {

enum class InkType { marker, pen, pencil };

inline QString inkTypeName(InkType type)
{
    switch (type) {
    case InkType::marker:
        return QStringLiteral("marker");
    case InkType::pen:
        return QStringLiteral("pen");
    case InkType::pencil:
        return QStringLiteral("pencil");
    }
    return QStringLiteral("pen");
}

inline std::optional<InkType> inkTypeFromName(QStringView name)
{
    if (name == QLatin1String("marker"))
        return InkType::marker;
    if (name == QLatin1String("pen"))
        return InkType::pen;
    if (name == QLatin1String("pencil"))
        return InkType::pencil;
    return std::nullopt;
}

} // namespace sheaf
