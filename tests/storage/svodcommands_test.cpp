// The statements of the summary report's commands on both backends.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/svodcommands.h"
#include "storage/svodphonelists.h"
#include "storage/tbase.h"
#include "testkit/basebackend.h"

#include <QDir>

#include <vector>

#include <gtest/gtest.h>

namespace {

using Korimo::Classes::TBase;
using Korimo::DataModules::DatBaseConnections::TfrmDM;
using Korimo::Storage::TSchema;
using Platform::TADOConnection;

// Each test creates its details with MakeDetail and then names them to Base through
// SetConnectionString; the code under test reads them over DM.ADOConnectionDetail. The helpers
// write and check rows over short-lived connections of their own, so what they see does not depend
// on the state of the connection under test.
class SvodCommandsStorageTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override {
        // Local mode starts from a registry file without the base files' sample detail, so the
        // details in a test are the ones it makes itself.
        SetUpBase(TLocalBase::EmptyReestr);
        // A skip or a fatal assertion inside SetUpBase returns from that function alone, so the
        // state has to be asked here before any step that needs the base.
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    // On the server all details share the test's database and the detail name tells them apart;
    // locally each detail is a file of its own.
    void ConnectDetail(TADOConnection &c, const QString &name) {
        if (IsServer()) {
            c.SetServerConnectionString(Db->ConnectionString());
            c.SetDetailName(name);
        } else {
            c.SetDatabaseFile(TBase::DetailFileName(BaseDir, name));
        }
    }
    // The table name for SQL run over a connection set by ConnectDetail with the same name. A
    // local file calls its table Detail whatever the detail is called.
    QString TableOf(const QString &name) const {
        return IsServer() ? TBase::DetailTable(name) : QStringLiteral("Detail");
    }
    // A detail whose rows have these numbers (a null QVariant: NULL).
    void MakeDetail(const QString &name, const QVariantList &numbers) {
        TADOConnection c(QStringLiteral("svodcommands_make"));
        // The order differs by backend: CreateDetailTable works through a connection already
        // pointed at the database, while CreateDetailDatabase takes a path and makes the file the
        // connection is then pointed at.
        if (IsServer()) {
            ConnectDetail(c, name);
            TSchema::CreateDetailTable(c, name);
        } else {
            TSchema::CreateDetailDatabase(TBase::DetailFileName(BaseDir, name));
            ConnectDetail(c, name);
        }
        // A table name cannot be a bound parameter, so it is put into the text; the number is
        // bound, which lets one statement store both texts and NULL.
        for (const QVariant &n : numbers)
            c.Execute(QStringLiteral("insert into %1 (PhoneNum, ServicePrep, Cost) values (?, "
                                     "'CALL', 1)")
                          .arg(TableOf(name)),
                      {n});
        c.Close();
    }
    QStringList Numbers(const QString &name) {
        TADOConnection c(QStringLiteral("svodcommands_rows"));
        ConnectDetail(c, name);
        QStringList rows;
        {
            // The query lives in an inner block so that it is gone before its connection is
            // closed.
            Platform::TADOQuery q(&c);
            // NULL comes back as the text NULL, so a leftover row without a number would differ
            // from one with an empty number. The order by makes the list comparable with a literal
            // one.
            q.SetSQL(QStringLiteral("select coalesce(PhoneNum, 'NULL') from %1 order by NN")
                         .arg(TableOf(name)));
            q.Open();
            for (; !q.Eof(); q.Next())
                rows << q.Fields(0).AsString();
        }
        c.Close();
        return rows;
    }
};
TARVEXA_BACKENDS(SvodCommandsStorageTest);

// The same phone is stored as 9160000001 in one detail and 916-000001 in the other. The callback
// gets the stored text, so each spelling has to be chosen by itself.
TEST_P(SvodCommandsStorageTest, ChosenNumbersLeaveEachDetailByItsOwnSpelling) {
    MakeDetail(QStringLiteral("Д1"), {QStringLiteral("9160000001"), QStringLiteral("9160000002"),
                                      QStringLiteral("9160000001"), QVariant()});
    MakeDetail(QStringLiteral("Д2"),
               {QStringLiteral("916-000001"), QStringLiteral("9160000002"), QStringLiteral("")});
    Base.SetConnectionString({QStringLiteral("Д1"), QStringLiteral("Д2")});
    // Collects the callback's calls. Д1 has three distinct values (two numbers and NULL) and Д2
    // three (two numbers and an empty text), which makes six; 9160000002 is in both details and is
    // asked about once for each.
    QStringList asked;
    const auto deleted =
        Korimo::Storage::DeleteDetailPhones(DM.ADOConnectionDetail, Base, [&](const QString &n) {
            asked << n;
            // A NULL number reaches the callback as an empty string, so isEmpty chooses the NULL
            // row of Д1 as well as the empty text of Д2.
            return n == QLatin1String("9160000001") || n == QLatin1String("916-000001") ||
                   n.isEmpty();
        });
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(deleted[0].DetailName, QStringLiteral("Д1"));
    // Rows counts deleted rows, not numbers: two rows of 9160000001 and the NULL row make 3 of the
    // four in Д1.
    EXPECT_EQ(deleted[0].Rows, 3);
    EXPECT_EQ(deleted[1].Rows, 2);
    // Sorted because the test does not fix the order in which deleted numbers are reported.
    // QString() compares equal to an empty text, so either form passes.
    QStringList d2 = deleted[1].Numbers;
    d2.sort();
    EXPECT_EQ(d2, (QStringList{QString(), QStringLiteral("916-000001")}));
    EXPECT_EQ(Numbers(QStringLiteral("Д1")), QStringList{QStringLiteral("9160000002")});
    EXPECT_EQ(Numbers(QStringLiteral("Д2")), QStringList{QStringLiteral("9160000002")});
    // Each distinct number of a detail is asked about once.
    EXPECT_EQ(asked.size(), 6);
    // The FROM expression reads what is left.
    Platform::TADOQuery q(DM.ADOConnectionDetail);
    // One row of 9160000002 is left in each detail, so the count over both is 1 + 1 = 2.
    q.SetSQL(QStringLiteral("select count(*) from ") + Base.OneOrManyDetailTablesForSelect());
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
}

// The count must match both the type and the formatted spelling: the wrong type gives 0, and so
// does the plain ten-digit spelling of the same number.
TEST_P(SvodCommandsStorageTest, DirectoryRowsAreCountedByNumberAndType) {
    Platform::TADOConnection *r = DM.ADOConnectionReestr;
    Korimo::Storage::InsertReestrPhone(r, QStringLiteral("9160000001"),
                                       QStringLiteral("+7 (916) 000-00-01"), QStringLiteral("S"),
                                       QStringLiteral("Иванов O'Neil"));
    EXPECT_EQ(Korimo::Storage::CountReestrPhones(r, QStringLiteral("S"),
                                                 QStringLiteral("+7 (916) 000-00-01")),
              1);
    EXPECT_EQ(Korimo::Storage::CountReestrPhones(r, QStringLiteral("P"),
                                                 QStringLiteral("+7 (916) 000-00-01")),
              0);
    EXPECT_EQ(
        Korimo::Storage::CountReestrPhones(r, QStringLiteral("S"), QStringLiteral("9160000001")),
        0);
    Platform::TADOQuery q(r);
    // The plain spelling is the one kept in PhoneNum10. The apostrophe in the alias must come back
    // unchanged; pasted unescaped into the insert, it would end the SQL literal early.
    q.SetSQL(QStringLiteral("select Alias from reestr_Phones where PhoneNum10=?"));
    q.AddParameter(QStringLiteral("9160000001"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("Иванов O'Neil"));
}

TEST_P(SvodCommandsStorageTest, AmountDueIsTheFirstRowOfItsName) {
    MakeDetail(QStringLiteral("Д1"), {});
    Base.SetConnectionString({QStringLiteral("Д1")});
    // Until a customer writer has run on the detail the lookup raises. An empty optional is kept
    // for the other case, checked last: the rows can be read but none has the name.
    EXPECT_ANY_THROW(
        Korimo::Storage::Customer213Value(DM.ADOConnectionDetail, QStringLiteral("К оплате")));
    {
        TADOConnection c(QStringLiteral("svodcommands_customer"));
        ConnectDetail(c, QStringLiteral("Д1"));
        Korimo::Storage::TCustomerWriter w(c, Korimo::Storage::TCustomerTable::Customer_213);
        w.StoreCustomerField(QStringLiteral("Итого"), QStringLiteral("5"));
        w.StoreCustomerField(QStringLiteral("К оплате"), QStringLiteral("1 234,50"));
        // A second row of the same name, to show that the earlier 1 234,50 wins over the later 99.
        // The value is returned as the stored text, with its space and comma.
        w.StoreCustomerField(QStringLiteral("К оплате"), QStringLiteral("99"));
        c.Close();
    }
    // Closed after the failed lookup, so the next one has to open the connection again and sees
    // the rows written over the other connection.
    DM.ADOConnectionDetail->Close();
    EXPECT_EQ(Korimo::Storage::Customer213Value(DM.ADOConnectionDetail, QStringLiteral("К оплате")),
              std::optional<QString>(QStringLiteral("1 234,50")));
    EXPECT_EQ(Korimo::Storage::Customer213Value(DM.ADOConnectionDetail, QStringLiteral("Долг")),
              std::nullopt);
}

// Only TOTAL_PLATA with an amount counts: a zero total does not, nor do other names ending in
// _PLATA. A total in the second detail is enough, and a row of -3 does not hide one of 4.
TEST_P(SvodCommandsStorageTest, OperatorTotalsAreFoundInAnyChosenDetail) {
    struct TCharge {
        const char *ServicePrep;
        double Cost;
    };
    const struct {
        std::vector<TCharge> First, Second;
        bool Expected;
    } cases[] = {{{}, {}, false},
                 {{{"TOTAL_PLATA", 0}}, {{"CALL", 1}}, false},
                 {{{"ABON_PLATA", 5}}, {{"OTHER_PLATA", 2}}, false},
                 {{{"CALL", 1}}, {{"TOTAL_PLATA", 12.5}}, true},
                 {{{"TOTAL_PLATA", -3}, {"TOTAL_PLATA", 4}}, {}, true}};
    // Runs on through all cases, because the base lives for the whole test and each detail needs a
    // new name. The first case makes Итог1 and Итог2, the second Итог3 and Итог4, so a failure
    // printed with 4 belongs to the second case.
    int n = 0;
    for (const auto &c : cases) {
        QStringList names;
        // Both details are made and named even when a case gives no rows, so an empty detail is
        // among those searched.
        for (const auto *rows : {&c.First, &c.Second}) {
            const QString name = QStringLiteral("Итог%1").arg(++n);
            MakeDetail(name, {});
            TADOConnection d(QStringLiteral("svodcommands_charges"));
            ConnectDetail(d, name);
            for (const TCharge &r : *rows)
                d.Execute(QStringLiteral("insert into %1 (PhoneNum, ServicePrep, Cost) values "
                                         "('9160000001', ?, ?)")
                              .arg(TableOf(name)),
                          {QString::fromLatin1(r.ServicePrep), r.Cost});
            d.Close();
            names << name;
        }
        Base.SetConnectionString(names);
        EXPECT_EQ(Korimo::Storage::SvodHasOperatorTotals(DM.ADOConnectionDetail, Base), c.Expected)
            << n;
    }
}

// Byte order puts 9031234567 before 99, since 0 sorts before 9 at the second character, and жук
// before ёж, since ё has the higher code in UTF-8 although it precedes ж in the alphabet.
TEST_P(SvodCommandsStorageTest, DetailPhonesAreEveryNumberOnceInByteOrder) {
    const QVariant null;
    const struct {
        QVariantList First, Second;
        QStringList Expected;
    } cases[] = {
        {{}, {}, {}},
        // Runs and scattered repeats once; NULL and "" are one empty number, first.
        {{"9160000002", null, "9160000001", "9160000002", "9160000001", "9160000001", ""},
         {},
         {"", "9160000001", "9160000002"}},
        // Across details, by bytes: not by value, not alphabetically.
        {{"99", "ёж", "9031234567"},
         {"9031234567", "жук", "100", null},
         {"", "100", "9031234567", "99", "жук", "ёж"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        QStringList names;
        for (const QVariantList *numbers : {&c.First, &c.Second}) {
            const QString name = QStringLiteral("Номера%1").arg(++n);
            MakeDetail(name, *numbers);
            names << name;
        }
        // With no numbers for the second detail only the first is named, though both exist. The
        // first two cases thus read one detail and the last reads two.
        Base.SetConnectionString(c.Second.isEmpty() ? names.mid(0, 1) : names);
        EXPECT_EQ(Korimo::Storage::SvodDetailPhones(DM.ADOConnectionDetail, Base), c.Expected) << n;
        // The same read beside the connection (SQLite files: a connection of its own, the
        // details attached as on the connection; on a server it reads on the connection).
        Korimo::Storage::TSvodDetailPhonesRead beside(DM.ADOConnectionDetail, Base);
        EXPECT_EQ(beside.Beside(), !IsServer()) << n;
        // Held to the same list as the direct read, so both ways must agree on order, repeats and
        // the empty number.
        EXPECT_EQ(beside.Take(), c.Expected) << n;
    }
}

} // namespace
