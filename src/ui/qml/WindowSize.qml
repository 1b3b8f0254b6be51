pragma Singleton
import QtQml

// What counts as a tablet-sized window: at least 700 wide and 600 high. Screens of that size take
// their tablet layout and show sheets and covers as centred cards; smaller ones fill the window.
QtObject {
    function isTabletSized(width: real, height: real): bool {
        return width >= 700 && height >= 600
    }
}
