#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::HTML {

// The HTML bill: one table row a line, read with a small per-line state.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::HTML
