// A load, its statistics, the catalogue and the phone picker on both backends: detail files of
// a base folder, or detail tables of one server database.

#include "load_kit.h"
#include "platform/rtl/exception.h"
#include "readers/megafon/dv_html.h"
#include "readers/mts/xml_sax.h"
#include "readers/rostelecom/xml.h"
#include "shell/detinfo.h"
#include "shell/filterpickers.h"
#include "shell/loaddetails.h"
#include "shell/recordreceiver.h"
#include "storage/customertables.h"
#include "storage/serverdetails.h"
#include "storage/svodcommands.h"
#include "testkit/basebackend.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"
#include "testkit/readerkit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using Korimo::Classes::TBase;
using Korimo::Forms::Lists::TfrmGridPicker;
using Korimo::Forms::Lists::PhonesInDetail::TfrmPhonesInDetail;
using Korimo::Forms::LoadDetails::TfrmLoadDetails;
using Korimo::Forms::LoadDetails::TRecordReceiver;
using Korimo::Forms::OpenDetail::TfrmOpenDetailDialog;
using Korimo::Storage::TDetailCatalogue;
using Korimo::Storage::TDetailStatistics;
using Korimo::Storage::TSchema;
using LoadKit::Rec;
using Platform::MsgResult;
using TestKit::Child;

namespace {

// Lets one test body run on a base of files and on a server. The helpers hide where a detail
// lives: in a file of the base folder, or in a table of the registry database that carries the
// detail's name.
class LoadBackendTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override {
        SetUpBase(TLocalBase::EmptyReestr);
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    // The context points to the fixture's own objects, so windows made with it must be gone before
    // the fixture is.
    Korimo::Forms::TWindowContext Context() {
        Korimo::Forms::TWindowContext c;
        c.Base = &Base;
        c.DM = &DM;
        return c;
    }
    // On files it makes a database file in the base folder, on a server a table through the
    // registry connection.
    void CreateDetail(const QString &name) {
        if (IsServer())
            Korimo::Storage::TServerDetails::Create(*DM.ADOConnectionReestr, name);
        else
            TSchema::CreateDetailDatabase(TBase::DetailFileName(BaseDir, name));
    }
    bool DetailExists(const QString &name) {
        if (!IsServer())
            return QFileInfo::exists(TBase::DetailFileName(BaseDir, name));
        // Looks for the exact spelling, so a check after a rename or delete has to use the name as
        // it was given.
        return DM.ADOConnectionReestr->TableNames().contains(name);
    }
    // Loads the records into a detail through the receiver, one file.
    void Load(const QString &name, const QList<Korimo::Types::TCallRec> &records) {
        // Makes the named detail the current one and leaves it so; callers go on to read its table
        // without choosing it again.
        Base.SetConnectionString({name});
        TRecordReceiver rx(DM.ADOConnectionDetail, &Base);
        // Replaced by an empty function, so that loading does not run the event loop in the middle
        // of a test.
        rx.ProcessMessages = [] {};
        // The receiver's order of calls: StartLoad once, BeginFile and EndFile around the records
        // of a file. The 50 passed with each record is a progress value of no interest here.
        rx.StartLoad();
        rx.BeginFile();
        for (const auto &r : records)
            rx.OnLoadCallBack(&r, 50);
        rx.EndFile();
    }
    // Runs a query and returns a line per row with the fields joined by a bar, which lets a test
    // compare a whole result with one list.
    QStringList Rows(Platform::TADOConnection *c, const QString &sql) {
        Platform::TADOQuery q(c);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < q.FieldCount(); ++i)
                f << q.Fields(i).AsString();
            rows << f.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Sorted by name, so the expected lists do not depend on the order of insertion.
    QStringList Catalogue() {
        return Rows(DM.ADOConnectionReestr,
                    QStringLiteral("select DetName, PeriodBegin, PeriodEnd, PhonesCount, "
                                   "CallsCount, Comments from reestr_DetInfo order by DetName"));
    }

    TestKit::ScriptedDialogs dialogs;
};
TARVEXA_BACKENDS(LoadBackendTest);

} // namespace

// Takes names and values with single and double quotes through creation, loading, statistics and
// the catalogue, where a quote pasted into SQL text unescaped would break the statement.
TEST_P(LoadBackendTest, LoadWithQuotesGivesStatisticsAndTheCatalogueRow) {
    const QString july = QStringLiteral("Июль'26");
    const QString august = QStringLiteral("Август \"26\"");
    CreateDetail(july);
    CreateDetail(august);
    // At 80 characters it is longer than its column, which keeps the first 50.
    const QString longParty(80, QLatin1Char('x'));
    // Costs are given in ten-thousandths: 15000 is stored as 1.5 and 3000000 as 300. The first
    // record is later than the second, so the first call cannot simply be the first row. The third
    // has no time and is a fee.
    Load(july,
         {Rec(QStringLiteral("916'000101"), QStringLiteral("20260705101010"),
              QStringLiteral("CALL"), 15000, QStringLiteral("O'Brien")),
          Rec(QStringLiteral("9160000102"), QStringLiteral("20260702080000"), QStringLiteral("SMS"),
              20000, longParty),
          Rec(QStringLiteral("9160000102"), QString(), QStringLiteral("ABON_PLATA"), 3000000)});
    Load(august, {Rec(QStringLiteral("9160000109"), QStringLiteral("20260801000000"),
                      QStringLiteral("CALL"), 10000)});

    // The stored rows, texts cut to their columns.
    Base.SetConnectionString({july});
    EXPECT_EQ(
        Rows(DM.ADOConnectionDetail,
             QStringLiteral("select PhoneNum, Abonent, ServicePrep, Cost from %1 order by NN")
                 .arg(Base.CurrentDetailTable())),
        (QStringList{QStringLiteral("916'000101|O'Brien|CALL|1.5"),
                     QStringLiteral("9160000102|") + longParty.left(50) + QStringLiteral("|SMS|2"),
                     QStringLiteral("9160000102||ABON_PLATA|300")}));

    struct Case {
        QStringList names;
        int phones, calls;
        QString first, last, firstDay, lastDay;
    };
    // July has three rows but two calls, as the fee does not count, and its period runs from the
    // 2nd to the 5th. Together with August there are three phones and three calls, and the last
    // one is on 1 August.
    const QList<Case> cases = {
        {{july}, 2, 2, "20260702080000", "20260705101010", "20260702", "20260705"},
        {{july, august}, 3, 3, "20260702080000", "20260801000000", "20260702", "20260801"},
    };
    for (const Case &c : cases) {
        // With several names the statistics are taken over all the named details as one set.
        Base.SetConnectionString(c.names);
        const TDetailStatistics s =
            TDetailCatalogue::Read(DM.ADOConnectionDetail, Base.OneOrManyDetailTablesForSelect());
        const std::string n = c.names.join(',').toStdString();
        EXPECT_EQ(s.PhonesCount, c.phones) << n;
        EXPECT_EQ(s.CallsCount, c.calls) << n;
        EXPECT_EQ(s.FirstCall, c.first) << n;
        EXPECT_EQ(s.LastCall, c.last) << n;
        EXPECT_EQ(s.FirstDay, c.firstDay) << n;
        EXPECT_EQ(s.LastDay, c.lastDay) << n;
    }
    // The last case left both months open, so July alone is chosen again before its statistics are
    // read for the catalogue.
    Base.SetConnectionString({july});
    const TDetailStatistics s =
        TDetailCatalogue::Read(DM.ADOConnectionDetail, Base.OneOrManyDetailTablesForSelect());
    TDetailCatalogue::Write(DM.ADOConnectionReestr, DM.ADOConnectionDetail, july, s);
    // Names compare without regard to case: the row is updated, not doubled.
    TDetailCatalogue::Write(DM.ADOConnectionReestr, DM.ADOConnectionDetail,
                            QStringLiteral("ИЮЛЬ'26"), s);
    // One row, still in the spelling of the first write. The period is stored as days, without the
    // times.
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Июль'26|20260702|20260705|2|2|")});
}

