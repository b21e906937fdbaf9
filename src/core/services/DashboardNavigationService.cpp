#include "services/DashboardNavigationService.h"
