#pragma once

#include "services/AppSection.h"

#include <QString>

// The QML component of each section's screen, named after the section (services/AppSection):
// its key capitalised and "Screen". A section whose component is missing shows the placeholder.
QString sectionScreen(AppSection section);
