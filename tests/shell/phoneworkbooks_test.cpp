// Directory workbooks of both editors and the simple directories editor.

#include "core/txexception.h"
#include "directories_kit.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "shell/directories/phoneworkbooks.h"
#include "shell/directories/simplephones.h"
#include "shell/directories/sotrudphones.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Forms::SimplePhones::TfrmSimplePhonesEditor;
using Korimo::Forms::SotrudPhones::TfrmSotrudPhonesEditor;
using Platform::MsgResult;
using TestKit::Child;

namespace {

// Drives the phone directory editors through scripted dialogs and checks what their workbook
// export and import, adding, editing and sorting leave in reestr_Phones, the grid, the messages
// and the settings. The fixture fills the table with employees, a partner and an entry of
// directory "1", then opens the employee editor; tests of the simple editor build their own on the
// same context. Dialog answers must be queued before the button is clicked, because the click runs
// the whole operation. Most import checks compare row lists taken before and after, so the queries
// sort by key.
const QString kAllEmployees =
    QStringLiteral("select * from reestr_Phones where phone_type='S' order by PhoneNum10");

// A workbook with one sheet "Список телефонов" whose rows start at the given sheet row.
void WriteSheet(const QString &file, int firstRow, const QList<QStringList> &rows) {
    Platform::TWorkbook wb;
    Platform::TWorksheet &s = wb.AddSheet(QStringLiteral("Список телефонов"));
    // Lists count from 0 and sheet cells from 1. With firstRow 3, rows[0] lands on sheet row 3 and
    // rows[1] on row 4, which is the row number the import messages quote. Empty strings leave the
    // cell unwritten, so the import meets a truly empty cell.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                s.SetText(firstRow + r, c + 1, rows[r][c]);
    wb.SaveToFile(file);
}

// Builds one row in the employee sheet's layout: index 8 is column 9, the limit type, and index 9
// is column 10, the first limit. Tests overwrite other columns by index, always one less than the
// sheet column.
QStringList Employee(const QString &phone, const QString &alias, const QString &limit = {}) {
    QStringList row = {phone,     alias,     QString(), QString(),           QString(),
                       QString(), QString(), QString(), QStringLiteral("A"), limit};
    // Padding to the full 25 columns lets a test assign cells such as row[21] directly; indexing
    // past the end of the list would be invalid.
    while (row.size() < 25)
        row << QString();
    return row;
}

// Fixture for all the tests here, run once per database backend. It owns the employee editor,
// which reads and writes the same database the tests query directly.
class Workbooks : public DirKit::DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString insert = QStringLiteral(
            "insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, Alias, Department, "
            "Posit, TabelNum, EMail, SvodComment, Comments, limit_type, limit_money_Full, "
            "limit_money_Total, limit_money_Local, limit_volume_local, limit_volume_Internet, "
            "call_to_sotrud_pay_org, call_to_partner_pay_org, abon_plata_pay_org, "
            "other_plata_pay_org) values (?, ?, 'S', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?)");
        // A null variant that still carries the integer type, so an absent limit is bound as NULL
        // and not as 0.
        const QVariant null{QMetaType(QMetaType::Int)};
        // Values a workbook could easily spoil: a formatted number beside its ten-digit key, a
        // code with leading zeros, a line break inside a comment, and limits that are partly NULL.
        Exec(insert, {"9161234567", "8 (916) 123-45-67", "Иванов Иван", "Продажи", "Менеджер",
                      "007", "ivanov@example.com", "свод", "строка 1\nстрока 2", "M", 1500, null,
                      300, 60, null, "Y", "N", "Y", "N"});
        // Missing texts are stored as empty strings, not NULL, because an empty cell is imported
        // as empty text and the round trip could not match otherwise. This key sorts before
        // 9161234567, so the export puts it first.
        Exec(insert, {"9031112233", "9031112233", "Петров", "", "", "", "", "", "", "T", null, 2000,
                      null, null, 1024, "N", "Y", "N", "Y"});
        // Entries outside the employee directory: they serve as clashing numbers for the import
        // and show that replacing the employees leaves other types alone.
        AddPhone(QStringLiteral("4950000001"), QStringLiteral("P"), QStringLiteral("Партнер"));
        AddPhone(QStringLiteral("4950000002"), QStringLiteral("1"), QStringLiteral("Доп"));
        Ed = std::make_unique<TfrmSotrudPhonesEditor>(nullptr, Context());
        Ed->FillTable();
    }
    void TearDown() override {
        // The editor was built on the fixture's context, so it goes before the base class takes
        // that down. After an early return from SetUp the pointer is null and the reset does
        // nothing.
        Ed.reset();
        DirectoryTest::TearDown();
    }
    QString File(const QString &name) const { return Db->Dir() + QLatin1Char('/') + name; }
    // Covers an import that asks nothing beyond the file and the confirmation. A file with
    // repeated numbers needs a further answer for each one, so such tests queue their own.
    void Import(TestKit::ScriptedDialogs &dialogs, const QString &file) {
        dialogs.AnswerOpen({file});
        dialogs.AnswerMessage(MsgResult::Yes);
        Ed->bnImportClick();
    }
    std::unique_ptr<TfrmSotrudPhonesEditor> Ed;
};

} // namespace

