/*
 * Keeps each item's colour and width and the selected item, and builds the selected PickerTool
 * from them on demand through toolOfItem. m_lastToolItem remembers the last item other than the
 * ruler, so that with the ruler item selected selectedTool still reports the tool under it. Each
 * setter guards against unchanged values, emits its item's signal and, through itemSettingChanged,
 * emits selectedToolChanged only when the changed item is the one selectedTool reflects. The
 * picker screen's helpers (item names, colour and width choices, chooseColor and chooseWidth) go
 * through the same setters, so the signals stay the same whichever side writes.
 */
#include "ink/ToolPicker.h"

#include <QMetaEnum>

#include <cmath>

namespace sheaf {

PickerTool PickerTool::inking(PickerInkType type, const QColor& color, double width)
{
    PickerTool tool;
    tool.kind = Kind::inking;
    tool.inkType = type;
    tool.color = color;
    tool.width = width;
    return tool;
}

PickerTool PickerTool::eraser(PickerEraserType type, double width)
{
    PickerTool tool;
    tool.kind = Kind::eraser;
    tool.eraserType = type;
    tool.width = width;
    // Erasers, lasso and other carry an invalid colour; equality then compares them on kind, type
    // and width.
    tool.color = QColor();
    return tool;
}

PickerTool PickerTool::lasso()
{
    PickerTool tool;
    tool.kind = Kind::lasso;
    tool.color = QColor();
    tool.width = 0;
    return tool;
}

PickerTool PickerTool::other()
{
    PickerTool tool;
    tool.kind = Kind::other;
    tool.color = QColor();
    tool.width = 0;
    return tool;
}

ToolPicker::ToolPicker(QObject* parent)
    : QObject(parent)
    , m_markerColor(QColor::fromRgbF(1.0, 0.85, 0.1, 0.5))
    , m_pencilColor(QColor(0x3a, 0x3a, 0x3c))
{ }

void ToolPicker::setSelectedItem(Item item)
{
    // Selecting the selected item again emits nothing.
    if (m_item == item)
        return;
    m_item = item;
    // Selecting the ruler leaves m_lastToolItem alone: pen, then ruler, still reports the pen;
    // ruler, then marker, makes the marker the last tool item.
    if (item != Item::ruler)
        m_lastToolItem = item;
    emit selectedItemChanged();
    emit selectedToolChanged();
}

PickerTool ToolPicker::toolOfItem(Item item) const
{
    switch (item) {
    case Item::pen:
        return PickerTool::inking(PickerInkType::pen, m_penColor, m_penWidth);
    case Item::marker:
        return PickerTool::inking(PickerInkType::marker, m_markerColor, m_markerWidth);
    case Item::pencil:
        return PickerTool::inking(PickerInkType::pencil, m_pencilColor, m_pencilWidth);
    case Item::vectorEraser:
        return PickerTool::eraser(PickerEraserType::vector);
    case Item::bitmapEraser:
        return PickerTool::eraser(PickerEraserType::bitmap, m_bitmapEraserWidth);
    case Item::lasso:
        return PickerTool::lasso();
    case Item::ruler:
        // m_lastToolItem is never the ruler (setSelectedItem skips it and setSelectedTool never
        // picks it), so this recurses only once.
        return toolOfItem(m_lastToolItem);
    case Item::custom:
        return m_customTool;
    }
    // Reached only if item holds a value outside the enumerators.
    return PickerTool::other();
}

PickerTool ToolPicker::selectedTool() const
{
    return toolOfItem(m_item);
}

void ToolPicker::setSelectedTool(const PickerTool& tool)
{
    // A tool that matches no item stays custom: a brush, a fixed-width bitmap eraser or kind
    // other.
    Item item = Item::custom;
    switch (tool.kind) {
    case PickerTool::Kind::inking:
        switch (tool.inkType) {
        case PickerInkType::pen:
            item = Item::pen;
            m_penColor = tool.color;
            m_penWidth = tool.width;
            emit penChanged();
            break;
        case PickerInkType::marker:
            item = Item::marker;
            m_markerColor = tool.color;
            m_markerWidth = tool.width;
            emit markerChanged();
            break;
        case PickerInkType::pencil:
            item = Item::pencil;
            m_pencilColor = tool.color;
            m_pencilWidth = tool.width;
            emit pencilChanged();
            break;
        case PickerInkType::brush:
            break;
        }
        break;
    case PickerTool::Kind::eraser:
        if (tool.eraserType == PickerEraserType::vector) {
            item = Item::vectorEraser;
        } else if (tool.eraserType == PickerEraserType::bitmap) {
            item = Item::bitmapEraser;
            m_bitmapEraserWidth = tool.width;
            emit bitmapEraserWidthChanged();
        }
        break;
    case PickerTool::Kind::lasso:
        item = Item::lasso;
        break;
    case PickerTool::Kind::other:
        break;
    }
    // Example: a fixed-width bitmap eraser of width 30 is stored here, and toolFromPicker turns it
    // into a pixel eraser of width 30.
    if (item == Item::custom)
        m_customTool = tool;
    // Compared before the assignment, so selectedItemChanged goes out only for another item, while
    // selectedToolChanged always goes out.
    const bool itemChanged = m_item != item;
    m_item = item;
    // Unlike setSelectedItem this also sets m_lastToolItem for custom, so a custom tool is what
    // the ruler item then reports.
    m_lastToolItem = item;
    if (itemChanged)
        emit selectedItemChanged();
    emit selectedToolChanged();
}

void ToolPicker::resetToDefaultPen()
{
    // Also overwrites the stored pen colour and width, not only the selection.
    setSelectedTool(PickerTool::inking(PickerInkType::pen, Qt::black, defaultPenWidth));
}

void ToolPicker::itemSettingChanged(Item item)
{
    // A setting of the item under the ruler also changes selectedTool, since the ruler item
    // reports that item's tool.
    if (m_item == item || (m_item == Item::ruler && m_lastToolItem == item))
        emit selectedToolChanged();
}

void ToolPicker::setPenColor(const QColor& color)
{
    if (m_penColor == color)
        return;
    m_penColor = color;
    emit penChanged();
    itemSettingChanged(Item::pen);
}

void ToolPicker::setPenWidth(double width)
{
    if (m_penWidth == width)
        return;
    m_penWidth = width;
    emit penChanged();
    itemSettingChanged(Item::pen);
}

void ToolPicker::setMarkerColor(const QColor& color)
{
    if (m_markerColor == color)
        return;
    m_markerColor = color;
    emit markerChanged();
    itemSettingChanged(Item::marker);
}

void ToolPicker::setMarkerWidth(double width)
{
    if (m_markerWidth == width)
        return;
    m_markerWidth = width;
    emit markerChanged();
    itemSettingChanged(Item::marker);
}

void ToolPicker::setPencilColor(const QColor& color)
{
    if (m_pencilColor == color)
        return;
    m_pencilColor = color;
    emit pencilChanged();
    itemSettingChanged(Item::pencil);
}

void ToolPicker::setPencilWidth(double width)
{
    if (m_pencilWidth == width)
        return;
    m_pencilWidth = width;
    emit pencilChanged();
    itemSettingChanged(Item::pencil);
}

void ToolPicker::setBitmapEraserWidth(double width)
{
    if (m_bitmapEraserWidth == width)
        return;
    m_bitmapEraserWidth = width;
    emit bitmapEraserWidthChanged();
    itemSettingChanged(Item::bitmapEraser);
}

void ToolPicker::setRulerActive(bool active)
{
    // The ruler switch is independent of the selected item and emits nothing about the tool.
    if (m_rulerActive == active)
        return;
    m_rulerActive = active;
    emit rulerActiveChanged();
}

void ToolPicker::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void ToolPicker::setInterfaceStyle(InterfaceStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    emit interfaceStyleChanged();
}

// MARK: - What the picker screen offers

QString ToolPicker::selectedItemName() const
{
    // Q_ENUM makes the enumerator names available, so the name is exactly the enumerator's.
    return QString::fromLatin1(QMetaEnum::fromType<Item>().valueToKey(int(m_item)));
}

void ToolPicker::selectItemNamed(const QString& name)
{
    bool ok = false;
    // ok stays false for an unknown name, and nothing is selected.
    const int value = QMetaEnum::fromType<Item>().keyToValue(name.toLatin1().constData(), &ok);
    // The custom item is only ever set with a tool of its own.
    if (ok && Item(value) != Item::custom)
        setSelectedItem(Item(value));
}

QColor ToolPicker::selectedColor() const
{
    // Keyed on m_item, not on the item under the ruler, so with the ruler item selected this gives
    // an invalid colour, and selectedWidth gives 0.
    switch (m_item) {
    case Item::pen:
        return m_penColor;
    case Item::marker:
        return m_markerColor;
    case Item::pencil:
        return m_pencilColor;
    default:
        return QColor();
    }
}

double ToolPicker::selectedWidth() const
{
    switch (m_item) {
    case Item::pen:
        return m_penWidth;
    case Item::marker:
        return m_markerWidth;
    case Item::pencil:
        return m_pencilWidth;
    case Item::bitmapEraser:
        return m_bitmapEraserWidth;
    default:
        return 0;
    }
}

QList<QColor> ToolPicker::colorChoices() const
{
    if (m_item != Item::pen && m_item != Item::marker && m_item != Item::pencil)
        return {};
    // All three inking items offer the same list; its order is what selectedColorIndex counts.
    return { QColor(Qt::black), QColor(0x3a, 0x3a, 0x3c), QColor(0x0a, 0x84, 0xff), QColor(0xff, 0x3b, 0x30),
        QColor(0x34, 0xc7, 0x59), QColor(0xff, 0xd9, 0x1a), QColor(0xff, 0x95, 0x00), QColor(0xaf, 0x52, 0xde) };
}

QList<double> ToolPicker::widthChoices() const
{
    switch (m_item) {
    case Item::pen:
        return { 1, 2, 3, 5, 8, 12 };
    case Item::marker:
        return { 8, 15, 25, 35 };
    case Item::pencil:
        return { 1, 2, 4, 6 };
    case Item::bitmapEraser:
        return { 10, 20, 40, 60 };
    default:
        return {};
    }
}

int ToolPicker::selectedColorIndex() const
{
    const QColor color = selectedColor();
    if (!color.isValid())
        return -1;
    const QList<QColor> choices = colorChoices();
    for (int i = 0; i < choices.size(); ++i) {
        // rgb() drops alpha, so the marker's translucent colour still matches the opaque choice
        // with the same red, green and blue.
        if (choices[i].rgb() == color.rgb())
            return i;
    }
    return -1;
}

void ToolPicker::chooseColor(const QColor& color)
{
    // An invalid colour is ignored rather than stored.
    if (!color.isValid())
        return;
    switch (m_item) {
    case Item::pen:
        setPenColor(color);
        break;
    case Item::marker: {
        QColor translucent = color;
        // The marker keeps its own alpha: choosing any opaque colour leaves it at 0.5 from the
        // constructor unless its alpha was changed.
        translucent.setAlphaF(m_markerColor.alphaF());
        setMarkerColor(translucent);
        break;
    }
    case Item::pencil:
        setPencilColor(color);
        break;
    default:
        break;
    }
}

void ToolPicker::chooseWidth(double width)
{
    // Rejects NaN, infinities, zero and negative widths; setting a width directly through the
    // setters skips this check.
    if (!std::isfinite(width) || width <= 0)
        return;
    switch (m_item) {
    case Item::pen:
        setPenWidth(width);
        break;
    case Item::marker:
        setMarkerWidth(width);
        break;
    case Item::pencil:
        setPencilWidth(width);
        break;
    case Item::bitmapEraser:
        setBitmapEraserWidth(width);
        break;
    // The vector eraser, lasso, ruler and custom items have no width to choose.
    default:
        break;
    }
}

} // namespace sheaf
