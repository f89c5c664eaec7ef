/*
 * Runs the database layer against real SQLite files in a temporary directory. The fixture opens a
 * new database with one table for each test, and the tests then write through direct commands,
 * queries or the bulk appender and read the outcome back, often through Scalar. They pin down how
 * values, cursors, errors and transactions behave: who commits, what a failure undoes, and what
 * state is left afterwards. The last tests cover SQL text, translating Jet idioms and splitting
 * scripts at semicolons.
 */
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/db/sqlscript.h"
#include "platform/rtl/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Conn = std::make_unique<TADOConnection>(QStringLiteral("dbtest"));
        // The second argument allows the file to be created; without it a missing file is an
        // error, as MissingAndCorruptFilesNameTheFile shows.
        Conn->SetDatabaseFile(Path("a.sqlite"), true);
        // The name column ignores case and the unique index takes that over, so several tests
        // provoke a duplicate key by changing only the case.
        Conn->ExecuteScript(QStringLiteral(
            "create table t (id integer primary key autoincrement, name text(50) collate nocase,"
            " cost real, n integer);"
            "create unique index idx_t_name on t(name)"));
    }
    QString Path(const char *name) const { return Dir.filePath(QString::fromUtf8(name)); }
    // Gives the first field of the first row as text, so numbers compare as strings such as
    // "5000". It does not look at Eof, so the query has to return a row, as count and other
    // aggregates do.
    QString Scalar(const QString &sql) {
        TADOQuery q(Conn.get());
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsString();
    }

    // Members are destroyed in reverse order, so the connection closes before the directory with
    // its file is removed; keep Dir declared first.
    QTemporaryDir Dir;
    std::unique_ptr<TADOConnection> Conn;
};

TEST_F(DbTest, BoundValuesAreStoredLiterally) {
    // Pasted into the SQL, the quotes would end the literal and the rest would run as a statement.
    // Bound, it comes back unchanged and the table survives for the count below.
    const QString evil = QStringLiteral("O'Brien\"); drop table t; --");
    Conn->Execute(QStringLiteral("insert into t (name, cost, n) values (?, ?, ?)"), {evil, 1.5, 7});
    TADOQuery ins(Conn.get());
    ins.SetSQL(QStringLiteral("insert into t (name, n) values (:name, :n)"));
    ins.SetParameter(QStringLiteral("name"), QStringLiteral("Иванов"));
    ins.SetParameter(QStringLiteral(":n"), 3);
    EXPECT_EQ(ins.ExecSQL(), 1);

    TADOQuery q(Conn.get());
    q.SetSQL(QStringLiteral("select name, n from t where name = ?"));
    q.AddParameter(evil);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), evil);
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 7);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
}

