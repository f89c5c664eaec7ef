// The SQL console over a base of two details and the registry.

#include "load_kit.h"
#include "platform/codepage/codepage.h"
#include "platform/editor/codeeditor.h"
#include "platform/excel/workbook.h"
#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"
#include "shell/sqltool.h"
#include "storage/sqlconsole.h"
#include "testkit/dialoganswerer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using Korimo::Forms::SQLTool::TConsoleResultModel;
using Korimo::Forms::SQLTool::TfrmSQLTool;
using Platform::MsgResult;

namespace {

// Returns raw bytes, so line ends and code page are compared exactly. A file that cannot be opened
// gives an empty array, and a save that wrote nothing then shows as a mismatch.
QByteArray SqltoolReadBytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A console window over a fresh base for each test. Run and Shown work on the current tab.
// Questions and error boxes go to dialogs, which must be given its answers before the click that
// asks.
struct Console : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmSQLTool> w;

    void SetUp() override {
        env.CreateDetail(QStringLiteral("Январь"));
        env.CreateDetail(QStringLiteral("Февраль"));
        // The counts and sums in the tests come from these rows: January has two, with costs 1.5
        // and 2, and February has one that repeats January's first number.
        env.AddDetailRows(QStringLiteral("Январь"),
                          {{"9161112233", "20180101100000", "Звонок", "Исх", "1.5"},
                           {"9164445566", "20180102100000", "Звонок", "Исх", "2"}});
        env.AddDetailRows(QStringLiteral("Февраль"),
                          {{"9161112233", "20180201100000", "SMS", "SMS", "0.5"}});
        // Only 9161112233 is in the registry, so a left join on the number leaves the alias of
        // 9164445566 empty.
        LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                           QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, "
                                          "phone_type) values (?, ?, ?, ?)"),
                           {"9161112233", "9161112233", "Иванов", "S"});
        // January comes first in the list, and the tests that name plain Detail get its two rows.
        env.Base->SetConnectionString({QStringLiteral("Январь"), QStringLiteral("Февраль")});
        w = std::make_unique<TfrmSQLTool>(env.Context());
    }
    void TearDown() override {
        // The window and its result models go before the connections they were filled over are
        // closed.
        w.reset();
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
    Platform::TCodeEditor *Memo(int i) const { return w->Query(i).Memo; }
    const TConsoleResultModel &Model() const {
        return *w->Query(w->PageControl()->currentIndex()).DataSource;
    }
    void Run(const QString &sql) {
        Memo(w->PageControl()->currentIndex())->SetText(sql);
        w->bnExecClick();
    }
    // One string per row with the cells joined by a bar. Column 0 is the row's number in the grid
    // and not a value of the query, so a single count of 2 reads "1|2". CellText takes the column
    // first, then the row.
    QStringList Shown() const {
        QStringList rows;
        for (int r = 0; r < Model().rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < Model().columnCount(); ++c)
                cells << Model().CellText(c, r);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QString Counter() const {
        return w->RecordsCountCaptionLabel()->text() + QLatin1Char(' ') +
               w->RecordsCountLabel()->text();
    }
    QString TempFile(const QString &name) const { return env.Tmp.filePath(name); }
};

} // namespace

