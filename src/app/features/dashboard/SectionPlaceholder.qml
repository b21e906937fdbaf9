import QtQuick

// The page of a section whose screen is not part of the application yet: the shell's header
// shows its title over this empty page.
Item {
    Accessible.ignored: true
}
