// The console's statements on both backends: rows, changed-row counts, errors, write-back.

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "storage/reestrupgrade.h"
#include "storage/schema.h"
#include "storage/sqlconsole.h"
#include "testkit/backends.h"

#include <gtest/gtest.h>

namespace {

using Korimo::Storage::TConsoleResult;
using Korimo::Storage::TSqlConsole;

// The cases lean on what SetUp leaves behind: one detail table with three rows whose NN runs from
// 1 to 3 in insertion order, so row 2 of a result ordered by NN is the row with NN = 3.
class SqlConsoleTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // GTEST_SKIP and a failed ASSERT leave just the function they stand in, so this override
        // has to ask for itself before it uses a backend that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        Db->Connect(C);
        Korimo::Storage::TSchema::CreateDetailTable(C, QStringLiteral("Январь"));
        // The server names the table after the detail, and a Cyrillic name with a capital must be
        // quoted to keep its spelling; a local file calls its table Detail whatever the detail's
        // name is.
        Table = IsServer() ? C.QuoteIdentifier(QStringLiteral("Январь")) : QStringLiteral("Detail");
        // Two numbers begin with 916 and one with 903, which is what the changed-row count and the
        // sort order below are checked against. CallType stays NULL in each row.
        for (const char *phone : {"9161112233", "9164445566", "9031112233"})
            C.Execute(QStringLiteral("insert into %1 (PhoneNum, Cost) values (?, ?)").arg(Table),
                      {QString::fromLatin1(phone), 1.5});
    }
    void TearDown() override {
        // C is closed before the base class tears down, so the fixture's own connection is no
        // longer open on the database by then.
        C.Close();
        TBackendTest::TearDown();
    }
    // The registry beside the detail as the console shows them: a local detail has the
    // registry file attached as "Reestr"; a server has the registry's views in that schema and
    // "Detail" as a view of the detail table. One employee, 9161112233.
    void ShowRegistry() {
        if (IsServer()) {
            Korimo::Storage::TSchema::EnsureReestrTables(C);
            Korimo::Storage::TReestrUpgrade::Upgrade(C);
            TSqlConsole::ShowServerDetail(C, Table);
        } else {
            const QString file = Db->Dir() + QStringLiteral("/reestr.sqlite");
            // The registry file gets its tables through a connection of its own, closed before C
            // attaches the file, so the attach finds a finished schema.
            Platform::TADOConnection reestr(QStringLiteral("sqlconsole_reestr"));
            reestr.SetDatabaseFile(file, true);
            Korimo::Storage::TSchema::EnsureReestrTables(reestr);
            reestr.Close();
            TSqlConsole::AttachReestr(C, file);
        }
        // The same qualified name takes the insert on both backends. Of the three detail rows just
        // NN = 1 has this number, so a left join gives registry values in its first row and NULL
        // in the other two.
        C.Execute(QStringLiteral("insert into Reestr.reestr_Phones (PhoneNum10, PhoneNum, Alias, "
                                 "phone_type) values (?, ?, ?, ?)"),
                  {QStringLiteral("9161112233"), QStringLiteral("9161112233"),
                   QStringLiteral("Иванов"), QStringLiteral("S")});
    }
    // Gives the first column of each row as text, with SQL NULL spelt "NULL" to tell it from an
    // empty string. It reads through the console itself, so its statements obey the console's
    // one-statement rule too.
    QStringList Column(const QString &sql) {
        QStringList values;
        for (const QVariantList &row : TSqlConsole::Run(C, sql).Rows)
            values << (row.at(0).isNull() ? QStringLiteral("NULL") : row.at(0).toString());
        return values;
    }
    // Finds a result column by name, or -1. Letter case is ignored because a server folds unquoted
    // names to lower case; of several columns with the same name the first is returned.
    static int Field(const TConsoleResult &r, const QString &name) {
        for (int i = 0; i < r.FieldNames.size(); ++i)
            if (r.FieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    Platform::TADOConnection C{QStringLiteral("sqlconsole_test")};
    // The table's name as ready SQL text, already quoted on a server, so statements paste it in
    // with arg and must not quote it again.
    QString Table;
};

TARVEXA_BACKENDS(SqlConsoleTest);

TEST_P(SqlConsoleTest, SelectsReturnRowsAndChangesTheirCount) {
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("select PhoneNum, Cost from %1 order by PhoneNum").arg(Table));
    EXPECT_TRUE(r.HasRows);
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.FieldNames.size(), 2);
    // This number was inserted last but sorts before the 916 ones.
    EXPECT_EQ(r.Rows.at(0).at(0).toString(), QStringLiteral("9031112233"));

    r = TSqlConsole::Run(
        C, QStringLiteral("update %1 set Cost = 2 where PhoneNum like '916%'").arg(Table));
    EXPECT_FALSE(r.HasRows);
    EXPECT_EQ(r.RowsAffected, 2);

    // A text of nothing but line breaks is no error: it gives neither rows nor a count.
    r = TSqlConsole::Run(C, QStringLiteral("\r\n\r\n"));
    EXPECT_FALSE(r.HasRows);
    EXPECT_EQ(r.RowsAffected, 0);

    // A misspelt keyword and an unknown table both arrive as EDbError, whichever driver reports
    // them.
    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("selec * from %1").arg(Table)),
                 Platform::EDbError);
    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("select * from NoSuchTable")),
                 Platform::EDbError);
}

