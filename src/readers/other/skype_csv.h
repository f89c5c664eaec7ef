#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Skype_CSV {

// The semicolon-separated call export of one account: a header line, then one outgoing call
// a line. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::Skype_CSV
