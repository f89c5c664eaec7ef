#pragma once

#include "import/customloader.h"

// The line routine both MTT-800 readers share: variant 2 reads the same layout as incoming
// calls with the two numbers exchanged.
namespace Korimo::Loaders::Other::MTT800_Common {

// Reads the file into calls delivered through Loader, showing the error box on a failure.
void LoadDetail(TCustomLoader &Loader, Korimo::Types::TCallRec &Rec, const QString &FileName,
                bool Incoming);

} // namespace Korimo::Loaders::Other::MTT800_Common
