// The registry's start-up upgrade on both backends.

#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "storage/reestrupgrade.h"
#include "storage/schema.h"
#include "storage/serverdetails.h"
#include "storage/svodcommands.h"
#include "testkit/backends.h"
#include "testkit/queryrows.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Storage::TReestrUpgrade;
using Platform::TADOConnection;

namespace {

// A registry of the old layout: the three directories of their own and no reestr_Phones.
// The types are ones both backends read.
QString LegacyReestrScript(bool withKnown) {
    // The rows are chosen for what the move may spoil: one number spelt with 8 and again with +7,
    // limits with fractions, a doubled quote that stands for the one in O'Нил, and employees with
    // most columns left NULL.
    QString sql = QStringLiteral(
        "create table reestr_DetInfo (DetName varchar(150) primary key, PeriodBegin varchar(8), "
        "PeriodEnd varchar(8), PhonesCount integer, CallsCount integer, Comments "
        "varchar(255));"
        "create table reestr_Variables (var_name varchar(50) primary key, var_value "
        "varchar(255));"
        "insert into reestr_DetInfo (DetName) values ('Март');"
        "create table reestr_Sotrud (PhoneNum varchar(50) not null primary key, Alias "
        "varchar(150), Department varchar(100), Position varchar(100), TabelNum integer, "
        "limit_type varchar(1), limit_cache_total float, limit_cache_local float, "
        "limit_cache_MG float, limit_cache_rouming float, limit_cache_GPRS float, "
        "limit_cache_SMS float, limit_volume_local integer, limit_volume_MG integer, "
        "limit_volume_rouming integer, limit_volume_GPRS integer, limit_volome_SMS integer, "
        "call_to_sotrud_pay varchar(1), call_to_partner_pay varchar(1), Comments varchar(255));"
        "insert into reestr_Sotrud values ('8 (916) 123-45-67', 'Иванов', 'Продажи', "
        "'Менеджер', 123, 'A', 1500.0, 500.0, 300.0, 2000.0, 250.4, 100.5, 60, 30, 10, 1024, "
        "50, '1', '0', 'первый');"
        "insert into reestr_Sotrud (PhoneNum, Alias) values ('+7 916 123-45-67', 'Двойник');"
        "insert into reestr_Sotrud (PhoneNum, Alias, Department) values ('9031112233', "
        "'Петров', 'Склад');"
        "create table reestr_Partners (PhoneNum varchar(50) not null primary key, Alias "
        "varchar(150), Comments varchar(255));"
        "insert into reestr_Partners values ('(495) 111-22-33', 'O''Нил', 'партнер');");
    // Without this table the upgrade fails, which the rollback test relies on. Its number 0900 has
    // fewer than ten digits and must become a key as it is.
    if (withKnown)
        sql += QStringLiteral(
            "create table reestr_Known (PhoneNum varchar(50) not null primary key, Alias "
            "varchar(150), Comments varchar(255));"
            "insert into reestr_Known values ('0900', 'Справочная', NULL);");
    return sql;
}

// Each row comes back as one string with its columns joined by "|" and a NULL written as the word
// NULL, the form all expected rows here use.
QStringList RowsOf(TADOConnection &c, const QString &sql) {
    return TestKit::QueryRows(c, sql);
}

// The messages of the upgrade's log while it lives.
class TUpgradeLog {
public:
    TUpgradeLog() {
        // The list outlives the object, so it is emptied here; otherwise a second run in a loop
        // would also count the lines of the first.
        Lines().clear();
        // The handler is one for the whole process. The previous one is kept so that the
        // destructor can put it back, also when a failed ASSERT leaves the test early.
        FPrevious = qInstallMessageHandler(&TUpgradeLog::Handler);
    }
    ~TUpgradeLog() { qInstallMessageHandler(FPrevious); }
    // Static because Qt takes a plain function as its handler, which has no object to write to.
    // All instances share the list, so only one should live at a time.
    static QStringList &Lines() {
        static QStringList lines;
        return lines;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext &context, const QString &text) {
        // The category may be null and is tested before the comparison. Messages of other
        // categories are dropped while the object lives, not passed on to FPrevious.
        if (context.category && QLatin1String(context.category) == QLatin1String("tarvexa.upgrade"))
            Lines() << text;
    }
    QtMessageHandler FPrevious;
};

// Gives each test an open registry connection to the backend's test database. The tests first
// build an old layout over it, then run the upgrade over the same connection and inspect the
// tables through Rows and Tables.
class ReestrUpgradeTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // The base may have skipped the test or failed, and then there may be no database to
        // connect to.
        if (IsSkipped() || HasFatalFailure())
            return;
        Db->Connect(Reestr);
    }
    void TearDown() override {
        // The connection is closed before the base cleans up, so it does not hold the database
        // open at that point.
        Reestr.Close();
        TBackendTest::TearDown();
    }
    QStringList Rows(const QString &sql) { return RowsOf(Reestr, sql); }
    // Names are put in lower case and sorted, so that one expected list serves both backends
    // whatever case and order they report.
    QStringList Tables() {
        QStringList t;
        for (const QString &n : Reestr.TableNames())
            t << n.toLower();
        t.sort();
        return t;
    }

    TADOConnection Reestr{QStringLiteral("upgrade_test_reestr")};
};
TARVEXA_BACKENDS(ReestrUpgradeTest);

} // namespace

