#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::XLS_var_2 {

// The workbook bill read as a value matrix of its first sheet.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::XLS_var_2