// Lines are trimmed, blank ones skipped and the rest joined with one space; runs of spaces inside
// a line shrink to one as well. The limit of fifty does not count the "1: " prefix: fifty letters
// stay whole, and a fifty-first is replaced by three dots.
TEST(ConsoleText, TabCaptionsCutAtFiftyCharacters) {
    const QString fifty(50, QLatin1Char('a'));
    struct Case {
        QStringList lines;
        QString caption;
    } cases[] = {
        {{}, "1: "},
        {{fifty}, "1: " + fifty},
        {{fifty + "b"}, "1: " + fifty + "..."},
        {{"  select *  ", "", "   ", "\tfrom Detail"}, "1: select * from Detail"},
        {{"select  a,", "b"}, "1: select a, b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfrmSQLTool::TabCaption(1, c.lines), c.caption)
            << c.lines.join("/").toStdString();
    EXPECT_EQ(TfrmSQLTool::TabCaption(10, {"x"}), "10: x");
}

// A comment line is emptied instead of removed, so the remaining lines keep their numbers. Four
// lines in give four out, joined by three line ends with none after the last.
TEST(ConsoleText, CommentLinesRunAsEmptyLines) {
    EXPECT_EQ(TfrmSQLTool::SqlText({"-- title --", "select 1", "  -- note", "from x"}),
              "\r\nselect 1\r\n\r\nfrom x");
}

// Text before any marker belongs to tab 1. "-- 2:" sends what follows to q[1], while 11 and 0 send
// it nowhere until the next number in range. A marker may stand in the middle of a line, and that
// whole line is dropped: "where x -- 3 here" leaves nothing in tab 5.
TEST(ConsoleText, OpenAllSwitchesTabsAndDropsNumbersOutsideOneToTen) {
    QStringList q;
    TfrmSQLTool::OpenAllLines({"select 0", "-- 2:", "select 2", "-- 11:", "select 11", "-- 0:",
                               "select zero", "-- 5:", "select 5", "where x -- 3 here", "select 3"},
                              q);
    ASSERT_EQ(q.size(), 10);
    EXPECT_EQ(q[0], "select 0");
    EXPECT_EQ(q[1], "select 2");
    EXPECT_EQ(q[2], "select 3");
    EXPECT_EQ(q[4], "select 5");
    for (int i : {3, 5, 6, 7, 8, 9})
        EXPECT_TRUE(q[i].isEmpty()) << i;

    // A number too large for an integer stops the load with what was read before it.
    QStringList partial;
    // 99999999999 is past 2147483647, the largest 32-bit integer. The list is filled in place, so
    // the text of tab 4 is still there after the exception.
    EXPECT_THROW(
        TfrmSQLTool::OpenAllLines({"-- 4:", "select 4", "-- 99999999999", "lost"}, partial),
        Rtl::EConvertError);
    ASSERT_EQ(partial.size(), 10);
    EXPECT_EQ(partial[3], "select 4");
}

// Only tabs with text get a section, headed by their number, and the text is trimmed on the way
// out: tab 2 is saved as "select 2" without its leading spaces.
TEST_F(Console, SaveAllAndOpenAllKeepTheTabs) {
    Memo(1)->SetText("  select 2\r\n");
    Memo(4)->SetText("select 5\r\n-- 3 is the next one");
    const QString file = TempFile("queries");
    dialogs.AnswerSave(file);
    w->bnSaveAllClick();
    // ".sql" is appended to a name without extension.
    EXPECT_EQ(SqltoolReadBytes(file + ".sql"),
              QByteArray("-- 2:\r\nselect 2\r\n-- 5:\r\nselect 5\r\n-- 3 is the next one\r\n"));
    EXPECT_EQ(w->PageControl()->tabText(1), "2: select 2");

    // Tab 1 has no section in the file, so opening must empty it and not leave its old text.
    Memo(0)->SetText("something");
    dialogs.AnswerOpen({file});
    w->bnOpenAllClick();
    const QStringList texts = w->QueryTexts();
    EXPECT_EQ(texts[1], "select 2");
    EXPECT_EQ(texts[4], "select 5");
    // The comment holding "-- 3" switched the tab when read back.
    EXPECT_TRUE(texts[2].isEmpty());
    EXPECT_TRUE(texts[0].isEmpty());
    EXPECT_EQ(w->PageControl()->currentIndex(), 0);

    // An existing file is replaced only on Yes.
    Memo(0)->SetText("select 1");
    dialogs.AnswerSave(file + ".sql");
    dialogs.AnswerMessage(MsgResult::No);
    w->bnSaveAllClick();
    EXPECT_EQ(dialogs.Log().last().text, "Файл существует. Заменить?");
    EXPECT_FALSE(SqltoolReadBytes(file + ".sql").startsWith("-- 1:"));
    dialogs.AnswerSave(file + ".sql");
    dialogs.AnswerMessage(MsgResult::Yes);
    w->bnSaveAllClick();
    EXPECT_TRUE(SqltoolReadBytes(file + ".sql").startsWith("-- 1:\r\nselect 1\r\n"));
}

// TableNN numbers the detail a row came from in the order of the connection list, 1 for January
// and 2 for February. Ordering by it and then by time fixes the row order that Shown is compared
// with.
TEST_F(Console, SelectOverTwoDetailsAndTheRegistryShowsRows) {
    Run("select t.TableNN, t.PhoneNum, p.Alias from " + env.Base->OneOrManyDetailTablesForSelect() +
        " t left join Reestr.reestr_Phones p on t.PhoneNum = p.PhoneNum10\r\n"
        "order by t.TableNN, t.CallDateTime");
    EXPECT_EQ(Counter(), "Получено записей: 3") << dialogs.MessageTexts().join("\n").toStdString();
    EXPECT_EQ(Shown(),
              QStringList({"1|1|9161112233|Иванов", "2|1|9164445566|", "3|2|9161112233|Иванов"}));
    EXPECT_EQ(Model().headerData(1, Qt::Horizontal).toString(), "TableNN");
    EXPECT_FALSE(w->ExecTimeLabel()->text().isEmpty());
    // The registry's column has no key of its table in the result: it is not written back.
    EXPECT_FALSE(Model().flags(Model().index(0, 3)) & Qt::ItemIsEditable);
}

// The samples run one after another in the same tab, so the checks after the loop look at sample
// 3.
TEST_F(Console, SamplesRunOverTheDetailAndTheRegistry) {
    const QString sample = TfrmSQLTool::SampleText("SQL_SAMPLE_2");
    EXPECT_TRUE(sample.startsWith("-- Показать таблицу reestr_Phones из базы Reestr"));
    EXPECT_TRUE(sample.contains("\r\n"));
    for (int n = 1; n <= 3; ++n) {
        w->LoadSample(n);
        w->bnExecClick();
        EXPECT_EQ(w->RecordsCountCaptionLabel()->text(), "Получено записей:") << n;
    }
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Model().CellText(1, 0), "Иванов");
    EXPECT_TRUE(dialogs.Log().isEmpty());
}

// One tab takes a failure, an update and an empty run in turn. The log stays at one entry, which
// shows that the later two raise no box.
TEST_F(Console, FailingStatementShowsItsErrorAndChangesShowTheirCount) {
    Run("selec * from Detail");
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).caption, "Ошибка");
    EXPECT_TRUE(dialogs.Log().at(0).text.contains("syntax error"));
    EXPECT_NE(w->RecordsCountCaptionLabel()->text(), "Изменено записей:");
    EXPECT_TRUE(w->ExecButton()->isEnabled());

    // Both January numbers start with 916, so two rows change and their costs add up to 3 + 3 = 6.
    // February's row has such a number too and is not counted.
    Run("update Detail set Cost = 3 where PhoneNum like '916%'");
    EXPECT_EQ(Counter(), "Изменено записей: 2");
    EXPECT_EQ(LoadKit::Env::Rows(env.DetailFile("Январь"), "select sum(Cost) from Detail"),
              QStringList({"6"}));

    // With its comment lines emptied the text holds no statement; that counts as zero changes and
    // not as an error.
    Run("-- only a comment\r\n--another");
    EXPECT_EQ(Counter(), "Изменено записей: 0");
    EXPECT_EQ(dialogs.Log().size(), 1);

    // Each tab keeps its own counters.
    w->PageControl()->setCurrentIndex(1);
    EXPECT_EQ(Counter(), "Получено записей: ");
    w->PageControl()->setCurrentIndex(0);
    EXPECT_EQ(Counter(), "Изменено записей: 0");
}

