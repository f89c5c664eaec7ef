// The employee directory editor with its card, limits panel and documents.

#include "directories_kit.h"
#include "platform/grid/advstringgrid.h"
#include "platform/os/shellopen.h"
#include "shell/directories/assigneddocumentsform.h"
#include "shell/directories/limiteditor.h"
#include "shell/directories/sotrudphones.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using Korimo::Forms::AssignedDocuments::TFormAssignedDocuments;
using Korimo::Forms::Editors::LimitEditor::TfrmLimitEditor;
using Korimo::Forms::SotrudPhones::TfrmSotrudPhonesEditor;
using Korimo::Forms::SotrudPhones::TStaticText;
using Platform::MsgResult;
using TestKit::Child;

namespace {

// Starts at row 1 because row 0 holds the headers. Column 0 gives the row numbers, column 1 the
// phones.
QStringList SotrudphonesColumn(const Platform::TAdvStringGrid *g, int col) {
    QStringList t;
    for (int r = 1; r < g->RowCount(); ++r)
        t << g->Cells(col, r);
    return t;
}

// Drives the limit dialog: types the text into the box and presses the button.
struct LimitScript {
    explicit LimitScript(std::function<int(TfrmLimitEditor &)> f) {
        forms.On<TfrmLimitEditor>(std::move(f));
    }
    TestKit::FormAnswerer forms;
};

// Runs an editor over a directory with two employees and one partner. Ed is built once the rows
// exist and is filled by an explicit FillTable, which leaves the first employee, 9160000001, as
// the current row; the tests start from there.
class SotrudEditor : public DirKit::DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before rows are added and the editor is built.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The employees are added in reverse order, so the expected column of the first test also
        // shows that the grid sorts them. The partner has type P and must not be listed, yet its
        // number still counts as taken.
        AddPhone(QStringLiteral("9160000002"), QStringLiteral("S"), QStringLiteral("Петров"));
        AddPhone(QStringLiteral("9160000001"), QStringLiteral("S"), QStringLiteral("Иванов"));
        AddPhone(QStringLiteral("4950000001"), QStringLiteral("P"), QStringLiteral("Партнер"));
        Ed = std::make_unique<TfrmSotrudPhonesEditor>(nullptr, Context());
        Ed->FillTable();
    }
    void TearDown() override {
        // The editor was built on the base fixture's context, so it goes first. After a skipped
        // SetUp the pointer is empty and reset does nothing.
        Ed.reset();
        DirectoryTest::TearDown();
    }
    Platform::TAdvStringGrid *Grid() const { return Child<Platform::TAdvStringGrid>(*Ed, "ASG"); }
    std::unique_ptr<TfrmSotrudPhonesEditor> Ed;
};

} // namespace

