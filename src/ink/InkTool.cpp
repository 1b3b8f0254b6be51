/*
 * Each factory builds one case and sets only that case's payload, so other tools keep diameter 0
 * and the default ink. description gives each case as text, and isDifferentTool first compares
 * kinds, then only the payload of the shared kind.
 */
#include "ink/InkTool.h"

namespace sheaf {

Tool Tool::pixelEraser(double diameter)
{
    Tool tool(Kind::pixelEraser);
    tool.m_diameter = diameter;
    return tool;
}

Tool Tool::ink(const InkParameters& parameters)
{
    Tool tool(Kind::ink);
    tool.m_ink = parameters;
    return tool;
}

Tool Tool::eraser()
{
    return Tool(Kind::eraser);
}

Tool Tool::lasso()
{
    return Tool(Kind::lasso);
}

Tool Tool::ruler()
{
    return Tool(Kind::ruler);
}

QString Tool::description() const
{
    switch (m_kind) {
    case Kind::pixelEraser:
        return QStringLiteral("pixelEraser(%1)").arg(m_diameter);
    case Kind::ink:
        return QStringLiteral("ink(%1, %2, %3, %4)")
            .arg(inkTypeName(m_ink.type))
            .arg(m_ink.width)
            .arg(m_ink.opacity)
            .arg(m_ink.color.name(QColor::HexArgb));
    case Kind::eraser:
        return QStringLiteral("eraser");
    case Kind::lasso:
        return QStringLiteral("lasso");
    case Kind::ruler:
        return QStringLiteral("ruler");
    }
    // Reached only for a Kind value outside the five enumerators.
    return {};
}

bool isDifferentTool(const Tool& current, const Tool& next)
{
    if (current.kind() != next.kind())
        return true;
    switch (next.kind()) {
    case Tool::Kind::ink: {
        const InkParameters& a = current.inkParameters();
        const InkParameters& b = next.inkParameters();
        // Colours are compared by rgba64, so two colours with the same components count as the
        // same ink. The type takes no part, unlike operator==.
        return a.width != b.width || a.opacity != b.opacity || a.color.rgba64() != b.color.rgba64();
    }
    case Tool::Kind::pixelEraser:
        return current.diameter() != next.diameter();
    default:
        return false;
    }
}

Tool defaultTool()
{
    return Tool::ink(InkParameters { InkType::pen, 5.0, 1.0, QColor(Qt::black) });
}

} // namespace sheaf
