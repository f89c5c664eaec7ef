#pragma once

#include <QString>
#include <QStringView>

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

// The call expression of the printed bill, variant 1: a day, month and time of day.
QString CallExpression();

// Whether the line holds "dd.dd dd:dd" (ASCII digits, one blank): where the call expression
// matches.
bool HoldsCallStamp(QStringView Line);

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

// The call layouts of the printed bill: Short, number, day, duration and cost; Long, number,
// day, time of day, duration and cost.
enum class TCallLayout { Short, Long };

// The layout's expression.
QString CallExpression(TCallLayout Layout);

// Groups 1 .. 4 (Long: 1 .. 5) of a call as views of its line; End where the match ends.
struct TCallGroups {
    QStringView Group[6];
    qsizetype End = 0;
};

// The layout's expression searched in Line from From: the leftmost match and its groups, as
// the expression finds them. Every part of either expression meets at most one way to go on
// from a place, so each place is tried once along it. For lines the expression leaves to the
// engine (TSimpleExpr::NeedsEngine) the caller uses the expression.
bool FindCall(TCallLayout Layout, QStringView Line, qsizetype From, TCallGroups &Groups);

} // namespace Korimo::Loaders::Rostelecom::TXT_var_2

namespace Korimo::Loaders::Rostelecom::TXT_var_3 {

using TXT_var_2::TCallGroups;

// The call expression of the printed bill, variant 3.
QString CallExpression();

// The fee expression of the printed bill, variant 3.
QString FeeExpression();

// False when the line cannot match the fee expression: it holds no "d:dd" (ASCII digits)
// followed by a "d.dd" whose point stands four places or more after the colon and a second
// "d.dd" whose point stands four or more after the first's. A line of one call of the bill
// ("... hh:nn m:ss c.cc") holds one "d.dd" after its colons.
bool MayHoldFee(QStringView Line);

// The call expression searched in Line from From: the leftmost match and its groups 1 .. 5, as
// the expression finds them. Only the first group may give characters back, and only the two
// digits that begin the date, so each run of digits is tried once. For lines the expression
// leaves to the engine (TSimpleExpr::NeedsEngine) the caller uses the expression.
bool FindCall(QStringView Line, qsizetype From, TCallGroups &Groups);

} // namespace Korimo::Loaders::Rostelecom::TXT_var_3
