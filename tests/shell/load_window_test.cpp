// The load window driven with a fake reader over several files.

#include "core/txexception.h"
#include "load_kit.h"
#include "platform/dialogs/dialogs.h"
#include "scripting/pascalplugin.h"
#include "shell/detinfo.h"
#include "shell/loaddetails.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using Korimo::Forms::LoadDetails::TfrmLoadDetails;
using Korimo::Forms::OpenDetail::TfrmOpenDetailDialog;
using LoadKit::Rec;
using Platform::MsgResult;
using TestKit::Child;

namespace {

// Replaces the catalogue's modal loop for one test.
struct CatalogueScript {
    // The answer is given through the forms member, so the script has to be a named local that
    // lives until the click on the load button returns.
    explicit CatalogueScript(std::function<int(TfrmOpenDetailDialog &)> f) {
        forms.On<TfrmOpenDetailDialog>(std::move(f));
    }
    TestKit::FormAnswerer forms;
};

// The catalogue's answer that loads into its first detail.
int ChooseFirstDetail(TfrmOpenDetailDialog &d) {
    // bnSelectClick takes the detail of the current row, so the row is set first. What it leaves
    // in result() is handed back as the result of the modal dialog.
    Child<Platform::TAdvStringGrid>(d, "ASG")->SetCurrentCell(1, 1);
    d.bnSelectClick();
    return d.result();
}

// Holds one window with a fake reader in its first operator group. Tests queue the answers to the
// dialogs beforehand, because a click on the load button returns only when the whole load is over.
struct WindowFixture : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::shared_ptr<LoadKit::FakeLoader> fake = std::make_shared<LoadKit::FakeLoader>();
    // The opener's field, whose address the window receives. The window clears it when it is
    // destroyed, so it tells whether the window still exists; w does not.
    TfrmLoadDetails *self = nullptr;
    TfrmLoadDetails *w = nullptr;

    void SetUp() override {
        // A local copy for the lambda to capture. The window gets the same reader object that the
        // test scripts through fake, so changes made after the window is shown still take effect.
        auto loader = fake;
        w = new TfrmLoadDetails(nullptr, env.Context(), &self,
                                {{QStringLiteral("МТС"), [loader] { return loader; }}});
        w->show();
    }
    void TearDown() override {
        // Deletes through self and not w: a test may have closed the window already, in which case
        // self is null and the delete does nothing, while w would dangle. The window goes before
        // the connections it uses are closed.
        delete self;
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
    // The load button (a stop button during a load) and the list of the operator groups.
    QPushButton *LoadButton() const { return Child<QPushButton>(w, "bnChooseAndLoad"); }
    QListWidget *Operators() const { return Child<QListWidget>(w, "lbOperator"); }
    // Closes the window's connection to the detail before the file is read separately. Rows come
    // in the order they were stored.
    QStringList Detail(const QString &name, const QString &cols) {
        env.DM->ADOConnectionDetail->Close();
        return LoadKit::Env::Rows(env.DetailFile(name),
                                  QStringLiteral("select %1 from Detail order by NN").arg(cols));
    }
};

} // namespace

// Esc during a load presses the stop button: the same question, and the load stops.
TEST_F(WindowFixture, EscapeDuringALoadAsksAndStops) {
    const QString f1 = QStringLiteral("/bills/june.tst");
    for (int i = 0; i < 3; ++i)
        fake->Files[f1] << Rec(QStringLiteral("9160000003"),
                               QStringLiteral("2020060") + QString::number(i + 1) +
                                   QStringLiteral("100000"),
                               QStringLiteral("CALL"), 10000);
    // The answers are used in the order of the load: the files, the name of the new detail, then
    // the stop question.
    dialogs.AnswerOpen({f1});
    dialogs.AnswerInput(QStringLiteral("Осень"));
    dialogs.AnswerMessage(MsgResult::Yes);
    // bnCreateClick asks for the name, which the queued input answers, and bnSelectClick then
    // takes the new detail as the target of the load.
    CatalogueScript script([](TfrmOpenDetailDialog &d) {
        d.bnCreateClick();
        d.bnSelectClick();
        return d.result();
    });
    // Called by the fake reader in the middle of the load, which is the one moment a test can act
    // while the load button's click has not returned.
    fake->OnRecord = [&](int, int record) {
        if (record == 0) {
            // sendEvent delivers the key at once, so the question is asked and answered before the
            // reader goes on to its next record.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &esc);
        }
    };
    LoadButton()->click();
    EXPECT_EQ(
        dialogs.MessageTexts(),
        (QStringList{QStringLiteral("Остановить загрузку детализаций?"),
                     QStringLiteral("Загрузка остановлена на файле \"june.tst\" (1 из 1).\r\n"
                                    "В детализации \"Осень\" сохранено вызовов этой "
                                    "загрузки: 1. Детализация неполная: загружено не всё.")}));
    // The record during which the stop came is kept; the two after it are not.
    EXPECT_EQ(Detail(QStringLiteral("Осень"), QStringLiteral("PhoneNum")).size(), 1);
    EXPECT_FALSE(w->Processing());
}

