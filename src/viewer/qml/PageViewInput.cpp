// The page view's pointer input: the touch recognizers first, then dragging, flinging, pinching and
// text selection (PageView.h).

#include "platform/pdf/PDFTouchRecognizer.h"
#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageView.h"

#include <QAbstractAnimation>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

// A press held this long without moving starts a text selection (touch only).
constexpr int longPressMs = 500;
// A fling starts only from a release faster than this (view points a second).
constexpr double minimumFlickVelocity = 150;
// The speed measured over the last moves of this span.
constexpr qint64 velocitySpanMs = 100;
// Dragging a selection this close to the top or bottom edge scrolls.
constexpr double autoScrollMargin = 32;

// The distance a contact must travel from its press before it counts as a drag rather than a tap.
// It is the platform's drag distance, but never less than 4 view points.
double dragDistance()
{
    return std::max(4, QGuiApplication::styleHints()->startDragDistance());
}

// Turns the item's contacts into the PDFTouch values the recognizers take, keeping each contact's
// id, position and previous position, in order.
std::vector<PDFTouch> touches(const auto& contacts)
{
    std::vector<PDFTouch> out;
    out.reserve(contacts.size());
    for (const auto& contact : contacts)
        out.push_back(PDFTouch { contact.id, contact.position, contact.previous });
    return out;
}

// A recognizer is still taking part while it is possible, began or changed. After each delivery,
// every recognizer that no longer matches is erased from m_participants.
bool listening(const PDFTouchRecognizer* recognizer)
{
    const auto state = recognizer->state();
    return state == PDFTouchRecognizer::State::possible || state == PDFTouchRecognizer::State::began
        || state == PDFTouchRecognizer::State::changed;
}

} // namespace

// Moves the pages after a release, slowing down at a constant rate; runs on the animation timer,
// in step with the frames.
class PageView::FlingAnimation : public QAbstractAnimation {
public:
    // Parented to the view, so it goes with the view. velocity is in view points a second;
    // flickStep reads it and shrinks it on every step.
    FlingAnimation(PageView* view, const QPointF& velocity)
        : QAbstractAnimation(view)
        , velocity(velocity)
        , m_view(view)
    { }

    // Runs without end; only flickStep or cancelFlick stops it.
    int duration() const override { return -1; }

    QPointF velocity;

protected:
    void updateCurrentTime(int ms) override
    {
        // ms counts from the start, so the step is the time since the previous update (m_last
        // starts at 0). Repeated times move nothing.
        const double seconds = (ms - m_last) / 1000.0;
        m_last = ms;
        if (seconds > 0)
            m_view->flickStep(seconds);
    }

private:
    PageView* m_view;
    int m_last = 0;
};

bool PageView::isFlicking() const
{
    return m_fling && m_fling->state() == QAbstractAnimation::Running;
}

// Only one fling runs at a time. !(speed > 0) also rejects NaN. A faster release is scaled down
// but keeps its direction: with a maximum of 5000, (6000, 8000) has speed 10000 and becomes (3000,
// 4000).
void PageView::flick(qreal velocityX, qreal velocityY)
{
    cancelFlick();
    QPointF velocity(velocityX, velocityY);
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (!m_view || !(speed > 0) || !std::isfinite(speed))
        return;
    if (speed > m_maxFlickVelocity)
        velocity *= m_maxFlickVelocity / speed;
    auto* fling = new FlingAnimation(this, velocity);
    m_fling = fling;
    // The check matters because a newer fling may already be in m_fling. The animation is deleted
    // later because finished() comes from inside it.
    connect(fling, &QAbstractAnimation::finished, this, [this, fling] {
        if (m_fling == fling)
            m_fling = nullptr;
        fling->deleteLater();
        emit movingChanged();
    });
    fling->start();
    emit movingChanged();
}

void PageView::cancelFlick()
{
    if (!m_fling)
        return;
    // m_fling is cleared before stop(), so the finished handler, should it run, does not take this
    // fling for the current one.
    QAbstractAnimation* fling = m_fling;
    m_fling = nullptr;
    fling->stop(); // finished() is sent only by a running animation that ends
    fling->deleteLater();
    emit movingChanged();
}

