#pragma once

// The selection of one browser screen: the selected item locations, in the order they were
// selected, and whether the screen is selecting.

#include <QList>
#include <QUrl>

namespace sheaf {

struct EditProperties {
    QList<QUrl> selection;
    bool isEditing = false;

    bool contains(const QUrl& url) const { return selection.contains(url); }
    // Removes the location when it is selected, adds it otherwise.
    void toggle(const QUrl& url)
    {
        if (!selection.removeOne(url))
            selection.append(url);
    }
    bool operator==(const EditProperties&) const = default;
};

} // namespace sheaf
