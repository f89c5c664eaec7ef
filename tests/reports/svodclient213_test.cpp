// The operator-totals question with its remembered choice, and the cost correction of client
// 213 over the amount due of the bill.

#include "svodcommands_kit.h"
#include "svodpages_probe.h"
#include "svodreport_kit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "forms/gridcells.h"
#include "forms/setup.h"
#include "platform/grid/cellvalue.h"
#include "platform/ini/memini.h"
#include "reports/svodcostcorrection.h"
#include "storage/customertables.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::TSvodGridKind;
using TestKit::Child;
using namespace SvodCommandsKit;
using Korimo::Classes::CalcPhoneSvod::TPhoneSvod;
using Korimo::Classes::Common::GridCells;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion;
using Korimo::Forms::SvodReport::TfrmSvodReport;
using Korimo::Forms::SvodReport::TSvodCostCorrection;
using Platform::MsgResult;
using Platform::TAdvStringGrid;

using SvodReportKit::Money;
// Checks how a summary report settles between the operator's totals and calculated ones, and how
// the bill's amount due is spread over phones with limits. The first two tests drive the question
// dialog against an in-memory ini file and a TSettings. The fixture sets limits in the registry,
// makes a detail with three known costs, lets a test store a bill field in Customer_213 and then
// builds the window. ApplyClientCostCorrection changes both the phone summaries and the grids
// showing them, so the tests read both. Answers to boxes are queued before the call that shows
// them.
QString Cell(const char *money) {
    return GridCells::FloatToCell(Money(money));
}

// Takes the column from row 0 down, header and footer rows included, so callers that want the
// phones cut the header off with mid(RowA).
QStringList Svodclient213Column(const TAdvStringGrid &g, int col) {
    QStringList l;
    for (int r = 0; r < g.RowCount(); ++r)
        l << g.Cells(col, r);
    return l;
}

TEST(OperatorTotalsQuestion, RememberedChoiceIsWrittenAndNotAskedAgain) {
    // ComboItem is the row the setup window's combo box must move to. It starts at row 0, checked
    // below, so both cases expect a visible change.
    const struct {
        bool Oper;
        const char *Stored;
        int ComboItem;
    } cases[] = {{true, "UseOperCost", 1}, {false, "UseCalcCost", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        SvodReportKit::Env env;
        env.MakeStandardDetail(); // with operator's totals
        // Its own answer to the question is Rejected. The FormAnswerer created further down takes
        // the question over, which the count in asked confirms.
        TInstalledHooks hooks;
        Platform::TMemIniFile ini;
        TSettings settings;
        Korimo::Forms::Setup::TfrmSetup setup(settings, ini);
        // The global points at a local object of this pass, so it is set back to null at the end
        // of the pass, before setup is destroyed.
        Korimo::Forms::Setup::frmSetup = &setup;
        EXPECT_EQ(Child<QComboBox>(setup, "cbUseTotalPlataQuestion")->currentIndex(), 0);
        int asked = 0;
        TestKit::FormAnswerer forms;
        forms.On<TfrmUseTotalPlataQuestion>([&](QDialog &d) {
            ++asked;
            auto &q = static_cast<TfrmUseTotalPlataQuestion &>(d);
            EXPECT_EQ(q.windowTitle(),
                      QStringLiteral("Использовать данные из детализации или расчетные?"));
            // The box is ticked before a button is clicked, because the click ends the question
            // and q.result() is read straight after it.
            Child<QCheckBox>(q, "cbSaveChoose")->setChecked(true);
            (c.Oper ? Child<QPushButton>(q, "bnOperCost") : Child<QPushButton>(q, "bnCalcCost"))
                ->click();
            return q.result();
        });
        auto ctx = env.Context();
        ctx.IniFile = &ini;
        ctx.Settings = &settings;
        // Both builds share the ini file and the settings while the window is new each time, so
        // the second can know the choice only from what the first one left there.
        for (int build = 0; build < 2; ++build) {
            // The hooks are moved into the window, so each build needs a fresh set.
            Korimo::Forms::SvodReport::TSvodReportHooks h;
            h.AskOperatorTotals = &TfrmUseTotalPlataQuestion::Ask;
            TfrmSvodReport w(ctx, nullptr, nullptr, std::move(h));
            // The window is a local object here; with WA_DeleteOnClose set, closing it would make
            // Qt delete memory that was not allocated with new.
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.CreateReport({}, {}, SvodReportKit::List(), SvodReportKit::List(),
                           SvodReportKit::List(), false, 10);
            EXPECT_EQ(w.Report().OperatorTotals(), c.Oper);
        }
        // One question for two builds: the first asks, the second goes by the remembered choice.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ini.ReadString(QStringLiteral("SvodReport"),
                                 QStringLiteral("WhatCostUseWithLimits"), QString()),
                  QString::fromLatin1(c.Stored));
        EXPECT_EQ(Child<QComboBox>(setup, "cbUseTotalPlataQuestion")->currentIndex(), c.ComboItem);
        Korimo::Forms::Setup::frmSetup = nullptr;
    }
}

