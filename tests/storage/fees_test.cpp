/*
 * Checks how phone fees reach the details and are read back: a single fee must go into the one
 * chosen detail that holds the phone, and an import must store every row or none. SetUp builds the
 * details through MakeDetail, as tables of the server's database or as a database file each. The
 * tests choose details with Base.SetConnectionString, write over the registry connection and
 * verify with Charges. Charges makes a choice of its own on the same Base, so a test chooses again
 * before it goes on to further fee calls.
 */
#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
#include "storage/fees.h"
#include "storage/schema.h"
#include "storage/tbase.h"
#include "testkit/basebackend.h"

#include <gtest/gtest.h>

using Korimo::Classes::TBase;
using Korimo::Classes::Exceptions::TxException;
using Korimo::DataModules::DatBaseConnections::TfrmDM;
using Korimo::Storage::TFeeRow;
using Korimo::Storage::TFees;
using Korimo::Storage::TSchema;
using Platform::TADOConnection;
using Platform::TADOQuery;
using Rtl::Currency;

namespace {

// A registry and two details ("Январь" holds phones A and C, "Февраль" phones B and C), each
// with an operator total for its phones.
class FeesTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override {
        SetUpBase(TLocalBase::BaseFiles);
        // A skip or fatal failure inside SetUpBase returns only from that call, so it is tested
        // here before any detail is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeDetail(QStringLiteral("Январь"), {QStringLiteral("9160000001"), C});
        MakeDetail(QStringLiteral("Февраль"), {QStringLiteral("9160000002"), C});
    }
    // Writes a CALL row and a TOTAL_PLATA row of 10 for each phone, so a phone without fees reads
    // back as "TOTAL_PLATA:10".
    void MakeDetail(const QString &name, const QStringList &phones) {
        TADOConnection c(QStringLiteral("fees_make"));
        if (IsServer()) {
            c.SetServerConnectionString(Db->ConnectionString());
            TSchema::CreateDetailTable(c, name);
        } else {
            TSchema::CreateDetailDatabase(TBase::DetailFileName(BaseDir, name));
            c.SetDatabaseFile(TBase::DetailFileName(BaseDir, name));
        }
        // SetText and SetFloat below address the columns by their position in this list: 0 is the
        // phone, 1 the category, 2 the cost.
        Platform::TTableAppender a(
            &c, IsServer() ? TBase::DetailTable(name) : QStringLiteral("Detail"),
            {QStringLiteral("PhoneNum"), QStringLiteral("ServicePrep"), QStringLiteral("Cost")});
        for (const QString &p : phones) {
            for (const char *prep : {"CALL", "TOTAL_PLATA"}) {
                a.SetText(0, p);
                a.SetText(1, QString::fromLatin1(prep));
                a.SetFloat(2, 10);
                a.Append();
            }
        }
        a.Finish();
        c.Close();
    }
    // "category:cost" of the phone's charge rows in one detail, sorted.
    QStringList Charges(const QString &detail, const QString &phone) {
        // Replaces the selection held by Base, which the caller has to restore if it needs another
        // one.
        Base.SetConnectionString({detail});
        TADOQuery q(DM.ADOConnectionDetail);
        q.SetSQL(QStringLiteral("select ServicePrep, Cost from %1 where PhoneNum = ? and "
                                "ServicePrep <> 'CALL' order by ServicePrep, Cost")
                     .arg(Base.OneOrManyDetailTablesForSelect()));
        q.AddParameter(phone);
        q.Open();
        QStringList out;
        // QString::number keeps six significant digits: 250.5 gives "250.5", but a longer amount
        // would be rounded in the expected text.
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + QLatin1Char(':') +
                       QString::number(q.Fields(1).AsFloat());
        return out;
    }

    // The apostrophe would end a quoted SQL literal early, so this phone passes only where the
    // value is bound or escaped.
    const QString C = QStringLiteral("916'000003");
};
TARVEXA_BACKENDS(FeesTest);

} // namespace