TEST_P(SotrudEditor, AddsEditsSearchesAndDeletesEmployees) {
    TestKit::ScriptedDialogs dialogs;
    EXPECT_EQ(SotrudphonesColumn(Grid(), 1), (QStringList{"9160000001", "9160000002"}));
    EXPECT_EQ(Child<TStaticText>(*Ed, "stAlias")->text(), QStringLiteral("Иванов"));

    // A trimmed number with its key; the same key again names the directory.
    dialogs.AnswerInput(QStringLiteral("  8 (916) 123-45-67 "));
    Ed->bnAddClick();
    // Only the outer blanks are cut from the stored number; the brackets and dashes stay. The key
    // is reduced to ten digits without the leading 8.
    EXPECT_EQ(Rows("select PhoneNum, PhoneNum10, phone_type from reestr_Phones where "
                   "PhoneNum10='9161234567'"),
              (QStringList{"8 (916) 123-45-67|9161234567|S"}));
    EXPECT_EQ(Ed->CurrentPhone(), QStringLiteral("8 (916) 123-45-67"));
    // The new phone is added as row 3 and becomes the current one, so the card edits below apply
    // to it.
    EXPECT_EQ(Grid()->Cells(0, 3), QStringLiteral("3"));
    // One answer for each of the three clicks. "+7 916 123-45-67" has the key 9161234567 that was
    // just stored, the second number belongs to the partner, and blanks alone add nothing and show
    // no message. That makes two messages and still four grid rows, the header included.
    dialogs.AnswerInput(QStringLiteral("+7 916 123-45-67"));
    dialogs.AnswerInput(QStringLiteral("4950000001"));
    dialogs.AnswerInput(QStringLiteral("   "));
    Ed->bnAddClick();
    Ed->bnAddClick();
    Ed->bnAddClick();
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{"Такой телефон уже существует в справочнике \"Сотрудники\"!",
                           "Такой телефон уже существует в справочнике \"Партнеры\"!"}));
    EXPECT_EQ(Grid()->RowCount(), 4);
    dialogs.Clear();

    // Card fields are stored as typed; the name goes into the grid too.
    dialogs.AnswerInput(QStringLiteral("Сидоров Иван "));
    Ed->bnAliasClick();
    dialogs.AnswerInput(QStringLiteral("Менеджер"));
    Ed->bnPositionClick();
    EXPECT_EQ(Rows("select Alias, Posit from reestr_Phones where PhoneNum10='9161234567'"),
              (QStringList{"Сидоров Иван |Менеджер"}));
    // The trailing blank survives here, unlike in a phone number, which is trimmed.
    EXPECT_EQ(Grid()->Cells(2, 3), QStringLiteral("Сидоров Иван "));
    // An emptied field holds an empty text, not NULL.
    dialogs.AnswerInput(QString());
    Ed->bnPositionClick();
    dialogs.AnswerInput(QString());
    Ed->bnEMailClick();
    EXPECT_EQ(Rows("select count(*) from reestr_Phones where PhoneNum10='9161234567' and "
                   "Posit = '' and EMail = ''"),
              QStringList{"1"});
    // The position proposals are the table's distinct positions.
    dialogs.AnswerInput(std::nullopt);
    Ed->bnPositionClick();
    EXPECT_EQ(dialogs.Log().last().text, QStringLiteral("Введите должность сотрудника"));

    // The card's number keeps its key in step; a number another row has is refused.
    dialogs.AnswerInput(QStringLiteral("8 (916) 765-43-21"));
    Ed->bnPhoneNumClick();
    // The number is looked up by its new spelling, so the check proves that PhoneNum and
    // PhoneNum10 were changed together.
    EXPECT_EQ(Rows("select PhoneNum10 from reestr_Phones where PhoneNum='8 (916) 765-43-21'"),
              (QStringList{"9167654321"}));
    dialogs.Clear();
    // Arguments are column, then row. Changing the number through the grid's cell button obeys the
    // same rule as the card: 9160000002 belongs to the second row, so the first keeps its own
    // number and the count stays at three.
    Grid()->SetCurrentCell(1, 1);
    dialogs.AnswerInput(QStringLiteral("9160000002"));
    Ed->ASGButtonClick(1, 1);
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{"Такой телефон уже существует в базе данных!"}));
    EXPECT_EQ(SotrudphonesColumn(Grid(), 1), (QStringList{"9160000001", "9160000002", "8 (916) 765-43-21"}));
    EXPECT_EQ(Rows("select count(*) from reestr_Phones where phone_type='S'"), QStringList{"3"});

    // Search: the first hit, on from it, around again; nothing found turns the box red.
    Child<QLineEdit>(*Ed, "edFind")->setText(QStringLiteral("иван"));
    EXPECT_EQ(Grid()->Row(), 1);
    Ed->bnFindClick();
    EXPECT_EQ(Grid()->Row(), 3);
    Ed->bnFindClick();
    EXPECT_EQ(Grid()->Row(), 1);
    // Taken while the box shows a hit, so it serves as the reference for the colour that must
    // return once the text is cleared.
    const QColor normal = Child<QLineEdit>(*Ed, "edFind")->palette().color(QPalette::Base);
    Child<QLineEdit>(*Ed, "edFind")->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(Child<QLineEdit>(*Ed, "edFind")->palette().color(QPalette::Base),
              QColor(0xFF, 0xBB, 0xBB));
    Child<QLineEdit>(*Ed, "edFind")->clear();
    EXPECT_EQ(Child<QLineEdit>(*Ed, "edFind")->palette().color(QPalette::Base), normal);

    // Deleting asks first, keeps the documents and renumbers.
    Grid()->SetCurrentCell(1, 3);
    QBuffer doc;
    // QBuffer ignores setData while it is open, so the content is set first.
    doc.setData("scan");
    doc.open(QIODevice::ReadOnly);
    Ed->PhoneDocuments()->SaveDocumentToStorage(QStringLiteral("scan.pdf"), doc);
    dialogs.Clear();
    // No comes first to show that a declined question leaves all four grid rows in place; only
    // then is the deletion confirmed.
    dialogs.AnswerMessage(MsgResult::No);
    Ed->bnDelClick();
    EXPECT_EQ(Grid()->RowCount(), 4);
    dialogs.AnswerMessage(MsgResult::Yes);
    Ed->bnDelClick();
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Удалить телефон 8 (916) 765-43-21?"));
    EXPECT_EQ(SotrudphonesColumn(Grid(), 0), (QStringList{"1", "2"}));
    // The deleted row was the last one, so the selection moves up to the new last row and the card
    // follows it.
    EXPECT_EQ(Grid()->Row(), 2);
    EXPECT_EQ(Child<TStaticText>(*Ed, "stPhoneNum")->text(), QStringLiteral("9160000002"));
    EXPECT_EQ(Rows("select count(*) from reestr_Phones where phone_type='S'"), QStringList{"2"});
    // The folder is named by the ten-digit key, not by the number as it was typed, and it outlives
    // the deleted row.
    EXPECT_TRUE(QFile::exists(BaseDir + QStringLiteral("Documents/Phones/9167654321/scan.pdf")));

    // A number elsewhere in the grid is found by its digits.
    Ed->ShowPhone(QStringLiteral("0000001"));
    EXPECT_EQ(Grid()->Row(), 1);
    Ed->ShowPhone(QStringLiteral("777"));
    EXPECT_EQ(Grid()->Row(), 1);
}

