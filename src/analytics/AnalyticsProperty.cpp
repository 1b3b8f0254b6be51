/*
 * Converts QVariants into the four property kinds, and formats properties as text. fromVariant
 * decides which variants can be sent, and toString supplies the text used both by the QDebug
 * operator and by the reporter's log lines.
 */
#include "analytics/AnalyticsProperty.h"

#include <limits>
#include <QDebug>
#include <QLocale>

namespace sheaf {

std::optional<AnalyticsProperty> AnalyticsProperty::fromVariant(const QVariant& value)
{
    // Only the stored type counts, with no conversion attempted: a string holding "42" stays text,
    // and a char or QByteArray is rejected.
    switch (value.typeId()) {
    case QMetaType::QString:
        return AnalyticsProperty(value.toString());
    case QMetaType::Bool:
        return AnalyticsProperty(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        // Every type in this group fits in qint64, so no range check is needed.
        return AnalyticsProperty(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Unsigned values above the qint64 maximum, e.g. 2^63, would change sign when cast, so
        // they are rejected.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return AnalyticsProperty(static_cast<qint64>(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return AnalyticsProperty(value.toDouble());
    default:
        return std::nullopt;
    }
}

QVariant AnalyticsProperty::toVariant() const
{
    return std::visit([](const auto& v) { return QVariant::fromValue(v); }, m_value);
}

QString AnalyticsProperty::toString() const
{
    struct Format {
        QString operator()(const QString& v) const { return v; }
        QString operator()(qint64 v) const { return QString::number(v); }
        // The shortest form that reads back as the same value, so 1.5 prints as "1.5".
        QString operator()(double v) const { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
        QString operator()(bool v) const { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    };
    return std::visit(Format {}, m_value);
}

QDebug operator<<(QDebug debug, const AnalyticsProperty& property)
{
    QDebugStateSaver saver(debug);
    // Text keeps QDebug's default quotes, while numbers and Booleans print bare; the saver
    // restores the stream's quoting on return.
    if (property.isText())
        debug << property.toString();
    else
        debug.noquote() << property.toString();
    return debug;
}

} // namespace sheaf
