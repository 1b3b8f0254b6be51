#pragma once

// The size row of the size sheet: the width, in page points, that the placed signature shows at,
// between two fixed bounds (the viewer's minimum and maximum signature size). Whatever is written,
// the value never leaves the bounds. The viewer's view-model owns one while a signature is being
// placed: it sets the value when it places the signature and applies each new value to it.

#include <QObject>

namespace sheaf {

class SignatureSizeSlider : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double minValue READ minValue CONSTANT)
    Q_PROPERTY(double maxValue READ maxValue CONSTANT)

public:
    // A maximum below the minimum is raised to it; value is clamped to the bounds.
    SignatureSizeSlider(double minValue, double maxValue, double value, QObject* parent = nullptr);

    double value() const { return m_value; }
    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }

    // Clamped to [minValue, maxValue]; a value that is not a number changes nothing.
    void setValue(double value);

    // value clamped to [minValue, maxValue] (minValue when maxValue is below it); minValue for a
    // value that is not a number.
    static double clamped(double value, double minValue, double maxValue);

signals:
    void valueChanged(double value);

private:
    double m_min;
    double m_max;
    double m_value;
};

} // namespace sheaf
