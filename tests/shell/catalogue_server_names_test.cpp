// Detail names of a server's catalogue: a name longer than the server's table names is
// refused in the catalogue's own box before a table is made, and only details are listed.

#include "shell/detinfo.h"
#include "storage/serverdetails.h"
#include "testkit/basebackend.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <gtest/gtest.h>

using Korimo::Classes::TBase;
using Korimo::Forms::OpenDetail::TfrmOpenDetailDialog;

namespace {

// The catalogue dialog over a server base whose registry starts empty. Context fills in only the
// base and the data module.
class ServerCatalogueTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override { SetUpBase(TLocalBase::EmptyReestr); }
    Korimo::Forms::TWindowContext Context() {
        Korimo::Forms::TWindowContext c;
        c.Base = &Base;
        c.DM = &DM;
        return c;
    }
    // Skips heading row 0, so position i in the returned list is grid row i + 1. The row
    // selections in the test rely on this.
    QStringList Listed(TfrmOpenDetailDialog &dlg) const {
        QStringList n;
        auto *grid = TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG");
        for (int r = 1; r < grid->RowCount(); ++r)
            n << grid->Cells(1, r);
        return n;
    }
    TestKit::ScriptedDialogs dialogs;
};
// Only the PostgreSQL backend is run, since the limit under test is that of a server's table
// names.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerCatalogueTest,
                         ::testing::Values(TestKit::TBackend::PostgreSQL), TestKit::BackendName);

} // namespace

TEST_P(ServerCatalogueTest, NamesTooLongForTheServerAreRefusedInTheirOwnBox) {
    Korimo::Storage::TServerDetails::Create(*DM.ADOConnectionReestr, QStringLiteral("Июнь"));
    // A plain table beside the detail, made without TServerDetails, to show that the list does not
    // simply repeat the tables of the database.
    DM.ADOConnectionReestr->Execute(QStringLiteral("create table mine (a integer)"));
    struct Case {
        QString name;
        bool refused;
    };
    // With the limit of 63 bytes, 31 Cyrillic letters (62 bytes) pass and 32 (64 bytes) are
    // refused.
    const int most = TBase::MaxServerNameBytes;
    const QList<Case> cases = {
        {QString(most, QLatin1Char('a')), false},     {QString(most + 1, QLatin1Char('b')), true},
        {QString(most / 2, QChar(0x0436)), false}, // two bytes a letter
        {QString(most / 2 + 1, QChar(0x0437)), true}, {QString(100, QLatin1Char('c')), true},
    };
    TfrmOpenDetailDialog dlg(nullptr, Context());
    TestKit::FormAnswerer forms;
    // Nothing here runs until dlg.Execute below shows the dialog; the handler then does the whole
    // test while the dialog is open.
    forms.On<TfrmOpenDetailDialog>([&](QDialog &d) {
        // A table that is not a detail is not listed.
        EXPECT_EQ(Listed(dlg), QStringList{QStringLiteral("Июнь")});
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            for (const bool rename : {false, true}) {
                dialogs.Clear();
                // The row is looked up anew for each step, because creating, renaming and deleting
                // can move "Июнь" in the list.
                TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
                    ->SetCurrentCell(1, int(Listed(dlg).indexOf(QStringLiteral("Июнь"))) + 1);
                dialogs.AnswerInput(c.name);
                if (rename)
                    dlg.bnRenameClick();
                else
                    dlg.bnCreateClick();
                const QStringList texts = dialogs.MessageTexts();
                // Asks the database and not the grid. A detail's table carries the detail's own
                // name, so the name can be looked for as it is.
                const bool made = DM.ADOConnectionReestr->TableNames().contains(c.name);
                if (c.refused) {
                    EXPECT_EQ(texts, QStringList{TfrmOpenDetailDialog::ServerLongNameMessage()});
                    EXPECT_FALSE(made);
                    // A refused name has changed nothing, so there is nothing to undo.
                    continue;
                }
                EXPECT_TRUE(texts.isEmpty()) << texts.join('\n').toStdString();
                EXPECT_TRUE(made);
                // Back to the one detail for the next step.
                if (rename) {
                    // No row is selected before this second rename: it relies on the row just
                    // renamed still being the current one.
                    dialogs.AnswerInput(QStringLiteral("Июнь"));
                    dlg.bnRenameClick();
                } else {
                    // The Yes is queued ahead for the question that deleting asks. The new detail
                    // must be selected first, or "Июнь" could be the one deleted.
                    dialogs.AnswerMessage(Platform::MsgResult::Yes);
                    TestKit::Child<Platform::TAdvStringGrid>(dlg, "ASG")
                        ->SetCurrentCell(1, int(Listed(dlg).indexOf(c.name)) + 1);
                    dlg.bnDeleteClick();
                }
            }
        }
        // PostgreSQL cuts longer identifiers to 63 bytes, so a table made for a refused name could
        // stand under a shorter one. The list holding just "Июнь" shows that no such detail was
        // left.
        EXPECT_EQ(Listed(dlg), QStringList{QStringLiteral("Июнь")});
        return d.result();
    });
    QStringList chosen;
    dlg.Execute(QStringLiteral("Выбор"), true, chosen);
    EXPECT_EQ(TfrmOpenDetailDialog::ServerLongNameMessage(),
              QStringLiteral("Название детализации слишком длинное для сервера базы данных: оно "
                             "может занимать не более 63 байт (русская буква занимает 2 байта, "
                             "латинская буква или цифра - 1 байт)"));
}