// Walks one dialog through creating, refusing a duplicate, renaming, deleting and choosing a
// detail, checking the storage after the steps that change it and the catalogue at the end.
TEST_P(LoadBackendTest, CatalogueCreatesRenamesRecreatesAndDeletesDetails) {
    CreateDetail(QStringLiteral("Июнь"));
    Load(QStringLiteral("Июнь"),
         {Rec(QStringLiteral("9160000001"), QStringLiteral("20260601100000"),
              QStringLiteral("CALL"), 10000)});
    // The catalogue row is spelled in lower case while the detail is not; the dialog must still
    // match the two and show the period for the detail.
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, PeriodEnd, "
                       "PhonesCount, CallsCount, Comments) values (?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("июнь"), QStringLiteral("20260601"), QStringLiteral("20260601"), 1, 1,
         QStringLiteral("первый")});
    TfrmOpenDetailDialog dlg(nullptr, Context());
    // Looks the name up again at each use, because creating, renaming and deleting change the
    // rows. Row 0 is the header, so the search starts at 1.
    const auto rowOf = [&](const QString &name) {
        for (int r = 1; r < Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            if (Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r) == name)
                return r;
        return -1;
    };
    const auto names = [&] {
        QStringList n;
        for (int r = 1; r < Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            n << Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r);
        return n;
    };
    QStringList chosen;
    TestKit::FormAnswerer forms;
    // The handler runs while Execute below has the dialog open, so the buttons are pressed in the
    // state a user would find.
    forms.On<TfrmOpenDetailDialog>([&](QDialog &d) {
        // The registry and client tables are not details.
        EXPECT_EQ(names(), QStringList{QStringLiteral("Июнь")});
        EXPECT_EQ(
            Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(2, rowOf(QStringLiteral("Июнь"))),
            QStringLiteral("2026-06-01 ... 2026-06-01"));
        // The blanks around the typed name are dropped: the detail exists under the trimmed name.
        dialogs.AnswerInput(QStringLiteral("  Июль 2026  "));
        dlg.bnCreateClick();
        EXPECT_TRUE(DetailExists(QStringLiteral("Июль 2026")));
        // Differs from the detail just created only in case and is refused as a duplicate.
        dialogs.AnswerInput(QStringLiteral("июль 2026"));
        dlg.bnCreateClick();
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Такая детализация уже существует!")});
        // Drops the message just checked, so that the rename below can be tested for producing
        // none.
        dialogs.Clear();

        Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, rowOf(QStringLiteral("Июнь")));
        dialogs.AnswerInput(QStringLiteral("Архив"));
        dlg.bnRenameClick();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        EXPECT_TRUE(DetailExists(QStringLiteral("Архив")));
        EXPECT_FALSE(DetailExists(QStringLiteral("Июнь")));

        Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, rowOf(QStringLiteral("Июль 2026")));
        dialogs.AnswerMessage(MsgResult::Yes);
        dlg.bnDeleteClick();
        EXPECT_FALSE(DetailExists(QStringLiteral("Июль 2026")));
        EXPECT_EQ(names(), QStringList{QStringLiteral("Архив")});

        // Loading again into a listed detail: "Создать заново" empties it.
        Child<Platform::TAdvStringGrid>(dlg, "ASG")
            ->SetCurrentCell(1, rowOf(QStringLiteral("Архив")));
        dialogs.AnswerMessage(MsgResult::Yes);
        // Choosing sets the dialog's result, which the handler returns as the outcome of Execute.
        dlg.bnSelectClick();
        return d.result();
    });
    EXPECT_TRUE(dlg.Execute(QStringLiteral("Выбор"), true, chosen));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Архив")});
    // The catalogue row moved to the new name with its comment. Its counts are still those from
    // before, although the query below finds the recreated detail empty.
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Архив|20260601|20260601|1|1|первый")});
    Base.SetConnectionString({QStringLiteral("Архив")});
    EXPECT_EQ(Rows(DM.ADOConnectionDetail,
                   QStringLiteral("select count(*) from ") + Base.CurrentDetailTable()),
              QStringList{QStringLiteral("0")});
}

// A name that the registry's file (a file base) or its tables and the client tables (a
// server) take is refused with its own box on creating and renaming; nothing is made.
TEST_P(LoadBackendTest, NamesTheRegistryTakesAreRefused) {
    // The detail that the rename half of each case works on; it has to be back under this name
    // when a case ends.
    CreateDetail(QStringLiteral("Июнь"));
    struct Case {
        QString name;
        bool refusedOnFiles, refusedOnServer;
    };
    // On files the registry is itself a file, so its name is taken in any case. On a server the
    // names of its tables are taken instead. A name that merely begins like the registry's is free
    // on both.
    const QList<Case> cases = {
        {QStringLiteral("reestr"), true, false},
        {QStringLiteral("REESTR"), true, false},
        {QStringLiteral("reestr_Phones"), false, true},
        {QStringLiteral("Customer_213"), false, true},
        {QStringLiteral("reestr июнь"), false, false},
    };
    TfrmOpenDetailDialog dlg(nullptr, Context());
    TestKit::FormAnswerer forms;
    forms.On<TfrmOpenDetailDialog>([&](QDialog &d) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            const bool refused = IsServer() ? c.refusedOnServer : c.refusedOnFiles;
            for (const bool rename : {false, true}) {
                // Clears the messages of the previous step, so the check below sees only what this
                // click produced.
                dialogs.Clear();
                // The row is searched for each time, as the earlier creations and deletions may
                // have moved it.
                int row = 1;
                for (; row < Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++row)
                    if (Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, row) ==
                        QStringLiteral("Июнь"))
                        break;
                Child<Platform::TAdvStringGrid>(dlg, "ASG")->SetCurrentCell(1, row);
                dialogs.AnswerInput(c.name);
                if (rename)
                    dlg.bnRenameClick();
                else
                    dlg.bnCreateClick();
                if (refused) {
                    EXPECT_EQ(dialogs.MessageTexts(),
                              QStringList{TfrmOpenDetailDialog::ReservedNameMessage(c.name)});
                    // Matters most for the rename: a refusal must leave the detail under its old
                    // name.
                    EXPECT_TRUE(DetailExists(QStringLiteral("Июнь")));
                } else {
                    EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
                        << dialogs.MessageTexts().join('\n').toStdString();
                    if (!rename) {
                        // Undo the creation so that the rename starts from the same list.
                        dialogs.AnswerMessage(MsgResult::Yes);
                        // Takes the last row of the list as the detail just created.
                        Child<Platform::TAdvStringGrid>(dlg, "ASG")
                            ->SetCurrentCell(
                                1, Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount() - 1);
                        dlg.bnDeleteClick();
                    } else {
                        // Gives the detail its old name back through the same button, so that the
                        // next case finds it in the list again.
                        dialogs.AnswerInput(QStringLiteral("Июнь"));
                        dlg.bnRenameClick();
                    }
                }
            }
        }
        return d.result();
    });
    QStringList chosen;
    dlg.Execute(QStringLiteral("Выбор"), true, chosen);
    // Spells the message out once, since the checks inside the handler build their expected text
    // with the same function.
    EXPECT_EQ(TfrmOpenDetailDialog::ReservedNameMessage(QStringLiteral("reestr")),
              QStringLiteral("Название \"reestr\" занято служебными данными программы, выберите "
                             "другое название детализации"));
}

