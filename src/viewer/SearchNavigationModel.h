#pragma once

// What the floating match navigation bar under the search field shows and does: the counter text,
// whether there is a previous and a next match, and the two steps. It shows nothing while search
// mode is off.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

namespace sheaf {

class SearchNavigationModel {
    Q_GADGET
    Q_PROPERTY(bool isSearching MEMBER isSearching)
    Q_PROPERTY(QString accessoryText MEMBER accessoryText)
    Q_PROPERTY(bool canGoPrevious MEMBER canGoPrevious)
    Q_PROPERTY(bool canGoNext MEMBER canGoNext)

public:
    bool isSearching = false;
    QString accessoryText;
    bool canGoPrevious = false;
    bool canGoNext = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;

    Q_INVOKABLE void previous() const
    {
        if (onPrevious)
            onPrevious();
    }
    Q_INVOKABLE void next() const
    {
        if (onNext)
            onNext();
    }
};

} // namespace sheaf

Q_DECLARE_METATYPE(sheaf::SearchNavigationModel)