TEST_P(ReestrUpgradeTest, LegacyDirectoriesBecomeOneDirectory) {
    Reestr.ExecuteScript(LegacyReestrScript(true));
    // Each directory becomes a phone_type: S for reestr_Sotrud, P for reestr_Partners, K for
    // reestr_Known. PhoneNum keeps the old spelling, while PhoneNum10 gets the bare number, so
    // "(495) 111-22-33" becomes 4951112233. The limit_cache columns go to limit_money, with GPRS
    // becoming Internet, and are rounded to whole numbers: 250.4 gives 250 and 100.5 gives 101,
    // which neither truncation nor rounding halves to even would produce. Columns without an old
    // counterpart, such as limit_money_Full, stay NULL.
    TReestrUpgrade::Upgrade(Reestr);
    // The three old directories must be gone, not just copied, and the reports table is new.
    EXPECT_EQ(Tables(), (QStringList{"reestr_customreports", "reestr_detinfo", "reestr_phones",
                                     "reestr_variables"}));
    // Both spellings of the first number give one key: the first row stays.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "select PhoneNum10, PhoneNum, phone_type, Alias, Department, Posit, TabelNum, "
            "limit_type, limit_money_Full, limit_money_Total, limit_money_Local, "
            "limit_money_MG, limit_money_rouming, limit_money_Internet, limit_money_SMS, "
            "limit_volume_local, limit_volume_MG, limit_volume_rouming, "
            "limit_volume_Internet, limit_volume_SMS, call_to_sotrud_pay_org, "
            "call_to_partner_pay_org, abon_plata_pay_org, Comments, SvodComment "
            "from reestr_Phones order by phone_type, PhoneNum10")),
        (QStringList{
            "0900|0900|K|Справочная|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "4951112233|(495) 111-22-33|P|O'Нил|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|партнер|NULL",
            "9031112233|9031112233|S|Петров|Склад|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "9161234567|8 (916) 123-45-67|S|Иванов|Продажи|Менеджер|123|A|NULL|1500|500|300|2000|"
            "250|101|60|30|10|1024|50|1|0|NULL|первый|NULL"}));
    // The new directory keys ignore letter case and take the summary comment.
    Reestr.Execute(QStringLiteral("update reestr_Phones set SvodComment = ? where PhoneNum10 = ?"),
                   {QStringLiteral("Годовой"), QStringLiteral("9031112233")});
    // The letters are Cyrillic, so a comparison that folds only Latin letters would find no row
    // here.
    EXPECT_EQ(Rows(QStringLiteral("select Alias from reestr_Phones where SvodComment = 'ГОДОВОЙ'")),
              QStringList{QStringLiteral("Петров")});
    // A second run changes nothing.
    TReestrUpgrade::Upgrade(Reestr);
    // Three employees less the repeated number, one partner and one known number make 4.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Phones")), QStringList{"4"});
    // There is no result to check: an exception from this call would fail the test.
    TReestrUpgrade::TestConnection(Reestr);
}

