// The totals tables, the per-phone lists and the chart series, from summaries made by hand.

#include "analysis/phonesvodcollection.h"
#include "forms/gridcells.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodchartpages.h"
#include "reports/svodcharts.h"
#include "reports/svodgrids.h"
#include "reports/svodpresentation.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "reports/svodtotals.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Korimo::Classes::CalcPhoneSvod::TPhoneSvod;
using Korimo::Classes::CalcPhoneSvod::TPhoneSvodCollection;
using Korimo::Classes::CalcPhoneSvod::TSvodDayCost;
using Korimo::Classes::Common::GridCells;
using Korimo::Forms::SvodReport::TOTAL_ROW;
using Korimo::Forms::SvodReport::TSvodChartPages;
using Korimo::Forms::SvodReport::TSvodCharts;
using Korimo::Forms::SvodReport::TSvodGridKind;
using Korimo::Forms::SvodReport::TSvodPresentation;
using Korimo::Forms::SvodReport::TSvodReport;
using Korimo::Forms::SvodReport::TSvodTablePages;
using Korimo::Forms::SvodReport::TSvodTotals;
using Korimo::Types::TDoubleClass;
using Korimo::Types::TNameCountCostClass;
using Platform::TAdvStringGrid;
using Rtl::Currency;

// Whole units, unlike FromRaw, which counts ten-thousandths: raw 25000 is 2.5.
Currency Rub(qint64 units) {
    return Currency::FromUnits(units);
}

// Adds a summary the test can go on filling. The reference is taken before Add, which is handed
// the pointer itself; the summary lives on the heap, so the reference holds as long as the
// collection keeps it.
TPhoneSvod &AddSvod(TPhoneSvodCollection &svods, const QString &phone, const QString &name = {}) {
    auto s = std::make_unique<TPhoneSvod>(phone);
    s->PhoneNum = phone;
    s->SetPhoneNumAsInReestr(phone);
    s->SetSotrudName(name);
    TPhoneSvod &ref = *s;
    svods.Add(s);
    return ref;
}

// Operator rows with the given costs: rows 2.. in the grid's order.
TAdvStringGrid &OperTable(TAdvStringGrid &g, const QList<qint64> &costs) {
    // The operators are put into a total of their own, numbered from 1 in the order of the costs
    // given, with a count of 1 each. The grid is prepared before it is filled.
    TPhoneSvod total(QStringLiteral("TOTAL"));
    int n = 0;
    for (qint64 c : costs)
        total.OperAndReg.Add(QStringLiteral("Оператор %1").arg(++n),
                             TNameCountCostClass{1, {}, Rub(c)});
    TSvodTotals::PrepareOperAndRegGrid(g);
    TSvodTotals::FillOperAndRegTable(g, TOTAL_ROW, total);
    return g;
}

