import QtQuick
import Sheaf.Signatures

// The drawing surface of the capture screen: the canvas model's strokes, drawn on with the mouse,
// a finger or a stylus (the pen, black, 15 points wide). The background is left clear.
SignatureCanvas {
    id: surface
    objectName: "signatureCanvas"

    Accessible.role: Accessible.Canvas
    Accessible.name: qsTr("Signature")
}
