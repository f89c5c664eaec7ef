// The custom reports page of the summary report: the report store through the page's commands,
// compiling and running programs into the grid, program files and the grid export.

#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "core/iprogress.h"
#include "forms/gridexcel.h"
#include "platform/editor/codeeditor.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/pascal/engine.h"
#include "reports/svodcustom.h"
#include "scripting/troadoquery.h"
#include "storage/customreports.h"
#include "storage/storagevalues.h"
#include "testkit/dialoganswerer.h"
#include "testkit/printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TCustomReportSource;
using Korimo::Forms::SvodReport::TfrmSvodReport;
using Korimo::Forms::SvodReport::TSvodCustomReports;
using Korimo::Forms::SvodReport::TSvodGridKind;
using Platform::MsgResult;

// Exercises the custom reports page as a user would: naming reports, editing their programs,
// running them into the custom grid, and saving or exporting the results. The fixture's helpers
// read the three places that must agree: the registry, the list and the editor. A page stores the
// edited program when another report is created or selected, when a program runs, and when its
// window is destroyed, so many tests check the registry after such a step. Input and box answers
// are queued before the command that asks for them. Two further tests cover commands given during
// a run, and the last one covers mapping compiled text back to the editor.
class SvodCustomTest : public ::testing::Test {
protected:
    SvodReportKit::Env env;
    TestKit::ScriptedDialogs dialogs;

