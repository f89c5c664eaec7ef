/*
 * Exercises the storage layer on a local SQLite base and on a server with the same cases: the
 * schema, the choice of details, the registry's change time and the lookup of phone types. The
 * fixture prepares a base with the registry and its six sample phones, and its helpers create
 * details and connect to them in the way each backend needs. Most cases then pass detail names to
 * Base.SetConnectionString and put the FROM text that Base returns into their own queries on the
 * detail or registry connection. That text belongs to the current choice, so it has to be fetched
 * again after each change. Expected values branch on IsServer() where the backends differ by
 * design.
 */
#include "core/globals.h"
#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
#include "storage/detailcatalogue.h"
#include "storage/reestrphonetype.h"
#include "storage/schema.h"
#include "storage/storagevalues.h"
#include "storage/tbase.h"
#include "testkit/basebackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using Korimo::Classes::TBase;
using Korimo::Classes::Exceptions::TxException;
using Korimo::DataModules::DatBaseConnections::TfrmDM;
using Korimo::Storage::TSchema;
using Platform::TADOConnection;
using Platform::TADOQuery;

namespace {

using TestKit::TBackend;

// A registry and its details on each backend: local mode is the base folder of a new start
// (registry with its sample rows, the sample detail); server mode is an empty database after
// "check and create", given the same sample rows.
class StorageTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override {
        SetUpBase(TLocalBase::BaseFiles);
        if (IsSkipped() || HasFatalFailure())
            return;
        if (IsServer()) {
            // The server database starts empty, so the check must have created each of the five
            // registry tables.
            ASSERT_EQ(CreatedReestrTables.size(), 5);
            // A local base already has these rows from its creation; running the script here gives
            // the server the same six phones, which many cases count on.
            DM.ADOConnectionReestr->ExecuteScript(TSchema::Script(
                QStringLiteral("reestr_sample_sql"), DM.ADOConnectionReestr->Driver()));
        }
    }
    void TearDown() override {
        // CompareDigits is a global that some cases set to 7. Resetting it here also covers a case
        // that left early on a failed ASSERT.
        Korimo::CompareDigits = 10;
        TBaseBackendTest::TearDown();
    }

    // Returns the first field of the first row as text, so numbers are compared as strings such as
    // "606". The parameters are bound in the order of the question marks.
    QString Scalar(TADOConnection *c, const QString &sql, const QVariantList &params = {}) {
        TADOQuery q(c);
        q.SetSQL(sql);
        for (const QVariant &v : params)
            q.AddParameter(v);
        q.Open();
        return q.Fields(0).AsString();
    }
    // A connection of its own to the database that holds a detail: its file, or the server.
    void ConnectDetail(TADOConnection &c, const QString &name) {
        // Just the target is set here; the callers do not open the connection themselves, their
        // first use of it does.
        if (IsServer())
            c.SetServerConnectionString(Db->ConnectionString());
        else
            c.SetDatabaseFile(TBase::DetailFileName(BaseDir, name));
    }
    // A new, empty detail: a file with its table Detail, or a table on the server.
    void CreateDetail(const QString &name) {
        // A local detail is a file of its own with the table inside, while on a server it is one
        // more table in the shared database.
        if (!IsServer()) {
            TSchema::CreateDetailDatabase(TBase::DetailFileName(BaseDir, name));
            return;
        }
        TADOConnection c(QStringLiteral("create_detail"));
        ConnectDetail(c, name);
        TSchema::CreateDetailTable(c, name);
    }
    // The call table of a detail on a connection from ConnectDetail.
    QString TableOf(const QString &name) const {
        // The server name comes back ready for SQL text, which names with quotes or Cyrillic
        // capitals need.
        return IsServer() ? TBase::DetailTable(name) : QStringLiteral("Detail");
    }
    // A detail whose rows are all alike but for NN, so only TableNN tells details apart.
    void MakeDetail(const QString &name, int rows) {
        // Each row costs 1.25, a value that binary floating point holds exactly, so sums over n
        // rows can be compared as exactly n times 1.25.
        CreateDetail(name);
        TADOConnection c(QStringLiteral("make_detail"));
        ConnectDetail(c, name);
        // SetText and SetFloat address columns by their place in this list, not by their place in
        // the table.
        Platform::TTableAppender a(
            &c, TableOf(name),
            {QStringLiteral("PhoneNum"), QStringLiteral("ServicePrep"), QStringLiteral("Cost")});
        for (int i = 0; i < rows; ++i) {
            a.SetText(0, QStringLiteral("9160000101"));
            a.SetText(1, QStringLiteral("CALL"));
            a.SetFloat(2, 1.25);
            a.Append();
        }
        a.Finish();
    }
};
TARVEXA_BACKENDS(StorageTest);

// The files of local mode: the sample detail, missing and corrupt detail files.
class LocalStorageTest : public StorageTest {};
// The suite gets just the SQLite value, so its cases may work with files without asking
// IsServer(). A derived fixture is a suite of its own and needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(SQLite, LocalStorageTest, ::testing::Values(TBackend::SQLite),
                         TestKit::BackendName);

// One expected column, with its type written as the local schema declares it; TypeOn turns it into
// the server's.
struct Column {
    const char *name;
    const char *type;
    bool notNull;
    bool pk;
};

// Types as each backend declares them: "TEXT(n)" for the case-insensitive texts of the local
// schema, "REAL" for money; the server has "CITEXT(n)" and "DOUBLE PRECISION".
QString TypeOn(TBackend backend, const char *localType) {
    // For example "TEXT(10)" becomes "CITEXT(10)", as mid(4) keeps the length with its
    // parentheses. A bare "TEXT" has none and stays as it is, and so does INTEGER.
    QString t = QString::fromUtf8(localType);
    if (backend == TBackend::SQLite)
        return t;
    if (t.startsWith(QLatin1String("TEXT(")))
        return QStringLiteral("CITEXT") + t.mid(4);
    if (t == QLatin1String("REAL"))
        return QStringLiteral("DOUBLE PRECISION");
    return t;
}

