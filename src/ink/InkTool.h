#pragma once

// What the ink engine does with single touches: draw with an ink, erase whole strokes, cut parts
// out of strokes, select strokes with a lasso, or nothing while only the ruler is used.

#include "platform/drawing/InkType.h"

#include <QColor>
#include <QString>

namespace sheaf {

// The ink a stroke is drawn with. The type names the pen that was chosen; drawing uses only the
// width, the opacity and the colour, so the three types are drawn alike (a marker is transparent
// through its opacity).
struct InkParameters {
    InkType type = InkType::pen;
    // Stroke width in page points.
    double width = 5.0;
    // Alpha from 0 to 1.
    double opacity = 1.0;
    QColor color = Qt::black;

    friend bool operator==(const InkParameters& a, const InkParameters& b)
    {
        return a.type == b.type && a.width == b.width && a.opacity == b.opacity && a.color.rgba64() == b.color.rgba64();
    }
};

class Tool {
public:
    enum class Kind { pixelEraser, ink, eraser, lasso, ruler };

    // Cuts the parts of strokes it passes over; diameter in view points.
    static Tool pixelEraser(double diameter);
    static Tool ink(const InkParameters& parameters);
    // Removes whole strokes.
    static Tool eraser();
    static Tool lasso();
    // Only the ruler is in use: touches do nothing.
    static Tool ruler();

    Kind kind() const { return m_kind; }
    bool is(Kind kind) const { return m_kind == kind; }
    // The diameter of a pixel eraser; 0 for any other tool.
    double diameter() const { return m_diameter; }
    // The ink of an ink tool; the default ink for any other tool.
    const InkParameters& inkParameters() const { return m_ink; }

    // Same case with the same payload (an ink's type included).
    friend bool operator==(const Tool& a, const Tool& b)
    {
        return a.m_kind == b.m_kind && a.m_diameter == b.m_diameter && a.m_ink == b.m_ink;
    }

    // For logs and test messages: "ink(pen, 5, 1, #ff000000)", "pixelEraser(20)", "lasso".
    QString description() const;

private:
    explicit Tool(Kind kind)
        : m_kind(kind)
    { }
    Kind m_kind;
    double m_diameter = 0;
    InkParameters m_ink;
};

// Whether assigning `next` in place of `current` is a change of tool for the lasso selection:
// another case; for ink a different width, opacity or colour (the ink type is not compared); for
// the pixel eraser a different diameter.
bool isDifferentTool(const Tool& current, const Tool& next);

// The tool the host starts with and falls back to: a black pen 5 points wide, opaque.
Tool defaultTool();

} // namespace sheaf
