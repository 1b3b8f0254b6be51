/*
 * The capture screen's view-model. confirm ends any live stroke and saves its own canvas through
 * the file manager. It raises shouldDismiss only after a save that succeeded or had nothing to
 * store. A failed save sets the generic alert, which the screen clears with dismissAlert.
 */
#include "signatures/NewSignatureViewModel.h"

#include "platform/l10n/L10n.h"
#include "store/Errors.h"

#include <QLoggingCategory>

namespace sheaf {

namespace {
Q_LOGGING_CATEGORY(newSignatureLog, "sheaf.signatures", QtWarningMsg)
}

NewSignatureViewModel::NewSignatureViewModel(PDFFileManaging* manager, QString id, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_id(std::move(id))
{ }

NewSignatureViewModel::~NewSignatureViewModel() = default;

QString NewSignatureViewModel::title(AlertStyle::VisualStyle style)
{
    return L10n::localizedString(style == AlertStyle::VisualStyle::current ? "Signature" : "Add new signature");
}

void NewSignatureViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    m_alertStyle = std::move(style);
    emit alertStyleChanged();
}

QVariant NewSignatureViewModel::alertVariant() const
{
    return m_alertStyle ? QVariant::fromValue(*m_alertStyle) : QVariant();
}

void NewSignatureViewModel::setAlertVariant(const QVariant& value)
{
    // A value that cannot be converted to AlertStyle clears the alert, as dismissAlert does.
    setAlertStyle(value.canConvert<AlertStyle>() ? std::optional<AlertStyle>(value.value<AlertStyle>()) : std::nullopt);
}

bool NewSignatureViewModel::save(SignatureCanvasModel& canvas)
{
    const Drawing& drawing = canvas.drawing();
    // Nothing drawn: the manager is not called and the call counts as done, so confirm still
    // closes the screen.
    if (drawing.bounds().isEmpty())
        return true;
    try {
        // Without a manager there is nowhere to store, so this throws instead of saving.
        if (!m_manager)
            throw PlainError();
        m_manager->saveSignatureData(drawing.dataRepresentation(), m_id);
    } catch (const std::exception& error) {
        qCWarning(newSignatureLog, "⚠️ The signature could not be stored: %s", error.what());
        setAlertStyle(AlertStyle::generic());
        return false;
    }
    emit saved(m_id);
    return true;
}

bool NewSignatureViewModel::save(SignatureCanvasModel* canvas)
{
    // A null canvas counts as done, as an empty drawing does.
    return canvas ? save(*canvas) : true;
}

void NewSignatureViewModel::confirm()
{
    // The stroke still under the pointer is finished first, so it is part of what gets saved.
    m_canvas.endStroke();
    // Once shouldDismiss is set, a later confirm saves again but does not emit the change a second
    // time.
    if (!save(m_canvas) || m_shouldDismiss)
        return;
    m_shouldDismiss = true;
    emit shouldDismissChanged();
}

} // namespace sheaf
