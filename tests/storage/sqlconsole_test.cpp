// The console's statements on both backends: rows, changed-row counts, errors, write-back.

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "storage/schema.h"
#include "storage/sqlconsole.h"
#include "testkit/backends.h"

#include <gtest/gtest.h>

namespace {

using Korimo::Storage::TConsoleResult;
using Korimo::Storage::TSqlConsole;

class SqlConsoleTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Db->Connect(C);
        Korimo::Storage::TSchema::CreateDetailTable(C, QStringLiteral("Январь"));
        Table = IsServer() ? C.QuoteIdentifier(QStringLiteral("Январь")) : QStringLiteral("Detail");
        for (const char *phone : {"9161112233", "9164445566", "9031112233"})
            C.Execute(QStringLiteral("insert into %1 (PhoneNum, Cost) values (?, ?)").arg(Table),
                      {QString::fromLatin1(phone), 1.5});
    }
    void TearDown() override {
        C.Close();
        TBackendTest::TearDown();
    }
    Platform::TADOConnection C{QStringLiteral("sqlconsole_test")};
    QString Table;
};

TARVEXA_BACKENDS(SqlConsoleTest);

TEST_P(SqlConsoleTest, SelectsReturnRowsAndChangesTheirCount) {
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("select PhoneNum, Cost from %1 order by PhoneNum").arg(Table));
    EXPECT_TRUE(r.HasRows);
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.FieldNames.size(), 2);
    EXPECT_EQ(r.Rows.at(0).at(0).toString(), QStringLiteral("9031112233"));

    r = TSqlConsole::Run(
        C, QStringLiteral("update %1 set Cost = 2 where PhoneNum like '916%'").arg(Table));
    EXPECT_FALSE(r.HasRows);
    EXPECT_EQ(r.RowsAffected, 2);

    r = TSqlConsole::Run(C, QStringLiteral("\r\n\r\n"));
    EXPECT_FALSE(r.HasRows);
    EXPECT_EQ(r.RowsAffected, 0);

    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("selec * from %1").arg(Table)),
                 Platform::EDbError);
    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("select * from NoSuchTable")),
                 Platform::EDbError);
}

TEST_P(SqlConsoleTest, OnlyKeyedSingleTableResultsAreWrittenBack) {
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("select NN, PhoneNum, Cost + 1 as More from %1 order by NN").arg(Table));
    if (IsServer()) {
        // The server's results are read-only.
        EXPECT_FALSE(r.Editable());
        return;
    }
    ASSERT_TRUE(r.Editable());
    EXPECT_TRUE(r.ColumnEditable(1));
    EXPECT_FALSE(r.ColumnEditable(2));
    TSqlConsole::WriteBack(C, r, 2, 1, QStringLiteral("9260000000"));
    EXPECT_EQ(r.Rows.at(2).at(1).toString(), QStringLiteral("9260000000"));
    TConsoleResult check =
        TSqlConsole::Run(C, QStringLiteral("select PhoneNum from Detail where NN = 3"));
    EXPECT_EQ(check.Rows.at(0).at(0).toString(), QStringLiteral("9260000000"));
    EXPECT_THROW(TSqlConsole::WriteBack(C, r, 0, 2, 5), Platform::EDbError);

    // A self-join shows another row's value beside the key: that write is refused.
    TConsoleResult join = TSqlConsole::Run(
        C, QStringLiteral("select a.NN, b.PhoneNum from Detail a join Detail b on b.NN = a.NN + 1 "
                          "order by a.NN"));
    ASSERT_TRUE(join.ColumnEditable(1));
    EXPECT_THROW(TSqlConsole::WriteBack(C, join, 0, 1, QStringLiteral("x")), Platform::EDbError);
    EXPECT_EQ(TSqlConsole::Run(C, QStringLiteral("select PhoneNum from Detail where NN = 1"))
                  .Rows.at(0)
                  .at(0)
                  .toString(),
              QStringLiteral("9161112233"));
}

} // namespace
