// The commands on checked phones: the check rules, the enabling, the employee directory, the
// deletion from the loaded details and the list handed to the batch export.

#include "svodcommands_kit.h"
#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "core/globals.h"
#include "core/txexception.h"
#include "forms/editbox.h"
#include "reports/checkedexport.h"
#include "reports/svodchecked.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TSvodGridKind;
using namespace SvodCommandsKit;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Forms::SvodReport::TCheckedPhoneList;
using Korimo::Forms::SvodReport::TSvodCheckedPhones;
using Korimo::Forms::SvodReport::TSvodPageHost;
using Platform::MsgResult;
using Platform::TAdvStringGrid;
using SvodStandKit::TStand;

// A and B are compared with grid text, where a directory phone shows formatted, while detail
// tables hold bare digits: B is stored there as 9160000002. X has no directory entry, so its grid
// text stays bare.
const QString A = QStringLiteral("+7 (916) 000-00-01"); // the directory's spelling
const QString B = QStringLiteral("+7 (916) 000-00-02");
const QString X = QStringLiteral("9160000009");

// The checked shown phones of a sheet.
QStringList CheckedPhones(const Korimo::Forms::SvodReport::TSvodTablePages &t,
                          TSvodGridKind kind = TSvodGridKind::Prostoy) {
    // CheckedRows gives row indexes, and column 1 of each row gives the phone text. A row without
    // a number gives an empty string, so it still counts in comparisons.
    QStringList l;
    for (int r : t.CheckedRows(kind))
        l << t.CellAt(kind, 1, r);
    return l;
}

// Scans column 1 between the fixed caption rows and the footers, so a caption or total never
// matches. Hidden rows are found too, which lets a test look at a row after hiding it.
int SvodcheckedRowOf(const TAdvStringGrid &g, const QString &phone) {
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (g.Cells(1, r) == phone)
            return r;
    // Callers pass the result straight to the grid, so a phone has to be present unless -1 is
    // itself what the test expects.
    return -1;
}

// Each test first makes its details, then calls Build, then works through c. The stand is declared
// after the hooks, the environment and the dialogs, so it is destroyed before them.
class CheckedPhonesTest : public ::testing::Test {
protected:
    // Creates the report over the details that exist at this moment, so details and the connection
    // string have to be set beforehand. Hooks are moved into the stand and can't be replaced
    // afterwards through the argument.
    void Build(SvodStandKit::THooks Hooks = {}) {
        w = std::make_unique<TStand>(env.Context(), std::move(Hooks));
        w->CreateReport({}, {}, SvodReportKit::List(), SvodReportKit::List(), SvodReportKit::List(),
                        false, 10);
        // c is a plain pointer obtained from the stand, so it has to be taken anew whenever w is
        // replaced.
        c = w->CheckedPhones();
    }
    // Gives one "phone|cost" string per call in NN order. The cast keeps the cost a plain integer,
    // so a call costing 3 reads "9160000002|3"; distinct costs in the data thus identify single
    // calls.
    QStringList Rows(const QString &detail) const {
        return env.Rows(
            env.DetailFile(detail),
            QStringLiteral("select PhoneNum, cast(Cost as integer) from Detail order by NN"));
    }
    // Gives "ten digits|phone|type|alias" strings. coalesce turns a missing alias into an empty
    // last field, so such an entry ends with a bar.
    QStringList Directory() const {
        return env.Rows(
            Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
            QStringLiteral("select PhoneNum10, PhoneNum, phone_type, "
                           "coalesce(Alias, '') from reestr_Phones order by PhoneNum10"));
    }
    TInstalledHooks hooks;
    SvodReportKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::unique_ptr<TStand> w;
    TSvodCheckedPhones *c = nullptr;
};