TEST_F(DbTest, ClientCursorCountsMovesAndLocatesFirstMatch) {
    for (const char *n : {"b", "a", "B2", "a2"})
        Conn->Execute(QStringLiteral("insert into t (name) values (?)"), {QString::fromUtf8(n)});
    TADOQuery q(Conn.get());
    q.SetCursorLocation(TCursorLocation::clUseClient);
    // k is the first letter of the name, so the rows in id order have the keys b, a, B, a, and the
    // search for a stops at row 2.
    q.SetSQL(QStringLiteral("select id, name, substr(name, 1, 1) as k from t order by id"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    // "b" and "B2" share no key; "a" and "a2" share "a": the first row wins.
    EXPECT_TRUE(q.Locate(QStringLiteral("k"), QStringLiteral("a")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("a"));
    EXPECT_EQ(q.RecNo(), 2);
    // Exact and case-sensitive: "A" is not "a"; the row stays.
    EXPECT_FALSE(q.Locate(QStringLiteral("k"), QStringLiteral("A")));
    EXPECT_EQ(q.RecNo(), 2);
    int seen = 0;
    for (q.First(); !q.Eof(); q.Next())
        ++seen;
    EXPECT_EQ(seen, 4);
    // After the loop has run past the last row, a field reads as null rather than keeping its last
    // value.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("name")).IsNull());

    TADOQuery f(Conn.get());
    f.SetSQL(QStringLiteral("select name from t order by id"));
    f.Open();
    // Without a client cursor the number of rows is unknown and reported as -1, and Locate is
    // refused; First still returns to the first row after a Next.
    EXPECT_EQ(f.RecordCount(), -1);
    EXPECT_THROW(f.Locate(QStringLiteral("name"), QStringLiteral("a")), Rtl::EDatabaseError);
    f.Next();
    f.First();
    EXPECT_EQ(f.Fields(0).AsString(), QStringLiteral("b"));
    EXPECT_THROW(f.FieldByName(QStringLiteral("nope")), Rtl::EDatabaseError);
}

TEST_F(DbTest, FieldConversions) {
    Conn->Execute(QStringLiteral("insert into t (name, cost, n) values ('x', ?, 5)"), {0.1 + 0.2});
    Conn->Execute(QStringLiteral("insert into t (name, cost, n) values ('y', 1.23456, null)"));
    Conn->Execute(QStringLiteral("insert into t (name, cost, n) values ('z', -2.00005, 1)"));
    TADOQuery q(Conn.get());
    q.SetCursorLocation(TCursorLocation::clUseClient);
    q.SetSQL(QStringLiteral("select cost, n, name from t order by id"));
    q.Open();
    // FromRaw counts ten-thousandths, so the stored 0.30000000000000004 has to come out as 3000,
    // and 1.23456 below as 12346.
    EXPECT_EQ(q.Fields(0).AsCurrency(), Rtl::Currency::FromRaw(3000));
    EXPECT_EQ(q.Fields(1).AsInt64(), 5);
    q.Next();
    EXPECT_EQ(q.Fields(0).AsCurrency(), Rtl::Currency::FromRaw(12346));
    EXPECT_TRUE(q.Fields(1).IsNull());
    EXPECT_EQ(q.Fields(1).AsInteger(), 0);
    EXPECT_EQ(q.Fields(1).AsString(), QString());
    EXPECT_THROW(q.Fields(2).AsInteger(), Rtl::EConvertError);
    q.Next();
    // -2.00005 is half a unit past -20000, and the currency stays at -20000; AsFloat still has the
    // full value.
    EXPECT_EQ(q.Fields(0).AsCurrency(), Rtl::Currency::FromRaw(-20000));
    EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), -2.00005);
}

TEST_F(DbTest, BulkAppendCommitsOnceAndRollsBackUnfinished) {
    {
        TTableAppender a(Conn.get(), QStringLiteral("t"),
                         {QStringLiteral("name"), QStringLiteral("cost"), QStringLiteral("n")});
        // Odd rows set n and even ones leave it out, so 2500 non-null values show that a value
        // does not carry over to the next row. The last row has cost 4999 / 100.0 = 49.99, which
        // the query below finds by equality.
        for (int i = 0; i < 5000; ++i) {
            a.SetText(0, QStringLiteral("Абонент %1").arg(i));
            a.SetFloat(1, i / 100.0);
            if (i % 2)
                a.SetInt(2, i);
            a.Append();
        }
        EXPECT_TRUE(Conn->InTransaction());
        a.Finish();
    }
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")), QStringLiteral("5000"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(n) from t")), QStringLiteral("2500"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from t where cost = 49.99")),
              QStringLiteral("Абонент 4999"));
    {
        // Leaves the scope without Finish, so the destructor has to undo the row.
        TTableAppender a(Conn.get(), QStringLiteral("t"), {QStringLiteral("name")});
        a.SetText(0, QStringLiteral("lost"));
        a.Append();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")), QStringLiteral("5000"));
    // A failing row (duplicate key) rolls back the rows before it and says so.
    TTableAppender b(Conn.get(), QStringLiteral("t"), {QStringLiteral("name")});
    b.SetText(0, QStringLiteral("new"));
    b.Append();
    b.SetText(0, QStringLiteral("абонент 1"));
    try {
        b.Append();
        FAIL() << "no error";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.IsDuplicateKey()) << e.Message().toStdString();
    }
    // The transaction is already gone while b is still alive, so the rollback happens in Append,
    // not in the destructor.
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")), QStringLiteral("5000"));
}

TEST_F(DbTest, BulkAppendJoinsAnOuterTransaction) {
    Conn->BeginTrans();
    {
        TTableAppender a(Conn.get(), QStringLiteral("t"), {QStringLiteral("name")});
        a.SetText(0, QStringLiteral("one"));
        a.Append();
        a.Finish();
    }
    EXPECT_TRUE(Conn->InTransaction());
    {
        // After a failed row the appender refuses further rows instead of using a lost statement.
        TTableAppender a(Conn.get(), QStringLiteral("t"), {QStringLiteral("name")});
        a.SetText(0, QStringLiteral("ONE"));
        EXPECT_THROW(a.Append(), EDbError);
        a.SetText(0, QStringLiteral("two"));
        EXPECT_THROW(a.Append(), EDbError);
    }
    // A failure in a joined appender leaves the outer transaction open, so the caller decides, and
    // RollbackTrans then removes the first row as well.
    EXPECT_TRUE(Conn->InTransaction());
    Conn->RollbackTrans();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
}

