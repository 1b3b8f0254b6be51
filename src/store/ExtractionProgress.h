#pragma once

// The progress of one archive extraction, as the item cell that started it shows it: a fraction of
// the archive's bytes from 0 (just started) to 1 (complete), or no fraction at all once the
// extraction failed. The object lives on the main thread; extractions report to it from their
// worker thread through a ProgressReporter, which delivers on the main queue.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace sheaf {

class ExtractionProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
    Q_PROPERTY(bool hasFraction READ hasFraction NOTIFY fractionChanged)

public:
    explicit ExtractionProgress(QObject* parent = nullptr);

    // In [0, 1]; NaN when there is no fraction (the extraction failed).
    double fraction() const { return m_fraction; }
    bool hasFraction() const { return !std::isnan(m_fraction); }

    // On the object's thread. Values outside [0, 1] are clamped; NaN removes the fraction.
    void setFraction(double fraction);

signals:
    void fractionChanged();

private:
    double m_fraction = 0.0;
};

// Carries fractions from a worker thread to a progress object on the main queue. Reports are
// coalesced: the main thread always ends with the latest one, without one posted event per report.
// Made on the thread that owns the progress object; copies may be used on any thread. Nothing is
// delivered once the progress object is gone, or when there is none.
class ProgressReporter {
public:
    ProgressReporter() = default;
    explicit ProgressReporter(ExtractionProgress* progress);

    void report(double fraction) const;
    void fail() const { report(std::numeric_limits<double>::quiet_NaN()); }

private:
    struct State {
        QPointer<ExtractionProgress> target;
        std::atomic<double> latest { 0.0 };
        std::atomic<bool> posted { false };
    };
    std::shared_ptr<State> m_state;
};

} // namespace sheaf