// The dialog is run directly, with its "remember" box left unticked. The operator button makes
// Execute return true, yet neither the ini file nor the settings may change.
TEST(OperatorTotalsQuestion, AnswerWithoutRememberingIsNotStored) {
    Platform::TMemIniFile ini;
    TSettings settings;
    Korimo::Forms::TWindowContext ctx;
    ctx.IniFile = &ini;
    ctx.Settings = &settings;
    TfrmUseTotalPlataQuestion q(ctx, nullptr);
    TestKit::FormAnswerer forms;
    forms.On<TfrmUseTotalPlataQuestion>([](QDialog &d) {
        Child<QPushButton>(d, "bnOperCost")->click();
        return d.result();
    });
    EXPECT_TRUE(q.Execute());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("SvodReport")));
    // Still Ask in memory as well, so the choice holds for this one answer.
    EXPECT_EQ(settings.WhatCostUseWithLimits, Korimo::Classes::Common::TWhatCostUseWithLimits::Ask);
}

// Employees A (limit 1000) and D (limit 3000) with full-cost limits, B unlimited.
class SvodClient213Test : public ::testing::Test {
public:
    static constexpr const char *PhoneD = "9160000004";
    void SetUp() override {
        auto *r = env.DM->ADOConnectionReestr;
        // Phone A is already in the registry and just gets a limit, while D has to be inserted.
        // Their limits sum to 4000, which gives A one quarter of a difference and D three
        // quarters.
        r->Execute(QStringLiteral("update reestr_Phones set limit_money_Full=1000 where "
                                  "PhoneNum10=?"),
                   {QString::fromLatin1(SvodReportKit::SvodPhoneA)});
        r->Execute(
            QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, "
                           "phone_type, limit_type, limit_money_Full) values (?, ?, ?, "
                           "'S', 'F', 3000)"),
            {QString::fromLatin1(PhoneD), QString::fromLatin1(PhoneD), QStringLiteral("Кузнецов")});
        // 300 + 500 + 5 gives the calculated total of 805 that the amounts due in the tests are
        // set against.
        MakeDetail(300, 500, 5);
    }
    // A new detail each time (the names differ), chosen in the base.
    void MakeDetail(double a, double d, double b) {
        // The arguments come in the order A, D, B, although the rows below are written as A, B, D.
        // FDetail keeps the newest name, and Customer uses it to find the file to write to.
        FDetail = QStringLiteral("Тест %1").arg(++FDetails);
        env.MakeDetail(
            {
                {SvodReportKit::SvodPhoneA, "20260504100000", "9031234567", 60, "O", "Исходящий",
                 "CALL", "LOCAL", a},
                {SvodReportKit::SvodPhoneB, "20260504110000", "9031234567", 60, "O", "Исходящий",
                 "CALL", "LOCAL", b},
                {PhoneD, "20260504120000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", d},
            },
            FDetail);
    }
    // Stores one bill field in the newest detail's file through a connection of its own. A call
    // therefore belongs after the MakeDetail it is meant for. Without a call the detail has no
    // Customer_213 table, which the "no table" case relies on.
    void Customer(const QString &field, const QString &value) {
        Platform::TADOConnection c(QStringLiteral("client213_customer"));
        c.SetDatabaseFile(env.DetailFile(FDetail));
        Korimo::Storage::TCustomerWriter w(c, Korimo::Storage::TCustomerTable::Customer_213);
        w.StoreCustomerField(field, value);
        c.Close();
    }
    // Replaces the previous window, so a test can build several times. With nds set, the report
    // counts with VAT.
    void Build(bool nds = false) {
        w = env.Window();
        w->CreateReport({}, {}, SvodReportKit::List(), SvodReportKit::List(), SvodReportKit::List(),
                        nds, 10);
        // Finding D in row 5 backs the fixed row numbers below. As this is a helper function, a
        // failed ASSERT leaves Build but not the test that called it.
        ASSERT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(1, 5),
                  QString::fromLatin1(PhoneD));
    }
    // Looks the phone up in the report of the current window, so a reference taken before another
    // Build must be fetched again.
    TPhoneSvod &Svod(const char *id) {
        return *w->Report().PhoneSvods().GetSvodByID(QString::fromLatin1(id));
    }
    // Rows of A, B and D in the simple report and the limits (the full report: one lower).
    static constexpr int RowA = 3, RowB = 4, RowD = 5, Foot = 6;

    // Members are destroyed in reverse order: the window goes first, while the dialogs and the
    // databases of env still exist.
    SvodReportKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmSvodReport> w;
    QString FDetail;
    int FDetails = 0;
};

