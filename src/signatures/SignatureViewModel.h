#pragma once

// The view-model of the signature chooser: the library as last loaded, each signature with the
// picture its row shows (drawn off the main thread, SignaturePictureRenderer), choosing one,
// deleting rows, and the capture screen pushed from the chooser with a view-model of its own.
//
// A delete that fails (the file is still there) is shown with the generic alert and the row stays;
// a signature whose file is already gone leaves the list as a deleted one does.

#include "browser/AlertStyle.h"
#include "signatures/NewSignatureViewModel.h"
#include "signatures/Signature.h"
#include "signatures/SignaturePictureRenderer.h"
#include "store/PDFFileManager.h"

#include <QAbstractListModel>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sheaf {

// The rows of the chooser: one per signature, in the library's order.
class SignatureListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StrokeCountRole,
        // The drawing's bounds' size in points.
        DrawingSizeRole,
        // The row's picture (a QImage); null until drawn.
        PictureRole,
        HasPictureRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Signature>& signatures() const { return m_signatures; }
    QImage picture(int row) const;

    void reset(std::vector<Signature> signatures, std::vector<QImage> pictures);
    void setPicture(int row, const QImage& picture);
    void clearPictures();
    void removeRow(int row);

private:
    std::vector<Signature> m_signatures;
    std::vector<QImage> m_pictures;
};

class SignatureViewModelDataSourceable {
public:
    virtual ~SignatureViewModelDataSourceable() = default;
    virtual const std::vector<Signature>& signatures() const = 0;
    virtual bool isNewSignatureShowing() const = 0;
    virtual void setNewSignatureShowing(bool showing) = 0;
    // Hands the signature to the one who opened the chooser.
    virtual void select(const Signature& signature) = 0;
    // Deletes the signatures at these positions of signatures().
    virtual void deleteAtOffsets(std::vector<int> offsets) = 0;
    virtual void showNewSignature() = 0;
    // Replaces signatures() with the library as stored now.
    virtual void reload() = 0;
};

class SignatureViewModel : public QObject, public SignatureViewModelDataSourceable {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* signatures READ signatureList CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY signaturesChanged)
    Q_PROPERTY(bool isNewSignatureShowing READ isNewSignatureShowing WRITE setNewSignatureShowing NOTIFY
            newSignatureShowingChanged)
    // The capture screen's view-model while it is shown; null otherwise.
    Q_PROPERTY(sheaf::NewSignatureViewModel* newSignature READ newSignature NOTIFY newSignatureShowingChanged)
    // The alert the chooser shows while hasAlert is true; dismissAlert() once it has closed.
    Q_PROPERTY(QVariant alert READ alertVariant WRITE setAlertVariant NOTIFY alertStyleChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertStyleChanged)
    // The box a row's picture is fitted into, in points, and the screen's pixels a point: the
    // pictures are drawn for them. The chooser sets both from its rows; no picture is drawn while
    // the box is empty (as it is at first).
    Q_PROPERTY(QSizeF pictureBox READ pictureBox WRITE setPictureBox NOTIFY pictureBoxChanged)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pictureBoxChanged)
    // Every row's picture is drawn.
    Q_PROPERTY(bool picturesReady READ picturesReady NOTIFY picturesReadyChanged)

public:
    using TapAction = std::function<void(const Signature&)>;

    // The ideal height of a row's picture, in points.
    static constexpr double pictureHeight = 112.0;

    // onSignatureTap: what choosing a signature does (the viewer places it).
    SignatureViewModel(PDFFileManaging* manager, TapAction onSignatureTap, QObject* parent = nullptr);
    ~SignatureViewModel() override;

    const std::vector<Signature>& signatures() const override { return m_list->signatures(); }
    SignatureListModel* signatureList() const { return m_list; }
    int count() const { return int(signatures().size()); }

    bool isNewSignatureShowing() const override { return m_isNewSignatureShowing; }
    // Showing makes a new capture view-model with a fresh id; hiding (the capture screen was left)
    // drops it and reloads the library on the next turn, so a signature just stored is listed.
    void setNewSignatureShowing(bool showing) override;
    NewSignatureViewModel* newSignature() const { return m_newSignature; }

    void select(const Signature& signature) override;
    Q_INVOKABLE void select(int row);
    void deleteAtOffsets(std::vector<int> offsets) override;
    Q_INVOKABLE void deleteRows(const QList<int>& rows);
    Q_INVOKABLE void deleteRow(int row) { deleteRows({ row }); }
    Q_INVOKABLE void showNewSignature() override;
    Q_INVOKABLE void reload() override;

    std::optional<AlertStyle> alertStyle() const { return m_alertStyle; }
    void setAlertStyle(std::optional<AlertStyle> style);
    QVariant alertVariant() const;
    void setAlertVariant(const QVariant& value);
    bool hasAlert() const { return m_alertStyle.has_value(); }
    Q_INVOKABLE void dismissAlert() { setAlertStyle(std::nullopt); }

    QSizeF pictureBox() const { return m_pictureBox; }
    void setPictureBox(const QSizeF& box);
    qreal pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(qreal ratio);
    bool picturesReady() const;

    SignaturePictureRenderer& pictureRenderer() { return m_renderer; }

    // Pictures drawn by any chooser of the process are kept (by signature, box and pixel ratio,
    // up to about 32 MB), so that a chooser opened again shows them at once. Drops them all.
    static void dropSharedPictures();

signals:
    void signaturesChanged();
    void newSignatureShowingChanged();
    void alertStyleChanged();
    void pictureBoxChanged();
    void picturesReadyChanged();

private:
    void renderPictures();

    PDFFileManaging* m_manager;
    TapAction m_onSignatureTap;
    SignatureListModel* m_list;
    SignaturePictureRenderer m_renderer;
    bool m_isNewSignatureShowing = false;
    QPointer<NewSignatureViewModel> m_newSignature;
    std::optional<AlertStyle> m_alertStyle;
    QSizeF m_pictureBox;
    qreal m_pixelRatio = 1;
    // Pictures drawn already, by id, with the drawing they show (for the current box).
    std::map<QString, std::pair<Drawing, QImage>> m_pictureCache;
};

} // namespace sheaf
