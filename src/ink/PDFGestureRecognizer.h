#pragma once

// The single-touch recognizer the drawing host attaches to the PDF view. A touch sequence that
// starts with exactly one contact while drawing is enabled becomes a gesture for its delegate
// (the ink engine or the text-markup annotator): began, moved, ended or cancelled, with points in
// the PDF view's coordinates. Anything else fails at once, so that two fingers scroll and zoom
// the view. While the ruler is shown the recognizer ignores touches that start on it (they drag
// and turn the ruler instead). Finger, mouse and stylus are alike. Main thread only.

#include "platform/pdf/PDFGestureRecognizerDelegate.h"
#include "platform/pdf/PDFTouchRecognizer.h"

#include <QPointer>

namespace sheaf {

class AnnotationRulerView;

class PDFGestureRecognizer : public PDFTouchRecognizer {
public:
    PDFGestureRecognizer() = default;

    // The delegate the gestures go to; not owned. Null sends them nowhere.
    PDFGestureRecognizerDelegate* gestureDelegate = nullptr;
    // The ruler whose touches are not ours, while the recognizer is its own delegate.
    QPointer<AnnotationRulerView> excludedTouchView;
    // Whether the recognizer decides itself which touches it receives (set while the ruler is shown).
    bool isOwnDelegate = false;
    // While false every touch sequence fails.
    bool isDrawingEnabled = true;

    bool shouldReceiveTouch(const PDFTouch& touch) override;
    void touchesBegan(const std::vector<PDFTouch>& touches, int touchCount) override;
    void touchesMoved(const std::vector<PDFTouch>& touches) override;
    void touchesEnded(const std::vector<PDFTouch>& touches) override;
    void touchesCancelled() override;

private:
    bool isRecognizing() const { return state() == State::began || state() == State::changed; }
};

} // namespace sheaf
