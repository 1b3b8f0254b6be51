import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Settings

// One settings row: a symbol, a title and its accessory (a disclosure sign, a switch or a value).
ItemDelegate {
    id: control

    property var row: ({})
    property bool last: false
    property bool consent: false

    signal activated()
    signal toggled(bool on)

    objectName: "settingsRow_" + (row.id || "")
    height: 52
    padding: 0
    Accessible.name: row.title || ""
    hoverEnabled: true
    enabled: row.accessory !== "value"

    onClicked: {
        if (row.accessory === "switch")
            control.toggled(!control.consent)
        else
            control.activated()
    }

    background: Rectangle {
        color: control.down ? Theme.separator : (control.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent")
    }

    contentItem: Item {
        Image {
            id: symbol
            objectName: "rowSymbol"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            sourceSize.width: 60
            sourceSize.height: 60
            // A row that shows a picture of its own (the icon in use) shows it in place of its symbol.
            source: control.row.image ? "image://appicon/" + control.row.image
                  : control.row.symbol ? "image://appicon/symbol/" + control.row.symbol : ""
        }
        Label {
            anchors.left: symbol.right
            anchors.leftMargin: 14
            anchors.right: accessory.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: control.row.title || ""
            color: Theme.label
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Item {
            id: accessory
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(disclosure.visible ? disclosure.implicitWidth : 0, toggle.visible ? toggle.implicitWidth : 0,
                            valueLabel.visible ? valueLabel.implicitWidth : 0)
            height: parent.height

            Text {
                id: disclosure
                visible: control.row.accessory === "disclosure"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "\u203A"
                font.pixelSize: 26
                color: Theme.secondaryLabel
            }
            Switch {
                id: toggle
                objectName: (control.row.id || "") + "Switch"
                padding: 0
                visible: control.row.accessory === "switch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: control.consent
                Accessible.name: control.row.title || ""
                onToggled: control.toggled(checked)
                indicator: Rectangle {
                    implicitWidth: 50
                    implicitHeight: 30
                    x: toggle.leftPadding
                    y: (toggle.height - height) / 2
                    radius: height / 2
                    color: toggle.checked ? Theme.accent : Theme.separator
                    Behavior on color { ColorAnimation { duration: 120 } }
                    Rectangle {
                        width: 26
                        height: 26
                        radius: 13
                        y: 2
                        x: toggle.checked ? parent.width - width - 2 : 2
                        color: "white"
                        border.color: Qt.rgba(0, 0, 0, 0.08)
                        Behavior on x { NumberAnimation { duration: 120 } }
                    }
                }
            }
            Label {
                id: valueLabel
                visible: control.row.accessory === "value"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: control.row.value !== undefined ? String(control.row.value) : ""
                color: Theme.secondaryLabel
                font.pixelSize: 16
            }
        }
        Rectangle {
            visible: !control.last
            anchors.bottom: parent.bottom
            x: 58
            width: parent.width - 58
            height: 1
            color: Theme.separator
        }
    }
}