// Checks the bars, the row numbers and the footer after the fill has sorted the operators, then
// refills the bar column by hand for the cases with nothing to measure against.
TEST(SvodTotals, OperatorBarsAreRelativeToTheLargest) {
    struct TCase {
        QList<qint64> Costs;
        QStringList Bars; // after the sort by cost, descending
    };
    // A bar is the whole percent of the largest cost plus 1, with the largest at 100 and a zero
    // cost at 0: 50 of 100 gives 51, and 1 of 3 gives 33 plus 1, so 34.
    const TCase cases[] = {
        {{40}, {QStringLiteral("100")}},
        {{50, 100, 0}, {QStringLiteral("100"), QStringLiteral("51"), QStringLiteral("0")}},
        {{1, 3}, {QStringLiteral("100"), QStringLiteral("34")}},
    };
    for (const TCase &c : cases) {
        TAdvStringGrid g;
        OperTable(g, c.Costs);
        // Two caption rows, a row per operator and the footer.
        ASSERT_EQ(g.RowCount(), int(c.Costs.size()) + 3);
        qint64 sum = 0;
        for (int i = 0; i < c.Bars.size(); ++i) {
            EXPECT_EQ(g.Cells(4, 2 + i), c.Bars[i]) << i;
            // The numbers run down the sorted rows, so they give the place by cost and not the
            // order of adding.
            EXPECT_EQ(g.Cells(0, 2 + i), QString::number(i + 1));
            EXPECT_TRUE(g.GetCheckBoxState(0, 2 + i));
            EXPECT_TRUE(g.HasProgress(4, 2 + i));
            // The costs are in the order given while the rows are sorted. That doesn't matter, as
            // only their sum is compared, with the footer.
            sum += c.Costs[i];
        }
        const int footer = g.RowCount() - 1;
        EXPECT_EQ(g.Cells(1, footer), QStringLiteral("ИТОГО: "));
        EXPECT_EQ(g.Cells(3, footer), GridCells::FloatToCell(Rub(sum)));
    }
    // Unchecking every row: all bars 0 and the footer empty.
    TAdvStringGrid g;
    OperTable(g, {10, 20});
    for (int r = 2; r < 4; ++r)
        g.SetCheckBoxState(0, r, false);
    // The columns passed are the check boxes (0), the costs (3) and the bars (4). With no row
    // checked there is no largest cost to divide by, and the bars must still come out as 0.
    TSvodTotals::FillGraphColumn(g, 0, 3, 4, true, true);
    EXPECT_EQ(g.Cells(4, 2), QStringLiteral("0"));
    EXPECT_EQ(g.Cells(4, 3), QStringLiteral("0"));
    // Two operators take rows 2 and 3, so row 4 is the footer. It is emptied and doesn't show a
    // zero.
    EXPECT_EQ(g.Cells(3, 4), QString());
    // Percent of the sum, the sum zero.
    g.SetCheckBoxState(0, 2, true);
    // Row 2 is now the only checked row. Emptying its cost makes the sum of the checked rows zero,
    // so a plain percent would divide by zero.
    g.SetCells(3, 2, QString());
    TSvodTotals::FillGraphColumn(g, 0, 3, 4, false, false);
    EXPECT_EQ(g.Cells(4, 2), QStringLiteral("0"));
}

// Two phones share both services, one of them written in different letter case, and the total
// carries a large entry that would be easy to notice in the sums.
TEST(SvodTotals, ServicesAreSummedOverPhonesWithoutRegardToCase) {
    TPhoneSvodCollection svods;
    TPhoneSvod &a = AddSvod(svods, QStringLiteral("9160000001"));
    a.Services.Add(QStringLiteral("ABON_PLATA"), TDoubleClass{Rub(100)});
    a.Services.Add(QStringLiteral("Исходящий"), TDoubleClass{Rub(2)});
    TPhoneSvod &b = AddSvod(svods, QStringLiteral("9160000002"));
    b.Services.Add(QStringLiteral("ABON_PLATA"), TDoubleClass{Rub(50)});
    b.Services.Add(QStringLiteral("ИСХОДЯЩИЙ"), TDoubleClass{Rub(3)});
    // The total's entries are not counted.
    AddSvod(svods, QStringLiteral("TOTAL"))
        .Services.Add(QStringLiteral("ABON_PLATA"), TDoubleClass{Rub(1000)});
    TAdvStringGrid g;
    TSvodTotals::PrepareServicesSummaryGrid(g);
    TSvodTotals::FillServicesSummaryTable(g, svods);
    // Two caption rows, two services and the footer: the two spellings of the outgoing service
    // make one row.
    ASSERT_EQ(g.RowCount(), 5);
    // The key ABON_PLATA is shown under a readable name, while an ordinary service keeps its own
    // text.
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("Абон.плата"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2"));
    // 100 and 50 from the phones; with the total's entry it would be 1150.
    EXPECT_EQ(g.Cells(3, 2), GridCells::FloatToCell(Rub(150)));
    // The text of the first phone stands for both spellings, and the costs 2 and 3 add up to 5.
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("Исходящий"));
    EXPECT_EQ(g.Cells(3, 3), GridCells::FloatToCell(Rub(5)));
    EXPECT_EQ(g.Cells(4, 3), QStringLiteral("4")); // 5 of 150: 3 plus 1
    EXPECT_EQ(g.Cells(1, 4), QString());           // no footer total
    EXPECT_EQ(g.Cells(3, 4), QString());
}

