#pragma once

// The tool picker's model: the tools a user picks for drawing (pen, marker and pencil, each with
// its colour and width; the vector eraser that removes whole strokes; the bitmap eraser with its
// width; the lasso), the ruler item, and the ruler-active switch. A picker screen binds to its
// properties and writes them; the drawing host (PDFKitView) observes its changes and turns the
// selection into the ink engine's Tool.
//
// The selected tool is a PickerTool value. Besides the items above the picker can hold a tool the
// engine has no use for (kind `other`, or an ink type it does not know by name); the host then
// reports an unsupported tool and resets the picker to the black pen. Main thread only.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace sheaf {

enum class PickerInkType {
    pen,
    marker,
    pencil,
    // A brush the engine does not know by name: drawn as a pen.
    brush,
};

enum class PickerEraserType {
    // Removes whole strokes.
    vector,
    // Cuts the parts of strokes it passes over, with the width chosen in the picker.
    bitmap,
    // The same with a width of its own that the picker does not change.
    fixedWidthBitmap,
};

struct PickerTool {
    enum class Kind { inking, eraser, lasso, other };

    Kind kind = Kind::inking;
    PickerInkType inkType = PickerInkType::pen;
    // The ink colour; its alpha is the ink's opacity.
    QColor color = Qt::black;
    // The ink's or the eraser's width in points.
    double width = 5;
    PickerEraserType eraserType = PickerEraserType::vector;

    static PickerTool inking(PickerInkType type, const QColor& color, double width);
    static PickerTool eraser(PickerEraserType type, double width = 0);
    static PickerTool lasso();
    static PickerTool other();

    friend bool operator==(const PickerTool& a, const PickerTool& b)
    {
        return a.kind == b.kind && a.inkType == b.inkType && a.color.rgba64() == b.color.rgba64() && a.width == b.width
            && a.eraserType == b.eraserType;
    }
};