    Platform::TADOConnection &Reestr() { return *env.DM->ADOConnectionReestr; }
    // The registry gives the names sorted, while ListItems gives them as the page shows them, with
    // a new report at the end.
    QStringList Names() { return Korimo::Storage::CustomReportNames(Reestr()); }
    // A report that is not in the registry reads as "-", which keeps it apart from one stored with
    // an empty text.
    QString Stored(const QString &name) {
        return Korimo::Storage::CustomReportScriptText(Reestr(), name)
            .value_or(QStringLiteral("-"));
    }
    static QStringList ListItems(const TSvodCustomReports &p) {
        QStringList items;
        for (int i = 0; i < SvodChild<QListWidget>(p, "lbScriptList")->count(); ++i)
            items << SvodChild<QListWidget>(p, "lbScriptList")->item(i)->text();
        return items;
    }
    // The lines of the message list. The outcome of a compile or a run is its last line, which is
    // why tests look at last().
    static QStringList Messages(const TSvodCustomReports &p) {
        QStringList items;
        for (int i = 0; i < SvodChild<QListWidget>(p, "lbCompilerErrors")->count(); ++i)
            items << SvodChild<QListWidget>(p, "lbCompilerErrors")->item(i)->text();
        return items;
    }
    // A page with one new report holding the program.
    static void NewReport(TestKit::ScriptedDialogs &d, TSvodCustomReports &p, const QString &name,
                          const QString &program) {
        // The name is queued first, because the click asks for it before it returns. SetText then
        // replaces the template that a new report starts with.
        d.AnswerInput(name);
        p.bnCustomReport_CreateNewClick();
        SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetText(program);
    }
    // Rows as texts with "|" between the cells, headings included.
    static QStringList GridRows(const Platform::TAdvStringGrid &g) {
        QStringList rows;
        for (int r = 0; r < g.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g.ColCount(); ++c)
                cells << g.Cells(c, r);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(SvodCustomTest, NewRenameAndDeleteKeepListEditorAndRegistryInStep) {
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    // An empty registry leaves nothing to edit: the editor is read-only and the compile button is
    // off.
    EXPECT_EQ(SvodChild<QListWidget>(p, "lbScriptList")->count(), 0);
    EXPECT_TRUE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->ReadOnly());
    EXPECT_FALSE(SvodChild<QPushButton>(p, "bnScriptCompile")->isEnabled());

    dialogs.AnswerInput(QStringLiteral("  Отчет Б  "));
    p.bnCustomReport_CreateNewClick();
    EXPECT_EQ(dialogs.Log().last().caption, QStringLiteral("Новый отчет"));
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Название отчета"));
    // The blanks around the typed name are cut off.
    EXPECT_EQ(p.CurrentCustomReportName(), QStringLiteral("Отчет Б"));
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Text(),
              QStringLiteral("begin\r\nend."));
    // The template counts as a change, so a report left unedited is still stored.
    EXPECT_TRUE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Modified());
    EXPECT_FALSE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->ReadOnly());
    EXPECT_TRUE(SvodChild<QPushButton>(p, "bnScriptCompile")->isEnabled());
    // The new report is stored by the next new report (an unedited one as three lines).
    dialogs.AnswerInput(QStringLiteral("Отчет А"));
    p.bnCustomReport_CreateNewClick();
    EXPECT_EQ(Stored(QStringLiteral("Отчет Б")),
              QStringLiteral("begin\r\nend.\r\nCursorPos=0\r\n"));
    EXPECT_EQ(ListItems(p), (QStringList{QStringLiteral("Отчет Б"), QStringLiteral("Отчет А")}));
    // The new report goes to the end of the list and becomes the current one.
    EXPECT_EQ(SvodChild<QListWidget>(p, "lbScriptList")->currentRow(), 1);

    // A name taken is a warning and changes nothing.
    dialogs.AnswerInput(QStringLiteral("Отчет Б"));
    p.bnCustomReport_CreateNewClick();
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Отчет с таким названием уже существует!"));
    EXPECT_EQ(dialogs.Log().last().caption, QStringLiteral("Ошибка добавления нового отчета"));
    EXPECT_EQ(ListItems(p).size(), 2);
    EXPECT_EQ(p.CurrentCustomReportName(), QStringLiteral("Отчет А"));
    // Renaming to a taken name is refused with the same text as creating one.
    dialogs.AnswerInput(QStringLiteral("Отчет Б"));
    p.bnCustomReport_ChangeNameClick();
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Отчет с таким названием уже существует!"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Отчет А"), QStringLiteral("Отчет Б")}));

    // The same name with blanks around it runs no statement.
    p.SaveCustomReportScript();
    // Cleared after the save above, so a valid time later on can come from the rename alone.
    Korimo::LastReestrBaseChanged = QDateTime();
    dialogs.AnswerInput(QStringLiteral(" Отчет А "));
    p.bnCustomReport_ChangeNameClick();
    EXPECT_EQ(dialogs.Log().last().caption, QStringLiteral("Изменить название"));
    EXPECT_EQ(dialogs.Log().last().value, QStringLiteral("Отчет А"));
    EXPECT_FALSE(Korimo::LastReestrBaseChanged.isValid());
    dialogs.AnswerInput(QStringLiteral("Отчет В"));
    p.bnCustomReport_ChangeNameClick();
    // A real rename does write to the registry and sets the time of its last change.
    EXPECT_TRUE(Korimo::LastReestrBaseChanged.isValid());
    // The renamed report keeps its place in the list and its stored program.
    EXPECT_EQ(ListItems(p), (QStringList{QStringLiteral("Отчет Б"), QStringLiteral("Отчет В")}));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Отчет Б"), QStringLiteral("Отчет В")}));
    EXPECT_EQ(Stored(QStringLiteral("Отчет В")),
              QStringLiteral("begin\r\nend.\r\nCursorPos=0\r\n"));

    // Reloaded by a new window, in name order.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(QStringLiteral("begin\r\n  ShowMessage('Б');\r\nend."));
    // Selecting another row stores the program of the report being left.
    SvodChild<QListWidget>(p, "lbScriptList")->setCurrentRow(0);
    EXPECT_EQ(Stored(QStringLiteral("Отчет В")),
              QStringLiteral("begin\r\n  ShowMessage('Б');\r\nend.\r\nCursorPos=0\r\n"));
    // The first window is destroyed before the second is created, so the second one reads what is
    // in the registry.
    w.reset();
    w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &q = *w->CustomReportsPage();
    EXPECT_EQ(ListItems(q), (QStringList{QStringLiteral("Отчет Б"), QStringLiteral("Отчет В")}));
    EXPECT_EQ(q.CurrentCustomReportName(), QStringLiteral("Отчет Б"));
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->Text(),
              QStringLiteral("begin\r\nend."));
    // Filling the editor from the registry does not count as a change.
    EXPECT_FALSE(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->Modified());

    // Deleting the last report selects the new last one; deleting the only one leaves an empty,
    // read-only editor.
    SvodChild<QListWidget>(q, "lbScriptList")->setCurrentRow(1);
    // Lines count from 0, so value(1) is the second line.
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->Lines().value(1),
              QStringLiteral("  ShowMessage('Б');"));
    dialogs.AnswerMessage(MsgResult::Yes);
    q.bnCustomReport_DeleteClick();
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Удалить отчет \"Отчет В\"?"));
    EXPECT_EQ(dialogs.Log().last().caption, QStringLiteral("Удалить отчет?"));
    EXPECT_EQ(ListItems(q), QStringList{QStringLiteral("Отчет Б")});
    EXPECT_EQ(q.CurrentCustomReportName(), QStringLiteral("Отчет Б"));
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->Text(),
              QStringLiteral("begin\r\nend."));
    // Answering "No" keeps the report; the next click asks again.
    dialogs.AnswerMessage(MsgResult::No);
    q.bnCustomReport_DeleteClick();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Отчет Б")});
    dialogs.AnswerMessage(MsgResult::Yes);
    q.bnCustomReport_DeleteClick();
    EXPECT_EQ(Names(), QStringList());
    EXPECT_TRUE(q.CurrentCustomReportName().isEmpty());
    EXPECT_TRUE(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->Text().isEmpty());
    EXPECT_TRUE(SvodChild<Platform::TCodeEditor>(q, "ScriptEditor")->ReadOnly());
    EXPECT_FALSE(SvodChild<QPushButton>(q, "bnCustomReport_Delete")->isEnabled());
}

