import QtQuick
import Sanvira

// The message of an empty list, centred and wrapped in the secondary ink. The screen places it
// (usually a little below the top of the list it stands for, so pulling down still reloads).
AppText {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    font: Theme.bodyLarge
    color: Theme.textSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