TEST_F(DbTest, BulkAppendStoresTextsAsTheyWereSet) {
    // Texts are encoded per column and reused while they repeat; every row keeps its own value.
    Conn->ExecuteScript(QStringLiteral("create table u (k integer, name text)"));
    QString changing = QStringLiteral("a");
    struct Case {
        QString Name;
        QString Stored;
        bool Null;
    };
    // An empty QString is stored as an empty text, not as NULL, and a lone surrogate becomes
    // U+FFFD.
    QList<Case> cases = {
        {QStringLiteral("Москва"), QStringLiteral("Москва"), false},
        {QStringLiteral("Москва"), QStringLiteral("Москва"), false},
        {QStringLiteral("x\U0001F600y"), QStringLiteral("x\U0001F600y"), false},
        {QString(), QString(), false},
        {QString(QChar(0xD800)) + QStringLiteral("z"), QString(QChar(0xFFFD)) + QStringLiteral("z"),
         false},
        {changing, QStringLiteral("a"), false},
    };
    {
        TTableAppender a(Conn.get(), QStringLiteral("u"),
                         {QStringLiteral("k"), QStringLiteral("name")});
        for (int i = 0; i < cases.size(); ++i) {
            a.SetInt(0, i);
            a.SetText(1, cases[i].Name);
            a.Append();
        }
        // Changed after row 5 was appended: that row must keep a, and later rows that pass the
        // same variable must get b.
        changing[0] = QLatin1Char('b');
        // A changed text, a text replaced by NULL, a variant text, then a value left unset.
        const QList<std::function<void()>> more = {
            [&] { a.SetText(1, changing); },
            [&] {
                a.SetText(1, QStringLiteral("dropped"));
                a.SetNull(1);
            },
            [&] { a.SetValue(1, QVariant(QStringLiteral("Москва"))); },
            [&] {},
            // Parts of texts, alone and between whole texts of the same or other content.
            [&] { a.SetText(1, QStringView(u"в Москва").mid(2)); },
            [&] { a.SetText(1, QStringView(u"Москва!").left(6)); },
            [&] { a.SetText(1, QStringLiteral("Москва")); },
            [&] { a.SetText(1, QStringView(u"abc").left(2)); },
            [&] { a.SetText(1, QStringLiteral("ab")); },
            [&] { a.SetText(1, changing); },
            [&] { a.SetText(1, QStringView(changing)); },
        };
        cases << Case{QStringLiteral("b"), QStringLiteral("b"), false} << Case{{}, QString(), true}
              << Case{{}, QStringLiteral("Москва"), false} << Case{{}, QString(), true}
              << Case{{}, QStringLiteral("Москва"), false}
              << Case{{}, QStringLiteral("Москва"), false}
              << Case{{}, QStringLiteral("Москва"), false} << Case{{}, QStringLiteral("ab"), false}
              << Case{{}, QStringLiteral("ab"), false} << Case{{}, QStringLiteral("b"), false}
              << Case{{}, QStringLiteral("b"), false};
        for (int i = 0; i < more.size(); ++i) {
            a.SetInt(0, 6 + i);
            more[i]();
            a.Append();
        }
        a.Finish();
    }
    TADOQuery q(Conn.get());
    q.SetSQL(QStringLiteral("select k, name, name is null from u order by k"));
    q.Open();
    for (int i = 0; i < cases.size(); ++i, q.Next()) {
        ASSERT_FALSE(q.Eof()) << i;
        EXPECT_EQ(q.Fields(0).AsInteger(), i);
        EXPECT_EQ(q.Fields(1).AsString(), cases[i].Stored) << i;
        EXPECT_EQ(q.Fields(2).AsInteger() != 0, cases[i].Null) << i;
    }
    EXPECT_TRUE(q.Eof());
}