// Older or foreign rows may hold a bare program, so this one is inserted by a statement, without
// the page's CursorPos line.
TEST_F(SvodCustomTest, AReportWithoutCursorLineKeepsItsLinesOverLoads) {
    env.MakeStandardDetail();
    const QString program = QStringLiteral("begin\r\n  Grid.RowCount := 1;\r\nend.");
    Reestr().Execute(
        QStringLiteral("insert into reestr_CustomReports (ReportName, ScriptText) values (?, ?)"),
        {QStringLiteral("Без курсора"), program});
    // The second pass loads what the first window stored when it was destroyed. Text equal to the
    // program in both passes shows that the caret line is taken off again and no blank line piles
    // up.
    for (int load = 0; load < 2; ++load) {
        auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
        TSvodCustomReports &p = *w->CustomReportsPage();
        EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Text(), program) << load;
        // Without a stored position the caret starts at the beginning.
        EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->CaretOffset(), 0);
    }
    // Stored back at destruction with its caret line.
    EXPECT_EQ(Stored(QStringLiteral("Без курсора")),
              program + QStringLiteral("\r\nCursorPos=0\r\n"));
    {
        auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
        TSvodCustomReports &p = *w->CustomReportsPage();
        // The caret moves but the text does not, and the position must still be stored when this
        // block ends and the window is destroyed.
        SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetCaretPos({2, 3});
    }
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(*w->CustomReportsPage(), "ScriptEditor")->Text(),
              program);
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(*w->CustomReportsPage(), "ScriptEditor")->CaretPos(),
              (Platform::TCaretPos{2, 3}));
}

TEST_F(SvodCustomTest, ErrorsPutTheCaretAtTheirLine) {
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    // The placeholder before the error changes the length of the compiled text.
    NewReport(dialogs, p, QStringLiteral("Ошибка"),
              QStringLiteral("begin\r\n"
                             "  Query.SQL.Text := 'select count(*) from <%DETAIL_TABLE%>';\r\n"
                             "  Query.SQL.Text := 'select count(*) from <%Detail_Table%>';\r\n"
                             "  NoSuchName := 1;\r\n"
                             "end."));
    // Compiling reports failure by its result, and the reason goes to the message list.
    EXPECT_FALSE(p.CompileScript());
    const QStringList m = Messages(p);
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m.last().startsWith(QStringLiteral("Compiler: "))) << m.last().toStdString();
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->CaretPos().Line, 3);
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->CaretPos().Column, 2);

    // A run-time error: the SQL error of the third line.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(QStringLiteral("begin\r\n"
                                 "  Query.SQL.Text := 'select NoSuchField from $Detail';\r\n"
                                 "  Query.Open;\r\n"
                                 "end."));
    EXPECT_FALSE(p.ExecuteScript());
    // ExecuteScript compiles first, so the success line of the compiler comes ahead of the
    // run-time error.
    EXPECT_EQ(Messages(p).first(), QStringLiteral("Succesfully compiled"));
    EXPECT_TRUE(Messages(p).last().contains(QStringLiteral(" at 3:")))
        << Messages(p).last().toStdString();
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->CaretPos().Line, 2);
}

