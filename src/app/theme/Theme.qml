pragma Singleton
import QtQuick

// The application's one light theme: brand palette, tints, text styles, spacing and radii.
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

    // Tints: a palette colour at a fixed opacity, by strength. Screens use these names rather than
    // an opacity of their own.
    // The brand's ink on light surfaces: hovered entries, washes, pressed entries and chips, held chips.
    readonly property color primaryFaint: tint(primary, 0.06)
    readonly property color primaryWash: tint(primary, 0.08)
    readonly property color primarySoft: tint(primary, 0.12)
    readonly property color primaryStrong: tint(primary, 0.16)
    // A brand-coloured control that cannot be used.
    readonly property color primaryDisabled: disabledTint(primary)
    // The accent: light washes, the wells behind row icons and highlighted options, hovered wells.
    readonly property color accentWash: tint(accent, 0.08)
    readonly property color accentSoft: tint(accent, 0.14)
    readonly property color accentStrong: tint(accent, 0.22)
    // White on the brand's fills and gradients ("inverse"; a name may not start with "on" and a
    // capital, which QML reads as a signal handler): hovered, pressed, selected; a border; then texts
    // from the faintest (footers, handles) to the body.
    readonly property color inverseFaint: tint(textOnPrimary, 0.06)
    readonly property color inverseWash: tint(textOnPrimary, 0.12)
    readonly property color inverseSoft: tint(textOnPrimary, 0.16)
    readonly property color inverseBorder: tint(textOnPrimary, 0.24)
    readonly property color textOnPrimaryFaint: tint(textOnPrimary, 0.4)
    readonly property color textOnPrimaryMuted: tint(textOnPrimary, 0.6)
    readonly property color textOnPrimarySecondary: tint(textOnPrimary, 0.75)
    readonly property color textOnPrimaryBody: tint(textOnPrimary, 0.9)
    // Frosted white over the sign-in background, and the background's veil, top to bottom.
    readonly property color surfaceFrosted: tint(surface, 0.95)
    readonly property color veilTop: tint(surface, 0.92)
    readonly property color veilMiddle: tint(surface, 0.55)
    readonly property color veilBottom: tint(primary, 0.35)
    // A soft darkening (under a bar's edge, over a picture).
    readonly property color shade: tint(shadow, 0.1)
    // The grab handle of a sheet.
    readonly property color handle: tint(text, 0.2)
    // Chip fills: a paid income's receipt number, an inactive link, the reception badge.
    readonly property color successFill: tint(success, 0.1)
    readonly property color neutralFill: softFill(textSecondary)
    readonly property color badgeFill: tint(indigo, 0.35)
    readonly property color patientAccentSoft: tint(patientAccent, 0.15)
    // A disabled button keeps its fill at this opacity.
    readonly property real disabledOpacity: 0.75

    // The colour at the given opacity (0 to 1).
    function tint(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }
    // A chip or notice in the given colour: the colour at 12 % fills it, at 35 % outlines it.
    function softFill(c: color): color {
        return tint(c, 0.12)
    }
    function softBorder(c: color): color {
        return tint(c, 0.35)
    }
    // The round well behind an icon in the given colour.
    function iconWell(c: color): color {
        return tint(c, 0.14)
    }
    function disabledTint(c: color): color {
        return tint(c, disabledOpacity)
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
    // The status chip: a soft chip in the status's colour.
    function statusFill(code: string): color {
        return softFill(statusColor(code))
    }
    function statusBorder(code: string): color {
        return softBorder(statusColor(code))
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
    // Type sizes in pixels, smallest to largest; a text that is none of the styles below sets
    // `font.pixelSize` to one of these.
    readonly property int fontSizeMicro: 10          // the sidebar's footer
    readonly property int fontSizeCaption: 11        // badges, day names, small captions
    readonly property int fontSizeSmall: 12          // field captions and errors, secondary lines
    readonly property int fontSizeNote: 13           // links and notes under the sign-in forms
    readonly property int fontSizeBody: 14
    readonly property int fontSizeBodyLarge: 15
    readonly property int fontSizeTitle: 16
    readonly property int fontSizeSubheading: 17     // names in the brand's bands
    readonly property int fontSizeTitleLarge: 18
    readonly property int fontSizeHeadline: 22
    readonly property int fontSizeDisplaySmall: 24   // the sign-up title
    readonly property int fontSizeDisplay: 26        // the sign-in title
    readonly property int fontSizeHeadlineLarge: 28
    readonly property int fontSizeFigure: 30         // the home figures
    readonly property font headlineLarge: Qt.font({ family: fontFamily, pixelSize: fontSizeHeadlineLarge, weight: Font.Bold, letterSpacing: -0.5 })
    readonly property font headlineMedium: Qt.font({ family: fontFamily, pixelSize: fontSizeHeadline, weight: Font.Bold, letterSpacing: -0.3 })
    readonly property font titleLarge: Qt.font({ family: fontFamily, pixelSize: fontSizeTitleLarge, weight: Font.DemiBold })
    readonly property font titleMedium: Qt.font({ family: fontFamily, pixelSize: fontSizeTitle, weight: Font.DemiBold })
    readonly property font bodyLarge: Qt.font({ family: fontFamily, pixelSize: fontSizeBodyLarge })
    readonly property font bodyMedium: Qt.font({ family: fontFamily, pixelSize: fontSizeBody })
    readonly property font bodySmall: Qt.font({ family: fontFamily, pixelSize: fontSizeSmall })
    readonly property font labelLarge: Qt.font({ family: fontFamily, pixelSize: fontSizeBody, weight: Font.DemiBold })
    readonly property font chipLabel: Qt.font({ family: fontFamily, pixelSize: fontSizeSmall, weight: Font.DemiBold })
    readonly property real bodyLargeLineHeight: 1.5
    readonly property real bodyMediumLineHeight: 1.45

    // Spacing, in steps of 4 with the half steps ("Plus") the design uses between them. Gaps,
    // margins and paddings take one of these; a circle's radius is half its side.
    readonly property int spacingXxs: 2
    readonly property int spacingXs: 4
    readonly property int spacingXsPlus: 6
    readonly property int spacingS: 8
    readonly property int spacingSPlus: 10
    readonly property int spacingM: 12
    readonly property int spacingMPlus: 14
    readonly property int spacingL: 16
    readonly property int spacingLPlus: 18
    readonly property int spacingXl: 20
    readonly property int spacingXxl: 24
    readonly property int spacingXxlPlus: 28
    readonly property int spacingXxxl: 32
    // The page's side margin: narrower on a phone-wide window.
    readonly property int compactBreakpoint: 600
    function pageMargin(width: real): int {
        return width < compactBreakpoint ? spacingL : spacingXxl
    }

    // Corner radii, by the same steps; rounded boxes take one of these.
    readonly property int radiusXs: 6
    readonly property int radiusS: 8
    readonly property int radiusSPlus: 10
    readonly property int radiusM: 12
    readonly property int radiusMPlus: 14
    readonly property int radiusL: 16
    readonly property int radiusXl: 20
    readonly property int buttonRadius: radiusM
    readonly property int fieldRadius: radiusM
    readonly property int cardRadius: radiusL
    readonly property int chipRadius: radiusS
    readonly property int fabRadius: radiusL
    readonly property int dialogRadius: radiusXl
    readonly property int rowRadius: radiusMPlus

    // Fields (text, choice, picker): their height, their default width, the longest drop-down.
    readonly property int fieldHeight: 56
    readonly property int fieldWidth: 320
    readonly property int popupMaxHeight: 320

    // The soft shadow: black at 6 %, 8 down, blur 24.
    readonly property real shadowOpacity: 0.06
    readonly property int shadowOffsetY: 8
    readonly property int shadowBlur: 24

    // Width from which the workspace shows the side navigation.
    readonly property int wideBreakpoint: 900
}