// Repeated entries of a phone become one row with their count, the number that cost something and
// the sum. The keys are sorted within each phone, and the row colour changes from phone to phone.
TEST(SvodTotals, PerPhoneListsOrderKeysAndBandThePhones) {
    TPhoneSvodCollection svods;
    TPhoneSvod &a = AddSvod(svods, QStringLiteral("9160000001"), QStringLiteral("Иванов"));
    a.SetTabelNum(QStringLiteral("101"));
    // Costs 0, 1 and 2: three entries, two of them paid, 3 in all.
    for (int i = 0; i < 3; ++i)
        a.Services.Add(QStringLiteral("Исходящий"), TDoubleClass{Rub(i)});
    // Added last but listed first, as the keys are sorted within the phone. A service with no cost
    // still gets its row.
    a.Services.Add(QStringLiteral("Входящий"), TDoubleClass{Rub(0)});
    TPhoneSvod &b = AddSvod(svods, QStringLiteral("9160000002"));
    b.ShortNumbers.Add(QStringLiteral("0611"), TDoubleClass{Rub(1)});
    b.Services.Add(QStringLiteral("SMS"), TDoubleClass{Rub(1)});
    AddSvod(svods, QStringLiteral("TOTAL"));

    TAdvStringGrid g;
    TSvodTotals::PrepareServicesByPhone2Grid(g, 2);
    TSvodTotals::FillServicesByPhone2Table(g, svods);
    ASSERT_EQ(g.RowCount(), 6); // two caption rows, three rows, the footer
    const QStringList keys = {g.Cells(4, 2), g.Cells(4, 3), g.Cells(4, 4)};
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Входящий"), QStringLiteral("Исходящий"),
                                 QStringLiteral("SMS")}));
    // The row number runs on across phones and doesn't start again at the second one.
    EXPECT_EQ(g.Cells(0, 4), QStringLiteral("3"));
    EXPECT_EQ(g.Cells(3, 3), QStringLiteral("101"));
    EXPECT_EQ(g.Cells(5, 3), QStringLiteral("3"));
    EXPECT_EQ(g.Cells(6, 3), QStringLiteral("2")); // one of the three cost nothing
    EXPECT_EQ(g.Cells(7, 3), GridCells::FloatToCell(Rub(3)));
    // The colour belongs to the phone and not to the row: both rows of the first phone are yellow,
    // and the only row of the second is white.
    EXPECT_EQ(g.RowColor(2), TSvodPresentation::GroupYellow());
    EXPECT_EQ(g.RowColor(3), TSvodPresentation::GroupYellow());
    EXPECT_EQ(g.RowColor(4), QColor(Qt::white));

    TAdvStringGrid s;
    TSvodTotals::PrepareShortNumbersGrid(s, 2);
    TSvodTotals::FillShortNumbersTable(s, svods);
    // Only the second phone has a short number. The first gets no row at all, which leaves two
    // captions, one row and the footer.
    ASSERT_EQ(s.RowCount(), 4);
    EXPECT_EQ(s.Cells(1, 2), QStringLiteral("9160000002"));
    EXPECT_EQ(s.Cells(4, 2), QStringLiteral("0611"));
    EXPECT_EQ(s.Cells(4, 1), QStringLiteral("Короткий/сервисный номер"));
}

