#pragma once

#include "import/customloader.h"

#include <QVarLengthArray>

namespace Korimo::Loaders::Megafon::Center_HTML_var_1 {

// The Centre branch's HTML call-detail pages, one call row per line; UTF-8 pages without a
// byte-order mark are recoded. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The private routines of the layout.
// dd.mm.yyyy h:nn:ss or dd.mm.yyyy hh:nn:ss as yyyymmddhhnnss.
QString ParseCallDateTime(QStringView Text);
// The same written into Out, in the room it holds (Types::SetText).
void ParseCallDateTime(QStringView Text, QString &Out);
// "O" for the codes "1", "01", "5" and "05", else "I".
QString ServiceToDirection(QStringView Code);
// The category from the numeric code, the letter code and the unit.
QString ServiceToServicePrep(QStringView Code, QStringView Letter, QStringView Unit);
// Seconds: "Секунда" counts seconds, any other unit minutes.
quint32 ParseDuration(const QString &Value, QStringView Unit);
// Bytes of "Мегабайт" or "Килобайт".
quint32 ParseTrafficVolume(const QString &Value, QStringView Unit);

// The cells of a line, as ">(.*?)<" gives them (the empty ones left out) after every "<br>"
// in any letter case becomes a blank.
using TCells = QVarLengthArray<QStringView, 24>;
// False when the line holds no call time ">dd.mm.yyyy h:nn:ss<" (or hh). Otherwise the cells
// view Line, or Row where the line holds breaks (Row then keeps it with them replaced).
bool CallRowCells(QStringView Line, QString &Row, TCells &Cells);
// The same found the plain way, one search after another.
bool CallRowCellsPlain(QStringView Line, QString &Row, TCells &Cells);

} // namespace Korimo::Loaders::Megafon::Center_HTML_var_1