// The difference is 1205 - 805 = 400, and each phone gets 400 x its limit / 4000, so A takes 100
// and D takes 300.
TEST_F(SvodClient213Test, DifferenceGoesToTheLimitedPhonesByTheirLimits) {
    Customer(QStringLiteral("К оплате"), QStringLiteral("1205")); // calculated 805
    Build();
    // B's row is copied as texts before the correction, to be compared cell by cell afterwards.
    const QStringList bRow = [&] {
        QStringList l;
        for (int c = 0; c < 22; ++c)
            l << SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(c, RowB);
        return l;
    }();
    // Copied by value, because the correction changes the summary objects in place.
    const Rtl::Currency totalA =
        Svod(SvodReportKit::SvodPhoneA).TotalMoneyCalculated_with_abon_and_other();
    const Rtl::Currency workerA =
        Svod(SvodReportKit::SvodPhoneA).na_sotrudnika_with_abon_and_other();
    dialogs.AnswerMessage(MsgResult::Yes);
    TSvodCostCorrection::ApplyClientCostCorrection(w->Report(), w->Tables(), w->PageHost());
    // A successful run shows the question and no further box. ASSERT guards the index on the next
    // line.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Продолжить"));

    TAdvStringGrid &p = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // The correction adds a column at index 22 behind the 22 columns of the plain report.
    ASSERT_EQ(p.ColCount(), 23);
    EXPECT_EQ(p.Cells(22, 0), QStringLiteral("Dobrasta: Корректировка"));
    // The heading spans one column and three rows, the whole header above RowA.
    EXPECT_EQ(p.CellSpan(22, 0), QPoint(1, 3));
    // 400 over the limits 1000 and 3000; the unlimited phone takes no share.
    EXPECT_EQ(Svodclient213Column(p, 22).mid(RowA),
              (QStringList{Cell("100"), "", Cell("300"), Cell("400")}));
    // The phone without a limit gets neither money in its summary nor a zero in its cell.
    EXPECT_EQ(Svod(SvodReportKit::SvodPhoneB).other_plata(), Rtl::Currency());
    for (int c = 0; c < 22; ++c)
        EXPECT_EQ(p.Cells(c, RowB), bRow[c]) << c;

    TPhoneSvod &a = Svod(SvodReportKit::SvodPhoneA);
    // The share is booked as other_plata, and both the phone's total and the employee's part grow
    // by the same 100.
    EXPECT_EQ(a.other_plata(), Money("100"));
    EXPECT_EQ(a.TotalMoneyCalculated_with_abon_and_other(), totalA + Money("100"));
    EXPECT_EQ(a.na_sotrudnika_with_abon_and_other(), workerA + Money("100"));
    EXPECT_EQ(p.Cells(16, RowA), Cell("100"));
    EXPECT_EQ(p.Cells(17, RowA), GridCells::FloatToCell(totalA + Money("100")));
    // D's own 500 plus its share of 300.
    EXPECT_EQ(p.Cells(17, RowD), Cell("800"));
    // Footers: the corrected total is the amount due.
    EXPECT_EQ(p.Cells(17, Foot), Cell("1205"));
    // Column 16 shows other_plata, so its footer is the whole difference that was spread.
    EXPECT_EQ(p.Cells(16, Foot), Cell("400"));
    TAdvStringGrid &full = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    TAdvStringGrid &lim = *SvodGrid(w->Tables(), TSvodGridKind::Limits);
    // The same amounts stand in other columns of the other two grids: the total in 17, 50 and 20,
    // the organisation's part in 21, 54 and 19. A column added to one grid shifts its numbers
    // here.
    for (int r : {RowA, RowB, RowD}) {
        EXPECT_EQ(full.Cells(50, r + 1), p.Cells(17, r)) << r;
        EXPECT_EQ(full.Cells(54, r + 1), p.Cells(21, r)) << r;
        EXPECT_EQ(lim.Cells(20, r), p.Cells(17, r)) << r;
        EXPECT_EQ(lim.Cells(19, r), p.Cells(21, r)) << r;
    }
    // The full report's footer is addressed as its last row, since its rows do not line up with
    // Foot. Columns 20, 53 and 18 hold the employee's part.
    EXPECT_EQ(full.Cells(50, full.RowCount() - 1), p.Cells(17, Foot));
    EXPECT_EQ(full.Cells(53, full.RowCount() - 1), p.Cells(20, Foot));
    EXPECT_EQ(lim.Cells(20, Foot), p.Cells(17, Foot));
    EXPECT_EQ(lim.Cells(18, Foot), p.Cells(20, Foot));
    EXPECT_EQ(lim.Cells(19, Foot), p.Cells(21, Foot));
    // The rewritten cells keep the amounts behind their new texts, for the workbook.
    const struct {
        const TAdvStringGrid *Grid;
        int Col, Row;
        Rtl::Currency Amount;
    } typed[] = {{&p, 22, RowA, Money("100")},
                 {&p, 22, Foot, Money("400")},
                 {&p, 17, RowA, totalA + Money("100")},
                 {&p, 17, Foot, Money("1205")},
                 {&full, 50, RowA + 1, totalA + Money("100")},
                 {&full, 50, full.RowCount() - 1, Money("1205")},
                 {&lim, 20, RowA, totalA + Money("100")},
                 {&lim, 20, Foot, Money("1205")}};
    // Comparing typed amounts catches a cell whose text was renewed while the value behind it
    // stayed old or turned into plain text.
    for (const auto &t : typed) {
        const Platform::TCellData d = t.Grid->CellData(t.Col, t.Row);
        EXPECT_EQ(d.Kind, Platform::TCellData::TKind::Money) << t.Col << "," << t.Row;
        EXPECT_EQ(d.Money, t.Amount) << t.Col << "," << t.Row;
    }
}