// Several statements in one text run none and say so in Russian.
TEST_F(Console, SeveralStatementsAreRefusedInOneBox) {
    // The first statement alone would be valid. It gives no result either, and the table keeps its
    // two rows, so the text is refused as a whole.
    Run("select 1; drop table Detail");
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).text, Korimo::Storage::TSqlConsole::MultipleStatementsMessage(2));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(LoadKit::Env::Rows(env.DetailFile("Январь"), "select count(*) from Detail"),
              QStringList({"2"}));
    Run("select count(*) from Detail; -- the first detail");
    EXPECT_EQ(Shown(), QStringList({"1|2"}));
    EXPECT_EQ(dialogs.Log().size(), 1);
}

// A cell is editable when its column comes straight from a table whose key is also in the result.
// With NN present PhoneNum may be edited, but not the computed Twice, nor the row number in column
// 0.
TEST_F(Console, EditsOfOneKeyedTableAreWrittenBack) {
    Run("select NN, PhoneNum, Cost * 2 as Twice from Detail order by NN");
    ASSERT_EQ(Model().rowCount(), 2);
    TConsoleResultModel &m = *w->Query(0).DataSource;
    EXPECT_TRUE(m.flags(m.index(1, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(1, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(1, 2), "9990001122"));
    EXPECT_EQ(m.CellText(2, 1), "9990001122");
    // Closed so that the row is read back from the file by another connection. The next Run has to
    // work from this closed state.
    env.DM->ADOConnectionDetail->Close();
    EXPECT_EQ(
        LoadKit::Env::Rows(env.DetailFile("Январь"), "select PhoneNum from Detail order by NN"),
        QStringList({"9161112233", "9990001122"}));

    // The registry through its schema; a value changed meanwhile is not overwritten.
    Run("select PhoneNum10, Alias from Reestr.reestr_Phones");
    TConsoleResultModel &r = *w->Query(0).DataSource;
    EXPECT_TRUE(r.setData(r.index(0, 2), "Петров"));
    EXPECT_EQ(LoadKit::Env::Rows(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                                 "select Alias from reestr_Phones"),
              QStringList({"Петров"}));
    // The grid still holds Петров while the table now says Сидоров. The edit is refused because
    // the old value no longer matches, and the cell stays as it was.
    LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                       "update reestr_Phones set Alias = 'Сидоров'");
    EXPECT_FALSE(r.setData(r.index(0, 2), "Кузнецов"));
    ASSERT_FALSE(dialogs.Log().isEmpty());
    EXPECT_TRUE(dialogs.Log().last().text.contains("уже изменена"));
    EXPECT_EQ(r.CellText(2, 0), "Петров");

    // Without the key among the columns nothing is editable.
    Run("select PhoneNum from Detail");
    EXPECT_FALSE(Model().flags(Model().index(0, 1)) & Qt::ItemIsEditable);
}

// The detail's columns can be written in this join, while Alias lacks the registry's key
// PhoneNum10 beside it. The tooltip giving the reason is the same on header and cells; an editable
// column has none.
TEST_F(Console, SampleJoinWritesTheDetailAndSaysWhyTheRegistryColumnCannotBe) {
    w->LoadSample(3);
    w->bnExecClick();
    TConsoleResultModel &m = *w->Query(0).DataSource;
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Alias");
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    const QString why = m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_TRUE(why.contains("reestr_Phones") && why.contains("PhoneNum10")) << why.toStdString();
    EXPECT_EQ(m.data(m.index(0, 1), Qt::ToolTipRole).toString(), why);
    // -1 stays when nothing matches, and the asserts stop the test before it could serve as an
    // index. The search starts at column 1, past the row number.
    int phone = -1, row = -1;
    for (int c = 1; c < m.columnCount(); ++c)
        if (m.headerData(c, Qt::Horizontal).toString() == "PhoneNum")
            phone = c;
    ASSERT_GT(phone, 1);
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.CellText(phone, r) == "9164445566")
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(m.flags(m.index(row, phone)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.headerData(phone, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(m.setData(m.index(row, phone), "9990001122"));
    EXPECT_TRUE(dialogs.Log().isEmpty());
    env.DM->ADOConnectionDetail->Close();
    EXPECT_EQ(
        LoadKit::Env::Rows(env.DetailFile("Январь"), "select PhoneNum from Detail order by NN"),
        QStringList({"9161112233", "9990001122"}));
}

// The name gets ".txt", the text is in the ANSI code page and each line ends in CR LF, the last
// one too. The grid's row numbers are left out.
TEST_F(Console, TextExportWritesTitlesAndRowsSeparatedByTabs) {
    Run("select PhoneNum, ServicePrep from " + env.Base->OneOrManyDetailTablesForSelect() +
        " order by TableNN, CallDateTime");
    const QString file = TempFile("result");
    dialogs.AnswerSave(file);
    dialogs.AnswerMessage(MsgResult::No);
    w->bnExportToTextClick();
    EXPECT_EQ(dialogs.Log().last().text, "Экспорт успешно завершен. Открыть файл?");
    EXPECT_EQ(SqltoolReadBytes(file + ".txt"),
              Platform::CodePage::EncodeAnsi(u"PhoneNum\tServicePrep\r\n9161112233\tИсх\r\n"
                                             u"9164445566\tИсх\r\n9161112233\tSMS\r\n"));
}

TEST_F(Console, WorkbookExportWritesTheFileBeforeOfferingIt) {
    Run("select PhoneNum, ServicePrep from " + env.Base->OneOrManyDetailTablesForSelect() +
        " order by TableNN, CallDateTime");
    const QString file = TempFile("result");
    dialogs.AnswerSave(file);
    dialogs.AnswerMessage(MsgResult::No);
    w->bnExportToExcelClick();
    EXPECT_EQ(dialogs.Log().last().text, "Экспорт успешно завершен. Открыть файл?");
    ASSERT_FALSE(Platform::TWorkbook::IsOpen(file + ".xlsx"));
    const Platform::TWorkbook book = Platform::TWorkbook::LoadFromFile(file + ".xlsx");
    ASSERT_EQ(book.SheetCount(), 1);
    // Sheets, rows and columns count from 1. Row 1 has the titles, so row 4 is the third data row,
    // February's SMS.
    const Platform::TWorksheet &sheet = book.Sheet(1);
    EXPECT_EQ(sheet.Value(1, 1).Str, "PhoneNum");
    EXPECT_EQ(sheet.Value(4, 2).Str, "SMS");
}

TEST_F(Console, ClearAllAsksAndEmptiesEveryTab) {
    Memo(0)->SetText("select 1");
    Memo(3)->SetText("select 4");
    // Gives tab 1 a result and a count, so that clearing has more than the texts to remove.
    w->bnExecClick();
    dialogs.AnswerMessage(MsgResult::No);
    w->bnClearAllClick();
    EXPECT_EQ(dialogs.Log().last().text, "Очистить все запросы?");
    EXPECT_EQ(dialogs.Log().last().caption, "Очистить?");
    EXPECT_EQ(w->QueryTexts()[3], "select 4");
    dialogs.AnswerMessage(MsgResult::Yes);
    w->bnClearAllClick();
    for (const QString &t : w->QueryTexts())
        EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_TRUE(w->RecordsCountLabel()->text().isEmpty());
}

TEST(ConsoleSettings, SectionSQLToolIsReadAndWritten) {
    LoadKit::Env env;
    QTemporaryDir dir;
    Platform::TMemIniFile ini(dir.filePath("t.ini"));
    ini.WriteBool("SQLTool", "AutoSizeColumns", true);
    ini.WriteBool("SQLTool", "Description Collapsed", true);
    Korimo::Forms::TWindowContext c = env.Context();
    c.IniFile = &ini;
    {
        // The window reads its section when made and writes it when destroyed, so it lives in a
        // block of its own and the ini outlasts it.
        TfrmSQLTool w(c);
        EXPECT_TRUE(w.AutoSizeColumnsBox()->isChecked());
        w.AutoSizeColumnsBox()->setChecked(false);
    }
    // The defaults in these two reads are the opposite of the expected values, so a key that is
    // missing fails the check.
    EXPECT_FALSE(ini.ReadBool("SQLTool", "AutoSizeColumns", true));
    EXPECT_TRUE(ini.ReadBool("SQLTool", "Description Collapsed", false));
    EXPECT_TRUE(ini.ValueExists("SQLTool", "SQLHeight"));
}

// Each key gets a statement with a different row count, 1 for F5 and 2 for F9, so a result left
// from the run before cannot pass. The text for F6 would give one row; a count still at 2 shows it
// did not run.
TEST_F(Console, ReleasingF5OrF9RunsTheQuery) {
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F9}) {
        Memo(0)->SetText(key == Qt::Key_F5 ? "select 1" : "select 1 union all select 2");
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Memo(0), &release);
        EXPECT_EQ(Model().rowCount(), key == Qt::Key_F5 ? 1 : 2);
    }
    // Another key runs nothing.
    Memo(0)->SetText("select 1, 2, 3");
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_F6, Qt::NoModifier);
    QCoreApplication::sendEvent(Memo(0), &other);
    EXPECT_EQ(Model().rowCount(), 2);
}

