import QtQuick
import Sanvira

// The clinic's logo in a rounded square: logo data, else the logo address, else the product logo;
// the medical placeholder when the picture cannot be loaded.
Item {
    id: logo

    property int size: 48
    property int radius: Theme.radiusM
    property string logoUrl
    property string logoData

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Logotipo"

    LogoSource {
        id: choice
        logoUrl: logo.logoUrl
        logoData: logo.logoData
    }

    RoundedImage {
        id: picture
        anchors.fill: parent
        radius: logo.radius
        source: choice.source
    }

    AppIcon {
        anchors.centerIn: parent
        visible: picture.status === RoundedImage.Error || choice.kind === "none"
        name: "medical_services"
        size: Math.round(logo.size * 0.7)
        color: Theme.logoPlaceholder
    }
}
