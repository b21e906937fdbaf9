#pragma once

#include "services/AppSection.h"

#include <QString>

// The QML component of each section's screen, the app's half of the section table
// (services/AppSection). A section whose component does not exist yet shows the placeholder.
QString sectionScreen(AppSection section);