TEST_P(FeesTest, AFeeGoesIntoTheOneChosenDetailThatHoldsThePhone) {
    Base.SetConnectionString({QStringLiteral("Январь"), QStringLiteral("Февраль")});
    TADOConnection &r = *DM.ADOConnectionReestr;
    const QString table = TFees::TableForPhone(r, Base, QStringLiteral("9160000002"));
    TFees::EnterFee(r, table, QStringLiteral("9160000002"), QStringLiteral("ABON_PLATA"),
                    Currency::FromDouble(250.5));
    // The phone in both details, and a phone in none: refused with the reason.
    for (const QString &phone : {C, QStringLiteral("9169999999")}) {
        // Reaching ADD_FAILURE means that nothing was thrown; it does not end the test, so the
        // other phone is still tried.
        try {
            TFees::TableForPhone(r, Base, phone);
            ADD_FAILURE() << phone.toStdString();
        } catch (const TxException &e) {
            EXPECT_TRUE(e.Message().contains(phone)) << e.Message().toStdString();
        }
    }
    // The operator's total of 10 is gone as well: an entered fee takes its place. The phone of the
    // other detail, checked below, keeps its total.
    EXPECT_EQ(Charges(QStringLiteral("Февраль"), QStringLiteral("9160000002")),
              QStringList{QStringLiteral("ABON_PLATA:250.5")});
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QStringLiteral("9160000002")), QStringList());
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QStringLiteral("9160000001")),
              QStringList{QStringLiteral("TOTAL_PLATA:10")});

    // One detail: its table without a look-up; 0 deletes and inserts nothing.
    Base.SetConnectionString({QStringLiteral("Январь")});
    const QString jan = TFees::TableForPhone(r, Base, C);
    TFees::EnterFee(r, jan, C, QStringLiteral("OTHER_PLATA"), Currency::FromDouble(5));
    EXPECT_EQ(Charges(QStringLiteral("Январь"), C), QStringList{QStringLiteral("OTHER_PLATA:5")});
    // Charges has just made its own choice, so the detail is chosen again before the next write.
    Base.SetConnectionString({QStringLiteral("Январь")});
    // Currency() is zero. The total went with the fee of 5, so no charge row of the phone remains.
    TFees::EnterFee(r, jan, C, QStringLiteral("OTHER_PLATA"), Currency());
    EXPECT_EQ(Charges(QStringLiteral("Январь"), C), QStringList());
}

TEST_P(FeesTest, ImportStoresAllRowsOrNoneAndTheExportListsWhatIsNotZero) {
    Base.SetConnectionString({QStringLiteral("Январь")});
    TADOConnection &r = *DM.ADOConnectionReestr;
    const QString table = Base.DetailTableOnReestr(0);
    // The amounts are the subscription fee, then the other fee, as the checks of Abon and Other
    // below show.
    const QVector<TFeeRow> rows = {
        {QStringLiteral("9160000001"), Currency::FromDouble(1234.5), Currency()},
        {C, Currency(), Currency()},
    };
    int seen = 0;
    TFees::TImportFailure f = TFees::TryImportFees(r, table, rows, [&](int) { ++seen; });
    // An Index of -1 stands for success; otherwise it is the position of the row that failed.
    EXPECT_EQ(f.Index, -1) << f.Message.toStdString();
    EXPECT_EQ(seen, 2);
    // Unlike a single entry, an import stores a zero as a row. The extra parentheses keep the
    // comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QStringLiteral("9160000001")),
              (QStringList{QStringLiteral("ABON_PLATA:1234.5"), QStringLiteral("OTHER_PLATA:0")}));
    Base.SetConnectionString({QStringLiteral("Январь")});
    const QVector<TFeeRow> fees = TFees::ReadFees(r, table);
    ASSERT_EQ(fees.size(), 1); // C has zeros only
    EXPECT_EQ(fees[0].PhoneNum, QStringLiteral("9160000001"));
    EXPECT_EQ(fees[0].Abon, Currency::FromDouble(1234.5));
    EXPECT_EQ(fees[0].Other, Currency());

    // A failing second row rolls back the first.
    const QVector<TFeeRow> bad = {
        {QStringLiteral("9160000001"), Currency::FromDouble(1), Currency::FromDouble(2)},
        {C, Currency(), Currency()},
    };
    // The callback gets the row's index from 0, and throwing from it stands in for a row that
    // fails. The exception does not leave TryImportFees but comes back as Index and Message.
    f = TFees::TryImportFees(r, table, bad, [](int i) {
        if (i == 1)
            throw TxException(QStringLiteral("плохая строка"), {QStringLiteral("{0}")});
    });
    EXPECT_EQ(f.Index, 1);
    EXPECT_TRUE(f.Message.contains(QStringLiteral("плохая строка"))) << f.Message.toStdString();
    EXPECT_FALSE(r.InTransaction());
    // The amounts of the earlier import are still there, not the 1 and 2 of the failed one.
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QStringLiteral("9160000001")),
              (QStringList{QStringLiteral("ABON_PLATA:1234.5"), QStringLiteral("OTHER_PLATA:0")}));
}
