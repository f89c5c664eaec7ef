#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Comstar_TXT {

// The fixed-width call list: one outgoing call a line in one of three column layouts; lines of
// no layout are skipped. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The expression of layout 1, 2 or 3.
const QString &LayoutExpression(int layout);
// Whether a line without surrogates is of the layout, as its expression finds; groups 0 ..
// get the expression's groups.
bool MatchLayout(QStringView line, int layout, QStringView (&groups)[12]);
// The first layout of the three the line is of (0 for none), with its groups.
int MatchAnyLayout(QStringView line, QStringView (&groups)[12]);
// A duration column's whole minutes as seconds: layout 1 an integer, layouts 2 and 3 a decimal
// number truncated. Direct: digits (and a point between digits) read at once; without it the
// text is read as a number (the same result or the same error).
quint32 MinutesToSeconds(QStringView Text, bool Decimal, bool Direct = true);

} // namespace Korimo::Loaders::Other::Comstar_TXT
