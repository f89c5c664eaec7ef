#pragma once

#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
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

// A data module whose detail connection points at the test's database, made the run's one.
class DetailTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DM = std::make_unique<Korimo::DataModules::DatBaseConnections::TfrmDM>();
        Db->Connect(*DM->ADOConnectionDetail);
        Korimo::DataModules::DatBaseConnections::frmDM = DM.get();
    }
    void TearDown() override {
        DM.reset();
        TBackendTest::TearDown();
    }

    bool HasTable(const QString &name) {
        return DM->ADOConnectionDetail->TableNames().contains(name, Qt::CaseInsensitive);
    }

    QStringList Rows(const QString &sql) {
        Platform::TADOQuery q(DM->ADOConnectionDetail);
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

    std::unique_ptr<Korimo::DataModules::DatBaseConnections::TfrmDM> DM;
};

} // namespace MtsTest