TEST_P(Workbooks, EmployeeExportThenImportReproducesTheDirectory) {
    TestKit::ScriptedDialogs dialogs;
    const QStringList before = Rows(kAllEmployees);
    const QString file = File(QStringLiteral("employees.xlsx"));
    dialogs.AnswerSave(file);
    // Declines the offer to open the finished report.
    dialogs.AnswerMessage(MsgResult::No);
    Ed->bnExportClick();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Отчет успешно сформирован. Открыть?"});

    // The template's headers and information sheet, data from row 3 in key order.
    const Platform::TWorkbook wb = Platform::TWorkbook::LoadFromFile(file);
    EXPECT_EQ(wb.SheetNames(), (QStringList{"Список телефонов", "Информация"}));
    const Platform::TWorksheet &s = wb.Sheet(1);
    EXPECT_EQ(s.Value(1, 1).ToString(), QStringLiteral("Номер телефона"));
    EXPECT_EQ(s.Value(2, 25).ToString(), QStringLiteral("Прочие\nплатежи"));
    EXPECT_EQ(s.Value(3, 1).ToString(), QStringLiteral("9031112233"));
    EXPECT_EQ(s.Value(4, 5).ToString(), QStringLiteral("007"));
    EXPECT_EQ(s.Value(4, 10).ToString(), QStringLiteral("1500"));
    EXPECT_EQ(s.Value(4, 10), Platform::TExcelValue::FromNumber(1500)); // the limits are numbers
    // The second limit of this employee is NULL and must give an empty cell, not a zero.
    EXPECT_TRUE(s.Value(4, 11).ToString().isEmpty());
    EXPECT_EQ(wb.Sheet(2).Value(4, 1).ToString(), QStringLiteral("\"Кварнис\""));

    // One employee is removed and the other renamed, so the final comparison holds only if the
    // import both restores a missing row and replaces a changed one.
    Exec(QStringLiteral("delete from reestr_Phones where PhoneNum10='9031112233'"));
    Exec(QStringLiteral("update reestr_Phones set Alias='другое' where phone_type='S'"));
    dialogs.Clear();
    Import(dialogs, file);
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Импорт успешно завершен!\r\nТелефонов: 2"));
    EXPECT_EQ(Rows(kAllEmployees), before);
    // The header row plus two employees: the grid was refilled after the import.
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(*Ed, "ASG")->RowCount(), 3);
    // The other directories are untouched.
    EXPECT_EQ(Rows("select PhoneNum from reestr_Phones where phone_type<>'S' order by PhoneNum"),
              (QStringList{"4950000001", "4950000002"}));
}