TEST_F(SvodCustomTest, AProgramLoopsOverTheQueryIntoTheGrid) {
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    // The program sees these arguments: the start of the period as Setup_PeriodBegin and the VAT
    // flag as Setup_AddNDS, which picks the heading of the third column.
    w->CreateReport(QStringLiteral("20260501"), QStringLiteral("20260531"), SvodReportKit::List(),
                    SvodReportKit::List(), SvodReportKit::List(), true, 0);
    // Self is the host's window.
    w->setWindowTitle(QStringLiteral("Сводный отчет: Тест"));
    TSvodCustomReports &p = *w->CustomReportsPage();
    NewReport(dialogs, p, QStringLiteral("По телефонам"), QStringLiteral(R"(var r: integer;
begin
  Query.SQL.Text := 'select PhoneNum, count(*) as N, sum(Cost) as S from <%detail_table%> ' +
    'where ServicePrep = ''CALL'' and CallDateTime > ''' + Setup_PeriodBegin + '000000'' ' +
    'group by PhoneNum order by PhoneNum';
  Query.Open;
  Grid.ColCount := 3;
  Grid.RowCount := Query.DataSet.RecordCount + 1;
  Grid.FixedRows := 1;
  Grid.Cells[0, 0] := 'Телефон';
  Grid.Cells[1, 0] := 'Звонков';
  if Setup_AddNDS then Grid.Cells[2, 0] := 'Сумма с НДС' else Grid.Cells[2, 0] := 'Сумма';
  r := 1;
  while not Query.DataSet.Eof do begin
    Grid.Cells[0, r] := Query.FieldByName('PhoneNum').AsString;
    Grid.Ints[1, r] := Query.FieldByName('N').AsInteger;
    Grid.Cells[2, r] := Format('%.2f', [Query.FieldByName('S').AsFloat]);
    r := r + 1;
    Query.DataSet.Next;
  end;
  Query1.SQL.Text := 'select * from $Detail';
  Query1.Open;
  CommonMethods.wait(1);
  ShowMessage(Self.Caption);
end.)"));
    p.bnCustomReport_ExecuteClick();
    // The program's last statement shows Self.Caption, so the box must carry the title set above.
    EXPECT_EQ(dialogs.MessageTexts().last(), w->windowTitle());
    EXPECT_EQ(Messages(p).last(), QStringLiteral("Succesfully executed"));
    // Three phones give RecordCount + 1 = 4 rows, the first with an empty number. For 9160000002
    // the two calls cost 0.9 and 4, shown as 4.90; the flag changes the heading, while the sum
    // stays the plain sum of Cost.
    EXPECT_EQ(
        GridRows(*SvodGrid(w->Tables(), TSvodGridKind::Custom)),
        (QStringList{QStringLiteral("Телефон|Звонков|Сумма с НДС"), QStringLiteral("|1|0.30"),
                     QStringLiteral("9160000001|1|2.50"), QStringLiteral("9160000002|2|4.90")}));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->FixedRows(), 1);
    // The queries are closed after the run and the modified program is stored.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(p.ScriptQuery(i).Active()) << i;
    // Running has stored the program, so nothing is left to save although no save command was
    // given.
    EXPECT_FALSE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Modified());
    EXPECT_TRUE(Stored(QStringLiteral("По телефонам")).contains(QStringLiteral("Query1.Open;")));
}

TEST_F(SvodCustomTest, GridClassLoadsQueriesAndReadsNumbers) {
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    NewReport(dialogs, p, QStringLiteral("Загрузка"), QStringLiteral(R"(begin
  Query.SQL.Text := 'select PhoneNum, Duration as " Dur ", Cost from $Detail ' +
    'where PhoneNum = ''9160000002'' and ServicePrep = ''CALL'' order by CallDateTime';
  Query.Open;
  Grid.LoadFromQuery(Query);
  Grid.AutoSizeColumns;
end.)"));
    // ASSERT, because the next program works on the grid that this one fills.
    ASSERT_TRUE(p.ExecuteScript());
    Platform::TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Custom);
    // The heading row comes from the field names, with the blanks around " Dur " cut off, and
    // becomes the one fixed row.
    EXPECT_EQ(GridRows(g),
              (QStringList{QStringLiteral("PhoneNum|Dur|Cost"), QStringLiteral("9160000002|45|0.9"),
                           QStringLiteral("9160000002|300|4")}));
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 0);

    // Cells with blanks, a dash or nothing read as numbers: 12 + 0 + 0 is 12, and 2.5 + 0 is 2.5.
    // The heading "PhoneNum" in cell 0, 0 is no number and stops the program.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetText(QStringLiteral(R"(begin
  Grid.Cells[0, 1] := ' 12 ';
  Grid.Cells[1, 1] := '-';
  Grid.Cells[2, 1] := '';
  Grid.Floats[2, 2] := 2.5;
  ShowMessage(IntToStr(Grid.Ints[0, 1] + Grid.Ints[1, 1] + Grid.Ints[2, 1]) + ' ' +
    FloatToStr(Grid.Floats[2, 2] + Grid.Floats[1, 1]));
  ShowMessage(IntToStr(Grid.Ints[0, 0]));