// The amount due is stored without VAT, so it is raised as well before comparing: 1000 x 1.18 =
// 1180, and 1180 - 949.9 = 230.1 is left to spread.
TEST_F(SvodClient213Test, AmountDueCountsWithVat) {
    Customer(QStringLiteral("К оплате"), QStringLiteral("1000"));
    Build(true); // calculated 805 x 1.18 = 949.9
    dialogs.AnswerMessage(MsgResult::Yes);
    TSvodCostCorrection::ApplyClientCostCorrection(w->Report(), w->Tables(), w->PageHost());
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(22, Foot), Cell("230.1"));
    // A's quarter of the difference: 230.1 x 1000 / 4000 = 57.525.
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(22, RowA), Cell("57.525"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(17, Foot), Cell("1180"));
}

// The difference is 605 - 805 = -200, of which A takes -200 x 1000 / 4000 = -50.
TEST_F(SvodClient213Test, NegativeEmployeeShareShowsEmptyAndLowersTheOrganisation) {
    Customer(QStringLiteral("К оплате"), QStringLiteral("605")); // 200 less than calculated
    Build();
    TPhoneSvod &a = Svod(SvodReportKit::SvodPhoneA);
    // A spent 300 of its 1000, so the employee's part starts at zero and the negative share takes
    // it below.
    ASSERT_EQ(a.na_sotrudnika_with_abon_and_other(), Rtl::Currency()); // under its limit
    const Rtl::Currency org = a.na_organizaciyu_with_abon_and_other();
    dialogs.AnswerMessage(MsgResult::Yes);
    TSvodCostCorrection::ApplyClientCostCorrection(w->Report(), w->Tables(), w->PageHost());
    // The summary keeps the -50 although the grids show an empty cell for it; the organisation's
    // part falls by the same 50.
    EXPECT_EQ(a.na_sotrudnika_with_abon_and_other(), Money("-50"));
    EXPECT_EQ(a.na_organizaciyu_with_abon_and_other(), org - Money("50"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(22, RowA), Cell("-50"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(20, RowA), QString());
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(21, RowA),
              GridCells::FloatToCell(org - Money("50")));
    // The full report and the limits leave the employee's negative part empty too.
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Polniy)->Cells(53, RowA + 1), QString());
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Limits)->Cells(18, RowA), QString());
}

