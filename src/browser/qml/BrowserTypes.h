#pragma once

// The browser's view-models and the types they hand to the screens, as QML sees them. They live in
// sheaf_browser, which the command line links without QML; registered from here, they give the
// screens typed properties that the QML compiler and qmllint check. (A registered class that
// derives from another names its base with the namespace, as the registrations look bases up by
// the name written there.)

#include "browser/AlertStyle.h"
#include "browser/DocumentsViewModel.h"
#include "browser/FolderSelectionListViewModel.h"
#include "browser/HomeViewModel.h"
#include "browser/ItemCellViewModel.h"
#include "browser/ItemListModel.h"
#include "browser/RecentlyDeletedViewModel.h"
#include "browser/SelectItemList.h"
#include "browser/ViewControllerProvider.h"
#include "store/ExtractionProgress.h"

#include <QtQml/qqml.h>

namespace sheaf::qml {

struct DocumentsViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::DocumentsViewModel)
    QML_NAMED_ELEMENT(DocumentsViewModel)
    QML_UNCREATABLE("made by the view-model of the folder above")
};

struct HomeViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::HomeViewModel)
    QML_NAMED_ELEMENT(HomeViewModel)
    QML_UNCREATABLE("made by the root view controller")
};

struct RecentlyDeletedViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::RecentlyDeletedViewModel)
    QML_NAMED_ELEMENT(RecentlyDeletedViewModel)
    QML_UNCREATABLE("made by the library root's view-model")
};

struct ItemCellViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::ItemCellViewModel)
    QML_NAMED_ELEMENT(ItemCellViewModel)
    QML_UNCREATABLE("made by a listing")
};

struct RowItemViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::RowItemViewModel)
    QML_NAMED_ELEMENT(RowItemViewModel)
    QML_UNCREATABLE("made by a listing")
};

struct ItemListModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::ItemListModel)
    QML_NAMED_ELEMENT(ItemListModel)
    QML_UNCREATABLE("made by a view-model")
};

struct FolderSelectionListViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::BaseFolderSelectionListViewModel)
    QML_NAMED_ELEMENT(FolderSelectionListViewModel)
    QML_UNCREATABLE("made by the view-model that moves or copies")
};

struct MoveToFolderSelectionListViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::MoveToFolderSelectionListViewModel)
    QML_NAMED_ELEMENT(MoveToFolderSelectionListViewModel)
    QML_UNCREATABLE("made by the view-model that moves")
};

struct CopyToFolderSelectionListViewModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::CopyToFolderSelectionListViewModel)
    QML_NAMED_ELEMENT(CopyToFolderSelectionListViewModel)
    QML_UNCREATABLE("made by the view-model that copies")
};

struct FolderTreeModelType {
    Q_GADGET
    QML_FOREIGN(sheaf::FolderTreeModel)
    QML_NAMED_ELEMENT(FolderTreeModel)
    QML_UNCREATABLE("made by the folder picker's view-model")
};

struct ExtractionProgressType {
    Q_GADGET
    QML_FOREIGN(sheaf::ExtractionProgress)
    QML_NAMED_ELEMENT(ExtractionProgress)
    QML_UNCREATABLE("made by an extraction")
};

struct ViewControllerProviderType {
    Q_GADGET
    QML_FOREIGN(sheaf::ViewControllerProvider)
    QML_NAMED_ELEMENT(ViewControllerProvider)
};

struct AlertStyleType {
    Q_GADGET
    QML_FOREIGN(sheaf::AlertStyle)
    QML_VALUE_TYPE(alertStyle)
};

} // namespace sheaf::qml