TEST_F(WindowFixture, StopDuringSecondFileKeepsWhatWasDelivered) {
    const QString f1 = QStringLiteral("/bills/june.tst"), f2 = QStringLiteral("/bills/july.tst"),
                  f3 = QStringLiteral("/bills/august.tst");
    // Three rows but two calls: the ABON_PLATA line is a charge without a date. The phones with +7
    // must be stored as their last ten digits, and the abonent of 80 characters as 50.
    fake->Files[f1] = {
        Rec(QStringLiteral("+79160000001"), QStringLiteral("20200601100000"),
            QStringLiteral("CALL"), 15000, QString(80, QLatin1Char('7'))),
        Rec(QStringLiteral("+79160000001"), QString(), QStringLiteral("ABON_PLATA"), 3000000),
        Rec(QStringLiteral("9160000002"), QStringLiteral("20200615120000"), QStringLiteral("SMS"),
            20000)};
    for (int i = 0; i < 4; ++i)
        fake->Files[f2] << Rec(QStringLiteral("9160000003"),
                               QStringLiteral("2020070") + QString::number(i + 1) +
                                   QStringLiteral("100000"),
                               QStringLiteral("CALL"), 10000);
    fake->Files[f3] = {Rec(QStringLiteral("9160000004"), QStringLiteral("20200801100000"),
                           QStringLiteral("CALL"), 10000)};

    dialogs.AnswerOpen({f1, f2, f3});
    dialogs.AnswerInput(QStringLiteral("Лето"));
    dialogs.AnswerMessage(MsgResult::Yes);
    CatalogueScript script([](TfrmOpenDetailDialog &d) {
        d.bnCreateClick();
        d.bnSelectClick();
        return d.result();
    });
    // These two are filled inside the callback and checked after the load, when the click has
    // returned.
    bool closeRefused = false;
    int barAtStop = -1;
    // Acts at the second record of the second file. The attempt to close comes before the stop,
    // since it must be refused while the load is running; it asks nothing, as the list of messages
    // below shows.
    fake->OnRecord = [&](int file, int record) {
        if (file == 1 && record == 1) {
            closeRefused = !w->close();
            // Remembered just before the stop, to show later that the bar stays where it was and
            // does not run on to 100 while the remaining files are passed over.
            barAtStop = Child<QProgressBar>(w, "pbLoadProgress")->value();
            LoadButton()->click();
        }
    };
    LoadButton()->click();

    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(dialogs.Pending(), 0);
    // After the stop one box says what was kept.
    EXPECT_EQ(
        dialogs.MessageTexts(),
        (QStringList{QStringLiteral("Остановить загрузку детализаций?"),
                     QStringLiteral("Загрузка остановлена на файле \"july.tst\" (2 из 3).\r\n"
                                    "В детализации \"Лето\" сохранено вызовов этой "
                                    "загрузки: 4. Детализация неполная: загружено не всё.")}));
    // The third file is still handed to the reader, which returns at once.
    EXPECT_EQ(fake->Calls, (QStringList{f1, f2, f3}));
    // Five rows against the four calls named in the box: three of June, the charge included, and
    // the two of July that came before the stop took hold.
    EXPECT_EQ(
        Detail(QStringLiteral("Лето"), QStringLiteral("PhoneNum, length(Abonent), ServicePrep")),
        (QStringList{QStringLiteral("9160000001|50|CALL"),
                     QStringLiteral("9160000001|0|ABON_PLATA"), QStringLiteral("9160000002|0|SMS"),
                     QStringLiteral("9160000003|0|CALL"), QStringLiteral("9160000003|0|CALL")}));
    EXPECT_EQ(Child<QProgressBar>(w, "pbLoadProgress")->value(), barAtStop);
    EXPECT_NE(Child<QProgressBar>(w, "pbLoadProgress")->value(), 100);
    EXPECT_FALSE(w->Processing());
    // The button carries another meaning during a load, so its caption must be back for the next
    // one.
    EXPECT_EQ(LoadButton()->text(), QStringLiteral("Выбрать файлы детализаций и загрузить"));
    // The calls of this load. The two labels below it describe the whole detail; here the numbers
    // agree because the detail was created for this load.
    EXPECT_EQ(Child<QLabel>(w, "lblCallsCount")->text(), QStringLiteral("4"));
    EXPECT_EQ(Child<QLabel>(w, "lblBasePhonesCount")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QLabel>(w, "lblBaseCallsCount")->text(), QStringLiteral("4"));
    EXPECT_EQ(w->BaseCallsCount(), 4);
    EXPECT_EQ(Child<QLabel>(w, "lblFirstCall")->text(), QStringLiteral("01-06-2020 10:00:00"));
    // The second July record is the latest one stored. The file of August was not taken, so its
    // date must not appear here or in the catalogue.
    EXPECT_EQ(Child<QLabel>(w, "lblLastCall")->text(), QStringLiteral("02-07-2020 10:00:00"));
    EXPECT_TRUE(Child<QGroupBox>(w, "gbOpenDetail")->isEnabled());
    EXPECT_TRUE(Child<QGroupBox>(w, "gbSvodReport")->isEnabled());
    EXPECT_EQ(env.Catalogue(), QStringList{QStringLiteral("Лето|20200601|20200702|3|4|")});

    // After the load the window closes and clears the opener's field.
    EXPECT_TRUE(w->close());
    // Closing merely posts the deletion of the window. Sending the deferred deletes runs it now,
    // without an event loop, and after that the opener's field has to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(self, nullptr);
}