// With B unchecked, A and X go. The first detail loses costs 1, 2 and 4, the second loses 6 and 7,
// which makes 3 + 2 = 5 records, and B keeps 3, 5 and 8.
TEST_F(CheckedPhonesTest, DeleteRemovesExactlyTheCheckedPhonesFromEveryChosenDetail) {
    using R = SvodReportKit::TRow;
    env.MakeDetail(
        {R{SvodReportKit::SvodPhoneA, "20260504100000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 1},
         R{SvodReportKit::SvodPhoneA, "20260504110000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 2},
         R{SvodReportKit::SvodPhoneB, "20260504120000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 3},
         R{"9160000009", "20260504130000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 4}},
        QStringLiteral("Д1"));
    env.MakeDetail(
        {R{SvodReportKit::SvodPhoneB, "20260505100000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 5},
         R{SvodReportKit::SvodPhoneA, "20260505110000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 6},
         R{"9160000009", "20260505120000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 7},
         R{SvodReportKit::SvodPhoneB, "20260505130000", "9031234567", 60, "O", "Исходящий", "CALL",
           "LOCAL", 8}},
        QStringLiteral("Д2"));
    // Both details have to be chosen before Build, since the deletion is expected to reach each of
    // them and report them separately.
    env.Base->SetConnectionString({QStringLiteral("Д1"), QStringLiteral("Д2")});
    Build();
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    ASSERT_EQ(ShownPhones(g), (QStringList{A, B, X}));
    // Captions, footer text and row count are remembered before the deletion, to show afterwards
    // that only phone rows were removed.
    const QStringList captions = {g.Cells(1, 1), g.Cells(1, 2), Footer(g, 1)};
    const int rows = g.RowCount();

    c->nCheckAllClick();
    EXPECT_EQ(CheckedPhones(w->Tables()), (QStringList{A, B, X}));
    EXPECT_FALSE(g.GetCheckBoxState(0, 2)); // the caption row's box
    // Leaves two of the three phones checked, so the deletion has a row it must spare lying
    // between two it must remove.
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, B), false);
    // A caption row checked by hand is no phone either.
    g.SetCheckBoxState(0, 2, true);
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Yes);
    c->nDelCheckedPhonesClick();

    // Three entries for two scripted answers: the two questions, then the closing message. The
    // size is asserted first because the entries are read by index below.
    ASSERT_EQ(dialogs.Log().size(), 3);
    EXPECT_EQ(dialogs.Log()[0].text,
              QStringLiteral(
                  "Удалить все данные из загруженной детализации по отмеченным телефонам (2)?"));
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Удалить?"));
    // Only the end of the second question is compared. It repeats the count 2, so the checked
    // caption row was not counted as a phone.
    EXPECT_TRUE(dialogs.Log()[1].text.endsWith(
        QStringLiteral("Вы уверены что надо удалить данные по 2 телефонам?")));
    EXPECT_EQ(dialogs.Log()[2].text,
              QStringLiteral("Информация по отмеченным телефонам из детализации успешно "
                             "удалена.\r\n\r\nУдалено записей: 5\r\nД1: 3\r\nД2: 2"));
    EXPECT_EQ(dialogs.Log()[2].caption, QStringLiteral("Удалено"));
    EXPECT_EQ(Rows(QStringLiteral("Д1")), QStringList{QStringLiteral("9160000002|3")});
    EXPECT_EQ(Rows(QStringLiteral("Д2")),
              (QStringList{QStringLiteral("9160000002|5"), QStringLiteral("9160000002|8")}));
    // Only the two phone rows left the grid; captions and footer stay.
    EXPECT_EQ(g.RowCount(), rows - 2);
    EXPECT_EQ(ShownPhones(g), QStringList{B});
    EXPECT_EQ((QStringList{g.Cells(1, 1), g.Cells(1, 2), Footer(g, 1)}), captions);
    EXPECT_TRUE(g.HasCheckBox(0, 2));
    EXPECT_EQ(g.FixedRows(), 3);
}

// The same boxes serve both passes: a refused deletion leaves them checked, so the second pass
// only hides X and asks again.
TEST_F(CheckedPhonesTest, DeleteAsksTwiceAndKeepsHiddenRows) {
    env.MakeStandardDetail();
    Build();
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    const QStringList before = Rows(QStringLiteral("Тест"));
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, A), true);
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, X), true);
    // No on the second question: nothing changes.
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::No);
    c->nDelCheckedPhonesClick();
    EXPECT_EQ(Rows(QStringLiteral("Тест")), before);
    EXPECT_EQ(ShownPhones(g).size(), 4);

    g.HideRow(SvodcheckedRowOf(g, X));
    // Drops the first pass's log, so that index 0 below is the first question of the second pass.
    dialogs.Clear();
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Yes);
    c->nDelCheckedPhonesClick();
    // A and X are both checked, but X is hidden, so the question counts one phone.
    EXPECT_TRUE(dialogs.Log()[0].text.endsWith(QStringLiteral("(1)?")));
    for (const QString &row : Rows(QStringLiteral("Тест")))
        EXPECT_FALSE(row.startsWith(QLatin1String(SvodReportKit::SvodPhoneA))) << row.toStdString();
    // The five records missing are A's calls in the standard detail; X's calls remain.
    EXPECT_EQ(Rows(QStringLiteral("Тест")).size(), before.size() - 5);
    EXPECT_EQ(SvodcheckedRowOf(g, A), -1);
    EXPECT_NE(SvodcheckedRowOf(g, X), -1); // hidden, stepped over
    EXPECT_TRUE(g.GetCheckBoxState(0, SvodcheckedRowOf(g, X)));
}

