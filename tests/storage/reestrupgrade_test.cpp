// The registry's start-up upgrade on both backends.

#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "storage/reestrupgrade.h"
#include "storage/svodcommands.h"
#include "testkit/backends.h"

#include <gtest/gtest.h>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Storage::TReestrUpgrade;
using Platform::TADOConnection;

namespace {

// A registry of the old layout: the three directories of their own and no reestr_Phones.
// The types are ones both backends read.
QString LegacyReestrScript(bool withKnown) {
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
    if (withKnown)
        sql += QStringLiteral(
            "create table reestr_Known (PhoneNum varchar(50) not null primary key, Alias "
            "varchar(150), Comments varchar(255));"
            "insert into reestr_Known values ('0900', 'Справочная', NULL);");
    return sql;
}

class ReestrUpgradeTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Db->Connect(Reestr);
    }
    void TearDown() override {
        Reestr.Close();
        TBackendTest::TearDown();
    }
    QStringList Rows(const QString &sql) {
        Platform::TADOQuery q(&Reestr);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << (q.ValueAt(i).isNull() ? QStringLiteral("NULL")
                                                 : q.ValueAt(i).toString());
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }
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
    TReestrUpgrade::Upgrade(Reestr);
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
    EXPECT_EQ(Rows(QStringLiteral("select Alias from reestr_Phones where SvodComment = 'ГОДОВОЙ'")),
              QStringList{QStringLiteral("Петров")});
    // A second run changes nothing.
    TReestrUpgrade::Upgrade(Reestr);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Phones")), QStringList{"4"});
    TReestrUpgrade::TestConnection(Reestr);
}

TEST_P(ReestrUpgradeTest, OlderDirectoryGetsItsCommentColumnAndTheReportsTable) {
    Reestr.ExecuteScript(QStringLiteral(
        "create table reestr_Variables (var_name varchar(50) primary key, var_value "
        "varchar(255));"
        "create table reestr_Phones (PhoneNum10 varchar(10) primary key, PhoneNum varchar(50), "
        "phone_type varchar(1) not null, Alias varchar(150));"
        "insert into reestr_Phones values ('9160000001', '9160000001', 'S', 'Сидоров');"));
    TReestrUpgrade::Upgrade(Reestr);
    QStringList names;
    int width = 0;
    for (const auto &col : Reestr.ColumnInfo(QStringLiteral("reestr_Phones"))) {
        names << col.Name.toLower();
        if (col.Name.compare(QLatin1String("SvodComment"), Qt::CaseInsensitive) == 0)
            width = col.Size;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("svodcomment")));
    EXPECT_EQ(width, 250);
    EXPECT_TRUE(Tables().contains(QStringLiteral("reestr_customreports")));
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
    const auto keys = [&](const QString &table) {
        int n = 0;
        for (const auto &col : Reestr.ColumnInfo(table))
            n += col.Name.compare(Korimo::Storage::TCustomerWriter::DetailColumn(),
                                  Qt::CaseInsensitive) == 0;
        return n;
    };
    for (int run = 0; run < 2; ++run) {
        TReestrUpgrade::Upgrade(Reestr);
        for (const QString &t :
             {QStringLiteral("Customer_213"), QStringLiteral("Customer_151_152")})
            EXPECT_EQ(keys(t), IsServer() ? 1 : 0) << t.toStdString() << ' ' << run;
        EXPECT_FALSE(Tables().contains(QStringLiteral("customer")));
    }
    // The earlier rows belong to no detail: the readers of a detail do not see them.
    if (IsServer()) {
        EXPECT_EQ(Rows(QStringLiteral("select FieldValue, DetName from Customer_213")),
                  QStringList{QStringLiteral("10|NULL")});
        Reestr.SetDetailName(QStringLiteral("Май"));
        EXPECT_EQ(Korimo::Storage::Customer213Value(&Reestr, QStringLiteral("К оплате")),
                  std::nullopt);
    }
}

TEST_P(ReestrUpgradeTest, FailedUpgradeIsRolledBack) {
    Reestr.ExecuteScript(LegacyReestrScript(false));
    try {
        TReestrUpgrade::Upgrade(Reestr);
        FAIL() << "no error";
    } catch (const TxException &e) {
        EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{853CE832-2F37-42CE-94FA-E4BDACA7F2B6}")});
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("При приобразовании базы данных произошла ошибка:\r\n\r\n")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("reestr_Known"), Qt::CaseInsensitive));
    }
    EXPECT_FALSE(Reestr.InTransaction());
    EXPECT_EQ(Tables(), (QStringList{"reestr_detinfo", "reestr_partners", "reestr_sotrud",
                                     "reestr_variables"}));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Sotrud")), QStringList{"3"});
}

namespace {

// "Check and create" is the server's own.
class ServerCheckTest : public ReestrUpgradeTest {};
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerCheckTest,
                         ::testing::Values(TestKit::TBackend::PostgreSQL), TestKit::BackendName);

} // namespace

TEST_P(ServerCheckTest, CheckCreatesTheSchemaOnAnEmptyDatabaseAndWarnsOfCharacterTypeC) {
    EXPECT_EQ(TReestrUpgrade::CheckAndCreateServer(Db->ConnectionString()), QString());
    EXPECT_EQ(Tables(),
              (QStringList{"reestr_customreports", "reestr_detinfo", "reestr_ignore_mg_rouming",
                           "reestr_phones", "reestr_variables"}));
    TReestrUpgrade::TestConnection(Reestr);
    // A complete schema is left as it is.
    Reestr.Execute(QStringLiteral("insert into reestr_Variables (var_name) values ('x')"));
    EXPECT_EQ(TReestrUpgrade::CheckAndCreateServer(Db->ConnectionString()), QString());
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from reestr_Variables")), QStringList{"1"});

    // A database whose character type is C folds only Latin letters: a warning.
    const QString server = TestKit::TestServerConnectionString();
    const QString cdb =
        Db->ConnectionString().section(QStringLiteral("dbname="), 1) + QStringLiteral("_c");
    {
        TADOConnection m(QStringLiteral("check_maintenance"));
        m.SetServerConnectionString(server);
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
        m.Execute(QStringLiteral("drop database %1 with (force)").arg(cdb));
        m.Close();
    }

    // A server that cannot be reached is named, without the password.
    try {
        TReestrUpgrade::CheckAndCreateServer(TestKit::WithDatabase(server, "tx_no_such_db") +
                                             QStringLiteral(" password=wrong-secret"));
        FAIL() << "no error";
    } catch (const TxException &e) {
        EXPECT_TRUE(e.GUIDs().contains(QStringLiteral("{51BA294B-5282-4000-9C86-FC1C1863CA56}")));
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Ошибка при попытке соединения с MS SQL сервером:\r\n")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-secret")));
    }
}