// With two details open the picker offers the phones of the first one only, sorted by number and
// each with its alias from the registry.
TEST_P(LoadBackendTest, PhonePickerListsTheFirstDetail) {
    CreateDetail(QStringLiteral("a"));
    CreateDetail(QStringLiteral("b"));
    // Loaded in descending order, so the ascending list seen later shows that the picker sorts.
    Load(QStringLiteral("a"), {Rec(QStringLiteral("9160000007"), QStringLiteral("20260601100000"),
                                   QStringLiteral("CALL"), 10000),
                               Rec(QStringLiteral("9160000001"), QStringLiteral("20260601100000"),
                                   QStringLiteral("CALL"), 10000)});
    Load(QStringLiteral("b"), {Rec(QStringLiteral("9160000009"), QStringLiteral("20260601100000"),
                                   QStringLiteral("CALL"), 10000)});
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type) "
                       "values ('9160000001', '9160000001', 'Иванов', 'S')"));
    Base.SetConnectionString({QStringLiteral("a"), QStringLiteral("b")});
    TfrmPhonesInDetail dlg(nullptr, Context());
    QStringList seen;
    TestKit::FormAnswerer forms;
    // Reads number and alias from the picker's first two data columns, then rejects the dialog,
    // which is why QueryList returns false.
    forms.On<TfrmGridPicker>([&](QDialog &d) {
        auto &p = static_cast<TfrmGridPicker &>(d);
        for (int r = 1; r < Child<Platform::TAdvStringGrid>(p, "ASG")->RowCount(); ++r)
            seen << Child<Platform::TAdvStringGrid>(p, "ASG")->Cells(1, r) + QLatin1Char('|') +
                        Child<Platform::TAdvStringGrid>(p, "ASG")->Cells(2, r);
        return int(QDialog::Rejected);
    });
    QStringList list;
    EXPECT_FALSE(dlg.QueryList(list));
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("9160000001|Иванов"), QStringLiteral("9160000007|")}));
}

TEST_P(LoadBackendTest, RowTheServerRefusesEndsTheFileKeepingTheRowsBeforeIt) {
    // Skipping returns from the test here, so the code below can rely on a server.
    if (!IsServer())
        GTEST_SKIP() << "SQLite stores every text";
    // The server takes no NUL character in a text: that row fails when its batch is sent.
    CreateDetail(QStringLiteral("Сбой"));
    Base.SetConnectionString({QStringLiteral("Сбой")});
    TRecordReceiver rx(DM.ADOConnectionDetail, &Base);
    rx.ProcessMessages = [] {};
    rx.StartLoad();
    rx.BeginFile();
    // Built in full before loading, because the receiver is given a pointer to each record.
    QList<Korimo::Types::TCallRec> recs;
    // Rows 0 to 119 are good, row 120 carries the NUL character, and 29 more follow it.
    for (int i = 0; i < 150; ++i)
        recs << Rec(QStringLiteral("916000%1").arg(1000 + i), QStringLiteral("20260601100000"),
                    QStringLiteral("CALL"), 10000,
                    i == 120 ? QStringLiteral("a") + QChar(0) + QStringLiteral("b") : QString());
    bool raised = false;
    // The refusal shows up when rows are sent, so it may be raised by a later record's call or by
    // EndFile.
    try {
        for (const auto &r : recs)
            rx.OnLoadCallBack(&r, 50);
        rx.EndFile();
    } catch (const std::exception &) {
        raised = true;
        // If the error came while records were being delivered, the file is still open; ending it
        // commits the rows stored before the refused one.
        if (rx.InFile())
            rx.EndFile();
    }
    EXPECT_TRUE(raised);
    // An open transaction would block the next use of this connection.
    EXPECT_FALSE(DM.ADOConnectionDetail->InTransaction());
    // 120 rows are left, and the highest number is that of row 119: 1000 plus 119 after the prefix
    // gives 9160001119.
    EXPECT_EQ(Rows(DM.ADOConnectionDetail, QStringLiteral("select count(*), max(PhoneNum) from ") +
                                               Base.CurrentDetailTable()),
              QStringList{QStringLiteral("120|9160001119")});
}

namespace {

// The Far East reader, noting each file it is handed.
class TNotingFarEastLoader : public Korimo::Loaders::Megafon::DV_HTML::TLoader {
public:
    // The name is noted before the real reader runs, so a file on which the reader raises is
    // listed too.
    void LoadDetail(const QString &FileName) override {
        Files << FileName;
        TLoader::LoadDetail(FileName);
    }
    QStringList Files;
};

// One row of the bill's table. Day and cost are the parts that vary; a cost that is not a number
// is used to make the reader raise.
QString FarEastCall(const QString &day, const QString &cost) {
    return QStringLiteral("<tr><td>%1.07.2026 10:00:00</td><td>1</td><td>Хабаровск</td>"
                          "<td>84212000000</td><td>60</td><td>Секунда</td><td>%2</td></tr>")
        .arg(day, cost);
}

// The load window over the Far East reader, that reader chosen.
TfrmLoadDetails *FarEastWindow(const Korimo::Forms::TWindowContext &context,
                               const std::shared_ptr<TNotingFarEastLoader> &loader,
                               TfrmLoadDetails **self) {
    // The factory hands out the test's own reader, so the list of files can be read after the
    // load. The window keeps the pointer passed as self up to date and clears it when it is
    // destroyed.
    auto *w = new TfrmLoadDetails(nullptr, context, self,
                                  {{QStringLiteral("Мегафон"), [loader] { return loader; }}});
    w->show();
    // Readers are chosen by the full name, which is the group, a colon and the reader's own name.
    w->SelectLoaderByName(QStringLiteral("Мегафон: Дальний Восток"));
    return w;
}

// Loads the files through the window into a detail the catalogue creates.
void LoadIntoNewDetail(TfrmLoadDetails *w, TestKit::ScriptedDialogs &dialogs,
                       const QStringList &files, const QString &detail) {
    // Both answers are queued before the button is pressed: the files for the open dialog, then
    // the name for the new detail.
    dialogs.AnswerOpen(files);
    dialogs.AnswerInput(detail);
    TestKit::FormAnswerer forms;
    // The catalogue opens during the load; the handler creates the detail with the queued name and
    // then chooses it.
    forms.On<TfrmOpenDetailDialog>([](QDialog &d) {
        auto &dlg = static_cast<TfrmOpenDetailDialog &>(d);
        dlg.bnCreateClick();
        dlg.bnSelectClick();
        return dlg.result();
    });
    // The whole load runs inside this click, so the callers can check its outcome as soon as it
    // returns.
    Child<QPushButton>(w, "bnChooseAndLoad")->click();
}

} // namespace