TEST_P(SotrudEditor, LimitsAreEditedAndThePanelFollowsTheType) {
    TestKit::ScriptedDialogs dialogs;
    // Numbers by which EditLimitField, LimitText and LimitEditable address the limits.
    const int total = 0, full = 1, moneyLocal = 2;
    // "Б/Л" opens as "Без лимита"; confirming stores NULL.
    QString shown;
    {
        // The script presses OK without touching the text, so the wording for "no limit" has to be
        // read back as NULL and not be rejected as a bad number.
        LimitScript s([&](TfrmLimitEditor &d) {
            shown = Child<QLineEdit>(d, "edStr")->text();
            d.bnOKClick();
            return d.result();
        });
        Ed->EditLimitField(total);
    }
    EXPECT_EQ(shown, QStringLiteral("Без лимита"));
    EXPECT_EQ(Rows("select limit_money_Total from reestr_Phones where PhoneNum='9160000001'"),
              QStringList{"NULL"});
    EXPECT_EQ(Ed->LimitText(total), QStringLiteral("Б/Л"));

    // Only digits are typed; Enter stores the number, leading zeros dropped.
    {
        LimitScript s([&](TfrmLimitEditor &d) {
            Child<QLineEdit>(d, "edStr")->clear();
            // edStrKeyPress only says whether a character is allowed, so the script inserts the
            // accepted ones itself. From "-0a07" the box gets "007", which is stored as 7.
            // Character 13 is Enter and confirms the dialog.
            for (const QChar ch : QStringLiteral("-0a07"))
                if (d.edStrKeyPress(ch))
                    Child<QLineEdit>(d, "edStr")->insert(QString(ch));
            d.edStrKeyPress(QChar(13));
            return d.result();
        });
        Ed->EditLimitField(moneyLocal);
    }
    EXPECT_EQ(Rows("select limit_money_Local from reestr_Phones where PhoneNum='9160000001'"),
              QStringList{"7"});
    EXPECT_EQ(Ed->CurrentLimits().limit_money_Local, 7);

    // A negative text that was pasted is refused and the dialog stays; "Без лимита" gives NULL.
    {
        LimitScript s([&](TfrmLimitEditor &d) {
            // setText goes round the key filter, as pasting would, so it is OK that must reject
            // the value. A result of 0 means that the dialog has not been closed, and the same
            // script can go on with the no-limit button.
            Child<QLineEdit>(d, "edStr")->setText(QStringLiteral("-5"));
            d.bnOKClick();
            EXPECT_EQ(d.result(), 0);
            d.bnNoLimitClick();
            d.bnOKClick();
            return d.result();
        });
        Ed->EditLimitField(moneyLocal);
    }
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Неправильный лимит!"});
    EXPECT_EQ(Rows("select limit_money_Local from reestr_Phones where PhoneNum='9160000001'"),
              QStringList{"NULL"});

    // Visibility of the who-pays rows per type.
    const auto visible = [&] {
        return QList<bool>{
            Child<QRadioButton>(*Ed, "rb_abon_plata_pay_org")->isVisibleTo(Ed.get()),
            Child<QRadioButton>(*Ed, "rb_other_plata_pay_org")->isVisibleTo(Ed.get()),
            Child<QRadioButton>(*Ed, "rb_call_to_sotrud_pay_org")->isVisibleTo(Ed.get()),
            Child<QRadioButton>(*Ed, "rb_call_to_partner_pay_org")->isVisibleTo(Ed.get())};
    };
    // The four flags follow the order used in visible: subscription fee, other fees, calls to
    // employees, calls to partners. A click stores the letter at once, without a separate save
    // step.
    const struct {
        QRadioButton *rb;
        const char *letter;
        QList<bool> rows;
    } types[] = {{Child<QRadioButton>(*Ed, "rb_limit_all"), "A", {true, true, true, true}},
                 {Child<QRadioButton>(*Ed, "rb_limit_None"), "N", {true, true, false, false}},
                 {Child<QRadioButton>(*Ed, "rb_limit_full"), "F", {false, false, false, false}},
                 {Child<QRadioButton>(*Ed, "rb_limit_total"), "T", {true, true, false, false}},
                 {Child<QRadioButton>(*Ed, "rb_limit_money"), "M", {true, true, true, true}},
                 {Child<QRadioButton>(*Ed, "rb_limit_volume"), "V", {true, true, true, true}}};
    for (const auto &t : types) {
        t.rb->click();
        EXPECT_EQ(Rows("select limit_type from reestr_Phones where PhoneNum='9160000001'"),
                  QStringList{QString::fromLatin1(t.letter)});
        EXPECT_EQ(visible(), t.rows) << t.letter;
    }
    // "M" enables the money limits only.
    Child<QRadioButton>(*Ed, "rb_limit_money")->click();
    EXPECT_TRUE(Ed->LimitEditable(moneyLocal));
    EXPECT_FALSE(Ed->LimitEditable(total));
    EXPECT_FALSE(Ed->LimitEditable(full));
    EXPECT_FALSE(Ed->LimitEditable(7));
    // "T" with a total limit shows the rows of calls again.
    Child<QRadioButton>(*Ed, "rb_limit_total")->click();
    {
        LimitScript s([&](TfrmLimitEditor &d) {
            Child<QLineEdit>(d, "edStr")->setText(QStringLiteral("1500"));
            d.bnOKClick();
            return d.result();
        });
        Ed->EditLimitField(total);
    }
    EXPECT_EQ(visible(), (QList<bool>{true, true, true, true}));

    // Who pays: "Организация" stores Y, "Сотрудник" N.
    Child<QRadioButton>(*Ed, "rb_abon_plata_pay_org")->click();
    EXPECT_EQ(Rows("select abon_plata_pay_org from reestr_Phones where PhoneNum='9160000001'"),
              QStringList{"Y"});
    Child<QRadioButton>(*Ed, "rb_abon_plata_pay_sotr")->click();
    EXPECT_EQ(Rows("select abon_plata_pay_org from reestr_Phones where PhoneNum='9160000001'"),
              QStringList{"N"});

    // Loading a card with an unknown type selects "A" and writes nothing.
    Exec(QStringLiteral("update reestr_Phones set limit_type='Q' where PhoneNum='9160000002'"));
    Grid()->SetCurrentCell(1, 2);
    EXPECT_TRUE(Child<QRadioButton>(*Ed, "rb_limit_all")->isChecked());
    EXPECT_EQ(Rows("select limit_type from reestr_Phones where PhoneNum='9160000002'"),
              QStringList{"Q"});
}