void PageView::flickStep(qreal seconds)
{
    // The speed falls at a constant m_flickDeceleration. With speed 1000, a deceleration of 2000
    // and 0.016 s, next is 968, and the pages move 0.016 × 1968 / 2 ≈ 15.7 points along the
    // velocity. The velocity is then scaled to 968/1000. speed stays above 0, because the fling
    // stops below 20.
    auto* fling = static_cast<FlingAnimation*>(m_fling.data());
    if (!fling || !m_view)
        return;
    const QPointF velocity = fling->velocity;
    const double speed = std::hypot(velocity.x(), velocity.y());
    const double next = std::max(0.0, speed - m_flickDeceleration * seconds);
    const QPointF before = m_view->contentOffset();
    // The distance covered while the speed falls from speed to next.
    scrollBy(velocity.x() * seconds * (speed + next) / (2 * speed), velocity.y() * seconds * (speed + next) / (2 * speed));
    const QPointF moved = m_view->contentOffset() - before;
    fling->velocity = velocity * (next / speed);
    // Stopped by an edge in the direction it mostly moves, or slow enough.
    const bool vertical = std::abs(velocity.y()) >= std::abs(velocity.x());
    // The movement is compared with exactly 0: a step that could not change the offset along the
    // main direction ends the fling. A cross motion still moving does not keep it going.
    const bool blocked = vertical ? moved.y() == 0 : moved.x() == 0;
    if (next < 20 || blocked)
        fling->stop();
}

// --- the sequence of contacts -------------------------------------------------------------------

void PageView::touchEvent(QTouchEvent* event)
{
    // Without a PDFView, the event is ignored and goes on to other items.
    if (!m_view) {
        event->ignore();
        return;
    }
    if (event->type() == QEvent::TouchCancel) {
        cancelSequence();
        event->accept();
        return;
    }
    // Points are sorted by state. A pressed point gets its own position as its previous one, since
    // it has no earlier place. Stationary points are skipped.
    std::vector<Contact> down;
    std::vector<Contact> moved;
    std::vector<Contact> up;
    for (const QEventPoint& point : event->points()) {
        const Contact contact { point.id(), point.position(), point.lastPosition() };
        switch (point.state()) {
        case QEventPoint::Pressed:
            down.push_back({ contact.id, contact.position, contact.position });
            break;
        case QEventPoint::Updated:
            moved.push_back(contact);
            break;
        case QEventPoint::Released:
            up.push_back(contact);
            break;
        default:
            break;
        }
    }
    // All points of the event, not just the new ones. The recognizers get this as the number of
    // fingers.
    const int count = int(event->pointCount());
    m_eventTime = qint64(event->timestamp());
    if (m_mouseSequence) {
        // The mouse's sequence ends when a finger comes.
        cancelSequence();
    }
    // The first fingers begin a sequence and later ones join it. Presses go first, then moves,
    // then releases, so a finger pressed and another lifted in one event are both seen.
    if (!down.empty()) {
        if (m_contacts.empty())
            beginSequence(down, count);
        else
            contactsDown(down, count);
    }
    if (!moved.empty())
        contactsMoved(moved);
    if (!up.empty())
        contactsUp(up);
    event->accept();
}

void PageView::touchUngrabEvent()
{
    // A lost touch grab ends a touch sequence and leaves a mouse one running.
    if (!m_mouseSequence)
        cancelSequence();
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a sequence, and never while fingers are down. The mouse is the
    // single contact with id -1.
    if (!m_view || event->button() != Qt::LeftButton || !m_contacts.empty()) {
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    m_eventTime = qint64(event->timestamp());
    m_mouseSequence = true;
    beginSequence({ Contact { -1, event->position(), event->position() } }, 1);
    event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mouseSequence || m_contacts.empty())
        return;
    m_eventTime = qint64(event->timestamp());
    // The previous position is the contact's last known one.
    contactsMoved({ Contact { -1, event->position(), m_contacts.front().position } });
    event->accept();
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseSequence || event->button() != Qt::LeftButton || m_contacts.empty())
        return;
    m_eventTime = qint64(event->timestamp());
    contactsUp({ Contact { -1, event->position(), m_contacts.front().position } });
    event->accept();
}

