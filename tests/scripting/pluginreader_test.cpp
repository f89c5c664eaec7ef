/*
 * Runs small Pascal plug-ins through TLoader and checks the records, percents and dialogs that
 * come out. A typical test writes a plug-in and a bill into a temporary folder, attaches a
 * receiver, queues the plug-in's path as the answer to the open dialog and calls LoadDetail, which
 * compiles and runs the script on that bill. Attaching and queueing have to come before
 * LoadDetail, since the whole run happens inside that call. The receiver's Processing flag is
 * shared with the running script and is how a test plays the user's stop. Compile errors, run-time
 * errors and the script's own messages all arrive as message boxes, so their texts and positions
 * are what the tests compare.
 */
#include "core/callrec.h"
#include "platform/pascal/engine.h"
#include "scripting/pascalplugin.h"
#include "testkit/dialoganswerer.h"
#include "testkit/dialogrecorder.h"
#include "testkit/printers.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

using Korimo::Loaders::Universal::PascalPlugin::TLoader;

namespace {

// Plug-ins and detail files in a folder of their own.
class PluginReaderTest : public testing::Test {
protected:
    // Saves the text as UTF-8 and replaces an earlier file of that name, so a test may reuse one
    // name for several scripts. The file is closed when f goes out of scope, before the caller can
    // use the path. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    QString Write(const QString &name, const QString &text) {
        const QString path = Dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return path;
    }
    // Members are destroyed in reverse order: the loader goes first, while the receiver attached
    // to it still exists, and the folder goes last.
    QTemporaryDir Dir;
    TestKit::DialogRecorder Dialogs;
    TestKit::RecordingReceiver Rx;
    TLoader Loader;
};

