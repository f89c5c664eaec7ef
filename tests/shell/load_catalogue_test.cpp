// The detail catalogue on a temporary base folder.

#include "load_kit.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "shell/detinfo.h"
#include "shell/recordreceiver.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using Korimo::Forms::OpenDetail::TfrmOpenDetailDialog;
using Platform::MsgResult;

namespace {

// Drives the detail dialog over a real base folder in a temporary directory, with scripted answers
// in place of a user, and checks both the grid and what is left on disk. SetUp lays down four
// detail files and two catalogue rows; each test then calls Run, which opens the dialog through
// Execute and performs the test's steps while it is open. Rows are looked up by name through
// RowOf. Tests that read the catalogue table after the dialog has run first close the shared
// registry connection, then read the file through a separate one.
struct CatalogueFixture : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmOpenDetailDialog> dlg;

    void SetUp() override {
        env.CreateDetail(QStringLiteral("Пробная детализация"));
        // This name and old_reestr both contain the word reestr, so a listing that left files out
        // by a partial match on it would lose them.
        env.CreateDetail(QStringLiteral("Reestr2"));
        // Made by hand to get a capital extension and a file of zero length, so the listing also
        // meets a detail without tables.
        QFile f(env.BaseDir + QStringLiteral("Июнь.SQLITE"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        env.CreateDetail(QStringLiteral("old_reestr"));
        // The row says июнь while the file is Июнь, so the two meet only when case is ignored, for
        // Cyrillic letters too. The zero call count is there for the blank cell checked later.
        LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                           QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, "
                                          "PeriodEnd, PhonesCount, CallsCount, Comments) values "
                                          "(?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("июнь"), QStringLiteral("20200601"),
                            QStringLiteral("20200630"), 1234, 0, QStringLiteral("первый")});
        // Has a comment but no period and no counts. The capitals in ИЮНЬ let the filter test find
        // this row by its comment regardless of case.
        LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                           QStringLiteral("insert into reestr_DetInfo (DetName, Comments) values "
                                          "(?, ?)"),
                           {QStringLiteral("Reestr2"), QStringLiteral("счета за ИЮНЬ")});
        // Built once per test, yet tests expect details created after this point in the list, so
        // the list has to be read when Execute runs and not only here.
        dlg = std::make_unique<TfrmOpenDetailDialog>(nullptr, env.Context());
    }
    void TearDown() override {
        // The dialog goes first because its context holds plain pointers into env. The connections
        // are closed next, so the database files are released before the temporary folder is
        // removed.
        dlg.reset();
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
    // Opens the dialog in a mode, runs the steps, returns what Execute gave.
    bool Run(bool loadNew, QStringList &names, const std::function<void()> &steps) {
        // Local to the call, so the handler that captures steps by reference is not kept after Run
        // returns.
        TestKit::FormAnswerer forms;
        forms.On<TfrmOpenDetailDialog>([&](QDialog &d) {
            steps();
            // The steps close the dialog themselves with bnSelectClick or reject. Steps that do
            // neither hand back the result as it stands, which is why such tests do not look at
            // what Run returns.
            return d.result();
        });
        const bool ok = dlg->Execute(QStringLiteral("Выбор"), loadNew, names);
        return ok;
    }
    QStringList Names() const {
        QStringList n;
        // Starts at 1 because row 0 is not a detail. Rows hidden by the filter are included; a
        // test that cares asks IsHiddenRow.
        for (int r = 1; r < TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            n << TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r);
        return n;
    }
    int RowOf(const QString &name) const {
        // The comparison is exact: Июнь finds the file's own spelling, while июнь would give -1.
        // Callers that pass the result straight to the grid rely on the row being there.
        for (int r = 1; r < TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            if (TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r) == name)
                return r;
        return -1;
    }
};

} // namespace