void PageView::mouseUngrabEvent()
{
    if (m_mouseSequence)
        cancelSequence();
}

bool PageView::recognizerHolds() const
{
    // Only began or changed count as holding the sequence. A recognizer that is merely possible
    // lets the item go on dragging or pinching.
    return std::any_of(m_participants.begin(), m_participants.end(), [](const PDFTouchRecognizer* r) {
        return r->state() == PDFTouchRecognizer::State::began || r->state() == PDFTouchRecognizer::State::changed;
    });
}

void PageView::beginSequence(const std::vector<Contact>& down, int count)
{
    // A new touch stops a running fling. Each recognizer is reset and asked about the first
    // contact alone, and only those that accept it hear the sequence.
    cancelFlick();
    m_contacts = down;
    m_gesture = Gesture::waiting;
    m_pressPosition = down.front().position;
    m_samples.clear();
    m_samples.push_back({ m_eventTime, m_pressPosition });
    m_participants.clear();
    for (PDFTouchRecognizer* recognizer : m_view->gestureRecognizers()) {
        recognizer->reset();
        const PDFTouch first { down.front().id, down.front().position, down.front().position };
        if (recognizer->shouldReceiveTouch(first))
            m_participants.push_back(recognizer);
    }
    const auto began = touches(down);
    // The loop runs over a copy, so m_participants may change while the recognizers handle the
    // touches.
    for (PDFTouchRecognizer* recognizer : std::vector(m_participants))
        recognizer->touchesBegan(began, count);
    std::erase_if(m_participants, [](PDFTouchRecognizer* r) { return !listening(r); });
    if (recognizerHolds()) {
        m_gesture = Gesture::recognizer;
        return;
    }
    // If no recognizer holds the sequence, two fingers pinch at once. One finger starts the
    // long-press timer, on touch only; the mouse selects by dragging instead.
    if (!m_interactive)
        return;
    if (m_contacts.size() >= 2)
        startPinch();
    else if (!m_mouseSequence)
        m_longPress.start(longPressMs);
}

void PageView::contactsDown(const std::vector<Contact>& down, int count)
{
    // A finger added while no recognizer holds the sequence goes to takeOver. For example, a
    // second finger turns a drag into a pinch.
    m_contacts.insert(m_contacts.end(), down.begin(), down.end());
    const auto began = touches(down);
    for (PDFTouchRecognizer* recognizer : std::vector(m_participants)) {
        if (listening(recognizer))
            recognizer->touchesBegan(began, count);
    }
    std::erase_if(m_participants, [](PDFTouchRecognizer* r) { return !listening(r); });
    if (recognizerHolds()) {
        m_gesture = Gesture::recognizer;
        return;
    }
    takeOver();
}

void PageView::follow(const std::vector<Contact>& contacts)
{
    // Stored contacts are updated in place. Ids not in m_contacts are ignored, such as a finger
    // pressed before the sequence began.
    for (const Contact& contact : contacts) {
        const auto it = std::find_if(
            m_contacts.begin(), m_contacts.end(), [&](const Contact& c) { return c.id == contact.id; });
        if (it != m_contacts.end()) {
            it->previous = it->position;
            it->position = contact.position;
        }
    }
}

