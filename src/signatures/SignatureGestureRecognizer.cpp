/*
 * The signature drag recognizer. shouldReceiveTouch admits a touch only over a picture annotation,
 * and the touch callbacks move the state from began through changed to ended or failed.
 * touchesMoved forwards single-finger moves to the delegate, which is looked up again at every
 * use.
 */
#include "signatures/SignatureGestureRecognizer.h"

#include "platform/pdf/PDFView.h"

namespace sheaf {

SignatureGestureRecognizer::SignatureGestureRecognizer(PDFView* view)
    : m_view(view)
{ }

void SignatureGestureRecognizer::setSignatureDelegate(SignatureGestureRecognizerDelegate* delegate, QObject* lifetime)
{
    m_delegate = delegate;
    m_lifetime = lifetime;
    // The flag keeps "no lifetime given" apart from "lifetime destroyed", which a null QPointer
    // alone cannot tell apart.
    m_hasLifetime = lifetime != nullptr;
}

SignatureGestureRecognizerDelegate* SignatureGestureRecognizer::signatureDelegate() const
{
    // The lifetime object was given and has since been destroyed, so the delegate counts as gone.
    if (m_hasLifetime && !m_lifetime)
        return nullptr;
    return m_delegate;
}

bool SignatureGestureRecognizer::shouldReceiveTouch(const PDFTouch& touch)
{
    if (!m_view || !m_view->document())
        return false;
    // false: no nearest page is taken, so a touch in the gap between pages is refused.
    PDFPage* page = m_view->pageForPoint(touch.location, false);
    if (!page)
        return false;
    const auto annotation = page->annotationAtPoint(m_view->convertPointToPage(touch.location, page));
    return dynamic_cast<const PDFImageAnnotation*>(annotation.get()) != nullptr;
}

void SignatureGestureRecognizer::touchesBegan(const std::vector<PDFTouch>&, int)
{
    setState(State::began);
}

void SignatureGestureRecognizer::touchesMoved(const std::vector<PDFTouch>& touches)
{
    setState(State::changed);
    // The state still changes for several fingers; only the report to the delegate is skipped.
    if (touches.size() != 1)
        return;
    if (SignatureGestureRecognizerDelegate* delegate = signatureDelegate())
        delegate->signatureGestureMoved(touches.front().previousLocation, touches.front().location);
}

void SignatureGestureRecognizer::touchesEnded(const std::vector<PDFTouch>&)
{
    setState(State::ended);
}

void SignatureGestureRecognizer::touchesCancelled()
{
    setState(State::failed);
}

} // namespace sheaf
