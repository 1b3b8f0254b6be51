#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace sheaf {

// Whether the launch has drawn the first frame of the home screen. Until then screens leave out
// what that frame does not show (cells made ahead of the visible rows for scrolling) and make it
// once the frame is out. Outside a launch (a screen made on its own) the frame counts as drawn.
// QML reads it as LaunchState.
class LaunchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isFirstFrameShown READ isFirstFrameShown NOTIFY firstFrameShownChanged)

public:
    static LaunchState& shared();
    static LaunchState* create(QQmlEngine*, QJSEngine*);

    bool isFirstFrameShown() const { return m_firstFrameShown; }
    void setFirstFrameShown(bool shown);

    // Lets the QML loader thread go on with what it was asked to load ahead. Each module plugin
    // it loads has to be set up on the interface thread, and the loader waits for that: until the
    // interface thread enters the event loop or waits for the loader itself. Called between the
    // launch's steps on the interface thread, it serves those requests (and nothing else), so the
    // loading goes on beside the launch instead of after it.
    static void serveQmlLoader();

signals:
    void firstFrameShownChanged();

private:
    LaunchState() = default;

    bool m_firstFrameShown = true;
};

} // namespace sheaf