TEST_F(CheckedPhonesTest, CheckedPhonesGoIntoTheEmployeesOnceAndRepeatsAreCounted) {
    env.MakeStandardDetail();
    Build();
    // Four rows get checked, yet the question below names 3 phones, because the row with the empty
    // number is left out.
    c->nCheckAllClick(); // the empty number, A, B (employees) and X
    EXPECT_TRUE(SvodChild<QPushButton>(*w, "bnCheckedInSotrud")->isEnabled());
    EXPECT_TRUE(SvodChild<QPushButton>(*w, "bnExportCheckedDetails")->isEnabled());
    dialogs.AnswerMessage(MsgResult::Yes);
    c->bnCheckedInSotrudClick();
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log()[0].text,
              QStringLiteral("Добавить 3 телефонов в справочник \"Сотрудники\""));
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Добавить?"));
    // X is the one added; A and B are already in the directory and count as repeats, 1 + 2 = 3.
    EXPECT_EQ(dialogs.Log()[1].text,
              QStringLiteral("Телефоны успешно добавлены!\r\nДобавлено: 1\r\nПовторных: 2"));
    EXPECT_EQ(dialogs.Log()[1].caption, QStringLiteral("Успешно"));
    EXPECT_TRUE(Directory().contains(QStringLiteral("9160000009|9160000009|S|")));
    EXPECT_EQ(Directory().size(), 4);

    dialogs.Clear();
    dialogs.AnswerMessage(MsgResult::Yes);
    // The boxes are still checked after the first addition, so the same three phones are offered
    // again and now all count as repeats.
    c->bnCheckedInSotrudClick();
    EXPECT_EQ(dialogs.Log()[1].text,
              QStringLiteral("Телефоны успешно добавлены!\r\nДобавлено: 0\r\nПовторных: 3"));
    EXPECT_EQ(Directory().size(), 4);

    c->nClearCheckAllClick();
    EXPECT_FALSE(SvodChild<QPushButton>(*w, "bnCheckedInSotrud")->isEnabled());
    dialogs.Clear();
    // The button is disabled by now, but the handler is called directly and has to answer an empty
    // selection itself, with a message instead of a question.
    c->bnCheckedInSotrudClick();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет выбранных телефонов")});
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Надо выбрать телефоны"));
}

// A check rule on a sheet without a phone grid names the fault.
void ExpectActiveGridUnknown(TSvodCheckedPhones &c, void (TSvodCheckedPhones::*click)()) {
    try {
        (c.*click)();
        // ADD_FAILURE doesn't return, so the remaining sheets and rules are still tried after one
        // of them fails to throw.
        ADD_FAILURE() << "no error";
    } catch (const TxException &e) {
        EXPECT_TRUE(Rtl::ExceptionMessage(e).contains(
            QStringLiteral("Не удалось определить активную таблицу")));
    }
}