class ToolPicker : public QObject {
    Q_OBJECT
    Q_PROPERTY(Item selectedItem READ selectedItem WRITE setSelectedItem NOTIFY selectedItemChanged)
    Q_PROPERTY(bool rulerItemSelected READ isRulerItemSelected NOTIFY selectedItemChanged)
    // The selected item by its name ("pen", "marker", "pencil", "vectorEraser", "bitmapEraser",
    // "lasso", "ruler", "custom"); writing an unknown name changes nothing.
    Q_PROPERTY(QString selectedItemName READ selectedItemName WRITE selectItemNamed NOTIFY selectedItemChanged)
    // What the picker screen offers for the selected item: the colour of a pen, marker or pencil
    // (invalid for other items), the width of those and of the bitmap eraser (0 for others), the
    // colours and widths to choose from (none where the item has no such setting), and which of
    // the colours is the item's (-1 for none; the marker's translucency is not compared).
    Q_PROPERTY(QColor selectedColor READ selectedColor NOTIFY selectedToolChanged)
    Q_PROPERTY(double selectedWidth READ selectedWidth NOTIFY selectedToolChanged)
    Q_PROPERTY(QList<QColor> colorChoices READ colorChoices NOTIFY selectedItemChanged)
    Q_PROPERTY(QList<double> widthChoices READ widthChoices NOTIFY selectedItemChanged)
    Q_PROPERTY(int selectedColorIndex READ selectedColorIndex NOTIFY selectedToolChanged)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor NOTIFY penChanged)
    Q_PROPERTY(double penWidth READ penWidth WRITE setPenWidth NOTIFY penChanged)
    Q_PROPERTY(QColor markerColor READ markerColor WRITE setMarkerColor NOTIFY markerChanged)
    Q_PROPERTY(double markerWidth READ markerWidth WRITE setMarkerWidth NOTIFY markerChanged)
    Q_PROPERTY(QColor pencilColor READ pencilColor WRITE setPencilColor NOTIFY pencilChanged)
    Q_PROPERTY(double pencilWidth READ pencilWidth WRITE setPencilWidth NOTIFY pencilChanged)
    Q_PROPERTY(
        double bitmapEraserWidth READ bitmapEraserWidth WRITE setBitmapEraserWidth NOTIFY bitmapEraserWidthChanged)
    Q_PROPERTY(bool rulerActive READ isRulerActive WRITE setRulerActive NOTIFY rulerActiveChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(InterfaceStyle interfaceStyle READ interfaceStyle WRITE setInterfaceStyle NOTIFY interfaceStyleChanged)

public:
    enum class Item {
        pen,
        marker,
        pencil,
        vectorEraser,
        bitmapEraser,
        lasso,
        ruler,
        // A tool set with setSelectedTool that is none of the items above.
        custom,
    };
    Q_ENUM(Item)

    enum class InterfaceStyle { light, dark };
    Q_ENUM(InterfaceStyle)

    static constexpr double defaultPenWidth = 5;
    static constexpr double defaultMarkerWidth = 15;
    static constexpr double defaultPencilWidth = 2;
    static constexpr double defaultBitmapEraserWidth = 20;

    // The pen selected, black and of the default width; the marker translucent yellow, the pencil
    // dark grey; the ruler not active; hidden.
    explicit ToolPicker(QObject* parent = nullptr);

    Item selectedItem() const { return m_item; }
    void setSelectedItem(Item item);
    bool isRulerItemSelected() const { return m_item == Item::ruler; }

    QString selectedItemName() const;
    void selectItemNamed(const QString& name);

    QColor selectedColor() const;
    double selectedWidth() const;
    QList<QColor> colorChoices() const;
    QList<double> widthChoices() const;
    int selectedColorIndex() const;
    // Gives the selected pen or pencil this colour, the marker this colour at the marker's own
    // translucency; nothing for other items.
    Q_INVOKABLE void chooseColor(const QColor& color);
    // Gives the selected pen, marker, pencil or bitmap eraser this width (positive, finite);
    // nothing for other items.
    Q_INVOKABLE void chooseWidth(double width);

    // The selected tool. With the ruler item selected, the tool that was selected before it.
    PickerTool selectedTool() const;
    // Selects tool: the item it belongs to, taking the tool's colour and width into that item, or
    // the custom item for a tool that is none of them.
    void setSelectedTool(const PickerTool& tool);
    // The black pen of the default width, selected.
    void resetToDefaultPen();

    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor& color);
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double width);
    QColor markerColor() const { return m_markerColor; }
    void setMarkerColor(const QColor& color);
    double markerWidth() const { return m_markerWidth; }
    void setMarkerWidth(double width);
    QColor pencilColor() const { return m_pencilColor; }
    void setPencilColor(const QColor& color);
    double pencilWidth() const { return m_pencilWidth; }
    void setPencilWidth(double width);
    double bitmapEraserWidth() const { return m_bitmapEraserWidth; }
    void setBitmapEraserWidth(double width);

    // The ruler switched on while drawing with another tool.
    bool isRulerActive() const { return m_rulerActive; }
    void setRulerActive(bool active);

    // Shown on screen (while the viewer's annotate tool is on).
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    InterfaceStyle interfaceStyle() const { return m_style; }
    void setInterfaceStyle(InterfaceStyle style);

signals:
    void selectedItemChanged();
    // What selectedTool() returns changed: another item, or the selected item's colour or width.
    void selectedToolChanged();
    void penChanged();
    void markerChanged();
    void pencilChanged();
    void bitmapEraserWidthChanged();
    void rulerActiveChanged();
    void visibleChanged();
    void interfaceStyleChanged();

private:
    PickerTool toolOfItem(Item item) const;
    void itemSettingChanged(Item item);

    Item m_item = Item::pen;
    Item m_lastToolItem = Item::pen;
    QColor m_penColor = Qt::black;
    double m_penWidth = defaultPenWidth;
    QColor m_markerColor;
    double m_markerWidth = defaultMarkerWidth;
    QColor m_pencilColor;
    double m_pencilWidth = defaultPencilWidth;
    double m_bitmapEraserWidth = defaultBitmapEraserWidth;
    PickerTool m_customTool = PickerTool::other();
    bool m_rulerActive = false;
    bool m_visible = false;
    InterfaceStyle m_style = InterfaceStyle::light;
};

} // namespace sheaf