// Compares a table's columns with the list by position, so a column in the wrong place fails as
// well as a missing one. Primary keys of several columns are marked on each of them.
void ExpectColumns(TADOConnection &c, TBackend backend, const QString &table,
                   const std::vector<Column> &want) {
    const std::string where = table.toStdString();
    const auto got = c.ColumnInfo(table);
    // The loop indexes got by the size of want, so a different count has to stop here. ASSERT
    // leaves this helper alone; the calling test goes on with its next table.
    ASSERT_EQ(got.size(), qsizetype(want.size())) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        // Unquoted names of the server's scripts fold to lower case; both read them alike.
        EXPECT_EQ(got[i].Name.toLower(), QString::fromUtf8(want[i].name).toLower()) << where;
        EXPECT_EQ(got[i].Type.toUpper(), TypeOn(backend, want[i].type))
            << where << "." << want[i].name;
        EXPECT_EQ(got[i].NotNull, want[i].notNull) << where << "." << want[i].name;
        EXPECT_EQ(got[i].PrimaryKey, want[i].pk) << where << "." << want[i].name;
    }
}

TEST_P(StorageTest, TablesHaveTheSchemaColumns) {
    TADOConnection r(QStringLiteral("schema_r"));
    if (IsServer())
        r.SetServerConnectionString(Db->ConnectionString());
    else
        r.SetDatabaseFile(TBase::ReestrFileName(BaseDir));
    // These 11 columns, the 12 limits and the 4 payer flags added below make 27, listed in the
    // table's own order because ExpectColumns compares by position.
    std::vector<Column> phones = {
        {"PhoneNum10", "TEXT(10)", true, true},    {"PhoneNum", "TEXT(50)", false, false},
        {"Alias", "TEXT(150)", false, false},      {"Comments", "TEXT(255)", false, false},
        {"phone_type", "TEXT(1)", true, false},    {"EMail", "TEXT(150)", false, false},
        {"Department", "TEXT(150)", false, false}, {"Posit", "TEXT(150)", false, false},
        {"TabelNum", "TEXT(50)", false, false},    {"SvodComment", "TEXT(250)", false, false},
        {"limit_type", "TEXT(1)", false, false}};
    for (const char *n :
         {"limit_money_Full", "limit_money_Total", "limit_money_Local", "limit_money_MG",
          "limit_money_rouming", "limit_money_SMS", "limit_money_Internet", "limit_volume_local",
          "limit_volume_MG", "limit_volume_rouming", "limit_volume_SMS", "limit_volume_Internet"})
        phones.push_back({n, "INTEGER", false, false});
    for (const char *n : {"call_to_sotrud_pay_org", "call_to_partner_pay_org", "abon_plata_pay_org",
                          "other_plata_pay_org"})
        phones.push_back({n, "TEXT(1)", false, false});
    const TBackend b = GetParam();
    ExpectColumns(r, b, QStringLiteral("reestr_Phones"), phones);
    ExpectColumns(r, b, QStringLiteral("reestr_DetInfo"),
                  {{"DetName", "TEXT(150)", true, true},
                   {"PeriodBegin", "TEXT(8)", false, false},
                   {"PeriodEnd", "TEXT(8)", false, false},
                   {"PhonesCount", "INTEGER", false, false},
                   {"CallsCount", "INTEGER", false, false},
                   {"Comments", "TEXT(255)", false, false}});
    ExpectColumns(r, b, QStringLiteral("reestr_CustomReports"),
                  {{"ReportName", "TEXT(150)", true, true}, {"ScriptText", "TEXT", false, false}});
    ExpectColumns(r, b, QStringLiteral("reestr_Variables"),
                  {{"var_name", "TEXT(50)", true, true}, {"var_value", "TEXT(255)", false, false}});
    // Both columns form the key, so one ignore_type can have many values.
    ExpectColumns(
        r, b, QStringLiteral("reestr_ignore_mg_rouming"),
        {{"ignore_type", "TEXT(1)", true, true}, {"ignore_value", "TEXT(150)", true, true}});
    // No detail has been created yet, so on a server too the database holds just the registry's
    // tables.
    EXPECT_EQ(r.TableNames().size(), 5);
    // The start-up probe.
    EXPECT_EQ(Scalar(&r, QStringLiteral("select count(*) from reestr_Variables")),
              QStringLiteral("0"));
    // The unique number index, and keys that ignore letter case as Jet's did.
    EXPECT_THROW(
        r.Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type) "
                                 "values ('1', '+7 (916) 000-01-01', 'S')")),
        Rtl::EDatabaseError);
    r.Execute(QStringLiteral("insert into reestr_DetInfo (DetName) values ('Июнь')"));
    // The two spellings must count as one key and be reported as a duplicate on both backends.
    // SQLite's built-in NOCASE folds just the ASCII letters, so Cyrillic names show that the local
    // schema compares more widely.
    try {
        r.Execute(QStringLiteral("insert into reestr_DetInfo (DetName) values ('ИЮНЬ')"));
        FAIL() << "no error";
    } catch (const Platform::EDbError &e) {
        EXPECT_TRUE(e.IsDuplicateKey()) << e.Message().toStdString();
    }
    // Number 2 is new, so the missing phone_type is what gets refused: the column is NOT NULL and
    // must have no default to fall back on.
    EXPECT_THROW(r.Execute(QStringLiteral(
                     "insert into reestr_Phones (PhoneNum10, PhoneNum) values ('2', '2')")),
                 Rtl::EDatabaseError);
    // A bound parameter has to ignore case as well; the answer keeps the spelling that was stored.
    EXPECT_EQ(Scalar(&r, QStringLiteral("select DetName from reestr_DetInfo where DetName = ?"),
                     {QStringLiteral("июНЬ")}),
              QStringLiteral("Июнь"));

    const QString name = QStringLiteral("Пусто");
    CreateDetail(name);
    TADOConnection d(QStringLiteral("schema_d"));
    // ColumnInfo takes the bare name, unlike the statements below, which need TableOf. NN is
    // expected as NOT NULL on the server alone, as the local integer key is reported without it.
    ConnectDetail(d, name);
    // Every charge code fits, nothing keys the charges, so two equal rows are both kept.
    ExpectColumns(d, b, IsServer() ? name : QStringLiteral("Detail"),
                  {{"NN", "INTEGER", IsServer(), true},
                   {"PhoneNum", "TEXT(10)", false, false},
                   {"CallDateTime", "TEXT(14)", false, false},
                   {"Abonent", "TEXT(50)", false, false},
                   {"AbonentPrep", "TEXT(50)", false, false},
                   // A server's integer has 32 bits; a reader's duration is unsigned.
                   {"Duration", IsServer() ? "BIGINT" : "INTEGER", false, false},
                   {"Direction", "TEXT(1)", false, false},
                   {"CallType", "TEXT(100)", false, false},
                   {"Service", "TEXT(100)", false, false},
                   {"ServicePrep", "TEXT(30)", false, false},
                   {"SubService", "TEXT(10)", false, false},
                   {"ZonePC", "TEXT(255)", false, false},
                   {"ZoneVTK", "TEXT(255)", false, false},
                   {"local_MG_roum", "TEXT(10)", false, false},
                   {"Cost", "REAL", false, false}});
    EXPECT_EQ(Scalar(&d, QStringLiteral("select count(*) from ") + TableOf(name)),
              QStringLiteral("0"));
    for (int i = 0; i < 2; ++i)
        d.Execute(QStringLiteral("insert into %1 (PhoneNum, ServicePrep, Cost) values "
                                 "('9160000101', 'SPECIAL_SERVICES_PLATA', 10)")
                      .arg(TableOf(name)));
    // The two rows are equal in what was inserted; NN alone tells them apart.
    EXPECT_EQ(Scalar(&d, QStringLiteral("select count(distinct NN) from ") + TableOf(name)),
              QStringLiteral("2"));
    // A second creation under the same name must fail, not replace the detail. The server's
    // database refuses the duplicate table itself, while local mode raises the program's own
    // exception.
    if (IsServer()) {
        EXPECT_THROW(CreateDetail(name), Rtl::EDatabaseError);
    } else {
        EXPECT_THROW(CreateDetail(name), TxException);
    }
}