// Adding to a detail that already has a row: a failure in the reader must lose neither that row
// nor the records that came before the failure.
TEST_F(WindowFixture, ReaderErrorKeepsRowsAddedToExistingDetail) {
    env.CreateDetail(QStringLiteral("Старая"));
    env.AddDetailRows(QStringLiteral("Старая"),
                      {{"9160000009", "20200101000000", "x", "CALL", "1"}});
    const QString f = QStringLiteral("/bills/bad.tst");
    for (int i = 0; i < 4; ++i)
        fake->Files[f] << Rec(QStringLiteral("9160000001"),
                              QStringLiteral("2020020") + QString::number(i + 1) +
                                  QStringLiteral("000000"),
                              QStringLiteral("CALL"), 10000);
    // The reader throws after two of its four records, so 1 February and 2 February are stored and
    // the other two days are not.
    fake->ThrowAfter = 2;
    dialogs.AnswerOpen({f});
    dialogs.AnswerMessage(MsgResult::No); // "Добавить"
    CatalogueScript script(ChooseFirstDetail);
    LoadButton()->click();

    // Three dialogs: the choice of files, the question about the existing detail and the error
    // box. The indexes 1 and 2 below rest on this order, so the test stops here if the number
    // differs.
    ASSERT_EQ(dialogs.Log().size(), 3);
    EXPECT_EQ(dialogs.Log()[1].text,
              QStringLiteral("Детализация уже существует. Что сделать перед импортом?"));
    EXPECT_TRUE(dialogs.Log()[2].text.contains(QStringLiteral("Ошибка загрузки.")));
    EXPECT_TRUE(dialogs.Log()[2].text.contains(QStringLiteral("reader failure")));
    EXPECT_EQ(Detail(QStringLiteral("Старая"), QStringLiteral("CallDateTime")),
              (QStringList{QStringLiteral("20200101000000"), QStringLiteral("20200201000000"),
                           QStringLiteral("20200202000000")}));
    EXPECT_FALSE(w->Processing());
    EXPECT_TRUE(Child<QGroupBox>(w, "gbOpenDetail")->isEnabled());
}

