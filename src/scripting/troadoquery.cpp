/*
 * Runs a script's SQL over the chosen details: Open expands the macro in the script's lines with
 * the FROM expression of the base, hands the text to the underlying query and opens that.
 */
#include "scripting/troadoquery.h"

#include "storage/tbase.h"

#include <stdexcept>

namespace Korimo::Classes::Plugins::TROADOQuery {

TROADOQuery::TROADOQuery(Platform::TADOConnection *connection, const TBase *Base)
    : Platform::TADOQuery(connection), FBase(Base) {
    // Refused here because Open uses FBase without a check.
    if (!FBase)
        throw std::invalid_argument("TROADOQuery needs the detail selection");
    SetCursorLocation(Platform::TCursorLocation::clUseClient);
}

QString TROADOQuery::ReplaceDetailMacro(const QString &text, const QString &fromExpression) {
    QString s = text;
    return s.replace(QStringLiteral("$Detail"), fromExpression, Qt::CaseInsensitive);
}

void TROADOQuery::Open() {
    const QString text = ReplaceDetailMacro(FSQL.Text(), FBase->OneOrManyDetailTablesForSelect());
    // The expanded text replaces the script's lines, so a second Open finds no macro and reads the
    // same tables unless the script sets its SQL again.
    FSQL.SetText(text);
    SetSQL(FSQL.List().join(QLatin1Char('\n')));
    Platform::TADOQuery::Open();
}

} // namespace Korimo::Classes::Plugins::TROADOQuery