TEST_F(PluginReaderTest, InformationTexts) {
    EXPECT_EQ(Loader.GetLoaderName(), QStringLiteral("Загрузка с помощью плагина"));
    EXPECT_EQ(Loader.GetReleaseDate(), QStringLiteral("11.07.2014"));
    EXPECT_EQ(Loader.GetLoaderRemarks(), QString());
    EXPECT_EQ(Loader.GetFileExt(), QStringLiteral("*.txt"));
    // The filter is a list of label and mask pairs separated by "|", here two pairs whose labels
    // repeat their masks.
    EXPECT_EQ(Loader.GetFileExtFilter(), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

TEST_F(PluginReaderTest, OneRecordAndItsPercent) {
    const QString plugin = Write(QStringLiteral("one.txlp"), QStringLiteral(R"(
var R: TCallRec;
begin
  R.PhoneNum := '9161234567'; R.ServicePrep := 'CALL'; R.Cost := 1.5; R.Duration := 61;
  LoadCallBack(R, 50);
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    ASSERT_EQ(Rx.Deliveries().size(), 1);
    EXPECT_EQ(Rx.Percents(), QList<int>{50});
    // A record's text is its 14 fields joined with "|", from PhoneNum to Cost. Duration is the
    // fifth, ServicePrep the ninth and Cost the last, so the empty places between them are fields
    // the script left unset.
    EXPECT_EQ(Rx.RecordTexts(), QStringList{QStringLiteral("9161234567||||61||||CALL|||||1.5")});
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
    EXPECT_EQ(Dialogs.AnsweredDialogs(), QStringList{QStringLiteral("open: Выбор плагина")});
}

// No answer is queued, so the open dialog counts as cancelled and is listed under OtherDialogs
// instead of AnsweredDialogs. The loader then keeps no detail file name either.
TEST_F(PluginReaderTest, PluginDialogCancelledEndsTheFileQuietly) {
    Rx.Attach(Loader);
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    EXPECT_TRUE(Rx.Deliveries().isEmpty());
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
    EXPECT_EQ(Dialogs.OtherDialogs(), QStringList{QStringLiteral("open: Выбор плагина")});
    EXPECT_TRUE(Loader.DetailFileName().isEmpty());
}

TEST_F(PluginReaderTest, StrToFloatDefReadsCommaDecimals) {
    // Comma and point both serve as the decimal sign, while a text with two commas, an empty one
    // or one with letters gives the default, here -1.
    struct Case {
        const char *text;
        double expected;
    } cases[] = {{"12,5", 12.5}, {"abc", -1},      {"12.5", 12.5},
                 {"", -1},       {"-0,25", -0.25}, {"1,2,3", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(TLoader::StrToFloatDef(QLatin1String(c.text), -1), c.expected) << c.text;
    // The same function as the script sees it, along with the string helpers: 12.5 + 100 gives the
    // cost 112.5. The phone is "ef" + "abc" + "" + "ab", because a negative count yields an empty
    // string and a count past the end yields the whole text.
    const QString plugin = Write(QStringLiteral("f.txlp"), QStringLiteral(R"(
var R: TCallRec;
begin
  R.Cost := StrToFloatDef('12,5', 0) + StrToFloatDef('abc', 100);
  R.PhoneNum := RightStr('abcdef', 2) + LeftStr('abcdef', 3) + RightStr('ab', -1) + LeftStr('ab', 9);
  LoadCallBack(R, 0);
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    EXPECT_EQ(Rx.RecordTexts(), QStringList{QStringLiteral("efabcab||||0|||||||||112.5")});
}

TEST_F(PluginReaderTest, EmptyCallRecClearsEveryField) {
    // Every field gets its own position as its value, so the first record also fixes the field
    // order of the text form. The second shows what clearing leaves: empty strings, and 0 for
    // Duration and Cost. The first record keeps its values although the script clears the same
    // variable afterwards.
    const QString plugin = Write(QStringLiteral("e.txlp"), QStringLiteral(R"(
var R: TCallRec;
begin
  R.PhoneNum := '1'; R.CallDateTime := '2'; R.Abonent := '3'; R.AbonentPrep := '4';
  R.Duration := 5; R.Direction := '6'; R.CallType := '7'; R.Service := '8'; R.ServicePrep := '9';
  R.SubService := '10'; R.ZonePC := '11'; R.ZoneVTK := '12'; R.local_MG_roum := '13'; R.Cost := 14;
  LoadCallBack(R, 1);
  EmptyCallRec(R);
  LoadCallBack(R, 2);
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    EXPECT_EQ(Rx.RecordTexts(), (QStringList{QStringLiteral("1|2|3|4|5|6|7|8|9|10|11|12|13|14"),
                                             QStringLiteral("||||0|||||||||0")}));
}

TEST_F(PluginReaderTest, CompileErrorShowsItsPositionAndTheNextFileAsksAgain) {
    const QString broken = Write(QStringLiteral("broken.txlp"),
                                 QStringLiteral("var i: Integer;\r\nbegin\r\n  i := ;\r\nend."));
    const QString good = Write(QStringLiteral("good.txlp"), QStringLiteral(R"(
var R: TCallRec;
begin
  R.PhoneNum := DetailFileName; LoadCallBack(R, 100);
end.)"));
    Rx.Attach(Loader);
    // One answer is used per file: the broken plug-in for the first, the good one for the second.
    // If the loader held on to the broken script, the second dialog would not appear.
    Dialogs.AnswerOpenFiles({broken, good});
    const QString first = Write(QStringLiteral("first.txt"), QString());
    const QString second = Write(QStringLiteral("second.txt"), QString());
    Loader.LoadDetail(first);
    EXPECT_TRUE(Rx.Deliveries().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    // Position 3:8 is the semicolon in "  i := ;", where an expression was expected.
    EXPECT_TRUE(Dialogs.Boxes()[0].text.startsWith(QStringLiteral("[Error] (3:8): ")))
        << Dialogs.Boxes()[0].text.toStdString();
    Loader.LoadDetail(second);
    EXPECT_EQ(Dialogs.AnsweredDialogs().size(), 2);
    ASSERT_EQ(Rx.Records().size(), 1);
    // DetailFileName in the script is the full path passed to LoadDetail, and it belongs to the
    // second file here.
    EXPECT_EQ(Rx.Records()[0].PhoneNum, second);
}

TEST_F(PluginReaderTest, CompilerHintsAndTheErrorShareOneBox) {
    const QString plugin = Write(QStringLiteral("w.txlp"), QStringLiteral(R"(
procedure Unused;
var never: Integer;
begin
end;
begin
  Undeclared := 1;
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    // The expected text is built from the engine's own messages, so the test fixes their order and
    // the CR LF between them without depending on the wording of the hints. The error has to come
    // last.
    QStringList expected;
    for (const auto &m : Loader.Script().messages())
        expected << m.toString();
    EXPECT_EQ(Dialogs.Boxes()[0].text, expected.join(QStringLiteral("\r\n")));
    EXPECT_TRUE(expected.last().startsWith(QStringLiteral("[Error] (7:3)")))
        << expected.last().toStdString();
}

TEST_F(PluginReaderTest, TwoFilesWithTheSamePluginEachSeeTheirOwnName) {
    const QString plugin = Write(QStringLiteral("name.txlp"), QStringLiteral(R"(
var R: TCallRec; L: TStringList;
begin
  L := TStringList.Create;
  L.LoadFromFile(DetailFileName);
  R.PhoneNum := L[0]; R.Abonent := DetailFileName;
  LoadCallBack(R, 100);
  L.Free;
end.)"));
    Rx.Attach(Loader);
    // The path is queued twice because the plug-in is asked for again for each file, even when the
    // choice is the same.
    Dialogs.AnswerOpenFiles({plugin, plugin});
    const QString a = Write(QStringLiteral("a.txt"), QStringLiteral("111\r\n"));
    const QString b = Write(QStringLiteral("b.txt"), QStringLiteral("222\r\n"));
    Loader.LoadDetail(a);
    Loader.LoadDetail(b);
    ASSERT_EQ(Rx.Records().size(), 2);
    // PhoneNum comes from the file's content and Abonent from its name, so a name left over from
    // the first file would show in either of them.
    EXPECT_EQ(Rx.Records()[0].PhoneNum + Rx.Records()[0].Abonent, QStringLiteral("111") + a);
    EXPECT_EQ(Rx.Records()[1].PhoneNum + Rx.Records()[1].Abonent, QStringLiteral("222") + b);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty())
        << Dialogs.MessageTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PluginReaderTest, ProcessingWithoutAFlagRaisesInTheScript) {
    const QString plugin =
        Write(QStringLiteral("p.txlp"),
              QStringLiteral("begin\r\n  if Processing then ShowMessage('go');\r\nend."));
    // The receiver is deliberately not attached here: without it the loader has no Processing
    // flag, and reading it in the script raises the error.
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    // The system's exception: its site GUID, CR LF, the text; then the position.
    ASSERT_EQ(Dialogs.MessageTexts().size(), 1);
    const QString text = Dialogs.MessageTexts()[0];
    // The position 2:3 is the start of the if statement, not column 6, where Processing itself
    // stands.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nНе установлен флаг Processing at 2:3")))
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QLatin1Char('{'))) << text.toStdString();
}

TEST_F(PluginReaderTest, RunTimeErrorKeepsTheRecordsBeforeIt) {
    const QString plugin =
        Write(QStringLiteral("r.txlp"), QStringLiteral(R"(var R: TCallRec; i: Integer;
begin
  for i := 1 to 3 do begin
    R.Duration := i; LoadCallBack(R, i);
  end;
  i := i div (i - i);
  LoadCallBack(R, 99);
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    EXPECT_EQ(Rx.Percents(), (QList<int>{1, 2, 3}));
    ASSERT_EQ(Dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(Dialogs.MessageTexts()[0].endsWith(QStringLiteral(" at 6:3")))
        << Dialogs.MessageTexts()[0].toStdString();
}

TEST_F(PluginReaderTest, StopEndsTheFileQuietlyAndSkipsTheRemainingFiles) {
    // The plug-in never asks for Processing: what it hands over after the stop is not
    // delivered, and the host ends it once it runs on past the bound.
    const QString plugin = Write(QStringLiteral("s.txlp"), QStringLiteral(R"(
var R: TCallRec; i: Integer;
begin
  for i := 1 to 1000000 do begin
    R.Duration := i;
    try LoadCallBack(R, 1); except end;
  end;
end.)"));
    Rx.Attach(Loader);
    // The stop comes with the third record. The empty except in the script swallows anything
    // LoadCallBack may raise after that, so such an exception cannot end the loop by itself.
    Rx.StopAfter(3);
    // Two answers are queued although one is used: had the second file asked for its plug-in,
    // AnsweredDialogs would count 2 below.
    Dialogs.AnswerOpenFiles({plugin, plugin});
    Loader.LoadDetail(Write(QStringLiteral("one.txt"), QString()));
    EXPECT_EQ(Rx.Records().size(), 3);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty())
        << Dialogs.MessageTexts().join(QLatin1Char('\n')).toStdString();
    // The next file of the same run is not asked for.
    Loader.LoadDetail(Write(QStringLiteral("two.txt"), QString()));
    EXPECT_EQ(Rx.Records().size(), 3);
    EXPECT_EQ(Dialogs.AnsweredDialogs().size(), 1);
    EXPECT_TRUE(Dialogs.OtherDialogs().isEmpty());
}

TEST_F(PluginReaderTest, StopEndsABusyLoopWithoutRecords) {
    const QString plugin =
        Write(QStringLiteral("busy.txlp"), QStringLiteral("begin while true do ; end."));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    int polls = 0;
    // The loop makes no call the host could answer, so the stop has to come through the engine's
    // own check. The 51st poll clears the flag and returns true in the same call.
    Loader.Script().setStopCheck([&] {
        if (++polls > 50)
            Rx.Processing = false;
        return !Rx.Processing;
    });
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    // Nothing else in the test clears the flag, so this shows that the engine really polled more
    // than 50 times during the run.
    EXPECT_FALSE(Rx.Processing);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

// The plug-in is the user's own program: it reads and writes files (here it copies its bill
// through streams), but has no routine that runs a command or opens a connection, and its
// includes come only from its own folder.
TEST_F(PluginReaderTest, APluginReadsAndWritesFilesButRunsNoCommand) {
    const QString other = Write(QStringLiteral("notes.txt"), QStringLiteral("noted\r\n"));
    const QString copy = Dir.filePath(QStringLiteral("copy.txt"));
    Write(QStringLiteral("helpers.inc"), QStringLiteral("procedure Note; begin end;"));
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("secret.inc")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("procedure Secret; begin end;");
    secret.close();
    // The two paths are filled in by one arg call, which replaces both markers in a single pass,
    // so a percent sign inside a path is not taken for a marker. CopyFrom with a count of 0 copies
    // the whole source stream. The finally block frees both streams, so the copy is complete when
    // the test reads it back.
    const QString plugin = Write(QStringLiteral("copy.txlp"), QStringLiteral(R"(
{$I helpers.inc}
var L: TStringList; F, G: TFileStream;
begin
  Note;
  L := TStringList.Create;
  L.LoadFromFile('%1');
  F := TFileStream.Create(DetailFileName, fmOpenRead);
  G := TFileStream.Create('%2', fmCreate);
  try
    G.CopyFrom(F, 0);
  finally
    F.Free; G.Free;
  end;
  ShowMessage(L[0]);
end.)")
                                                                  .arg(other, copy));
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QStringLiteral("x;1\r\n")));
    EXPECT_EQ(Dialogs.MessageTexts(), QStringList{QStringLiteral("noted")});
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("x;1\r\n"));

    // The last body includes a file that does exist, but through a relative path leading out of
    // the plug-in's folder.
    for (const QString &body :
         {QStringLiteral("Exec('rm -rf /');"),
          QStringLiteral("ShellExecute(0, 'open', 'x', '', '', 0);"),
          QStringLiteral("WinExec('calc', 0);"), QStringLiteral("CreateProcess('x');"),
          QStringLiteral("C := TIdTCPClient.Create(nil);"),
          QStringLiteral("{$I ") + QDir(Dir.path()).relativeFilePath(secret.fileName()) +
              QLatin1Char('}')}) {
        const QString bad = Write(QStringLiteral("x.txlp"),
                                  QStringLiteral("var C: TObject;\nbegin\n  %1\nend.").arg(body));
        // Without clearing, messages of the earlier rounds would still be counted in the size
        // check below.
        Dialogs.Clear();
        Dialogs.AnswerOpenFiles({bad});
        Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QStringLiteral("x\r\n")));
        ASSERT_EQ(Dialogs.MessageTexts().size(), 1) << body.toStdString();
        EXPECT_TRUE(Dialogs.MessageTexts()[0].startsWith(QStringLiteral("[Error] (3:")))
            << body.toStdString() << ": " << Dialogs.MessageTexts()[0].toStdString();
    }
}

// An endless loop without a call to the host: the window's events are processed meanwhile (a
// timer fires), the stop ends it, the script's finally block runs and the records delivered
// before the stop stay.
TEST_F(PluginReaderTest, StopEndsAnEndlessLoopAndKeepsTheRecordsBeforeIt) {
    const QString plugin = Write(QStringLiteral("endless.txlp"), QStringLiteral(R"(
var R: TCallRec; n: Integer;
begin
  R.ServicePrep := 'CALL';
  LoadCallBack(R, 10);
  LoadCallBack(R, 20);
  try
    while True do Inc(n);
  finally
    ShowMessage('cleaned up');
  end;
end.)"));
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({plugin});
    // Both timers belong to this thread, so they fire only if LoadDetail processes events while
    // the script loops. If it did not, the flag would not change and the loop would not end.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // The user presses stop in the load window while the loop runs.
    QTimer::singleShot(300, [&] { Rx.Processing = false; });
    QElapsedTimer t;
    t.start();
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    // The stop is due after about 300 ms; the wide bound leaves room for a slow machine.
    EXPECT_LT(t.elapsed(), 20000);
    // A 10 ms timer can fire some 30 times before the stop, so more than 3 ticks is a low bar that
    // still shows events were handled repeatedly.
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(Rx.Records().size(), 2);
    // The message from the finally block is the only box: the stop itself is not reported as an
    // error.
    EXPECT_EQ(Dialogs.MessageTexts(), QStringList{QStringLiteral("cleaned up")});
}

// A plug-in that tests Processing sees the stop and ends by itself: its own message shows and
// the records before the stop stay.
TEST_F(PluginReaderTest, AStoppedPluginSeesTheFlagAndEndsWithItsOwnMessage) {
    // Saved with a byte-order mark: the plug-in's texts are UTF-8.
    const QString plugin = Write(QStringLiteral("polite.txlp"), QChar(0xFEFF) + QStringLiteral(R"(
var R: TCallRec; L: TStringList; i: Integer;
begin
  L := TStringList.Create;
  try
    L.LoadFromFile(DetailFileName);
    for i := 0 to L.Count - 1 do begin
      if not Processing then begin
        ShowMessage('Загрузка прервана: ' + IntToStr(i) + ' из ' + IntToStr(L.Count));
        Exit;
      end;
      EmptyCallRec(R);
      R.PhoneNum := L[i];
      LoadCallBack(R, (i + 1) * 10);
    end;
  finally
    L.Free;
    ShowMessage('готово');
  end;
end.)"));
    // Ten lines of one phone each. The stop comes with the third record, so the pass with i = 3
    // finds Processing false and reports 3 of 10. Exit then still runs the finally block, which
    // gives the second message.
    QString bill;
    for (int i = 0; i < 10; ++i)
        bill += QStringLiteral("916000000%1\r\n").arg(i);
    Rx.Attach(Loader);
    Rx.StopAfter(3);
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), bill));
    EXPECT_EQ(Rx.Records().size(), 3);
    EXPECT_EQ(Dialogs.MessageTexts(), (QStringList{QStringLiteral("Загрузка прервана: 3 из 10"),
                                                   QStringLiteral("готово")}));
}

TEST_F(PluginReaderTest, UnreadablePluginFileReachesTheCaller) {
    Rx.Attach(Loader);
    Dialogs.AnswerOpenFiles({Dir.filePath(QStringLiteral("missing.txlp"))});
    // An unreadable plug-in file leaves LoadDetail as an exception, unlike compile and run-time
    // errors, which end in a box. Its type is left open here.
    EXPECT_ANY_THROW(Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString())));
}

TEST(PluginReaderHost, DialogsInputsAndMessagesGoThroughTheDialogService) {
    QTemporaryDir dir;
    const QString plugin = dir.filePath(QStringLiteral("host.txlp"));
    {
        // The inner block closes the file, and so writes it out, before the loader opens it.
        QFile f(plugin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"(
var s: string; d: double; n: integer; R: TCallRec;
begin
  s := 'old';
  if InputQueryStr('Cap', 'Prompt', s) then R.PhoneNum := s;
  d := 1.5;
  if InputQueryDbl('CapD', 'PromptD', d) then R.Cost := d;
  n := 7;
  if not InputQueryInt('CapI', 'PromptI', n) then R.Duration := n;
  ShowMessage(Format('%s %d %.2f', [s, n, d]) + ' ' + Application.Title);
  Application.ProcessMessages;
  CommonMethods.wait(1);
  LoadCallBack(R, 10);
end.)")
                    .toUtf8());
    }
    const QString bill = dir.filePath(QStringLiteral("bill.txt"));
    // The temporary QFile creates an empty bill and closes it at the end of the statement;
    // LoadDetail gets a file that exists.
    QFile(bill).open(QIODevice::WriteOnly);
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerOpen({plugin});
    // Answers are taken in the order they are queued. "2,5" becomes 2.5, while "x" is no integer,
    // so InputQueryInt returns False, n stays 7 and the script's "if not" branch puts it into
    // Duration.
    dialogs.AnswerInput(QStringLiteral("typed"));
    dialogs.AnswerInput(QStringLiteral("2,5"));
    dialogs.AnswerInput(QStringLiteral("x"));
    loader.LoadDetail(bill);

    using Kind = TestKit::ScriptedDialogs::Kind;
    const auto &log = dialogs.Log();
    // One plug-in dialog, three inputs and one message. The test ends here on another count, since
    // the entries are read by index below.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0].kind, Kind::OpenFiles);
    EXPECT_EQ(log[0].caption, QStringLiteral("Выбор плагина"));
    EXPECT_EQ(log[0].filter, QStringLiteral("*.txlp|*.txlp|*.*|*.*"));
    EXPECT_FALSE(log[0].multiSelect);
    const QStringList inputs[] = {
        {QStringLiteral("Cap"), QStringLiteral("Prompt"), QStringLiteral("old")},
        {QStringLiteral("CapD"), QStringLiteral("PromptD"), QStringLiteral("1.5")},
        {QStringLiteral("CapI"), QStringLiteral("PromptI"), QStringLiteral("7")}};
    // Entry 0 is the plug-in dialog, so input i is entry i + 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i + 1].kind, Kind::Input);
        EXPECT_EQ((QStringList{log[i + 1].caption, log[i + 1].text, log[i + 1].value}), inputs[i]);
    }
    EXPECT_EQ(log[4].kind, Kind::Message);
    EXPECT_EQ(log[4].text, QStringLiteral("typed 7 2.50 ") + Platform::Dialogs::ApplicationTitle());
    Korimo::Types::TCallRec expected;
    expected.Clear();
    expected.PhoneNum = QStringLiteral("typed");
    expected.Duration = 7;
    // Currency keeps four decimal places as a whole number, so the raw value 25000 is 2.5.
    expected.Cost = Rtl::Currency::FromRaw(25000);
    EXPECT_EQ(rx.RecordTexts(), QStringList{TestKit::RecordText(expected)});
}

TEST(PluginReaderHost, EngineLimitsEndARunawayPlugin) {
    QTemporaryDir dir;
    const QString bill = dir.filePath(QStringLiteral("bill.txt"));
    QFile(bill).open(QIODevice::WriteOnly);
    // Each script pairs with the start of its message. The first calls itself without an end; the
    // second doubles a two-letter string, which reaches a memory limit after a few dozen steps at
    // most.
    const char *scripts[][2] = {
        {"procedure P; begin P; end; begin P; end.", "Recursion too deep"},
        {"var s: string; begin s := 'ab'; while true do s := s + s; end.", "Out of script memory"},
    };
    for (const auto &c : scripts) {
        const QString plugin = dir.filePath(QStringLiteral("limit.txlp"));
        QFile f(plugin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c[0]);
        // f is still in scope when LoadDetail reads the plug-in, so it has to be closed by hand
        // for the text to reach the disk.
        f.close();
        // A new loader, receiver and recorder for each script keep the first failure from
        // affecting the second.
        TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        TestKit::DialogRecorder dialogs;
        dialogs.AnswerOpenFiles({plugin});
        loader.LoadDetail(bill);
        ASSERT_EQ(dialogs.MessageTexts().size(), 1) << c[0];
        EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(QLatin1String(c[1])))
            << dialogs.MessageTexts()[0].toStdString();
    }
}

} // namespace

// Without the windows' side (a headless run) a plug-in that makes a form compiles and fails
// when it runs, saying why.
TEST_F(PluginReaderTest, AFormInAHeadlessRunIsAClearRunTimeError) {
    // The raw string's first line is empty, so 4:3 is the TForm.Create statement: the script fails
    // there and does not get as far as ShowModal.
    const QString plugin = Write(QStringLiteral("form.txlp"), QStringLiteral(R"(
var F: TForm;
begin
  F := TForm.Create(nil);
  F.ShowModal;
end.)"));
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(Write(QStringLiteral("bill.txt"), QString()));
    EXPECT_EQ(Dialogs.MessageTexts(),
              QStringList{QStringLiteral(
                  "Forms are not available in this run: the script cannot show a window at 4:3")});
}
