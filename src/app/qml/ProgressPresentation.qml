import QtQuick
import QtQuick.Controls.Basic
import Sheaf

// A progress view in one of two styles: "label" shows no bar, only a one-line status text (the
// view-model's, e.g. an item cell's progressText: "Start", "Decompressing...", "Complete",
// "Error"); "bar" shows a plain bar without labels. The fraction comes from `progress` (an
// object with fraction and hasFraction) or is set directly.
Item {
    id: presentation
    objectName: "progressPresentation"

    property string progressStyle: "label"
    property QtObject progress: null
    property real fraction: progress ? progress.fraction : 0
    property bool hasFraction: progress ? progress.hasFraction : true
    property string statusText

    implicitWidth: progressStyle === "bar" ? 120 : status.implicitWidth
    implicitHeight: progressStyle === "bar" ? 4 : status.implicitHeight

    Accessible.role: progressStyle === "bar" ? Accessible.ProgressBar : Accessible.StaticText
    Accessible.name: progressStyle === "bar" ? qsTr("Progress") : statusText

    Label {
        id: status
        objectName: "progressStatus"
        visible: presentation.progressStyle === "label"
        anchors.fill: parent
        text: presentation.statusText
        color: Theme.secondaryLabel
        font.pixelSize: 14
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
    }

    Rectangle {
        id: track
        objectName: "progressBar"
        visible: presentation.progressStyle === "bar"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: Theme.fill

        Rectangle {
            height: parent.height
            radius: parent.radius
            color: Theme.accent
            visible: presentation.hasFraction
            width: parent.width * Math.max(0, Math.min(1, presentation.fraction))
            Behavior on width {
                NumberAnimation {
                    duration: 180
                    easing.type: Easing.OutQuad
                }
            }
        }
    }
}
