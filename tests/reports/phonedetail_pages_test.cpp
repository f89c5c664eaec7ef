// The full call lists, the phone sheets and the search box as pages over the report, without
// the call-detail window; and the lists as the window shows them when zero costs are hidden.

#include "phonedetail_kit.h"

#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace PhoneDetailKit;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::PhoneDetail::TPhoneDetailFind;
using Korimo::Forms::PhoneDetail::TPhoneDetailFullList;
using Korimo::Forms::PhoneDetail::TPhoneDetailReport;
using Korimo::Forms::PhoneDetail::TPhoneDetailSheets;

namespace {

QStringList Row(const Platform::TAdvStringGrid &g, int row, int from, int count) {
    QStringList out;
    for (int c = from; c < from + count; ++c)
        out << g.Cells(c, row);
    return out;
}

// Column 0 of the shown data rows of a list.
QStringList PhonedetailPagesShownNumbers(const Platform::TAdvStringGrid &g) {
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (!g.IsHiddenRow(r))
            out << g.Cells(0, r);
    return out;
}

class TPhoneDetailPagesTest : public TPhoneDetailTest {
protected:
    // The report of the listed phones (none: all) over May, opened on the pages and built.
    void Open(const QStringList &phones, Svod::TPhoneSvod *svod) {
        Report = std::make_unique<TPhoneDetailReport>(&DM, &Base);
        Pages = std::make_unique<QTabWidget>();
        Sheets = new TPhoneDetailSheets(*Pages, *Report);
        List = new TPhoneDetailFullList(*Pages, *Report, {});
        Report->Open(QStringLiteral("отчет"), phones, QStringLiteral("20260501"),
                     QStringLiteral("20260531"), false, svod);
        List->ReportOpened();
        Report->PrepareStatement();
        Sheets->Fill(-1);
        Report->OpenReestr();
        Report->RunMain(nullptr, {}, [this] { List->Fill(); });
    }
    void TearDown() override {
        Pages.reset();
        Report.reset();
        TPhoneDetailTest::TearDown();
    }
    std::unique_ptr<TPhoneDetailReport> Report;
    std::unique_ptr<QTabWidget> Pages;
    TPhoneDetailSheets *Sheets = nullptr;
    TPhoneDetailFullList *List = nullptr;
};

TEST_P(TPhoneDetailPagesTest, TheListOfSeveralPhonesHoldsEveryCallAndTheTotals) {
    MakeDetail(StandardCalls());
    BuildSvods();
    Open({}, nullptr);
    EXPECT_EQ(Pages->indexOf(List->tsFull()), 2);
    EXPECT_FALSE(Pages->isTabVisible(Pages->indexOf(List->tsFull())));
    EXPECT_TRUE(Pages->isTabVisible(Pages->indexOf(List->tsFullAll())));
    ASSERT_EQ(&List->Grid(), List->ASG_FULL_ALL());
    EXPECT_EQ(List->Sheet(), List->tsFullAll());
    EXPECT_EQ(List->ASG_FULL_ALL()->objectName(), QStringLiteral("ASG_FULL_ALL"));

    // Captions, the eight calls (the charge is not listed), total.
    const Platform::TAdvStringGrid &g = List->Grid();
    ASSERT_EQ(g.RowCount(), 10);
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("Дата/время"));
    EXPECT_EQ(Row(g, 1, 0, 7),
              (QStringList{"1", "04.05.2026 10:10:00", "пн", PhoneB, "", "исх.", "84951234567"}));
    EXPECT_EQ(Row(g, 2, 11, 6),
              (QStringList{"Зона 1", "ВТК", "Исходящий", "0:01:01", "0:01:01", "2.5000"}));
    EXPECT_EQ(g.RowColor(2), Korimo::Classes::PhoneDetail::TPhoneDetailBuild::SpravColor('P'));
    EXPECT_EQ(Row(g, 9, 14, 3), (QStringList{"0:03:49 / 2 Кб", "0:03:01", "9.5000"}));
    EXPECT_EQ(g.Cells(5, 9), QStringLiteral("5/3"));
    EXPECT_EQ(g.Cells(1, 9), QStringLiteral("ИТОГО: "));
    // Durations are shortened on screen unless shown in full.
    EXPECT_EQ(g.DisplayText(14, 2), QStringLiteral("01:01"));
    EXPECT_EQ(TPhoneDetailFullList::ShortDurationText(14, QStringLiteral("0:01:01"), true),
              QStringLiteral("0:01:01"));
    EXPECT_EQ(TPhoneDetailFullList::ShortDurationText(1, QStringLiteral("0:01:01"), false),
              QStringLiteral("0:01:01"));

    // The drill-down lists start from the shown list's empty layout.
    EXPECT_EQ(List->CustomDetail().ColCount(), g.ColCount());
    EXPECT_EQ(List->CustomDetail().Cells(1, 0), QStringLiteral("Дата/время"));
    // Without a summary the sheets keep their layouts.
    EXPECT_EQ(Sheets->ASG_PhoneInfo()->Cells(1, 1), QStringLiteral("PhoneNumber"));
}

