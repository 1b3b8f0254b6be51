import QtQuick
import Sheaf.Ui

// The navigation stack of the browser screens: the first screen at the bottom, every pushed
// screen sliding in from the right over the one below, popping sliding it back out. Screens that
// declare `navigationStack` and `stackIndex` are told the stack and their place in it. The top
// screen has the keyboard focus within the stack.
FocusScope {
    id: stack

    // The first screen: an item, a component or a file name.
    property var initialItem: null
    // The screens from the bottom up.
    property var items: []
    readonly property int depth: items.length
    readonly property Item currentItem: items.length > 0 ? items[items.length - 1] : null
    readonly property bool busy: slide.running
    // Milliseconds a push or pop takes.
    property int duration: 300

    clip: true

    // Makes a screen from an item, a component or a file name (relative to this folder).
    function make(source, properties) {
        if (source instanceof Item) {
            source.parent = stack
            for (const key in properties)
                source[key] = properties[key]
            return source
        }
        const component = source && source.createObject ? source : Qt.createComponent(String(source))
        if (component.status !== Component.Ready) {
            console.warn("No screen from", source, component.errorString())
            return null
        }
        const item = component.createObject(stack, Object.assign({ width: stack.width, height: stack.height }, properties))
        if (!item)
            console.warn("No screen from", source)
        return item
    }

    function place(item, index) {
        item.width = Qt.binding(() => stack.width)
        item.height = Qt.binding(() => stack.height)
        if ("navigationStack" in item)
            item.navigationStack = stack
        if ("stackIndex" in item)
            item.stackIndex = index
    }

    // Pushes a screen and returns it; null when it cannot be made. `immediate` skips the slide.
    function push(source, properties, immediate) {
        const item = make(source, properties)
        if (!item)
            return null
        finish()
        place(item, items.length)
        const below = currentItem
        items = items.concat([item])
        item.visible = true
        item.focus = true
        if (below && immediate)
            below.visible = false
        else if (below)
            slide.start(item, below, stack.width, 0, 0, -stack.width * 0.3, false)
        return item
    }

    // Pops the top screen, or with `to` every screen above it (null: every screen above the
    // first). Returns the topmost screen popped.
    function pop(to) {
        if (items.length <= 1)
            return null
        finish()
        let keep = items.length - 1
        if (to === null)
            keep = 1
        else if (to !== undefined) {
            const index = indexOf(to)
            if (index < 0)
                return null
            keep = index + 1
        }
        const top = items[items.length - 1]
        const removed = []
        for (let i = items.length - 1; i >= keep; --i)
            removed.push(items[i])
        const remaining = []
        for (let i = 0; i < keep; ++i)
            remaining.push(items[i])
        items = remaining
        const below = currentItem
        below.visible = true
        below.x = 0
        below.focus = true
        for (let i = 1; i < removed.length; ++i)
            removed[i].destroy()
        slide.start(top, below, 0, stack.width, -stack.width * 0.3, 0, true)
        return top
    }

    function indexOf(item) {
        for (let i = 0; i < items.length; ++i)
            if (items[i] === item)
                return i
        return -1
    }

    // Ends a running slide at once.
    function finish() {
        if (!slide.running)
            return
        slide.stop()
        if (slide.moving)
            slide.moving.x = movingAnimation.to
        slide.settle()
    }

    ParallelAnimation {
        id: slide

        property Item moving: null
        property Item under: null
        property bool removes: false

        function start(item, below, from, to, belowFrom, belowTo, removing) {
            moving = item
            under = below
            removes = removing
            movingAnimation.from = from
            movingAnimation.to = to
            underAnimation.from = belowFrom
            underAnimation.to = belowTo
            item.z = 1
            below.z = 0
            restart()
        }

        NumberAnimation {
            id: movingAnimation
            target: slide.moving
            property: "x"
            duration: stack.duration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            id: underAnimation
            target: slide.under
            property: "x"
            duration: stack.duration
            easing.type: Easing.OutCubic
        }

        onFinished: settle()

        // Puts the screens where they rest: a popped screen is gone, a covered one hidden.
        function settle() {
            if (removes) {
                if (moving)
                    moving.destroy()
                if (under)
                    under.x = 0
            } else if (under) {
                under.visible = false
                under.x = 0
            }
            moving = null
            under = null
        }
    }

    Component.onCompleted: {
        if (initialItem) {
            const item = make(initialItem, {})
            if (item) {
                place(item, 0)
                items = [item]
                item.focus = true
            }
        }
    }
}
