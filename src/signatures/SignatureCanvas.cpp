/*
 * The signature canvas. beginStroke and appendPoint build a live stroke, endStroke moves it into
 * the drawing and registers an undo step, and cancelStroke drops it. m_pointCount counts the
 * drawing's points plus the live stroke's, so accepts can stop input at Drawing::maxPointCount;
 * setStrokes recounts it whenever the strokes are replaced. Undo and redo run closures that each
 * register their own inverse when they run.
 */
#include "signatures/SignatureCanvas.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

SignatureCanvasModel::SignatureCanvasModel(QObject* parent)
    : QObject(parent)
{
    // One stroke, one step: groups are made by hand, not by the turn of the event loop.
    m_undoManager.setGroupsByEvent(false);
    // canUndo and canRedo are refreshed when a stroke's group closes and after each undo or redo.
    for (auto signal : { &UndoManager::didCloseUndoGroup, &UndoManager::didUndo, &UndoManager::didRedo })
        connect(&m_undoManager, signal, this, &SignatureCanvasModel::undoStateChanged);
}

SignatureCanvasModel::~SignatureCanvasModel() = default;

bool SignatureCanvasModel::accepts(const QPointF& location) const
{
    // NaN, infinities and any coordinate beyond maxCoordinate in magnitude are refused; the point
    // budget includes the live stroke.
    auto within = [](double v) { return std::isfinite(v) && std::abs(v) <= Stroke::maxCoordinate; };
    return within(location.x()) && within(location.y()) && m_pointCount < Drawing::maxPointCount;
}

void SignatureCanvasModel::beginStroke(const QPointF& location, double force)
{
    // An unfinished stroke is committed, not dropped.
    if (m_live)
        endStroke();
    if (!accepts(location) || qsizetype(m_drawing.strokes().size()) >= Drawing::maxStrokeCount)
        return;
    Stroke stroke;
    stroke.ink = ink();
    stroke.width = penWidth;
    // Pressure is clamped to [0, maxForce]; a NaN becomes 1 and a negative value 0. The first
    // point has time 0, and the clock restarts here, so each later point's time is measured from
    // the start of this stroke.
    stroke.points.push_back(
        StrokePoint { location, std::isfinite(force) ? std::clamp(force, 0.0, Stroke::maxForce) : 1.0, 0.0 });
    m_live = std::move(stroke);
    ++m_pointCount;
    m_clock.start();
    emit liveStrokeChanged();
}

void SignatureCanvasModel::appendPoint(const QPointF& location, double force)
{
    if (!m_live || !accepts(location))
        return;
    const QPointF last = m_live->points.back().location;
    // An exact repeat of the last location adds no point, so it neither makes a zero-length
    // segment nor uses up the point budget.
    if (last.x() == location.x() && last.y() == location.y())
        return;
    // Nanoseconds are turned into seconds, capped at maxTimeOffset: 2.5e9 ns gives 2.5 s unless
    // the cap is lower.
    const double time = std::min(double(m_clock.nsecsElapsed()) / 1e9, Stroke::maxTimeOffset);
    m_live->points.push_back(
        StrokePoint { location, std::isfinite(force) ? std::clamp(force, 0.0, Stroke::maxForce) : 1.0, time });
    ++m_pointCount;
    emit liveStrokeChanged();
}

void SignatureCanvasModel::endStroke()
{
    if (!m_live)
        return;
    Stroke stroke = std::move(*m_live);
    m_live.reset();
    m_drawing.append(std::move(stroke));
    // Registered after the append, so undoing takes this stroke back off the end.
    registerRemoveLast();
    emit liveStrokeChanged();
    emit drawingChanged();
}

void SignatureCanvasModel::cancelStroke()
{
    if (!m_live)
        return;
    // The live points were counted as they came, but they never join the drawing, so they are
    // subtracted again.
    m_pointCount -= qsizetype(m_live->points.size());
    m_live.reset();
    emit liveStrokeChanged();
}

void SignatureCanvasModel::undo()
{
    // Dropping the live stroke first means undo takes back a finished step and keeps the point
    // count right.
    cancelStroke();
    if (m_undoManager.canUndo())
        m_undoManager.undo();
}

void SignatureCanvasModel::redo()
{
    cancelStroke();
    if (m_undoManager.canRedo())
        m_undoManager.redo();
}

void SignatureCanvasModel::clear()
{
    cancelStroke();
    // An empty drawing registers no step, so undo never has an empty step to take back.
    if (m_drawing.strokes().empty())
        return;
    std::vector<Stroke> before = m_drawing.strokes();
    setStrokes({});
    registerRestore(std::move(before));
}

// Each change registers its way back as one step; undoing it registers the way forward again, so
// undo and redo alternate.
void SignatureCanvasModel::registerStep(UndoManager::Action back)
{
    // While undoing or redoing, the step joins the group being recorded.
    const bool ownGroup = !m_undoManager.isUndoing() && !m_undoManager.isRedoing();
    // Outside undo and redo each change gets its own group, so one undo takes back exactly one
    // stroke or one clearing.
    if (ownGroup)
        m_undoManager.beginUndoGrouping();
    m_undoManager.registerUndo(this, std::move(back));
    if (ownGroup)
        m_undoManager.endUndoGrouping();
}

void SignatureCanvasModel::registerRemoveLast()
{
    // Removes the drawing's last stroke; when steps are undone in order, that is the stroke this
    // step added. With no strokes it returns and registers nothing.
    registerStep([this] {
        std::vector<Stroke> strokes = m_drawing.strokes();
        if (strokes.empty())
            return;
        Stroke last = std::move(strokes.back());
        strokes.pop_back();
        setStrokes(std::move(strokes));
        // The redo: it appends the stroke again, adds its points (append does not recount), and
        // registers the removal once more.
        registerStep([this, last = std::move(last)] {
            m_drawing.append(last);
            m_pointCount += qsizetype(last.points.size());
            registerRemoveLast();
            emit drawingChanged();
        });
    });
}

void SignatureCanvasModel::registerRestore(std::vector<Stroke> before)
{
    // Swaps the strokes and registers the other side. Undoing a clear of 3 strokes restores all 3
    // and registers a restore of none, which redo applies.
    registerStep([this, before = std::move(before)] {
        std::vector<Stroke> current = m_drawing.strokes();
        setStrokes(before);
        registerRestore(std::move(current));
    });
}

void SignatureCanvasModel::setStrokes(std::vector<Stroke> strokes)
{
    // Recounted from scratch because the new strokes can differ in any way from the old ones.
    m_pointCount = 0;
    for (const Stroke& stroke : strokes)
        m_pointCount += qsizetype(stroke.points.size());
    m_drawing.setStrokes(std::move(strokes));
    emit drawingChanged();
}

} // namespace sheaf
