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
    readonly property color accentLight: "#2DD4BF"    // gradient end of the brand cards
    readonly property color orange: "#EA580C"
    readonly property color whatsapp: "#1DA851"       // the reminder button
    readonly property color textOnPrimary: "#FFFFFF"  // text and icons on the brand's fills and gradients
    readonly property color shadow: "#000000"         // shadows and dark overlays, tinted
    readonly property color messageBar: "#1E293B"     // the transient message bar

    // The red of destructive actions ("Eliminar"): the error red.
    readonly property color destructive: error

    // A white surface (a list row, a field) hovered and pressed.
    readonly property color surfaceHovered: "#FAFCFD"
    readonly property color surfacePressed: "#F5F8FA"
    // The white button on a brand gradient: hovered and pressed.
    readonly property color gradientButtonHovered: "#F3FBF9"
    readonly property color gradientButtonPressed: "#E6F4F1"
    // Ink over light surfaces: a hovered and a pressed entry.
    readonly property color hoverOverlay: tint(text, 0.04)
    readonly property color pressedOverlay: tint(text, 0.08)
    // What lies under a modal dialog, and under a bottom sheet.
    readonly property color scrim: tint(text, 0.45)
    readonly property color sheetScrim: tint(shadow, 0.4)
    // Tooltips (the message bar's slate, no border) and scroll bar handles, at rest and held.
    readonly property color toolTip: messageBar
    readonly property color toolTipText: textOnPrimary
    readonly property color scrollHandle: tint(text, 0.3)
    readonly property color scrollHandlePressed: tint(text, 0.5)

    // Appointment statuses, by the code core answers (one of seven; anything else is pending).
    readonly property color statusPending: "#EF6C00"
    readonly property color statusConfirmed: "#388E3C"
    readonly property color statusWithDoctor: "#1976D2" // in the waiting room, in consultation
    readonly property color statusDone: "#00796B"
    readonly property color statusMissed: "#D32F2F"     // cancelled, did not attend

    // The patient-facing pages (portal, public booking).
    readonly property color patientBand: "#0B4F4F"    // the portal's header band, the clinic's name
    readonly property color patientAccent: "#2A9D8F"  // consultation dates, the booked day and time
    readonly property color bookedCheck: "#43A047"    // the check of a booking sent

    // The colour at the given opacity (0 to 1).
    function tint(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }
    function statusColor(code: string): color {
        switch (code) {
        case "confirmada":
            return statusConfirmed
        case "en_sala":
        case "en_consulta":
            return statusWithDoctor
        case "completada":
            return statusDone
        case "cancelada":
        case "no_asistio":
            return statusMissed
        default:
            return statusPending
        }
    }
    // The status chip: the colour at 12 % fills it, at 35 % outlines it.
    function statusFill(code: string): color {
        return tint(statusColor(code), 0.12)
    }
    function statusBorder(code: string): color {
        return tint(statusColor(code), 0.35)
    }
    // The home figure cards' accents, in the order of the grid.
    function figureAccent(index: int): color {
        switch (index % 3) {
        case 1:
            return indigo
        case 2:
            return orange
        default:
            return accent
        }
    }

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