TEST_F(DbTest, CyrillicCaseIsIgnored) {
    // SQLite by itself folds case for ASCII letters only, so these results need the connection's
    // own functions and collation.
    EXPECT_EQ(Scalar(QStringLiteral("select lower('ПРИВЕТ Ёж ABC')")),
              QStringLiteral("привет ёж abc"));
    EXPECT_EQ(Scalar(QStringLiteral("select upper('привет ёж abc')")),
              QStringLiteral("ПРИВЕТ ЁЖ ABC"));
    Conn->Execute(QStringLiteral("insert into t (name) values ('Теле2 Москва')"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where name = 'ТЕЛЕ2 москва'")),
              QStringLiteral("1"));
    // The underscore stands for the letter в. The next pattern has no leading percent sign and so
    // has to match from the start.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where name like '%МОСК_А'")),
              QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where name like 'Москва%'")),
              QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("select 'a_c' like 'a!_c' escape '!'")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select 'abc' like 'a!_c' escape '!'")), QStringLiteral("0"));
    // The unique index compares through the same collation.
    try {
        Conn->Execute(QStringLiteral("insert into t (name) values ('теле2 МОСКВА')"));
        FAIL() << "no error";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.IsDuplicateKey()) << e.Message().toStdString();
        EXPECT_EQ(e.ClassName(), QStringLiteral("EDatabaseError"));
    }
    TADOQuery dup(Conn.get());
    // Id 1 went to the first insert, so this is a primary key clash, which has to count as a
    // duplicate key like the index clash above.
    dup.SetSQL(QStringLiteral("insert into t (id, name) values (1, 'другое')"));
    try {
        dup.ExecSQL();
        FAIL() << "no error";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.IsDuplicateKey()) << e.Message().toStdString();
    }
    try {
        Conn->Execute(QStringLiteral("insert into nosuch values (1)"));
        FAIL() << "no error";
    } catch (const EDbError &e) {
        EXPECT_FALSE(e.IsDuplicateKey());
    }
    Conn->Execute(QStringLiteral("insert into t (name) values ('б'), ('А'), ('в'), ('а2')"));
    TADOQuery q(Conn.get());
    q.SetSQL(QStringLiteral("select group_concat(name, ',') from (select name from t where "
                            "length(name) < 3 order by name)"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("А,а2,б,в"));
}

TEST_F(DbTest, MissingAndCorruptFilesNameTheFile) {
    const QString missing = Path("нет такой.sqlite");
    TADOConnection c(QStringLiteral("dbtest-missing"));
    c.SetDatabaseFile(missing);
    try {
        c.Open();
        FAIL() << "no error";
    } catch (const Rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));

    const QString bad = Path("bad.sqlite");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes without an SQLite header: the error must come from Open, not from the first
    // query.
    f.write(QByteArray(4096, 'x'));
    f.close();
    c.SetDatabaseFile(bad);
    try {
        c.Open();
        FAIL() << "no error";
    } catch (const Rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
    }
    EXPECT_FALSE(c.Connected());

    try {
        // Both calls are inside the try, so the test accepts the error from either. SQLite would
        // normally create an attached file that does not exist, which is why its absence is
        // checked afterwards.
        Conn->SetAttachments({{QStringLiteral("x"), missing}});
        Conn->Execute(QStringLiteral("select 1"));
        FAIL() << "no error";
    } catch (const Rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(DbTest, AttachmentsFollowTheWantedList) {
    // Each file stores its own name, which tells later queries which attachment they reached. The
    // connection goes out of scope in each round, so the files are closed before they are
    // attached.
    for (const char *name : {"b.sqlite", "c.sqlite"}) {
        TADOConnection c(QStringLiteral("dbtest-make"));
        c.SetDatabaseFile(Path(name), true);
        c.Execute(QStringLiteral("create table Detail (v text)"));
        c.Execute(QStringLiteral("insert into Detail values (?)"), {QString::fromUtf8(name)});
    }
    Conn->SetAttachments(
        {{QStringLiteral("d1"), Path("b.sqlite")}, {QStringLiteral("d2"), Path("c.sqlite")}});
    EXPECT_EQ(Scalar(QStringLiteral("select d1.Detail.v || d2.Detail.v from d1.Detail, d2.Detail")),
              QStringLiteral("b.sqlitec.sqlite"));
    // Unqualified names reach the first attached schema that has the table.
    EXPECT_EQ(Scalar(QStringLiteral("select v from Detail")), QStringLiteral("b.sqlite"));
    // The new list replaces the old one: d1 moves to another file and d2 is detached, so its table
    // can no longer be queried. TableNames still lists just the main database.
    Conn->SetAttachments({{QStringLiteral("d1"), Path("c.sqlite")}});
    EXPECT_EQ(Scalar(QStringLiteral("select v from d1.Detail")), QStringLiteral("c.sqlite"));
    EXPECT_THROW(Scalar(QStringLiteral("select v from d2.Detail")), Rtl::EDatabaseError);
    EXPECT_EQ(Conn->TableNames(), QStringList{QStringLiteral("t")});
}

TEST_F(DbTest, CommandHookSeesEveryStatementThatRan) {
    QStringList seen;
    Conn->SetCommandHook([&](const QString &sql) { seen << sql; });
    Conn->Execute(QStringLiteral("insert into t (name) values ('a')"));
    TADOQuery q(Conn.get());
    q.SetSQL(QStringLiteral("select * from t"));
    q.Open();
    q.SetSQL(QStringLiteral("update t set n = 1"));
    q.ExecSQL();
    EXPECT_THROW(Conn->Execute(QStringLiteral("update nosuch set n = 1")), Rtl::EDatabaseError);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("insert into t (name) values ('a')"),
                                 QStringLiteral("select * from t"),
                                 QStringLiteral("update t set n = 1")}));
}

