#pragma once

#include <concepts>
#include <optional>
#include <QMap>
#include <QString>
#include <QVariant>
#include <variant>

class QDebug;

namespace sheaf {

// A value the usage-analytics client accepts: text, a whole number, a floating-point number or
// a Boolean. Nothing else can be sent.
class AnalyticsProperty {
public:
    using Value = std::variant<QString, qint64, double, bool>;

    // Empty text.
    AnalyticsProperty()
        : m_value(QString())
    { }
    AnalyticsProperty(const QString& text)
        : m_value(text)
    { }
    AnalyticsProperty(const char* text)
        : m_value(QString::fromUtf8(text))
    { }
    AnalyticsProperty(bool value)
        : m_value(value)
    { }
    template <std::integral T>
    requires(
        !std::same_as<T,
            bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
        AnalyticsProperty(T value)
        : m_value(static_cast<qint64>(value))
    { }
    template <std::floating_point T>
    AnalyticsProperty(T value)
        : m_value(static_cast<double>(value))
    { }

    // The property a QVariant holds, when it holds one of the accepted kinds: QString, bool,
    // a whole number that fits in 64 signed bits, or a float/double.
    static std::optional<AnalyticsProperty> fromVariant(const QVariant& value);

    const Value& value() const { return m_value; }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isDouble() const { return std::holds_alternative<double>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }

    QVariant toVariant() const;
    // "text", "42", "1.5", "true".
    QString toString() const;

    friend bool operator==(const AnalyticsProperty&, const AnalyticsProperty&) = default;

private:
    Value m_value;
};

// Name → value, as handed to the trackers.
using AnalyticsProperties = QMap<QString, AnalyticsProperty>;

QDebug operator<<(QDebug debug, const AnalyticsProperty& property);

} // namespace sheaf