TEST_P(SqlConsoleTest, OnlyKeyedSingleTableResultsAreWrittenBack) {
    // The result has one column of each kind: the key NN, a plain column, and an expression with
    // no table column behind it.
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("select NN, PhoneNum, Cost + 1 as More from %1 order by NN").arg(Table));
    ASSERT_TRUE(r.Editable());
    EXPECT_TRUE(r.ColumnEditable(1));
    EXPECT_FALSE(r.ColumnEditable(2));
    // Row 2, column 1 is the number of NN = 3. The write must change both the table and the result
    // in memory, so r is checked first and then a fresh select.
    TSqlConsole::WriteBack(C, r, 2, 1, QStringLiteral("9260000000"));
    EXPECT_EQ(r.Rows.at(2).at(1).toString(), QStringLiteral("9260000000"));
    TConsoleResult check =
        TSqlConsole::Run(C, QStringLiteral("select PhoneNum from %1 where NN = 3").arg(Table));
    EXPECT_EQ(check.Rows.at(0).at(0).toString(), QStringLiteral("9260000000"));
    // Writing to the expression raises an error instead of being quietly ignored.
    EXPECT_THROW(TSqlConsole::WriteBack(C, r, 0, 2, 5), Platform::EDbError);
    // An emptied cell that was NULL is matched as NULL.
    TConsoleResult cost =
        TSqlConsole::Run(C, QStringLiteral("select NN, CallType from %1 order by NN").arg(Table));
    ASSERT_TRUE(cost.ColumnEditable(1));
    // CallType was not filled by the fixture, so the old value is NULL. A condition "= NULL" is
    // true for no row, and a write that compared that way would find nothing to change.
    TSqlConsole::WriteBack(C, cost, 0, 1, QStringLiteral("Звонок"));
    EXPECT_EQ(cost.Rows.at(0).at(1).toString(), QStringLiteral("Звонок"));

    // A self-join shows another row's value beside the key: that write is refused.
    TConsoleResult join = TSqlConsole::Run(
        C, QStringLiteral("select a.NN, b.PhoneNum from %1 a join %1 b on b.NN = a.NN + 1 "
                          "order by a.NN")
               .arg(Table));
    // By its origin the column counts as editable; the mismatch between key and value shows up at
    // the write itself.
    ASSERT_TRUE(join.ColumnEditable(1));
    // Row 0 pairs the key a.NN = 1 with the number of NN = 2, 9164445566. The row with NN = 1
    // holds 9161112233, so the old value does not match and nothing may be written.
    EXPECT_THROW(TSqlConsole::WriteBack(C, join, 0, 1, QStringLiteral("x")), Platform::EDbError);
    EXPECT_EQ(TSqlConsole::Run(C, QStringLiteral("select PhoneNum from %1 where NN = 1").arg(Table))
                  .Rows.at(0)
                  .at(0)
                  .toString(),
              QStringLiteral("9161112233"));
}