end.)"));
    EXPECT_FALSE(p.ExecuteScript());
    // Still the first message, since the second ShowMessage fails while its argument is being
    // worked out. Its line is number 7, counted from 0.
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("12 2.5"));
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->CaretPos().Line, 7);

    // A closed query is refused and the grid stays.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(QStringLiteral("begin\r\n  Grid.LoadFromQuery(Query1);\r\nend."));
    // Query1 is not opened in this program, so there is nothing to load.
    EXPECT_FALSE(p.ExecuteScript());
    EXPECT_TRUE(Messages(p).last().contains(QStringLiteral("Query не содержит данных (закрыт)")))
        << Messages(p).last().toStdString();
    // The refusal comes before the grid is touched: the three rows and the text written by the
    // previous program are still there.
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral(" 12 "));
}

TEST_F(SvodCustomTest, ProgramsWriteNoFilesThroughTheirStatements) {
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    const QString target = env.Tmp.path() + QStringLiteral("/written.sqlite");
    NewReport(dialogs, p, QStringLiteral("Файл"), QString());
    // Both statements would create a file in SQLite. The quotes are doubled because the statement
    // is placed inside a Pascal string literal.
    for (const QString &statement :
         {QStringLiteral("attach database ''%1'' as x"), QStringLiteral("vacuum into ''%1''")}) {
        SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
            ->SetText(QStringLiteral("begin\r\n  Query.SQL.Text := '%1';\r\n  "
                                     "Query.Open;\r\nend.")
                          .arg(statement.arg(target)));
        // The run has to fail, and no file may appear at the target either.
        EXPECT_FALSE(p.ExecuteScript()) << statement.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
    // The statements of the program itself still reach the details, and the host's own
    // statements attach again after the run.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(QStringLiteral(
            "begin Query.SQL.Text := 'select count(*) from <%DETAIL_TABLE%>'; Query.Open; end."));
    EXPECT_TRUE(p.ExecuteScript());
    // The same statement on the same connection works for the host, so the ban lasts for the run
    // of a program.
    Reestr().Execute(QStringLiteral("attach database ? as x"), {target});
    Reestr().Execute(QStringLiteral("detach database x"));
    // The file now exists under this very path, so its absence above was due to the refusal and
    // not to an unusable path.
    EXPECT_TRUE(QFile::exists(target));
}

// A program in an endless loop that calls nothing of the host: its progress window's stop ends
// it while the window stays responsive (a timer fires), its finally block runs and the grid
// keeps what it wrote.
TEST_F(SvodCustomTest, TheProgressStopEndsAnEndlessProgram) {
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    // Points at the stop flag of the run, which is known once the run has asked the factory for
    // its progress.
    bool *stopFlag = nullptr;
    const Korimo::Classes::Common::TProgressFactory previous =
        Korimo::Classes::Common::SetProgressFactory(
            [&](const Korimo::Classes::Common::TProgressStart &start)
                -> std::unique_ptr<Korimo::Classes::Common::IProgress> {
                // Setting this flag is how the test presses stop, as the silent progress shows no
                // window.
                stopFlag = start.VarStop;
                return std::make_unique<Korimo::Classes::Common::TSilentProgress>(start.VarStop);
            });
    NewReport(dialogs, p, QStringLiteral("Вечный"), QStringLiteral(R"(
var n: Integer;
begin
  Grid.ColCount := 2; Grid.RowCount := 2;
  try
    while True do Inc(n);
  finally
    Grid.Cells[1, 1] := 'partial';
  end;
end.)"));
    // The stop button of the progress window, answered Yes, once the script has let a few
    // timer events through (however slowly the machine runs); a last stop after 20 s so that a
    // script that lets none through ends the test instead of hanging it.
    int ticks = 0;
    QTimer ticker;
    // The callback can fire only when the running program lets events through. At 10 ms a tick,
    // the fifth comes after about 50 ms at the earliest.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5 && stopFlag)
            *stopFlag = true;
    });
    ticker.start(10);
    // Bound to the ticker, so that it cannot fire into a later test.
    QTimer::singleShot(20000, &ticker, [&] {
        if (stopFlag)
            *stopFlag = true;
    });
    EXPECT_FALSE(p.ExecuteScript());
    // Put back right after the run, because the factory refers to variables of this test.
    Korimo::Classes::Common::SetProgressFactory(previous);
    // Several ticks during one call of ExecuteScript prove that events were handled while the loop
    // was running.
    EXPECT_GT(ticks, 3);
    // A null flag would mean that the run never asked for a progress.
    ASSERT_TRUE(stopFlag);
    EXPECT_TRUE(Messages(p).last().startsWith(QStringLiteral("Script stopped at ")))
        << Messages(p).last().toStdString();
    // The finally block still wrote its cell after the stop.
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->Cells(1, 1), QStringLiteral("partial"));
    EXPECT_FALSE(p.Running());
}

