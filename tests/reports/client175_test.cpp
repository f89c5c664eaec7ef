/*
 * Checks what client 175 gets in the exported workbook: three sheets in front, counts per
 * counterpart, shares of talk time in blocks of eight dates with a closing total, and a file name
 * made from alias and period. Two tests go the whole way through stored calls, summaries, window
 * and file. The last one feeds a TCustomer175 by hand and looks only at how it forms the blocks.
 */
#include "phonedetail_kit.h"

#include "core/settings.h"
#include "platform/excel/excelreader.h"
#include "reports/client175.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::TCustomer175;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Platform::TExcelReader;
using Platform::TSheetData;

namespace {

// 2026-05-01 to 05-08 make the first block, 05-09 starts the second.
std::vector<TCall> Calls175() {
    // Partner has calls of 60, 30 and 0 seconds, the other number one of 40. The messages carry a
    // 1 where calls carry seconds, and it must not get into Partner's 90 seconds of talk.
    return {
        {PhoneA, "20260501100000", Partner, 60, "O", "Исходящий телефонный", "CALL", "Зона 1", 1},
        {PhoneA, "20260508100000", Partner, 30, "O", "Исходящий телефонный", "CALL", "Зона 1", 1},
        {PhoneA, "20260508110000", Partner, 0, "I", "Входящий", "CALL", "Зона 1", 0},
        {PhoneA, "20260509120000", "9164444444", 40, "I", "Вх. телефонный", "CALL", "Зона 1", 0},
        {PhoneA, "20260509130000", Partner, 1, "O", "Исх. MMS", "SMS", "Зона 1", 1},
        {PhoneA, "20260509140000", Partner, 1, "I", "Вх. sms", "SMS", "Зона 1", 0},
    };
}

class TClient175Test : public TClientDetailTest {
protected:
    void SetUp() override {
        TClientDetailTest::SetUp();
        UseClient(175);
    }
    QTemporaryDir Out;
};

} // namespace

TEST_P(TClient175Test, SheetsComeFirstWithCountsBlocksAndFileName) {
    MakeDetail(Calls175());
    BuildSvods();
    Svod::TPhoneSvod *s = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_TRUE(s);
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                           QString(), false, s);
    // The variable is passed to the export and read again afterwards, because the export changes
    // it: the folder stays, the name any.xlsx is replaced.
    QString file = Out.filePath(QStringLiteral("any.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    EXPECT_EQ(QFileInfo(file).fileName(),
              s->PhoneAliasFromAnySprav() + QStringLiteral(" - 01.05.2026-09.05.2026.xlsx"));
    TExcelReader r(file);
    const QStringList names = r.SheetNames();
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"ДАТА и ВРЕМЯ", "По абонентам 2", "По 7 дней",
                                            "Информация о телефоне"}));
    EXPECT_EQ(r.ActiveSheet(), 1);

    const TSheetData abon = r.ReadSheet(QStringLiteral("По абонентам 2"));
    // Stays 0 when the number is not found. The titles take up the first two sheet rows, hence the
    // check for more than 2.
    int row = 0;
    for (const Platform::TSheetCell &c : abon.Cells)
        if (c.Col == 3 && c.Value.ToString() == QString::fromLatin1(Partner))
            row = c.Row;
    ASSERT_GT(row, 2);
    EXPECT_EQ(abon.Value(row, 2).ToString(), QStringLiteral("Партнер"));
    // b c d e, then f, then h i _ k, l m _ o, p q r s.
    const std::pair<int, double> expected[] = {{4, 3},  {5, 2},  {6, 1},  {7, 1},
                                               {10, 2}, {11, 2}, {14, 1}, {15, 0},
                                               {18, 0}, {19, 1}, {20, 1}, {21, 0}};
    // Partner's three calls are counted in column 4 and the two with talk time in column 5; the
    // messages have columns of their own further right.
    for (const auto &[col, v] : expected)
        EXPECT_DOUBLE_EQ(abon.Value(row, col).Number, v) << col;
    // Durations are stored as fractions of a day, so the cell holds 90 / 86400 and the product
    // gives the seconds back.
    EXPECT_NEAR(abon.Value(row, 8).Number * 86400, 90, 0.01);
    EXPECT_NEAR(abon.Value(row, 13).Number * 86400, 90, 0.01);

    const TSheetData seven = r.ReadSheet(QStringLiteral("По 7 дней"));
    EXPECT_EQ(seven.Value(2, 1).ToString(),
              QStringLiteral("I. За период с 01.05.2026 по 08.05.2026"));
    EXPECT_EQ(seven.Value(3, 2).ToString(), QStringLiteral("Партнер"));
    // Only Partner talked in these eight dates, so the share is the full 100. In the second block
    // Partner has messages only and is not listed.
    EXPECT_DOUBLE_EQ(seven.Value(3, 3).Number, 100);
    EXPECT_EQ(seven.Value(4, 1).ToString(),
              QStringLiteral("II. За период с 09.05.2026 по 09.05.2026"));
    // Without alias the number is listed.
    EXPECT_EQ(seven.Value(5, 2).ToString(), QStringLiteral("9164444444"));
    EXPECT_EQ(seven.Value(6, 1).ToString(),
              QStringLiteral("III. За общий период с 01.05.2026 по 09.05.2026"));
    EXPECT_EQ(seven.Cell(6, 1).Bold, true);
}

// A phone without calls in the period: the pages are written empty, the name needs no dates.
TEST_P(TClient175Test, EmptyReportExportsItsEmptyPages) {
    MakeDetail(Calls175());
    BuildSvods();
    Svod::TPhoneSvod *s = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_TRUE(s);
    // The file name takes its dates from the summary, so they are cleared here besides choosing a
    // period without calls.
    s->DateBegin = QString();
    s->DateEnd = QString();
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA),
                           QStringLiteral("20250101"), QStringLiteral("20250102"), false, s);
    QString file = Out.filePath(QStringLiteral("any.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    EXPECT_EQ(QFileInfo(file).fileName(), s->PhoneAliasFromAnySprav() + QStringLiteral(".xlsx"));
    TExcelReader r(file);
    EXPECT_EQ(r.SheetNames().mid(0, 3),
              (QStringList{"ДАТА и ВРЕМЯ", "По абонентам 2", "По 7 дней"}));
    // The title row is all the sheet holds.
    EXPECT_EQ(r.ReadSheet(1).LastRow, 1);
}

TEST(TClient175Blocks, EightDatesInABlockAndRomanNumbers) {
    TCustomer175 c;
    // The stamp is the date followed by the time, 20260501120000 for day 1. It is widened before
    // the multiplication because the product does not fit an int. Day 9 has no alias and another
    // number.
    for (int day = 1; day <= 9; ++day)
        c.AddToGroups(qint64(20260500 + day) * 1000000 + 120000, "t", day == 9 ? "" : "A",
                      day == 9 ? "9160000009" : "9160000001", "телефон", "CALL", 'O', 10, QColor());
    const auto blocks = c.SevenDayBlocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].Title(), QStringLiteral("I. За период с 01.05.2026 по 08.05.2026"));
    EXPECT_EQ(blocks[1].Rows.at(0).Name, QStringLiteral("9160000009"));
    EXPECT_TRUE(blocks[2].Total);
    EXPECT_EQ(blocks[2].Rows.size(), 2);
    // Eight calls of 10 seconds out of nine: 80 / 90 * 100 = 800 / 9, about 88.89.
    EXPECT_NEAR(blocks[2].Rows[0].Share, 800.0 / 9, 1e-9);
}

TARVEXA_BACKENDS(TClient175Test);