// A server reads the registry as "Reestr.<table>" and the detail as "Detail", as a local
// detail with its registry attached does; edits there reach the registry's table.
TEST_P(SqlConsoleTest, ServerNamesTheRegistryAndTheDetailAsLocalFilesDo) {
    if (!IsServer())
        GTEST_SKIP() << "the local registry is attached by the console window";
    Korimo::Storage::TSchema::EnsureReestrTables(C);
    Korimo::Storage::TReestrUpgrade::Upgrade(C);
    // The second run meets a registry that is already upgraded and must pass without an error.
    Korimo::Storage::TReestrUpgrade::Upgrade(C);
    // The row goes in under the bare table name and is read back below as Reestr.reestr_Phones, so
    // both names must lead to the same data.
    C.Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type) "
                             "values (?, ?, ?, ?)"),
              {QStringLiteral("9161112233"), QStringLiteral("9161112233"), QStringLiteral("Иванов"),
               QStringLiteral("S")});
    TSqlConsole::ShowServerDetail(C, Table);
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("SELECT p.Alias, d.* FROM Detail d LEFT JOIN Reestr.reestr_Phones p ON "
                          "d.PhoneNum = p.PhoneNum10 order by d.NN LIMIT 100"));
    // The left join keeps the two detail rows that have no registry entry.
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.Rows.at(0).at(0).toString(), QStringLiteral("Иванов"));
    // The detail's columns write through "Detail" by its key; the registry's key is missing.
    EXPECT_FALSE(r.ColumnEditable(0));
    EXPECT_TRUE(r.ColumnEditable(Field(r, QStringLiteral("PhoneNum"))));

    r = TSqlConsole::Run(C, QStringLiteral("SELECT * FROM Reestr.reestr_Phones LIMIT 100"));
    ASSERT_EQ(r.Rows.size(), 1);
    ASSERT_TRUE(r.Editable());
    // This search is exact, unlike Field; lower case is right because the case runs on a server,
    // which folds the unquoted Alias.
    const int alias = int(r.FieldNames.indexOf(QStringLiteral("alias")));
    ASSERT_GE(alias, 0);
    TSqlConsole::WriteBack(C, r, 0, alias, QStringLiteral("Петров"));
    EXPECT_EQ(TSqlConsole::Run(C, QStringLiteral("select Alias from reestr_Phones"))
                  .Rows.at(0)
                  .at(0)
                  .toString(),
              QStringLiteral("Петров"));
    // An empty name takes Detail away again, after which a select from it fails.
    TSqlConsole::ShowServerDetail(C, QString());
    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("select * from Detail")), Platform::EDbError);
}

} // namespace