TEST_P(StorageTest, MissingRegistryTablesAreCreatedAndTheRestKept) {
    TADOConnection *r = DM.ADOConnectionReestr;
    r->Execute(QStringLiteral("drop table reestr_CustomReports"));
    r->Execute(QStringLiteral("drop table reestr_Variables"));
    // The result lists the tables that this call had to create, so a second call on a complete
    // registry returns an empty list.
    EXPECT_EQ(TSchema::EnsureReestrTables(*r), (QStringList{QStringLiteral("reestr_CustomReports"),
                                                            QStringLiteral("reestr_Variables")}));
    EXPECT_EQ(TSchema::EnsureReestrTables(*r), QStringList());
    EXPECT_EQ(r->TableNames().size(), 5);
    // The sample phones are still there: the existing tables were not made anew.
    EXPECT_EQ(Scalar(r, QStringLiteral("select count(*) from reestr_Phones")), QStringLiteral("6"));
    // The upgrade's SvodComment column, added when an older directory lacks it.
    r->Execute(QStringLiteral("alter table reestr_Phones drop column SvodComment"));
    TSchema::AddTextColumn(*r, QStringLiteral("reestr_Phones"), QStringLiteral("SvodComment"), 250);
    const auto cols = r->ColumnInfo(QStringLiteral("reestr_Phones"));
    ASSERT_FALSE(cols.isEmpty());
    // The added column lands at the end; its name is compared in lower case because the server
    // folds it.
    EXPECT_EQ(cols.last().Name.toLower(), QStringLiteral("svodcomment"));
    EXPECT_EQ(cols.last().Size, 250);
    r->Execute(QStringLiteral("update reestr_Phones set SvodComment = 'Проверка' where "
                              "PhoneNum10 = '9160000101'"));
    // A column added later has to ignore letter case like those of a new table, so the capitals
    // must find the row.
    EXPECT_EQ(Scalar(r, QStringLiteral("select count(*) from reestr_Phones where SvodComment = "
                                       "'ПРОВЕРКА'")),
              QStringLiteral("1"));
    // A failed creation leaves nothing behind.
    r->Execute(QStringLiteral("drop table reestr_Variables"));
    r->Execute(QStringLiteral("drop table reestr_DetInfo"));
    r->Execute(QStringLiteral("create table reestr_Variables_x (x integer)"));
    // The view occupies the name, so creating the table reestr_Variables must fail in a call that
    // also has reestr_DetInfo to create.
    r->Execute(QStringLiteral("create view reestr_Variables as select x from reestr_Variables_x"));
    EXPECT_THROW(TSchema::EnsureReestrTables(*r), Rtl::EDatabaseError);
    // The failed call has to end its own transaction. Left open, it would take in whatever the
    // connection runs next.
    EXPECT_FALSE(r->InTransaction());
    EXPECT_FALSE(r->TableNames().contains(QStringLiteral("reestr_DetInfo"), Qt::CaseInsensitive));
}

