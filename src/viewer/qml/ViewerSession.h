#pragma once

// One open document on screen: the viewer's view-model for the file the screen was given, and the
// drawing host that routes touches over its PDF view to the ink engine, the text-markup annotator
// or the signature recognizer by the view-model's current tool. The screen binds to viewModel and
// hands picker and ruler to the tool picker and the ruler item, and signatureChooser to the
// signature sheet's chooser; when the screen goes, close() (or the session's end) writes the
// document back through the view-model.
//
// The view-models are made with the services the application installs once at start-up
// (installServices); without them, or when the file does not open as a PDF document, the session
// has no view-model and `failed` is true.

#include "browser/BrowserServices.h"
#include "ink/AnnotationRulerView.h"
#include "ink/ToolPicker.h"
#include "signatures/SignatureViewModel.h"
#include "viewer/PDFViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

namespace sheaf {

class PDFGestureAnnotator;
class PDFKitView;
class SignatureGestureRecognizer;

class ViewerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(sheaf::PDFViewModel* viewModel READ viewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY viewModelChanged)
    // The drawing host's tool picker model and ruler; null without a view-model.
    Q_PROPERTY(sheaf::ToolPicker* picker READ picker NOTIFY viewModelChanged)
    Q_PROPERTY(sheaf::AnnotationRulerView* ruler READ ruler NOTIFY viewModelChanged)
    // The signature chooser's view-model while the view-model shows the signature sheet (a new one
    // each time the sheet comes up); choosing a signature in it places the signature and closes
    // the sheet. Null otherwise.
    Q_PROPERTY(sheaf::SignatureViewModel* signatureChooser READ signatureChooser NOTIFY signatureChooserChanged)
    // The display preference "Classic viewer toolbar" as it was when the session began.
    Q_PROPERTY(bool classicToolbar READ classicToolbar CONSTANT)

public:
    explicit ViewerSession(QObject* parent = nullptr);
    ~ViewerSession() override;

    // The services every session's view-model is made with (the application's, or a test's).
    static void installServices(const BrowserServices& services);
    static void uninstallServices();

    QUrl document() const { return m_document; }
    void setDocument(const QUrl& document);
    PDFViewModel* viewModel() const { return m_viewModel.get(); }
    bool failed() const { return m_failed; }
    ToolPicker* picker() const;
    AnnotationRulerView* ruler() const;
    SignatureViewModel* signatureChooser() const { return m_signatureChooser.get(); }
    PDFKitView* host() const { return m_host.get(); }
    bool classicToolbar() const { return m_classicToolbar; }

    // The screen was removed: the document is written back (unless it was deleted or not edited).
    // Once only; the session's end does it when the screen did not.
    Q_INVOKABLE void close();

signals:
    void documentChanged();
    void viewModelChanged();
    void signatureChooserChanged();

private:
    void open();
    void updateHost();
    void updateSignatureChooser();

    QUrl m_document;
    bool m_failed = false;
    bool m_closed = false;
    bool m_classicToolbar = false;
    std::unique_ptr<PDFViewModel> m_viewModel;
    std::unique_ptr<PDFGestureAnnotator> m_annotator;
    std::unique_ptr<SignatureGestureRecognizer> m_signatureRecognizer;
    std::unique_ptr<PDFKitView> m_host;
    std::unique_ptr<SignatureViewModel> m_signatureChooser;
};

} // namespace sheaf
