#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::RowRules {
class TFileLines;
}

namespace Korimo::Loaders::BeeLine::CSV::var_1 {

// The call time yyyymmddhhnnss of a date field (day first, 10 characters, or a long date
// "Wed Jul 02 09:05:07 MSK 2014") and a time field h:m:s. Direct: the usual forms read at
// once; without it the expressions read every form (the same result or the same error).
QString CallDateTimeText(QStringView Date, QStringView Time, bool Direct = true);

// Digits with a point between two of them or none, at most fifteen, in c[0 .. n): true, and
// in value what std::from_chars reads there. Other texts: false.
bool Fraction(const char *c, qsizetype n, double &value);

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
