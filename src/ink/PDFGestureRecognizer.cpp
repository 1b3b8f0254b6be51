/*
 * Recognizes a one-finger drawing gesture and forwards begin, move, end and cancel to
 * gestureDelegate with the first touch's location. A second contact, a multi-touch start or
 * disabled drawing fails the gesture so the view can scroll and zoom. Touches landing on a shown
 * excluded view are refused.
 */
#include "ink/PDFGestureRecognizer.h"

#include "ink/AnnotationRulerView.h"

namespace sheaf {

bool PDFGestureRecognizer::shouldReceiveTouch(const PDFTouch& touch)
{
    // The excluded-view filter applies only when this recognizer is its own delegate and that view
    // is shown.
    if (!isOwnDelegate || !excludedTouchView || !excludedTouchView->isShown())
        return true;
    return !excludedTouchView->containsViewPoint(touch.location);
}

void PDFGestureRecognizer::touchesBegan(const std::vector<PDFTouch>& touches, int touchCount)
{
    if (touches.empty())
        return;
    if (isRecognizing()) {
        // A second contact while drawing: the gesture is given up and the view takes the touches
        // (two fingers scroll and zoom).
        if (gestureDelegate)
            gestureDelegate->gestureCancelled();
        setState(State::failed);
        return;
    }
    // A new gesture starts only from the possible state.
    if (state() != State::possible)
        return;
    if (!isDrawingEnabled || touchCount != 1) {
        setState(State::failed);
        return;
    }
    setState(State::began);
    if (gestureDelegate)
        gestureDelegate->gestureBegan(touches.front().location);
}

void PDFGestureRecognizer::touchesMoved(const std::vector<PDFTouch>& touches)
{
    if (!isRecognizing() || touches.empty())
        return;
    setState(State::changed);
    if (gestureDelegate)
        gestureDelegate->gestureMoved(touches.front().location);
}

void PDFGestureRecognizer::touchesEnded(const std::vector<PDFTouch>& touches)
{
    if (!isRecognizing() || touches.empty())
        return;
    // The delegate receives the last point before the state becomes ended.
    if (gestureDelegate)
        gestureDelegate->gestureEnded(touches.front().location);
    setState(State::ended);
}

void PDFGestureRecognizer::touchesCancelled()
{
    if (!isRecognizing())
        return;
    if (gestureDelegate)
        gestureDelegate->gestureCancelled();
    setState(State::cancelled);
}

} // namespace sheaf