// Covers the grouping of keys with few distinct texts and with many, because the grouping may look
// them up differently. The results must not depend on that, nor on the order or letter case of the
// entries.
TEST(SvodTotals, ListsSumEveryKeyOverInterleavedItemsCaseVariantsAndManyTexts) {
    TPhoneSvodCollection svods;
    // Few texts, met again after others and in other letter case.
    TPhoneSvod &a = AddSvod(svods, QStringLiteral("9160000001"));
    // By key this makes 0611 two entries, both paid, 1 + 2 = 3; 0890 two entries, one paid, 0 + 8
    // = 8; megaf two entries, one paid, 4 + 0 = 4.
    const struct {
        const char *Key;
        qint64 Cost;
    } items[] = {{"0611", 1}, {"0890", 0}, {"0611", 2}, {"megaf", 4}, {"0890", 8}, {"MEGAF", 0}};
    for (const auto &i : items) {
        a.ShortNumbers.Add(QString::fromLatin1(i.Key), TDoubleClass{Rub(i.Cost)});
        a.Services.Add(QString::fromLatin1(i.Key), TDoubleClass{Rub(i.Cost)});
    }
    // More texts than are searched one by one: twenty keys twice, a case variant last.
    TPhoneSvod &b = AddSvod(svods, QStringLiteral("9160000002"));
    // The first round costs k and the second nothing, so N19 has two entries, one paid, and costs
    // 19, while N00 has two entries and none paid.
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 20; ++k)
            b.ShortNumbers.Add(QStringLiteral("N%1").arg(k, 2, 10, QLatin1Char('0')),
                               TDoubleClass{Rub(round == 0 ? k : 0)});
    b.ShortNumbers.Add(QStringLiteral("bank"), TDoubleClass{Rub(5)});
    b.ShortNumbers.Add(QStringLiteral("n07"), TDoubleClass{Rub(100)});
    AddSvod(svods, QStringLiteral("TOTAL"));

    TAdvStringGrid g;
    TSvodTotals::PrepareShortNumbersGrid(g, 2);
    TSvodTotals::FillShortNumbersTable(g, svods);
    // Rows: key, count, paid, cost.
    const auto row = [&](int r) {
        // Column 1 is the phone, then come the key, the count, the paid count and the cost.
        return QStringList{g.Cells(1, r), g.Cells(4, r), g.Cells(5, r), g.Cells(6, r),
                           g.Cells(7, r)};
    };
    const auto cost = [](qint64 c) { return GridCells::FloatToCell(Rub(c)); };
    const QString pa = QStringLiteral("9160000001"), pb = QStringLiteral("9160000002");
    // Two captions, three keys of the first phone, 21 of the second and the footer. The 21 are the
    // twenty N keys and bank; n07 joins N07 and adds no row.
    ASSERT_EQ(g.RowCount(), 2 + 3 + 21 + 1);
    EXPECT_EQ(row(2), (QStringList{pa, "0611", "2", "2", cost(3)}));
    EXPECT_EQ(row(3), (QStringList{pa, "0890", "2", "1", cost(8)}));
    EXPECT_EQ(row(4), (QStringList{pa, "megaf", "2", "1", cost(4)}));
    // bank comes before N00 because the sort ignores letter case; by character code the capital N
    // would come first.
    EXPECT_EQ(row(5), (QStringList{pb, "bank", "1", "1", cost(5)}));
    // The zero goes through the grid's own conversion, so the test doesn't fix how a zero count is
    // written.
    EXPECT_EQ(row(6), (QStringList{pb, "N00", "2", GridCells::IntToCell(0), cost(0)}));
    // The N keys start at row 6, so N07 is seven rows below. Its 7 and 0 from the rounds and 100
    // from n07 give three entries, two paid, 107 in all.
    EXPECT_EQ(row(6 + 7), (QStringList{pb, "N07", "3", "2", cost(107)}));
    EXPECT_EQ(row(6 + 19), (QStringList{pb, "N19", "2", "1", cost(19)}));

    TAdvStringGrid s;
    TSvodTotals::PrepareServicesSummaryGrid(s);
    TSvodTotals::FillServicesSummaryTable(s, svods);
    // Only the first phone has services, so there are three rows besides the captions and the
    // footer. The second phone's short numbers don't come into this table.
    ASSERT_EQ(s.RowCount(), 3 + 3);
    // By cost, descending: the key keeps the text met first.
    EXPECT_EQ(s.Cells(1, 2), QStringLiteral("0890"));
    EXPECT_EQ(s.Cells(2, 2), QStringLiteral("2"));
    EXPECT_EQ(s.Cells(3, 2), cost(8));
    EXPECT_EQ(s.Cells(1, 3), QStringLiteral("megaf"));
    EXPECT_EQ(s.Cells(2, 3), QStringLiteral("2"));
    EXPECT_EQ(s.Cells(3, 3), cost(4));
    EXPECT_EQ(s.Cells(1, 4), QStringLiteral("0611"));
    EXPECT_EQ(s.Cells(3, 4), cost(3));
}