TEST_F(SvodCustomTest, ProgramFilesTakeTheFiltersExtension) {
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    const QString program = QStringLiteral("begin\r\n  ShowMessage('Привет');\r\nend.");
    NewReport(dialogs, p, QStringLiteral("Файлы"), program);
    const QString dir = env.Tmp.path();
    // The filter number counts from 1. The chosen extension gives way to that of the filter:
    // "prog.txt" with filter 1 becomes "prog.txpas", and with filter 3, "*.*", it becomes plain
    // "prog".
    struct Case {
        const char *chosen;
        int filter;
        const char *written;
    } cases[] = {{"prog.txt", 3, "prog"}, {"prog.txt", 1, "prog.txpas"}, {"prog2", 2, "prog2.pas"}};
    for (const Case &c : cases) {
        dialogs.AnswerSave(dir + QLatin1Char('/') + QLatin1String(c.chosen), c.filter);
        p.bnScriptSaveAsClick();
        EXPECT_EQ(dialogs.Log().last().filter,
                  QStringLiteral("*.txpas|*.txpas|*.pas|*.pas|*.*|*.*"));
        EXPECT_TRUE(QFile::exists(dir + QLatin1Char('/') + QLatin1String(c.written))) << c.written;
    }
    // The name as typed was not written in any of the cases.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/prog.txt")));

    p.SaveCustomReportScript();
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetText(QStringLiteral("begin end."));
    // Cleared, so that Modified below can come from loading the file alone.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetModified(false);
    dialogs.AnswerOpen({dir + QStringLiteral("/prog.txpas")});
    p.bnScriptLoadFromClick();
    // The editor holds the file's text instead of the short program set just before.
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Lines(),
              (QStringList{QStringLiteral("begin"), QStringLiteral("  ShowMessage('Привет');"),
                           QStringLiteral("end.")}));
    EXPECT_TRUE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Modified());
    // A file in the ANSI code page reads as well.
    QFile ansi(dir + QStringLiteral("/ansi.pas"));
    ASSERT_TRUE(ansi.open(QIODevice::WriteOnly));
    // These bytes are not valid UTF-8, so the word comes out right only if the loader turns to the
    // ANSI code page.
    ansi.write("begin\r\n  ShowMessage('\xcf\xf0\xe8\xe2\xe5\xf2');\r\nend.\r\n");
    // Closing writes the buffered bytes out before the page opens the same file.
    ansi.close();
    dialogs.AnswerOpen({ansi.fileName()});
    p.bnScriptLoadFromClick();
    EXPECT_EQ(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Lines().value(1),
              QStringLiteral("  ShowMessage('Привет');"));
}

