#pragma once

#include "core/callrec.h"
#include "import/textlines.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the Moscow HTML readers share: the lines of a page read forward through a small
// window (a row spans a few lines, a charge block 24), and the cells their expressions find,
// scanned by hand with the expressions' own matches.
namespace Korimo::Loaders::Megafon::Moscow {

// The lines of a text with empty lines appended, each recoded as the reader asks, held only
// while they may still be looked at: a line can be asked for while it is at most Span - 1
// lines before the furthest line asked for.
class TLineWindow {
public:
    enum class TRecoding {
        EachLine,      // every line recoded from UTF-8 by itself
        CyrillicLines, // only the lines holding "Р" or "С"
        None,          // as read
    };
    static constexpr qsizetype Span = 64;

    TLineWindow(TTextLines &Text, qsizetype Appended, TRecoding Recoding);

    // The file's lines and the appended ones.
    qsizetype Count() const { return FCount; }
    // Line Index (0 .. Count - 1; an empty text beyond).
    const QString &Line(qsizetype Index);

private:
    void ReadNext(QString &Line);

    TTextLines &FText;
    TRecoding FRecoding;
    qsizetype FCount;
    qsizetype FNext = 0; // index of the next line to read
    QString FLines[Span];
    QString FEmpty;
};

// A text read in Windows-1251 from UTF-8 bytes of Cyrillic letters ("Р" or "С" among its
// characters), recoded from UTF-8; any other text as it is.
QString FromUtf8IfCyrillic(const QString &Text);
// The same written into Text, in the room it holds, Bytes the room for its bytes.
void FromUtf8IfCyrillic(QString &Text, QByteArray &Bytes);

// The cell scans. Each gives the expression's group 1 of its first match in the line, or
// false where the expression does not match.
namespace Scan {

// ">(\d{10})<"
bool TenDigits(QStringView Line, QString &Group);
// ">(\d\d.\d\d.\d\d\d\d)<" ("." any character) or, strict, ">(\d\d\.\d\d\.\d\d\d\d)<".
bool Date(QStringView Line, bool Strict, QString &Group);
// ">(\d\d:\d\d:\d\d)<"
bool Time(QStringView Line, QString &Group);
// ">(.*?)<"
bool FirstCell(QStringView Line, QString &Group);
// The same as a view of the line.
bool FirstCellView(QStringView Line, QStringView &Group);
// ">.*?>(.*?)<", which finds what ".*?>.*?>(.*?)<" finds.
bool SecondCell(QStringView Line, QString &Group);
// ">([\d|,]+)<"
bool Amount(QStringView Line, QString &Group);
// ">([\d|,]*?)<"
bool AmountOrEmpty(QStringView Line, QString &Group);
// ">.*?>([\d|,]+)<"
bool SecondAmount(QStringView Line, QString &Group);
// Marker + ".*?>.*?>([\d|,]+)<", where a "." of the marker stands for any character.
bool PositionedAmount(QStringView Line, QStringView Marker, QString &Group);

} // namespace Scan

// FieldRoutines::ParseQuantityMinutes of a quantity cell: "<digits> шт", "<digits and
// colons> минут" and "<digits and colons> килобайт" read in place, any other text through
// that routine.
quint32 QuantityMinutes(QStringView Cell);

// The texts of one call row of the pages of variants 3 and 5.
struct TRowTexts {
    QString Date, Time, Service, ZoneVTK, Number, ZonePC, Quantity, Cost;
};

// The call row of variants 3 and 5 whose date line is Index: its texts from that line and
// the seven after it (the seventh is not read), a text whose line does not match left empty.
// Index ends on the row's cost line.
void ReadDatedRow(TLineWindow &Lines, qsizetype &Index, TRowTexts &Row);
// The record of such a row.
void FillDatedRow(Korimo::Types::TCallRec &Rec, const QString &Phone, const TRowTexts &Row);

} // namespace Korimo::Loaders::Megafon::Moscow
