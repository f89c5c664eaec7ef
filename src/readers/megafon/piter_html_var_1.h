#pragma once

#include "core/callrec.h"
#include "import/customloader.h"
#include "platform/codepage/codepage.h"
#include "readers/megafon/rowscan.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QStringView>

namespace Korimo::Loaders::Megafon::Piter_HTML_var_1 {

// The St Petersburg HTML bill and detail (variant 1): a pre-pass puts every table row and
// phone heading on a line of its own; calls, charge rows and per-phone totals follow, and one
// "TOTAL_PLATA" per phone at the end. For the client number 213 each "Начислено всего" line
// appends the amount to pay to Customer_213. A failure shows the error box with the file
// name and line, and no totals are delivered.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The call rows: 0 the numbered row, 1 .. 3 call rows 2 .. 4; groups 1 .. 7. AtStart: the
// row can only begin at the line's start (a line of the pre-pass, where "<tr>" begins the
// line or is absent).
bool FindCallRow(int Layout, QStringView Line, RowScan::TGroups &Groups, bool AtStart = false);
// FindCallRow with AtStart, each cell's end looked for character by character.
bool FindCallRowAtStart(int Layout, QStringView Line, RowScan::TGroups &Groups);

// The lines of the pre-pass the scan gets from a file's lines (for tests): Prepared, each
// line prepared, the bytes cut at their line breaks, each line decoded; else as the reader
// cuts them.
QStringList ScannedLines(const QList<QByteArray> &Lines, Platform::TextEncoding Encoding,
                         bool Prepared);

// The type letter's category and Service text.
QString ServiceToServicePrep(const QString &Letter);
QString ServiceToServiceText(const QString &Letter);
// A letter cell that is empty or one ASCII character: SetServiceOfLetter gives the record
// the same two fields without copying the cell.
bool OneLetter(QStringView Letter);
void SetServiceOfLetter(QStringView Letter, Korimo::Types::TCallRec &Rec);

} // namespace Korimo::Loaders::Megafon::Piter_HTML_var_1