// Four phones in two departments and one without a department are rolled up into three summaries,
// which fill both the collection and the grid.
TEST(SvodTotals, DepartmentRollUpAndFooter) {
    TPhoneSvodCollection svods, deps;
    const struct {
        const char *Phone, *Dep, *Begin, *End;
        int Calls;
        qint64 Money;
    } phones[] = {{"1", "Продажи", "20260503", "20260510", 3, 10},
                  {"2", "", "20260501", "20260502", 1, 5},
                  {"3", "Продажи", "20260501", "20260520", 2, 7},
                  {"4", "Бухгалтерия", "20260505", "20260505", 4, 1}};
    for (const auto &p : phones) {
        TPhoneSvod &s = AddSvod(svods, QString::fromLatin1(p.Phone));
        s.SetDepartment(QString::fromUtf8(p.Dep));
        s.DateBegin = QString::fromLatin1(p.Begin);
        s.DateEnd = QString::fromLatin1(p.End);
        s.TotalCallsCount_Ref() = p.Calls;
        s.Sotrud_Total_Money_Ref() = Rub(p.Money);
        s.TotalMoney_only_calls_Ref() = Rub(p.Money);
        s.abon_plata_Ref() = Rub(1);
    }
    // The total has no department either, so if it were counted it would join the phones without
    // one and the footer would show five employees.
    AddSvod(svods, QStringLiteral("TOTAL")).PhoneNum = QStringLiteral("TOTAL");
    TAdvStringGrid g;
    TSvodTotals::PrepareDepartmentGrid(g);
    EXPECT_EQ(g.Cells(7, 1), QStringLiteral("Расход (по справочникам)"));
    EXPECT_EQ(g.Cells(7, 2), QStringLiteral("На сотрудников"));
    EXPECT_TRUE(g.HasCheckBox(0, 2));
    TSvodTotals::FillDepartmentTable(g, svods, deps);

    // The departments stand in the order they are first met, not by name: phone 1 brings the
    // first, phone 2 the one without a name, phone 4 the last.
    ASSERT_EQ(deps.Count(), 3);
    EXPECT_EQ(deps.Items(0)->Department(), QStringLiteral("Продажи"));
    EXPECT_EQ(deps.Items(1)->Department(), TSvodTotals::NoDepartment());
    EXPECT_EQ(deps.Items(1)->SvodID(), QStringLiteral("Без подразделения"));
    EXPECT_EQ(deps.Items(0)->SotrCount(), 2);
    // The period is the widest over the department's phones: here phone 3 has both the earliest
    // beginning, before phone 1's 3 May, and the latest end, after its 10 May.
    EXPECT_EQ(deps.Items(0)->DateBegin.Text(), QStringLiteral("20260501"));
    EXPECT_EQ(deps.Items(0)->DateEnd.Text(), QStringLiteral("20260520"));
    // This grid has three caption rows, so the departments start at row 3 and the footer is row 6.
    ASSERT_EQ(g.RowCount(), 3 + 3 + 1);
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("Продажи"));
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("2"));
    // Calls of phones 1 and 3: 3 + 2.
    EXPECT_EQ(g.Cells(3, 3), QStringLiteral("5"));
    // Money of the same two phones: 10 + 7.
    EXPECT_EQ(g.Cells(7, 3), GridCells::FloatToCell(Rub(17)));
    // The 17 spent on calls plus a subscription fee of 1 for each of the two phones.
    EXPECT_EQ(g.Cells(13, 3), GridCells::FloatToCell(Rub(19)));
    const int footer = 6;
    EXPECT_EQ(g.Cells(0, footer), QStringLiteral("4"));
    EXPECT_EQ(g.Cells(1, footer), QStringLiteral("ИТОГО:"));
    EXPECT_EQ(g.Cells(2, footer), QStringLiteral("4"));
    // The footer adds up all four phones: 3 + 1 + 2 + 4 calls, and for the money below 10 + 5 + 7
    // + 1 = 23.
    EXPECT_EQ(g.Cells(3, footer), QStringLiteral("10"));
    EXPECT_EQ(g.Cells(7, footer), GridCells::FloatToCell(Rub(23)));
    EXPECT_EQ(g.Cells(12, footer), GridCells::FloatToCell(Rub(4)));
    // 23 for calls and the four fees of 1.
    EXPECT_EQ(g.Cells(13, footer), GridCells::FloatToCell(Rub(27)));
    EXPECT_EQ(TSvodTotals::DepartmentToSvodID(QString()), QStringLiteral("Empty ID"));
}