// A reader that raises ends the whole load: the window reports "Ошибка загрузки.", the rows the
// first file delivered stay stored and the second file is never handed to the reader.
TEST_P(LoadBackendTest, RaisingReaderEndsTheLoadKeepingTheRowsStored) {
    TestKit::FixtureDir dir;
    const QString header = QStringLiteral("<td>Тел. 9141234567</td>");
    const QString first = dir.WriteText(QStringLiteral("first.html"),
                                        QStringList{QStringLiteral("<html>"), header,
                                                    FarEastCall(QStringLiteral("01"), "1.00"),
                                                    FarEastCall(QStringLiteral("02"), "2.00"),
                                                    FarEastCall(QStringLiteral("03"), "нет")}
                                            .join(QStringLiteral("\r\n")),
                                        Platform::TextEncoding::Utf8);
    // A valid file. If it were read, its call would appear as a third row below.
    const QString second = dir.WriteText(
        QStringLiteral("second.html"),
        QStringList{QStringLiteral("<html>"), header, FarEastCall(QStringLiteral("04"), "4.00")}
            .join(QStringLiteral("\r\n")),
        Platform::TextEncoding::Utf8);

    const auto loader = std::make_shared<TNotingFarEastLoader>();
    TfrmLoadDetails *self = nullptr;
    TfrmLoadDetails *w = FarEastWindow(Context(), loader, &self);
    LoadIntoNewDetail(w, dialogs, {first, second}, QStringLiteral("Восток"));

    EXPECT_EQ(loader->Files, QStringList{first});
    const QStringList texts = dialogs.MessageTexts();
    // One box for the whole failure; the checks that follow all look at its text.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Ошибка загрузки."))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("строка 5:"))) << texts[0].toStdString();
    // The reader's error about its file is a load-error box naming it, not an unexpected error.
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Неожиданная ошибка!")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Ошибка во время загрузки файла \"") + first))
        << texts[0].toStdString();
    EXPECT_FALSE(w->Processing());
    delete w;
    // Deleting the window cleared the pointer handed to it at creation.
    EXPECT_EQ(self, nullptr);

    Base.SetConnectionString({QStringLiteral("Восток")});
    // The two calls read before the error, in the order of the file and with their costs.
    EXPECT_EQ(Rows(DM.ADOConnectionDetail,
                   QStringLiteral("select PhoneNum, CallDateTime, Cost from %1 order by NN")
                       .arg(Base.CurrentDetailTable())),
              (QStringList{QStringLiteral("9141234567|20260701100000|1"),
                           QStringLiteral("9141234567|20260702100000|2")}));
}

namespace {

// The Rostelecom XML reader behind a list of the files it is handed.
class ListedXmlLoader : public Korimo::Loaders::TCustomLoader {
public:
    // Takes name, date and file filter from the inner reader, so the load window lists this
    // wrapper under the same name as the real one.
    ListedXmlLoader() {
        SetLoaderInfo(FInner.GetLoaderName(), FInner.GetReleaseDate(), QString(),
                      FInner.GetFileExt(), FInner.GetFileExtFilter());
    }
    void SetInitProperies(const bool *Processing,
                          Korimo::Types::TLoadCallBack LoadCallBack) override {
        // Both objects get the callback and the running flag. Without the second call the inner
        // reader, which does the reading, would have nowhere to deliver its records.
        TCustomLoader::SetInitProperies(Processing, LoadCallBack);
        FInner.SetInitProperies(Processing, LoadCallBack);
    }
    void LoadDetail(const QString &FileName) override {
        // Noted before the inner reader starts, so a file that ends in an error is counted.
        Calls << FileName;
        FInner.LoadDetail(FileName);
    }
    QStringList Calls;

private:
    Korimo::Loaders::Rostelecom::XML::TLoader FInner;
};

// Wraps the calls in the nesting of elements the reader expects; the calls are passed in as ready
// XML.
QString XmlBill(const QString &calls) {
    return QStringLiteral("<?xml version=\"1.0\"?><BILL><MDLBILL_ID><USER_ID><VENDORS>") + calls +
           QStringLiteral("</VENDORS></USER_ID></MDLBILL_ID></BILL>");
}

// Only the date varies, which is enough to make one call good and the next one unreadable.
QString XmlCall(const QString &talkdate) {
    return QStringLiteral("<MTRDATA Phonea=\"4951234567\" Codetown=\"495\" Phoneb=\"7654321\" "
                          "Talkdate=\"%1\" Realdlit=\"1\" Summ=\"2.5\"/>")
        .arg(talkdate);
}

} // namespace