TEST_F(SvodClient213Test, ExpectedFailuresShowTheirBoxAndChangeNothingElse) {
    const struct {
        // Prepare puts the detail or the limits into the state that stops the correction, and Text
        // is the whole message expected for it.
        const char *Name;
        std::function<void(SvodClient213Test &)> Prepare;
        const char *Text;
    } cases[] = {
        {"no table", [](SvodClient213Test &) {},
         "В базе данных не найдена таблица Customer_213. Dobrasta:Корректировка невозможна. "
         "Загрузите детализацию заново!"},
        {"no amount due",
         [](SvodClient213Test &t) { t.Customer(QStringLiteral("Итого"), QStringLiteral("5")); },
         "В таблице Customer_213 не найден показатель \"К оплате\". Возможно, изменился формат "
         "детализаций. Dobrasta:Корректировка невозможна!"},
        {"amount due zero",
         [](SvodClient213Test &t) { t.Customer(QStringLiteral("К оплате"), QStringLiteral("0")); },
         "Значение \"К оплате\" в исходной детализации равно нулю. Возможно, изменился формат "
         "детализаций. Dobrasta:Корректировка невозможна!"},
        {"calculated zero",
         [](SvodClient213Test &t) {
             // This second detail of zero costs becomes the newest one, so the bill field has to
             // be stored after it.
             t.MakeDetail(0, 0, 0);
             t.Customer(QStringLiteral("К оплате"), QStringLiteral("100"));
         },
         "Сумма всех затрат по мнению программы равна нулю. Возможно, изменился формат "
         "детализаций. Dobrasta:Корректировка невозможна!"},
        {"only unlimited phones",
         [](SvodClient213Test &t) {
             // Clears every limit in the registry; the end of the loop sets those of A and D
             // again.
             t.env.DM->ADOConnectionReestr->Execute(
                 QStringLiteral("update reestr_Phones set limit_money_Full=NULL"));
             t.Customer(QStringLiteral("К оплате"), QStringLiteral("100"));
         },
         "Сумма лимитов на сотрудников равна нулю. Возможно, что неправильны установлены "
         "лимиты. Dobrasta:Корректировка невозможна!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new detail for each case, so that no Customer_213 table is left over from the case
        // before.
        MakeDetail(300, 500, 5);
        c.Prepare(*this);
        Build();
        const QStringList before =
            Svodclient213Column(*SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 17);
        // Empties the log of the previous case, so that the count below is this case's question
        // plus its error box.
        dialogs.Clear();
        dialogs.AnswerMessage(MsgResult::Yes);
        TSvodCostCorrection::ApplyClientCostCorrection(w->Report(), w->Tables(), w->PageHost());
        ASSERT_EQ(dialogs.Log().size(), 2);
        EXPECT_EQ(dialogs.Log()[1].text, QString::fromUtf8(c.Text));
        EXPECT_EQ(dialogs.Log()[1].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(dialogs.Log()[1].icon, Platform::MsgIcon::Error);
        // The column is added even when the correction fails, but its phone and footer cells stay
        // empty and the totals in column 17 keep their texts.
        ASSERT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->ColCount(), 23);
        EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(22, 0),
                  QStringLiteral("Dobrasta: Корректировка"));
        EXPECT_EQ(Svodclient213Column(*SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 22).mid(RowA),
                  (QStringList{"", "", "", ""}));
        EXPECT_EQ(Svodclient213Column(*SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 17), before);
        // Restores both limits, so the cases do not depend on their order.
        env.DM->ADOConnectionReestr->Execute(
            QStringLiteral("update reestr_Phones set limit_money_Full=1000 where PhoneNum10=?"),
            {QString::fromLatin1(SvodReportKit::SvodPhoneA)});
        env.DM->ADOConnectionReestr->Execute(
            QStringLiteral("update reestr_Phones set limit_money_Full=3000 where PhoneNum10=?"),
            {QString::fromLatin1(PhoneD)});
    }
}