void PageView::contactsMoved(const std::vector<Contact>& moved)
{
    follow(moved);
    const auto changed = touches(moved);
    for (PDFTouchRecognizer* recognizer : std::vector(m_participants)) {
        if (listening(recognizer))
            recognizer->touchesMoved(changed);
    }
    std::erase_if(m_participants, [](PDFTouchRecognizer* r) { return !listening(r); });
    if (recognizerHolds()) {
        if (m_gesture != Gesture::recognizer) {
            // A recognizer took the sequence over: whatever the item was doing stops where it is.
            m_longPress.stop();
            endSelection();
            setDragging(false);
            setPinching(false);
            m_gesture = Gesture::recognizer;
        }
        return;
    }
    // A recognizer that held the sequence gave up, so the item carries on from the contacts as
    // they stand.
    if (m_gesture == Gesture::recognizer)
        takeOver();
    if (!m_interactive || m_contacts.empty())
        return;
    // Only the first contact drives dragging and selection. Samples older than velocitySpanMs are
    // dropped, but two always stay: at 0, 40, 80 and 120 ms, the 0 goes and 40 to 120 stays.
    const QPointF position = m_contacts.front().position;
    m_samples.push_back({ m_eventTime, position });
    while (m_samples.size() > 2 && m_samples.back().ms - m_samples.front().ms > velocitySpanMs)
        m_samples.erase(m_samples.begin());
    switch (m_gesture) {
    case Gesture::waiting:
        // Past the drag distance, a mouse selects text from the press position, while a finger
        // scrolls.
        if (QLineF(position, m_pressPosition).length() >= dragDistance()) {
            m_longPress.stop();
            if (m_mouseSequence) {
                startSelection(m_pressPosition);
                selectTo(position);
            } else {
                startDrag(m_pressPosition, position);
            }
        }
        break;
    case Gesture::dragging:
        dragTo(position);
        break;
    case Gesture::selecting:
        selectTo(position);
        break;
    case Gesture::pinching:
        pinchMoved();
        break;
    default:
        break;
    }
}

void PageView::contactsUp(const std::vector<Contact>& up)
{
    follow(up);
    const auto ended = touches(up);
    // Recognizers hear the release before the lifted contacts are removed.
    for (PDFTouchRecognizer* recognizer : std::vector(m_participants)) {
        if (listening(recognizer))
            recognizer->touchesEnded(ended);
    }
    std::erase_if(m_contacts, [&](const Contact& c) {
        return std::any_of(up.begin(), up.end(), [&](const Contact& u) { return u.id == c.id; });
    });
    std::erase_if(m_participants, [](PDFTouchRecognizer* r) { return !listening(r); });
    // The last contact is up: the gesture that ran is finished. A drag may fling here; a cancelled
    // sequence never does.
    if (m_contacts.empty()) {
        m_longPress.stop();
        const Gesture gesture = m_gesture;
        m_gesture = Gesture::none;
        m_mouseSequence = false;
        m_participants.clear();
        if (gesture == Gesture::dragging) {
            endDrag();
        } else if (gesture == Gesture::selecting) {
            endSelection();
        } else if (gesture == Gesture::pinching) {
            setPinching(false);
        } else if (gesture == Gesture::waiting && m_interactive && m_view) {
            // A tap leaves the text selection.
            m_view->clearSelection();
        }
        return;
    }
    // The remaining finger drags from where it is, so nothing jumps. The pinch's samples are
    // cleared so they add nothing to a fling.
    if (m_gesture == Gesture::pinching && m_contacts.size() == 1) {
        // One finger lifted from a pinch: the other one drags on.
        setPinching(false);
        m_samples.clear();
        startDrag(m_contacts.front().position, m_contacts.front().position);
    }
}

void PageView::cancelSequence()
{
    // Everything stops in place: listening recognizers are told the touches were cancelled, and no
    // fling follows, since endDrag is not called.
    for (PDFTouchRecognizer* recognizer : std::vector(m_participants)) {
        if (listening(recognizer))
            recognizer->touchesCancelled();
    }
    m_participants.clear();
    m_contacts.clear();
    m_longPress.stop();
    endSelection();
    setDragging(false);
    setPinching(false);
    m_gesture = Gesture::none;
    m_mouseSequence = false;
}