TEST_F(DbTest, NestedTransactionsUseSavepoints) {
    Conn->BeginTrans();
    Conn->Execute(QStringLiteral("insert into t (name) values ('outer')"));
    Conn->BeginTrans();
    Conn->Execute(QStringLiteral("insert into t (name) values ('inner')"));
    // Undoes the inner level alone; the commit that follows then ends the outer one, and a further
    // commit has nothing to end and throws.
    Conn->RollbackTrans();
    Conn->CommitTrans();
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(name) from t")), QStringLiteral("outer"));
    EXPECT_THROW(Conn->CommitTrans(), Rtl::EDatabaseError);
    const auto cols = Conn->ColumnInfo(QStringLiteral("t"));
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[1].Name, QStringLiteral("name"));
    EXPECT_EQ(cols[1].Size, 50);
    EXPECT_TRUE(cols[0].PrimaryKey);
}

TEST_F(DbTest, JetIdiomsRunAfterTranslation) {
    Conn->Execute(QStringLiteral("insert into t (name, n) values ('79161234567', 1), "
                                 "('Right(x, 1)', 2), ('abc', 3)"));
    // Each result is the first field of the first row. A Right of length 0 must be empty, although
    // substr with a start of -0 would return the whole text, and the quoted Right(x, 1) must stay
    // untouched. With TOP and a closing semicolon, the limit has to go before the semicolon.
    struct Case {
        const char *jet;
        const char *result;
    } cases[] = {
        {"select Right(name, 10) from t where n = 1", "9161234567"},
        {"select RIGHT ( name , 3 ) || left(name, 2) from t where n = 3", "abcab"},
        {"select right(name, 0) from t where n = 3", ""},
        {"select name from t where name = 'Right(x, 1)'", "Right(x, 1)"},
        {"select IIf(n > 1, 'big', Left(name, 1)) from t where n = 1", "7"},
        {"select top 1 name from t order by n desc", "abc"},
        {"SELECT DISTINCT TOP 2 n from t order by n;", "1"},
        {"select count(*) from t where name like \"%c\"", "1"},
    };
    for (const Case &c : cases) {
        const QString sql = TSqlDialect::TranslateJet(TDbDriver::SQLite, QString::fromUtf8(c.jet));
        EXPECT_EQ(Scalar(sql), QString::fromUtf8(c.result)) << c.jet << " -> " << sql.toStdString();
    }
    // Scalar sees one row and cannot tell whether the limit worked, so the rows are counted here:
    // two of three.
    TADOQuery q(Conn.get());
    q.SetCursorLocation(TCursorLocation::clUseClient);
    q.SetSQL(TSqlDialect::TranslateJet(TDbDriver::SQLite,
                                       QStringLiteral("select top 2 n from t order by n")));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // PostgreSQL has its own right function, so the call stays; the double-quoted text becomes a
    // single-quoted one with its inner quote doubled.
    EXPECT_EQ(
        TSqlDialect::TranslateJet(TDbDriver::PostgreSQL,
                                  QStringLiteral("select Right(a, 2) from t where b like \"%x'\"")),
        QStringLiteral("select right(a, 2) from t where b like '%x'''"));
}

TEST(SqlScript, SplitsOnlyOutsideQuotesAndComments) {
    // Of the semicolons here, those in the line comment, the block comment and both kinds of
    // quotes must not split, and a tail of comments alone adds no part.
    const QStringList parts = SplitSqlScript(QStringLiteral(
        "-- head; comment\r\ncreate table a (x text);\r\n"
        "insert into a values ('a;b');  /* c; d */ insert into a values (\"e;f\");\r\n"
        "-- tail only\r\n"));
    ASSERT_EQ(parts.size(), 3);
    // Compares the end, because a comment before a statement may stay in its part.
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("create table a (x text)")));
    EXPECT_EQ(parts[1], QStringLiteral("insert into a values ('a;b')"));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("insert into a values (\"e;f\")")));
}

} // namespace