// An error the reader raises about its file is a load-error box naming the file, its reason
// said once, with what the load kept; the next file is not read.
TEST_F(WindowFixture, ReaderErrorAboutItsFileIsALoadErrorBox) {
    env.CreateDetail(QStringLiteral("Старая"));
    env.AddDetailRows(QStringLiteral("Старая"),
                      {{"9160000009", "20200101000000", "x", "CALL", "1"}});
    const QString f = QStringLiteral("/bills/bad.tst"), next = QStringLiteral("/bills/next.tst");
    for (int i = 0; i < 4; ++i)
        fake->Files[f] << Rec(QStringLiteral("9160000001"),
                              QStringLiteral("2020020") + QString::number(i + 1) +
                                  QStringLiteral("000000"),
                              QStringLiteral("CALL"), 10000);
    // The second file is just as readable as the first, so its absence from Calls shows that the
    // load ended at the error and not that there was nothing to read.
    fake->Files[next] = fake->Files[f];
    fake->ThrowAfter = 2;
    // Replaces the reader's plain failure with an exception of the kind that wraps another.
    fake->Raise = [](const QString &file) {
        using Korimo::Classes::Exceptions::TxException;
        const TxException inner(
            QStringLiteral("Нераспознан формат детализации: Каждая строка вызова должна "
                           "содержать 15 или 28 или 29 полей!"),
            {QStringLiteral("{9AC7906E-7A6C-4C56-A002-F9648D5028D8}")});
        // The outer message already contains the inner text, and the inner exception is attached
        // as well. A box that printed the whole chain would give the reason twice.
        throw TxException::CreateFmt(
            QStringLiteral("Ошибка во время загрузки файла \"%s\".\r\nСообщение: %s"),
            {file, inner.Message()}, {QStringLiteral("{0B6F4C1E-2D3A-4B5C-9E8F-7A6B5C4D3E2F}")},
            &inner);
    };
    dialogs.AnswerOpen({f, next});
    dialogs.AnswerMessage(MsgResult::No); // "Добавить"
    CatalogueScript script(ChooseFirstDetail);
    LoadButton()->click();

    ASSERT_EQ(dialogs.Log().size(), 3);
    EXPECT_EQ(dialogs.Log()[2].icon, Platform::MsgIcon::Error);
    // The box joins three parts: the heading, the reader's message with the full path, and what
    // the load kept. Its 2 counts the calls of this load.
    EXPECT_EQ(dialogs.Log()[2].text,
              QStringLiteral("Ошибка загрузки.\r\nОшибка во время загрузки файла "
                             "\"/bills/bad.tst\".\r\nСообщение: Нераспознан формат детализации: "
                             "Каждая строка вызова должна содержать 15 или 28 или 29 полей!\r\n\r\n"
                             "В детализации \"Старая\" сохранено вызовов этой загрузки: 2. "
                             "Детализация неполная: загружено не всё."));
    EXPECT_EQ(fake->Calls, QStringList{f});
    EXPECT_EQ(Detail(QStringLiteral("Старая"), QStringLiteral("CallDateTime")).size(), 3);
    // The statistics of the detail are shown as after a stop.
    EXPECT_EQ(Child<QLabel>(w, "lblBaseCallsCount")->text(), QStringLiteral("3"));
    EXPECT_FALSE(w->Processing());
}