TEST_F(CatalogueFixture, ListsDetailsWithCatalogueDataAndFilters) {
    QStringList names;
    // The expected order goes by character code: capital R (0x52) comes before small o (0x6F), and
    // Latin before Cyrillic. An order that ignored case would swap the first two names.
    Run(false, names, [&] {
        // Only the registry itself is skipped; the extension in any case.
        EXPECT_EQ(Names(),
                  (QStringList{QStringLiteral("Reestr2"), QStringLiteral("old_reestr"),
                               QStringLiteral("Июнь"), QStringLiteral("Пробная детализация")}));
        const int june = RowOf(QStringLiteral("Июнь"));
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(2, june),
                  QStringLiteral("2020-06-01 ... 2020-06-30"));
        // Checks only that 1234 is shown, leaving its number format open, while the zero call
        // count in the next column must give a blank cell and not a 0.
        EXPECT_FALSE(
            TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(3, june).isEmpty());
        EXPECT_TRUE(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(4, june).isEmpty());
        // With no catalogue row and no calls to take a period from, the cell shows a dash.
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
                      ->Cells(2, RowOf(QStringLiteral("Пробная детализация"))),
                  QStringLiteral("-"));
        EXPECT_FALSE(TestKit::Child<QPushButton>(dlg, "bnCreate")->isEnabled());
        // Two rows match: Июнь by its name and Reestr2 by its comment "счета за ИЮНЬ", both
        // regardless of case. The filter hides the other rows and does not remove them, hence the
        // IsHiddenRow test in the loop.
        TestKit::Child<QLineEdit>(dlg, "edFilter")->setText(QStringLiteral("июн"));
        QStringList shown;
        for (int r = 1; r < TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            if (!TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->IsHiddenRow(r))
                shown << TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Reestr2"), QStringLiteral("Июнь")}));
        // isVisibleTo asks whether the button would show if the dialog did, so the check does not
        // depend on the dialog being on screen.
        EXPECT_TRUE(TestKit::Child<QToolButton>(dlg, "bnFilterClearRight")->isVisibleTo(dlg.get()));
        TestKit::Child<QLineEdit>(dlg, "edFilter")->clear();
    });
}

TEST_F(CatalogueFixture, RowLeftOutByAStoppedLoadIsRepairedWhenListed) {
    // The load committed its calls and stopped before the catalogue row was written.
    env.CreateDetail(QStringLiteral("Лето"));
    {
        // The block gives this connection a short life: it is closed and destroyed before the
        // dialog opens the same file.
        Platform::TADOConnection c(QStringLiteral("catalogue_stopped_load"));
        c.SetDatabaseFile(env.DetailFile(QStringLiteral("Лето")));
        Korimo::Forms::LoadDetails::TRecordReceiver rx(&c);
        rx.StartLoad();
        rx.BeginFile();
        // Two phones, and two records with a time, running from 20200601 to 20200704. The
        // ABON_PLATA record has no time and must count neither as a call nor towards the period,
        // so the repaired row reads 2 phones and 2 calls.
        for (const auto &r :
             {LoadKit::Rec(QStringLiteral("79160000001"), QStringLiteral("20200601100000"),
                           QStringLiteral("CALL"), 15000),
              LoadKit::Rec(QStringLiteral("79160000002"), QStringLiteral("20200704120000"),
                           QStringLiteral("SMS"), 20000),
              LoadKit::Rec(QStringLiteral("79160000002"), QString(), QStringLiteral("ABON_PLATA"),
                           3000000)})
            rx.OnLoadCallBack(&r, 50);
        rx.EndFile();
        c.Close();
    }
    // Proves the starting point: without it the test would also pass if the row had been written
    // during the load.
    EXPECT_FALSE(env.Catalogue().join('\n').contains(QStringLiteral("Лето")));
    QStringList names;
    Run(false, names, [&] {
        const int row = RowOf(QStringLiteral("Лето"));
        // Leaves the steps at once when the row is missing, so the cells are not read with row -1.
        ASSERT_GT(row, 0);
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(2, row),
                  QStringLiteral("2020-06-01 ... 2020-07-04"));
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(3, row).toInt(), 2);
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(4, row).toInt(), 2);
        // The dialog is cancelled on purpose: the repaired row must be in the registry even when
        // nothing was selected.
        dlg->reject();
    });
    env.DM->ADOConnectionReestr->Close();
    // The text ends with a bar because the sixth field, the comment, is empty.
    EXPECT_TRUE(env.Catalogue().contains(QStringLiteral("Лето|20200601|20200704|2|2|")));
}