// The third sample query: the detail left-joined to the registry. Each column is written to
// its own table by that table's key in the result; the rest say why they cannot be.
TEST_P(SqlConsoleTest, JoinedResultWritesEachColumnToItsOwnTableByItsKey) {
    ShowRegistry();
    TConsoleResult r = TSqlConsole::Run(
        C, QStringLiteral("SELECT p.Alias, d.* FROM Detail d LEFT JOIN Reestr.reestr_Phones p ON "
                          "d.PhoneNum = p.PhoneNum10 ORDER BY d.NN LIMIT 100"));
    ASSERT_EQ(r.Rows.size(), 3);
    ASSERT_TRUE(r.Editable());
    EXPECT_FALSE(r.ColumnEditable(0));
    // The registry's key PhoneNum10 is not selected, so Alias cannot be tied to one registry row,
    // and the reason given to the user says so.
    EXPECT_TRUE(r.ReadOnlyReason(0).contains(QStringLiteral("не входит в результат")))
        << r.ReadOnlyReason(0).toStdString();
    const int callType = Field(r, QStringLiteral("CallType"));
    ASSERT_GE(callType, 0);
    EXPECT_TRUE(r.ColumnEditable(callType));
    EXPECT_TRUE(r.ReadOnlyReason(callType).isEmpty());
    // Row 1 is NN = 2; the neighbours must keep their NULL.
    TSqlConsole::WriteBack(C, r, 1, callType, QStringLiteral("SMS"));
    EXPECT_EQ(Column(QStringLiteral("select CallType from %1 order by NN").arg(Table)),
              (QStringList{"NULL", "SMS", "NULL"}));
    // The exception is caught by hand to compare its text: a refused write has to say the same as
    // ReadOnlyReason does beforehand.
    try {
        TSqlConsole::WriteBack(C, r, 0, 0, QStringLiteral("Петров"));
        ADD_FAILURE() << "a column without its table's key was written";
    } catch (const Platform::EDbError &e) {
        EXPECT_EQ(e.Message(), r.ReadOnlyReason(0));
    }
    EXPECT_EQ(Column(QStringLiteral("select Alias from Reestr.reestr_Phones")),
              QStringList{"Иванов"});

    // With the registry's key in the result its columns go to the registry; the detail's
    // column of the same name stays the detail's.
    r = TSqlConsole::Run(C, QStringLiteral("SELECT p.PhoneNum10, p.Alias, p.PhoneNum, d.NN, "
                                           "d.PhoneNum, d.Cost + 1 AS More FROM Detail d LEFT "
                                           "JOIN Reestr.reestr_Phones p ON d.PhoneNum = "
                                           "p.PhoneNum10 ORDER BY d.NN"));
    ASSERT_EQ(r.Rows.size(), 3);
    // Columns 0 to 4 come straight from a table, and both keys, PhoneNum10 and NN, are among them.
    for (int col = 0; col < 5; ++col)
        EXPECT_TRUE(r.ColumnEditable(col)) << col;
    EXPECT_FALSE(r.ColumnEditable(5));
    EXPECT_FALSE(r.ReadOnlyReason(5).isEmpty());
    TSqlConsole::WriteBack(C, r, 0, 1, QStringLiteral("Петров"));
    // Column 2 is the registry's PhoneNum, not its key. The key in column 0 keeps its value, so
    // the row can still be found after the edit.
    TSqlConsole::WriteBack(C, r, 0, 2, QStringLiteral("8 916 111-22-33"));
    EXPECT_EQ(r.Rows.at(0).at(2).toString(), QStringLiteral("8 916 111-22-33"));
    // Column 4, the detail's PhoneNum, must not take over the value written to its namesake.
    EXPECT_EQ(r.Rows.at(0).at(4).toString(), QStringLiteral("9161112233"));
    EXPECT_EQ(Column(QStringLiteral("select Alias || '|' || PhoneNum from Reestr.reestr_Phones")),
              QStringList{"Петров|8 916 111-22-33"});
    // Row 1 has no registry entry, yet its detail columns can be written: the number of NN = 2
    // goes from 9164445566 to 9035550000.
    TSqlConsole::WriteBack(C, r, 1, 4, QStringLiteral("9035550000"));
    EXPECT_EQ(Column(QStringLiteral("select PhoneNum from %1 order by NN").arg(Table)),
              (QStringList{"9161112233", "9035550000", "9031112233"}));
    // A row the join found no registry row for has nothing there to write.
    EXPECT_THROW(TSqlConsole::WriteBack(C, r, 2, 1, QStringLiteral("Новый")), Platform::EDbError);
    // The refused write did not insert a registry row either.
    EXPECT_EQ(Column(QStringLiteral("select count(*) from Reestr.reestr_Phones")),
              QStringList{"1"});
}

// A text of several statements runs none of them, on both backends, with a Russian message;
// one statement followed by ";", blanks or comments runs.
TEST_P(SqlConsoleTest, SeveralStatementsAreRefusedBeforeAnyRuns) {
    // The first statement is harmless and the second destroys the table, so the row count below
    // shows whether anything got past the check.
    const QString drop = QStringLiteral("select 1; drop table %1").arg(Table);
    try {
        TSqlConsole::Run(C, drop);
        FAIL() << "no error";
    } catch (const Platform::EDbError &e) {
        EXPECT_EQ(e.Message(), TSqlConsole::MultipleStatementsMessage(2));
    }
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"3"});
    EXPECT_THROW(TSqlConsole::Run(C, QStringLiteral("update %1 set Cost = 7; update %1 set "
                                                    "Cost = 8")
                                         .arg(Table)),
                 Platform::EDbError);
    // Had either update run, Cost would be 7 or 8 instead of the fixture's 1.5.
    EXPECT_EQ(Column(QStringLiteral("select distinct Cost from %1").arg(Table)),
              QStringList{"1.5"});

    // The first three texts give 1 and the last gives the literal ";", so the test below accepts
    // either value.
    for (const char *one : {"select 1;", "select 1; -- done", "select 1 /* ; */ ;\r\n;  ",
                            "-- first\r\nselect ';'"}) {
        SCOPED_TRACE(one);
        const QStringList v = Column(QString::fromUtf8(one));
        EXPECT_TRUE(v == QStringList{"1"} || v == QStringList{";"}) << v.join(' ').toStdString();
    }
    EXPECT_EQ(TSqlConsole::MultipleStatementsMessage(2),
              QStringLiteral("Запрос не выполнен: в тексте несколько SQL-выражений (2), а консоль "
                             "выполняет одно выражение за раз. Оставьте в запросе одно выражение "
                             "или разнесите выражения по вкладкам."));
}

