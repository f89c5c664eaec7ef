#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2 {

// The Volga HTML detail pages (variant 2): Cyrillic text as numeric character references,
// each call a table row spread over several lines and split into nine cells. A failure shows
// the error box with the file name and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2
