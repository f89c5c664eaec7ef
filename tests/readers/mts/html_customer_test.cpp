// The client-table facts of the MTS HTML readers, written to the client tables the load hands
// them, on both backends.

#include "mts_testkit.h"

#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "readers/mts/html_var_1.h"
#include "readers/mts/html_var_2.h"
#include "testkit/backends.h"
#include "testkit/readercase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Korimo::Classes::Common::TSettings;
namespace V1 = Korimo::Loaders::MTS::HTML_var_1;
namespace V2 = Korimo::Loaders::MTS::HTML_var_2;

// The path is joined from adjacent string literals at compile time, so TARVEXA_FIXTURES has to
// expand to a literal and cannot be a variable.
QString Fixture(const char *relative) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/mts/") + QString::fromUtf8(relative);
}

// Detail and Tables come from the base fixture. The loads write their client rows through Tables,
// and the tests read the outcome back from Detail.
class MtsHtmlCustomerTables : public MtsTest::DetailTest {
protected:
    // Loads the case file with the client number in force for this load only, handing the
    // reader the detail's client tables as the load does.
    TestKit::ReaderRun Load(Korimo::Loaders::ILoader &loader, const char *file, int client) {
        // Each call applies a fresh settings object, so the number used by an earlier Load in the
        // same test does not carry over into this one.
        TSettings settings;
        settings.ClientNumber = client;
        settings.Apply();
        // The tables have to be handed over before the run, because the client rows are written
        // while the page is being read.
        loader.SetClientTables(Tables.get());
        return TestKit::RunReader(loader, Fixture(file));
    }

    // A load can report trouble as a message box or as a raised error, and the two variants differ
    // in which they use, so both are checked. The streamed text puts the reader's own message into
    // the failure report.
    static void ExpectClean(const TestKit::ReaderRun &run) {
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join(QStringLiteral("\n")).toStdString();
        EXPECT_FALSE(run.raised.has_value()) << run.raised.value_or(QString()).toStdString();
    }
};

TARVEXA_BACKENDS(MtsHtmlCustomerTables);

TEST_P(MtsHtmlCustomerTables, Client213LoadsAppendTheAmountDueWithoutVat) {
    V1::TLoader v1;
    const TestKit::ReaderRun first = Load(v1, "html_var_1/client_213.html", 213);
    ExpectClean(first);
    EXPECT_EQ(first.records.size(), 8); // the charges of both phones
    V2::TLoader v2;
    const TestKit::ReaderRun second = Load(v2, "html_var_2/client_213.html", 213);
    ExpectClean(second);
    EXPECT_EQ(second.records.size(), 10);
    EXPECT_EQ(
        Rows(QStringLiteral("select id, FieldName, FieldValue from Customer_213 order by id")),
        (QStringList{QStringLiteral("1|К оплате|847.4576"),
                     QStringLiteral("2|К оплате|847.4576")}));
}

// The table is there before the load, under an upper-case name and with a row in it. The load has
// to find it whatever the case of its name, leave the 500 row alone and put its own row beside it.
TEST_P(MtsHtmlCustomerTables, Client213TableOfAnotherReaderGetsTheRowAppended) {
    Detail->ExecuteScript(QStringLiteral(
        "create table CUSTOMER_213 (id integer, FieldName varchar(150), FieldValue varchar(255))"));
    Detail->Execute(
        QStringLiteral("insert into CUSTOMER_213 (id, FieldName, FieldValue) values (1, ?, ?)"),
        {QStringLiteral("К оплате"), QStringLiteral("500")});
    V1::TLoader v1;
    ExpectClean(Load(v1, "html_var_1/client_213.html", 213));
    EXPECT_EQ(Rows(QStringLiteral("select FieldName, FieldValue from customer_213 "
                                  "order by FieldValue")),
              (QStringList{QStringLiteral("К оплате|500"), QStringLiteral("К оплате|847.4576")}));
}

// The client number in force decides what is written, not the page: the page for 213 read as
// client 100 and the page for 133 read as client 212 both leave the detail without tables.
TEST_P(MtsHtmlCustomerTables, OtherClientNumbersWriteNoClientTable) {
    V1::TLoader v1;
    ExpectClean(Load(v1, "html_var_1/client_213.html", 100));
    ExpectClean(Load(v1, "html_var_1/client_133.html", 212));
    EXPECT_TRUE(Detail->TableNames().isEmpty())
        << Detail->TableNames().join(QLatin1Char(',')).toStdString();
}

// Clients 151 and 152 share one table. The second round uses a new loader, yet its two rows follow
// the first round's as ids 3 and 4.
TEST_P(MtsHtmlCustomerTables, Client151SecondFileAppendsBillNumberAndDate) {
    for (int client : {151, 152}) {
        V1::TLoader v1;
        const TestKit::ReaderRun run = Load(v1, "html_var_1/client_151.html", client);
        ExpectClean(run);
        EXPECT_EQ(run.records.size(), 8);
    }
    EXPECT_EQ(
        Rows(QStringLiteral("select id, FieldName, FieldValue from Customer_151_152 order by id")),
        (QStringList{
            QStringLiteral("1|Номер счета|987654"), QStringLiteral("2|Дата счета|31.01.2024"),
            QStringLiteral("3|Номер счета|987654"), QStringLiteral("4|Дата счета|31.01.2024")}));
}

