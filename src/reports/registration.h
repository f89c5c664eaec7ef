#pragma once

// Puts the report windows' kinds into the window table; called once at start-up.

namespace Korimo::Reports {

void RegisterReportWindows();

} // namespace Korimo::Reports
