#pragma once

#include <QString>
#include <QStringView>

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
