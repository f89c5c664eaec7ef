// The raw text export of the chosen details: filters, masking and the file's bytes.

#include "load_kit.h"
#include "platform/os/shellopen.h"
#include "platform/regexpr/regexpr.h"
#include "shell/openprompt.h"
#include "shell/rawexport.h"
#include "storage/rawexport.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QUrl>
#include <gtest/gtest.h>

using Korimo::Forms::RawExport::TfrmExportDetailToTextFile;
using Korimo::Storage::TRawExport;
using Korimo::Storage::TRawExportOptions;
using Platform::MsgResult;

namespace {

// Yields an empty array when the file cannot be opened, so a missing export shows up as a byte
// mismatch against a fixture with content, not as an error raised here.
QByteArray RawexportReadBytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds one detail with three calls, so an unfiltered export has four lines: the header and the
// rows numbered 1 to 3. The tests pick details through SetConnectionString and then export either
// through the window or directly through Lines.
struct RawExportFixture : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;

    void SetUp() override {
        env.CreateDetail("Январь");
        // Direction and Service are fixed in the statement, so the seven bound values go to
        // PhoneNum, CallDateTime, Abonent, AbonentPrep, Duration, ServicePrep and Cost, in that
        // order.
        const QString sql =
            "insert into Detail (PhoneNum, CallDateTime, Abonent, AbonentPrep, Duration, "
            "Direction, Service, ServicePrep, Cost) values (?, ?, ?, ?, ?, 'O', 'Звонок', ?, ?)";
        const QString file = env.DetailFile("Январь");
        LoadKit::Env::Exec(
            file, sql,
            {"9161112233", "20180101100000", "4951234567", "84951234567", 60, "Исх", 1.5});
        LoadKit::Env::Exec(
            file, sql,
            {"9031112233", "20180102100000", "4957654321", "84957654321", 30, "Исх", 2.0});
        // This row has a subscriber number of three characters, too short to be masked, and a
        // ServicePrep text that repeats the phone number.
        LoadKit::Env::Exec(
            file, sql,
            {"9169998877", "20180103100000", "112", "112", 5, "Экстренный 9169998877", 0.0});
    }
    // gtest calls TearDown before the fixture's members are destroyed, so both connections are
    // closed while env still exists.
    void TearDown() override {
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
    // Skips the window and asks the storage layer for the lines. The tables come from env.Base, so
    // a test calls SetConnectionString before this.
    QStringList Lines(const TRawExportOptions &o) {
        return TRawExport::Lines(*env.DM->ADOConnectionDetail,
                                 env.Base->OneOrManyDetailTablesForSelect(), o);
    }
};

} // namespace

// The last four characters become four stars and the length stays the same: "12345" keeps "1", and
// ten digits keep their first six. "1234" sits on the boundary and passes unchanged.
TEST(RawExportMask, OnlyValuesLongerThanFourCharactersAreMasked) {
    const struct {
        const char *in, *out;
    } cases[] = {{"", ""},
                 {"112", "112"},
                 {"1234", "1234"},
                 {"12345", "1****"},
                 {"9161112233", "916111****"}};
    for (const auto &c : cases)
        EXPECT_EQ(TRawExport::MaskValue(c.in), c.out) << c.in;
}

TEST_F(RawExportFixture, WindowWritesTheFilteredMaskedFileByteForByte) {
    env.Base->SetConnectionString({"Январь"});
    TfrmExportDetailToTextFile w(env.Context());
    // "916" fits the first and third phone numbers and drops 9031112233. The anchored expression
    // fits the Abonent value of all three rows, so it removes nothing more.
    TestKit::Child<QLineEdit>(w, "edSotrud")->setText("916");
    TestKit::Child<QLineEdit>(w, "edAbon")->setText("^(495|112)");
    TestKit::Child<QCheckBox>(w, "cbSecurity")->setChecked(true);
    // A chosen name with another extension is written as ".txt".
    const QString chosen = env.Tmp.filePath("support.csv");
    // Answers are queued before the click in the order they are asked for: first the save dialog,
    // then the question about opening, where No keeps the desktop out of this test.
    dialogs.AnswerSave(chosen);
    dialogs.AnswerMessage(MsgResult::No);
    w.bnExportClick();
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log().at(0).fileName, "Январь.txt");
    EXPECT_EQ(dialogs.Log().at(0).filter, "*.txt|*.txt");
    EXPECT_EQ(dialogs.Log().at(1).text, "Отчет успешно сформирован. Открыть?");
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(RawexportReadBytes(env.Tmp.filePath("support.txt")),
              RawexportReadBytes(TARVEXA_FIXTURES "/shell/rawexport/filtered_masked.txt"));

    // An existing file is replaced only on Yes.
    dialogs.AnswerSave(chosen);
    dialogs.AnswerMessage(MsgResult::No);
    // With this filter gone a rewritten file would also hold the 9031112233 row, so unchanged
    // bytes prove that No left the old file alone.
    TestKit::Child<QLineEdit>(w, "edSotrud")->clear();
    w.bnExportClick();
    EXPECT_EQ(dialogs.Log().last().text, "Файл существует. Заменить?");
    EXPECT_EQ(RawexportReadBytes(env.Tmp.filePath("support.txt")),
              RawexportReadBytes(TARVEXA_FIXTURES "/shell/rawexport/filtered_masked.txt"));
}