// An error leaving the XML reader ends the whole load: the rows stored before it stay, the
// next file is never read.
TEST_P(LoadBackendTest, XmlReaderErrorEndsTheLoadKeepingTheStoredRows) {
    struct Case {
        const char *name;
        QString first;
        QStringList rows;
    };
    // The malformed file breaks off before any call, so just the row loaded beforehand stays. In
    // the second file the first call is good and is kept; the next has a one-digit day, 1.02.2013,
    // and raises.
    const QList<Case> cases = {
        {"malformed",
         QStringLiteral("<?xml version=\"1.0\"?><BILL><MDLBILL_ID>"),
         {QStringLiteral("9160000009|20200101000000")}},
        {"bad date after a call",
         XmlBill(XmlCall(QStringLiteral("01.02.2013 10:20:30")) +
                 XmlCall(QStringLiteral("1.02.2013 10:20:30"))),
         {QStringLiteral("9160000009|20200101000000"),
          QStringLiteral("4951234567|20130201102030")}},
    };
    for (const Case &c : cases) {
        const QString detail = QStringLiteral("Ростелеком ") + QString::fromLatin1(c.name);
        CreateDetail(detail);
        // Puts a row into the detail first, to show that a failed load leaves earlier data alone.
        Load(detail, {Rec(QStringLiteral("9160000009"), QStringLiteral("20200101000000"),
                          QStringLiteral("CALL"), 10000)});
        const QString first = Db->Dir() + QStringLiteral("/first.xml");
        const QString second = Db->Dir() + QStringLiteral("/second.xml");
        // The second file is valid in both cases. Its call of 2 February must not appear among the
        // rows.
        for (const auto &[file, text] :
             {std::pair{first, c.first},
              std::pair{second, XmlBill(XmlCall(QStringLiteral("02.02.2013 10:00:00")))}}) {
            // Declared inside the loop, so each file is closed and written out before the load
            // opens it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        }
        auto loader = std::make_shared<ListedXmlLoader>();
        TfrmLoadDetails *self = nullptr;
        auto *w =
            new TfrmLoadDetails(nullptr, Context(), &self,
                                {{QStringLiteral("Ростелеком"), [loader] { return loader; }}});
        w->show();
        w->SelectLoaderByName(QStringLiteral("Ростелеком: XML"));
        // The dialogs are shared by the rounds; what the previous case logged must not be taken
        // for this one's.
        dialogs.Clear();
        dialogs.AnswerOpen({first, second});
        dialogs.AnswerMessage(MsgResult::No); // add to the existing detail
        TestKit::FormAnswerer forms;
        // Finds the detail that already exists and chooses it. That raises the question about its
        // contents, to which the queued No means adding to it.
        forms.On<TfrmOpenDetailDialog>([&detail](QDialog &d) {
            auto &o = static_cast<TfrmOpenDetailDialog &>(d);
            for (int r = 1; r < Child<Platform::TAdvStringGrid>(o, "ASG")->RowCount(); ++r)
                if (Child<Platform::TAdvStringGrid>(o, "ASG")->Cells(1, r) == detail)
                    Child<Platform::TAdvStringGrid>(o, "ASG")->SetCurrentCell(1, r);
            o.bnSelectClick();
            return o.result();
        });
        Child<QPushButton>(w, "bnChooseAndLoad")->click();

        // The list ends with the first file: its error stopped the load before the second was
        // handed over.
        EXPECT_EQ(loader->Calls, QStringList{first}) << c.name;
        ASSERT_FALSE(dialogs.Log().isEmpty()) << c.name;
        EXPECT_TRUE(dialogs.Log().last().text.contains(QStringLiteral("Ошибка загрузки.")))
            << c.name << ": " << dialogs.Log().last().text.toStdString();
        EXPECT_FALSE(dialogs.Log().last().text.contains(QStringLiteral("Неожиданная ошибка!")))
            << c.name << ": " << dialogs.Log().last().text.toStdString();
        EXPECT_TRUE(dialogs.Log().last().text.contains(first)) << c.name;
        EXPECT_FALSE(w->Processing()) << c.name;
        // Here self still holds the window's own address, so this deletes the window created
        // above.
        delete self;
        Base.SetConnectionString({detail});
        EXPECT_EQ(Rows(DM.ADOConnectionDetail,
                       QStringLiteral("select PhoneNum, CallDateTime from %1 order by NN")
                           .arg(Base.CurrentDetailTable())),
                  c.rows)
            << c.name;
    }
}

// Sends each text through five columns at once and reads it back unchanged, with the cost as a
// marker that rows and cases still match.
TEST_P(LoadBackendTest, TextsOfAFileRoundTripExactly) {
    CreateDetail(QStringLiteral("Тексты"));
    struct Case {
        QString Text;
        QString Stored;
    };
    // Quotes, tabs, backslash pairs and mixed line ends must come back as typed. A character
    // beyond the basic plane survives as a pair, while half of such a pair is stored as the
    // replacement character. Null and empty strings are both stored as empty text.
    const QList<Case> cases = {
        {QStringLiteral("O'Brien \"Ltd\""), QStringLiteral("O'Brien \"Ltd\"")},
        {QStringLiteral("a\tb\\c\\N\\."), QStringLiteral("a\tb\\c\\N\\.")},
        {QStringLiteral("первая\r\nвторая\nтретья\r"),
         QStringLiteral("первая\r\nвторая\nтретья\r")},
        {QStringLiteral("Ёж \U0001F600 ёж"), QStringLiteral("Ёж \U0001F600 ёж")},
        {QStringLiteral("x") + QChar(0xD83D), QStringLiteral("x") + QChar(0xFFFD)},
        {QString(), QString()},
        {QStringLiteral(""), QString()},
    };
    QList<Korimo::Types::TCallRec> recs;
    for (int i = 0; i < cases.size(); ++i) {
        // The index is padded to two digits, which keeps the numbers at ten digits: 9160000100,
        // 9160000101 and so on.
        auto r =
            Rec(QStringLiteral("91600001%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("20260601100000"), QStringLiteral("CALL"), 10000 + i, cases[i].Text);
        r.CallType = r.Service = r.ZonePC = r.ZoneVTK = cases[i].Text;
        recs << r;
    }
    Load(QStringLiteral("Тексты"), recs);
    // Load left this detail as the current one, so its table can be read directly.
    Platform::TADOQuery q(DM.ADOConnectionDetail);
    q.SetSQL(QStringLiteral("select Abonent, CallType, Service, ZonePC, ZoneVTK, Cost from %1 "
                            "order by NN")
                 .arg(Base.CurrentDetailTable()));
    q.Open();
    // Case and row advance together, relying on the query's order by NN to return the rows in
    // loading order.
    for (int i = 0; i < cases.size(); ++i, q.Next()) {
        ASSERT_FALSE(q.Eof()) << i;
        for (int f = 0; f < 5; ++f) {
            // Even a null string is written as a value, so reading these columns never meets a
            // database null.
            EXPECT_FALSE(q.Fields(f).IsNull()) << i << ' ' << f;
            EXPECT_EQ(q.Fields(f).AsString(), cases[i].Stored) << i << ' ' << f;
        }
        EXPECT_EQ(q.Fields(5).AsCurrency(), Rtl::Currency::FromRaw(10000 + i)) << i;
    }
    EXPECT_TRUE(q.Eof());
}

TEST_P(LoadBackendTest, StoppedOrRefusedFileKeepsTheEarlierFileAndTheRowsBeforeIt) {
    // A second file ends after 24 rows: the reader stopped (the window then ends the file), or
    // the server refused its 25th row (no NUL in a server text) and the rest of its copy.
    struct Case {
        QString Detail;
        bool Refuse;
    };
    for (const Case &c :
         {Case{QStringLiteral("Остановка"), false}, Case{QStringLiteral("Отказ"), true}}) {
        // A file base stores any text, so the refusal can be provoked on a server only.
        if (c.Refuse && !IsServer())
            continue;
        CreateDetail(c.Detail);
        Base.SetConnectionString({c.Detail});
        TRecordReceiver rx(DM.ADOConnectionDetail, &Base);
        rx.ProcessMessages = [] {};
        rx.StartLoad();
        // The number carries the file and the row: file 2, row 23 gives 916 and 2000023. The
        // lowest and highest numbers therefore tell which rows were stored.
        const auto rec = [](int file, int i, bool bad) {
            return Rec(QStringLiteral("916%1").arg(file * 1000000 + i, 7, 10, QLatin1Char('0')),
                       QStringLiteral("20260601100000"), QStringLiteral("CALL"), 10000,
                       bad ? QStringLiteral("a") + QChar(0) : QString());
        };
        // The first file is ended normally, so its 30 rows are committed before the second one
        // begins.
        rx.BeginFile();
        for (int i = 0; i < 30; ++i) {
            const auto r = rec(1, i, false);
            rx.OnLoadCallBack(&r, 50);
        }
        rx.EndFile();
        QString error;
        rx.BeginFile();
        try {
            // When the reader merely stops, the loop ends after 24 records. In the refusing case
            // it goes up to 40, with the bad record at index 24 and 15 good ones after it.
            for (int i = 0; i < 40 && (c.Refuse || i < 24); ++i) {
                const auto r = rec(2, i, c.Refuse && i == 24);
                rx.OnLoadCallBack(&r, 50);
            }
            rx.EndFile();
        } catch (const Rtl::Exception &e) {
            error = e.Message();
            // After a refusal raised while records were coming in, the file is ended here, as the
            // load window would do.
            if (rx.InFile())
                rx.EndFile();
        }
        // Records are counted from 1 in the message, so index 24 is record 25. Without a refusal
        // the error stays empty and both sides are false.
        EXPECT_EQ(error.contains(QStringLiteral("запись 25: ")), c.Refuse) << error.toStdString();
        EXPECT_FALSE(DM.ADOConnectionDetail->InTransaction());
        // 30 rows of the first file and 24 of the second make 54, and the highest number belongs
        // to row 23 of file 2.
        EXPECT_EQ(Rows(DM.ADOConnectionDetail,
                       QStringLiteral("select count(*), min(PhoneNum), max(PhoneNum) from ") +
                           Base.CurrentDetailTable()),
                  QStringList{QStringLiteral("54|9161000000|9162000023")})
            << c.Detail.toStdString();
    }
}

TEST_P(LoadBackendTest, ClientTablesOfEveryDetailStayApart) {
    // Each detail reads its own amount due and bill number, also after the catalogue renames,
    // recreates or deletes a server detail.
    const QString may = QStringLiteral("Май"), june = QStringLiteral("Июнь");
    // Writes one amount due and one bill number into the client tables of the detail, which it
    // first makes the current one.
    const auto store = [&](const QString &detail, const QString &amount) {
        Base.SetConnectionString({detail});
        using Korimo::Storage::TCustomerTable;
        Korimo::Storage::TCustomerWriter due(*DM.ADOConnectionDetail, TCustomerTable::Customer_213);
        due.StoreCustomerField(QStringLiteral("К оплате"), amount);
        Korimo::Storage::TCustomerWriter bill(*DM.ADOConnectionDetail,
                                              TCustomerTable::Customer_151_152);
        bill.StoreCustomerField(QStringLiteral("Номер счета"), QStringLiteral("№") + amount);
    };
    // A dash stands for no stored amount, which is told apart from an empty one.
    const auto due = [&](const QString &detail) {
        Base.SetConnectionString({detail});
        return Korimo::Storage::Customer213Value(DM.ADOConnectionDetail, QStringLiteral("К оплате"))
            .value_or(QStringLiteral("-"));
    };
    // Returns all the bill numbers of the detail, so a row that strayed in from another detail
    // would show up.
    const auto bills = [&](const QString &detail) {
        Base.SetConnectionString({detail});
        Platform::TADOQuery q(DM.ADOConnectionDetail);
        Korimo::Storage::TCustomerWriter::SelectRows(
            q, Korimo::Storage::TCustomerTable::Customer_151_152, QStringLiteral("FieldValue"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    };
    CreateDetail(may);
    CreateDetail(june);
    store(may, QStringLiteral("100.5"));
    store(june, QStringLiteral("200"));
    // A second store for the same detail, made after June's. The amount read stays the first one,
    // 100.5, while the bill numbers of both are kept.
    store(may, QStringLiteral("300"));
    EXPECT_EQ(due(may), QStringLiteral("100.5"));
    EXPECT_EQ(due(june), QStringLiteral("200"));
    EXPECT_EQ(bills(may), (QStringList{QStringLiteral("№100.5"), QStringLiteral("№300")}));
    EXPECT_EQ(bills(june), QStringList{QStringLiteral("№200")});
    // The steps below work on server tables, which a base of files does not have.
    if (!IsServer())
        return;
    // The detail connection is closed before the registry connection renames, recreates or drops
    // tables, and opened again by the next read.
    DM.ADOConnectionDetail->Close();
    using Korimo::Storage::TServerDetails;
    const QString july = QStringLiteral("Июль");
    // The client rows must follow the new name: July now reads the amount stored for May.
    TServerDetails::Rename(*DM.ADOConnectionReestr, may, july);
    EXPECT_EQ(due(july), QStringLiteral("100.5"));
    // A new detail under the freed name starts without an amount and does not inherit the rows of
    // the renamed one.
    CreateDetail(may);
    EXPECT_EQ(due(may), QStringLiteral("-"));
    DM.ADOConnectionDetail->Close();
    // Recreating empties the client rows along with the calls.
    TServerDetails::Recreate(*DM.ADOConnectionReestr, july);
    EXPECT_EQ(due(july), QStringLiteral("-"));
    DM.ADOConnectionDetail->Close();
    // The same after a drop: a detail created again under the old name finds nothing left behind.
    TServerDetails::Drop(*DM.ADOConnectionReestr, june);
    CreateDetail(june);
    EXPECT_EQ(due(june), QStringLiteral("-"));
}

namespace {

// An MTS XML bill: the charges of two phones, then calls of three phones, `calls` in all, of
// both directions, in and out of roaming, with texts, traffic and SMS among them.
QByteArray MtsBill(int calls) {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Report>\n <rp>\n  <pss>\n";
    // The charges of two phones. The reader makes four records of each such block, which is where
    // the eight records beyond the calls come from in the test below.
    for (int p = 0; p < 2; ++p)
        xml += "   <ps m=\"791600000" + QByteArray::number(p) +
               "0\" t=\"180\" a=\"1180\"><sc s=\"Периодические услуги\" a=\"600\"/>"
               "<sc s=\"Прочее\" a=\"12,5\"/></ps>\n";
    xml += "  </pss>\n </rp>\n";
    // A new block with its own phone starts at every 1500th call and closes the one before it. At
    // least one call is needed, since the closing tag at the end is written in any case.
    for (int i = 0; i < calls; ++i) {
        if (i % 1500 == 0)
            xml += QByteArray(i ? " </ds>\n" : "") + " <ds n=\"7916123450" +
                   QByteArray::number(i / 1500) + "\">\n";
        // The remainders mix the kinds of call. Where both apply, as at call 77, traffic takes
        // precedence.
        const bool sms = i % 7 == 0, traffic = i % 11 == 0;
        // The offsets keep hours and minutes at two digits: hours run from 10 to 23, minutes from
        // 10 to 59. The arrow that marks every third call is escaped, because a bare angle bracket
        // is not allowed in an XML attribute.
        xml += "  <i d=\"0" + QByteArray::number(1 + i % 9) + ".08.2014\" t=\"" +
               QByteArray::number(10 + i % 14) + ":" + QByteArray::number(10 + i % 50) +
               ":07\" n=\"" + (i % 3 ? QByteArray() : QByteArray("&lt;--")) + "8495" +
               QByteArray::number(1000000 + i % 777) + "\" zp=\"" +
               (i % 5 ? QByteArray() : QByteArray("Тверь")) + "\" zv=\"" +
               (i % 4 ? QByteArray() : QByteArray("Москва")) + "\" s=\"" +
               (traffic ? "GPRS-Internet"
                : sms   ? "SMS исходящее"
                        : "Телеф.") +
               "\" c=\"" + QByteArray::number(i % 100) + "," + QByteArray::number(10 + i % 90) +
               "\" du=\"" +
               (traffic ? QByteArray::number(i % 50) + " KB"
                        : QByteArray::number(i % 60) + ":" + QByteArray::number(10 + i % 50)) +
               "\"/>\n";
    }
    return xml + " </ds>\n</Report>\n";
}

} // namespace

// A bill read by the MTS XML reader through the receiver, as the load window runs it: every
// record the reader gives is a row, in order and exactly as given, across the batches the rows
// are handed over in; the progress of the reader reaches the bar and the labels show the
// counts.
TEST_P(LoadBackendTest, EveryCallOfAnXmlBillIsARowAndItsProgressIsShown) {
    // This gives 4429 calls, in blocks of 1500, 1500 and 1429 for three phones.
    const int calls = 2 * 2048 + 333;
    TestKit::FixtureDir dir;
    const QString bill = dir.WriteBytes(QStringLiteral("bill.xml"), MtsBill(calls));
    bool processing = true;
    // What the reader gives.
    QList<Korimo::Types::TCallRec> given;
    {
        // A first pass without the receiver collects what the reader gives; the stored rows are
        // compared with it later.
        Korimo::Loaders::MTS::XML_SAX::TLoader loader;
        // The reader may call back without a record, to report progress alone, so the pointer is
        // tested before it is copied.
        loader.SetInitProperies(&processing, [&given](const Korimo::Types::TCallRec *r, int) {
            if (r)
                given << *r;
        });
        loader.LoadDetail(bill);
    }
    // All the calls and four records for each of the two charged phones.
    ASSERT_EQ(given.size(), calls + 2 * 4);

    const QString name = QStringLiteral("Счёт МТС");
    CreateDetail(name);
    Base.SetConnectionString({name});
    QProgressBar bar;
    QLabel percent, phone, callsLabel, cost;
    QList<int> shown;
    // The signal comes only when the value changes, so the list has no repeats and can be required
    // to rise strictly.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&shown](int v) { shown << v; });
    {
        TRecordReceiver rx(DM.ADOConnectionDetail, &Base);
        // The view takes its widgets in a fixed order: bar, percent, phone, calls, cost.
        rx.SetView({&bar, &percent, &phone, &callsLabel, &cost});
        rx.ProcessMessages = [] {};
        // A new reader for the second pass, so nothing carries over from the first.
        Korimo::Loaders::MTS::XML_SAX::TLoader loader;
        loader.SetInitProperies(&processing, [&rx](const Korimo::Types::TCallRec *r, int pc) {
            rx.OnLoadCallBack(r, pc);
        });
        rx.StartLoad();
        rx.BeginFile();
        loader.LoadDetail(bill);
        rx.EndFile();
        // Brings the labels up to the final counts before they are read below.
        rx.ShowFinalValues();
        // Rows include the charges, 4437 in all, whereas the call count leaves them out.
        EXPECT_EQ(rx.RowsAppended(), given.size());
        EXPECT_EQ(rx.TotalCallsCount(), calls);
        EXPECT_EQ(callsLabel.text(), TRecordReceiver::CountText(calls));
        EXPECT_EQ(cost.text(), TRecordReceiver::CostText(rx.TotalCost()));
        // Five phones: two from the charges and three from the calls. The number shown is the last
        // one read, without its leading 7.
        EXPECT_EQ(phone.text(), QStringLiteral("5: 9161234502"));
    }
    // The bar went up with the reader, to its end.
    ASSERT_GE(shown.size(), 5);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]) << i;
    EXPECT_EQ(shown.last(), 100);
    EXPECT_EQ(percent.text(), QStringLiteral("100%"));

    Platform::TADOQuery q(DM.ADOConnectionDetail);
    q.SetSQL(QStringLiteral("select PhoneNum, CallDateTime, Abonent, AbonentPrep, Duration, "
                            "Direction, CallType, Service, ServicePrep, SubService, ZonePC, "
                            "ZoneVTK, local_MG_roum, Cost from %1 order by NN")
                 .arg(Base.CurrentDetailTable()));
    q.Open();
    for (int i = 0; i < given.size(); ++i, q.Next()) {
        ASSERT_FALSE(q.Eof()) << i;
        const Korimo::Types::TCallRec &r = given[i];
        // The text fields in the order of the query. The column list below skips 4 and 13, the
        // duration and the cost, which are compared as numbers.
        const QStringList texts{r.PhoneNum,   r.CallDateTime, r.Abonent, r.AbonentPrep,
                                r.Direction,  r.CallType,     r.Service, r.ServicePrep,
                                r.SubService, r.ZonePC,       r.ZoneVTK, r.local_MG_roum};
        const int columns[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
        for (int t = 0; t < texts.size(); ++t)
            EXPECT_EQ(q.Fields(columns[t]).AsString(), texts[t]) << i << ' ' << columns[t];
        EXPECT_EQ(q.Fields(4).AsInt64(), qint64(r.Duration)) << i;
        EXPECT_EQ(q.Fields(13).AsCurrency(), r.Cost) << i;
    }
    // No row beyond those the reader gave.
    EXPECT_TRUE(q.Eof());
}

// A row the database refuses inside a file that still commits (here a second row of a time a
// unique index of the detail takes once): the counters hold the stored rows only, the refused
// row and those after it that were not stored leave them. Small files fail at the end of the
// file, the larger one while the reader goes on (SQLite writes its batches meanwhile).
TEST_P(LoadBackendTest, RefusedRowsLeaveTheCountersWithTheStoredRowsOnly) {
    struct Case {
        QString Detail;
        int Rows;
        int Refused; // the row, from 0, that repeats the first row's time
    };
    int index = 0;
    // The refused row comes late in a small file, right after the first row, and in the middle of
    // a file of 9000.
    for (const Case &c :
         {Case{QStringLiteral("Повтор"), 150, 120}, Case{QStringLiteral("Повтор в начале"), 40, 1},
          Case{QStringLiteral("Повтор большой"), 9000, 5000}}) {
        SCOPED_TRACE(c.Detail.toStdString());
        CreateDetail(c.Detail);
        Base.SetConnectionString({c.Detail});
        // The numbered name keeps the indexes apart when all the details are tables of one
        // database.
        DM.ADOConnectionDetail->Execute(
            QStringLiteral("create unique index tx_once_%1 on %2 (CallDateTime)")
                .arg(++index)
                .arg(Base.CurrentDetailTable()));
        TRecordReceiver rx(DM.ADOConnectionDetail, &Base);
        QLabel calls, cost;
        // The bar, percent and phone widgets are left null; the receiver is expected to do without
        // them.
        rx.SetView({nullptr, nullptr, nullptr, &calls, &cost});
        rx.ProcessMessages = [] {};
        rx.StartLoad();
        rx.BeginFile();
        const QDateTime first(QDate(2026, 6, 1), QTime(0, 0));
        int storedCalls = 0;
        Rtl::Currency storedCost;
        QString error;
        try {
            // The fee test comes first, so index 38, which fits both remainders, is a fee. Fees
            // add to the cost but not to the calls; totals add to neither.
            for (int i = 0; i < c.Rows; ++i) {
                // Calls, subscription fees (costed, no call) and totals (neither).
                const QString prep = i % 7 == 3    ? QStringLiteral("ABON_PLATA")
                                     : i % 11 == 5 ? QStringLiteral("TOTAL_PLATA")
                                                   : QStringLiteral("CALL");
                // Each row gets its own second. The refused one goes back to the time of row 0 and
                // so breaks the unique index.
                const QDateTime when = first.addSecs(i == c.Refused ? 0 : i);
                const auto r =
                    Rec(QStringLiteral("916%1").arg(i, 7, 10, QLatin1Char('0')),
                        when.toString(QStringLiteral("yyyyMMddHHmmss")), prep, 10000 + i);
                // Sums up by hand what the receiver should hold at the end: the rows before the
                // refused one and nothing after it.
                if (i < c.Refused) {
                    storedCalls += prep == QStringLiteral("CALL");
                    if (prep != QStringLiteral("TOTAL_PLATA"))
                        storedCost = storedCost + r.Cost;
                }
                rx.OnLoadCallBack(&r, 50);
            }
            rx.EndFile();
        } catch (const Rtl::Exception &e) {
            // The reader ends the file at the error, the window commits what it stored.
            error = e.Message();
            // Ending the file commits the stored rows and settles the counters.
            if (rx.InFile())
                rx.EndFile();
        }
        // The message counts from 1: for the refused index 120 it names record 121.
        EXPECT_TRUE(error.contains(QStringLiteral("запись %1: ").arg(c.Refused + 1)))
            << error.toStdString();
        EXPECT_FALSE(DM.ADOConnectionDetail->InTransaction());
        // The indexes before the refused row start at 0, so their number equals its index: 120
        // rows in the first case, a single one in the second.
        EXPECT_EQ(Rows(DM.ADOConnectionDetail,
                       QStringLiteral("select count(*) from ") + Base.CurrentDetailTable()),
                  QStringList{QString::number(c.Refused)});
        // Rows after the refused one may have been counted when they were delivered, so these
        // totals hold only if they were taken off again.
        EXPECT_EQ(rx.TotalCallsCount(), storedCalls);
        EXPECT_EQ(rx.TotalCost(), storedCost);
        EXPECT_EQ(calls.text(), TRecordReceiver::CountText(storedCalls));
        EXPECT_EQ(cost.text(), TRecordReceiver::CostText(storedCost));
    }
}

// A contract's number ("К:" and the contract) is no phone: cut to the column it keeps its
// letter; a phone number keeps its last ten digits.
TEST_P(LoadBackendTest, ContractNumberKeepsItsLetterWherePhonesKeepTheirLastDigits) {
    CreateDetail(QStringLiteral("Контракты"));
    // The contract has eleven characters and loses its last one: К:1004/2014 becomes К:1004/201.
    // The phone with its plus sign has twelve and loses the first two.
    Load(QStringLiteral("Контракты"),
         {Rec(QStringLiteral("К:1004/2014"), QStringLiteral("20260601100000"),
              QStringLiteral("CALL"), 10000),
          Rec(QStringLiteral("+79161234567"), QStringLiteral("20260601110000"),
              QStringLiteral("CALL"), 10000)});
    EXPECT_EQ(
        Rows(DM.ADOConnectionDetail,
             QStringLiteral("select PhoneNum from %1 order by NN").arg(Base.CurrentDetailTable())),
        (QStringList{QStringLiteral("К:1004/201"), QStringLiteral("9161234567")}));
}

// A file from which the reader delivers nothing and says nothing (an empty file, another
// operator's bill) is named in one box with the reader; a file with calls is not.
TEST_P(LoadBackendTest, FileThatDeliversNothingIsSaidOnce) {
    TestKit::FixtureDir dir;
    const QString empty =
        dir.WriteText(QStringLiteral("empty.html"), QString(), Platform::TextEncoding::Utf8);
    // A well-formed bill in another format: the HTML reader finds nothing in it and raises no
    // error.
    const QString other = dir.WriteText(QStringLiteral("other.xml"),
                                        XmlBill(XmlCall(QStringLiteral("01.07.2026 10:00:00"))),
                                        Platform::TextEncoding::Utf8);
    const QString good = dir.WriteText(QStringLiteral("good.html"),
                                       QStringList{QStringLiteral("<html>"),
                                                   QStringLiteral("<td>Тел. 9141234567</td>"),
                                                   FarEastCall(QStringLiteral("01"), "1.00")}
                                           .join(QStringLiteral("\r\n")),
                                       Platform::TextEncoding::Utf8);

    const auto loader = std::make_shared<TNotingFarEastLoader>();
    TfrmLoadDetails *self = nullptr;
    TfrmLoadDetails *w = FarEastWindow(Context(), loader, &self);
    // The good file stands between the two others, so a load that stopped at the first empty
    // result would never reach it.
    LoadIntoNewDetail(w, dialogs, {empty, good, other}, QStringLiteral("Пустые"));

    // A file without calls does not end the load, unlike one on which the reader raises.
    EXPECT_EQ(loader->Files, (QStringList{empty, good, other}));
    const QString reader = QStringLiteral("Мегафон: Дальний Восток");
    // One box per file without calls, in the order of the files; the good file has none.
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{TfrmLoadDetails::NothingFoundText(empty, reader),
                           TfrmLoadDetails::NothingFoundText(other, reader)}));
    // The text is given the full path but shows the file name alone.
    EXPECT_EQ(TfrmLoadDetails::NothingFoundText(empty, reader),
              QStringLiteral("В файле \"empty.html\" по формату \"Мегафон: Дальний Восток\" не "
                             "найдено ни одного вызова или начисления: возможно, выбран не тот "
                             "формат."));
    EXPECT_EQ(Child<QLabel>(w, "lblBaseCallsCount")->text(), QStringLiteral("1"));
    delete w;
}

// A load whose files leave nothing in the detail the catalogue created for it removes that
// detail again, storage and catalogue row, and says so in one box; the detail opened before
// the load is shown again.
TEST_P(LoadBackendTest, DetailALoadCreatedAndLeftEmptyIsRemoved) {
    TestKit::FixtureDir dir;
    const QString empty =
        dir.WriteText(QStringLiteral("empty.html"), QString(), Platform::TextEncoding::Utf8);
    CreateDetail(QStringLiteral("Прежняя"));
    // Leaves this detail open with one call, the state the window has to return to.
    Load(QStringLiteral("Прежняя"),
         {Rec(QStringLiteral("9160000009"), QStringLiteral("20200101000000"),
              QStringLiteral("CALL"), 10000)});
    const auto loader = std::make_shared<TNotingFarEastLoader>();
    TfrmLoadDetails *self = nullptr;
    TfrmLoadDetails *w = FarEastWindow(Context(), loader, &self);
    LoadIntoNewDetail(w, dialogs, {empty}, QStringLiteral("Пустая"));

    // First the file that gave nothing, then the removal of the detail, named as one made for this
    // load.
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{TfrmLoadDetails::NothingFoundText(
                               empty, QStringLiteral("Мегафон: Дальний Восток")),
                           QStringLiteral("В детализацию \"Пустая\" ничего не загружено: "
                                          "созданная для этой загрузки, она удалена.")}));
    EXPECT_FALSE(DetailExists(QStringLiteral("Пустая")));
    EXPECT_TRUE(DetailExists(QStringLiteral("Прежняя")));
    // The earlier detail is the current one again, and its single call is back in the window's
    // label.
    EXPECT_EQ(Base.CurrentDetailNames(), QStringList{QStringLiteral("Прежняя")});
    EXPECT_EQ(Child<QLabel>(w, "lblBaseCallsCount")->text(), QStringLiteral("1"));
    // No catalogue row may remain, or the dialog would have an entry for a detail without storage.
    for (const QString &row : Catalogue())
        EXPECT_FALSE(row.startsWith(QStringLiteral("Пустая|"))) << row.toStdString();
    delete w;
}
