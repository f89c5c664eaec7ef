#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::XLS_var_1 {

// The workbook bill read as the grid import lays out its first sheet.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::XLS_var_1
