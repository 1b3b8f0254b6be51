#pragma once

// The view-model of the capture screen: the canvas the user signs on and the id the new signature
// will be stored under. Confirming stores the canvas's drawing in the signature library; a failure
// to store it is shown with the generic alert and the screen stays, drawing and all, so that
// nothing the user drew is lost unseen.

#include "browser/AlertStyle.h"
#include "signatures/SignatureCanvas.h"
#include "store/PDFFileManager.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace sheaf {

class NewSignatureViewModelDataSourceable {
public:
    virtual ~NewSignatureViewModelDataSourceable() = default;
    // Stores the canvas's drawing under the view-model's id; see NewSignatureViewModel::save.
    virtual bool save(SignatureCanvasModel& canvas) = 0;
};

class NewSignatureViewModel : public QObject, public NewSignatureViewModelDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(sheaf::SignatureCanvasModel* canvas READ canvas CONSTANT)
    // The screen's title in the application's visual style, and in the classic one (the viewer's
    // classic toolbar layout).
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString classicTitle READ classicTitle CONSTANT)
    // The alert the screen shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(QVariant alert READ alertVariant WRITE setAlertVariant NOTIFY alertStyleChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    // The screen must close itself: the signature was stored, or there was nothing to store.
    Q_PROPERTY(bool shouldDismiss READ shouldDismiss NOTIFY shouldDismissChanged)

public:
    // id: what the new signature will be stored under (a fresh makeSignatureId()).
    NewSignatureViewModel(PDFFileManaging* manager, QString id, QObject* parent = nullptr);
    ~NewSignatureViewModel() override;

    QString id() const { return m_id; }
    SignatureCanvasModel* canvas() { return &m_canvas; }
    QString title() const { return title(AlertStyle::VisualStyle::current); }
    QString classicTitle() const { return title(AlertStyle::VisualStyle::classic); }
    // "Signature" in the current style, "Add new signature" in the classic one.
    static QString title(AlertStyle::VisualStyle style);

    std::optional<AlertStyle> alertStyle() const { return m_alertStyle; }
    void setAlertStyle(std::optional<AlertStyle> style);
    QVariant alertVariant() const;
    void setAlertVariant(const QVariant& value);
    bool hasAlert() const { return m_alertStyle.has_value(); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }
    bool shouldDismiss() const { return m_shouldDismiss; }

    // Stores canvas's drawing (its finished strokes) under id, replacing what an earlier save of
    // this screen stored. An empty drawing stores nothing (no file, no folder) and counts as done.
    // Returns false, with the generic alert, when the store fails.
    bool save(SignatureCanvasModel& canvas) override;
    Q_INVOKABLE bool save(SignatureCanvasModel* canvas);
    // The confirm button: saves this screen's canvas; when that is done the screen closes
    // (shouldDismiss), otherwise it stays with the alert.
    Q_INVOKABLE void confirm();

signals:
    void alertStyleChanged();
    void shouldDismissChanged();
    // A signature was written to the library.
    void saved(const QString& id);

private:
    PDFFileManaging* m_manager;
    QString m_id;
    SignatureCanvasModel m_canvas;
    std::optional<AlertStyle> m_alertStyle;
    bool m_shouldDismiss = false;
};

} // namespace sheaf
