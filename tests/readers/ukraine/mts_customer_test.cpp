// The amount to pay that the Ukrainian MTS readers store for the client number 213, written
// through the detail connection of the data module, on both backends.

#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "readers/ukraine/mts_csv.h"
#include "readers/ukraine/mts_svod_csv.h"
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
namespace Ukraine = Korimo::Loaders::Ukraine;

QString MtsCustomerFixture(const char *relative) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/ukraine/") + QString::fromUtf8(relative);
}

class UkraineMtsCustomerTable : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FDM = std::make_unique<TfrmDM>();
        Korimo::DataModules::DatBaseConnections::frmDM = FDM.get();
        Db->Connect(*FDM->ADOConnectionDetail);
    }
    void TearDown() override {
        FDM.reset(); // no longer the run's data module
        static const TSettings defaults;
        defaults.Apply();
        TBackendTest::TearDown();
    }

    // Loads the file with the client number in force for this load only.
    TestKit::ReaderRun Load(Korimo::Loaders::ILoader &loader, const QString &file, int client) {
        TSettings settings;
        settings.ClientNumber = client;
        settings.Apply();
        Korimo::Storage::TDetailClientTables tables(*FDM->ADOConnectionDetail);
        loader.SetClientTables(&tables);
        return TestKit::RunReader(loader, file);
    }

    QStringList Rows() {
        Platform::TADOQuery q(FDM->ADOConnectionDetail);
        q.SQL() = QStringList{
            QStringLiteral("select id, FieldName, FieldValue from Customer_213 order by id")};
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsString() + QLatin1Char('|') + q.Fields(1).AsString() +
                        QLatin1Char('|') + q.Fields(2).AsString();
        return rows;
    }

    static void ExpectClean(const TestKit::ReaderRun &run) {
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join(QStringLiteral("\n")).toStdString();
        EXPECT_FALSE(run.raised.has_value());
    }

    std::unique_ptr<TfrmDM> FDM;
};

TARVEXA_BACKENDS(UkraineMtsCustomerTable);

// Each "ЗАГАЛОМ:" line with an amount adds a row with its shortest text; a second file, read by
// either reader, appends.
TEST_P(UkraineMtsCustomerTable, EachAmountToPayLineAppendsARow) {
    Ukraine::MTS_CSV::TLoader full;
    const TestKit::ReaderRun first = Load(full, MtsCustomerFixture("mts_csv/bill.csv"), 213);
    ExpectClean(first);
    EXPECT_EQ(first.records.size(), 19);
    EXPECT_EQ(Rows(),
              (QStringList{QStringLiteral("1|К оплате|1234.5"), QStringLiteral("2|К оплате|100")}));

    TestKit::FixtureDir dir;
    const QString second =
        dir.WriteText(QStringLiteral("second.csv"),
                      QStringLiteral("Рахунок\r\nКонтракт № 7,Номер телефону: 0501234567\r\n"
                                     "Загалом за контрактом:,,,,,,,,,12.30\r\n"
                                     "ЗАГАЛОМ:,,,,,,,,,7.05 до 01.08.2014 0.10\r\n"
                                     "ЗАГАЛОМ: без суми\r\n"));
    Ukraine::MTS_SVOD_CSV::TLoader summary;
    const TestKit::ReaderRun run = Load(summary, second, 213);
    ExpectClean(run);
    EXPECT_EQ(run.records.size(), 1);
    EXPECT_EQ(Rows(),
              (QStringList{QStringLiteral("1|К оплате|1234.5"), QStringLiteral("2|К оплате|100"),
                           QStringLiteral("3|К оплате|0.1")}));
}

TEST_P(UkraineMtsCustomerTable, OtherClientNumbersCreateNoTable) {
    for (int client : {-1, 212, 214}) {
        Ukraine::MTS_CSV::TLoader full;
        ExpectClean(Load(full, MtsCustomerFixture("mts_csv/bill.csv"), client));
        Ukraine::MTS_SVOD_CSV::TLoader summary;
        ExpectClean(Load(summary, MtsCustomerFixture("mts_svod_csv/bill.csv"), client));
    }
    EXPECT_TRUE(FDM->ADOConnectionDetail->TableNames().isEmpty())
        << FDM->ADOConnectionDetail->TableNames().join(QLatin1Char(',')).toStdString();
}

// An amount to pay beyond the money range ends the file with the money error instead of
// storing 0; the rows before stay.
TEST_P(UkraineMtsCustomerTable, AmountToPayBeyondTheMoneyRangeEndsTheFile) {
    TestKit::FixtureDir dir;
    const QString file = dir.WriteText(QStringLiteral("beyond.csv"),
                                       QStringLiteral("Рахунок\r\nЗАГАЛОМ: 5.00\r\n"
                                                      "ЗАГАЛОМ: 99999999999999999.00\r\n"
                                                      "ЗАГАЛОМ: 6.00\r\n"));
    Ukraine::MTS_SVOD_CSV::TLoader summary;
    const TestKit::ReaderRun run = Load(summary, file, 213);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().endsWith(
        QStringLiteral("строка 3:\r\n'99999999999999999.00' is not a valid floating point value")))
        << run.boxes.first().toStdString();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("1|К оплате|5")});
}

// A table that cannot be written ends the file in the error box; the records before stay.
TEST_P(UkraineMtsCustomerTable, TableThatCannotBeWrittenEndsTheFile) {
    FDM->ADOConnectionDetail->ExecuteScript(
        QStringLiteral("create view Customer_213 as select 1 as FieldName, 2 as FieldValue"));
    Ukraine::MTS_CSV::TLoader full;
    const QString file = MtsCustomerFixture("mts_csv/bill.csv");
    const TestKit::ReaderRun run = Load(full, file, 213);
    EXPECT_EQ(run.records.size(), 13); // those before the first "ЗАГАЛОМ:" line
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().startsWith(QStringLiteral("Ошибка во время загрузки файла \"") +
                                             file + QStringLiteral("\", строка 19:\r\n")))
        << run.boxes.first().toStdString();
}

} // namespace