TEST_P(ReestrUpgradeTest, OlderDirectoryGetsItsCommentColumnAndTheReportsTable) {
    // The directory is already a single table, so nothing has to be merged; only the SvodComment
    // column and the reestr_customreports table are lacking.
    Reestr.ExecuteScript(QStringLiteral(
        "create table reestr_Variables (var_name varchar(50) primary key, var_value "
        "varchar(255));"
        "create table reestr_Phones (PhoneNum10 varchar(10) primary key, PhoneNum varchar(50), "
        "phone_type varchar(1) not null, Alias varchar(150));"
        "insert into reestr_Phones values ('9160000001', '9160000001', 'S', 'Сидоров');"));
    TReestrUpgrade::Upgrade(Reestr);
    QStringList names;
    // Stays 0 when the column is not found, so the check of the width fails too.
    int width = 0;
    for (const auto &col : Reestr.ColumnInfo(QStringLiteral("reestr_Phones"))) {
        names << col.Name.toLower();
        if (col.Name.compare(QLatin1String("SvodComment"), Qt::CaseInsensitive) == 0)
            width = col.Size;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("svodcomment")));
    EXPECT_EQ(width, 250);
    EXPECT_TRUE(Tables().contains(QStringLiteral("reestr_customreports")));
    // The second run meets a column that already exists and must neither try to add it again nor
    // touch the row.
    TReestrUpgrade::Upgrade(Reestr);
    EXPECT_EQ(Rows(QStringLiteral("select PhoneNum10, Alias, SvodComment from reestr_Phones")),
              QStringList{QStringLiteral("9160000001|Сидоров|NULL")});
}

TEST_P(ReestrUpgradeTest, ClientTablesOfAServerGetTheirDetailKeyOnce) {
    // Client tables of an earlier version with a row each; Customer is missing.
    Reestr.ExecuteScript(QStringLiteral(
        "create table reestr_Variables (var_name varchar(50) primary key, var_value "
        "varchar(255));"
        "create table reestr_Phones (PhoneNum10 varchar(10) primary key, PhoneNum varchar(50), "
        "phone_type varchar(1) not null, Alias varchar(150), SvodComment varchar(250));"
        "create table Customer_213 (id integer primary key, FieldName varchar(150), "
        "FieldValue varchar(255));"
        "create table Customer_151_152 (id integer primary key, FieldName varchar(150), "
        "FieldValue varchar(255));"
        "insert into Customer_213 values (1, 'К оплате', '10');"
        "insert into Customer_151_152 values (1, 'Номер счета', '7');"));
    // Counts the columns that bear the key's name, ignoring case, so that 0 and 1 can be told
    // apart for the two backends.
    const auto keys = [&](const QString &table) {
        int n = 0;
        for (const auto &col : Reestr.ColumnInfo(table))
            n += col.Name.compare(Korimo::Storage::TCustomerWriter::DetailColumn(),
                                  Qt::CaseInsensitive) == 0;
        return n;
    };
    // The second run shows that the upgrade recognises tables that already have the key.
    for (int run = 0; run < 2; ++run) {
        TReestrUpgrade::Upgrade(Reestr);
        // Only a server keeps the client rows of several details in the same tables and needs the
        // key; on the other backend the tables stay as they were.
        for (const QString &t :
             {QStringLiteral("Customer_213"), QStringLiteral("Customer_151_152")})
            EXPECT_EQ(keys(t), IsServer() ? 1 : 0) << t.toStdString() << ' ' << run;
        // The upgrade extends the client tables it finds but does not create the one that is
        // missing.
        EXPECT_FALSE(Tables().contains(QStringLiteral("customer")));
    }
    // The earlier rows belong to no detail: the readers of a detail do not see them.
    if (IsServer()) {
        // This database has no detail at all, so there is none the old row could be given to and
        // its key stays NULL.
        EXPECT_EQ(Rows(QStringLiteral("select FieldValue, DetName from Customer_213")),
                  QStringList{QStringLiteral("10|NULL")});
        // The name set on the connection selects the detail whose rows are read. A NULL key
        // matches no name, so the lookup yields nullopt although the field itself is in the table.
        Reestr.SetDetailName(QStringLiteral("Май"));
        EXPECT_EQ(Korimo::Storage::Customer213Value(&Reestr, QStringLiteral("К оплате")),
                  std::nullopt);
    }
}

TEST_P(ReestrUpgradeTest, FailedUpgradeIsRolledBack) {
    // reestr_Known is left out, so the upgrade meets an error once it needs that table.
    Reestr.ExecuteScript(LegacyReestrScript(false));
    try {
        TReestrUpgrade::Upgrade(Reestr);
        FAIL() << "no error";
    } catch (const TxException &e) {
        // Exactly one identifier is expected, so the error must not be wrapped a second time on
        // its way out.
        EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{853CE832-2F37-42CE-94FA-E4BDACA7F2B6}")});
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("При приобразовании базы данных произошла ошибка:\r\n\r\n")));
        // The cause is kept behind the general text: the message still names the table that was
        // missing.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("reestr_Known"), Qt::CaseInsensitive));
    }
    // An open transaction would catch the following queries as well and hide whether the changes
    // were really undone.
    EXPECT_FALSE(Reestr.InTransaction());
    // Neither reestr_phones nor reestr_customreports is left behind, so creating tables has to be
    // part of the same transaction as copying the rows.
    EXPECT_EQ(Tables(), (QStringList{"reestr_detinfo", "reestr_partners", "reestr_sotrud",
                                     "reestr_variables"}));
    // All three rows are back, the one with the repeated number among them.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Sotrud")), QStringList{"3"});
}