TEST_P(SotrudEditor, DocumentsAreSavedListedOpenedAndDeleted) {
    TestKit::ScriptedDialogs dialogs;
    QTemporaryDir files;
    const QString scan = files.path() + QStringLiteral("/Scan.PDF");
    {
        // The block closes the file and so flushes its eight bytes, the size expected as "8 байт"
        // in the document grid.
        QFile f(scan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PDF DATA");
    }
    QList<QUrl> opened;
    // The handler records what would be opened and reports success. It refers to the local list,
    // so the previous handler is put back at the end of the test.
    const auto previous = Platform::TShellOpen::SetHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QString viewed;
    TestKit::FormAnswerer forms;
    // The script runs while the documents window is open, and the answers for dialogs raised
    // inside the window are queued there, just before the call that needs them.
    forms.On<TFormAssignedDocuments>([&](TFormAssignedDocuments &w) {
        dialogs.AnswerOpen({scan});
        w.bnAddClick();
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(2, 1),
                  QStringLiteral("Scan.PDF"));
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(4, 1), QStringLiteral("8 байт"));
        // The same name in other letters asks before replacing.
        dialogs.AnswerMessage(MsgResult::No);
        w.AddDocumentFile(scan);
        w.bnOpenClick();
        if (!opened.isEmpty()) {
            // The content is read while the window is still open. What the desktop receives lies
            // outside the base folder, as checked below, so it is a copy and not the stored
            // document itself.
            QFile v(opened.last().toLocalFile());
            if (v.open(QIODevice::ReadOnly))
                viewed = QString::fromLatin1(v.readAll());
        }
        return 0;
    });
    Ed->bnPhoneNumDocsClick();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{"Документ с названием Scan.PDF уже существует. Заменить?"});
    EXPECT_EQ(Child<QLabel>(*Ed, "lblPhoneNumDocsCount")->text(), QStringLiteral("1 шт."));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(viewed, QStringLiteral("PDF DATA"));
    EXPECT_FALSE(opened[0].toLocalFile().startsWith(BaseDir));

    // The personnel number's store: disabled without a number, cleaned with separators.
    EXPECT_FALSE(Child<QPushButton>(*Ed, "bnTabNumDocs")->isEnabled());
    // The slash would split the folder name in two, so the store uses "12_34".
    dialogs.AnswerInput(QStringLiteral("12/34"));
    Ed->bnTabelNumClick();
    EXPECT_TRUE(Child<QPushButton>(*Ed, "bnTabNumDocs")->isEnabled());
    QString shownTabNum;
    // Registering the same window type again replaces the script for the next opening.
    forms.On<TFormAssignedDocuments>([&](TFormAssignedDocuments &w) {
        shownTabNum = Child<QLabel>(w, "lblPhoneNum")->text();
        // The same file is dropped three times. The first Yes confirms adding three documents; the
        // other two confirm replacing, since the second and third copies meet the name that the
        // first has just stored.
        w.AddDroppedFiles({scan, scan, scan});
        return 0;
    });
    dialogs.Clear();
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Yes);
    Ed->bnTabNumDocsClick();
    EXPECT_EQ(shownTabNum, QStringLiteral("12_34"));
    EXPECT_EQ(dialogs.MessageTexts().first(), QStringLiteral("Добавить 3 документа ?"));
    EXPECT_TRUE(QFile::exists(BaseDir + QStringLiteral("Documents/TabelNums/12_34/Scan.PDF")));

    // The sizes sort by bytes, not by their texts.
    forms.On<TFormAssignedDocuments>([&](TFormAssignedDocuments &w) {
        const QString big = files.path() + QStringLiteral("/big.bin");
        QFile f(big);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
        // Closing flushes the 2048 bytes to disk before the file is added by its path.
        f.close();
        w.AddDocumentFile(big);
        w.FillDocumentGrid(QString());
        Q_EMIT Child<Platform::TAdvStringGrid>(w, "ASG")->ClickCell(4, 0);
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(2, 1),
                  QStringLiteral("Scan.PDF"));
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(4, 2),
                  QStringLiteral("2.00 Кб"));
        Q_EMIT Child<Platform::TAdvStringGrid>(w, "ASG")->ClickCell(4, 0);
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(2, 1),
                  QStringLiteral("big.bin"));
        dialogs.AnswerMessage(MsgResult::Yes);
        // After the reversed sort row 1 is big.bin, so that file is deleted and Scan.PDF remains
        // as the only document for the next step.
        Child<Platform::TAdvStringGrid>(w, "ASG")->SetCurrentCell(2, 1);
        w.bnDelClick();
        return 0;
    });
    Ed->bnPhoneNumDocsClick();

    // Deleting the phone's document removes its folder.
    forms.On<TFormAssignedDocuments>([&](TFormAssignedDocuments &w) {
        dialogs.AnswerMessage(MsgResult::Yes);
        w.bnDelClick();
        // With the last document gone the first data row is blank and there is nothing left to
        // delete, so the button is switched off.
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(w, "ASG")->Cells(2, 1), QString());
        EXPECT_FALSE(Child<QPushButton>(w, "bnDel")->isEnabled());
        return 0;
    });
    // Forgets the earlier questions so that the log holds just the one about Scan.PDF. The Yes is
    // queued later, when the window opens and its script runs.
    dialogs.Clear();
    Ed->bnPhoneNumDocsClick();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Удалить документ \"Scan.PDF\"?"});
    EXPECT_EQ(Child<QLabel>(*Ed, "lblPhoneNumDocsCount")->text(), QStringLiteral("0 шт."));
    EXPECT_FALSE(QFileInfo::exists(BaseDir + QStringLiteral("Documents/Phones/9160000001")));
    Platform::TShellOpen::SetHandler(previous);
}

