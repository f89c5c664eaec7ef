#pragma once

#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "testkit/backends.h"

#include <QStringList>

#include <memory>

namespace MtsTest {

// The run's settings with another client number and discount setting while it lives.
class ClientSettings {
public:
    explicit ClientSettings(int clientNumber, bool useCorrectTable = true) {
        FSettings.ClientNumber = clientNumber;
        FSettings.MtsHtml_UseCorrectTable = useCorrectTable;
        FSettings.Apply();
    }
    ~ClientSettings() {
        static const Korimo::Classes::Common::TSettings defaults;
        defaults.Apply();
    }

private:
    Korimo::Classes::Common::TSettings FSettings;
};

// A detail connection to the test's database and its client tables, which a test hands to
// the reader as the load does.
class DetailTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Detail = std::make_unique<Platform::TADOConnection>(QStringLiteral("MtsClientTables"));
        Db->Connect(*Detail);
        Tables = std::make_unique<Korimo::Storage::TDetailClientTables>(*Detail);
    }
    void TearDown() override {
        Tables.reset();
        Detail.reset();
        TBackendTest::TearDown();
    }

    bool HasTable(const QString &name) {
        return Detail->TableNames().contains(name, Qt::CaseInsensitive);
    }

    QStringList Rows(const QString &sql) {
        Platform::TADOQuery q(Detail.get());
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

    std::unique_ptr<Platform::TADOConnection> Detail;
    std::unique_ptr<Korimo::Storage::TDetailClientTables> Tables;
};

} // namespace MtsTest