// A load that leaves nothing in the detail it created removes that detail again and says so;
// a detail created anew ("Создать заново") stays, empty, and the box says that.
TEST_F(WindowFixture, DetailThatReceivedNothingIsRemovedOrSaidEmpty) {
    // recreate chooses between a detail made for the load and an existing one emptied for it. This
    // decides whether the detail is removed at the end, and so the value of kept.
    struct Case {
        const char *name;
        bool recreate;
        bool readerBox; // the reader shows its error box; else it finds nothing
        QStringList texts;
        bool kept;
    };
    const QString f = QStringLiteral("/bills/wrong.tst");
    // Taken from the window's own function, so the wording of that box is not repeated here; the
    // test checks when the box appears.
    const QString nothing = TfrmLoadDetails::NothingFoundText(f, QStringLiteral("Тестовый формат"));
    const QString readerBox = QStringLiteral("Ошибка во время загрузки файла");
    const QList<Case> cases = {
        {"created, the reader's error",
         false,
         true,
         {readerBox, QStringLiteral("Файл \"wrong.tst\" загружен с ошибкой.\r\nВ детализацию "
                                    "\"Новая\" ничего не загружено: созданная для этой загрузки, "
                                    "она удалена.")},
         false},
        {"created, nothing found",
         false,
         false,
         {nothing, QStringLiteral("В детализацию \"Новая\" ничего не загружено: созданная для этой "
                                  "загрузки, она удалена.")},
         false},
        {"created anew, the reader's error",
         true,
         true,
         {readerBox, QStringLiteral("Файл \"wrong.tst\" загружен с ошибкой.\r\nВ детализацию "
                                    "\"Новая\" ничего не загружено: она создана заново перед "
                                    "загрузкой и остаётся пустой.")},
         true},
    };
    // The same window and environment serve the cases one after another, so each round clears the
    // dialogs and has to leave no detail with this name behind.
    for (const Case &c : cases) {
        dialogs.Clear();
        // A detail to be created anew needs a file with a row and an entry in the catalogue; the
        // entry puts it in the list from which the script selects row 1.
        if (c.recreate) {
            env.CreateDetail(QStringLiteral("Новая"));
            env.AddDetailRows(QStringLiteral("Новая"),
                              {{"9160000009", "20200101000000", "x", "CALL", "1"}});
            LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                               QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, "
                                              "PeriodEnd, PhonesCount, CallsCount) values "
                                              "('Новая', '20200101', '20200101', 1, 1)"));
        }
        // The fake reader gets no records for this file. In a case with readerBox it shows its
        // error box itself and returns normally, so the window has to learn of the error without
        // an exception.
        fake->OnFile = [&c, &readerBox](const QString &) {
            if (c.readerBox)
                Platform::Dialogs::Error(readerBox, QStringLiteral("Ошибка"));
        };
        dialogs.AnswerOpen({f});
        if (c.recreate)
            dialogs.AnswerMessage(MsgResult::Yes); // "Создать заново"
        else
            dialogs.AnswerInput(QStringLiteral("Новая"));
        // Selects the existing detail or creates a new one. The branch must match the answer
        // queued above: a created detail asks for a name, an existing one asks what to do before
        // the import.
        CatalogueScript script([&c](TfrmOpenDetailDialog &d) {
            if (c.recreate)
                Child<Platform::TAdvStringGrid>(d, "ASG")->SetCurrentCell(1, 1);
            else
                d.bnCreateClick();
            d.bnSelectClick();
            return d.result();
        });
        LoadButton()->click();

        // The texts are compared in order, so the reader's own message must come before the
        // window's summary of what became of the detail.
        QStringList texts = dialogs.MessageTexts();
        if (c.recreate)
            texts.removeFirst(); // the question before the import
        EXPECT_EQ(texts, c.texts) << c.name;
        // Closed before looking at the file, so an open connection does not influence what is
        // found on disk.
        env.DM->ADOConnectionDetail->Close();
        EXPECT_EQ(QFileInfo::exists(env.DetailFile(QStringLiteral("Новая"))), c.kept) << c.name;
        // The old row must be gone as well: the detail is there, but empty.
        if (c.kept) {
            EXPECT_TRUE(Detail(QStringLiteral("Новая"), QStringLiteral("PhoneNum")).isEmpty());
        }
        EXPECT_FALSE(w->Processing()) << c.name;
        EXPECT_EQ(LoadButton()->text(), QStringLiteral("Выбрать файлы детализаций и загрузить"));
        // Undoes what a kept detail leaves, the file and the catalogue entry, so that a case added
        // after this one finds the name free.
        if (c.kept) {
            env.DM->ADOConnectionReestr->Close();
            QFile::remove(env.DetailFile(QStringLiteral("Новая")));
            LoadKit::Env::Exec(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                               QStringLiteral("delete from reestr_DetInfo"));
        }
    }
}