TEST_P(MtsHtmlCustomerTables, Client133FactsCarryTheAccountAndBillReadBeforeThem) {
    V1::TLoader v1;
    ExpectClean(Load(v1, "html_var_1/client_133.html", 133));
    // A later bill without its own numbers keeps those of the earlier one.
    ExpectClean(Load(v1, "html_var_1/client_133_second_bill.html", 134));
    // The account and bill number stand at the head of every expected row, the last one included,
    // which comes from the second bill. The empty place between two bars is PhoneNum, filled here
    // just for the SIM card row.
    const QString p = QStringLiteral("123456789|987654|");
    EXPECT_EQ(Rows(QStringLiteral("select LicNum, BillNum, FieldName, PhoneNum, FieldValue "
                                  "from Customer order by id")),
              (QStringList{
                  p + QStringLiteral("Лицевой счет абонента||123456789"),
                  p + QStringLiteral("Счет к оплате||987654"),
                  p + QStringLiteral("Израсходовано за период||1200,50"),
                  p + QStringLiteral("В том числе налоги||183,13"),
                  p + QStringLiteral("К оплате (дата)||15.02.2024"),
                  p + QStringLiteral("К оплате (сумма)||1000,00"),
                  p + QStringLiteral("Остаток (дата)||31.01.2024"),
                  p + QStringLiteral("Остаток (сумма)||12,34"),
                  p + QStringLiteral("Счет-фактура (номер)||FOSS-123456-123456789"),
                  p + QStringLiteral("Счет-фактура (от)||31.01.2024"),
                  p + QStringLiteral("Счет-фактура за период (с)||01.01.2024"),
                  p + QStringLiteral("Счет-фактура за период (по)||31.01.2024"),
                  p + QStringLiteral("Номер SIM-карты|79161234567|89701012345678901234"),
                  p + QStringLiteral("Израсходовано за период||50,00"),
              }));
}

// The same page is read by both variants into one table, so the card row must turn up once, from
// the second variant, while the other facts of both loads add up.
TEST_P(MtsHtmlCustomerTables, SimCardRowFollowsTheLayoutsWordsForTheNumber) {
    const QString sql =
        QStringLiteral("select PhoneNum, FieldValue from Customer where FieldName = ? order by id");
    V2::TLoader v2;
    ExpectClean(Load(v2, "html_var_2/client_133.html", 135));
    // The first layout names the number "Сетевой ресурс": no card row from this page.
    V1::TLoader v1;
    ExpectClean(Load(v1, "html_var_2/client_133.html", 135));
    // The field name is bound to the question mark in the SQL and not written into the text. The
    // loop then joins the two columns with a bar, the form the other expected rows have.
    Platform::TADOQuery q(Detail.get());
    q.SQL() = QStringList{sql};
    q.AddParameter(QStringLiteral("Номер SIM-карты"));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.Fields(0).AsString() + QLatin1Char('|') + q.Fields(1).AsString();
    EXPECT_EQ(rows, QStringList{QStringLiteral("79161234567|89701012345678901234")});
    // The total covers both loads, so it shows that the first variant still wrote its other facts
    // and left out the card row alone.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Customer")),
              QStringList{QStringLiteral("25")});
}

// The charges are the same 8 and 10 records that the undisturbed loads give, so a failed client
// table costs none of them. The variants differ in how the error comes out: the first raises it,
// the second shows a box and raises nothing.
TEST_P(MtsHtmlCustomerTables, TableThatCannotBeWrittenEndsTheFileKeepingTheCharges) {
    // A view of the table's name: the table can be neither created nor filled.
    Detail->ExecuteScript(
        QStringLiteral("create view Customer_213 as select 1 as FieldName, 2 as FieldValue"));
    V1::TLoader v1;
    const TestKit::ReaderRun raised = Load(v1, "html_var_1/client_213.html", 213);
    EXPECT_EQ(raised.records.size(), 8);
    ASSERT_TRUE(raised.raised.has_value());
    // Just the start is compared: the reader's id, the file and the line being read. What follows
    // is the database's own message, which may differ between the backends.
    EXPECT_TRUE(raised.raised->startsWith(
        QStringLiteral(
            "{570B8FB3-861E-4717-B6D4-B775CAA4AFAC}\r\nОшибка во время загрузки файла \"") +
        Fixture("html_var_1/client_213.html") + QStringLiteral("\", строка 42:\r\n")))
        << raised.raised->toStdString();

    V2::TLoader v2;
    const TestKit::ReaderRun boxed = Load(v2, "html_var_2/client_213.html", 213);
    EXPECT_EQ(boxed.records.size(), 10);
    EXPECT_FALSE(boxed.raised.has_value());
    ASSERT_EQ(boxed.boxes.size(), 1);
    // The box carries the same sentence as the raised error but begins without an id in braces.
    EXPECT_TRUE(boxed.boxes.first().startsWith(QStringLiteral("Ошибка во время загрузки файла \"") +
                                               Fixture("html_var_2/client_213.html") +
                                               QStringLiteral("\", строка 40:\r\n")));
}

} // namespace
