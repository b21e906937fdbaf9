import QtQuick

// Every text the interface draws: always plain text, so a value that looks like markup (a name
// such as "<img src=…>" typed on the public booking page) shows as typed and never loads,
// links or restyles anything. tst_plain_text fails on a Text, Label or TextEdit in src/app that
// is not this control or plain text.
Text {
    textFormat: Text.PlainText
}
