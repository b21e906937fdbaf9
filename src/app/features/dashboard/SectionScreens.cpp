#include "features/dashboard/SectionScreens.h"

QString sectionScreen(AppSection section) {
    // The section's one name, capitalised: `patients` shows PatientsScreen.
    const QString key = appSectionInfo(section).key;
    return key.left(1).toUpper() + key.mid(1) + QStringLiteral("Screen");
}
