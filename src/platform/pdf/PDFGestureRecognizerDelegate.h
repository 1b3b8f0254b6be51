#pragma once

// What a single-touch gesture over the PDF view reports: the touch went down, moved, was lifted or
// was cancelled by the system. Points are in the PDF view's coordinates (view points, origin at
// the upper left of the visible area). The drawing host hands the gestures to one delegate at a
// time: the ink engine or the text-markup annotator.

#include <QPointF>

namespace sheaf {

class PDFGestureRecognizerDelegate {
public:
    virtual ~PDFGestureRecognizerDelegate() = default;

    virtual void gestureBegan(const QPointF& point) = 0;
    virtual void gestureMoved(const QPointF& point) = 0;
    virtual void gestureEnded(const QPointF& point) = 0;
    virtual void gestureCancelled() = 0;
};

} // namespace sheaf
