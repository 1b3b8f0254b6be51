#pragma once

// A stored signature: the vector drawing the user made once, kept as one file in the signatures
// folder named by the signature's id.

#include "platform/drawing/Drawing.h"

#include <QPointF>
#include <QString>

namespace sheaf {

struct Signature {
    // An upper-case UUID ("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"): the signature's identity and its
    // file name.
    QString id;
    Drawing drawing;
};

// A fresh id: a random UUID in its usual text form, upper case, without braces.
QString makeSignatureId();
// Whether text is an id as makeSignatureId() makes them (36 characters, upper-case hexadecimal
// digits in groups of 8-4-4-4-12 joined by "-").
bool isSignatureId(const QString& text);

// Told of one-finger drags over a placed signature, with the touch's previous and current
// locations in the PDF view's coordinates. The viewer's view-model implements it.
class SignatureGestureRecognizerDelegate {
public:
    virtual ~SignatureGestureRecognizerDelegate() = default;
    virtual void signatureGestureMoved(const QPointF& from, const QPointF& to) = 0;
};

} // namespace sheaf
