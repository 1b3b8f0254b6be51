#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <utility>

namespace sheaf {

// One button of an alert. Every button closes the alert; its action, if any, runs first.
class AlertButton {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(Role role MEMBER role)

public:
    enum class Role {
        defaultAction, // the acknowledgement button
        cancel,
        destructive,
    };
    Q_ENUM(Role)

    QString title;
    Role role = Role::defaultAction;
    std::function<void()> action;

    void trigger() const
    {
        if (action)
            action();
    }
};

// What a screen's modal alert shows. A screen holds an optional AlertStyle: setting one shows the
// alert, closing it makes the value absent again. A default-constructed value is `generic`.
class AlertStyle {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(QStringList buttonTitles READ buttonTitles)
    Q_PROPERTY(QStringList buttonRoles READ buttonRoles)

public:
    enum class Kind {
        importError,
        deleteConfirmation,
        moveToError,
        renameErrorFile,
        renameErrorFolder,
        createFolderError,
        generic,
        // A name no item can have ("..", "a/b", too long), with what is wrong with it.
        invalidName,
    };
    Q_ENUM(Kind)

    // The look of the alert. The delete confirmation words its message differently in the
    // current style; the application uses the current one.
    enum class VisualStyle {
        classic,
        current,
    };
    Q_ENUM(VisualStyle)

    AlertStyle() = default;

    // A failed import. description is the error's text, shown as it is (not looked up again).
    static AlertStyle importError(const QString& description);
    static AlertStyle importError(const std::exception& error);
    // Asks before deleting; action runs when the user confirms with "Delete".
    static AlertStyle deleteConfirmation(std::function<void()> action);
    static AlertStyle moveToError() { return AlertStyle(Kind::moveToError); }
    static AlertStyle renameErrorFile() { return AlertStyle(Kind::renameErrorFile); }
    static AlertStyle renameErrorFolder() { return AlertStyle(Kind::renameErrorFolder); }
    static AlertStyle createFolderError() { return AlertStyle(Kind::createFolderError); }
    static AlertStyle generic() { return AlertStyle(Kind::generic); }
    // message is the key of the text that says what is wrong with the name.
    static AlertStyle invalidName(const char* message);

    Kind kind() const { return m_kind; }
    // The import error's text (the invalid name's message key); empty for every other case.
    QString description() const { return m_description; }
    // The delete confirmation's action; empty for every other case.
    const std::function<void()>& action() const { return m_action; }

    QString title() const;
    QString message() const { return message(VisualStyle::current); }
    QString message(VisualStyle style) const;
    // In the order they are shown: "Cancel" then "Delete" for the delete confirmation, a single
    // "OK" for every other case.
    QList<AlertButton> buttons() const;
    QStringList buttonTitles() const;
    // The role of each button by its name ("defaultAction", "cancel", "destructive"), in the same
    // order, so a screen can style a destructive button.
    QStringList buttonRoles() const;
    // Runs the action of the button at index (nothing for an index out of range).
    Q_INVOKABLE void triggerButton(int index) const;

private:
    explicit AlertStyle(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind = Kind::generic;
    QString m_description;
    std::function<void()> m_action;
};

// The alert a view-model shows, and the one raised while it showed: raising an alert while one
// shows (a failure of the action its button ran) keeps it until the one showing is dismissed,
// so no alert replaces another on screen and none is lost.
class AlertSlot {
public:
    const std::optional<AlertStyle>& current() const { return m_current; }
    // Shows style, or keeps it for later while an alert shows. True when current() changed.
    bool raise(AlertStyle style)
    {
        if (m_current) {
            m_next = std::move(style);
            return false;
        }
        m_current = std::move(style);
        return true;
    }
    // The alert showing has closed: the one kept for later, if any, shows. True when current()
    // changed.
    bool dismiss()
    {
        if (!m_current && !m_next)
            return false;
        m_current = std::exchange(m_next, std::nullopt);
        return true;
    }

private:
    std::optional<AlertStyle> m_current;
    std::optional<AlertStyle> m_next;
};

// The status line of a progress view that shows a text in place of a bar.
struct LabelProgressViewStyle {
    // No fraction (indeterminate) "Error"; exactly 0 "Start"; exactly 1 "Complete"; any other
    // value "Decompressing...".
    static QString statusText(std::optional<double> fraction);
};

} // namespace sheaf

Q_DECLARE_METATYPE(sheaf::AlertStyle)
