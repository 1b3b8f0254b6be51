/*
 * Turns typed events and free-form maps into named AnalyticsProperty dictionaries and passes each
 * call to one VelaAnalyticsProxy. Listed events get their reported name from analyticsEventName,
 * and their keys from analyticsParameterName. QVariantMap input goes through castToProperties,
 * which leaves out values that cannot be sent and warns in the console, using describe and
 * typeName to show the value. Nothing is buffered here: each forwarding method makes a single
 * proxy call.
 */
#include "analytics/AnalyticsForwarder.h"

#include <QDebug>

namespace sheaf {

namespace {

// The value as a person reads it in the console.
QString describe(const QVariant& value)
{
    // An invalid QVariant has no type to convert or print, so it shows as null.
    if (!value.isValid())
        return QStringLiteral("null");
    QString text;
    // Text conversion is tried first, and its result is used only when the conversion reports
    // success.
    if (value.canConvert<QString>()
        && QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<QString>(), &text))
        return text;
    // Otherwise a registered QDebug operator formats the value into the same string, without
    // quotes or added spaces.
    if (value.metaType().hasRegisteredDebugStreamOperator()) {
        QDebug debug(&text);
        debug.noquote().nospace();
        value.metaType().debugStream(debug, value.constData());
        return text;
    }
    // A type with neither path shows only its type name, in angle brackets.
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
}

QString typeName(const QVariant& value)
{
    // Invalid variants are reported as QVariant, so the warning never has an empty type name.
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("QVariant");
}

} // namespace

// A null proxy is replaced by one with no trackers, so m_analytics is never null and every method
// below can dereference it; on such a proxy every call does nothing.
AnalyticsForwarder::AnalyticsForwarder(std::shared_ptr<VelaAnalyticsProxy> analytics)
    : m_analytics(analytics ? std::move(analytics)
                            : std::make_shared<VelaAnalyticsProxy>(std::vector<std::shared_ptr<Tracker>> {}))
{ }

void AnalyticsForwarder::log(AnalyticsEvent event)
{
    // Sent with no parameter dictionary at all (nullopt), not an empty one.
    m_analytics->trackEvent(analyticsEventName(event), std::nullopt);
}

void AnalyticsForwarder::log(AnalyticsEvent event, const AnalyticsParameters& parameters)
{
    m_analytics->trackEvent(analyticsEventName(event), convert(parameters));
}

void AnalyticsForwarder::log(AnalyticsEvent event, const AnalyticsStringParameters& stringParameters)
{
    m_analytics->trackEvent(analyticsEventName(event), convert(stringParameters));
}

void AnalyticsForwarder::trackEvent(const QString& name, const QVariantMap& parameters)
{
    // The operation name only labels the warnings for dropped values.
    m_analytics->trackEvent(name, castToProperties(parameters, QStringLiteral("trackEvent")));
}

void AnalyticsForwarder::setUserProfile(const QVariantMap& profile)
{
    m_analytics->setUserProfile(castToProperties(profile, QStringLiteral("setUserProfile")));
}

void AnalyticsForwarder::setUserProperties(const AnalyticsStringParameters& properties)
{
    // The three user-property writes differ only in the UserPropertyOperation handed to the
    // trackers.
    m_analytics->setUserProperty(convert(properties), UserPropertyOperation::set);
}

void AnalyticsForwarder::setUserPropertiesOnce(const AnalyticsStringParameters& properties)
{
    m_analytics->setUserProperty(convert(properties), UserPropertyOperation::setOnce);
}

void AnalyticsForwarder::appendUserProperties(const AnalyticsStringParameters& properties)
{
    m_analytics->setUserProperty(convert(properties), UserPropertyOperation::append);
}

void AnalyticsForwarder::applicationDidLaunch()
{
    m_analytics->applicationDidLaunch();
}

void AnalyticsForwarder::reset()
{
    m_analytics->reset();
}

AnalyticsProperties AnalyticsForwarder::convert(const AnalyticsParameters& parameters)
{
    AnalyticsProperties properties;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        properties.insert(analyticsParameterName(it.key()), it.value());
    return properties;
}

AnalyticsProperties AnalyticsForwarder::convert(const AnalyticsStringParameters& parameters)
{
    AnalyticsProperties properties;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        properties.insert(analyticsParameterName(it.key()), AnalyticsProperty(it.value()));
    return properties;
}

AnalyticsProperties AnalyticsForwarder::castToProperties(const QVariantMap& values, const QString& operation)
{
    AnalyticsProperties properties;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // fromVariant accepts only text, bool, whole numbers up to the qint64 maximum and floating
        // point; a QDateTime or a QVariantList, for example, is left out.
        if (auto property = AnalyticsProperty::fromVariant(it.value())) {
            properties.insert(it.key(), *property);
            continue;
        }
        // One warning per dropped value; the loop goes on, so a bad value never costs the rest of
        // the map.
        qWarning().noquote() << QStringLiteral("⚠️ Analytics ") + operation
                + QStringLiteral(" warning: Unable to cast ") + describe(it.value()) + QStringLiteral(" of type ")
                + typeName(it.value()) + QStringLiteral(" to AnalyticsProperty");
    }
    // A map whose values were all dropped yields an empty dictionary, which is still forwarded.
    return properties;
}

} // namespace sheaf
