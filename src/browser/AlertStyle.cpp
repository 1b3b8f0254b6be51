/*
 * Builds the text and buttons of modal alerts and the status line of text-only progress views. The
 * factory functions set the kind plus, for some kinds, a description or an action. title, message
 * and buttons then derive everything from those fields on each call, looking strings up through
 * L10n. buttonTitles, buttonRoles and triggerButton all index the same button list, in the same
 * order.
 */
#include "browser/AlertStyle.h"

#include "platform/l10n/L10n.h"
#include "store/UserMessages.h"

#include <QMetaEnum>

#include <cmath>

namespace sheaf {

namespace {

// QT_TRANSLATE_NOOP only marks these strings for translation extraction; they are looked up each
// time an alert is read, so a language change is picked up.
const char* const errorTitle = QT_TRANSLATE_NOOP("Sheaf", "Error");
const char* const deleteTitle = QT_TRANSLATE_NOOP("Sheaf", "Delete file");
const char* const deleteMessageClassic
    = QT_TRANSLATE_NOOP("Sheaf", "Are you sure you want to delete the selected item?");
const char* const deleteMessageCurrent
    = QT_TRANSLATE_NOOP("Sheaf", "Deleted items remain in 'Recently deleted' for 30 days.");
const char* const okButton = QT_TRANSLATE_NOOP("Sheaf", "OK");
const char* const cancelButton = QT_TRANSLATE_NOOP("Sheaf", "Cancel");
const char* const deleteButton = QT_TRANSLATE_NOOP("Sheaf", "Delete");

const char* const progressError = QT_TRANSLATE_NOOP("Sheaf", "Error");
const char* const progressStart = QT_TRANSLATE_NOOP("Sheaf", "Start");
const char* const progressComplete = QT_TRANSLATE_NOOP("Sheaf", "Complete");
const char* const progressRunning = QT_TRANSLATE_NOOP("Sheaf", "Decompressing...");

} // namespace

AlertStyle AlertStyle::importError(const QString& description)
{
    AlertStyle style(Kind::importError);
    style.m_description = description;
    return style;
}

AlertStyle AlertStyle::importError(const std::exception& error)
{
    return importError(QString::fromUtf8(error.what()));
}

AlertStyle AlertStyle::invalidName(const char* message)
{
    AlertStyle style(Kind::invalidName);
    style.m_description = QString::fromUtf8(message);
    return style;
}

AlertStyle AlertStyle::deleteConfirmation(std::function<void()> action)
{
    AlertStyle style(Kind::deleteConfirmation);
    style.m_action = std::move(action);
    return style;
}

QString AlertStyle::title() const
{
    // Only the delete confirmation has its own title; every other kind is titled with the
    // errorTitle string.
    return L10n::localizedString(m_kind == Kind::deleteConfirmation ? deleteTitle : errorTitle);
}

QString AlertStyle::message(VisualStyle style) const
{
    switch (m_kind) {
    case Kind::importError:
        return m_description;
    case Kind::deleteConfirmation:
        // Only the delete confirmation's message varies with the visual style.
        return L10n::localizedString(style == VisualStyle::current ? deleteMessageCurrent : deleteMessageClassic);
    case Kind::moveToError:
    case Kind::renameErrorFile:
    case Kind::renameErrorFolder:
    case Kind::createFolderError:
        // All four of these kinds share the messages::sameName text.
        return L10n::localizedString(messages::sameName);
    case Kind::generic:
        return L10n::localizedString(messages::generic);
    case Kind::invalidName:
        // Unlike importError, the stored text is a key, and it is looked up here.
        return L10n::localizedString(m_description);
    }
    // This is reached only for a Kind value outside the enumerators.
    return {};
}

QList<AlertButton> AlertStyle::buttons() const
{
    if (m_kind == Kind::deleteConfirmation) {
        return {
            AlertButton { L10n::localizedString(cancelButton), AlertButton::Role::cancel, {} },
            AlertButton { L10n::localizedString(deleteButton), AlertButton::Role::destructive, m_action },
        };
    }
    return { AlertButton { L10n::localizedString(okButton), AlertButton::Role::defaultAction, {} } };
}

QStringList AlertStyle::buttonTitles() const
{
    QStringList titles;
    for (const AlertButton& button : buttons())
        titles.append(button.title);
    return titles;
}

QStringList AlertStyle::buttonRoles() const
{
    // Role names come from the Q_ENUM metadata, so renaming an enumerator changes the strings that
    // screens receive.
    const QMetaEnum roles = QMetaEnum::fromType<AlertButton::Role>();
    QStringList names;
    for (const AlertButton& button : buttons())
        names.append(QString::fromLatin1(roles.valueToKey(int(button.role))));
    return names;
}

void AlertStyle::triggerButton(int index) const
{
    // The list is rebuilt on each call, and its indexes match buttonTitles: index 1 of a delete
    // confirmation runs its action, and index 0 runs nothing.
    const QList<AlertButton> all = buttons();
    if (index >= 0 && index < all.size())
        all.at(index).trigger();
}

QString LabelProgressViewStyle::statusText(std::optional<double> fraction)
{
    // A fraction that is not a number tells as little as none at all.
    if (!fraction || std::isnan(*fraction))
        return L10n::localizedString(progressError);
    // Only exactly 0 and exactly 1 match, so 0.999 still reads as running.
    if (*fraction == 0.0)
        return L10n::localizedString(progressStart);
    if (*fraction == 1.0)
        return L10n::localizedString(progressComplete);
    return L10n::localizedString(progressRunning);
}

} // namespace sheaf