TEST_P(TPhoneDetailPagesTest, TheListAndSheetsOfOnePhone) {
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *svod = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_NE(svod, nullptr);
    Open({QString::fromLatin1(PhoneA)}, svod);
    EXPECT_FALSE(Pages->isTabVisible(Pages->indexOf(List->tsFullAll())));
    ASSERT_EQ(&List->Grid(), List->ASG_FULL());
    const Platform::TAdvStringGrid &g = List->Grid();
    ASSERT_EQ(g.ColCount(), 19);
    // Captions, the five calls of May (the undated charge is outside the period), total.
    ASSERT_EQ(g.RowCount(), 7);
    EXPECT_EQ(Row(g, 1, 11, 2), (QStringList{"Исходящий", "0:01:01"}));
    EXPECT_EQ(g.Cells(14, 1), QStringLiteral("2.5000"));
    EXPECT_EQ(g.Cells(14, 2), QString()); // the incoming call costs nothing
    EXPECT_EQ(Row(g, 6, 1, 3), (QStringList{"ИТОГО: ", "", "3/2"}));
    EXPECT_EQ(g.Cells(14, 6), QStringLiteral("8.0000"));

    // The sheets: the layouts under the names the export and the page list use, the phone's
    // figures in their placeholder cells.
    EXPECT_EQ(Pages->indexOf(Sheets->tsPhoneInfo()), 0);
    EXPECT_EQ(Pages->indexOf(Sheets->tsSvodReport()), 1);
    EXPECT_EQ(Sheets->ASG_Svod()->objectName(), QStringLiteral("ASG_Svod"));
    EXPECT_EQ(Sheets->ASG_PhoneInfo()->RowCount(), 22);
    EXPECT_EQ(Sheets->ASG_Svod()->RowCount(), 74);
    EXPECT_EQ(Sheets->ASG_PhoneInfo()->Cells(1, 1), QString::fromLatin1(PhoneA));
    EXPECT_EQ(Sheets->ASG_Svod()->Cells(2, 4), QString::fromLatin1(PhoneA));
}

TEST_P(TPhoneDetailPagesTest, HiddenZeroCostsNumberTheShownListAnew) {
    // The one-phone list and the list of several phones share their rows: hiding the zero
    // costs must number the shown one, whichever it is.
    struct TCase {
        bool OnePhone;
        QStringList Hidden, Shown;
    };
    const TCase cases[] = {
        {true, {"1", "2", "3", "4"}, {"1", "2", "3", "4", "5"}},
        {false, {"1", "2", "3", "4", "5", "6", "7"}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    MakeDetail(StandardCalls());
    BuildSvods();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.OnePhone);
        TfrmPhoneDetail &w = NewWindow();
        if (c.OnePhone)
            w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                                   QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
        else
            w.ShowDetailByManyPhones(QStringLiteral("all"), {}, QString(), QString(), false,
                                     nullptr);
        const Platform::TAdvStringGrid &g = w.FullList().Grid();
        w.SetHideZero(true);
        EXPECT_EQ(PhonedetailPagesShownNumbers(g), c.Hidden);
        w.SetHideZero(false);
        EXPECT_EQ(PhonedetailPagesShownNumbers(g), c.Shown);
    }
}

// A page of one grid, searched as the window's pages search theirs.
struct TOneGridPage : Korimo::Forms::PhoneDetail::TPhoneDetailGridPage {
    explicit TOneGridPage(Platform::TAdvStringGrid &g) : Grid(g) {}
    const Platform::TAdvStringGrid *ActiveGrid() const override { return &Grid; }
    void SortClicked(Platform::TSortDirection d) override {
        Korimo::Forms::PhoneDetail::GridCommands::SortByCurrentColumn(&Grid, d);
    }
    void Redraw() override {}
    bool Find(const QString &Text, bool Next) override {
        return Korimo::Forms::PhoneDetail::GridCommands::Find(Grid, Text, Next);
    }
    Platform::TAdvStringGrid &Grid;
};

TEST(PhoneDetailFind, FindsInTheTargetWrapsAndMarksAMiss) {
    QWidget parent;
    QHBoxLayout tools(&parent);
    TPhoneDetailFind find(parent, tools);
    EXPECT_EQ(find.edFind()->objectName(), QStringLiteral("edFind"));
    EXPECT_EQ(find.bnFind()->objectName(), QStringLiteral("bnFind"));
    Platform::TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetFixedRows(1);
    g.SetCells(1, 1, QStringLiteral("916"));
    g.SetCells(2, 2, QStringLiteral("495"));
    g.SetCells(2, 3, QStringLiteral("9160"));
    const QColor normal = parent.palette().color(QPalette::Base);
    const QColor miss(255, 187, 187);
    auto base = [&] { return find.edFind()->palette().color(QPalette::Base); };

    // No target: nothing is looked for, nothing is marked.
    find.edFind()->setText(QStringLiteral("нет"));
    EXPECT_EQ(base(), normal);
    find.bnFindClick();

    TOneGridPage page(g);
    find.SetTarget(&page);
    find.edFind()->setText(QStringLiteral("916"));
    EXPECT_EQ(base(), normal);
    const QPoint first(g.Col(), g.Row());
    EXPECT_EQ(first, QPoint(1, 1));
    find.bnFindClick();
    EXPECT_EQ(QPoint(g.Col(), g.Row()), QPoint(2, 3));
    find.bnFindClick();
    EXPECT_EQ(QPoint(g.Col(), g.Row()), first);
    find.edFind()->setText(QStringLiteral("812"));
    EXPECT_EQ(base(), miss);
    find.bnFindClick();
    EXPECT_EQ(base(), miss);
    find.edFind()->clear();
    EXPECT_EQ(base(), normal);

    find.SetVisible(false);
    EXPECT_TRUE(find.edFind()->isHidden());
    EXPECT_TRUE(find.bnFind()->isHidden());
}

} // namespace

TARVEXA_BACKENDS(TPhoneDetailPagesTest);
