#pragma once

#include "platform/db/query.h"
#include "platform/pascal/stringlist.h"

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::Plugins::TROADOQuery {

// The query that report scripts run over the loaded detail. Its SQL lines are the script's
// string list; Open puts the FROM expression over the chosen details in place of "$Detail".
// The rows are read at Open (client cursor), so RecordCount is known.
class TROADOQuery : public Platform::TADOQuery {
public:
    // Base gives the FROM expression; it must outlive the query.
    TROADOQuery(Platform::TADOConnection *connection, const TBase *Base);

    Platform::Pascal::TStringList &SQL() { return FSQL; }
    const Platform::Pascal::TStringList &SQL() const { return FSQL; }

    // Replaces every "$Detail", compared without regard to case, by the FROM expression,
    // writes the result back into SQL and opens the query.
    void Open();

    // The text with every "$Detail" replaced by the FROM expression.
    static QString ReplaceDetailMacro(const QString &text, const QString &fromExpression);

private:
    const TBase *FBase;
    Platform::Pascal::TStringList FSQL;
};

} // namespace Korimo::Classes::Plugins::TROADOQuery
