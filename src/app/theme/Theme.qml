pragma Singleton
import QtQuick

// The application's one light theme: brand palette, text styles, radii and spacing.
QtObject {
    // Palette
    readonly property color primary: "#0D5C5C"        // brand dark teal: buttons, titles, headers
    readonly property color primaryDark: "#0A4545"    // mobile menu, gradient start
    readonly property color teal: "#0F766E"           // gradient end of the side navigation
    readonly property color accent: "#14B8A6"         // floating button, focused field border
    readonly property color logoPlaceholder: "#0B4F4F"
    readonly property color error: "#DC2626"
    readonly property color success: "#15803D"        // info texts
    readonly property color page: "#F0F4F8"
    readonly property color text: "#0F172A"
    readonly property color textSecondary: "#64748B"
    readonly property color ink: "#1A1A1A"            // sign-in titles
    readonly property color subtitleInk: "#4B5563"    // dark grey subtitles
    readonly property color hairline: "#E2E8F0"
    readonly property color surface: "#FFFFFF"
    readonly property color disabledFill: "#F1F5F9"
    readonly property color disabledText: "#94A3B8"
    readonly property color indigo: "#6366F1"

    // Type: "Segoe UI", with a close humanist sans where it is missing (see the font set-up).
    readonly property string fontFamily: "Segoe UI"
    readonly property font headlineLarge: Qt.font({ family: fontFamily, pixelSize: 28, weight: Font.Bold, letterSpacing: -0.5 })
    readonly property font headlineMedium: Qt.font({ family: fontFamily, pixelSize: 22, weight: Font.Bold, letterSpacing: -0.3 })
    readonly property font titleLarge: Qt.font({ family: fontFamily, pixelSize: 18, weight: Font.DemiBold })
    readonly property font titleMedium: Qt.font({ family: fontFamily, pixelSize: 16, weight: Font.DemiBold })
    readonly property font bodyLarge: Qt.font({ family: fontFamily, pixelSize: 15 })
    readonly property font bodyMedium: Qt.font({ family: fontFamily, pixelSize: 14 })
    readonly property font bodySmall: Qt.font({ family: fontFamily, pixelSize: 12 })
    readonly property font labelLarge: Qt.font({ family: fontFamily, pixelSize: 14, weight: Font.DemiBold })
    readonly property font chipLabel: Qt.font({ family: fontFamily, pixelSize: 12, weight: Font.DemiBold })
    readonly property real bodyLargeLineHeight: 1.5
    readonly property real bodyMediumLineHeight: 1.45

    // Shapes
    readonly property int buttonRadius: 12
    readonly property int fieldRadius: 12
    readonly property int cardRadius: 16
    readonly property int chipRadius: 8
    readonly property int fabRadius: 16
    readonly property int dialogRadius: 20

    // The soft shadow: black at 6 %, 8 down, blur 24.
    readonly property real shadowOpacity: 0.06
    readonly property int shadowOffsetY: 8
    readonly property int shadowBlur: 24

    // Width from which the workspace shows the side navigation.
    readonly property int wideBreakpoint: 900
}
