/*
 * Clamps and deduplicates fractions on the main thread; worker reports share atomic state so at
 * most one delivery is queued at once.
 */
#include "store/ExtractionProgress.h"

#include "platform/reactive/MainQueue.h"

#include <algorithm>

namespace sheaf {

ExtractionProgress::ExtractionProgress(QObject* parent)
    : QObject(parent)
{ }

void ExtractionProgress::setFraction(double fraction)
{
    if (!std::isnan(fraction))
        fraction = std::clamp(fraction, 0.0, 1.0);
    // NaN never equals itself, so two NaNs count as equal.
    const bool same = std::isnan(fraction) ? std::isnan(m_fraction) : fraction == m_fraction;
    if (same)
        return;
    m_fraction = fraction;
    emit fractionChanged();
}

ProgressReporter::ProgressReporter(ExtractionProgress* progress)
{
    if (!progress)
        return;
    m_state = std::make_shared<State>();
    m_state->target = progress;
}

void ProgressReporter::report(double fraction) const
{
    if (!m_state)
        return;
    m_state->latest.store(fraction);
    if (m_state->posted.exchange(true))
        return; // a delivery is on its way and will read the latest value
    MainQueue::async([state = m_state] {
        // Clearing posted before reading latest lets a later report post again, so the last value
        // always arrives.
        state->posted.store(false);
        if (state->target)
            state->target->setFraction(state->latest.load());
    });
}

} // namespace sheaf