TEST_F(CatalogueFixture, AnalysisModeReturnsTickedRowsOrCurrent) {
    // The list works both ways: on entry it says which details to open on, on success it holds the
    // chosen ones.
    QStringList names{QStringLiteral("Июнь")};
    EXPECT_TRUE(Run(false, names, [&] {
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Row(),
                  RowOf(QStringLiteral("Июнь")));
        dlg->bnSelectClick();
    }));
    EXPECT_EQ(names, QStringList{QStringLiteral("Июнь")});
    // Given in reverse of the grid order and with one name in another case, to show that neither
    // carries over into the result.
    names = QStringList{QStringLiteral("Пробная детализация"), QStringLiteral("reestr2")};
    EXPECT_TRUE(Run(false, names, [&] {
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCheckBoxState(0, RowOf(QStringLiteral("Июнь")), true);
        dlg->bnSelectClick();
    }));
    // The result follows the grid, rows 1, 3 and 4, and uses the files' spelling: reestr2 went in
    // and Reestr2 comes out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Reestr2"), QStringLiteral("Июнь"),
                                  QStringLiteral("Пробная детализация")}));
    // A cancelled dialog must leave the caller's list alone, so the three names from the previous
    // run are still there.
    EXPECT_FALSE(Run(false, names, [&] { dlg->reject(); }));
    EXPECT_EQ(names.size(), 3);
}

TEST_F(CatalogueFixture, CreateValidatesNames) {
    struct Case {
        QString typed;
        QString created; // empty: refused
        // Empty means that no message box is expected, which for a blank name goes together with a
        // silent refusal.
        QString message;
    };
    const QString bad = TfrmOpenDetailDialog::BadNameMessage();
    const QString exists = QStringLiteral("Такая детализация уже существует!");
    // The first case must be trimmed and created. The next two differ from existing details only
    // in case. Dots, slashes and tabs are refused, since the name becomes part of a file path and
    // ../x would lead out of the base folder. Blanks alone leave nothing after trimming and bring
    // neither a row nor a message.
    const QList<Case> cases = {
        {QStringLiteral("  Июль 2020  "), QStringLiteral("Июль 2020"), QString()},
        {QStringLiteral("июнь"), QString(), exists},
        {QStringLiteral("ПРОБНАЯ ДЕТАЛИЗАЦИЯ"), QString(), exists},
        {QStringLiteral("a.b"), QString(), bad},
        {QStringLiteral("../x"), QString(), bad},
        {QStringLiteral("a/b"), QString(), bad},
        {QStringLiteral("a\tb"), QString(), bad},
        {QStringLiteral("   "), QString(), QString()},
    };
    QStringList names;
    EXPECT_TRUE(Run(true, names, [&] {
        for (const Case &c : cases) {
            // All cases share one open dialog, so the log is emptied to leave only the messages of
            // the current case.
            dialogs.Clear();
            dialogs.AnswerInput(c.typed);
            // Counted anew for each case because the list grows: 5 rows with the heading row at
            // first, 6 once Июль 2020 is created, and 6 for the refused names after it.
            const int before = TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount();
            dlg->bnCreateClick();
            EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(),
                      before + (c.created.isEmpty() ? 0 : 1))
                << c.typed.toStdString();
            const QStringList texts = dialogs.MessageTexts();
            EXPECT_EQ(texts, c.message.isEmpty() ? QStringList() : QStringList{c.message})
                << c.typed.toStdString();
            if (!c.created.isEmpty()) {
                EXPECT_TRUE(QFileInfo::exists(env.DetailFile(c.created)));
            }
        }
        // A detail made here is selected without the question.
        dialogs.Clear();
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, RowOf(QStringLiteral("Июль 2020")));
        dlg->bnSelectClick();
        // Picking an older detail in this mode brings up the recreate question, as
        // ExistingTargetRecreatedOrKeptOrCancelled shows. Here the file exists too, but the log
        // must stay empty.
        EXPECT_TRUE(dialogs.Log().isEmpty());
    }));
    EXPECT_EQ(names, QStringList{QStringLiteral("Июль 2020")});
    EXPECT_FALSE(QFileInfo::exists(env.BaseDir + QStringLiteral("a.b.sqlite")));
}

TEST_F(CatalogueFixture, RenameMovesFileAndCatalogueRow) {
    QStringList names;
    Run(true, names, [&] {
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, RowOf(QStringLiteral("Пробная детализация")));
        // Differs from the current name only in case. The check for an existing detail ignores
        // case and so finds the detail itself, and the rename is refused.
        dialogs.AnswerInput(QStringLiteral("пробная детализация"));
        dlg->bnRenameClick();
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Такая детализация уже существует!")});
        dialogs.Clear();
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, RowOf(QStringLiteral("Reestr2")));
        dialogs.AnswerInput(QStringLiteral(" Архив "));
        dlg->bnRenameClick();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        // The renamed row stays where Reestr2 was. Sorted anew, Архив would come after old_reestr,
        // in row 2.
        EXPECT_EQ(RowOf(QStringLiteral("Архив")), 1);
    });
    EXPECT_FALSE(QFileInfo::exists(env.DetailFile(QStringLiteral("Reestr2"))));
    EXPECT_TRUE(QFileInfo::exists(env.DetailFile(QStringLiteral("Архив"))));
    EXPECT_TRUE(QFileInfo::exists(env.DetailFile(QStringLiteral("Пробная детализация"))));
    env.DM->ADOConnectionReestr->Close();
    // The comment moved along with the new name. The five bars in a row are the separators around
    // four empty fields: both period bounds and both counts.
    EXPECT_EQ(env.Catalogue(),
              (QStringList{QStringLiteral("Архив|||||счета за ИЮНЬ"),
                           QStringLiteral("июнь|20200601|20200630|1234|0|первый")}));
}