TEST_P(Workbooks, ExportNormalisesTypesAndFlags) {
    TestKit::ScriptedDialogs dialogs;
    // Changed after the grid was filled with type "T", yet "F" is expected in the sheet, so the
    // employee export has to read the table and not the grid. A NULL flag is written as "N".
    Exec(QStringLiteral("update reestr_Phones set limit_type='f', call_to_sotrud_pay_org='y', "
                        "call_to_partner_pay_org=NULL where PhoneNum10='9031112233'"));
    const QString file = File(QStringLiteral("norm.xlsx"));
    dialogs.AnswerSave(file);
    dialogs.AnswerMessage(MsgResult::No);
    Ed->bnExportClick();
    const Platform::TWorkbook wb = Platform::TWorkbook::LoadFromFile(file);
    const Platform::TWorksheet &s = wb.Sheet(1);
    EXPECT_EQ(s.Value(3, 9).ToString(), QStringLiteral("F"));
    EXPECT_EQ(s.Value(3, 22).ToString(), QStringLiteral("Y"));
    EXPECT_EQ(s.Value(3, 23).ToString(), QStringLiteral("N"));
}

TEST_P(Workbooks, RepeatedNumbersAreSkippedOnOkAndCancelRollsEverythingBack) {
    const QString file = File(QStringLiteral("dups.xlsx"));
    QStringList first = Employee(QStringLiteral("9161111111"), QStringLiteral("Первый"));
    // The import is stricter than the export: a small "f" falls back to "A" and a small "y" to
    // "N", while "Y " is trimmed and accepted.
    first[8] = QStringLiteral("f");
    first[21] = QStringLiteral("y");
    first[22] = QStringLiteral("Y ");
    // The name is exactly 150 characters and must survive whole; the 300-character comment below
    // must be cut to 255.
    QStringList last = Employee(QStringLiteral("9162222222"), QString(150, QChar(0x043A)));
    last[7] = QString(300, QChar(0x043A));
    // The rows occupy sheet rows 3 to 7. Row 4 repeats row 3 once its formatting and leading 8 are
    // dropped, row 5 clashes with the partner and row 6 with directory "1", leaving two rows to
    // import.
    WriteSheet(file, 3,
               {first, Employee(QStringLiteral("8 (916) 111-11-11"), QStringLiteral("Второй")),
                Employee(QStringLiteral("4950000001"), QStringLiteral("Партнер?")),
                Employee(QStringLiteral("4950000002"), QStringLiteral("Доп?")), last});
    const QStringList before = Rows(kAllEmployees);
    {
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({file});
        dialogs.AnswerMessage(MsgResult::Yes);
        dialogs.AnswerMessage(MsgResult::Ok);
        dialogs.AnswerMessage(MsgResult::Ok);
        // The third clash, on row 6, is cancelled after row 3 has already been accepted, so the
        // rollback has something to undo.
        dialogs.AnswerMessage(MsgResult::Cancel);
        Ed->bnImportClick();
        const QStringList texts = dialogs.MessageTexts();
        // The confirmation, three clashes and the closing notice. The assertion is fatal because
        // the checks below index into this list.
        ASSERT_EQ(texts.size(), 5);
        EXPECT_EQ(texts[1],
                  QStringLiteral("Ошибка при импорте на строке: 4\r\n\r\nТелефон \"8 (916) "
                                 "111-11-11\" (9161111111)  уже присутствует в справочнике "
                                 "\"Сотрудники\" под именем \"Первый\"\r\n\"ОК\" - пропустить и "
                                 "продолжить загрузку, \"Отмена\" - прервать загрузку телефонов"));
        EXPECT_TRUE(texts[2].contains(QStringLiteral("\"Партнеры\" под именем \"Партнер\"")));
        // Directory "1" has been given no name in this test, so the message shows the placeholder
        // for an undefined one.
        EXPECT_TRUE(texts[3].contains(QStringLiteral("\"ОШИБКА: Не определен\"")));
        EXPECT_EQ(dialogs.Log()[3].caption, QStringLiteral("Повтор телефона"));
        EXPECT_EQ(texts[4], QStringLiteral("Импорт телефонов прерван!"));
        EXPECT_EQ(Rows(kAllEmployees), before);
    }
    {
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerOpen({file});
        dialogs.AnswerMessage(MsgResult::Yes);
        dialogs.AnswerMessage(MsgResult::Ok);
        dialogs.AnswerMessage(MsgResult::Ok);
        dialogs.AnswerMessage(MsgResult::Ok);
        Ed->bnImportClick();
        EXPECT_EQ(dialogs.MessageTexts().last(),
                  QStringLiteral("Импорт успешно завершен!\r\nТелефонов: 2"));
    }
    // Capitals only for the type and flags (after trimming); texts cut to their widths; an
    // empty text cell is the empty text, an empty limit NULL.
    const QString k150(150, QChar(0x043A)), k255(255, QChar(0x043A));
    // The two seeded employees are gone as well: a completed import replaces the whole directory
    // and does not merge into it.
    EXPECT_EQ(Rows("select PhoneNum, Alias, Department, Comments, limit_type, "
                   "call_to_sotrud_pay_org, call_to_partner_pay_org, limit_money_Full from "
                   "reestr_Phones where phone_type='S' order by PhoneNum10"),
              (QStringList{"9161111111|Первый|||A|N|Y|NULL",
                           "9162222222|" + k150 + "||" + k255 + "|A|N|N|NULL"}));
}