// "Открыть?" answered Yes hands the file to the desktop; a desktop that cannot open it is told
// in a box naming the file, one that can shows nothing more.
TEST_F(RawExportFixture, YesToOpenSaysSoWhenTheDesktopCannotOpenTheFile) {
    env.Base->SetConnectionString({"Январь"});
    TfrmExportDetailToTextFile w(env.Context());
    const QString target = env.Tmp.filePath("support.txt");
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        // A file left by the previous round would bring up the replace question, which would use
        // up the Yes meant for opening.
        QFile::remove(target);
        QList<QUrl> asked;
        // The handler refers to asked and opens, which live for one round only, so the previous
        // handler is put back before the round ends.
        const auto previous = Platform::TShellOpen::SetHandler([&](const QUrl &u) {
            asked << u;
            return opens;
        });
        dialogs.Clear();
        dialogs.AnswerSave(target);
        dialogs.AnswerMessage(MsgResult::Yes);
        w.bnExportClick();
        Platform::TShellOpen::SetHandler(previous);
        EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(target)});
        QStringList texts{"Отчет успешно сформирован. Открыть?"};
        if (!opens)
            texts << Korimo::Forms::CannotOpenText(target);
        EXPECT_EQ(dialogs.MessageTexts(), texts);
        if (!opens) {
            EXPECT_TRUE(dialogs.Log().last().text.contains(target));
            EXPECT_EQ(dialogs.Log().last().icon, Platform::MsgIcon::Warning);
        }
    }
}

TEST_F(RawExportFixture, FiltersMatchAnywhereAndEmptyOnesTestNothing) {
    env.Base->SetConnectionString({"Январь"});
    EXPECT_EQ(Lines({}).size(), 4);
    TRawExportOptions o;
    // "111" occurs inside 9161112233 and 9031112233, which gives two rows plus the header.
    o.PhoneNumFilter = "111";
    EXPECT_EQ(Lines(o).size(), 3);
    o.PhoneNumFilter = "916.*?877";
    ASSERT_EQ(Lines(o).size(), 2);
    // The row keeps its number 3 although it is the only one left, so NN is not counted anew over
    // the filtered rows.
    EXPECT_TRUE(Lines(o).at(1).startsWith("3\t9169998877\t"));
    // With no matching row the result is still the header line, identical to the unfiltered one.
    o.PhoneNumFilter = "^000";
    EXPECT_EQ(Lines(o), QStringList({Lines({}).first()}));
    o.PhoneNumFilter = "(";
    EXPECT_THROW(Lines(o), Platform::ERegExpr);
}

TEST_F(RawExportFixture, SeveralDetailsPutTableNNFirst) {
    env.CreateDetail("Февраль");
    env.AddDetailRows("Февраль", {{"9161112233", "20180201100000", "SMS", "SMS", "0.5"}});
    env.Base->SetConnectionString({"Январь", "Февраль"});
    TRawExportOptions o;
    o.Mask = true;
    const QStringList lines = Lines(o);
    // One header, three rows of the first detail and one of the second. The last line starts with
    // "2\t1" because NN begins again at 1 in the second table, and its date stays readable
    // although masking is on.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.at(0).startsWith("TableNN\tNN\tPhoneNum\t"));
    EXPECT_TRUE(lines.at(4).startsWith("2\t1\t916111****\t20180201100000\t"));
}

TEST_F(RawExportFixture, InvalidExpressionWritesNothing) {
    env.Base->SetConnectionString({"Январь"});
    TfrmExportDetailToTextFile w(env.Context());
    // An unclosed bracket cannot be compiled. The error leaves the click routine, and not even an
    // empty file may remain under the chosen name.
    TestKit::Child<QLineEdit>(w, "edAbon")->setText("[");
    dialogs.AnswerSave(env.Tmp.filePath("bad.txt"));
    EXPECT_THROW(w.bnExportClick(), Platform::ERegExpr);
    EXPECT_FALSE(QFile::exists(env.Tmp.filePath("bad.txt")));
}
