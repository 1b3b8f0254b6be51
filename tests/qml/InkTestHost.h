#pragma once

// The drawing host over an empty PDF view for the ink screens' tests, made from QML as
// SheafInkTest.InkTestHost: its tool picker and ruler for the screens to bind to, the ink engine's
// tool as text, and the count of unsupported-tool reports.

#include "ink/PDFKitView.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QObject>

#include <memory>

namespace sheaf {

class InkTestHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(sheaf::ToolPicker* picker READ picker CONSTANT)
    Q_PROPERTY(sheaf::AnnotationRulerView* ruler READ ruler CONSTANT)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize)
    Q_PROPERTY(int unsupportedCount READ unsupportedCount)

public:
    explicit InkTestHost(QObject* parent = nullptr);
    ~InkTestHost() override;

    ToolPicker* picker() { return m_host->picker(); }
    AnnotationRulerView* ruler() { return m_host->annotationRuler(); }
    QSizeF viewSize() const;
    void setViewSize(const QSizeF& size);
    int unsupportedCount() const { return m_unsupported; }

    // The viewer's annotate tool (the picker shows), or no tool.
    Q_INVOKABLE void annotate();
    Q_INVOKABLE void leaveTool();
    // The ink engine's tool, as Tool::description() gives it ("ink(pen, 5, 1, #ff000000)").
    Q_INVOKABLE QString drawingTool() const;
    // The picker is handed a tool the engine cannot use, as another source of tools would.
    Q_INVOKABLE void offerUnsupportedTool();
    // The ruler snaps this point (PDF view coordinates).
    Q_INVOKABLE QPointF snapped(const QPointF& point) const;

private:
    std::unique_ptr<PDFView> m_view;
    std::unique_ptr<UndoManager> m_undo;
    std::unique_ptr<PDFKitView> m_host;
    int m_unsupported = 0;
};

} // namespace sheaf