TEST_P(StorageTest, LoadedTextsWithQuotesReadBackThroughTheUnion) {
    // A fixture load: numbers and parties holding "'" and '"', charges and calls, two details.
    struct Row {
        const char *phone;
        const char *party;
        const char *prep;
        double cost;
    };
    // Three of the four rows have the number with the apostrophe, and the first and last rows are
    // equal, so a union that dropped duplicates would change each total below.
    const Row rows[] = {
        {"916'000101", "O'Brien", "CALL", 1.5},
        {"9160000102", "\"Такси\"; drop table reestr_Phones; --", "SMS", 2.0},
        {"916'000101", "O'Brien", "ABON_PLATA", 300.0},
        {"916'000101", "O'Brien", "CALL", 1.5},
    };
    // The details' names hold quotes too, which tests the file or table name and the union built
    // from it, not just the stored values.
    for (const QString &name : {QStringLiteral("Июль'26"), QStringLiteral("Август \"26\"")}) {
        CreateDetail(name);
        TADOConnection c(QStringLiteral("load"));
        ConnectDetail(c, name);
        Platform::TTableAppender a(&c, TableOf(name),
                                   {QStringLiteral("PhoneNum"), QStringLiteral("Abonent"),
                                    QStringLiteral("ServicePrep"), QStringLiteral("Cost")});
        for (const Row &r : rows) {
            a.SetText(0, QString::fromUtf8(r.phone));
            a.SetText(1, QString::fromUtf8(r.party));
            a.SetText(2, QString::fromUtf8(r.prep));
            a.SetFloat(3, r.cost);
            a.Append();
        }
        a.Finish();
    }
    // From here on both details are read together, so the expected counts are twice those of one
    // load.
    Base.SetConnectionString({QStringLiteral("Июль'26"), QStringLiteral("Август \"26\"")});
    const QString from = Base.OneOrManyDetailTablesForSelect();
    TADOConnection *d = DM.ADOConnectionDetail;
    // Three rows in each of two details make 6.
    EXPECT_EQ(Scalar(d, QStringLiteral("select count(*) from %1 where PhoneNum = ?").arg(from),
                     {QStringLiteral("916'000101")}),
              QStringLiteral("6"));
    EXPECT_EQ(Scalar(d, QStringLiteral("select count(*) from (select distinct PhoneNum from %1) t")
                            .arg(from)),
              QStringLiteral("2"));
    // The pattern is in lower case and the stored code is ABON_PLATA, so it drops out only if
    // "like" ignores case. That leaves 3 rows in each detail.
    EXPECT_EQ(
        Scalar(d, QStringLiteral("select count(*) from %1 where not ServicePrep like '%_plata'")
                      .arg(from)),
        QStringLiteral("6"));
    // One detail gives 1.5 + 300 + 1.5 = 303, and two give 606. The lower-case name must still
    // match O'Brien.
    EXPECT_EQ(Scalar(d, QStringLiteral("select sum(Cost) from %1 where Abonent = ?").arg(from),
                     {QStringLiteral("o'brien")}),
              QStringLiteral("606"));
    // TableNN = 2 is the second name of the choice, and its single SMS row returns the text
    // exactly as loaded, quotes and semicolons included.
    EXPECT_EQ(Scalar(d, QStringLiteral("select max(Abonent) from %1 where TableNN = 2 and "
                                       "ServicePrep = 'sms'")
                            .arg(from)),
              QString::fromUtf8(rows[1].party));
    // The drop inside the party's text stayed data: the registry still has its six phones.
    EXPECT_EQ(Scalar(DM.ADOConnectionReestr, QStringLiteral("select count(*) from reestr_Phones")),
              QStringLiteral("6"));
}

TEST_P(LocalStorageTest, NewBaseHasTheSampleDetailInItsCatalogue) {
    TADOQuery cat(DM.ADOConnectionReestr);
    cat.SetSQL(QStringLiteral("select * from reestr_DetInfo"));
    cat.Open();
    ASSERT_FALSE(cat.Eof());
    EXPECT_EQ(cat.FieldByName(QStringLiteral("DetName")).AsString(), TSchema::SampleDetailName());
    const int calls = cat.FieldByName(QStringLiteral("CallsCount")).AsInteger();
    EXPECT_GE(calls, 200);
    EXPECT_LE(calls, 1000);
    EXPECT_GE(cat.FieldByName(QStringLiteral("PhonesCount")).AsInteger(), 3);
    EXPECT_EQ(cat.FieldByName(QStringLiteral("PeriodBegin")).AsString(),
              QStringLiteral("20261101"));
    EXPECT_EQ(Scalar(DM.ADOConnectionReestr, QStringLiteral("select count(*) from reestr_Phones")),
              QStringLiteral("6"));

    Base.SetConnectionString({TSchema::SampleDetailName()});
    // The catalogue counts what the opened detail shows: calls, its charges left out.
    EXPECT_EQ(Korimo::Storage::TDetailCatalogue::Read(DM.ADOConnectionDetail,
                                                      Base.OneOrManyDetailTablesForSelect())
                  .CallsCount,
              calls);
    // The opened table has more rows than the catalogue counts as calls, because the charges lie
    // in it too.
    EXPECT_LT(calls, Scalar(DM.ADOConnectionDetail, QStringLiteral("select count(*) from ") +
                                                        Base.OneOrManyDetailTablesForSelect())
                         .toInt());
    // The same sample on every run.
    const QString sql = QStringLiteral(
        "select group_concat(PhoneNum || CallDateTime || AbonentPrep || Duration || Cost, '|') "
        "from (select * from Detail order by NN)");
    // The string joins number, time, party, duration and cost of the whole detail. The inner
    // select orders by NN, so two equal details give equal strings.
    const QString first = Scalar(DM.ADOConnectionDetail, sql);
    const QString other = Db->Dir() + QStringLiteral("/other/");
    // True means that the files were created; the second call finds them in place and returns
    // false.
    ASSERT_TRUE(TSchema::EnsureBaseFiles(other));
    EXPECT_FALSE(TSchema::EnsureBaseFiles(other));
    TADOConnection c(QStringLiteral("sample2"));
    c.SetDatabaseFile(TBase::DetailFileName(other, TSchema::SampleDetailName()));
    EXPECT_EQ(Scalar(&c, sql), first);
}