// An empty list of files is the answer of a cancelled dialog. The load ends there: the reader is
// not called and no catalogue dialog needs an answer.
TEST_F(WindowFixture, CancelledFileDialogChangesNothing) {
    dialogs.AnswerOpen({});
    LoadButton()->click();
    EXPECT_EQ(Child<QLabel>(w, "reChoosedDetails")->text(),
              QStringLiteral("Детализации для анализа не выбраны."));
    // At least one of the two must be disabled, so the detail cannot be opened from here; it does
    // not matter which.
    EXPECT_FALSE(Child<QGroupBox>(w, "gbOpenDetail")->isEnabled() &&
                 Child<QWidget>(w, "plDetailInfo")->isEnabled());
    EXPECT_TRUE(fake->Calls.isEmpty());
}

// Calls the choice of files directly, without a load. One file is shown by its name, several by
// their number in the Russian form it requires: 3 детализации, 5 детализаций.
TEST_F(WindowFixture, ChosenFilesTextAndFileDialogRequest) {
    struct Case {
        int files;
        QString text;
    };
    const QList<Case> cases = {
        {1, QStringLiteral("Выбрана детализация: <font color=\"blue\">f0.tst</font>")},
        {3, QStringLiteral("Для анализа выбрано <font color=\"blue\">3 детализации</font>")},
        {5, QStringLiteral("Для анализа выбрано <font color=\"blue\">5 детализаций</font>")},
    };
    for (const Case &c : cases) {
        QStringList files;
        for (int i = 0; i < c.files; ++i)
            files << QStringLiteral("/in/dir/f%1.tst").arg(i);
        dialogs.AnswerOpen(files);
        QStringList chosen;
        ASSERT_TRUE(w->ChooseDetailFiles(chosen));
        EXPECT_EQ(chosen, files);
        EXPECT_EQ(Child<QLabel>(w, "reChoosedDetails")->text(), c.text);
        // The label is short, so the full paths go into the tooltip, one to a line.
        EXPECT_EQ(Child<QLabel>(w, "reChoosedDetails")->toolTip(), files.join('\n'));
        EXPECT_EQ(Child<QLabel>(w, "lblDetailsCount")->text(), QStringLiteral("0/%1").arg(c.files));
    }
    EXPECT_EQ(dialogs.Log().first().caption, QStringLiteral("Выбор детализации"));
    // The reader's own mask comes first and a mask for any file second, each given as both the
    // text and the pattern.
    EXPECT_EQ(dialogs.Log().first().filter, QStringLiteral("*.tst|*.tst|*.*|*.*"));
    EXPECT_TRUE(dialogs.Log().first().multiSelect);
}

TEST_F(WindowFixture, LoaderListsAndSelectionByName) {
    // The operator groups are listed even when they have no reader; the fixture supplies one for
    // the first group alone.
    EXPECT_EQ(Operators()->count(), 9);
    EXPECT_EQ(Operators()->currentRow(), 0);
    ASSERT_TRUE(w->SelectedLoader());
    EXPECT_EQ(w->SelectedLoader()->GetLoaderName(), QStringLiteral("Тестовый формат"));
    // An unknown name must leave the selection as it was, in both lists.
    w->SelectLoaderByName(QStringLiteral("Нет такого"));
    EXPECT_EQ(Operators()->currentRow(), 0);
    EXPECT_EQ(Child<QListWidget>(w, "lbDetType")->currentRow(), 0);
    EXPECT_TRUE(Child<QLabel>(w, "stUniversal1")->isHidden());

    // A group without readers lists none and cannot start a load; its own group can again.
    EXPECT_TRUE(LoadButton()->isEnabled());
    Operators()->setCurrentRow(1);
    EXPECT_EQ(Child<QListWidget>(w, "lbDetType")->count(), 0);
    EXPECT_FALSE(LoadButton()->isEnabled());
    // A click on a disabled button does nothing; the empty log confirms that not even the file
    // dialog was opened.
    LoadButton()->click();
    EXPECT_TRUE(dialogs.Log().isEmpty());
    Operators()->setCurrentRow(0);
    EXPECT_TRUE(LoadButton()->isEnabled());
}