TEST_F(SvodCustomTest, TheExportedGridReadsBack) {
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    NewReport(dialogs, p, QStringLiteral("Экспорт"), QStringLiteral(R"(begin
  Query.SQL.Text := 'select PhoneNum, count(*) as N from $Detail where PhoneNum <> '''' ' +
    'group by PhoneNum order by PhoneNum';
  Query.Open;
  Grid.LoadFromQuery(Query);
end.)"));
    // F9 runs the program.
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    EXPECT_TRUE(p.ScriptKeyDown(&f9));
    EXPECT_EQ(Messages(p).last(), QStringLiteral("Succesfully executed"));
    // The name is answered without an extension, and the export adds ".xlsx".
    const QString target = env.Tmp.path() + QStringLiteral("/Сводный отчет.xlsx");
    dialogs.AnswerSave(env.Tmp.path() + QStringLiteral("/Сводный отчет"));
    // Answers the offer to open the finished report, so no other program is started.
    dialogs.AnswerMessage(MsgResult::No);
    p.bnExportCustomClick();
    // The save request is the last but one entry, with the question about opening after it.
    EXPECT_EQ(dialogs.Log().at(dialogs.Log().size() - 2).fileName,
              QStringLiteral("Сводный отчет.xlsx"));
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Отчет успешно сформирован. Открыть?"));
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(Platform::TWorkbook::LoadFromFile(target).SheetCount(), 1);
    Platform::TAdvStringGrid back;
    Korimo::Classes::Common::TAdvGridExcelIO io(&back);
    // Both starts are 0, so the import puts the heading into row 0, where it was in the exported
    // grid.
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    io.XLSImport(target);
    EXPECT_EQ(GridRows(back),
              (QStringList{QStringLiteral("PhoneNum|N"), QStringLiteral("9160000001|5"),
                           QStringLiteral("9160000002|3"), QStringLiteral("9160000009|1")}));
    // Replacing asks first.
    dialogs.AnswerSave(target);
    // Declining to replace ends the export: this question is the last box, with no success message
    // after it.
    dialogs.AnswerMessage(MsgResult::No);
    p.bnExportCustomClick();
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Файл существует. Заменить?"));
}

TEST_F(SvodCustomTest, ShortcutsAndTheProgramPanel) {
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    NewReport(dialogs, p, QStringLiteral("Клавиши"),
              QStringLiteral("begin\r\n  Grid.ColCount := 4;\r\nend."));
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool consumed;
        const char *lastMessage;
    } cases[] = {
        {Qt::Key_F5, Qt::ControlModifier, true, "Succesfully compiled"},
        {Qt::Key_F9, Qt::ControlModifier, true, "Succesfully compiled"},
        {Qt::Key_F5, Qt::NoModifier, true, "Succesfully executed"},
        {Qt::Key_Return, Qt::ControlModifier, true, "Succesfully executed"},
        {Qt::Key_Return, Qt::NoModifier, false, ""},
    };
    for (const Case &c : cases) {
        // Emptied for each key, so the last message belongs to this key press.
        SvodChild<QListWidget>(p, "lbCompilerErrors")->clear();
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(p.ScriptKeyDown(&e), c.consumed) << c.key;
        // With an empty list value(-1) gives an empty string, which is what a plain Return must
        // leave: it is not consumed and runs nothing.
        EXPECT_EQ(Messages(p).value(Messages(p).size() - 1), QLatin1String(c.lastMessage)) << c.key;
    }
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->ColCount(), 4);
    // Ctrl+S stores the program.
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->SetText(QStringLiteral("begin\r\nend."));
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S stores the text at once, and the save button is disabled afterwards.
    EXPECT_TRUE(p.ScriptKeyDown(&save));
    EXPECT_FALSE(SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")->Modified());
    EXPECT_FALSE(SvodChild<QPushButton>(p, "bnScriptSave")->isEnabled());
    EXPECT_EQ(Stored(QStringLiteral("Клавиши")),
              QStringLiteral("begin\r\nend.\r\nCursorPos=0\r\n"));

    // isHidden is asked and not isVisible, because the latter is also false for children of a
    // window that was not shown.
    EXPECT_TRUE(SvodChild<QGroupBox>(p, "gbScriptText")->isHidden());
    SvodChild<QToolButton>(p, "bnShowHideScriptText")->click();
    EXPECT_FALSE(SvodChild<QGroupBox>(p, "gbScriptText")->isHidden());
    SvodChild<QToolButton>(p, "bnShowHideScriptText")->click();
    EXPECT_TRUE(SvodChild<QGroupBox>(p, "gbScriptText")->isHidden());
}

// Names a new report "Окно" and answers the box a program shows by pressing the run and
// compile commands again.
class TReenteringDialogs : public Platform::IDialogHandler {
public:
    // Installs itself as the handler of all dialogs and keeps the former one, which the destructor
    // puts back.
    TReenteringDialogs() : FPrevious(Platform::Dialogs::SetHandler(this)) {}
    ~TReenteringDialogs() override { Platform::Dialogs::SetHandler(FPrevious); }
    // Has to be set before a program shows a box, since Message uses it without a check.
    TSvodCustomReports *Page = nullptr;
    QStringList Seen;
    // Called in the middle of a run. A nested run that did start would show its box too and add a
    // second "a" to Seen, while a refused one leaves no trace there.
    Platform::MsgResult Message(const Platform::MessageRequest &request) override {
        Seen << request.text;
        Page->bnCustomReport_ExecuteClick();
        Seen << (Page->CompileScript() ? QStringLiteral("compiled") : QStringLiteral("refused"));
        return Platform::MsgResult::Ok;
    }
    // Gives the name that bnCustomReport_CreateNewClick asks for.
    std::optional<QString> Input(const Platform::InputRequest &) override {
        return QStringLiteral("Окно");
    }
    // The file and folder dialogs answer as if cancelled.
    QStringList OpenFiles(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SaveFile(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &) override { return {}; }

private:
    Platform::IDialogHandler *FPrevious;
};

TEST(SvodCustomReentry, ARunningProgramIsNeitherCompiledNorRunAgain) {
    SvodReportKit::Env env;
    // Declared before the window, so the handler outlives it.
    TReenteringDialogs dialogs;
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    TSvodCustomReports &p = *w->CustomReportsPage();
    dialogs.Page = &p;
    p.bnCustomReport_CreateNewClick();
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(QStringLiteral("begin\r\n  ShowMessage('a');\r\n  Grid.ColCount := 2;\r\nend."));
    p.bnCustomReport_ExecuteClick();
    // One "a" and one "refused": the box appeared once, and neither command got through during the
    // run.
    EXPECT_EQ(dialogs.Seen, (QStringList{QStringLiteral("a"), QStringLiteral("refused")}));
    EXPECT_EQ(SvodChild<QListWidget>(p, "lbCompilerErrors")
                  ->item(SvodChild<QListWidget>(p, "lbCompilerErrors")->count() - 1)
                  ->text(),
              QStringLiteral("Succesfully executed"));
    // The statement after the box was still carried out, so the refused commands did not disturb
    // the running program.
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->ColCount(), 2);
}

// Closing the window while a custom report's program runs (it processes events): the run
// stops, and the window goes only once the run has returned.
TEST(SvodCustomClose, ClosingDuringARunStopsItAndClosesAfter) {
    SvodReportKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    // As the program opens it: the window frees itself when closed.
    QPointer<TfrmSvodReport> w = env.Window().release();
    // The window was released from its unique_ptr, so from here on it deletes itself; the QPointer
    // turns null when that happens.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    TSvodCustomReports &p = *w->CustomReportsPage();
    dialogs.AnswerInput(QStringLiteral("Цикл"));
    p.bnCustomReport_CreateNewClick();
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(
            QStringLiteral("begin\r\n  while True do\r\n    Application.ProcessMessages;\r\nend."));
    bool aliveInRun = false;
    // The timer is due at once but waits for events to be processed, which happens when the
    // program calls ProcessMessages. The window is thus closed from inside its own run.
    QTimer::singleShot(0, w, [&] {
        w->close();
        // Carries out pending deletions on the spot. A window that had scheduled its own deletion
        // during the run would be gone after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInRun = !w.isNull();
    });
    // The program has no end of its own, so this call returns only because closing the window
    // stops it.
    p.bnCustomReport_ExecuteClick();
    EXPECT_TRUE(aliveInRun);
    // The run has returned and the window still exists; its deletion is carried out by the next
    // line.
    ASSERT_FALSE(w.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Each 16-character placeholder becomes the 3 characters "(x)", so an offset behind one of them
// moves by 13 and behind both by 26: 6 gives 19 and 11 gives 37. An offset inside a replacement
// maps to the start of its placeholder, so 3 gives 2.
TEST(CustomReportSource, PlaceholderIsReplacedWithoutRegardToCaseAndMapsBack) {
    const TCustomReportSource s(QStringLiteral("a <%detail_table%> b <%DETAIL_TABLE%>c"),
                                QStringLiteral("(x)"));
    EXPECT_EQ(s.Compiled(), QStringLiteral("a (x) b (x)c"));
    EXPECT_EQ(s.EditorOffset(0), 0);
    EXPECT_EQ(s.EditorOffset(3), 2);   // inside the first expression
    EXPECT_EQ(s.EditorOffset(6), 19);  // "b"
    EXPECT_EQ(s.EditorOffset(11), 37); // "c"
}

} // namespace