TEST_P(StorageTest, FromExpressionReadsEveryRowOfEveryDetail) {
    // Detail number i gets i + 2 rows, from 3 in the first to 14 in the twelfth, so a detail read
    // twice or under another's TableNN shows up in the counts.
    for (int i = 1; i <= 12; ++i)
        MakeDetail(QStringLiteral("Д%1").arg(i), i + 2);
    // One detail is read without a union and three through one; twelve is more than the ten
    // databases SQLite attaches by default.
    for (int count : {1, 3, 12}) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral("Д%1").arg(i);
        Base.SetConnectionString(names);
        const QString from = Base.OneOrManyDetailTablesForSelect();
        // The same text has to work on the registry's connection as well, where queries can join
        // calls to phones.
        for (TADOConnection *c : {DM.ADOConnectionDetail, DM.ADOConnectionReestr}) {
            SCOPED_TRACE(
                QStringLiteral("%1 details on %2").arg(count).arg(c->Name()).toStdString());
            // A single detail has no TableNN to group by, so just its 1 + 2 = 3 rows are counted.
            if (count == 1) {
                EXPECT_EQ(Scalar(c, QStringLiteral("select count(*) from ") + from),
                          QStringLiteral("3"));
                continue;
            }
            TADOQuery q(c);
            // With the rows held on the client, RecordCount gives the real number of groups.
            q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
            q.SetSQL(QStringLiteral("select TableNN, count(*) as n, sum(Cost) as s from %1 "
                                    "group by TableNN order by TableNN")
                         .arg(from));
            q.Open();
            ASSERT_EQ(q.RecordCount(), count);
            // The groups are ordered by TableNN and q.Next() runs together with i, so row i is
            // detail i.
            for (int i = 1; i <= count; ++i, q.Next()) {
                EXPECT_EQ(q.FieldByName(QStringLiteral("TableNN")).AsInteger(), i);
                EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), i + 2);
                // The raw value has four decimal places, so 12500 is 1.25; the first detail's
                // three rows make 3.75.
                EXPECT_EQ(q.FieldByName(QStringLiteral("s")).AsCurrency(),
                          Rtl::Currency::FromRaw(12500) * qint64(i + 2));
            }
        }
    }
    // Back to one detail: the union's temporary file and attachments are gone.
    Base.SetConnectionString({QStringLiteral("Д2")});
    // The second detail has 2 + 2 = 4 rows.
    EXPECT_EQ(Scalar(DM.ADOConnectionReestr, QStringLiteral("select count(*) from ") +
                                                 Base.OneOrManyDetailTablesForSelect()),
              QStringLiteral("4"));
    if (!IsServer()) {
        // The two databases left are the registry's own file and the one chosen detail.
        EXPECT_EQ(Scalar(DM.ADOConnectionReestr,
                         QStringLiteral("select count(*) from pragma_database_list")),
                  QStringLiteral("2"));
    }
}

TEST_P(StorageTest, TwoDetailsGiveTheUnionShape) {
    // Neither detail exists here, as the FROM text follows from the names alone. The second name
    // ends in a quote, which the server's text has to double.
    Base.SetConnectionString({QStringLiteral("A"), QStringLiteral("B\"")});
    if (IsServer()) {
        EXPECT_EQ(Base.OneOrManyDetailTablesForSelect(),
                  QStringLiteral("(\r\nselect 1 as TableNN, * from \"A\"\r\nunion all\r\n"
                                 "select 2 as TableNN, * from \"B\"\"\"\r\n) as tx_details"));
        EXPECT_EQ(Base.CurrentDetailTable(), QStringLiteral("\"A\""));
    } else {
        // The first detail is the connection's main file and needs no prefix; the second is
        // reached under its attached name, numbered by its place in the choice.
        EXPECT_EQ(Base.OneOrManyDetailTablesForSelect(),
                  QStringLiteral("(\r\nselect 1 as TableNN, * from Detail\r\nunion all\r\n"
                                 "select 2 as TableNN, * from \"tx_det2\".Detail\r\n)"));
        // The current table is the first one of the choice, not the union.
        EXPECT_EQ(Base.CurrentDetailTable(), QStringLiteral("Detail"));
    }
}

