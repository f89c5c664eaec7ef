// The windows a script shows: a plug-in asks for its options in a form (answered through the
// modal seam) and reads its bill through a file stream; click routines run while the form is
// shown.

#include "scripting/pascalplugin.h"
#include "shell/scriptforms.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Korimo::Forms::ScriptForms::SetModalAnswerer;
using Korimo::Loaders::Universal::PascalPlugin::TLoader;

namespace {

const QString kPlugins = QStringLiteral(TARVEXA_FIXTURES "/pascal/plugins/");

// Searches all nested children for an exact caption, read at the time of the call, so a button
// renamed by a script is found under its new text only. Returns null when there is none; callers
// that click the result directly rely on the button being there.
QPushButton *Button(QDialog &d, const QString &text) {
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Installs the script windows before each test and removes the modal answerer afterwards. The
// answerers capture locals of the test body by reference, so one that outlived its test would
// refer to dead variables.
struct ScriptFormsTest : testing::Test {
    ScriptFormsTest() { Korimo::Forms::ScriptForms::InstallScriptForms(); }
    ~ScriptFormsTest() override { SetModalAnswerer({}); }
    TestKit::DialogRecorder Dialogs;
    TestKit::RecordingReceiver Rx;
    TLoader Loader;
};

} // namespace

TEST_F(ScriptFormsTest, APluginAsksItsOptionsInAFormAndReadsItsBill) {
    Rx.Attach(Loader);
    QString caption;
    // Runs in place of the user when the script shows its form. It returns 0 and leaves the
    // outcome to the button it clicked. A lambda that returns a value cannot use the ASSERT
    // macros, so the checks are EXPECTs and each pointer is tested before use.
    SetModalAnswerer([&](QDialog &d) {
        caption = d.windowTitle();
        auto *kind = d.findChild<QComboBox *>();
        EXPECT_EQ(kind ? kind->count() : 0, 2);
        if (kind)
            kind->setCurrentIndex(1); // only calls
        if (auto *prefix = d.findChild<QCheckBox *>())
            prefix->setChecked(true);
        if (QPushButton *ok = Button(d, QStringLiteral("OK")))
            ok->click();
        return 0;
    });
    // Two files are involved: the open dialog is answered with the plug-in script, while
    // LoadDetail receives the bill that the script reads.
    Dialogs.AnswerOpenFiles({kPlugins + QStringLiteral("csvoption.txlp")});
    Loader.LoadDetail(kPlugins + QStringLiteral("csvoption.csv"));
    EXPECT_EQ(caption, QStringLiteral("Загрузка CSV"));
    EXPECT_TRUE(Dialogs.MessageTexts().isEmpty()) << Dialogs.MessageTexts().join(' ').toStdString();
    const QList<Korimo::Types::TCallRec> recs = Rx.Records();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_TRUE(TestKit::RecordText(recs[0]).contains(QStringLiteral("|CALL|")));
    EXPECT_EQ(recs[0].Duration, 60u);
    EXPECT_EQ(recs[1].Duration, 125u);
    EXPECT_EQ(recs[1].Cost.ToString(), QStringLiteral("3.25"));
    EXPECT_EQ(recs[1].CallDateTime, QStringLiteral("02.03.2024 11:00:00"));

    // Cancelled: nothing is read.
    Rx.Clear();
    SetModalAnswerer([&](QDialog &d) {
        Button(d, QStringLiteral("Отмена"))->click();
        return 0;
    });
    Dialogs.AnswerOpenFiles({kPlugins + QStringLiteral("csvoption.txlp")});
    Loader.LoadDetail(kPlugins + QStringLiteral("csvoption.csv"));
    EXPECT_TRUE(Rx.Records().isEmpty());
}

TEST_F(ScriptFormsTest, ClickRoutinesRunWhileTheFormIsShown) {
    QTemporaryDir dir;
    const QString plugin = dir.filePath(QStringLiteral("click.txlp"));
    QFile f(plugin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script shows its form twice. The first ShowModal must return mrOk for the message with
    // the edit and memo texts; the second must raise the click routine's exception at the
    // ShowModal call, inside the script's own try block. One handler is assigned with @ and one
    // without, so both spellings are covered.
    f.write(R"(
var F: TForm; E: TEdit; B, Bad: TButton; M: TMemo;
procedure Fill(Sender: TObject);
begin
  E.Text := 'clicked ' + (Sender as TButton).Caption;
  M.Lines.Add('line');
end;
procedure Fail(Sender: TObject);
begin
  raise Exception.Create('from a click');
end;
begin
  F := TForm.CreateNew(nil);
  E := TEdit.Create(F); E.Parent := F;
  M := TMemo.Create(F); M.Parent := F; M.Lines.Add('first');
  B := TButton.Create(F); B.Parent := F; B.Caption := 'Fill'; B.OnClick := @Fill;
  Bad := TButton.Create(F); Bad.Parent := F; Bad.Caption := 'Bad'; Bad.OnClick := Fail;
  if F.ShowModal = mrOk then ShowMessage(E.Text + '/' + M.Lines.CommaText);
  try
    F.ShowModal;
  except
    on X: Exception do ShowMessage(X.Message);
  end;
  F.Free;
end.)");
    // Closing flushes the script to disk before the loader opens it by name.
    f.close();
    int shown = 0;
    QString memo;
    SetModalAnswerer([&](QDialog &d) {
        // The counter tells the two showings apart: the first presses Fill, the second presses
        // Bad.
        if (++shown == 2) {
            Button(d, QStringLiteral("Bad"))->click();
            return 0;
        }
        Button(d, QStringLiteral("Fill"))->click();
        // Checked before the answerer returns, so the click routine must have run while the form
        // was still up and not after it closed.
        EXPECT_EQ(d.findChild<QLineEdit *>()->text(), QStringLiteral("clicked Fill"));
        return 1; // mrOk
    });
    Dialogs.AnswerOpenFiles({plugin});
    // The bill is never created, because this script does not read one; only its name is passed.
    Loader.LoadDetail(dir.filePath(QStringLiteral("bill.txt")));
    EXPECT_EQ(Dialogs.MessageTexts(), (QStringList{QStringLiteral("clicked Fill/first,line"),
                                                   QStringLiteral("from a click")}));
}

// The events of the controls run while the form is shown: OnKeyPress changes or drops the
// typed key, OnChange, OnDblClick, OnShow, OnClose (which may keep the form open) and a
// TTimer's OnTimer; a control may lie in a TScrollBox, a TImage is drawn on.
TEST_F(ScriptFormsTest, ControlEventsRunWhileTheFormIsShown) {
    Rx.Attach(Loader);
    bool keptOpen = false;
    int contentHeight = 0;
    SetModalAnswerer([&](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>();
        // Three keys are typed but only two changes are expected, with "Ab" as the text: the first
        // letter is turned into a capital and the digit is dropped before it reaches the edit.
        QTest::keyClicks(edit, QStringLiteral("a1b"));
        auto *list = d.findChild<QListWidget *>();
        // The list's mouse events arrive at its viewport, and visualItemRect gives coordinates of
        // that viewport, so the click is sent there.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(0)).center());
        if (auto *box = d.findChild<QScrollArea *>())
            contentHeight = box->widget()->height();
        // The timer renames the button.
        for (int i = 0; i < 1000 && !Button(d, QStringLiteral("Ticked")); ++i)
            QTest::qWait(5);
        QPushButton *ok = Button(d, QStringLiteral("Ticked"));
        EXPECT_TRUE(ok);
        // Leaves with a result of its own instead of clicking a null button, so a timer that never
        // fired fails the test without crashing it.
        if (!ok)
            return 2;
        ok->click(); // the first close is refused
        // Must be read between the two clicks: after the first the form is still visible and has
        // no result yet, after the second it is closed.
        keptOpen = d.isVisible() && d.result() == 0;
        ok->click();
        return 0;
    });
    Dialogs.AnswerOpenFiles({kPlugins + QStringLiteral("events.txlp")});
    Loader.LoadDetail(kPlugins + QStringLiteral("csvoption.csv"));
    EXPECT_TRUE(Dialogs.MessageTexts().isEmpty()) << Dialogs.MessageTexts().join(' ').toStdString();
    EXPECT_TRUE(keptOpen);
    EXPECT_GT(contentHeight, 150);
    const QList<Korimo::Types::TCallRec> recs = Rx.Records();
    ASSERT_EQ(recs.size(), 1);
    // The plug-in reports its event counters through the fields of a single record. closes=2
    // stands for the refused close and the accepted one.
    EXPECT_EQ(recs[0].PhoneNum, QStringLiteral("changes=2 keys=3 dbl=1 shows=1 closes=2 ticks=1"));
    EXPECT_EQ(recs[0].Abonent, QStringLiteral("Ab"));
    EXPECT_EQ(recs[0].Service, QStringLiteral("20x10 255"));
    EXPECT_EQ(recs[0].Direction, QStringLiteral("in scroll box"));
}

// An error of an event routine that runs outside a shown form (a text set by the script) is
// the script's run-time error where the script set the text.
TEST_F(ScriptFormsTest, AnEventErrorOutsideAFormIsTheScriptsError) {
    QTemporaryDir dir;
    const QString plugin = dir.filePath(QStringLiteral("change.txlp"));
    QFile f(plugin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The form is never shown, so no modal answerer is needed. Assigning E.Text runs Changed
    // within the assignment itself; its exception therefore lands in the surrounding try block,
    // and the message after the assignment is skipped.
    f.write(R"(var F: TForm; E: TEdit;
procedure Changed(Sender: TObject);
begin
  raise Exception.Create('from a change');
end;
begin
  F := TForm.Create(nil);
  E := TEdit.Create(F);
  E.OnChange := Changed;
  try
    E.Text := 'x';
    ShowMessage('not reached');
  except
    on X: Exception do ShowMessage('caught ' + X.Message);
  end;
  F.Free;
end.)");
    f.close();
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(dir.filePath(QStringLiteral("bill.txt")));
    EXPECT_EQ(Dialogs.MessageTexts(), QStringList{QStringLiteral("caught from a change")});
}