TEST_F(CheckedPhonesTest, CheckRulesFollowTheActiveGrid) {
    env.MakeStandardDetail();
    Build();
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // Filtered to the employees: "Отметить все телефоны" leaves the hidden rows unchecked.
    g.Filter().append({5, QStringLiteral("(>\"\")")});
    // The condition keeps rows whose column 5 is not empty. It is switched off again below, so the
    // next rule starts with every row shown.
    g.SetFilterActive(true);
    c->nCheckAllClick();
    EXPECT_EQ(CheckedPhones(w->Tables()), (QStringList{A, B}));
    EXPECT_FALSE(g.GetCheckBoxState(0, SvodcheckedRowOf(g, X)));
    g.SetFilterActive(false);

    // Over the limit: exactly the rows with an employee share, hidden ones included.
    c->nCheckOnlyOverLimitClick();
    int over = 0;
    for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) {
        // Compares both ways: a row with text in column 20 must be checked and one without must be
        // unchecked, even if the previous command had checked it.
        EXPECT_EQ(g.GetCheckBoxState(0, r), !g.Cells(20, r).isEmpty()) << r;
        over += g.GetCheckBoxState(0, r) ? 1 : 0;
    }
    // The sheet has four phone rows. Requiring between one and three checked ones keeps the
    // comparison above from passing on all rows or none.
    EXPECT_GT(over, 0);
    EXPECT_LT(over, 4);

    // With costs on the full report: columns 50 or 51.
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    TAdvStringGrid &full = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    // Both columns are emptied because text in either one would be enough to check the row. X then
    // drops out, while the empty number, A and B remain.
    full.SetCells(50, SvodcheckedRowOf(full, X), QString());
    full.SetCells(51, SvodcheckedRowOf(full, X), QString());
    c->nCheckOnlyPayedClick();
    EXPECT_EQ(CheckedPhones(w->Tables(), TSvodGridKind::Polniy), (QStringList{QString(), A, B}));
    EXPECT_TRUE(SvodChild<QPushButton>(*w, "bnExportCheckedDetails")->isEnabled());

    for (QWidget *sheet : {SvodSheet(w->Tables(), TSvodGridKind::WeekHour),
                           SvodSheet(w->Tables(), TSvodGridKind::ByMonth)}) {
        SvodTabs(w->Tables())->setCurrentWidget(sheet);
        ExpectActiveGridUnknown(*c, &TSvodCheckedPhones::nCheckOnlyPayedClick);
        ExpectActiveGridUnknown(*c, &TSvodCheckedPhones::nCheckOnlyOverLimitClick);
    }
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Rouming));
    // The roaming sheet has a phone grid but supports only one of the rules: over the limit
    // throws, with costs works.
    EXPECT_THROW(c->nCheckOnlyOverLimitClick(), TxException);
    EXPECT_NO_THROW(c->nCheckOnlyPayedClick());
}

TEST_F(CheckedPhonesTest, BatchExportGetsTheShownCheckedPhonesWithTheirSummaries) {
    env.MakeStandardDetail();
    TSvodCheckedPhones::TExportCheckedDetails exportTo;
    SvodStandKit::THooks h;
    // The hook calls exportTo through a reference, so the test can change the receiver after Build
    // has taken the hooks. exportTo is empty until assigned and must be set before a click gets
    // this far.
    h.Checked.ExportCheckedDetails = [&](TSvodPageHost &o, const TCheckedPhoneList &l,
                                         const QString &b, const QString &e,
                                         bool nds) { exportTo(o, l, b, e, nds); };
    Build(std::move(h));
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Limits);
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Limits));
    TCheckedPhoneList handed;
    int calls = 0;
    exportTo = [&](TSvodPageHost &, const TCheckedPhoneList &l, const QString &, const QString &,
                   bool) {
        ++calls;
        // The list arrives by reference for the duration of the call, so it is copied for the
        // checks that follow.
        handed = l;
    };
    c->bnExportCheckedDetailsClick();
    // With nothing checked the command stops at its message and the export isn't called.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет выбранных телефонов")});

    g.SetCheckBoxState(0, SvodcheckedRowOf(g, A), true);
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, X), true);
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, B), true);
    // B stays checked but hidden, so only A and X are handed over.
    g.HideRow(SvodcheckedRowOf(g, B));
    c->bnExportCheckedDetailsClick();
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(handed.size(), 2u);
    // An entry is the phone as the grid shows it, an equals sign and the employee's name. X is no
    // employee, so nothing follows its sign.
    EXPECT_EQ(handed[0].Entry, A + QStringLiteral("=Иванов И.И."));
    ASSERT_NE(handed[0].Svod, nullptr);
    // The summary is identified by the stored number, not by the formatted spelling used in the
    // entry.
    EXPECT_EQ(handed[0].Svod->SvodID(), QString::fromLatin1(SvodReportKit::SvodPhoneA));
    EXPECT_EQ(handed[1].Entry, X + QStringLiteral("="));

    // A plain runtime_error from the export has to come out as a TxException that names the
    // command and keeps the original text.
    exportTo = [](TSvodPageHost &, const TCheckedPhoneList &, const QString &, const QString &,
                  bool) { throw std::runtime_error("занято"); };
    try {
        c->bnExportCheckedDetailsClick();
        FAIL() << "no error";
    } catch (const TxException &e) {
        EXPECT_TRUE(
            Rtl::ExceptionMessage(e).contains(QStringLiteral("ExportCheckedDetailsClick: ")));
        EXPECT_TRUE(Rtl::ExceptionMessage(e).contains(QStringLiteral("занято")));
    }
}

