/*
 * Holds the rules that give a summary grid cell its colours, alignment and sort order, chosen by
 * grid kind and column number. The rule functions keep no state, so a column that moves in a grid
 * needs its number changed in the colour, alignment and sort rules alike. The other functions act
 * on a grid directly, setting sort styles, row bands, check boxes and row heights. Banding and
 * checking take their range of data rows from TSvodTotals, which keeps captions and the footer out
 * of those loops.
 */
#include "reports/svodpresentation.h"

#include "core/commonmethods.h"
#include "forms/gridcells.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodtotals.h"

#include <QPointer>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Platform::TSortStyle;
using TGrid = Platform::TAdvStringGrid;

namespace {

bool In(int c, int from, int to) {
    return c >= from && c <= to;
}

QColor Directory(char type) {
    return CommonMethods::PhoneSpravColor(QString(QLatin1Char(type)));
}

} // namespace

// The text is parsed as money with zero as the fallback, so text that is no number is coloured
// like 0. For example, -5 gives red and 12 gives green.
QColor TSvodPresentation::SignColor(const QString &Text) {
    const Rtl::Currency v = CommonMethods::MyStrToCurrDef(Text, Rtl::Currency());
    if (v < Rtl::Currency())
        return Red();
    if (v == Rtl::Currency())
        return Blue();
    return Green();
}

// Row 0 is left alone, caption rows are dealt with next, and just data rows reach the switch. A
// kind without a case there keeps the incoming colours and boldness.
void TSvodPresentation::CellColors(TSvodGridKind Kind, int Col, int Row, bool FixedRow,
                                   int LastCaptionRow, const QString &Text,
                                   TSvodCellColors &Colors) {
    if (Row < 1)
        return;
    // The incoming colours are copied before set overwrites Colors, so a rule can change one of
    // the two and put the caller's value in the other.
    const QColor window = Colors.Background;
    const QColor windowText = Colors.Font;
    const auto set = [&](const QColor &bg, const QColor &font, bool bold = false) {
        Colors.Background = bg;
        Colors.Font = font;
        Colors.Bold = bold;
    };
    if (Kind == TSvodGridKind::WeekHour && FixedRow) {
        if (Row != LastCaptionRow)
            return;
        // The column gives the calendar argument: columns 3 to 9 become weekdays 1 to 7, and
        // columns 10 to 33 become hours 0 to 23. Column 5 asks about day 3, column 19 about hour
        // 9.
        if (In(Col, 3, 9))
            Colors.Font = CommonMethods::IsWorkWeekDay(Col - 2) ? Blue() : Red();
        else if (In(Col, 10, 33))
            Colors.Font = CommonMethods::IsWorkHour(Col - 10) ? Blue() : QColor(Qt::black);
        else if (Col == 34 || Col == 36)
            Colors.Font = Blue();
        else if (Col == 35 || Col == 37)
            Colors.Font = Red();
        return;
    }
    if (FixedRow)
        return;
    switch (Kind) {
    case TSvodGridKind::Prostoy:
        if (Col == 10)
            set(Pink(), Red());
        else if (Col == 11)
            set(Directory('S'), windowText);
        else if (Col == 12)
            set(Directory('P'), windowText);
        else if (Col == 13)
            set(Directory('K'), windowText);
        else if (Col == 15 || Col == 17)
            set(window, Orange());
        else if (Col == 18)
            set(LightYellow(), Blue());
        else if (Col == 19)
            set(LightYellow(), SignColor(Text), true);
        else if (Col == 20 || Col == 21)
            set(LightGreen(), windowText);
        else
            set(window, windowText);
        break;
    case TSvodGridKind::Polniy:
        if (In(Col, 24, 27))
            set(Directory('S'), windowText);
        else if (In(Col, 28, 31))
            set(Directory('P'), windowText);
        else if (In(Col, 32, 35))
            set(Directory('K'), windowText);
        else if (Col == 44 || Col == 45)
            set(Pink(), windowText);
        else if (Col == 46)
            set(Pink(), Red());
        else if (Col == 50)
            set(window, Orange());
        else if (Col == 51)
            set(LightYellow(), Blue());
        else if (Col == 52)
            set(LightYellow(), SignColor(Text), true);
        else if (Col == 53 || Col == 54)
            set(LightGreen(), windowText);
        else
            set(window, windowText);
        break;
    case TSvodGridKind::WeekHour:
        // Just the background changes here, so the font colour and boldness passed in survive,
        // unlike in the rules that go through set.
        if (In(Col, 3, 9) || Col == 34 || Col == 35)
            Colors.Background = WeekdayYellow();
        else if (In(Col, 10, 33) || Col == 36 || Col == 37)
            Colors.Background = HourBlue();
        break;
    case TSvodGridKind::Limits:
        if (In(Col, 8, 17)) {
            // Columns 8 to 17 are coloured by exact text: an empty cell turns grey, the two answer
            // words green or red, and other text stays plain. Case counts, and a stray space
            // breaks the match.
            if (Text.isEmpty())
                set(Grey(), windowText);
            else if (Text == QStringLiteral("Да"))
                set(window, Green());
            else if (Text == QStringLiteral("Нет"))
                set(window, Red());
            else
                set(window, windowText);
        } else if (Col == 20) {
            set(window, Red());
        } else {
            set(window, windowText);
        }
        break;
    case TSvodGridKind::Department:
        set(Col == 7   ? Directory('S')
            : Col == 8 ? Directory('P')
            : Col == 9 ? Directory('K')
                       : window,
            Col == 11 || Col == 13 ? Red() : windowText);
        break;
    default:
        break;
    }
}