TEST_F(CatalogueFixture, DeleteAsksFirstAndRemovesFileAndRow) {
    QStringList names;
    Run(true, names, [&] {
        const int june = RowOf(QStringLiteral("Июнь"));
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->SetCurrentCell(1, june);
        dialogs.AnswerMessage(MsgResult::No);
        dlg->bnDeleteClick();
        // After the answer No, the detail must still be in the same row.
        EXPECT_EQ(RowOf(QStringLiteral("Июнь")), june);
        dialogs.AnswerMessage(MsgResult::Yes);
        dlg->bnDeleteClick();
        EXPECT_EQ(RowOf(QStringLiteral("Июнь")), -1);
        // The log is not cleared between the two attempts, so entry 0 is the question that was
        // answered No.
        EXPECT_EQ(dialogs.Log().at(0).text, QStringLiteral("Удалить детализацию \"Июнь\"?"));
        EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Удаление детализации"));
        EXPECT_TRUE(TestKit::Child<QPushButton>(dlg, "bnSelect")->isEnabled());
    });
    // The path is spelled out because this file was made with a capital extension; deleting must
    // remove the file as it is really named.
    EXPECT_FALSE(QFileInfo::exists(env.BaseDir + QStringLiteral("Июнь.SQLITE")));
    env.DM->ADOConnectionReestr->Close();
    // The row stored as июнь is gone although the deleted file was Июнь, so the row is matched
    // without regard to case as well.
    EXPECT_EQ(env.Catalogue(), QStringList{QStringLiteral("Reestr2|||||счета за ИЮНЬ")});
}

TEST_F(CatalogueFixture, ExistingTargetRecreatedOrKeptOrCancelled) {
    const QString name = QStringLiteral("Пробная детализация");
    // One row is enough to tell the outcomes apart: a count of 1 means the file was kept, 0 means
    // it was made anew.
    env.AddDetailRows(name, {{"9160000001", "20200101000000", "x", "CALL", "1"}});
    const auto rows = [&] {
        // The dialog's run may leave the detail connection open, so it is closed before the file
        // is read through another one.
        env.DM->ADOConnectionDetail->Close();
        return LoadKit::Env::Rows(env.DetailFile(name),
                                  QStringLiteral("select count(*) from Detail"));
    };
    struct Case {
        MsgResult answer;
        bool accepted;
        QString rowsAfter;
    };
    // The order matters: the three answers act on the same file, and Yes comes last because it
    // empties the table that the other two expect to find intact.
    const QList<Case> cases = {{MsgResult::Cancel, false, QStringLiteral("1")},
                               {MsgResult::No, true, QStringLiteral("1")},
                               {MsgResult::Yes, true, QStringLiteral("0")}};
    for (const Case &c : cases) {
        QStringList names;
        dialogs.Clear();
        dialogs.AnswerMessage(c.answer);
        const bool ok = Run(true, names, [&] {
            TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->SetCurrentCell(1, RowOf(name));
            dlg->bnSelectClick();
        });
        EXPECT_EQ(ok, c.accepted);
        // The Yes button has its own caption, "create anew", so Yes replaces the detail while No
        // goes on with the existing one.
        EXPECT_EQ(dialogs.Log().at(0).buttonTexts.value(MsgResult::Yes),
                  QStringLiteral("Создать заново"));
        EXPECT_EQ(rows(), QStringList{c.rowsAfter});
    }
    // The recreated detail is a complete empty detail in place of the old one.
    EXPECT_FALSE(QFileInfo::exists(env.DetailFile(name) + QStringLiteral(".new")));
}

