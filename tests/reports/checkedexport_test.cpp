/*
 * Runs the batch export dialog, which writes one Excel workbook per checked phone, and checks the
 * file names, the dialog's state and the messages shown. The fixture supplies three phones and
 * builds the dialog; a test loads them with Execute, sets the folder, and calls
 * bnStartStopExportClick, which runs the batch before returning. Hooks passed to the constructor
 * let a test act in the middle of that call, to stop the batch or close another window. Results
 * are read back from a temporary folder, the labels and the scripted dialogs. The summaries must
 * be built before the entries are made, because each entry carries a pointer to one.
 */
#include "phonedetail_kit.h"

#include "core/settings.h"
#include "core/txexception.h"
#include "platform/excel/excelreader.h"
#include "platform/ini/memini.h"
#include "reports/checkedexport.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Forms::Helpers::ExportCheckedPhones::TFileNames;
using Korimo::Forms::Helpers::ExportCheckedPhones::TfrmExportCheckedPhones;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;

namespace {

QStringList Files(const QString &dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

class TCheckedExportTest : public TPhoneDetailTest {
protected:
    // The order matters: hooks count detail windows from 1 in this order, and the tests of
    // interrupted batches expect the files of the leading phones. The second phone has no alias,
    // so its file is its bare number under every scheme; the first has a slash that cannot stay in
    // a file name.
    QList<TfrmExportCheckedPhones::TEntry> Entries() {
        return {{QString::fromLatin1(PhoneA), QStringLiteral("Иванов/Петров"),
                 SvodOf(QString::fromLatin1(PhoneA))},
                {QString::fromLatin1(PhoneB), QString(), SvodOf(QString::fromLatin1(PhoneB))},
                {QString::fromLatin1(Quoted), QStringLiteral("Сидоров"),
                 SvodOf(QString::fromLatin1(Quoted))}};
    }
    std::unique_ptr<TfrmExportCheckedPhones>
    NewBatch(Korimo::Forms::PhoneDetail::TPhoneDetailServices services = {},
             TfrmExportCheckedPhones::TDetailWindowSeen onDetailWindow = {}) {
        auto b = std::make_unique<TfrmExportCheckedPhones>(Context(), nullptr, std::move(services),
                                                           std::move(onDetailWindow), 0);
        // The unique_ptr owns the dialog. If Qt also deleted it on close, it would be destroyed
        // twice.
        b->setAttribute(Qt::WA_DeleteOnClose, false);
        return b;
    }
    QTemporaryDir Out;
};

} // namespace

// A missing alias drops the separator too, leaving just the number. Slash, colon and quote each
// become one underscore while blanks stay, so Отдел/Склад: "A" gives Отдел_Склад_ _A_.
TEST(CheckedExportNames, EachSchemeAndAMissingAlias) {
    const QString p = QStringLiteral("9161111111");
    const struct {
        TFileNames scheme;
        const char *alias;
        const char *name;
    } cases[] = {
        {TFileNames::Phone, "Иванов", "9161111111.xlsx"},
        {TFileNames::Alias, "Иванов", "Иванов.xlsx"},
        {TFileNames::PhoneAlias, "Иванов", "9161111111 - Иванов.xlsx"},
        {TFileNames::AliasPhone, "Иванов", "Иванов - 9161111111.xlsx"},
        {TFileNames::AliasPhone, "", "9161111111.xlsx"},
        {TFileNames::Alias, "", "9161111111.xlsx"},
        {TFileNames::Alias, "Отдел/Склад: \"A\"", "Отдел_Склад_ _A_.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmExportCheckedPhones::FileNameFor(c.scheme, p, QString::fromUtf8(c.alias)),
                  QString::fromUtf8(c.name))
            << c.name;
}

TEST_P(TCheckedExportTest, ThreePhonesWriteThreeWorkbooksUnderEachScheme) {
    MakeDetail(StandardCalls());
    BuildSvods();
    const struct {
        const char *button;
        QStringList files;
    } schemes[] = {
        {"rbPhone", {"916'0000.xlsx", "9161111111.xlsx", "9162222222.xlsx"}},
        {"rbAlias", {"9162222222.xlsx", "Иванов_Петров.xlsx", "Сидоров.xlsx"}},
        {"rbPhoneAlias",
         {"916'0000 - Сидоров.xlsx", "9161111111 - Иванов_Петров.xlsx", "9162222222.xlsx"}},
        {"rbAliasPhone",
         {"9162222222.xlsx", "Иванов_Петров - 9161111111.xlsx", "Сидоров - 916'0000.xlsx"}},
    };
    int k = 0;
    for (const auto &s : schemes) {
        // A folder per scheme, 1 to 4. 9162222222.xlsx is expected under each scheme, so in a
        // shared folder a file left by an earlier pass would hide one that was not written.
        const QString dir = Out.filePath(QString::number(++k));
        ASSERT_TRUE(QDir().mkpath(dir));
        auto b = NewBatch();
        b->Execute(Entries(), QString(), QString(), false);
        EXPECT_EQ(TestKit::Child<QLabel>(b, "lblPhonesCount")->text(), QStringLiteral("3"));
        TestKit::Child<QRadioButton>(b, s.button)->setChecked(true);
        // The files must still land in dir itself, while the text is remembered exactly as typed,
        // as the end of this test checks.
        TestKit::Child<QLineEdit>(b, "edPath")
            ->setText(dir + QStringLiteral("  ")); // no final separator, trailing blanks
        // Must exist before the click, because the closing message appears during it. A new one
        // per pass keeps the expected log to a single message.
        TestKit::ScriptedDialogs dialogs;
        b->bnStartStopExportClick();
        QStringList want = s.files;
        want.sort();
        EXPECT_EQ(Files(dir), want) << k;
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Экспорт детализаций в Excel завершен")});
        // Position/total, then phone and alias; the label keeps the last phone after the batch
        // ends.
        EXPECT_EQ(TestKit::Child<QLabel>(b, "lblCurrentCount")->text(),
                  QStringLiteral("3/3: 916'0000: Сидоров"));
        EXPECT_FALSE(b->ProcessRunning());
        EXPECT_EQ(TestKit::Child<QPushButton>(b, "bnStartStopExport")->text(),
                  QStringLiteral("Экспортировать детализации"));
    }
    // Each workbook is the phone's call-detail workbook.
    Platform::TExcelReader r(Out.filePath(QStringLiteral("1/9161111111.xlsx")));
    EXPECT_EQ(r.SheetCount(), 17);
    // The scheme and folder are offered again.
    auto again = NewBatch();
    // Execute is not called here, so the constructor alone restores the choices. They are those of
    // the last pass: the fourth scheme and folder 4 with its blanks.
    EXPECT_TRUE(TestKit::Child<QRadioButton>(again, "rbAliasPhone")->isChecked());
    EXPECT_EQ(TestKit::Child<QLineEdit>(again, "edPath")->text(),
              Out.filePath(QStringLiteral("4")) + QStringLiteral("  "));
}

TEST_P(TCheckedExportTest, AStopDuringTheThirdBuildKeepsTheTwoWorkbooksWritten) {
    MakeDetail(StandardCalls());
    BuildSvods();
    TfrmExportCheckedPhones *batch = nullptr;
    int window = 0;
    Korimo::Forms::PhoneDetail::TPhoneDetailServices services;
    // Captures by reference, so batch must be set before the export starts, and both locals must
    // outlive the dialog that holds this hook.
    services.Progress = [&](const Korimo::Classes::Common::TProgressStart &s) {
        // The user presses "Остановить" while the third report is being built.
        if (window == 3) {
            EXPECT_EQ(TestKit::Child<QPushButton>(batch, "bnStartStopExport")->text(),
                      QStringLiteral("Остановить"));
            // Re-enters the handler whose outer call is still exporting; while a batch runs, the
            // same button means stop.
            batch->bnStartStopExportClick();
        }
        return std::unique_ptr<Korimo::Classes::Common::IProgress>(
            std::make_unique<Korimo::Classes::Common::TSilentProgress>(s.VarStop));
    };
    auto b = NewBatch(services, [&window](TfrmPhoneDetail &, int index) { window = index; });
    b->Execute(Entries(), QString(), QString(), false);
    TestKit::Child<QLineEdit>(b, "edPath")->setText(Out.path());
    batch = b.get();
    TestKit::ScriptedDialogs dialogs;
    b->bnStartStopExportClick();
    EXPECT_EQ(Files(Out.path()), (QStringList{"9161111111.xlsx", "9162222222.xlsx"}));
    // A stopped batch ends with the same message as a full one and throws nothing.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Экспорт детализаций в Excel завершен")});
    EXPECT_TRUE(TestKit::Child<QPushButton>(b, "bnStartStopExport")->isEnabled());
    EXPECT_EQ(TestKit::Child<QPushButton>(b, "bnStartStopExport")->text(),
              QStringLiteral("Экспортировать детализации"));
}

TEST_P(TCheckedExportTest, ClosingTheSummaryWindowDuringABatchStopsItFirst) {
    MakeDetail(StandardCalls());
    BuildSvods();
    QWidget svod;
    // Shown first, since a widget that was never shown would pass the final visibility check
    // anyway.
    svod.show();
    bool refused = false;
    auto b = std::make_unique<TfrmExportCheckedPhones>(
        Context(), &svod, Korimo::Forms::PhoneDetail::TPhoneDetailServices{},
        [&](TfrmPhoneDetail &, int index) {
            if (index == 2)
                refused = !svod.close(); // the summaries must outlive the batch
        },
        0);
    b->setAttribute(Qt::WA_DeleteOnClose, false);
    b->Execute(Entries(), QString(), QString(), false);
    TestKit::Child<QLineEdit>(b, "edPath")->setText(Out.path());
    TestKit::ScriptedDialogs dialogs;
    b->bnStartStopExportClick();
    EXPECT_TRUE(refused);
    EXPECT_EQ(Files(Out.path()), QStringList{"9161111111.xlsx"});
    EXPECT_FALSE(b->ProcessRunning());
    // The window closes after the batch through the event loop, so pending events must run before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(svod.isVisible()); // closed once the batch was over
}

TEST_P(TCheckedExportTest, FolderChecksAndAPhoneWithoutSummary) {
    MakeDetail(StandardCalls());
    BuildSvods();
    auto b = NewBatch();
    QList<TfrmExportCheckedPhones::TEntry> entries = Entries();
    // A null summary in the middle shows what happens to the phones on either side of it.
    entries[1].Svod = nullptr;
    b->Execute(entries, QString(), QString(), false);
    {
        // Both folder checks end the click with a message and no exception, before any phone is
        // exported.
        TestKit::ScriptedDialogs dialogs;
        TestKit::Child<QLineEdit>(b, "edPath")->clear();
        b->bnStartStopExportClick();
        TestKit::Child<QLineEdit>(b, "edPath")->setText(Out.filePath(QStringLiteral("нет")));
        b->bnStartStopExportClick();
        EXPECT_EQ(dialogs.MessageTexts(),
                  (QStringList{QStringLiteral("Выберите папку для сохранения детализаций!"),
                               QStringLiteral("Папка \"") + Out.filePath(QStringLiteral("нет")) +
                                   QStringLiteral("\" не существует!")}));
        EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Не выбран путь"));
        EXPECT_EQ(dialogs.Log().at(1).caption, QStringLiteral("Нет папки"));
    }
    TestKit::Child<QLineEdit>(b, "edPath")->setText(Out.path());
    TestKit::ScriptedDialogs dialogs;
    // Unlike the folder checks, a missing summary leaves the click as an exception.
    try {
        b->bnStartStopExportClick();
        ADD_FAILURE() << "no error";
    } catch (const Korimo::Classes::Exceptions::TxException &e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Ошибка при массовом экспорте детализаций в Excel")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("{F55DBC2C-9CD9-4C60-A6F7-6EC6B3E3BF66}")))
            << e.Message().toStdString();
    }
    // The first workbook stays, and the third phone is not attempted after the failure.
    EXPECT_EQ(Files(Out.path()), QStringList{"9161111111.xlsx"});
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    // The running state must be cleared even when an exception ends the batch.
    EXPECT_FALSE(b->ProcessRunning());
}

// Client 175 names each workbook itself; a phone without calls in the period exports its empty
// pages under a name without dates, and the batch goes on with the next phone.
TEST_P(TCheckedExportTest, AnEmptyClientReportExportsAndTheBatchGoesOn) {
    Korimo::Classes::Common::TSettings client;
    client.ClientNumber = 175;
    // Applied before the reports and the dialog are created, so they work under this client
    // number.
    client.Apply();
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *empty = SvodOf(QString::fromLatin1(PhoneB));
    ASSERT_TRUE(empty);
    empty->DateBegin = QString();
    empty->DateEnd = QString();
    auto b = NewBatch();
    // The second phone has no calls from the 7th on.
    b->Execute(Entries(), QStringLiteral("20260507"), QStringLiteral("20260510"), false);
    TestKit::Child<QLineEdit>(b, "edPath")->setText(Out.path());
    TestKit::ScriptedDialogs dialogs;
    // The entry aliases play no part in these names: the first file says Иванов, not
    // Иванов/Петров. Its dates start on 04.05 although the export starts on 07.05, so they are not
    // simply the requested period.
    b->bnStartStopExportClick();
    // Phones in no directory are named by their numbers.
    EXPECT_EQ(Files(Out.path()),
              (QStringList{"916'0000 - 07.05.2026-07.05.2026.xlsx", "9162222222.xlsx",
                           "Иванов - 04.05.2026-10.05.2026.xlsx"}));
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Экспорт детализаций в Excel завершен")});
    Platform::TExcelReader r(Out.filePath(QStringLiteral("9162222222.xlsx")));
    EXPECT_EQ(r.SheetNames().mid(0, 4), (QStringList{"ДАТА и ВРЕМЯ", "По абонентам 2", "По 7 дней",
                                                     "Информация о телефоне"}));
    // The sheet is present but ends at row 1, with no call rows below.
    EXPECT_EQ(r.ReadSheet(QStringLiteral("ДАТА и ВРЕМЯ")).LastRow, 1);
}

// Cases written with TEST_P run only once their suite is instantiated; the plain TEST above does
// not depend on this.
TARVEXA_BACKENDS(TCheckedExportTest);
