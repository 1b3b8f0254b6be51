import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Settings

// The settings screen over its real controller: the "App icon" row shows the icon in use, and
// mail that cannot be sent from here (no mail program) offers its address and text to copy.
TestCase {
    id: testCase
    name: "SettingsScreen"
    when: windowShown
    visible: true
    width: 390
    height: 844

    Component {
        id: settingsComponent
        SettingsView { }
    }

    function child(root, name) {
        let found = null
        tryVerify(() => (found = findChild(root, name)) !== null, 3000, "no " + name)
        return found
    }

    // The picture the "App icon" row shows.
    function rowPicture(settings) {
        const row = findChild(settings, "settingsRow_appIcon")
        const picture = row ? findChild(row, "rowSymbol") : null
        return picture ? String(picture.source) : ""
    }

    // What the clipboard holds, pasted into a field.
    function clipboardText() {
        const field = createTemporaryObject(pasteField, testCase)
        field.paste()
        return field.text
    }

    Component {
        id: pasteField
        TextEdit { }
    }

    function makeSettings() {
        const settings = createTemporaryObject(settingsComponent, testCase, { width: testCase.width, height: testCase.height })
        verify(settings)
        settings.controller.chooseAppIcon("")
        return settings
    }

    function cleanup() {
        // The choice is stored: the next test starts from the default icon.
        const settings = createTemporaryObject(settingsComponent, testCase)
        settings.controller.chooseAppIcon("")
    }

    function test_appIconRowShowsTheChosenIcon() {
        const settings = makeSettings()
        const row = child(settings, "settingsRow_appIcon")
        const picture = child(row, "rowSymbol")
        verify(String(picture.source).endsWith("/AppIcon"), String(picture.source))
        mouseClick(row)
        const chooser = child(settings, "appIconChooser")
        tryCompare(chooser, "opened", true)
        const grid = child(chooser.contentItem, "appIconGrid")
        const tile = child(grid, "appIconTile_CustomIcon3")
        mouseClick(tile)
        compare(settings.controller.currentAppIcon, "CustomIcon3")
        tryVerify(() => rowPicture(settings).endsWith("/CustomIcon3"), 3000, rowPicture(settings))
        chooser.close()
        tryCompare(chooser, "visible", false)
    }

    // No mail program on this machine: the sheet says so and copies what the mail would hold.
    function test_mailWithoutMailProgramOffersToCopy_data() {
        return [
            { tag: "write to support", row: "settingsRow_writeToSupport", address: true, body: "System: " },
            { tag: "send the link by e-mail", row: "settingsRow_shareApplication", address: false },
        ]
    }

    function test_mailWithoutMailProgramOffersToCopy(data) {
        const settings = makeSettings()
        mouseClick(child(settings, data.row))
        if (!data.address) {
            const share = child(settings, "shareSheet")
            tryCompare(share, "opened", true)
            mouseClick(child(share.contentItem, "shareByMailButton"))
        }
        const sheet = child(settings, "mailUnavailableSheet")
        tryCompare(sheet, "opened", true)
        compare(sheet.address !== "", data.address)
        const body = data.body ? data.body : settings.controller.shareText
        verify(sheet.body.startsWith(body), sheet.body)
        mouseClick(child(sheet.contentItem, "copyBodyButton"))
        compare(clipboardText(), sheet.body)
        if (data.address) {
            mouseClick(child(sheet.contentItem, "copyAddressButton"))
            compare(clipboardText(), sheet.address)
        } else {
            compare(child(sheet.contentItem, "copyAddressButton").visible, false)
        }
        mouseClick(child(sheet.contentItem, "mailSheetDoneButton"))
        tryCompare(sheet, "visible", false)
    }
}