TEST_F(CatalogueFixture, CommentKeptInCatalogueRowOrOnScreenOnly) {
    QStringList names;
    Run(false, names, [&] {
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(5, RowOf(QStringLiteral("Июнь")));
        EXPECT_TRUE(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
                        ->HasButton(5, RowOf(QStringLiteral("Июнь"))));
        dialogs.AnswerInput(QStringLiteral("итоговый"));
        dlg->EditComment();
        // The input box must open with the comment already stored, so the user edits it and does
        // not start from nothing.
        EXPECT_EQ(dialogs.Log().at(0).value, QStringLiteral("первый"));
        // This detail has no catalogue row. Its comment must show in the grid, but no row may be
        // added for it, as the final catalogue check confirms.
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(5, RowOf(QStringLiteral("Пробная детализация")));
        dialogs.AnswerInput(QStringLiteral("только на экране"));
        dlg->EditComment();
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
                      ->Cells(5, RowOf(QStringLiteral("Пробная детализация"))),
                  QStringLiteral("только на экране"));
    });
    env.DM->ADOConnectionReestr->Close();
    EXPECT_EQ(env.Catalogue(),
              (QStringList{QStringLiteral("Reestr2|||||счета за ИЮНЬ"),
                           QStringLiteral("июнь|20200601|20200630|1234|0|итоговый")}));
}

// The catalogue opens on the chosen detail with the numbers and check boxes in sight, also
// when a long name makes the list wider than the window.
TEST_F(CatalogueFixture, OpensOnTheChosenDetailWithTheNumbersInSight) {
    // 72 characters, 60 of them the wide letter Ж, far more than a window 500 pixels wide can
    // show.
    const QString longName = QStringLiteral("Детализация ") + QString(60, QChar(0x0416));
    env.CreateDetail(longName);
    dlg = std::make_unique<TfrmOpenDetailDialog>(nullptr, env.Context());
    QStringList names{longName};
    Run(false, names, [&] {
        dlg->resize(500, 300);
        dlg->show();
        // Lets layout and scrolling settle before the row and the scroll position are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Row(), RowOf(longName));
        // Making the long row current must not scroll the grid sideways, or the first columns
        // would leave the view.
        EXPECT_EQ(
            TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->horizontalScrollBar()->value(),
            0);
    });
}

// A detail's name is whole in a catalogue opened the first time; in a name column kept narrow
// from the last time it is cut on the right and whole in the tip.
TEST_F(CatalogueFixture, NamesAreWholeOrCutOnTheRightWithTheWholeNameAsTheTip) {
    const QString longName = QStringLiteral("Детализация МТС за июнь 2020 года, Москва");
    env.CreateDetail(longName);
    // Declared outside the loop so both passes share it: the widths that the first pass's dialog
    // saves when destroyed are there for the second.
    Platform::TMemIniFile ini;
    auto context = env.Context();
    context.IniFile = &ini;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept narrow" : "first time");
        dlg.reset(); // keeps its widths
        // Must come after the reset above, because the dialog writes its widths on destruction and
        // would replace the 60.
        if (kept)
            ini.WriteInteger(QStringLiteral("Open Detail Dialog"), QStringLiteral("Col1"), 60);
        dlg = std::make_unique<TfrmOpenDetailDialog>(nullptr, context);
        QStringList names;
        Run(false, names, [&] {
            dlg->resize(800, 400);
            dlg->show();
            QCoreApplication::processEvents();
            Platform::TAdvStringGrid &g = *TestKit::Child<Platform::TAdvStringGrid>(*dlg, "ASG");
            const int row = RowOf(longName);
            ASSERT_GE(row, 1);
            const int text = QFontMetrics(g.font()).horizontalAdvance(longName);
            // A stored width is taken exactly as it is, even though the name does not fit. Without
            // one, the column must hold the whole text plus 4 pixels.
            if (kept)
                EXPECT_EQ(g.ColWidths(1), 60);
            else
                EXPECT_GE(g.ColWidths(1), text + 4);
            const QRect cell = g.CellRect(1, row);
            // QTipLabel is Qt's internal tip window, so it is found by class name.
            // QToolTip::hideText works with a delay, and a tip left from the first pass would make
            // the visibility check pass by itself.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel"))
                    top->hide(); // a tip of the last time goes at once
            // Sent straight to the viewport, so no mouse movement or hover delay is needed. The
            // event carries the same point twice, in viewport and in screen coordinates.
            QHelpEvent tip(QEvent::ToolTip, cell.center(),
                           g.viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(g.viewport(), &tip);
            EXPECT_TRUE(QToolTip::isVisible());
            // Expected in both passes, so the tip appears also when the column already shows the
            // whole name.
            EXPECT_EQ(QToolTip::text(), longName);
        });
    }
    dlg.reset(); // before the settings it writes to
}