void PageView::takeOver()
{
    // No recognizer holds the sequence (any more): the item handles the contacts as they are now.
    if (!m_interactive) {
        m_gesture = Gesture::none;
        return;
    }
    // Two or more contacts always become a pinch. A single contact already dragging or selecting
    // goes on untouched.
    m_longPress.stop();
    if (m_contacts.size() >= 2) {
        if (m_gesture == Gesture::selecting)
            endSelection();
        setDragging(false);
        startPinch();
    } else if (m_contacts.size() == 1 && m_gesture != Gesture::dragging && m_gesture != Gesture::selecting) {
        // A mouse waits again from its present position, so the drag distance is measured anew. A
        // finger drags at once.
        if (m_mouseSequence) {
            m_gesture = Gesture::waiting;
            m_pressPosition = m_contacts.front().position;
        } else {
            m_samples.clear();
            startDrag(m_contacts.front().position, m_contacts.front().position);
        }
    }
}

// --- dragging and flinging ----------------------------------------------------------------------

void PageView::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit movingChanged();
}

void PageView::setPinching(bool pinching)
{
    // Ending a pinch forgets the distance and invalidates m_scaleChangedAt, then schedules a
    // frame.
    if (pinching == m_pinching)
        return;
    m_pinching = pinching;
    if (!pinching) {
        m_pinchDistance = 0;
        // The scale settles now: tiles at the new scale are drawn.
        m_scaleChangedAt.invalidate();
        scheduleFrame();
    }
    emit movingChanged();
}

void PageView::startDrag(const QPointF& from, const QPointF& to)
{
    // The pages follow the finger from where it went down: the distance it took to tell a drag
    // from a tap is not lost.
    m_gesture = Gesture::dragging;
    // dragTo(to) at once moves the pages by the whole distance from from to to.
    m_dragOrigin = from;
    setDragging(true);
    dragTo(to);
}

void PageView::dragTo(const QPointF& at)
{
    // The pages move against the offset: a finger moving 10 points down calls scrollBy(0, -10).
    scrollBy(m_dragOrigin.x() - at.x(), m_dragOrigin.y() - at.y());
    m_dragOrigin = at;
}

void PageView::endDrag()
{
    setDragging(false);
    // The velocity runs from the oldest sample to the newest, in the direction of the offset.
    // Samples at y 300 (0 ms) and y 220 (80 ms) give (300 − 220) / 0.08 = 1000 points a second
    // upward content motion, so the pages fling. A last sample more than velocitySpanMs before the
    // release gives none.
    if (m_samples.size() < 2)
        return;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const double seconds = (last.ms - first.ms) / 1000.0;
    // A finger that stopped before lifting does not fling.
    if (seconds <= 0 || m_eventTime - last.ms > velocitySpanMs)
        return;
    const QPointF velocity = (first.position - last.position) / seconds;
    if (std::hypot(velocity.x(), velocity.y()) >= minimumFlickVelocity)
        flick(velocity.x(), velocity.y());
}

void PageView::startPinch()
{
    m_gesture = Gesture::pinching;
    setPinching(true);
    // Only the first two contacts count; further fingers are ignored.
    const QPointF a = m_contacts[0].position;
    const QPointF b = m_contacts[1].position;
    m_pinchDistance = QLineF(a, b).length();
    m_pinchCentre = (a + b) / 2;
}

void PageView::pinchMoved()
{
    // Each move works from the previous one: the pages scroll by the centre's shift and zoom by
    // the ratio of the distances. 100 to 110 points calls zoomBy(1.1, centre). m_continuousZoom is
    // true only while zoomBy runs.
    if (m_contacts.size() < 2)
        return;
    const QPointF a = m_contacts[0].position;
    const QPointF b = m_contacts[1].position;
    const double distance = QLineF(a, b).length();
    const QPointF centre = (a + b) / 2;
    // The content under the fingers moves with them and grows as they spread.
    scrollBy(m_pinchCentre.x() - centre.x(), m_pinchCentre.y() - centre.y());
    m_continuousZoom = true;
    if (m_pinchDistance > 0 && distance > 0)
        zoomBy(distance / m_pinchDistance, centre);
    m_continuousZoom = false;
    m_pinchDistance = distance;
    m_pinchCentre = centre;
}

// --- text selection -----------------------------------------------------------------------------

void PageView::setSelecting(bool selecting)
{
    if (selecting == m_selecting)
        return;
    m_selecting = selecting;
    emit selectingChanged();
}

