/*
 * Writes customer fields through TCustomerWriter and reads the rows back with plain SQL, on a
 * connection of its own for each test. The writer is given an open connection and a table kind,
 * and creates the table if it is not there yet. The tests cover that first creation, appending by
 * a later writer, the two forms of StoreCustomerField and a table whose name is in another letter
 * case.
 */
#include "storage/customertables.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "testkit/backends.h"

#include <gtest/gtest.h>

using Korimo::Storage::TCustomerTable;
using Korimo::Storage::TCustomerWriter;

namespace {

class CustomerTablesTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before Db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Connect sets the connection up for the backend under test, so it comes before Open.
        Db->Connect(Detail);
        Detail.Open();
    }

    // Gives one text per row with the fields joined by "|", so a whole result compares as one
    // list. Queries that return several rows need an "order by", as SQL promises no order without
    // it.
    QStringList Rows(const QString &sql) {
        Platform::TADOQuery q(&Detail);
        q.SQL() = QStringList{sql};
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << q.Fields(i).AsString();
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }

    Platform::TADOConnection Detail{QStringLiteral("customer_test")};
};

TARVEXA_BACKENDS(CustomerTablesTest);

TEST_P(CustomerTablesTest, FirstWriterCreatesTheTableAndLaterWritersAppend) {
    {
        TCustomerWriter w(Detail, TCustomerTable::Customer_151_152);
        w.StoreCustomerField(QStringLiteral("Номер счета"), QStringLiteral("12345"));
        w.StoreCustomerField(QStringLiteral("Дата счета"), QStringLiteral("31.01.2024"));
    }
    // A second file of the same detail: the table is there, rows are appended after the first.
    TCustomerWriter again(Detail, TCustomerTable::Customer_151_152);
    // The apostrophe would end an SQL text literal if it were pasted in unescaped; it must come
    // back unchanged.
    again.StoreCustomerField(QStringLiteral("Номер счета"), QStringLiteral("O'Neil 1"));
    // The ids run on from 2 to 3 across the two writers.
    EXPECT_EQ(Rows(QStringLiteral("select id, FieldName, FieldValue from Customer_151_152 "
                                  "order by id")),
              (QStringList{QStringLiteral("1|Номер счета|12345"),
                           QStringLiteral("2|Дата счета|31.01.2024"),
                           QStringLiteral("3|Номер счета|O'Neil 1")}));
}

TEST_P(CustomerTablesTest, CustomerRowsCarryAccountBillAndPhone) {
    TCustomerWriter w(Detail, TCustomerTable::Customer);
    w.StoreCustomerField(QStringLiteral("L1"), QStringLiteral("B1"),
                         QStringLiteral("Номер SIM-карты"), QStringLiteral("9161234567"),
                         QStringLiteral("8970"));
    // The short form gives only name and value; account, bill and phone read back as empty texts,
    // hence "||" at the start of the row.
    w.StoreCustomerField(QStringLiteral("Счет к оплате"), QStringLiteral("100.5"));
    EXPECT_EQ(Rows(QStringLiteral("select LicNum, BillNum, FieldName, PhoneNum, FieldValue "
                                  "from Customer order by id")),
              (QStringList{QStringLiteral("L1|B1|Номер SIM-карты|9161234567|8970"),
                           QStringLiteral("||Счет к оплате||100.5")}));
}

TEST_P(CustomerTablesTest, TableInOtherLetterCaseCountsAsPresent) {
    // The table is made by hand under an upper-case name. A writer that compared names exactly
    // would take it for missing and try to create it again.
    Detail.ExecuteScript(QStringLiteral(
        "create table CUSTOMER_213 (id integer, FieldName varchar(150), FieldValue varchar(255))"));
    TCustomerWriter w(Detail, TCustomerTable::Customer_213);
    w.StoreCustomerField(QStringLiteral("К оплате"), QStringLiteral("84.75"));
    EXPECT_EQ(Rows(QStringLiteral("select FieldName, FieldValue from customer_213")),
              QStringList{QStringLiteral("К оплате|84.75")});
}

} // namespace
