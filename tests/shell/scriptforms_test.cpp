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
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Korimo::Forms::ScriptForms::SetModalAnswerer;
using Korimo::Loaders::Universal::PascalPlugin::TLoader;

namespace {

const QString kPlugins = QStringLiteral(TARVEXA_FIXTURES "/pascal/plugins/");

QPushButton *Button(QDialog &d, const QString &text) {
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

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
    f.close();
    int shown = 0;
    QString memo;
    SetModalAnswerer([&](QDialog &d) {
        if (++shown == 2) {
            Button(d, QStringLiteral("Bad"))->click();
            return 0;
        }
        Button(d, QStringLiteral("Fill"))->click();
        EXPECT_EQ(d.findChild<QLineEdit *>()->text(), QStringLiteral("clicked Fill"));
        return 1; // mrOk
    });
    Dialogs.AnswerOpenFiles({plugin});
    Loader.LoadDetail(dir.filePath(QStringLiteral("bill.txt")));
    EXPECT_EQ(Dialogs.MessageTexts(), (QStringList{QStringLiteral("clicked Fill/first,line"),
                                                   QStringLiteral("from a click")}));
}