TEST_P(StorageTest, RefusedSelectionsKeepThePreviousState) {
    MakeDetail(QStringLiteral("Один"), 2);
    Base.SetConnectionString({QStringLiteral("Один")});
    EXPECT_EQ(Scalar(DM.ADOConnectionDetail,
                     QStringLiteral("select count(*) from ") + Base.CurrentDetailTable()),
              QStringLiteral("2"));
    // The connection string is kept so that the end of the case can show that none of the refused
    // calls touched the connection.
    const QString target = DM.ADOConnectionDetail->ConnectionString();
    try {
        Base.SetConnectionString({});
        FAIL() << "no error";
    } catch (const TxException &e) {
        // The GUID pins the exact refusal, so another TxException from the same call would not
        // pass.
        EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{21A22686-0F19-4237-914E-4E06EB077289}")});
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Список детализаций (баз данных) для открытия пуст!")));
    }
    // Separators and dots could lead out of the base folder; blanks at either end, a line break
    // and an empty name are refused as well.
    const QStringList bad = {QStringLiteral("../x"), QStringLiteral("a/b"),  QStringLiteral("a\\b"),
                             QStringLiteral(".."),   QStringLiteral("."),    QStringLiteral(" x"),
                             QStringLiteral("x "),   QStringLiteral("x\ny"), QString()};
    for (const QString &name : bad) {
        // The bad name stands second, behind a valid one, so the whole list has to be checked
        // before anything is changed.
        EXPECT_THROW(Base.SetConnectionString({QStringLiteral("Один"), name}), TxException)
            << name.toStdString();
        EXPECT_FALSE(TBase::IsValidDetailName(name)) << name.toStdString();
    }
    // A server table name holds 63 bytes: 31 Cyrillic letters fit, 32 would be cut.
    const QString fits = QString(31, QChar(0x0416)) + QStringLiteral("x");
    const QString tooLong = QString(32, QChar(0x0416));
    EXPECT_TRUE(TBase::IsValidServerDetailName(fits));
    EXPECT_FALSE(TBase::IsValidServerDetailName(tooLong));
    // The length counts on a server alone, and both choosing and creating such a detail must be
    // refused; a name cut short by the database could hit another table.
    if (IsServer()) {
        EXPECT_THROW(Base.SetConnectionString({tooLong}), TxException);
        EXPECT_THROW(CreateDetail(tooLong), TxException);
    }
    EXPECT_EQ(Base.CurrentDetailNames(), QStringList{QStringLiteral("Один")});
    EXPECT_EQ(DM.ADOConnectionDetail->ConnectionString(), target);
    EXPECT_TRUE(DM.ADOConnectionDetail->Connected());
    EXPECT_EQ(Base.OneOrManyDetailTablesForSelect(),
              IsServer() ? QStringLiteral("\"Один\"") : QStringLiteral("Detail"));
    // The refused "../x" would have meant this file, one level above the base folder.
    EXPECT_FALSE(QFile::exists(Db->Dir() + QStringLiteral("/x.sqlite")));
    // Blanks inside a name, digits and parentheses are fine; the rules must not refuse ordinary
    // names.
    EXPECT_TRUE(TBase::IsValidDetailName(QStringLiteral("Июнь 2026 (МТС)")));
}

TEST_P(LocalStorageTest, MissingDetailFileIsNamedAndNotCreated) {
    // Choosing the name raises nothing yet; the error comes with the first statement that needs
    // the file.
    Base.SetConnectionString({QStringLiteral("Нет такой")});
    const QString file = TBase::DetailFileName(BaseDir, QStringLiteral("Нет такой"));
    try {
        Scalar(DM.ADOConnectionDetail, QStringLiteral("select count(*) from Detail"));
        FAIL() << "no error";
    } catch (const Rtl::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(file)))
            << e.Message().toStdString();
    }
    // SQLite creates a missing file on opening unless told otherwise, and an empty detail would
    // then hide the mistake.
    EXPECT_FALSE(QFile::exists(file));
    // The registry stays usable.
    EXPECT_EQ(
        Scalar(DM.ADOConnectionReestr, QStringLiteral("select count(*) from reestr_Variables")),
        QStringLiteral("0"));
}

TEST_P(LocalStorageTest, BadFilesAmongManyDetailsAreNamed) {
    MakeDetail(QStringLiteral("Хорошая"), 2);
    QFile bad(TBase::DetailFileName(BaseDir, QStringLiteral("Битая")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // An SQLite file starts with a fixed header text, which these equal bytes do not have, so the
    // file exists but cannot be read as a database.
    bad.write(QByteArray(2048, '\x7f'));
    bad.close();
    Base.SetConnectionString({QStringLiteral("Хорошая"), QStringLiteral("Битая")});
    try {
        Scalar(DM.ADOConnectionDetail,
               QStringLiteral("select count(*) from ") + Base.OneOrManyDetailTablesForSelect());
        FAIL() << "no error";
    } catch (const Rtl::EDatabaseError &e) {
        // Two files are chosen, so the message has to name the broken one for the user to know
        // which to replace.
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(bad.fileName())))
            << e.Message().toStdString();
    }

    // Past the attach limit the union is built at once: a missing detail is refused then and
    // the previous choice stays.
    Base.SetConnectionString({QStringLiteral("Хорошая")});
    QStringList many;
    // These details all exist; together with the missing one added below the list is one longer
    // than the attach limit.
    for (int i = 1; i <= TBase::MaxAttachedDetails; ++i) {
        many << QStringLiteral("М%1").arg(i);
        MakeDetail(many.last(), 1);
    }
    many << QStringLiteral("Нет такой");
    EXPECT_THROW(Base.SetConnectionString(many), TxException);
    EXPECT_EQ(Base.CurrentDetailNames(), QStringList{QStringLiteral("Хорошая")});
    // The connection still reads the two rows of the earlier choice, so it was not left half
    // switched.
    EXPECT_EQ(Scalar(DM.ADOConnectionDetail, QStringLiteral("select count(*) from ") +
                                                 Base.OneOrManyDetailTablesForSelect()),
              QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(TBase::DetailFileName(BaseDir, QStringLiteral("Нет такой"))));
}

