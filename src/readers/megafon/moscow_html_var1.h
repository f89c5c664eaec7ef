#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders {
class TTextLines;
}

namespace Korimo::Loaders::Megafon::Moscow_HTML_var1 {

// The Moscow branch's HTML pages of two kinds, told apart by the page title: the client call
// report (one call row per line) and the report that lists the charges of each phone before
// its calls. Each line is recoded from UTF-8 by itself. A file that cannot be read raises;
// an error while the lines are read shows the box with the line, naming no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;

private:
    void LoadClientCallReport(TTextLines &Text);
    void LoadChargesAndCallsReport(TTextLines &Text);
};

// The layout's expressions as hand scans, each with the groups of the expression's first match
// (1 to n in Groups[0] to Groups[n - 1]).
// The client call report's row, 8 groups:
// ">(\d{2}\.\d{2}\.\d{2}).*?\">(\d{2}:\d{2}:\d{2})" and six ".*?\">(.*?)<".
bool MatchClientCallRow(const QString &Line, QStringList &Groups);
// The other report's call row, 7 groups:
// ">(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2})" and six ".*?\">(.*?)<".
bool MatchReportCallRow(const QString &Line, QStringList &Groups);
// ">\d\d\.\d\d\.\d\d - \d\d\.\d\d\.\d\d<.*?>(\d+\.\d\d)<" (Period) or
// ">\d\d\.\d\d\.\d\d<.*?>(\d+\.\d\d)<".
bool MatchDatedAmount(const QString &Line, bool Period, QString &Group);

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var1
