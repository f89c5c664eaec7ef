/*
 * Checks how grid cells turn numbers, amounts, seconds and byte counts into text and back, and
 * what is stored, drawn, summed and exported from them. The conversion tests compare a returned
 * text with a literal or with the general format routine. The grid tests each build a fresh grid,
 * run a routine on it and read back the cell text or the value object attached to the cell. Cells
 * are addressed column first, then row. A decimal count of -1 takes the count from the global
 * RoundCost, so tests that rely on that global set it through a guard.
 */
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/format.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Korimo::Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::TDrawCellMethod;
using Korimo::Types::TFloatCellValue;
using Korimo::Types::TIntCellValue;
using Rtl::Currency;

namespace {

// Sets the global rounding for one test and puts the old value back in the destructor, so a failed
// ASSERT that leaves the test early restores it too. The initializer must read the global before
// the body overwrites it. Copies would restore the value twice, so keep it a plain local.
struct RoundCostScope {
    explicit RoundCostScope(int v) : old(Korimo::RoundCost) { Korimo::RoundCost = v; }
    ~RoundCostScope() { Korimo::RoundCost = old; }
    int old;
};

// Parses with TryParse so that a bad literal shows up as a test failure naming the text. The
// failure does not stop the test; the caller then goes on with whatever c holds.
Currency Money(const char *text) {
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

} // namespace

// RoundCost is 2 here, which is why a count of -1 turns 1234.5 into "1234.50". Zero gives an empty
// text in each of the four conversions, not "0".
TEST(GridCells, CellTexts) {
    RoundCostScope rc(2);
    const QString nbsp(QChar(0x00A0));
    struct Case {
        QString got, expected;
    };
    // Groups of three digits are parted by a no-break space, and the sign does not count as a
    // digit: -999 stays whole. 9007199254740993 is one more than 2 to the 53rd, which a double
    // cannot hold, so the expected text is that of the rounded double. Hours are not wrapped at 24
    // or cut to 32 bits: 4294967295 seconds are 1193046 hours and 1695 seconds, that is 28:15.
    // 1800 bytes are 1.7578 KB, kept to four decimals, and show as "2".
    const Case cases[] = {
        {GridCells::IntToCell(0), ""},
        {GridCells::IntToCell(7), "7"},
        {GridCells::IntToCell(1234567), "1" + nbsp + "234" + nbsp + "567"},
        {GridCells::IntToCell(-1500), "-1" + nbsp + "500"},
        {GridCells::IntToCell(999), "999"},
        {GridCells::IntToCell(-999), "-999"},
        {GridCells::IntToCell(1000), "1" + nbsp + "000"},
        {GridCells::IntToCell(Q_INT64_C(9007199254740993)),
         Rtl::Fmt(QStringLiteral("%.0n"), 9007199254740993.0)},
        {GridCells::FloatToCell(Currency(), 2), ""},
        {GridCells::FloatToCell(Money("1234.5"), -1), "1234.50"},
        {GridCells::FloatToCell(Money("1234.5"), 4), "1234.5000"},
        {GridCells::FloatToCell(Money("-3.1416"), 2), "-3.14"},
        {GridCells::FloatToCell(Money("12.5"), 0), "13"},
        {GridCells::FloatToCell(Money("-12.5"), 0), "-13"},
        {GridCells::FloatToCell(Money("0.0001"), 4), "0.0001"},
        {GridCells::FloatToCell(Money("2.5"), 6), "2.500000"},
        {GridCells::SecToCell(0), ""},
        {GridCells::SecToCell(59), "0:00:59"},
        {GridCells::SecToCell(3725), "1:02:05"},
        {GridCells::SecToCell(90000), "25:00:00"},
        {GridCells::SecToCell(36000), "10:00:00"},
        {GridCells::SecToCell(4294967295u), "1193046:28:15"},
        {GridCells::SecToCell(Q_UINT64_C(4294967296)), "1193046:28:16"},
        // Bytes as kilobytes of no decimals: halves away from zero.
        {GridCells::KbToCell(0), ""},
        {GridCells::KbToCell(1023), "1"},
        {GridCells::KbToCell(1800), "2"},
        {GridCells::KbToCell(2560), "3"},
        {GridCells::KbToCell(3584), "4"},
        {GridCells::KbToCell(Q_INT64_C(6442450943)), "6291456"},
        {GridCells::BytesToKb(1800).ToString(), "1.7578"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// The amounts are raw units of 1/10000, so 5000 is 0.5 and 25000 is 2.5. They include exact halves
// and their neighbours, where two rounding rules would part: at no decimals 4999 lies just below a
// half and 5001 just above.
TEST(GridCells, CellTextsLayNumbersOutAsTheGeneralFormats) {
    // The quick layouts give what the format routine gives.
    const qint64 raws[] = {1,      4999,     5000,     5001,      15000,           25000,
                           -5000,  -15000,   -49,      -50,       99995,           123456789,
                           -123456789, 999999999999, Q_INT64_C(99999999999999995),
                           Q_INT64_C(922337203685477580)};
    // Zero to six decimals cover both rounding away stored digits and padding past the four that
    // an amount holds.
    for (const qint64 raw : raws)
        for (int digits = 0; digits <= 6; ++digits) {
            const Currency v = Currency::FromRaw(raw);
            EXPECT_EQ(GridCells::FloatToCell(v, digits),
                      Rtl::Fmt(QStringLiteral("%.*f"), digits, v))
                << raw << " " << digits;
        }
    // Near the edges of the quick layout: every decimal count, the largest amounts it lays out.
    const qint64 edges[] = {1,
                            -1,
                            9999,
                            10000,
                            10001,
                            -99999,
                            100000,
                            Q_INT64_C(99999999999999999),
                            -Q_INT64_C(99999999999999999),
                            Q_INT64_C(100000000000000000)};
    // Counts go up to 18, far past the four stored decimals, so the tail must be filled with
    // zeros. The values around 10000 sit where the whole part goes from 0 to 1: 9999 is 0.9999 and
    // 10001 is 1.0001.
    for (const qint64 raw : edges)
        for (int digits = 0; digits <= 18; ++digits) {
            const Currency v = Currency::FromRaw(raw);
            EXPECT_EQ(GridCells::FloatToCell(v, digits),
                      Rtl::Fmt(QStringLiteral("%.*f"), digits, v))
                << raw << " " << digits;
        }
    const qint64 ints[] = {1, -1, 999, 1000, -1000, 65536, 1234567890, -98765432109876};
    // These counts all fit a double exactly, so the conversion for the format routine loses
    // nothing and the two texts must agree to the last digit.
    for (const qint64 i : ints)
        EXPECT_EQ(GridCells::IntToCell(i), Rtl::Fmt(QStringLiteral("%.0n"), double(i))) << i;
}

// Two parts are read as minutes and seconds, three as hours, minutes and seconds. So "12:00" is 12
// * 60 = 720 seconds, not twelve hours, and "100:00:01" is 360001.
TEST(GridCells, CellToSecReadsShortAndLongForms) {
    struct Case {
        const char *text;
        quint32 seconds;
    };
    const Case cases[] = {{"02:05", 125},
                          {"1:02:05", 3725},
                          {"12:00", 720},
                          {"25:00:00", 90000},
                          {"100:00:01", 360001}};
    for (const Case &c : cases)
        EXPECT_EQ(GridCells::CellToSec(QString::fromLatin1(c.text)), c.seconds) << c.text;
    // "102:05" is refused although "100:00:01" is read: a long first part is accepted only when
    // the seconds are there as a third part. The empty text is an error here, even though
    // SecToCell writes zero as an empty text.
    for (const char *bad : {"102:05", "", "1:2", "ab:cd:ef", "abcde"}) {
        // A plain EXPECT_THROW would not give access to the message, so the call is wrapped by
        // hand and ADD_FAILURE marks the case where nothing was thrown.
        try {
            GridCells::CellToSec(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const TxException &e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_TRUE(m.contains(QStringLiteral("{C1CD6F19-4B66-46C9-B5AF-BA9074023200}")))
                << bad;
            // The offending text must be quoted in the message, also when it is empty, where the
            // message holds a bare pair of quotes.
            EXPECT_TRUE(m.contains(QStringLiteral("\"%1\": ").arg(QString::fromLatin1(bad))))
                << m.toStdString();
        }
    }
    // The loop has already shown that this text throws. Here the message must also carry a second
    // identifier and the Russian reason, next to the identifier checked above.
    try {
        GridCells::CellToSec(QStringLiteral("102:05"));
    } catch (const TxException &e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains(QStringLiteral("{B9D1FDD7-B13E-4E0C-B1F9-3608A6CB8459}")));
        EXPECT_TRUE(m.contains(QStringLiteral("нераспознанное значение времени")));
    }
}

// Times are compared by their seconds, not as strings: as strings "9:00:00" would come after
// "10:00:00". Short and long forms mix, so "59:59" is 3599 against 3600, and "00:05" equals
// "0:00:05".
TEST(GridCells, Comparisons) {
    EXPECT_EQ(GridCells::IntCustomCompare(2, 1), 1);
    EXPECT_EQ(GridCells::IntCustomCompare(1, 2), -1);
    EXPECT_EQ(GridCells::IntCustomCompare(3, 3), 0);
    EXPECT_EQ(GridCells::TimeCustomCompare(QStringLiteral("9:00:00"), QStringLiteral("10:00:00")),
              -1);
    EXPECT_EQ(GridCells::TimeCustomCompare(QStringLiteral("59:59"), QStringLiteral("1:00:00")), -1);
    EXPECT_EQ(GridCells::TimeCustomCompare(QStringLiteral("00:05"), QStringLiteral("0:00:05")), 0);
}

// Counts and seconds share one kind of value object and amounts have their own. The number is kept
// next to the text, so what the cell shows may be rounded or blank while the value stays exact.
TEST(GridCells, SettersAttachOneValueObjectOfTheCellsKind) {
    RoundCostScope rc(2);
    Platform::TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(3);
    GridCells::SetIntValue(g, 1, 1, 1500);
    // The raw pointer is kept to compare identities after the second setter. The grid side still
    // holds the object, so the test must not delete it.
    auto *first = dynamic_cast<TIntCellValue *>(g.Objects(1, 1));
    ASSERT_NE(first, nullptr);
    GridCells::SetSecValue(g, 1, 1, 65);
    EXPECT_EQ(g.Objects(1, 1), first); // reused, not replaced
    EXPECT_EQ(first->Value, 65);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("0:01:05"));
    // Counts and seconds past the 32-bit range keep their value and text.
    const qint64 big = Q_INT64_C(6442450943);
    GridCells::SetIntValue(g, 1, 2, big);
    EXPECT_EQ(dynamic_cast<TIntCellValue *>(g.Objects(1, 2))->Value, big);
    EXPECT_EQ(g.Cells(1, 2), GridCells::IntToCell(big));
    // 6442450943 seconds are 1789569 hours and 2543 seconds, that is 42:23. A 32-bit value would
    // have lost the upper part.
    GridCells::SetSecValue(g, 1, 1, big);
    EXPECT_EQ(dynamic_cast<TIntCellValue *>(g.Objects(1, 1))->Value, big);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("1789569:42:23"));
    // A zero amount leaves the text blank but still attaches a value object, so a blank cell is
    // not the same as a cell without a value.
    GridCells::SetFloatValue(g, 2, 1, Money("0"));
    EXPECT_EQ(g.Cells(2, 1), QString());
    ASSERT_NE(dynamic_cast<TFloatCellValue *>(g.Objects(2, 1)), nullptr);
    // The count of -1 takes the two decimals of RoundCost. Only the text is rounded to 7.13; the
    // object must keep 7.126.
    GridCells::SetFloatValue(g, 2, 1, Money("7.126"), -1);
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("7.13"));
    EXPECT_EQ(dynamic_cast<TFloatCellValue *>(g.Objects(2, 1))->Value, Money("7.126"));
}

// The largest value among the data rows becomes 100 percent and the others are scaled to it.
// Counts and amounts may be mixed in one column.
TEST(GridCells, FillPercentValuesOverDataRowsOnly) {
    Platform::TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(6); // fixed row, four data rows, footer
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    GridCells::SetIntValue(g, 1, 1, 50);
    GridCells::SetFloatValue(g, 1, 2, Money("200"));
    GridCells::SetIntValue(g, 1, 3, -10);
    GridCells::SetIntValue(g, 1, 4, 1);
    GridCells::SetIntValue(g, 1, 5, 1000); // footer: not part of the maximum
    GridCells::FillPercentValues(g, 1);
    // Reads through the common base type, so it works for both kinds of value. The cast result is
    // used unchecked: call it only for rows where a setter has attached an object.
    auto pct = [&](int r) {
        return int(dynamic_cast<Korimo::Types::TCommonCellValue *>(g.Objects(1, r))->GraphPercent);
    };
    // The maximum is 200, so 50 gives 25. If the footer's 1000 were counted, this row would give 5
    // and the next one 20. A negative value is held at 0.
    EXPECT_EQ(pct(1), 25);
    EXPECT_EQ(pct(2), 100);
    EXPECT_EQ(pct(3), 0);
    EXPECT_EQ(pct(4), 0); // 0.5 rounds to even
    EXPECT_EQ(pct(5), 0);

    // All values zero or negative: the bars stay as they were.
    Platform::TAdvStringGrid z;
    z.SetColCount(2);
    z.SetRowCount(3);
    z.SetFixedRows(1);
    z.SetFixedFooters(0);
    GridCells::SetIntValue(z, 1, 1, -5);
    GridCells::SetIntValue(z, 1, 2, 0);
    // A percentage that is neither 0 nor 100 is planted, so that leaving it alone can be told from
    // resetting it.
    dynamic_cast<TIntCellValue *>(z.Objects(1, 1))->GraphPercent = 40;
    GridCells::FillPercentValues(z, 1);
    EXPECT_EQ(dynamic_cast<TIntCellValue *>(z.Objects(1, 1))->GraphPercent, 40);
}

// The expected bars are built from two corner points, which QRect takes as inclusive. At 100
// percent the bar covers columns 12 to 109 and at 50 percent 12 to 59. One percent still gets
// three columns, 12 to 14. Zero percent and the digits-only method give the null rectangle.
TEST(GridCells, GraphBarGeometry) {
    const QRect r(10, 20, 104, 20); // right edge 114, bottom edge 40 (exclusive)
    struct Case {
        int p;
        TDrawCellMethod m;
        QRect bar;
    };
    const Case cases[] = {
        {0, TDrawCellMethod::dcmWideGraph, QRect()},
        {50, TDrawCellMethod::dcmOnlyDigits, QRect()},
        {50, TDrawCellMethod::dcmWideGraph, QRect(QPoint(12, 23), QPoint(59, 36))},
        {100, TDrawCellMethod::dcmOnlyGraph, QRect(QPoint(12, 23), QPoint(109, 36))},
        {1, TDrawCellMethod::dcmTightGraph, QRect(QPoint(12, 36), QPoint(14, 38))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridCells::GraphBarRect(r, c.p, c.m), c.bar) << c.p;
}

// Row 1 has a value object with a full bar, row 2 only text. The same call on both must put the
// bar colour in the middle of the cell for row 1 alone.
TEST(GridCells, DrawCellWithGraphPaintsTheBarOnlyForValueCells) {
    Platform::TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetFixedFooters(0);
    GridCells::SetIntValue(g, 1, 1, 10);
    dynamic_cast<TIntCellValue *>(g.Objects(1, 1))->GraphPercent = 100;
    g.SetCells(1, 2, QStringLiteral("text"));
    QImage img(120, 30, QImage::Format_RGB32);
    for (int row : {1, 2}) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setBrush(QColor(Qt::white));
        GridCells::DrawCellWithGraph(g, p, 1, row, QRect(0, 0, 120, 30), {},
                                     TDrawCellMethod::dcmOnlyGraph);
        // The painter has to finish before the image is read, and before the next pass fills it
        // again.
        p.end();
        const QColor mid = img.pixelColor(60, 15);
        EXPECT_EQ(mid == GridCells::GraphColor(), row == 1) << row;
    }
}

// Fields are parted by semicolons and rows end in CRLF. A plain number gets a decimal comma, while
// "1.2.3" is no number and stays as it is. A field holding a semicolon, a quote or a line break is
// quoted, with inner quotes doubled. The bytes are in the ANSI code page, hence the decoding.
TEST(GridCells, CsvExport) {
    Platform::TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetCells(0, 0, QStringLiteral("Номер"));
    g.SetCells(1, 0, QStringLiteral("12.5"));
    g.SetCells(2, 0, QStringLiteral("1.2.3"));
    g.SetCells(0, 1, QStringLiteral("a;b"));
    g.SetCells(1, 1, QStringLiteral("say \"hi\""));
    g.SetCells(2, 1, QStringLiteral("two\r\nlines"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    GridCells::ExportAsgToCsv(g, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        Platform::CodePage::DecodeAnsi(f.readAll()),
        QStringLiteral("Номер;12,5;1.2.3\r\n\"a;b\";\"say \"\"hi\"\"\";\"two\r\nlines\"\r\n"));
    // The folder is not created on demand: a path that cannot be opened ends in an exception.
    EXPECT_THROW(GridCells::ExportAsgToCsv(g, dir.filePath(QStringLiteral("no/such/dir.csv"))),
                 TxException);
}

// Row 0 is fixed, rows 1 to 3 hold data and row 4 is the footer. The steps build on each other, so
// their order matters: the sum relies on the negative cell being blanked first.
TEST(GridCells, ColumnRoutines) {
    RoundCostScope rc(2);
    Platform::TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(5);
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    g.SetCells(1, 1, QStringLiteral("-3.5"));
    g.SetCells(1, 2, QStringLiteral("2,25"));
    g.SetCells(1, 3, QStringLiteral("x"));
    // The negative number becomes an empty text, and "2,25" is read with its comma and written
    // back with a point.
    GridCells::SetNullIfMinusToAsgColumn(g, 1);
    EXPECT_EQ(g.Cells(1, 1), QString());
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("2.25"));
    // The blank cell and the "x" add nothing, so the footer receives just 2.25.
    GridCells::SetSummToAsgColumn(g, 1);
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("2.25"));
    GridCells::AppendTextBefore(g, 1, QStringLiteral("   "));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("   2.25")); // footer included
    // Takes away the three characters that were put in front, which brings the old text back.
    GridCells::DeleteTextBefore(g, 1, 3);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("2.25"));
    g.AddCheckBox(0, 1, true);
    g.AddCheckBox(0, 2, false);
    g.AddCheckBox(0, 4, true);
    g.AddCheckBox(0, 0, true); // fixed row: not counted
    // Rows 1 and 4 are counted, so the footer does count; row 2 is unchecked.
    EXPECT_EQ(GridCells::CheckedCount(g, 0), 2);
    g.SetCells(0, 2, QStringLiteral("<%version%>"));
    g.SetCells(1, 2, QStringLiteral("<%version%>"));
    GridCells::FillASGCell(g, QStringLiteral("<%version%>"), QStringLiteral("1.0"));
    EXPECT_EQ(g.Cells(0, 2), QStringLiteral("1.0"));
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("<%version%>")); // only the first in the row
}

// The layout is JSON. In a cell entry "c" is the column and "r" the row, and the trailing space of
// the text must survive.
TEST(GridCells, LayoutFromStreamSetsFixedParts) {
    QBuffer b;
    b.setData(R"({"headerLength": 518, "fixedRows": 1, "fixedCols": 0, "fixedFooters": 1,
                 "rowCount": 4, "colCount": 2, "cells": [{"c": 1, "r": 3, "text": "ИТОГО: "}]})");
    // The data has to be set before this: QBuffer ignores setData once it is open.
    b.open(QIODevice::ReadOnly);
    Platform::TAdvStringGrid g;
    GridCells::LoadAsgFromStream(g, b);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.FixedFooters(), 1);
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("ИТОГО: "));
}
