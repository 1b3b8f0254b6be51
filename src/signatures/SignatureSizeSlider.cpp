/*
 * Keeps a width inside fixed bounds, clamping both in the constructor and in setValue, and signals
 * only real changes.
 */
#include "signatures/SignatureSizeSlider.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

SignatureSizeSlider::SignatureSizeSlider(double minValue, double maxValue, double value, QObject* parent)
    : QObject(parent)
    , m_min(minValue)
    , m_max(std::max(minValue, maxValue))
    , m_value(clamped(value, m_min, m_max))
{ }

double SignatureSizeSlider::clamped(double value, double minValue, double maxValue)
{
    if (std::isnan(value))
        return minValue;
    return std::clamp(value, minValue, std::max(minValue, maxValue));
}

void SignatureSizeSlider::setValue(double value)
{
    // Unlike clamped, which maps NaN to the minimum, setValue ignores NaN and keeps the current
    // value.
    if (std::isnan(value))
        return;
    const double next = clamped(value, m_min, m_max);
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged(m_value);
}

} // namespace sheaf
