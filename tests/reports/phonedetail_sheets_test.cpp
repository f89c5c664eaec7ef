/*
 * Fills the phone-information and summary sheets from a TPhoneSvod and compares the resulting
 * cells by column and row. Each test sets figures on a summary, loads the sheet's layout into a
 * bare grid with LoadLayout and then runs FillPhoneInfoGrid or FillSvodGrid, so the layout has to
 * be in the grid before the fill. The client number passed to FillSvodGrid can change both the
 * cells and the summary itself.
 */
#include "analysis/phonesvod.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailreport.h"
#include "reports/phonedetailsheets.h"

#include <QTabWidget>

#include <gtest/gtest.h>

using Korimo::Classes::CalcPhoneSvod::TPhoneSvod;
using Korimo::Classes::Common::GridCells;
namespace PDF = Korimo::Forms::PhoneDetail;

namespace {

// A sheet grid with its layout (the sheets page registers the layouts).
void LoadLayout(Platform::TAdvStringGrid &g, const QString &name) {
    QTabWidget pages;
    PDF::TPhoneDetailReport report(nullptr, nullptr);
    const PDF::TPhoneDetailSheets registers(pages, report);
    GridCells::LoadASGFromResource(g, name);
}

// Column 1 of the rows of the phone-information sheet that hold limits and pay flags.
QStringList InfoValues(const Platform::TAdvStringGrid &g) {
    QStringList out;
    // Rows 15 and 16 are skipped: entries 0 to 5 of the list are rows 9 to 14, entries 6 to 9 are
    // rows 17 to 20.
    for (int r : {9, 10, 11, 12, 13, 14, 17, 18, 19, 20})
        out << g.Cells(1, r);
    return out;
}

} // namespace

TEST(PhoneDetailSheets, PhoneInformationByLimitType) {
    struct TCase {
        const char *Type;
        const char *Phone;
        QStringList Expected;
    };
    const QString n = QStringLiteral("Нет"), y = QStringLiteral("Да"),
                  u = QStringLiteral("Без лимита");
    // Every case fills the same figures, so the lists differ only through type and phone: T and F
    // put their limit in row 9, M takes the money limits and V the volumes in rows 10 to 14. The
    // all-phones case keeps the limit but leaves the pay flags empty.
    const TCase cases[] = {
        {"T", "916", {u, "", "", "", "", "", y, n, n, y}},
        {"F", "916", {"50", "", "", "", "", "", "", "", "", ""}},
        {"M", "916", {"", "10", u, "30", "40", "50", y, n, n, y}},
        {"V", "916", {"", "1", "2", "3", "4", "5", y, n, n, y}},
        {"N", "916", {"", "", "", "", "", "", "", "", n, y}},
        {"A", "916", {"", "", "", "", "", "", y, n, n, y}},
        {"T", "Все телефоны", {u, "", "", "", "", "", "", "", "", ""}},
    };
    for (const TCase &c : cases) {
        TPhoneSvod s(QStringLiteral("id"));
        s.PhoneNum = QString::fromUtf8(c.Phone);
        s.SetSotrudName(QStringLiteral("Иванов"));
        auto &L = s.Limits();
        L.limit_type = QString::fromLatin1(c.Type);
        L.limit_type_descript = QStringLiteral("вид ") + L.limit_type;
        // Negative limits, here -1 and -5 alike, are expected as the text for no limit: row 9 for
        // type T, row 11 for type M.
        L.limit_money_Total = -1;
        L.limit_money_Full = 50;
        L.limit_money_Local = 10;
        L.limit_money_MG = -5;
        L.limit_money_rouming = 30;
        L.limit_money_SMS = 40;
        L.limit_money_Internet = 50;
        L.limit_volume_Local = 1;
        L.limit_volume_MG = 2;
        L.limit_volume_rouming = 3;
        L.limit_volume_SMS = 4;
        L.limit_volume_Internet = 5;
        // Only these two flags are set, which gives the yes, no, no, yes of rows 17 to 20.
        L.call_to_sotrud_pay_org = true;
        L.other_plata_pay_org = true;
        Platform::TAdvStringGrid g;
        LoadLayout(g, PDF::PhoneInfoLayoutName());
        PDF::FillPhoneInfoGrid(g, s);
        EXPECT_EQ(g.Cells(1, 1), QString::fromUtf8(c.Phone)) << c.Type;
        EXPECT_EQ(g.Cells(1, 2), QStringLiteral("Иванов"));
        EXPECT_EQ(g.Cells(1, 8), QStringLiteral("вид ") + QString::fromLatin1(c.Type));
        EXPECT_EQ(InfoValues(g), c.Expected) << c.Type << " " << c.Phone;
    }
}

