import QtQuick
import QtQuick.Shapes
import Sanvira

// A small spinning progress ring, shown in place of a busy button's label.
Item {
    id: ring

    property int size: 18
    property color color: Theme.textOnPrimary
    property real lineWidth: 2.2

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Cargando"

    Shape {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: ring.visible
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: (ring.size - ring.lineWidth) / 2
                radiusY: (ring.size - ring.lineWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