// 3723000 ms is 3723 s, or 1 h 2 min 3 s, shown with hours; 62000 ms is under an hour and shown
// without. A full day is outside the range of the label, which then keeps its text.
TEST(LoadWindowTime, MillisecondsLabel) {
    struct Case {
        qint64 ms;
        QString text;
    };
    const QList<Case> cases = {{3723000, QStringLiteral("01:02:03")},
                               {62000, QStringLiteral("01:02")},
                               {0, QStringLiteral("00:00")},
                               {24LL * 3600000, QStringLiteral("unchanged")}};
    for (const Case &c : cases) {
        // Starts with a text that no time produces, so a label left alone can be told from one set
        // to zero.
        QLabel l(QStringLiteral("unchanged"));
        TfrmLoadDetails::FormatMillisecondsLabel(&l, c.ms);
        EXPECT_EQ(l.text(), c.text) << c.ms;
    }
}

TEST_F(WindowFixture, RemainingTimeMovesAtMostEveryTwoSeconds) {
    qint64 now = 0;
    // The window keeps a function that refers to the local now. The window outlives the test body,
    // so the clock has to be reset before the test ends.
    w->SetClock([&] { return now; });
    struct Step {
        qint64 tick;
        int position;
        QString spent, left;
    };
    // The time left is the remaining percent times the time per percent since the last estimate.
    // The third step counts from 3000 and 30: 6000 ms for 30 percent gives 40 * 6000 / 30 = 8000.
    // Had the second step moved that base, it would be 40 * 5000 / 20 = 10000, or 00:10. In the
    // fourth the bar gained nothing, so there is no rate to divide by and the estimate stays.
    const QList<Step> steps = {
        {3000, 30, QStringLiteral("00:03"), QStringLiteral("00:07")},  // 70 * 3000 / 30
        {4000, 40, QStringLiteral("00:04"), QStringLiteral("00:07")},  // only 1 s later: kept
        {9000, 60, QStringLiteral("00:09"), QStringLiteral("00:08")},  // 40 * 6000 / 30
        {12000, 60, QStringLiteral("00:12"), QStringLiteral("00:08")}, // the bar did not move
    };
    for (const Step &s : steps) {
        now = s.tick;
        Child<QProgressBar>(w, "pbLoadProgress")->setValue(s.position);
        // Called directly, so the labels follow the hand-set clock without waiting for real time
        // to pass.
        w->UpdateTimeLabels();
        EXPECT_EQ(Child<QLabel>(w, "lblTimerSpend")->text(), s.spent) << s.tick;
        EXPECT_EQ(Child<QLabel>(w, "lblTimerLeft")->text(), s.left) << s.tick;
    }
    w->SetClock({});
}

// Choosing the plug-in group shows its three texts in room kept for them: the lists stay where
// they were (a click meant for a reader does not land on its neighbour).
TEST_F(WindowFixture, ListsStayPutWhenThePluginGroupIsChosen) {
    // A fixed size and one round of events let the layout settle, so the positions noted below are
    // the final ones before the group changes.
    w->resize(1200, 760);
    QCoreApplication::processEvents();
    // Mapped to the window and not to the parent, so a shift of any container in between is
    // noticed too.
    const QPoint operators = Operators()->mapTo(w, QPoint());
    const QPoint readers = Child<QListWidget>(w, "lbDetType")->mapTo(w, QPoint());
    ASSERT_TRUE(Child<QLabel>(w, "stUniversal1")->isHidden());
    // The plug-in group is the last in the list. The assertion after it makes sure that the texts
    // really appeared; otherwise unchanged positions would prove nothing.
    Operators()->setCurrentRow(Operators()->count() - 1);
    ASSERT_FALSE(Child<QLabel>(w, "stUniversal1")->isHidden());
    QCoreApplication::processEvents();
    // Forces a layout still pending to be carried out, so a late move of the lists cannot escape
    // the comparison.
    w->layout()->activate();
    EXPECT_EQ(Operators()->mapTo(w, QPoint()), operators);
    EXPECT_EQ(Child<QListWidget>(w, "lbDetType")->mapTo(w, QPoint()), readers);
}