// Data cells keep the vertical part of Current when they are right-aligned or centred; a column
// that needs neither returns Current whole.
Qt::Alignment TSvodPresentation::Alignment(TSvodGridKind Kind, int Col, bool FixedRow,
                                           Qt::Alignment Current) {
    const Qt::Alignment vertical = Current & Qt::AlignVertical_Mask;
    if (FixedRow) {
        if (Kind == TSvodGridKind::Polniy || Kind == TSvodGridKind::Rouming)
            return Qt::AlignHCenter | Qt::AlignVCenter;
        return Qt::AlignHCenter | vertical;
    }
    bool right = false;
    switch (Kind) {
    case TSvodGridKind::Prostoy:
        right = Col == 3 || Col > 5;
        break;
    case TSvodGridKind::Polniy:
    case TSvodGridKind::Rouming:
        right = Col == 3 || Col > 6;
        break;
    case TSvodGridKind::ShortNumbers:
    case TSvodGridKind::ServicesPhones2:
        right = Col > 4;
        break;
    case TSvodGridKind::OperAndReg:
    case TSvodGridKind::ServicesSummar:
    case TSvodGridKind::Department:
        right = Col > 1;
        break;
    case TSvodGridKind::ServicesPhones:
        right = Col > 3;
        break;
    case TSvodGridKind::ByMonth:
    case TSvodGridKind::WeekHour:
        right = Col > 2;
        break;
    case TSvodGridKind::Limits:
        // This must come before the general rule, since columns 14 to 17 are also above 7 and
        // would be right-aligned.
        if (In(Col, 14, 17))
            return Qt::AlignHCenter | vertical;
        right = Col > 7;
        break;
    case TSvodGridKind::Custom:
        break;
    }
    return right ? (Qt::AlignRight | vertical) : Current;
}

