// The stored custom report programs on both backends, and the layout of a stored text.

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "storage/customreports.h"
#include "storage/schema.h"
#include "testkit/backends.h"
#include "testkit/printers.h"

#include <gtest/gtest.h>

namespace {

using namespace Korimo::Storage;

// Gives each test a connected database with the registry tables, in which the reports are stored.
class CustomReportsTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // The base SetUp may have skipped the test or failed; there is then no database to connect
        // to.
        if (IsSkipped() || HasFatalFailure())
            return;
        Db->Connect(C);
        TSchema::CreateReestrTables(C);
    }
    void TearDown() override {
        // Closed before the base class takes down its part. A test may have closed C already, as
        // the reload test does.
        C.Close();
        TBackendTest::TearDown();
    }
    // True only for a database error that reports a duplicate key. A statement that succeeds, or
    // fails in the database for another reason, gives false; exceptions of other types pass
    // through and fail the test.
    bool IsDuplicate(const std::function<void()> &statement) {
        try {
            statement();
        } catch (const Platform::EDbError &e) {
            return e.IsDuplicateKey();
        }
        return false;
    }
    Platform::TADOConnection C{QStringLiteral("customreports_test")};
};

TARVEXA_BACKENDS(CustomReportsTest);

TEST_P(CustomReportsTest, CreateRenameDeleteAndReload) {
    const QString a = QStringLiteral("Звонки по дням");
    const QString b = QStringLiteral("Abc 'quoted' name");
    InsertCustomReport(C, a);
    InsertCustomReport(C, b);
    // The names come back sorted, not in the order of insertion: b was added last and is listed
    // first.
    EXPECT_EQ(CustomReportNames(C), (QStringList{b, a}));
    // A new report has an empty text, while an unknown name gives nullopt, so callers can tell the
    // two apart.
    EXPECT_EQ(CustomReportScriptText(C, a), QString());
    EXPECT_EQ(CustomReportScriptText(C, QStringLiteral("нет такого")), std::nullopt);

    const QString text =
        ComposeCustomReportText({QStringLiteral("begin"), QStringLiteral("end.")}, 7);
    EXPECT_EQ(text, QStringLiteral("begin\r\nend.\r\nCursorPos=7\r\n"));
    EXPECT_TRUE(SetCustomReportScriptText(C, a, text));
    // Storing under an unknown name returns false and does not create a report.
    EXPECT_FALSE(SetCustomReportScriptText(C, QStringLiteral("нет такого"), text));

    EXPECT_TRUE(IsDuplicate([&] { InsertCustomReport(C, a); }));
    // The refused rename must leave both reports as they were; the name list after the next rename
    // shows b still there.
    EXPECT_TRUE(IsDuplicate([&] { RenameCustomReport(C, b, a); }));

    const QString renamed = QStringLiteral("Звонки по дням (новый)");
    RenameCustomReport(C, a, renamed);
    EXPECT_EQ(CustomReportNames(C), (QStringList{b, renamed}));
    // The text moves along with the new name, and the old name is unknown from then on.
    EXPECT_EQ(CustomReportScriptText(C, renamed), text);
    EXPECT_EQ(CustomReportScriptText(C, a), std::nullopt);

    DeleteCustomReport(C, b);
    EXPECT_EQ(CustomReportNames(C), QStringList{renamed});
    // Reloaded over a new connection.
    C.Close();
    // A second connection can only see what was really stored, nothing held by the first.
    Platform::TADOConnection other(QStringLiteral("customreports_test_other"));
    Db->Connect(other);
    EXPECT_EQ(CustomReportNames(other), QStringList{renamed});
    const TCustomReportScript s = SplitCustomReportText(*CustomReportScriptText(other, renamed));
    EXPECT_EQ(s.Lines, (QStringList{QStringLiteral("begin"), QStringLiteral("end.")}));
    EXPECT_EQ(s.CursorPos, 7);
    other.Close();
}

TEST(CustomReportText, OnlyACursorLineIsTakenOffTheProgram) {
    struct Case {
        const char *stored;
        QStringList lines;
        int cursor;
    } cases[] = {
        {"begin\r\nend.\r\nCursorPos=12\r\n", {"begin", "end."}, 12},
        {"begin\nend.\nCursorPos=x", {"begin", "end."}, 0},
        {"begin\r\nend.\r\ncursorpos=3", {"begin", "end."}, 3},
        {"begin\r\n  x := 1;\r\nend.", {"begin", "  x := 1;", "end."}, 0},
        {"begin\r\nend.\r\n", {"begin", "end."}, 0},
        {"var s: string = 'CursorPos=1';", {"var s: string = 'CursorPos=1';"}, 0},
        {"", {}, 0},
        {"CursorPos=5\r\n", {}, 5},
    };
    // The cursor line is recognised in any letter case and only as a line of its own: inside a
    // string literal it stays program text. "CursorPos=x" is still taken off, but gives position
    // 0. A line break at the end adds no empty line, so "begin", "end." and a final break give two
    // lines.
    for (const Case &c : cases) {
        const TCustomReportScript s = SplitCustomReportText(QString::fromUtf8(c.stored));
        EXPECT_EQ(s.Lines, c.lines) << c.stored;
        EXPECT_EQ(s.CursorPos, c.cursor) << c.stored;
    }
}

} // namespace