TEST_P(Workbooks, BadLimitCellRollsBackAndNamesItsRow) {
    TestKit::ScriptedDialogs dialogs;
    const QString file = File(QStringLiteral("bad.xlsx"));
    // The first row is valid and the second, on sheet row 4, has a limit that is not a whole
    // number, so the failure comes after a good row has been processed.
    WriteSheet(file, 3,
               {Employee(QStringLiteral("9161111111"), QStringLiteral("Первый"), "100"),
                Employee(QStringLiteral("9162222222"), QStringLiteral("Второй"), "1,5")});
    const QStringList before = Rows(kAllEmployees);
    dialogs.AnswerOpen({file});
    dialogs.AnswerMessage(MsgResult::Yes);
    try {
        // The error leaves the click handler as an exception instead of a message, so the test
        // catches it here.
        Ed->bnImportClick();
        FAIL() << "the import went through";
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("При загрузке списка телефонов, на строке 4 произошла ошибка:")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1,5")));
        EXPECT_TRUE(e.GUIDs().contains(QStringLiteral("{9FF0E37D-DA8A-438B-9AF4-F11712AB9500}")));
    }
    EXPECT_EQ(Rows(kAllEmployees), before);
    // A transaction left open would take in whatever the connection runs next.
    EXPECT_FALSE(DM->ADOConnectionReestr->InTransaction());
}