namespace {

// "Check and create" is the server's own.
class ServerCheckTest : public ReestrUpgradeTest {};
// A derived fixture is a suite of its own, so its tests run only for the values given here, while
// the tests of ReestrUpgradeTest keep running on both backends.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerCheckTest,
                         ::testing::Values(TestKit::TBackend::PostgreSQL), TestKit::BackendName);

} // namespace

TEST_P(ServerCheckTest, CheckCreatesTheSchemaOnAnEmptyDatabaseAndWarnsOfCharacterTypeC) {
    // An empty result means that there is nothing to warn of; errors come as exceptions.
    EXPECT_EQ(TReestrUpgrade::CheckAndCreateServer(Db->ConnectionString()), QString());
    // The check also makes reestr_ignore_mg_rouming, which the upgrade of the old directories
    // above does not add.
    EXPECT_EQ(Tables(),
              (QStringList{"reestr_customreports", "reestr_detinfo", "reestr_ignore_mg_rouming",
                           "reestr_phones", "reestr_variables"}));
    TReestrUpgrade::TestConnection(Reestr);
    // A complete schema is left as it is.
    Reestr.Execute(QStringLiteral("insert into reestr_Variables (var_name) values ('x')"));
    EXPECT_EQ(TReestrUpgrade::CheckAndCreateServer(Db->ConnectionString()), QString());
    // The marker row would be lost if the table were made anew, and the count of 1 also shows that
    // the check adds no rows of its own here.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Variables")), QStringList{"1"});

    // A database whose character type is C folds only Latin letters: a warning.
    const QString server = TestKit::TestServerConnectionString();
    // Takes everything after "dbname=", so the name has to come last in the connection string. The
    // suffix gives the second database a name derived from that of this test.
    const QString cdb =
        Db->ConnectionString().section(QStringLiteral("dbname="), 1) + QStringLiteral("_c");
    {
        // A database is created and dropped from a connection to another one, hence this separate
        // connection.
        TADOConnection m(QStringLiteral("check_maintenance"));
        m.SetServerConnectionString(server);
        // PostgreSQL accepts a locale that differs from the template's only when copying
        // template0.
        m.Execute(QStringLiteral("create database %1 template template0 lc_ctype 'C' "
                                 "lc_collate 'C'")
                      .arg(cdb));
        m.Close();
    }
    const QString warning =
        TReestrUpgrade::CheckAndCreateServer(TestKit::WithDatabase(server, cdb));
    EXPECT_TRUE(warning.contains(QStringLiteral("\"C\""))) << warning.toStdString();
    {
        TADOConnection m(QStringLiteral("check_maintenance"));
        m.SetServerConnectionString(server);
        // PostgreSQL refuses to drop a database that still has sessions; force ends them,
        // whichever connection the check may have left.
        m.Execute(QStringLiteral("drop database %1 with (force)").arg(cdb));
        m.Close();
    }

    // A server that cannot be reached is named, without the password.
    try {
        // The database does not exist, so connecting must fail. The password is added only so that
        // the last check can look for it in the message.
        TReestrUpgrade::CheckAndCreateServer(TestKit::WithDatabase(server, "tx_no_such_db") +
                                             QStringLiteral(" password=wrong-secret"));
        FAIL() << "no error";
    } catch (const TxException &e) {
        // Looks for the identifier among those of the exception, so others may stand beside it.
        EXPECT_TRUE(e.GUIDs().contains(QStringLiteral("{51BA294B-5282-4000-9C86-FC1C1863CA56}")));
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Ошибка при попытке соединения с MS SQL сервером:\r\n")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-secret")));
    }
}