// The tests above call ApplyClientCostCorrection themselves. Here the applied settings carry
// client number 213, and CreateReport asks and corrects on its own.
TEST_F(SvodClient213Test, EveryBuildOfClient213AsksAndRebuildsTheDepartments) {
    Customer(QStringLiteral("К оплате"), QStringLiteral("1205"));
    TInstalledHooks hooks;
    TSettings client;
    client.ClientNumber = 213;
    client.Apply();
    // Reads through w at each call, so after the second Build it looks at the new window's
    // department table.
    const auto depTotal = [&] {
        const TAdvStringGrid &dep = *SvodGrid(w->Tables(), TSvodGridKind::Department);
        return dep.Cells(13, dep.RowCount() - 1);
    };
    // Queued ahead of Build, because the question comes up inside CreateReport. A "No" leaves 22
    // columns and the calculated 805.
    dialogs.AnswerMessage(MsgResult::No);
    Build();
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->ColCount(), 22);
    EXPECT_EQ(depTotal(), Cell("805"));
    dialogs.AnswerMessage(MsgResult::Yes);
    Build();
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(22, RowD), Cell("300"));
    // The department table again, from the corrected summaries.
    EXPECT_EQ(depTotal(), Cell("1205"));
    // with the in-cell bars of its new cells.
    int longest = 0;
    // The footer row is left out, and cells without a TCommonCellValue are passed over.
    for (int r = SvodGrid(w->Tables(), TSvodGridKind::Department)->FixedRows();
         r < SvodGrid(w->Tables(), TSvodGridKind::Department)->RowCount() - 1; ++r)
        if (auto *v = dynamic_cast<Korimo::Types::TCommonCellValue *>(
                SvodGrid(w->Tables(), TSvodGridKind::Department)->Objects(13, r)))
            longest = qMax(longest, int(v->GraphPercent));
    // The largest bar fills its cell at 100 percent; a result of 0 would mean that the rewritten
    // cells got no bars.
    EXPECT_EQ(longest, 100);
}

} // namespace