TEST_P(Workbooks, SimpleDirectoryRoundTripAndHeaderRow) {
    TestKit::ScriptedDialogs dialogs;
    AddPhone(QStringLiteral("4950000003"), QStringLiteral("P"), QStringLiteral("Второй партнер"));
    // The outer spaces must come back unchanged, so neither export nor import may trim comments.
    Exec(QStringLiteral("update reestr_Phones set Comments=' с пробелом ' where "
                        "PhoneNum10='4950000003'"));
    // A workbook has no NULL: the texts of an empty cell come back empty.
    Exec(QStringLiteral("update reestr_Phones set Comments='' where PhoneNum10='4950000001'"));
    TfrmSimplePhonesEditor partners(nullptr, Context());
    partners.setWindowTitle(TfrmSimplePhonesEditor::PartnersCaption());
    // The argument selects the phone type; the same editor class serves partners and the extra
    // directories.
    partners.FillTable(QStringLiteral("P"));
    const QString all =
        QStringLiteral("select * from reestr_Phones where phone_type='P' order by PhoneNum10");
    const QStringList before = Rows(all);
    const QString file = File(QStringLiteral("partners.xlsx"));
    dialogs.AnswerSave(file);
    dialogs.AnswerMessage(MsgResult::No);
    partners.bnExportClick();
    const Platform::TWorkbook wb = Platform::TWorkbook::LoadFromFile(file);
    const Platform::TWorksheet &s = wb.Sheet(1);
    EXPECT_EQ(s.Value(1, 2).ToString(), QStringLiteral("Ф.И.О (Псевдоним)"));
    // The simple sheet has one header row, so data starts at row 2, not at row 3 as for employees.
    EXPECT_EQ(s.Value(2, 1).ToString(), QStringLiteral("4950000001"));

    Exec(QStringLiteral("delete from reestr_Phones where phone_type='P'"));
    dialogs.Clear();
    dialogs.AnswerOpen({file});
    dialogs.AnswerMessage(MsgResult::Yes);
    partners.bnImportClick();
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Импорт успешно завершен!\r\nТелефонов: 2"));
    EXPECT_EQ(Rows(all), before);
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(partners, "ASG")->RowCount(), 3);

    // A number in the first row is imported; a header row in any case is not.
    const QString first = File(QStringLiteral("first.xlsx"));
    WriteSheet(first, 1, {{"4957777777", "Первая строка"}});
    dialogs.Clear();
    dialogs.AnswerOpen({first});
    dialogs.AnswerMessage(MsgResult::Yes);
    partners.bnImportClick();
    // The two partners imported before are replaced, and the absent third column gives an empty
    // comment.
    EXPECT_EQ(Rows("select PhoneNum, Alias, Comments from reestr_Phones where phone_type='P'"),
              QStringList{"4957777777|Первая строка|"});
    const QString header = File(QStringLiteral("header.xlsx"));
    // The header word is partly in capitals to show that case does not matter when it is
    // recognised.
    WriteSheet(header, 1, {{"НОМЕР телефона", "x"}, {"4958888888", "Вторая"}});
    dialogs.Clear();
    dialogs.AnswerOpen({header});
    dialogs.AnswerMessage(MsgResult::Yes);
    partners.bnImportClick();
    EXPECT_EQ(Rows("select PhoneNum, Alias from reestr_Phones where phone_type='P'"),
              QStringList{"4958888888|Вторая"});
}