// A schema named "Reestr" that is not the program's keeps its tables through starts; the
// program's own schema of views keeps a table put there; only the program's views change.
TEST_P(ServerCheckTest, TablesInASchemaNamedReestrSurviveStarts) {
    // One situation of the database before and between two starts. The scripts run in the order of
    // the fields: beforeTables, then the server check that makes the registry tables, then
    // beforeStarts, the first start, betweenStarts and the second start.
    struct Case {
        const char *name;
        const char *beforeTables; // statements before the registry tables are made
        bool searchPathFirst;     // the database's search_path then starts with reestr
        const char *beforeStarts; // statements after the tables, before the first start
        const char *betweenStarts;
        bool views;                    // Reestr.reestr_Phones is the program's view
        const char *comment = nullptr; // the schema's comment after the starts, when given
    };
    // Has no "create schema" because it runs between the starts, when the program has already made
    // the schema. PostgreSQL folds the unquoted Reestr to reestr, so all these scripts mean the
    // same schema.
    const char *userTable = "create table Reestr.mine (a integer); insert into Reestr.mine "
                            "values (1);";
    const char *userSchema = "create schema Reestr; create table Reestr.mine (a integer); "
                             "insert into Reestr.mine values (1);";
    // Two cases look alike but end differently. A view reestr_phones that merely selects 1 is the
    // user's, and the program must not take over the schema. A view of that name that reads
    // public.reestr_Phones is taken for one the program made earlier and is brought up to date.
    // For the empty schemas the comment is compared as well: "NULL" means that the starts must not
    // have put one there.
    const Case cases[] = {
        {"a user's schema", userSchema, false, "", "", false},
        {"a user's schema first in the search path", userSchema, true, "", "", false},
        {"a user's empty schema", "create schema Reestr;", false, "", "", false, "NULL"},
        {"a user's empty schema with a comment",
         "create schema Reestr; comment on schema Reestr is 'моя';", false, "", "", false, "моя"},
        {"a user's view of another name", "", false,
         "create schema reestr; create view reestr.reestr_phones as select 1 as a;", "", false},
        {"the program's schema with a user's table", "", false, "", userTable, true},
        {"views of an earlier start", "", false,
         "create schema reestr; create view reestr.reestr_phones as select PhoneNum10 from "
         "public.reestr_Phones;",
         "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own database, since schemas and the search path would otherwise
        // carry over. It is declared before the connection, so the connection is destroyed first.
        TestKit::TTestDatabase db(TestKit::TBackend::PostgreSQL);
        ASSERT_FALSE(db.Failed()) << db.Error().toStdString();
        TADOConnection reestr(QStringLiteral("upgrade_test_schema"));
        db.Connect(reestr);
        reestr.ExecuteScript(QString::fromUtf8(c.beforeTables));
        if (c.searchPathFirst) {
            // An identifier cannot be bound as a parameter, so the name is read from the server
            // and quoted into the statement.
            const QString name =
                RowsOf(reestr, QStringLiteral("select current_database()")).value(0);
            reestr.Execute(QStringLiteral("alter database %1 set search_path = reestr, public")
                               .arg(reestr.QuoteIdentifier(name)));
            // A search_path set on the database takes effect only in new sessions, so the
            // connection is opened again. From then on an unqualified name is looked up in reestr
            // before public.
            reestr.Close();
            db.Connect(reestr);
        }
        // Makes the registry tables, in some cases with a schema reestr already present.
        TReestrUpgrade::CheckAndCreateServer(db.ConnectionString());
        // This row shows later whether the registry still reads the same table after the starts.
        reestr.Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, "
                                      "phone_type) values (?, ?, ?, ?)"),
                       {QStringLiteral("9161112233"), QStringLiteral("9161112233"),
                        QStringLiteral("Иванов"), QStringLiteral("S")});
        // Runs after the tables exist because the view of an earlier start refers to
        // public.reestr_Phones.
        reestr.ExecuteScript(QString::fromUtf8(c.beforeStarts));
        // A start is modelled as the connection test followed by the upgrade. The second one meets
        // whatever the first has left, with the user's table added in between where the case has
        // one.
        for (int start = 0; start < 2; ++start) {
            TReestrUpgrade::TestConnection(reestr);
            TReestrUpgrade::Upgrade(reestr);
            if (start == 0)
                reestr.ExecuteScript(QString::fromUtf8(c.betweenStarts));
        }
        TReestrUpgrade::TestConnection(reestr);
        // The name has no schema on purpose: it must still lead to the registry's row, also when
        // the search path begins with reestr.
        EXPECT_EQ(RowsOf(reestr, QStringLiteral("select Alias from reestr_Phones")),
                  QStringList{QStringLiteral("Иванов")});
        // Only the cases whose scripts create the table "mine" can be asked for its row.
        if (QByteArray(c.beforeTables).contains("mine") ||
            QByteArray(c.betweenStarts).contains("mine")) {
            EXPECT_EQ(RowsOf(reestr, QStringLiteral("select a from Reestr.mine")),
                      QStringList{QStringLiteral("1")});
        }
        if (c.comment) {
            EXPECT_EQ(RowsOf(reestr, QStringLiteral("select obj_description(oid, 'pg_namespace') "
                                                    "from pg_namespace where nspname = 'reestr'")),
                      QStringList{QString::fromUtf8(c.comment)});
        }
        // Lists the views of the schema that carry a comment, which is how the program's own views
        // are told from a user's. relkind 'v' leaves out tables, and obj_description is NULL for
        // an object without a comment.
        const QStringList marked =
            RowsOf(reestr, QStringLiteral("select c.relname from pg_class c join pg_namespace n on "
                                          "n.oid = c.relnamespace where n.nspname = 'reestr' and "
                                          "c.relkind = 'v' and obj_description(c.oid, 'pg_class') "
                                          "is not null order by c.relname"));
        if (c.views) {
            // One view for each of the five registry tables. For the earlier start this means that
            // the four missing ones were added and the old one was marked.
            EXPECT_EQ(marked, (QStringList{"reestr_customreports", "reestr_detinfo",
                                           "reestr_ignore_mg_rouming", "reestr_phones",
                                           "reestr_variables"}));
            // The view shows the table's columns as they are now.
            EXPECT_EQ(RowsOf(reestr, QStringLiteral("select Alias, phone_type from "
                                                    "Reestr.reestr_Phones")),
                      QStringList{QStringLiteral("Иванов|S")});
        } else {
            // In a schema that belongs to the user the program must not have put or marked any
            // view.
            EXPECT_TRUE(marked.isEmpty()) << marked.join(' ').toStdString();
        }
        // Closed while the case's database still exists.
        reestr.Close();
    }
}