// Where a text splits into statements: ";" inside literals, quoted names, comments, dollar
// quotes, parentheses and trigger or atomic bodies separates nothing.
TEST(SqlConsoleStatements, SplitAtSeparatorsOutsideQuotesAndBodies) {
    using Platform::TDbDriver;
    // The third argument of Statements is backslash: with it a backslash escapes a quote in plain
    // literals on PostgreSQL, while the SQLite count stays as it is without it.
    struct Case {
        const char *name;
        const char *sql;
        int sqlite, pg; // statements on each backend
        bool backslash = false;
    };
    // Where the counts differ, the backends read the same text differently. In "escape string"
    // SQLite takes the two quotes after the backslash for a doubled one and stays inside the
    // literal, giving 1; PostgreSQL ends the literal there and finds 3. In "trigger body" the end
    // of the case must not close the body on SQLite. Pieces with nothing but blanks or comments
    // are not counted.
    const Case cases[] = {
        {"one", "select 1", 1, 1},
        {"trailing separators and comments", " select 1 ;; -- x;\n /* y; */ ; ", 1, 1},
        {"nothing but comments", "-- a; b\n/* c; */", 0, 0},
        {"two", "select 1; drop table reestr_Phones", 2, 2},
        {"three, no blanks", "select 1;select 2;select 3", 3, 3},
        {"string", "select 'a;b'", 1, 1},
        {"doubled quote", "select 'it''s; fine'; select 2", 2, 2},
        {"quoted name", "select 1 as \"a;\"\"b\"", 1, 1},
        {"line comment", "select 1 -- ; drop\n", 1, 1},
        {"block comment", "select /* ; */ 1", 1, 1},
        // PostgreSQL nests block comments: the ";" is still inside.
        {"nested comment", "select /* /* */ ; select 2 */ 1", 2, 1},
        {"dollar quote", "select $$a;b$$", 2, 1},
        {"tagged dollar quote", "select $f$ $$; $f$; select 2", 3, 2},
        {"dollar parameter is no quote", "select $1; select $2", 2, 2},
        {"dollar in a name is no quote", "select a$$b; select 2", 2, 2},
        {"escape string", "select E'\\''; drop table t; select 'x'", 1, 3},
        {"backslashes escape everywhere", "select 'x\\''; drop table t; select ''", 1, 3, true},
        {"backticks and brackets on SQLite", "select `a;b`, [c;d]", 1, 3},
        {"trigger body",
         "create trigger t after insert on a begin update b set c = case "
         "when 1 then 2 end; delete from b; end; select 1",
         2, 4},
        {"atomic body",
         "create function f() returns int language sql begin atomic select 1; "
         "end; select 2",
         3, 2},
        {"transaction words", "begin; select 1; end", 3, 3},
        {"rule actions in parentheses",
         "create rule r as on insert to a do also (insert into b "
         "values (1); insert into c values (2)); select 1",
         2, 2},
        {"unbalanced parenthesis", "select 1); select 2", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(TSqlConsole::Statements(TDbDriver::SQLite, sql, c.backslash).size(), c.sqlite);
        EXPECT_EQ(TSqlConsole::Statements(TDbDriver::PostgreSQL, sql, c.backslash).size(), c.pg);
    }
    // The pieces come back without their ";" and the blanks around them, but keep the comment in
    // front.
    EXPECT_EQ(
        TSqlConsole::Statements(TDbDriver::PostgreSQL,
                                QStringLiteral("-- x\nselect 'a;' ; /* y */ select 2 ;")),
        (QStringList{QStringLiteral("-- x\nselect 'a;'"), QStringLiteral("/* y */ select 2")}));
}