TEST_P(Workbooks, SimpleEditorAddsEditsAndNamesExtraDirectories) {
    TestKit::ScriptedDialogs dialogs;
    TfrmSimplePhonesEditor extra(nullptr, Context());
    extra.setWindowTitle(TfrmSimplePhonesEditor::CustomCaption());
    extra.FillTable(QStringLiteral("1"));
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(extra, "ASG")->RowCount(), 2);
    // An employee's number is refused with its directory; a new one is added to "1".
    dialogs.AnswerInput(QStringLiteral("9161234567"));
    extra.bnAddClick();
    // Spaces and formatting are accepted: the key becomes 4955555555, while the shown number keeps
    // its formatting and loses only the outer spaces.
    dialogs.AnswerInput(QStringLiteral(" 8 (495) 555-55-55 "));
    extra.bnAddClick();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{"Такой телефон уже существует в справочнике \"Сотрудники\"!"});
    EXPECT_EQ(Rows("select PhoneNum10 from reestr_Phones where phone_type='1' order by PhoneNum10"),
              (QStringList{"4950000002", "4955555555"}));
    // Editing a number into another row's number names it with its key.
    dialogs.Clear();
    dialogs.AnswerInput(QStringLiteral("4950000002"));
    // Arguments are column, then row. Row 1 holds 4950000002, so row 2 is the number just added.
    extra.ASGButtonClick(1, 2);
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{"Телефон 4950000002(4950000002) уже существует в базе данных!"});
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(extra, "ASG")->Cells(1, 2),
              QStringLiteral("8 (495) 555-55-55"));
    // The trailing space is kept in a comment, whereas the directory name entered further down is
    // trimmed.
    dialogs.AnswerInput(QStringLiteral("комментарий "));
    extra.ASGButtonClick(3, 2);
    EXPECT_EQ(Rows("select Comments from reestr_Phones where PhoneNum10='4955555555'"),
              QStringList{"комментарий "});

    // The name and colour of an extra directory live in the settings file.
    bool renamed = false;
    extra.SetOnSpravRenamed([&] { renamed = true; });
    dialogs.AnswerInput(QStringLiteral("  Поставщики "));
    extra.bnSpravNameClick();
    EXPECT_TRUE(renamed);
    EXPECT_EQ(Ini->ReadString(QStringLiteral("Custom Phones Sparav"), QStringLiteral("Name_1"),
                              QString()),
              QStringLiteral("Поставщики"));
    dialogs.Clear();
    // Adding a number the directory already holds shows that the refusal now uses the new name.
    dialogs.AnswerInput(QStringLiteral("4950000002"));
    extra.bnAddClick();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{"Такой телефон уже существует в справочнике \"Поставщики\"!"});
    // Stands in for the colour dialog; returning true means a colour was chosen.
    extra.SetQueryColor([](QColor &c) {
        c = QColor(0x11, 0x22, 0x33);
        return true;
    });
    extra.plSpravColorClick();
    // The colour is stored with red in the lowest byte: 0x11 + (0x22 << 8) + (0x33 << 16) =
    // 0x332211.
    EXPECT_EQ(
        Ini->ReadInteger(QStringLiteral("Custom Phones Sparav"), QStringLiteral("Color_1"), 0),
        0x332211);
    // Another directory in the same window shows only its rows.
    extra.FillTable(QStringLiteral("2"));
    // Directory "2" has no entries, so only the header row remains.
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(extra, "ASG")->RowCount(), 1);
    EXPECT_EQ(extra.PhoneType(), QStringLiteral("2"));
}

TEST_P(Workbooks, SimpleExportWritesTheGridInItsShownOrder) {
    TestKit::ScriptedDialogs dialogs;
    // This partner has the larger number but the earlier name, so sorting by name reverses the key
    // order and the two orders can be told apart.
    AddPhone(QStringLiteral("4950000009"), QStringLiteral("P"), QStringLiteral("Альфа"));
    // A workbook has no NULL: the texts of an empty cell come back empty.
    Exec(QStringLiteral("update reestr_Phones set Comments='' where PhoneNum10='4950000001'"));
    TfrmSimplePhonesEditor partners(nullptr, Context());
    partners.setWindowTitle(TfrmSimplePhonesEditor::PartnersCaption());
    partners.FillTable(QStringLiteral("P"));
    // A click on the name header sorts by name.
    Q_EMIT Child<Platform::TAdvStringGrid>(partners, "ASG")->ClickCell(2, 0);
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(partners, "ASG")->Cells(2, 1),
              QStringLiteral("Альфа"));
    // Column 0 holds the row number, which follows the position after sorting and not the record.
    EXPECT_EQ(Child<Platform::TAdvStringGrid>(partners, "ASG")->Cells(0, 1), QStringLiteral("1"));
    const QString file = File(QStringLiteral("sorted.xlsx"));
    dialogs.AnswerSave(file);
    dialogs.AnswerMessage(MsgResult::No);
    partners.bnExportClick();
    const Platform::TWorkbook wb = Platform::TWorkbook::LoadFromFile(file);
    const Platform::TWorksheet &s = wb.Sheet(1);
    // Unlike the employee export, which goes by key, this one follows the grid: the larger number
    // comes first.
    EXPECT_EQ(s.Value(2, 1).ToString(), QStringLiteral("4950000009"));
    EXPECT_EQ(s.Value(3, 1).ToString(), QStringLiteral("4950000001"));
}

// Parameterised tests run only for the parameters supplied to them, so this line is what makes the
// cases above run.
TARVEXA_BACKENDS(Workbooks);