// Columns without a rule fall to ssAutomatic. ApplySortStyles installs the duration comparison for
// each ssCustom column, so marking a new column ssCustom gives it that comparison too.
TSortStyle TSvodPresentation::SortStyle(TSvodGridKind Kind, int Col) {
    using P = Platform::TSortStyle;
    switch (Kind) {
    case TSvodGridKind::Prostoy:
        if (In(Col, 1, 5))
            return P::ssAlphabetic;
        if (Col == 0 || Col == 15)
            return P::ssNumeric;
        if (Col == 7)
            return P::ssCustom;
        if (Col == 6 || In(Col, 8, 12) || Col == 14 || In(Col, 16, 18) || Col == 20 || Col == 21)
            return P::ssFinancial;
        return P::ssAutomatic;
    case TSvodGridKind::Polniy:
        if (In(Col, 1, 6))
            return P::ssAlphabetic;
        // From column 12 to 39 the styles alternate: even columns compare as durations, odd ones
        // as money. So 12 and 38 are custom, 13 and 39 financial; column 52 matches neither test
        // and stays automatic.
        if (Col == 9 || Col == 10 || (In(Col, 12, 38) && Col % 2 == 0))
            return P::ssCustom;
        if (Col == 0 || Col == 7 || Col == 8 || Col == 11 || (In(Col, 13, 39) && Col % 2 == 1) ||
            In(Col, 40, 51) || Col == 53 || Col == 54)
            return P::ssFinancial;
        return P::ssAutomatic;
    case TSvodGridKind::Rouming:
        return Col > 6 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::ShortNumbers:
        if (Col == 0 || Col == 5 || Col == 6)
            return P::ssNumeric;
        return Col == 7 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::OperAndReg:
    case TSvodGridKind::ServicesSummar:
        return Col > 1 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::ServicesPhones:
        return Col > 3 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::ServicesPhones2:
        if (Col == 0 || Col == 6)
            return P::ssNumeric;
        return Col == 5 || Col == 7 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::ByMonth:
    case TSvodGridKind::WeekHour:
        return Col == 2 ? P::ssAlphabetic : Col == 1 ? P::ssNumeric : P::ssFinancial;
    case TSvodGridKind::Limits:
        return Col <= 7 ? P::ssAlphabetic : P::ssNumeric;
    case TSvodGridKind::Department:
        if (Col == 1)
            return P::ssAlphabetic;
        if (Col == 0)
            return P::ssNumeric;
        // Column 4 must be tested before the last line, whose Col >= 2 would otherwise make it
        // financial.
        if (Col == 4)
            return P::ssCustom;
        return Col >= 2 ? P::ssFinancial : P::ssAutomatic;
    case TSvodGridKind::Custom:
        break;
    }
    return P::ssAutomatic;
}

void TSvodPresentation::ApplySortStyles(TGrid &ASG, TSvodGridKind Kind) {
    for (int c = 0; c < ASG.ColCount(); ++c) {
        const TSortStyle style = SortStyle(Kind, c);
        ASG.SetSortStyle(c, style);
        if (style == Platform::ssCustom)
            ASG.SetCustomCompare(c, &GridCells::TimeCustomCompare);
    }
}

// Each row is compared with its neighbour above, not with earlier groups, so equal values that are
// apart get separate bands. Texts A, A, B, A give yellow, yellow, white, yellow.
void TSvodPresentation::ShadeGroupRows(TGrid &ASG, int Col) {
    const int first = TSvodTotals::FirstDataRow(ASG);
    const int end = TSvodTotals::EndDataRow(ASG);
    bool yellow = true;
    for (int r = first; r < end; ++r) {
        // The first data row has no data row above it; without r > first it would be compared with
        // a caption and could start white.
        if (r > first && ASG.Cells(Col, r) != ASG.Cells(Col, r - 1))
            yellow = !yellow;
        ASG.SetRowColor(r, yellow ? GroupYellow() : QColor(Qt::white));
    }
}

void TSvodPresentation::AfterSort(TGrid &ASG, int SortedCol) {
    // The mask drops the top bit, so column 1 is recognised whether or not that bit is set:
    // 0x80000001 becomes 1.
    if ((SortedCol & 0x7FFFFFFF) == 1) {
        ShadeGroupRows(ASG, 1);
        return;
    }
    for (int r = TSvodTotals::FirstDataRow(ASG); r < TSvodTotals::EndDataRow(ASG); ++r)
        ASG.SetRowColor(r, Qt::white);
}

void TSvodPresentation::TotalsCheckBoxClick(TGrid &ASG, int Col, int Row, bool State,
                                            bool WriteTotal) {
    if (Row < ASG.FixedRows() && Col == 0)
        for (int r = TSvodTotals::FirstDataRow(ASG); r < TSvodTotals::EndDataRow(ASG); ++r)
            if (ASG.HasCheckBox(0, r))
                ASG.SetCheckBoxState(0, r, State);
    // Runs after the loop because the bars follow the check states, and also for a click on a
    // single data row.
    TSvodTotals::FillGraphColumn(ASG, 0, 3, 4, true, WriteTotal);
}

void TSvodPresentation::EndColumnSize(TGrid &ASG) {
    for (int r = 1; r < ASG.FixedRows(); ++r)
        ASG.AutoSizeRow(r);
}

} // namespace Korimo::Forms::SvodReport