namespace {

// The upgrade of a server database whose client tables were made before their rows were
// keyed by detail.
class ServerUpgradeTest : public ReestrUpgradeTest {
protected:
    void SetUp() override {
        ReestrUpgradeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registry is complete from the start, so the tests see only what the upgrade does to
        // the client tables and details.
        Korimo::Storage::TSchema::EnsureReestrTables(Reestr);
        // The tables lack the DetName column. Their ids are generated in order of insertion, so
        // "order by id" returns the rows as the test entered them.
        Reestr.ExecuteScript(QStringLiteral(
            "create table Customer (id integer generated by default as identity primary key, "
            "LicNum varchar(50), BillNum varchar(50), FieldName varchar(150), PhoneNum "
            "varchar(50), FieldValue varchar(255));"
            "create table Customer_213 (id integer generated by default as identity primary "
            "key, FieldName varchar(150), FieldValue varchar(255));"));
    }
    // A detail whose calls are of the given phones.
    void Detail(const QString &name, const QStringList &phones) {
        // The name is placed between double quotes as it is, so it must not contain one. Quoting
        // is needed for the server to keep the capital letter.
        Korimo::Storage::TServerDetails::Create(Reestr, name);
        for (const QString &p : phones)
            Reestr.Execute(QStringLiteral("insert into \"%1\" (PhoneNum, CallDateTime, Cost) "
                                          "values (?, '20260301100000', 1)")
                               .arg(name),
                           {p});
    }
    // A null QString is stored as NULL: rows about the whole bill have no phone, and a row may
    // lack the contract and bill as well. The value is always '1', as the tests look only at which
    // detail a row gets.
    void Customer(const QString &lic, const QString &bill, const QString &field,
                  const QString &phone) {
        Reestr.Execute(QStringLiteral("insert into Customer (LicNum, BillNum, FieldName, "
                                      "PhoneNum, FieldValue) values (?, ?, ?, ?, '1')"),
                       {lic, bill, field, phone});
    }
};
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerUpgradeTest,
                         ::testing::Values(TestKit::TBackend::PostgreSQL), TestKit::BackendName);

} // namespace

