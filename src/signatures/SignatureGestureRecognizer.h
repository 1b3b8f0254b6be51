#pragma once

// Lets the user drag a placed signature with one finger while the viewer's signature tool is
// active. It takes part only in touch sequences that start on a picture annotation of a page
// (scrolling and zooming go on everywhere else) and reports each one-finger move to its delegate,
// the viewer's view-model, with the previous and current location in the view's coordinates.

#include "platform/pdf/PDFTouchRecognizer.h"
#include "signatures/Signature.h"

#include <QObject>
#include <QPointer>

namespace sheaf {

class PDFView;

class SignatureGestureRecognizer : public PDFTouchRecognizer {
public:
    // view: the PDF view the recognizer is attached to (not owned); without one no touch is taken.
    explicit SignatureGestureRecognizer(PDFView* view = nullptr);

    PDFView* view() const { return m_view; }
    void setView(PDFView* view) { m_view = view; }

    // Not owned. With lifetime given, the delegate counts as gone once that object is destroyed
    // (the view-model that implements it), and moves then do nothing.
    void setSignatureDelegate(SignatureGestureRecognizerDelegate* delegate, QObject* lifetime = nullptr);
    SignatureGestureRecognizerDelegate* signatureDelegate() const;

    // Only when a page lies under the touch (without taking the nearest page) and the topmost
    // annotation there is a picture annotation.
    bool shouldReceiveTouch(const PDFTouch& touch) override;
    void touchesBegan(const std::vector<PDFTouch>& touches, int touchCount) override;
    // Changed; exactly one moving touch is reported to the delegate, more are ignored.
    void touchesMoved(const std::vector<PDFTouch>& touches) override;
    void touchesEnded(const std::vector<PDFTouch>& touches) override;
    // The sequence fails.
    void touchesCancelled() override;

private:
    PDFView* m_view;
    SignatureGestureRecognizerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_lifetime;
    bool m_hasLifetime = false;
};

} // namespace sheaf