void PageView::longPressed()
{
    // Runs when the long-press timer fires. It does nothing unless one finger is still waiting, no
    // recognizer holds the sequence and the item is interactive.
    if (m_gesture != Gesture::waiting || m_contacts.size() != 1 || recognizerHolds() || !m_interactive)
        return;
    startSelection(m_pressPosition);
    selectTo(m_contacts.front().position);
}

void PageView::startSelection(const QPointF& at)
{
    if (!m_view)
        return;
    // The gesture becomes selecting even when no page lies under the point. selecting stays false
    // then, and selectTo does nothing.
    m_gesture = Gesture::selecting;
    m_selectionPage = m_view->pageForPoint(at, true);
    m_selectionAnchor = m_selectionPage ? m_view->convertPointToPage(at, m_selectionPage) : QPointF();
    setSelecting(m_selectionPage != nullptr);
}

void PageView::selectTo(const QPointF& at)
{
    if (!m_view || !m_selectionPage || !m_document)
        return;
    m_selectionPoint = at;
    PDFPage* end = m_view->pageForPoint(at, true);
    if (!end)
        return;
    const QPointF endPoint = m_view->convertPointToPage(at, end);
    PDFSelection selection;
    // Backward selections are put in page order. The first page is selected from its point to its
    // bottom-right corner, the pages between wholly, and the last from its top-left corner to its
    // point.
    if (end == m_selectionPage) {
        selection = end->selectionFromPoint(m_selectionAnchor, endPoint);
    } else {
        // Across pages: the rest of the first page, the pages between, the start of the last.
        const bool forward = end->index() > m_selectionPage->index();
        PDFPage* first = forward ? m_selectionPage : end;
        PDFPage* last = forward ? end : m_selectionPage;
        const QPointF firstPoint = forward ? m_selectionAnchor : endPoint;
        const QPointF lastPoint = forward ? endPoint : m_selectionAnchor;
        const QRectF firstRect = m_view->pageRect(first);
        const QRectF lastRect = m_view->pageRect(last);
        selection = first->selectionFromPoint(firstPoint, m_view->convertPointToPage(firstRect.bottomRight(), first));
        for (int index = first->index() + 1; index < last->index(); ++index) {
            if (PDFPage* page = m_document->page(index))
                selection.addSelection(page->selectionForAll());
        }
        selection.addSelection(last->selectionFromPoint(m_view->convertPointToPage(lastRect.topLeft(), last), lastPoint));
    }
    // Setting only a changed selection spares the view an update on every move.
    if (!(selection == m_view->currentSelection()))
        m_view->setCurrentSelection(selection);
    // Near the top or bottom edge the pages scroll under the selection.
    const bool nearEdge = at.y() < autoScrollMargin || at.y() > height() - autoScrollMargin;
    if (nearEdge && !m_autoScroll.isActive())
        m_autoScroll.start();
    else if (!nearEdge)
        m_autoScroll.stop();
}

void PageView::autoScrollStep()
{
    // The scroll grows with the depth into the margin. With a margin of 32, y = 10 scrolls −(22 /
    // 2) − 2 = −13 points a tick; at height 600, y = 590 scrolls +13. selectTo then extends the
    // selection at the same view point over the scrolled pages.
    if (m_gesture != Gesture::selecting) {
        m_autoScroll.stop();
        return;
    }
    const double y = m_selectionPoint.y();
    const double step = y < autoScrollMargin ? -(autoScrollMargin - y) / 2 - 2
        : y > height() - autoScrollMargin  ? (y - (height() - autoScrollMargin)) / 2 + 2
                                           : 0;
    if (step == 0) {
        m_autoScroll.stop();
        return;
    }
    scrollBy(0, step);
    selectTo(m_selectionPoint);
}

void PageView::endSelection()
{
    // The selection shown in the view stays. Only the anchor page is forgotten, and the gesture is
    // reset only if it was selecting.
    m_autoScroll.stop();
    m_selectionPage = nullptr;
    if (m_gesture == Gesture::selecting)
        m_gesture = Gesture::none;
    setSelecting(false);
}

} // namespace sheaf