TEST_F(CheckedPhonesTest, TheInstalledBatchExportOpensWithTheCheckedPhones) {
    using Korimo::Forms::Helpers::ExportCheckedPhones::TfrmExportCheckedPhones;
    env.MakeStandardDetail();
    // Build gets no hooks here, so the command runs the export that is installed for the program
    // and opens its real window.
    Build();
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Limits);
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Limits));
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, A), true);
    g.SetCheckBoxState(0, SvodcheckedRowOf(g, B), true);
    c->bnExportCheckedDetailsClick();
    TfrmExportCheckedPhones *batch = nullptr;
    // The command returns no pointer to the window, so it is searched for among the application's
    // top-level widgets.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<TfrmExportCheckedPhones *>(top))
            batch = b;
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(TestKit::Child<QLabel>(batch, "lblPhonesCount")->text(), QStringLiteral("2"));
    // Frees the window here, so that it isn't left among the top-level widgets when a later test
    // searches them.
    delete batch;
}

TEST_F(CheckedPhonesTest, OnePhoneIsAddedToTheEmployeesOrShowsItsCard) {
    env.MakeStandardDetail();
    QString shown;
    SvodStandKit::THooks h;
    h.Checked.ShowSotrudCard = [&](const QString &p) { shown = p; };
    Build(std::move(h));
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // The command takes its phone from the current row, not from the check boxes, so no box is set
    // in this test.
    g.SetCurrentCell(1, SvodcheckedRowOf(g, X));
    using Korimo::Forms::Editors::EditBox::TfrmEditBox;
    TestKit::FormAnswerer forms;
    // The answerer has to be ready before the trigger, because the name is asked for while the
    // command runs. It types the name and accepts.
    forms.On<TfrmEditBox>([](QDialog &d) {
        static_cast<TfrmEditBox &>(d).SetText(QStringLiteral("Новиков Н.Н."));
        return int(QDialog::Accepted);
    });
    // The context menu's item runs the command.
    QAction *item = SvodChild<QAction>(*w, "nAddOrGoToSotrud");
    ASSERT_NE(item, nullptr);
    // The item's data selects the action: 1 adds the phone to the employees, 2 shows the card of
    // an existing one.
    item->setData(1);
    item->trigger();
    // The new name has to reach both places: column 2 of the open grid and the alias in the
    // directory.
    EXPECT_EQ(g.Cells(2, SvodcheckedRowOf(g, X)), QStringLiteral("Новиков Н.Н."));
    EXPECT_TRUE(Directory().contains(QStringLiteral("9160000009|9160000009|S|Новиков Н.Н.")));

    g.SetCurrentCell(1, SvodcheckedRowOf(g, A));
    item->setData(2);
    item->trigger();
    // The card hook receives the phone in the grid's formatted spelling, not as bare digits.
    EXPECT_EQ(shown, A);

    // A value outside the two known actions is an error, not a silent no-op.
    EXPECT_THROW(c->nAddOrGoToSotrudClick(3), TxException);
}

} // namespace
