import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sheaf.Ui
import Sheaf.Settings

// The settings screen: the application's rows in their sections, drawn from its controller.
Item {
    id: settings
    objectName: "settingsView"

    signal closed()

    readonly property SettingsViewController controller: SettingsViewController {
        onCloseRequested: settings.closed()
        onIconChooserRequested: iconChooser.open()
        onShareSheetRequested: shareSheet.open()
        onMailUnavailable: (address, subject, body) => mailSheet.show(address, subject, body)
    }

    Component.onCompleted: settings.controller.viewDidLoad()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: bar
        width: parent.width
        height: 52
        Label {
            anchors.centerIn: parent
            text: qsTr("Settings")
            font.pixelSize: 17
            font.bold: true
            color: Theme.label
        }
        Button {
            objectName: "closeSettingsButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: qsTr("Close")
            Accessible.name: qsTr("Close")
            palette.buttonText: Theme.accent
            font.pixelSize: 17
            onClicked: settings.controller.settingsClose()
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: sections.height + 32
        clip: true

        Column {
            id: sections
            y: 8
            x: Math.max(16, (parent.width - 640) / 2)
            width: Math.min(parent.width - 32, 640)
            spacing: 24

            Repeater {
                model: settings.controller.sections
                delegate: Rectangle {
                    id: section
                    required property var modelData
                    width: sections.width
                    height: rowsColumn.height
                    radius: 12
                    color: Theme.secondaryBackground
                    clip: true

                    Column {
                        id: rowsColumn
                        width: parent.width
                        Repeater {
                            model: section.modelData.rows
                            delegate: SettingsRow {
                                required property var modelData
                                required property int index
                                width: rowsColumn.width
                                row: modelData
                                last: index === section.modelData.rows.length - 1
                                consent: modelData.id === "classicViewerToolbar"
                                         ? settings.controller.classicViewerToolbar
                                         : settings.controller.analyticsConsent
                                onActivated: settings.controller.selectRow(modelData.id)
                                onToggled: (on) => {
                                    if (modelData.id === "classicViewerToolbar")
                                        settings.controller.classicViewerToolbar = on
                                    else
                                        settings.controller.analyticsConsent = on
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    AppIconChooser {
        id: iconChooser
        controller: settings.controller
    }

    MailUnavailableSheet {
        id: mailSheet
        onCopyRequested: (text) => settings.controller.copyText(text)
    }

    ShareSheet {
        id: shareSheet
        text: settings.controller.shareText
        onCopyRequested: settings.controller.copyShareText()
        onMailRequested: settings.controller.sendShareTextByMail()
    }
}
