#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::RowRules {
class TFileLines;
}

namespace Korimo::Loaders::BeeLine::CSV::var_2 {

// Call detail of 10 quoted fields; the own number is the most frequent one.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
    // The same over the file's lines opened already (read from line 0).
    void LoadLines(const QString &FileName, RowRules::TFileLines &Lines);

private:
    void Load(const QString &FileName, RowRules::TFileLines *Opened);
};

} // namespace Korimo::Loaders::BeeLine::CSV::var_2