// The simple report's phone rows for the chart: column 1 holds the phone.
TAdvStringGrid &Prostoy(TAdvStringGrid &g, const QStringList &phones) {
    // Three caption rows, the phones and a footer, so phone i stands in row 3 + i. The test below
    // relies on this when it hides a row by number.
    g.SetColCount(3);
    g.SetRowCount(3 + int(phones.size()) + 1);
    g.SetFixedRows(3);
    g.SetFixedFooters(1);
    for (int i = 0; i < phones.size(); ++i)
        g.SetCells(1, 3 + i, phones[i]);
    return g;
}

// The chart takes the choice and order of phones from the grid and the values from the summaries.
// Each part of the test changes one of these or a switch on the page and draws again.
TEST(SvodCharts, PhonesChartFollowsTheSimpleReportAndTheMeasure) {
    ASSERT_EQ(TSvodCharts::Measures().size(), 22);
    const QStringList items = TSvodCharts::MeasureListItems();
    // The list holds six more items than there are measures. Item 4 is an empty separator, so a
    // list row can't be used as an index into the measures.
    EXPECT_EQ(items.size(), 22 + 6);
    EXPECT_TRUE(items[4].isEmpty());
    EXPECT_EQ(items.last(), QStringLiteral("Затраты (с абон): на организацию"));

    // No database is needed: the summaries are put straight into the report's collection.
    TSvodReport report(nullptr, nullptr);
    TPhoneSvodCollection &svods = report.PhoneSvods();
    // The spaces around the name are there to be trimmed from the bar's label.
    TPhoneSvod &a = AddSvod(svods, QStringLiteral("9160000001"), QStringLiteral(" Иванов "));
    // 90 and 60 seconds make 150, or 2.5 minutes, which tests the rounding of a half.
    a.Total_Out_Sec_Ref() = 90;
    a.Total_Inp_Sec_Ref() = 60;
    a.TotalMoneyCalculated_with_abon_and_other_Ref() = Currency::FromRaw(25000);
    TPhoneSvod &b = AddSvod(svods, QStringLiteral("9160000002"));
    b.Total_Out_Sec_Ref() = 29;
    AddSvod(svods, QStringLiteral("9160000003")).Total_Out_Sec_Ref() = 0;
    TSvodTablePages tables(report, nullptr);
    // The order differs from that of the summaries, one number is written with punctuation, and
    // the last one has no summary. The punctuated number must still be found, and the unknown one
    // must give no bar.
    tables.EditSheet(TSvodGridKind::Prostoy, [](TAdvStringGrid &g) {
        Prostoy(g, {QStringLiteral("9160000003"), QStringLiteral("+7 916 000-00-02"),
                    QStringLiteral("9160000001"), QStringLiteral("нет такого")});
    });
    QTabWidget host;
    TSvodChartPages charts(report, tables, &host, nullptr);
    // The page's controls are reached by object name, so renaming one of them breaks the test at
    // the check below.
    auto *measures = host.findChild<QListWidget *>(QStringLiteral("lbGraphics"));
    auto *phoneLabels = host.findChild<QToolButton *>(QStringLiteral("bnPhoneOrAlias"));
    auto *hideZero = host.findChild<QToolButton *>(QStringLiteral("bnHideZeroByPhones"));
    auto *chartPtr = host.findChild<Platform::TBarChart *>(QStringLiteral("ChartByPhones"));
    ASSERT_TRUE(measures && phoneLabels && hideZero && chartPtr);
    const Platform::TBarChart &chart = *chartPtr;
    // Sets the page as a user would, then draws. An ASSERT inside the lambda leaves only the
    // lambda, so if an item isn't found the test goes on with the previous chart.
    const auto draw = [&](const QString &item, bool phones, bool zeroHidden) {
        const QList<QListWidgetItem *> found = measures->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        measures->setCurrentItem(found[0]);
        phoneLabels->setChecked(phones);
        hideZero->setChecked(zeroHidden);
        charts.CreateChartByPhones();
    };
    draw(QStringLiteral("Минуты: всего"), false, false);
    // Three of the four grid rows have a summary. Zero values are not hidden yet, so the phone
    // without any seconds has a bar too.
    ASSERT_EQ(chart.Count(), 3);
    EXPECT_EQ(chart.Label(0), QStringLiteral("9160000003"));
    EXPECT_EQ(chart.Label(1), QStringLiteral("9160000002")); // no name: the number
    EXPECT_EQ(chart.Label(2), QStringLiteral("Иванов"));
    EXPECT_EQ(chart.Value(1), 0.0); // 29 seconds round to no minute, but are not zero
    EXPECT_EQ(chart.Value(2), 3.0); // 2.5 minutes, half away from zero
    EXPECT_EQ(chart.Title(), QStringLiteral("Минуты: всего"));
    EXPECT_EQ(chart.BarColor(0), chart.SeriesColor());

    // Hide zero; a hidden row is left out; the long titles.
    tables.EditSheet(TSvodGridKind::Prostoy, [](TAdvStringGrid &g) { g.HideRow(4); });
    draw(QStringLiteral("Затраты (с абон): всего"), true, true);
    // 9160000003 has no cost and drops out as zero, 9160000002 is hidden in the grid and the
    // fourth row has no summary, which leaves one bar.
    ASSERT_EQ(chart.Count(), 1);
    EXPECT_EQ(chart.Label(0), QStringLiteral("9160000001"));
    // Money is rounded like the minutes: 2.5 becomes 3.
    EXPECT_EQ(chart.Value(0), 3.0);
    EXPECT_EQ(chart.Title(), QStringLiteral("Затраты (с абон.платой и проч.расходами): всего"));
    // A separator leaves the chart as it was; an unknown measure raises.
    measures->setCurrentRow(4);
    charts.CreateChartByPhones();
    EXPECT_EQ(chart.Count(), 1);
    // The list takes the new item as its last row, a text that matches no measure.
    new QListWidgetItem(QStringLiteral("Нечто"), measures);
    measures->setCurrentRow(measures->count() - 1);
    EXPECT_THROW(charts.CreateChartByPhones(), std::exception);
}

