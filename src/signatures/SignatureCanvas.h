#pragma once

// The drawing surface of the capture screen as a model: the strokes drawn so far, the stroke being
// drawn, and the screen's undo manager, with which every finished stroke registers (so undo takes
// back the last stroke) and so does clearing. Every stroke is drawn with the pen: black, 15 points
// wide. Locations are canvas points (origin at the upper left of the surface, y growing
// downwards), which is what the stored drawing keeps.
//
// Input from any pointer (mouse, finger, stylus) arrives the same way: beginStroke, appendPoint as
// the pointer moves, then endStroke when it is lifted or cancelStroke when the system takes it
// back. Points that are not finite or lie beyond the drawing's limits are ignored. Main thread
// only.

#include "platform/drawing/Drawing.h"
#include "platform/undo/UndoManager.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

#include <optional>

namespace sheaf {

class SignatureCanvasModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY drawingChanged)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY drawingChanged)
    Q_PROPERTY(bool isDrawing READ isDrawing NOTIFY liveStrokeChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(qreal inkWidth READ inkWidth CONSTANT)

public:
    static constexpr double penWidth = 15.0;

    explicit SignatureCanvasModel(QObject* parent = nullptr);
    ~SignatureCanvasModel() override;

    // The finished strokes.
    const Drawing& drawing() const { return m_drawing; }
    // The stroke being drawn; none between strokes.
    const std::optional<Stroke>& liveStroke() const { return m_live; }
    // The ink of every stroke: the pen, black.
    static Ink ink() { return Ink { InkType::pen, Qt::black }; }

    bool isEmpty() const { return m_drawing.isEmpty(); }
    int strokeCount() const { return int(m_drawing.strokes().size()); }
    bool isDrawing() const { return m_live.has_value(); }
    bool canUndo() const { return m_undoManager.canUndo(); }
    bool canRedo() const { return m_undoManager.canRedo(); }
    QColor inkColor() const { return ink().color; }
    qreal inkWidth() const { return penWidth; }

    // A stroke starts at location; one still being drawn is ended first. force: the pressure,
    // 1 for a finger or the mouse.
    Q_INVOKABLE void beginStroke(const QPointF& location, double force = 1.0);
    // The stroke goes on to location; nothing without a stroke, or when location is where the
    // stroke already is.
    Q_INVOKABLE void appendPoint(const QPointF& location, double force = 1.0);
    // The stroke is finished: it joins the drawing as one undo step.
    Q_INVOKABLE void endStroke();
    // The stroke being drawn is dropped.
    Q_INVOKABLE void cancelStroke();
    // Takes back the last step (a stroke, or a clearing); redo brings it back.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Replaces the drawing with an empty one, as an undo step of its own ("Clear Signature").
    Q_INVOKABLE void clear();

    // The undo manager of the capture screen.
    UndoManager& undoManager() { return m_undoManager; }

signals:
    // A stroke was finished, undone or redone, or the drawing cleared.
    void drawingChanged();
    // The stroke being drawn began, grew, ended or was dropped.
    void liveStrokeChanged();
    void undoStateChanged();

private:
    void setStrokes(std::vector<Stroke> strokes);
    void registerStep(UndoManager::Action back);
    void registerRemoveLast();
    void registerRestore(std::vector<Stroke> before);
    bool accepts(const QPointF& location) const;

    Drawing m_drawing;
    std::optional<Stroke> m_live;
    QElapsedTimer m_clock;
    qsizetype m_pointCount = 0;
    UndoManager m_undoManager;
};

} // namespace sheaf