// No detail was made or chosen. Even a statement that names only the registry fails then, as it
// runs over the detail's connection.
TEST(ConsoleWithoutDetail, StatementShowsTheConnectionsError) {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    TfrmSQLTool w(env.Context());
    w.Query(0).Memo->SetText("select * from Reestr.reestr_Phones");
    w.bnExecClick();
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).icon, Platform::MsgIcon::Error);
    EXPECT_FALSE(dialogs.Log().at(0).text.isEmpty());
    EXPECT_EQ(w.RecordsCountCaptionLabel()->text(), "Ошибка:");
}

// Sizes are real only after the window is shown and its pending events are handled. Room is
// measured in text lines and grid rows, five of each, so the limits follow the font and not fixed
// pixels.
TEST_F(Console, OpensInsideTheScreenWithRoomForTheStatementAndTheResult) {
    w->show();
    QCoreApplication::processEvents();
    const QRect avail = w->screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(w->frameGeometry()))
        << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " in "
        << avail.width() << "x" << avail.height();
    const int line = Memo(0)->fontMetrics().lineSpacing();
    EXPECT_GE(Memo(0)->height(), 5 * line);
    QTableView *result = w->Query(0).DbASG;
    EXPECT_GE(result->viewport()->height(), 5 * result->verticalHeader()->defaultSectionSize());
}
