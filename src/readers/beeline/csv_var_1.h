#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::RowRules {
class TFileLines;
}

namespace Korimo::Loaders::BeeLine::CSV::var_1 {

// Call detail in 15 or 16 fields with the own number in every line.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
    // The same over the file's lines opened already (read from line 0).
    void LoadLines(const QString &FileName, RowRules::TFileLines &Lines);

private:
    void Load(const QString &FileName, RowRules::TFileLines *Opened);
};

} // namespace Korimo::Loaders::BeeLine::CSV::var_1