// A bill's rows go with the detail whose calls hold its phones; what the details do not tell
// stays without a detail, and the log says so once.
TEST_P(ServerUpgradeTest, OldClientRowsGetTheDetailOfTheirPhones) {
    // 9163334455 is put into both details, so it cannot tell which of them a bill belongs to.
    Detail(QStringLiteral("Март"), {QStringLiteral("9161112233"), QStringLiteral("9163334455")});
    Detail(QStringLiteral("Апрель"), {QStringLiteral("9162223344"), QStringLiteral("9163334455")});
    const QString sim = QStringLiteral("Номер SIM-карты");
    const QString account = QStringLiteral("Лицевой счет абонента");
    Customer("L1", "B1", account, QString());
    // Written unlike the 9161112233 of the calls, so it is found only if the number is reduced to
    // its ten digits. The account row of B1 has no phone and gets Март through its bill.
    Customer("L1", "B1", sim, QStringLiteral("8 (916) 111-22-33"));
    Customer("L2", "B2", account, QString());
    Customer("L2", "B2", sim, QStringLiteral("9162223344"));
    // The bill is decided by its other phone: 9162223344 is only in Апрель, so all three rows of
    // B2 go there.
    Customer("L2", "B2", sim, QStringLiteral("9169999999")); // in no detail
    Customer("L3", "B3", account, QString());
    Customer("L3", "B3", sim, QStringLiteral("9163334455")); // in both
    Customer(QString(), QString(), account, QString());
    // Customer_213 has neither a bill nor a phone, and with two details nothing tells where its
    // row belongs.
    Reestr.Execute(QStringLiteral("insert into Customer_213 (FieldName, FieldValue) values "
                                  "('К оплате', '10')"));
    // The rows left undecided are still so in the second run, which therefore reports them again
    // in a single line with the same counts.
    for (int run = 0; run < 2; ++run) {
        TUpgradeLog log;
        TReestrUpgrade::Upgrade(Reestr);
        EXPECT_EQ(Rows(QStringLiteral("select LicNum, FieldName, DetName from Customer order "
                                      "by id")),
                  (QStringList{"L1|" + account + "|Март", "L1|" + sim + "|Март",
                               "L2|" + account + "|Апрель", "L2|" + sim + "|Апрель",
                               "L2|" + sim + "|Апрель", "L3|" + account + "|NULL",
                               "L3|" + sim + "|NULL", "NULL|" + account + "|NULL"}))
            << run;
        EXPECT_EQ(Rows(QStringLiteral("select DetName from Customer_213")), QStringList{"NULL"});
        // Fatal, because first() below must not be called on an empty list.
        ASSERT_EQ(TUpgradeLog::Lines().size(), 1) << TUpgradeLog::Lines().join('\n').toStdString();
        // The two rows of B3 and the row without a bill make 3.
        EXPECT_TRUE(TUpgradeLog::Lines().first().contains(QStringLiteral("Customer: 3")))
            << TUpgradeLog::Lines().first().toStdString();
        EXPECT_TRUE(TUpgradeLog::Lines().first().contains(QStringLiteral("Customer_213: 1")));
    }
    // The readers of a detail now see its rows.
    Reestr.SetDetailName(QStringLiteral("Апрель"));
    // The query uses the connection on which the detail was just set, so SelectRows returns the
    // rows of Апрель only.
    Platform::TADOQuery q(&Reestr);
    Korimo::Storage::TCustomerWriter::SelectRows(q, Korimo::Storage::TCustomerTable::Customer,
                                                 QStringLiteral("PhoneNum"));
    q.Open();
    QStringList phones;
    for (; !q.Eof(); q.Next())
        phones << q.Fields(0).AsString();
    // The account row comes first with its NULL phone read as an empty string. The rows of B1,
    // which went to Март, and those of B3, which have no detail, are absent.
    EXPECT_EQ(phones, (QStringList{"", "9162223344", "9169999999"}));
}

// The server's only detail holds every old row of every client table; nothing is logged.
TEST_P(ServerUpgradeTest, TheOnlyDetailTakesEveryOldRow) {
    Detail(QStringLiteral("Март"), {QStringLiteral("9161112233")});
    Customer("L1", "B1", QStringLiteral("Счет к оплате"), QString());
    // This phone is not among the calls of Март, yet its row is given to it: with a single detail
    // there is no choice to make.
    Customer("L9", "B9", QStringLiteral("Номер SIM-карты"), QStringLiteral("9160000000"));
    Reestr.Execute(QStringLiteral("insert into Customer_213 (FieldName, FieldValue) values "
                                  "('К оплате', '10')"));
    TUpgradeLog log;
    TReestrUpgrade::Upgrade(Reestr);
    EXPECT_EQ(Rows(QStringLiteral("select DetName from Customer order by id")),
              (QStringList{"Март", "Март"}));
    EXPECT_EQ(Rows(QStringLiteral("select DetName from Customer_213")), QStringList{"Март"});
    // The log line is about rows left without a detail, and here there are none.
    EXPECT_TRUE(TUpgradeLog::Lines().isEmpty()) << TUpgradeLog::Lines().join('\n').toStdString();
}