TEST(PhoneDetailSheets, SummarySheetFiguresAveragesAndPeriod) {
    TPhoneSvod s(QStringLiteral("id"));
    s.PhoneNum = QStringLiteral("9161111111");
    s.DateBegin = QStringLiteral("20260501");
    s.DateEnd = QStringLiteral("20260531");
    s.Internet_Inp_Bytes_Ref() = 1536;
    Platform::TAdvStringGrid g;
    LoadLayout(g, PDF::SvodLayoutName());
    PDF::FillSvodGrid(g, s, -1);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("c 01.05.2026 по 31.05.2026"));
    // The Latin and the Cyrillic letter look the same in an editor, so the character is pinned
    // apart from the literal above.
    EXPECT_EQ(g.Cells(0, 1).at(0), QLatin1Char('c')); // a Latin letter
    EXPECT_EQ(g.Cells(2, 4), QStringLiteral("9161111111"));
    // 1536 / 1024 is 1.5, so the expected 1 shows that the fraction of a kilobyte is dropped, not
    // rounded up.
    EXPECT_EQ(g.Cells(4, 21), QStringLiteral("1")); // 1536 bytes
    // No calls: the two counts read "0", the averages and the other figures are empty.
    EXPECT_EQ(g.Cells(0, 29), QStringLiteral("0"));
    EXPECT_EQ(g.Cells(1, 29), QStringLiteral("0"));
    for (int c = 2; c <= 5; ++c)
        EXPECT_EQ(g.Cells(c, 29), QString()) << c;
    EXPECT_EQ(g.Cells(1, 21), QString());
    EXPECT_EQ(g.Cells(0, 25), QString()); // "TotalMin" in both rows
    EXPECT_EQ(g.Cells(5, 33), QString());

    TPhoneSvod f(QStringLiteral("f"));
    f.Total_Inp_Sec_Ref() = 100;
    f.Total_Inp_Sec_Count_Ref() = 3;
    f.Total_Out_Sec_Ref() = 200;
    f.Total_Out_Sec_Count_Ref() = 2;
    // Differs from the count of 2 above so that each average shows its divisor: time uses 2 (200 /
    // 2 = 100 seconds), cost uses 3; with 2 the cost would read 5.
    f.Total_Out_Sec_Count_Payed_Ref() = 3;
    f.Total_Out_Sec_Money_Ref() = Rtl::Currency(10);
    f.Sotrud_Out_Sec_Ref() = 60;
    f.Sotrud_Inp_Sec_Ref() = 30;
    Platform::TAdvStringGrid h;
    LoadLayout(h, PDF::SvodLayoutName());
    PDF::FillSvodGrid(h, f, -1);
    EXPECT_EQ(h.Cells(0, 25), QStringLiteral("0:05:00"));
    EXPECT_EQ(h.Cells(5, 33), QStringLiteral("0:05:00"));
    EXPECT_EQ(h.Cells(2, 29), QStringLiteral("0:01:00")); // 300 div 5
    EXPECT_EQ(h.Cells(3, 29), QStringLiteral("0:00:33")); // 100 div 3
    EXPECT_EQ(h.Cells(4, 29), QStringLiteral("0:01:40")); // 200 div 2
    EXPECT_EQ(h.Cells(5, 29), QStringLiteral("3.3333"));  // 10 / 3
    // 60 + 30 = 90 seconds, both directions together; row 55 shows the outgoing 60 on its own and
    // then the sum again.
    EXPECT_EQ(h.Cells(1, 33), QStringLiteral("0:01:30"));
    EXPECT_EQ(h.Cells(1, 55), QStringLiteral("0:01:00"));
    EXPECT_EQ(h.Cells(5, 55), QStringLiteral("0:01:30"));
}

TEST(PhoneDetailSheets, Client213ShowsNoNegativeEmployeeShare) {
    for (int client : {213, -1}) {
        TPhoneSvod s(QStringLiteral("id"));
        s.na_sotrudnika_Ref() = Rtl::Currency(-5);
        s.na_sotrudnika_with_abon_and_other_Ref() = Rtl::Currency(-5);
        Platform::TAdvStringGrid g;
        LoadLayout(g, PDF::SvodLayoutName());
        PDF::FillSvodGrid(g, s, client);
        if (client == 213) {
            EXPECT_EQ(g.Cells(4, 8), QString());
            // For client 213 the fill writes the zeros back into the summary, so a caller that
            // reads the shares afterwards gets the changed values.
            EXPECT_EQ(s.na_sotrudnika_with_abon_and_other(), Rtl::Currency());
            EXPECT_EQ(s.na_sotrudnika(), Rtl::Currency());
        } else {
            EXPECT_EQ(g.Cells(4, 8), QStringLiteral("-5.0000"));
        }
    }
}
