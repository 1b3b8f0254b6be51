/*
 * Makes the home screen's view-model for the library root and turns the file manager's published
 * events into the screen's toast and import-animation flags. Each subscription delivers on the
 * main queue and is held in m_homeSubscribers until the destructor cancels it. The toasts are only
 * ever raised here; the screen lowers them through the setters.
 */
#include "browser/HomeViewModel.h"

#include "platform/fs/FileSystem.h"
#include "platform/reactive/MainQueue.h"

namespace sheaf {

std::unique_ptr<HomeViewModel> HomeViewModel::make(
    BrowserServices services, std::optional<DocumentsDestination> destination)
{
    // No file manager, no user root, or a root that is not a directory on disk gives no
    // view-model.
    const auto root = services.manager ? services.manager->userRoot() : std::nullopt;
    if (!root || !fs::isDirectory(localPath(*root)))
        return nullptr;
    DirectoryURL folder(*root, services.manager);
    return std::unique_ptr<HomeViewModel>(
        new HomeViewModel(std::move(folder), std::move(services), std::move(destination)));
}

HomeViewModel::HomeViewModel(
    DirectoryURL root, BrowserServices services, std::optional<DocumentsDestination> destination)
    : DocumentsViewModel(root, services.applicationDisplayName, false, true, services, std::move(destination))
{
    PDFFileManaging* manager = services.manager;
    // Every toast is raised on the main queue, wherever the file manager sent from.
    m_homeSubscribers.add(manager->lastDeletedURLPublisher().sinkOnMain(
        [this](const OptionalURL& url) {
            // An absent location raises nothing; any location raises the toast, even one already
            // showing, which notifies again.
            if (url)
                setDeletedToastShowing(true);
        },
        this));
    m_homeSubscribers.add(manager->lastMovedURLPublisher().sinkOnMain(
        [this](const OptionalURL& url) {
            if (url)
                setMovedToastShowing(true);
        },
        this));
    m_homeSubscribers.add(manager->lastDecompressedURLPublisher().sinkOnMain(
        [this](const OptionalURL& url) {
            if (url)
                setDecompressToastShowing(true);
        },
        this));
    m_homeSubscribers.add(manager->importIsLoadingPublisher().sinkOnMain(
        [this](const bool& loading) {
            // Every loading value, true or false, bumps the generation. Example: an end arrives as
            // generation 3 and schedules a hide in 500 ms; a new start 200 ms later makes it 4, so
            // when the timer fires 3 differs from 4 and the animation stays.
            const quint64 generation = ++m_importGeneration;
            if (loading) {
                setImportAnimationShowing(true);
                return;
            }
            MainQueue::after(importAnimationTailMs, this, [this, generation] {
                // An import that started during the tail keeps the animation.
                if (generation == m_importGeneration)
                    setImportAnimationShowing(false);
            });
        },
        this));
    m_homeSubscribers.add(manager->lastCopiedURLPublisher().sinkOnMain(
        [this](const OptionalURL& url) {
            if (url)
                setCopiedToastShowing(true);
        },
        this));
}

HomeViewModel::~HomeViewModel()
{
    // Cancels the subscriptions so no published value reaches the object while it is being
    // destroyed.
    m_homeSubscribers.cancelAll();
}

void HomeViewModel::setDeletedToastShowing(bool showing)
{
    // Emits on every call, even when the value is unchanged; the other toast setters behave the
    // same.
    m_deletedToast = showing;
    emit isDeletedToastShowingChanged();
}

void HomeViewModel::setMovedToastShowing(bool showing)
{
    m_movedToast = showing;
    emit isMovedToastShowingChanged();
}

void HomeViewModel::setCopiedToastShowing(bool showing)
{
    m_copiedToast = showing;
    emit isCopiedToastShowingChanged();
}

void HomeViewModel::setDecompressToastShowing(bool showing)
{
    m_decompressToast = showing;
    emit isDecompressToastShowingChanged();
}

void HomeViewModel::setImportAnimationShowing(bool showing)
{
    // Unlike the toasts, a repeated value emits nothing.
    if (m_importAnimation == showing)
        return;
    m_importAnimation = showing;
    emit isImportAnimationShowingChanged();
}

void HomeViewModel::settingsTapped()
{
    // Without an analytics service the tap is not logged.
    if (services().analytics)
        services().analytics->trackEvent(QStringLiteral("Home_Tap_Settings"), QVariantMap());
}

void HomeViewModel::assistantButtonTapped()
{
    if (services().analytics)
        services().analytics->trackEvent(QStringLiteral("Home_Tap_VelaAI"), QVariantMap());
}

} // namespace sheaf
