#pragma once

// Plugs the column filters, the operator-totals question and the client cost correction into
// the summary report's build (TfrmSvodReport::Hooks); called once at start-up.

namespace Korimo::Forms::SvodReport {

void InstallSvodCommandHooks();

} // namespace Korimo::Forms::SvodReport