// A stop ends the load with nothing remaining: "Осталось" no longer shows the estimate.
TEST_F(WindowFixture, StopClearsTheRemainingTime) {
    qint64 now = 0;
    w->SetClock([&] { return now; });
    const QString f = QStringLiteral("/bills/long.tst");
    // The remainder keeps the day to one digit: the tenth record, i = 9, falls on day 1 again, and
    // the date stays fourteen characters long.
    for (int i = 0; i < 10; ++i)
        fake->Files[f] << Rec(QStringLiteral("9160000003"),
                              QStringLiteral("2020060") + QString::number(i % 9 + 1) +
                                  QStringLiteral("100000"),
                              QStringLiteral("CALL"), 10000);
    dialogs.AnswerOpen({f});
    dialogs.AnswerInput(QStringLiteral("Долгая"));
    dialogs.AnswerMessage(MsgResult::Yes);
    CatalogueScript script([](TfrmOpenDetailDialog &d) {
        d.bnCreateClick();
        d.bnSelectClick();
        return d.result();
    });
    QString leftBeforeStop;
    // Each record moves the clock by 3 s, more than the two seconds between estimates, so the
    // remaining time can be renewed before the third record stops the load.
    fake->OnRecord = [&](int, int record) {
        now += 3000;
        w->UpdateTimeLabels();
        if (record == 2) {
            leftBeforeStop = Child<QLabel>(w, "lblTimerLeft")->text();
            LoadButton()->click();
        }
    };
    LoadButton()->click();
    w->SetClock({});
    // Makes sure that an estimate was on show before the stop; without it the 00:00 below could be
    // the label's starting text.
    EXPECT_NE(leftBeforeStop, QStringLiteral("00:00"));
    EXPECT_FALSE(w->Processing());
    EXPECT_EQ(Child<QLabel>(w, "lblTimerLeft")->text(), QStringLiteral("00:00"));
    EXPECT_EQ(Detail(QStringLiteral("Долгая"), QStringLiteral("PhoneNum")).size(), 3);
}

// Cancelling the plug-in reader's own file dialog stops the load there: no plug-in is asked
// for the next file, the bar does not jump to 100 % and no box speaks of a wrong format.
TEST(LoadWindowPlugin, CancelledPluginDialogStopsTheLoad) {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    TfrmLoadDetails *self = nullptr;
    // A window with the real plug-in reader in place of the fake one, since the cancelled dialog
    // belongs to that reader.
    auto *w = new TfrmLoadDetails(
        nullptr, env.Context(), &self,
        {{QStringLiteral("Универсальный"),
          [] { return std::make_shared<Korimo::Loaders::Universal::PascalPlugin::TLoader>(); }}});
    w->show();
    w->SelectLoaderByName(QStringLiteral("Загрузка с помощью плагина"));
    ASSERT_TRUE(w->SelectedLoader());
    // The queue serves file dialogs in the order they open: this answer goes to the choice of
    // details, and the empty one further down to the plug-in's own dialog.
    dialogs.AnswerOpen({QStringLiteral("/bills/a.txt"), QStringLiteral("/bills/b.txt")});
    dialogs.AnswerInput(QStringLiteral("Плагин"));
    dialogs.AnswerOpen({}); // "Выбор плагина": cancelled
    CatalogueScript script([](TfrmOpenDetailDialog &d) {
        d.bnCreateClick();
        d.bnSelectClick();
        return d.result();
    });
    Child<QPushButton>(w, "bnChooseAndLoad")->click();
    // Each answer was used and, with four entries in the log, nothing more was asked: the files,
    // the name, the plug-in and one box. A dialog for b.txt would be a fifth.
    EXPECT_EQ(dialogs.Pending(), 0);
    ASSERT_EQ(dialogs.Log().size(), 4);
    EXPECT_EQ(dialogs.Log().at(2).caption, QStringLiteral("Выбор плагина"));
    // The detail made for the load received nothing: it is removed, and one box says so.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Загрузка остановлена на файле \"a.txt\" (1 из 2).\r\n"
                                         "В детализацию \"Плагин\" ничего не загружено: "
                                         "созданная для этой загрузки, она удалена.")});
    EXPECT_FALSE(QFileInfo::exists(env.DetailFile(QStringLiteral("Плагин"))));
    EXPECT_EQ(Child<QProgressBar>(w, "pbLoadProgress")->value(), 0);
    EXPECT_FALSE(w->Processing());
    EXPECT_EQ(Child<QPushButton>(w, "bnChooseAndLoad")->text(),
              QStringLiteral("Выбрать файлы детализаций и загрузить"));
    // The same order as in the fixture: the window first, then the connections it works with.
    delete self;
    env.DM->ADOConnectionDetail->Close();
    env.DM->ADOConnectionReestr->Close();
}