TEST_P(StorageTest, RegistryInsertsAndUpdatesMoveTheChangeTime) {
    // The statement's text decides, not its effect: the first update changes no row and still
    // moves the time, while the delete does not. The word must be followed by a blank, so the
    // update with a tab leaves the time as it was.
    struct Case {
        const char *sql;
        bool moves;
    } cases[] = {
        {"UPDATE reestr_Phones SET Alias = 'x' WHERE 1 = 0", true},
        {"insert into reestr_Variables (var_name, var_value) values ('a', 'b')", true},
        {"delete from reestr_Variables", false},
        {"select count(*) from reestr_Phones", false},
        {"update\treestr_Phones set Alias = Alias where 1 = 0", false},
    };
    for (const Case &c : cases) {
        // An invalid time is the mark of "not moved", so it is set again before each statement.
        Korimo::LastReestrBaseChanged = QDateTime();
        TADOQuery q(DM.ADOConnectionReestr);
        q.SetSQL(QString::fromUtf8(c.sql));
        if (QString::fromUtf8(c.sql).startsWith(QLatin1String("select")))
            q.Open();
        else
            q.ExecSQL();
        EXPECT_EQ(Korimo::LastReestrBaseChanged.isValid(), c.moves) << c.sql;
    }
    MakeDetail(QStringLiteral("Июнь"), 1);
    Base.SetConnectionString({QStringLiteral("Июнь")});
    Korimo::LastReestrBaseChanged = QDateTime();
    // An update sent through the detail's connection must leave the registry's time alone.
    DM.ADOConnectionDetail->Execute(
        QStringLiteral("update %1 set Cost = Cost where 1 = 0").arg(Base.CurrentDetailTable()));
    EXPECT_FALSE(Korimo::LastReestrBaseChanged.isValid());
}

// A directory text that begins with a byte-order mark is kept as it was written.
TEST_P(StorageTest, RegistryTextsKeepALeadingByteOrderMark) {
    const QString name = QChar(0xFEFF) + QStringLiteral("Иванов И.И.");
    TADOConnection *c = DM.ADOConnectionReestr;
    c->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, Alias) "
                       "values (?, ?, ?, ?)"),
        {QStringLiteral("9169990001"), QStringLiteral("89169990001"), QStringLiteral("S"), name});
    EXPECT_EQ(
        Scalar(c, QStringLiteral("select PhoneNum from reestr_Phones where Alias = ?"), {name}),
        QStringLiteral("89169990001"));
    // The length is taken by the database, apart from what the driver does to texts on reading.
    // The name has 11 characters and the mark makes 12; a dropped mark would give 11.
    EXPECT_EQ(Scalar(c,
                     QStringLiteral("select length(Alias) from reestr_Phones where PhoneNum = ?"),
                     {QStringLiteral("89169990001")}),
              QString::number(name.size()));
    // The server's Qt driver drops a first U+FEFF of the texts it reads.
    if (!IsServer()) {
        EXPECT_EQ(Scalar(c, QStringLiteral("select Alias from reestr_Phones where PhoneNum = ?"),
                         {QStringLiteral("89169990001")}),
                  name);
    }
}

TEST_P(StorageTest, ReestrPhoneTypeMatchesTheLastDigits) {
    // The first row ends in the same seven digits as the sample number 9160000101 but differs in
    // ten; the second has an empty type.
    DM.ADOConnectionReestr->Execute(QStringLiteral(
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type) values "
        "('9990000101', '9990000101', 'Двойник', 'K'), ('0001112233', 'x1', 'Без типа', '')"));
    TADOQuery q(DM.ADOConnectionReestr);
    q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    q.SetSQL(QStringLiteral("select * from reestr_Phones order by PhoneNum10"));
    q.Open();
    // The starting text shows whether a lookup really sets the alias.
    QString alias = QStringLiteral("old");
    using Korimo::Classes::Common::ReestrPhoneType;
    // The last ten digits, 9160000101, are the key, so the leading 7 does not matter.
    EXPECT_EQ(ReestrPhoneType(q, QStringLiteral("79160000101"), alias), QLatin1Char('S'));
    EXPECT_EQ(alias, QStringLiteral("Иванов Иван Иванович"));
    // The lookup leaves the query on the row it found, and callers can read further fields from
    // there.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Department")).AsString(),
              QStringLiteral("Отдел продаж"));
    EXPECT_EQ(ReestrPhoneType(q, QStringLiteral("4950000201"), alias), QLatin1Char('P'));
    EXPECT_EQ(ReestrPhoneType(q, QStringLiteral("74950000203"), alias), QLatin1Char('1'));
    // The number is found but its type is empty: the answer is "-", and the alias is filled all
    // the same.
    EXPECT_EQ(ReestrPhoneType(q, QStringLiteral("70001112233"), alias), QLatin1Char('-'));
    EXPECT_EQ(alias, QStringLiteral("Без типа"));
    // An unknown number gives "-" too, but empties the alias, which is how the two outcomes can be
    // told apart.
    EXPECT_EQ(ReestrPhoneType(q, QStringLiteral("79161234567"), alias), QLatin1Char('-'));
    EXPECT_EQ(alias, QString());

    // Seven digits: the caller's query carries the cut key first; the first row wins.
    Korimo::CompareDigits = 7;
    TADOQuery q7(DM.ADOConnectionReestr);
    q7.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    // The star brings the full PhoneNum10 along as a second column of that name, and the lookup
    // takes the first. The qualified name in "order by" sorts by the full number, not by the cut
    // one.
    q7.SetSQL(QStringLiteral("select %1 as PhoneNum10, * from reestr_Phones order by "
                             "reestr_Phones.PhoneNum10")
                  .arg(Platform::TSqlDialect::Right(DM.ADOConnectionReestr->Driver(),
                                                    QStringLiteral("PhoneNum10"),
                                                    QString::number(Korimo::CompareDigits))));
    q7.Open();
    // Both 9160000101 and 9990000101 are cut to 0000101. The full number sorts 916 first, so the
    // answer is S, not K.
    EXPECT_EQ(ReestrPhoneType(q7, QStringLiteral("88000000101"), alias), QLatin1Char('S'));
    EXPECT_EQ(alias, QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(ReestrPhoneType(q7, QStringLiteral("0000101"), alias), QLatin1Char('S'));
    // Six digits are fewer than the key has and match nothing; a part of a key does not count.
    EXPECT_EQ(ReestrPhoneType(q7, QStringLiteral("000010"), alias), QLatin1Char('-'));
}