// The details of a database are its tables made with the call columns: a table of the user's,
// a table of some of the columns, a view and the registry's tables are none.
TEST_P(ReestrUpgradeTest, DetailsAreTheTablesOfTheCallColumns) {
    using Korimo::Storage::TServerDetails;
    Korimo::Storage::TSchema::EnsureReestrTables(Reestr);
    Korimo::Storage::TSchema::CreateDetailTable(Reestr, QStringLiteral("Март"));
    // On a server the table bears the detail's name; in a database file it is called Detail.
    const QString detail = IsServer() ? QStringLiteral("Март") : QStringLiteral("Detail");
    // Each object fails in its own way: "mine" has none of the call columns, "calls" only three,
    // and "seen" has them all but is a view.
    Reestr.ExecuteScript(QStringLiteral("create table mine (a integer);"
                                        "create table calls (PhoneNum varchar(10), CallDateTime "
                                        "varchar(14), Duration integer);"
                                        "create view seen as select * from %1;")
                             .arg(Reestr.QuoteIdentifier(detail)));
    EXPECT_EQ(TServerDetails::Names(Reestr), QStringList{detail});
}

// Details made while Duration was a 32-bit column hold 2^31 seconds after the upgrade and
// keep their rows; a table that is no detail is left as it is, and a detail a view of the
// user's reads keeps its column, which the log says, the start going on.
TEST_P(ServerUpgradeTest, OlderDetailsGetA64BitDuration) {
    // The old layout is derived from the present script, so apart from Duration the tables have
    // exactly the columns by which a detail is recognised.
    QString older = Korimo::Storage::TSchema::Script(QStringLiteral("create_detail_sql"),
                                                     Platform::TDbDriver::PostgreSQL);
    // If the script were worded differently, the replacement below would do nothing and the test
    // would pass without ever seeing a 32-bit column.
    ASSERT_TRUE(older.contains(QStringLiteral("Duration bigint")));
    older.replace(QStringLiteral("Duration bigint"), QStringLiteral("Duration integer"));
    // replace changes the string in place, so each name works on a copy and the placeholder stays
    // in the original.
    for (const QString &name : {QStringLiteral("Март"), QStringLiteral("Viewed")})
        Reestr.ExecuteScript(
            QString(older).replace(QStringLiteral("<%TABLE%>"), Reestr.QuoteIdentifier(name)));
    // PostgreSQL does not change the type of a column that a view uses, so this detail cannot be
    // converted.
    Reestr.Execute(QStringLiteral("create view mine_calls as select Duration from \"Viewed\""));
    // The table "mine" has a column of the same name but is no detail, so a search by column name
    // alone would wrongly change it.
    Reestr.ExecuteScript(QStringLiteral(
        "insert into \"Март\" (PhoneNum, CallDateTime, Duration) values ('9161112233', "
        "'20260301100000', 100);"
        "create table mine (Duration integer);"));
    // Returns an empty string when the column is missing, which equals none of the expected types.
    const auto durationType = [&](const QString &table) {
        for (const Platform::TDbColumnInfo &c : Reestr.ColumnInfo(table))
            if (c.Name.compare(QLatin1String("Duration"), Qt::CaseInsensitive) == 0)
                return c.Type;
        return QString();
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TUpgradeLog log;
        TReestrUpgrade::Upgrade(Reestr);
        EXPECT_EQ(durationType(QStringLiteral("Март")), QStringLiteral("bigint"));
        EXPECT_EQ(durationType(QStringLiteral("mine")), QStringLiteral("integer"));
        EXPECT_EQ(durationType(QStringLiteral("Viewed")), QStringLiteral("integer"));
        // The only line is about "Viewed". The failed change must not stop the others, and as the
        // column is still 32-bit, the second run reports it again.
        ASSERT_EQ(TUpgradeLog::Lines().size(), 1) << TUpgradeLog::Lines().join('\n').toStdString();
        EXPECT_TRUE(TUpgradeLog::Lines().first().startsWith(
            QStringLiteral("Детализация \"Viewed\": продолжительность осталась 32-битной")))
            << TUpgradeLog::Lines().first().toStdString();
    }
    // 2^31 is 2147483648, one more than a 32-bit integer can hold.
    Reestr.Execute(QStringLiteral("insert into \"Март\" (PhoneNum, CallDateTime, Duration) values "
                                  "('9161112233', '20260302100000', ?)"),
                   {qint64(1) << 31});
    // The sum is 2147483648 + 100 = 2147483748, so the row from before the upgrade has kept its
    // 100 seconds.
    EXPECT_EQ(Rows(QStringLiteral("select sum(Duration), max(Duration), count(*) from \"Март\"")),
              QStringList{QStringLiteral("2147483748|2147483648|2")});
}
