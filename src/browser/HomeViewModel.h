#pragma once

// The home screen's view-model: the library root's documents view-model with the toasts shown
// after an item was deleted, moved, copied or extracted, and the animation shown while an import
// runs (it stays half a second after the import ends).

#include "browser/DocumentsViewModel.h"

namespace sheaf {

class HomeViewModelDataSourceable {
public:
    virtual ~HomeViewModelDataSourceable() = default;
    virtual bool isDeletedToastShowing() const = 0;
    virtual void setDeletedToastShowing(bool showing) = 0;
    virtual bool isMovedToastShowing() const = 0;
    virtual void setMovedToastShowing(bool showing) = 0;
    virtual bool isCopiedToastShowing() const = 0;
    virtual void setCopiedToastShowing(bool showing) = 0;
    virtual bool isDecompressToastShowing() const = 0;
    virtual void setDecompressToastShowing(bool showing) = 0;
    virtual bool isImportAnimationShowing() const = 0;
    virtual bool isEditingRoot() const = 0;
    virtual void settingsTapped() = 0;
    virtual void assistantButtonTapped() = 0;
    virtual DocumentsViewModel* documentsViewModel() = 0;
};

class HomeViewModel : public sheaf::DocumentsViewModel, public HomeViewModelDataSourceable {
    Q_OBJECT
    Q_PROPERTY(bool isDeletedToastShowing READ isDeletedToastShowing WRITE setDeletedToastShowing NOTIFY
            isDeletedToastShowingChanged)
    Q_PROPERTY(
        bool isMovedToastShowing READ isMovedToastShowing WRITE setMovedToastShowing NOTIFY isMovedToastShowingChanged)
    Q_PROPERTY(bool isCopiedToastShowing READ isCopiedToastShowing WRITE setCopiedToastShowing NOTIFY
            isCopiedToastShowingChanged)
    Q_PROPERTY(bool isDecompressToastShowing READ isDecompressToastShowing WRITE setDecompressToastShowing NOTIFY
            isDecompressToastShowingChanged)
    Q_PROPERTY(bool isImportAnimationShowing READ isImportAnimationShowing NOTIFY isImportAnimationShowingChanged)

public:
    // How long the import animation stays after the import has ended.
    static constexpr int importAnimationTailMs = 500;

    // None when the library root is missing.
    static std::unique_ptr<HomeViewModel> make(
        BrowserServices services, std::optional<DocumentsDestination> destination = std::nullopt);
    ~HomeViewModel() override;

    bool isDeletedToastShowing() const override { return m_deletedToast; }
    void setDeletedToastShowing(bool showing) override;
    bool isMovedToastShowing() const override { return m_movedToast; }
    void setMovedToastShowing(bool showing) override;
    bool isCopiedToastShowing() const override { return m_copiedToast; }
    void setCopiedToastShowing(bool showing) override;
    bool isDecompressToastShowing() const override { return m_decompressToast; }
    void setDecompressToastShowing(bool showing) override;
    bool isImportAnimationShowing() const override { return m_importAnimation; }
    bool isEditingRoot() const override { return isEditing(); }
    Q_INVOKABLE void settingsTapped() override;
    Q_INVOKABLE void assistantButtonTapped() override;
    DocumentsViewModel* documentsViewModel() override { return this; }

    // A link leads the user to the home screen at destination ("import-file", "import-photo" or
    // "home"): the screen closes what it shows over itself, and for "home" goes back to the
    // library root.
    void requestDestination(const QString& destination) { emit destinationRequested(destination); }

signals:
    void destinationRequested(const QString& destination);
    void isDeletedToastShowingChanged();
    void isMovedToastShowingChanged();
    void isCopiedToastShowingChanged();
    void isDecompressToastShowingChanged();
    void isImportAnimationShowingChanged();

private:
    HomeViewModel(DirectoryURL root, BrowserServices services, std::optional<DocumentsDestination> destination);
    void setImportAnimationShowing(bool showing);

    CancellableBag m_homeSubscribers;
    bool m_deletedToast = false;
    bool m_decompressToast = false;
    bool m_movedToast = false;
    bool m_importAnimation = false;
    bool m_copiedToast = false;
    // Counts the loading values received, so a delayed end is dropped once a new import started.
    quint64 m_importGeneration = 0;
};

} // namespace sheaf