// The types read from the whole query once answer every number as the lookup of each row
// does, and leave the query's current row where it was.
TEST_P(StorageTest, ReestrPhoneTypesReadOnceAnswerAsEachLookup) {
    DM.ADOConnectionReestr->Execute(QStringLiteral(
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type) values "
        "('9990000101', '9990000101', 'Двойник', 'K'), ('0001112233', 'x1', 'Без типа', ''), "
        "('', 'x2', 'Пустой', 'P')"));
    const int digits = Korimo::CompareDigits;
    // Besides known and unknown numbers the list has the awkward ones: shorter than the key,
    // empty, with blanks and a plus, and a name instead of a number. The empty one meets a row
    // whose key is empty as well.
    const QStringList numbers = {
        QStringLiteral("79160000101"), QStringLiteral("4950000201"),  QStringLiteral("74950000203"),
        QStringLiteral("70001112233"), QStringLiteral("79161234567"), QStringLiteral("9990000101"),
        QStringLiteral("0000101"),     QStringLiteral("000010"),      QString(),
        QStringLiteral("+7 916 000"),  QStringLiteral("MEGAFON")};
    for (const int d : {10, 7}) {
        SCOPED_TRACE(d);
        Korimo::CompareDigits = d;
        TADOQuery q(DM.ADOConnectionReestr);
        q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
        q.SetSQL(QStringLiteral("select %1 as PhoneNum10, * from reestr_Phones order by PhoneNum")
                     .arg(Platform::TSqlDialect::Right(DM.ADOConnectionReestr->Driver(),
                                                       QStringLiteral("PhoneNum10"),
                                                       QString::number(d))));
        q.Open();
        // The query is moved off its first row, so that RecNo() can show whether the reading put
        // it back.
        q.Next();
        // The types are read under the CompareDigits of this round, which also fits the cut key in
        // the query; an object made for 10 digits would not serve for 7.
        const Korimo::Classes::Common::TReestrPhoneTypes types(q);
        EXPECT_EQ(q.RecNo(), 2);
        QString alias;
        // The single lookup moves q at each call. That does no harm here, since types has already
        // read what it needs.
        for (const QString &n : numbers)
            EXPECT_EQ(types.TypeOf(n), Korimo::Classes::Common::ReestrPhoneType(q, n, alias))
                << n.toStdString();
        // The first row of a key is the one Locate finds.
        for (const QString &n : numbers) {
            const QString key = n.right(d);
            const bool found = q.Locate(QStringLiteral("PhoneNum10"), key);
            // Record numbers start at 1, which leaves 0 free to mean that the key is absent.
            EXPECT_EQ(types.FirstRecNo(key), found ? q.RecNo() : 0) << n.toStdString();
        }
    }
    // The saved value is put back.
    Korimo::CompareDigits = digits;
}

TEST_P(StorageTest, CaptionAndHintNameTheChoice) {
    // A TBase of its own is used because the fixture's may already have a choice, and the texts
    // for no choice come first.
    TBase base(&DM);
    EXPECT_EQ(base.CurrentDetailsCaption(), QStringLiteral("Детализации не выбраны"));
    EXPECT_EQ(base.CurrentDetailsHint(), QStringLiteral("Детализации не выбраны"));
    EXPECT_EQ(base.OneOrManyDetailTablesForSelect(), QString());
    // Server mode opens nothing when the choice changes; local mode needs the files.
    if (IsServer()) {
        base.SetServerConnectionString(Db->ConnectionString());
    } else {
        base.SetCurrentBaseDir(Db->Dir() + QStringLiteral("/Base"));
        for (int i = 1; i <= 21; ++i)
            TSchema::CreateDetailDatabase(
                TBase::DetailFileName(BaseDir, QStringLiteral("Д%1").arg(i)));
    }
    // Russian needs one form of the noun after 2 to 4 and another from 5 on, so the cases sit on
    // both sides of that border. A single detail is shown by its name.
    struct Case {
        int count;
        const char *caption;
    } cases[] = {
        {1, "Д1"},
        {2, "Для анализа выбрано 2 детализации"},
        {3, "Для анализа выбрано 3 детализации"},
        {4, "Для анализа выбрано 4 детализации"},
        {5, "Для анализа выбрано 5 детализаций"},
        {10, "Для анализа выбрано 10 детализаций"},
        {21, "Для анализа выбрано 21 детализаций"},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (int i = 1; i <= c.count; ++i)
            names << QStringLiteral("Д%1").arg(i);
        base.SetConnectionString(names);
        EXPECT_EQ(base.CurrentDetailsCaption(), QString::fromUtf8(c.caption));
        // The hint lists each chosen name on a line of its own, in the order of the choice.
        EXPECT_EQ(base.CurrentDetailsHint(), names.join(QStringLiteral("\r\n")));
    }
    // In local mode the folder was passed without a closing slash, and it must come back in the
    // form BaseDir has.
    EXPECT_EQ(base.CurrentBaseDir(), BaseDir);
    EXPECT_EQ(base.CurrentDetailTable(),
              IsServer() ? QStringLiteral("\"Д1\"") : QStringLiteral("Detail"));
}

} // namespace

TEST_P(StorageTest, DocumentsLieUnderTheBaseFolderOrTheWorkingFolder) {
    // WorkDir is a global shared with other cases. The checks are EXPECT and not ASSERT, so a
    // failed one still reaches the line that restores it.
    const QString saved = Korimo::WorkDir;
    Korimo::WorkDir = Db->Dir() + QStringLiteral("/work/");
    // Server mode has no base folder of files, so documents go under the working folder instead.
    const QString root = IsServer() ? Korimo::WorkDir : BaseDir;
    EXPECT_EQ(Base.PhoneDocumentsDir(), root + QStringLiteral("Documents/Phones/"));
    EXPECT_EQ(Base.TabelNumDocumentsDir(), root + QStringLiteral("Documents/TabelNums/"));
    Korimo::WorkDir = saved;
}
