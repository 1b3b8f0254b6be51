#pragma once

// What the item that draws a PDF view hands its pointer input to before it scrolls, zooms or
// selects text itself. Recognizers are attached to the view model (PDFView::addGestureRecognizer)
// by the drawing host; the item offers each touch sequence to them in the order they were
// attached.
//
// A touch is one contact: a finger, the mouse with a button down, or a stylus. Locations are in the
// PDF view's coordinates (view points, origin at the upper left of the visible area).
//
// The item calls, for each recognizer whose shouldReceiveTouch() accepted the sequence's first
// touch: touchesBegan() with the touches that went down (and the number of touches the event holds
// in all), then touchesMoved() / touchesEnded() / touchesCancelled() as the sequence goes on. A
// recognizer that sets its state to failed gets nothing more of the sequence, and the item treats
// the touches as its own (two fingers scroll and zoom). While a recognizer is in the began or
// changed state, the item does not scroll or select for that sequence.

#include <QPointF>

#include <vector>

namespace sheaf {

struct PDFTouch {
    // Stays the same for one contact from down to up.
    int id = 0;
    QPointF location;
    // Where the contact was at the previous event (at the first event, its location).
    QPointF previousLocation;
};

class PDFTouchRecognizer {
public:
    enum class State { possible, began, changed, ended, cancelled, failed };

    virtual ~PDFTouchRecognizer() = default;

    // Whether the recognizer takes part in the sequence that starts with touch.
    virtual bool shouldReceiveTouch(const PDFTouch& touch)
    {
        (void)touch;
        return true;
    }
    // touches: the contacts that went down in this event; touchCount: every contact the event
    // holds (those already down included).
    virtual void touchesBegan(const std::vector<PDFTouch>& touches, int touchCount) = 0;
    virtual void touchesMoved(const std::vector<PDFTouch>& touches) = 0;
    virtual void touchesEnded(const std::vector<PDFTouch>& touches) = 0;
    virtual void touchesCancelled() = 0;

    State state() const { return m_state; }
    // Back to possible; the item calls it when a new sequence starts.
    void reset() { m_state = State::possible; }

protected:
    void setState(State state) { m_state = state; }

private:
    State m_state = State::possible;
};

} // namespace sheaf