// The days are real dates, so the weekday in the label and the colour of the bar can be checked
// against the calendar: 1 May 2026 is a Friday.
TEST(SvodCharts, DayChartColoursWeekdaysAndWeekend) {
    // Five rows: one without a date, which gets no bar, and one with a date but no cost, which
    // depends on the switch passed to the fill.
    const QList<TSvodDayCost> days = {{QStringLiteral("20260501"), Currency::FromRaw(12345)},
                                      {QStringLiteral(""), Rub(99)},
                                      {QStringLiteral("20260502"), Rub(7)},
                                      {QStringLiteral("20260503"), Currency()},
                                      {QStringLiteral("20260504"), Rub(1)}};
    Platform::TBarChart chart;
    TSvodCharts::FillChartByDays(chart, days, false);
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.Label(0), QStringLiteral("01-05-2026 (пт)"));
    // The day chart keeps the fraction, whereas the chart by phones rounds to whole numbers.
    EXPECT_EQ(chart.Value(0), 1.2345);
    EXPECT_EQ(chart.BarColor(0), QColor(0, 0, 255));
    EXPECT_EQ(chart.Label(1), QStringLiteral("02-05-2026 (сб)"));
    EXPECT_EQ(chart.BarColor(1), QColor(255, 0, 0));
    EXPECT_EQ(chart.BarColor(2), QColor(255, 0, 0)); // Sunday
    EXPECT_EQ(chart.BarColor(3), QColor(0, 0, 255));
    EXPECT_EQ(chart.Title(), QStringLiteral("Расход всех телефонов по дням"));
    // With the switch on, 3 May goes because its cost is zero. The count of 3 also shows that a
    // second fill replaces the bars and doesn't add to them.
    TSvodCharts::FillChartByDays(chart, days, true);
    EXPECT_EQ(chart.Count(), 3);
    // Only undated rows: no bar.
    TSvodCharts::FillChartByDays(chart, {{QString(), Rub(5)}}, false);
    EXPECT_EQ(chart.Count(), 0);
}

} // namespace