TARVEXA_BACKENDS(SotrudEditor);

// A phone added shows as the same phone does once the grid is filled again: its text, font,
// colours, alignment and row height.
TEST_P(SotrudEditor, AddedPhoneLooksAsAfterARefill) {
    TestKit::ScriptedDialogs dialogs;
    Ed->show();
    const QString phone = QStringLiteral("8 (916) 123-45-67");
    // Collects everything visible about the phone's row. The row is found by its text, because
    // filling the grid again may move it; for the same reason column 0 with the row number is left
    // out.
    const auto look = [this, &phone] {
        int row = -1;
        for (int r = 1; r < Grid()->RowCount(); ++r)
            if (Grid()->Cells(1, r) == phone)
                row = r;
        QVariantList parts;
        // A phone that is not in the grid gives an empty list.
        if (row < 0)
            return parts;
        QAbstractItemModel *m = Grid()->model();
        parts << Grid()->rowHeight(row);
        for (int c = 1; c < m->columnCount(); ++c)
            for (int role : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::ForegroundRole),
                             int(Qt::BackgroundRole), int(Qt::TextAlignmentRole)})
                parts << m->index(row, c).data(role);
        return parts;
    };
    dialogs.AnswerInput(phone);
    Ed->bnAddClick();
    const QVariantList added = look();
    // Without this check two empty lists would compare equal and the test would pass with the
    // phone missing both times.
    ASSERT_FALSE(added.isEmpty());
    // The first look is already stored as plain values, so refilling the grid cannot change it.
    Ed->FillTable();
    EXPECT_EQ(added, look());
}
