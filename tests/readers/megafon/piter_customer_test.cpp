// The amounts to pay of the St Petersburg (variant 1) reader for the client number 213,
// written through the detail connection of the data module, on both backends.

#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "readers/megafon/piter_html_var_1.h"
#include "storage/customertables.h"
#include "storage/datbaseconnections.h"
#include "testkit/backends.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Korimo::Classes::Common::TSettings;
using Korimo::DataModules::DatBaseConnections::TfrmDM;
namespace P1 = Korimo::Loaders::Megafon::Piter_HTML_var_1;

// A bill of one phone with a charge row and two "Начислено всего" lines.
const QString Bill = QStringLiteral(
    "<html><p>Дата 01.08.2014</p>\r\n"
    "<p>ВЕДОМОСТЬ ПЕРИОДИЧЕСКИХ И ФИКСИРОВАННЫХ НАЧИСЛЕНИЙ</p>\r\n"
    "<tr><td>9211234567</td><td>Иванов</td><td>300</td><td>0</td><td>0</td><td>0</td>"
    "<td></td></tr>\r\n"
    "<tr><td>Начислено всего</td><td>1234.50</td></tr>\r\n"
    "<tr><td>Начислено всего:</td><td><b>99.00</b></td></tr>\r\n"
    "<tr><td>Начислено всего</td><td>1.2.3</td></tr>\r\n"
    "</html>\r\n");

// Gives each test its own data module and one bill file in Windows-1251. A test may call Load
// several times; nothing here clears the table in between, so its rows pile up.
class PiterCustomerTable : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // checked here, before Db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        FDM = std::make_unique<TfrmDM>();
        // FDM keeps the ownership; the global only borrows the pointer and gets a new one in each
        // SetUp.
        Korimo::DataModules::DatBaseConnections::frmDM = FDM.get();
        Db->Connect(*FDM->ADOConnectionDetail);
        FPath =
            FDir.WriteText(QStringLiteral("bill.html"), Bill, Platform::TextEncoding::Windows1251);
    }
    void TearDown() override {
        FDM.reset();
        // Newly built settings take the place of those Load applied, so its client number does not
        // carry over to later tests.
        TSettings().Apply();
        TBackendTest::TearDown();
    }

    // The client number has to be applied before the run. The tables are handed over by address
    // and live in this scope, so they last through RunReader.
    TestKit::ReaderRun Load(int client) {
        TSettings settings;
        settings.ClientNumber = client;
        settings.Apply();
        P1::TLoader loader;
        Korimo::Storage::TDetailClientTables tables(*FDM->ADOConnectionDetail);
        loader.SetClientTables(&tables);
        return TestKit::RunReader(loader, FPath);
    }

    // Gives each row as id|FieldName|FieldValue in id order. The table name is fixed, so it can
    // only be called once a load for client 213 has made the table.
    QStringList Rows() {
        Platform::TADOQuery q(FDM->ADOConnectionDetail);
        q.SQL() = QStringList{
            QStringLiteral("select id, FieldName, FieldValue from Customer_213 order by id")};
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(),
                                q.Fields(2).AsString()}
                        .join(QLatin1Char('|'));
        return rows;
    }

    // The ASSERT keeps records[4] from being read in a shorter list, but it returns from this
    // helper only: the calling test goes on to its own checks.
    static void ExpectClean(const TestKit::ReaderRun &run) {
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join(QStringLiteral("\n")).toStdString();
        // Four charges and the phone's total.
        ASSERT_EQ(run.records.size(), 5);
        EXPECT_EQ(run.records[4].ServicePrep, QStringLiteral("TOTAL_PLATA"));
    }

    std::unique_ptr<TfrmDM> FDM;
    TestKit::FixtureDir FDir;
    QString FPath;
};

TARVEXA_BACKENDS(PiterCustomerTable);

// Each line gives a row, the amount as its shortest text (an amount that is no number as
// 0); a second file appends.
TEST_P(PiterCustomerTable, EveryAmountToPayLineAppendsARow) {
    ExpectClean(Load(213));
    EXPECT_EQ(Rows(),
              (QStringList{QStringLiteral("1|К оплате|1234.5"), QStringLiteral("2|К оплате|99"),
                           QStringLiteral("3|К оплате|0")}));
    // The same file again: its three lines become ids 4 to 6, so the line "1.2.3" is last once
    // more, now as 6.
    ExpectClean(Load(213));
    EXPECT_EQ(Rows().size(), 6);
    EXPECT_EQ(Rows().last(), QStringLiteral("6|К оплате|0"));
}

TEST_P(PiterCustomerTable, OtherClientNumbersCreateNoTable) {
    // Both neighbours of 213 and a negative number, all on one database, so a table made by any of
    // the three loads would show in the one check after them.
    for (int client : {-1, 212, 214})
        ExpectClean(Load(client));
    EXPECT_TRUE(FDM->ADOConnectionDetail->TableNames().isEmpty())
        << FDM->ADOConnectionDetail->TableNames().join(QLatin1Char(',')).toStdString();
}

} // namespace
