/*
 * Drives the signature chooser: reload() reads the library into the list model, reusing cached
 * pictures whose drawing is unchanged, and renderPictures() fills the other rows from a
 * process-wide QCache or hands them to the renderer. Pictures from the renderer are matched to
 * their row by id and stored in both caches. Changing the box or pixel ratio clears every picture
 * and draws them again. Deleting removes the files through the manager, then the rows from the
 * highest index down; hiding the capture screen reloads on a later main-queue turn.
 */
#include "signatures/SignatureViewModel.h"

#include "platform/reactive/MainQueue.h"
#include "signatures/SignatureLibrary.h"
#include "store/Errors.h"

#include <QCache>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <set>

namespace sheaf {

namespace {
Q_LOGGING_CATEGORY(signatureLog, "sheaf.signatures", QtWarningMsg)

// The pictures of every chooser of the process, read and written on the main thread: keyed by
// signature id, box and pixel ratio, each with the drawing it shows. The cost is in kilobytes.
struct SharedPicture {
    Drawing drawing;
    QImage picture;
};

QCache<QString, SharedPicture>& sharedPictures()
{
    // The limit is 32 × 1024 in kilobyte costs, about 32 MB, since each insert costs its picture's
    // size in KB.
    static QCache<QString, SharedPicture> cache(32 * 1024);
    return cache;
}

QString sharedPictureKey(const QString& id, const QSizeF& box, qreal pixelRatio)
{
    // Seventeen significant digits keep distinct boxes and ratios distinct keys; e.g. id a with
    // box 80×112 at ratio 2 gives "a 80x112@2".
    return QStringLiteral("%1 %2x%3@%4")
        .arg(id, QString::number(box.width(), 'g', 17), QString::number(box.height(), 'g', 17),
            QString::number(pixelRatio, 'g', 17));
}

// Whether a failed delete left nothing behind: the folder or the file was gone already.
bool isGone(const std::exception& error)
{
    // A PlainError counts as gone, as does a file-system error coded no_such_file_or_directory;
    // any other error means the file may still be there.
    if (dynamic_cast<const PlainError*>(&error))
        return true;
    const auto* fileSystem = dynamic_cast<const FileSystemError*>(&error);
    return fileSystem && fileSystem->code() == std::errc::no_such_file_or_directory;
}
} // namespace

// MARK: - SignatureListModel

int SignatureListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_signatures.size());
}

QVariant SignatureListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Signature& signature = m_signatures[std::size_t(index.row())];
    switch (role) {
    case IdRole:
    case Qt::DisplayRole:
        return signature.id;
    case StrokeCountRole:
        return int(signature.drawing.strokes().size());
    case DrawingSizeRole:
        return signature.drawing.bounds().size();
    case PictureRole:
        // m_pictures always has one entry per signature (reset resizes it), so this index is in
        // range.
        return m_pictures[std::size_t(index.row())];
    case HasPictureRole:
        return !m_pictures[std::size_t(index.row())].isNull();
    default:
        return {};
    }
}

QHash<int, QByteArray> SignatureListModel::roleNames() const
{
    return { { IdRole, "signatureId" }, { StrokeCountRole, "strokeCount" }, { DrawingSizeRole, "drawingSize" },
        { PictureRole, "picture" }, { HasPictureRole, "hasPicture" } };
}

QImage SignatureListModel::picture(int row) const
{
    return row >= 0 && row < rowCount() ? m_pictures[std::size_t(row)] : QImage();
}

void SignatureListModel::reset(std::vector<Signature> signatures, std::vector<QImage> pictures)
{
    beginResetModel();
    m_signatures = std::move(signatures);
    m_pictures = std::move(pictures);
    // Pads with null pictures, or trims, so each row has exactly one entry whatever the caller
    // passed.
    m_pictures.resize(m_signatures.size());
    endResetModel();
}

void SignatureListModel::setPicture(int row, const QImage& picture)
{
    if (row < 0 || row >= rowCount())
        return;
    m_pictures[std::size_t(row)] = picture;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, { PictureRole, HasPictureRole });
}

void SignatureListModel::clearPictures()
{
    if (m_pictures.empty())
        return;
    std::fill(m_pictures.begin(), m_pictures.end(), QImage());
    emit dataChanged(index(0), index(rowCount() - 1), { PictureRole, HasPictureRole });
}

void SignatureListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_signatures.erase(m_signatures.begin() + row);
    m_pictures.erase(m_pictures.begin() + row);
    endRemoveRows();
}

// MARK: - SignatureViewModel

SignatureViewModel::SignatureViewModel(PDFFileManaging* manager, TapAction onSignatureTap, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_onSignatureTap(std::move(onSignatureTap))
    , m_list(new SignatureListModel(this))
{
    connect(&m_renderer, &SignaturePictureRenderer::pictureReady, this,
        [this](int index, const QString& id, const QImage& picture) {
            // The rows may have changed since the render began: the picture goes to its signature.
            const auto& list = signatures();
            // A reload or delete since render() may have shifted rows, so the id is checked and,
            // when it differs, looked up.
            int row = index;
            if (row >= int(list.size()) || list[std::size_t(row)].id != id) {
                const auto it = std::find_if(list.begin(), list.end(), [&](const Signature& s) { return s.id == id; });
                if (it == list.end())
                    return;
                row = int(it - list.begin());
            }
            const Drawing& drawing = list[std::size_t(row)].drawing;
            m_pictureCache[id] = { drawing, picture };
            // Cost in KB, at least 1 so a tiny picture still counts; e.g. a 400×224 ARGB picture
            // of 358400 bytes costs 350.
            sharedPictures().insert(sharedPictureKey(id, m_pictureBox, m_pixelRatio),
                new SharedPicture { drawing, picture }, std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
            m_list->setPicture(row, picture);
        });
    connect(&m_renderer, &SignaturePictureRenderer::finished, this, &SignatureViewModel::picturesReadyChanged);
}

SignatureViewModel::~SignatureViewModel() = default;

void SignatureViewModel::reload()
{
    std::vector<Signature> loaded = m_manager ? loadSignatures(*m_manager) : std::vector<Signature>();
    std::vector<QImage> pictures;
    pictures.reserve(loaded.size());
    std::map<QString, std::pair<Drawing, QImage>> kept;
    for (const Signature& signature : loaded) {
        auto cached = m_pictureCache.find(signature.id);
        // A picture is kept only when its drawing equals the reloaded one, so a signature redrawn
        // under the same id gets a new picture.
        if (cached != m_pictureCache.end() && cached->second.first == signature.drawing) {
            pictures.push_back(cached->second.second);
            // extract moves the entry out, so ids no longer loaded are dropped when kept replaces
            // the cache.
            kept.insert(m_pictureCache.extract(cached));
        } else {
            pictures.push_back(QImage());
        }
    }
    m_pictureCache = std::move(kept);
    m_list->reset(std::move(loaded), std::move(pictures));
    emit signaturesChanged();
    renderPictures();
}

void SignatureViewModel::renderPictures()
{
    // Without a box nothing can be fitted, and a render still under way is stopped.
    if (m_pictureBox.isEmpty()) {
        m_renderer.cancel();
        return;
    }
    std::vector<Signature> missing;
    for (int row = 0; row < count(); ++row) {
        if (!m_list->picture(row).isNull())
            continue;
        const Signature& signature = signatures()[std::size_t(row)];
        const SharedPicture* shared
            = sharedPictures().object(sharedPictureKey(signature.id, m_pictureBox, m_pixelRatio));
        // The drawing is compared because the key holds only id, box and ratio, and the signature
        // may have been redrawn under the same id.
        if (shared && shared->drawing == signature.drawing) {
            m_pictureCache[signature.id] = { signature.drawing, shared->picture };
            m_list->setPicture(row, shared->picture);
        } else {
            missing.push_back(signature);
        }
    }
    // Called even with nothing missing: an empty render emits finished at once, which signals
    // picturesReadyChanged.
    m_renderer.render(std::move(missing), m_pictureBox, m_pixelRatio);
    emit picturesReadyChanged();
}

void SignatureViewModel::dropSharedPictures()
{
    sharedPictures().clear();
}

bool SignatureViewModel::picturesReady() const
{
    if (m_pictureBox.isEmpty())
        return count() == 0;
    for (int row = 0; row < count(); ++row) {
        // A drawing with empty bounds never gets a picture (signaturePicture returns a null
        // image), so it does not hold readiness back.
        if (m_list->picture(row).isNull() && !signatures()[std::size_t(row)].drawing.bounds().isEmpty())
            return false;
    }
    return true;
}

void SignatureViewModel::setPictureBox(const QSizeF& box)
{
    // A non-positive or NaN size is ignored, as is an unchanged box, so the pictures are not drawn
    // again for nothing.
    if (box == m_pictureBox || !(box.width() > 0) || !(box.height() > 0))
        return;
    m_pictureBox = box;
    m_pictureCache.clear();
    m_list->clearPictures();
    emit pictureBoxChanged();
    renderPictures();
}

void SignatureViewModel::setPixelRatio(qreal ratio)
{
    if (ratio == m_pixelRatio || !(ratio > 0) || !std::isfinite(ratio))
        return;
    m_pixelRatio = ratio;
    m_pictureCache.clear();
    m_list->clearPictures();
    emit pictureBoxChanged();
    renderPictures();
}

void SignatureViewModel::select(const Signature& signature)
{
    if (m_onSignatureTap)
        m_onSignatureTap(signature);
}

void SignatureViewModel::select(int row)
{
    if (row >= 0 && row < count())
        select(signatures()[std::size_t(row)]);
}

void SignatureViewModel::deleteAtOffsets(std::vector<int> offsets)
{
    // The set drops duplicates and sorts the rows ascending, so each row is deleted once.
    const std::set<int> rows(offsets.begin(), offsets.end());
    std::vector<int> deleted;
    bool failed = false;
    for (int row : rows) {
        if (row < 0 || row >= count())
            continue;
        const QString id = signatures()[std::size_t(row)].id;
        try {
            if (!m_manager)
                throw PlainError();
            m_manager->deleteSignature(id);
        } catch (const std::exception& error) {
            if (!isGone(error)) {
                qCWarning(
                    signatureLog, "⚠️ The signature %s could not be deleted: %s", qPrintable(id), error.what());
                failed = true;
                continue;
            }
        }
        // Reached on success or when the file was already gone; either way the row leaves the list
        // and its pictures are forgotten.
        deleted.push_back(row);
        m_pictureCache.erase(id);
        sharedPictures().remove(sharedPictureKey(id, m_pictureBox, m_pixelRatio));
    }
    // Removing from the highest row down keeps lower indices valid; e.g. for rows 1 and 3,
    // removing 3 first leaves row 1 in place.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        m_list->removeRow(*it);
    if (!deleted.empty())
        emit signaturesChanged();
    // Rows that failed stay, and one generic alert covers every failure.
    if (failed)
        setAlertStyle(AlertStyle::generic());
}

void SignatureViewModel::deleteRows(const QList<int>& rows)
{
    deleteAtOffsets(std::vector<int>(rows.begin(), rows.end()));
}

void SignatureViewModel::showNewSignature()
{
    setNewSignatureShowing(true);
}

void SignatureViewModel::setNewSignatureShowing(bool showing)
{
    if (showing == m_isNewSignatureShowing)
        return;
    m_isNewSignatureShowing = showing;
    // The capture screen may still read its view-model while it leaves.
    if (m_newSignature)
        m_newSignature->deleteLater();
    m_newSignature = nullptr;
    if (showing)
        m_newSignature = new NewSignatureViewModel(m_manager, makeSignatureId(), this);
    emit newSignatureShowingChanged();
    // The reload waits for a later turn of the main queue, so a signature the capture screen just
    // stored is listed.
    if (!showing)
        MainQueue::async(this, [this] { reload(); });
}

void SignatureViewModel::setAlertStyle(std::optional<AlertStyle> style)
{
    m_alertStyle = std::move(style);
    emit alertStyleChanged();
}

QVariant SignatureViewModel::alertVariant() const
{
    return m_alertStyle ? QVariant::fromValue(*m_alertStyle) : QVariant();
}

void SignatureViewModel::setAlertVariant(const QVariant& value)
{
    // A variant that does not convert to AlertStyle, such as an empty one from QML, clears the
    // alert.
    setAlertStyle(value.canConvert<AlertStyle>() ? std::optional<AlertStyle>(value.value<AlertStyle>()) : std::nullopt);
}

} // namespace sheaf
