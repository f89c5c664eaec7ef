#pragma once

#include "import/customloader.h"

// The line routine both MTT-800 readers share: variant 2 reads the same layout as incoming
// calls with the two numbers exchanged.
namespace Korimo::Loaders::Other::MTT800_Common {

// Reads the file into calls delivered through Loader, showing the error box on a failure.
void LoadDetail(TCustomLoader &Loader, Korimo::Types::TCallRec &Rec, const QString &FileName,
                bool Incoming);

// The call time yyyymmddhhnnss of "yyyy-mm-dd hh:nn:ss" written into Out's room when the
// text has that length and digits at those places (what PlainFields::CallTimeAt then gives);
// false, Out unchanged, otherwise.
bool CallTimeInPlace(QStringView Text, QString &Out);

// The expression of a call line.
const QString &CallLineExpression();
// Groups 0 .. 10 of a call line without surrogates found in place along the expression's
// first choices: true when that way matches, which is then the expression's match; false
// leaves the line to the expression.
bool MatchCallLineInPlace(QStringView line, QStringView (&groups)[11]);

} // namespace Korimo::Loaders::Other::MTT800_Common
