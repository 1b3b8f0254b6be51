#pragma once

// Draws the pictures of the signature chooser's rows on worker threads, so that opening the
// chooser never waits for them: the rows show at once and each picture arrives on the main thread
// as soon as it is drawn. A new render() drops what is left of the previous one; pictures of a
// dropped render never arrive.

#include "signatures/Signature.h"

#include <QImage>
#include <QObject>
#include <QSizeF>

#include <memory>
#include <vector>

class QThreadPool;

namespace sheaf {

class SignaturePictureRenderer : public QObject {
    Q_OBJECT

public:
    // pool: where the pictures are drawn (defaultPool() when null); not owned.
    explicit SignaturePictureRenderer(QThreadPool* pool = nullptr, QObject* parent = nullptr);

    // The pool pictures are drawn on unless another is given: its threads yield to the interface
    // thread (they run a little nicer than the rest of the process), so that drawing a long list
    // never makes the interface wait.
    static QThreadPool* defaultPool();
    ~SignaturePictureRenderer() override;

    // Draws signaturePicture(drawing, box, pixelRatio) of each signature. The pictures arrive
    // through pictureReady, in any order, then finished() once all of them have.
    void render(std::vector<Signature> signatures, const QSizeF& box, double pixelRatio);
    // Drops what is left to draw; nothing more arrives.
    void cancel();
    bool isRendering() const { return m_pending > 0; }

signals:
    // index: the signature's position in the last render().
    void pictureReady(int index, const QString& id, const QImage& picture);
    void finished();

private:
    struct Batch;
    struct Shared;
    void deliver(const std::shared_ptr<Batch>& batch, int index, const QImage& picture);

    QThreadPool* m_pool;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Batch> m_batch;
    int m_pending = 0;
};

} // namespace sheaf
