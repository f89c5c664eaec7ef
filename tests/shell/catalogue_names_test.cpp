// Detail names in the catalogue: a name that merely holds "reestr" is a detail like any
// other, and a name too long for its files is refused before a file is made.

#include "load_kit.h"
#include "shell/detinfo.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using Korimo::Forms::OpenDetail::TfrmOpenDetailDialog;

namespace {

// Holds the catalogue dialog over an environment with one detail, "Лето". The dialog is kept by
// pointer so that a test can replace it with a new one over the same files.
struct NamesFixture : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmOpenDetailDialog> dlg;

    void SetUp() override {
        env.CreateDetail(QStringLiteral("Лето"));
        dlg = std::make_unique<TfrmOpenDetailDialog>(nullptr, env.Context());
    }
    void TearDown() override {
        // The dialog goes first, while the connections it was given through the context are still
        // open.
        dlg.reset();
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
    void Run(const std::function<void()> &steps) {
        TestKit::FormAnswerer forms;
        // Execute shows the dialog modally, so the steps have to run from inside this handler.
        // They click the buttons directly, and the dialog's own result is handed back when they
        // are done.
        forms.On<TfrmOpenDetailDialog>([&](QDialog &d) {
            steps();
            return d.result();
        });
        QStringList names;
        dlg->Execute(QStringLiteral("Выбор"), true, names);
    }
    QStringList Names() const {
        QStringList n;
        // Row 0 is the heading, so the names start at row 1.
        for (int r = 1; r < TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->RowCount(); ++r)
            n << TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, r);
        return n;
    }
};

} // namespace

TEST_F(NamesFixture, DetailsNamedWithReestrStayListed) {
    Run([&] {
        dialogs.AnswerInput(QStringLiteral("мой reestr"));
        dlg->bnCreateClick();
        TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->SetCurrentCell(1, 1);
        // Checks that the rename below hits the intended row. A failed ASSERT here leaves only the
        // lambda; the rest of the test still runs.
        ASSERT_EQ(TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->Cells(1, 1),
                  QStringLiteral("Лето"));
        dialogs.AnswerInput(QStringLiteral("Лето reestr"));
        dlg->bnRenameClick();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
            << dialogs.MessageTexts().join('\n').toStdString();
    });
    // A new dialog has to build its list from the catalogue, so the check does not rest on the
    // grid that the first dialog changed.
    dlg = std::make_unique<TfrmOpenDetailDialog>(nullptr, env.Context());
    Run([&] {
        EXPECT_EQ(Names(),
                  (QStringList{QStringLiteral("Лето reestr"), QStringLiteral("мой reestr")}));
    });
}

TEST_F(NamesFixture, NamesTooLongForTheirFilesAreRefusedBeforeAnyFile) {
    // The longest ending put after a name, ".sqlite.new.part-journal", takes 24 bytes, so 255 - 24
    // leaves 231 for the name.
    const int most = TfrmOpenDetailDialog::MaxNameBytes();
    EXPECT_EQ(most, 255 - int(QByteArray(".sqlite.new.part-journal").size()));
    struct Case {
        QString name;
        bool refused;
    };
    // The limit counts bytes, not letters: 115 Cyrillic letters take 230 and pass, 116 take 232
    // and are refused. Each case has a letter of its own, so a file left by one case cannot answer
    // the check of another.
    const QList<Case> cases = {
        {QString(most, QLatin1Char('a')), false},     {QString(most + 1, QLatin1Char('b')), true},
        {QString(most / 2, QChar(0x0436)), false}, // two bytes a letter
        {QString(most / 2 + 1, QChar(0x0437)), true}, {QString(300, QLatin1Char('c')), true},
    };
    Run([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.size());
            for (const bool rename : {false, true}) {
                // Emptied before each step so that the messages read afterwards belong to this
                // step alone. The answer is queued before the click because the click itself asks
                // for the name.
                dialogs.Clear();
                dialogs.AnswerInput(c.name);
                if (rename) {
                    TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")->SetCurrentCell(1, 1);
                    dlg->bnRenameClick();
                } else {
                    dlg->bnCreateClick();
                }
                const QStringList texts = dialogs.MessageTexts();
                // An accepted name is checked only when creating: by the time of the rename the
                // create step has already taken that name.
                if (c.refused) {
                    EXPECT_EQ(texts, QStringList{TfrmOpenDetailDialog::LongNameMessage()});
                    EXPECT_FALSE(QFileInfo::exists(env.DetailFile(c.name)));
                } else if (!rename) {
                    EXPECT_TRUE(texts.isEmpty()) << texts.join('\n').toStdString();
                    EXPECT_TRUE(QFileInfo::exists(env.DetailFile(c.name)));
                }
            }
        }
    });
    EXPECT_EQ(TfrmOpenDetailDialog::LongNameMessage(),
              QStringLiteral("Название детализации слишком длинное: в имени файла оно может "
                             "занимать не более 231 байт (примерно 115 русских букв)"));
}
