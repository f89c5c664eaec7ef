#pragma once

// A program base on the test's backend: the data module with its registry connection and the
// base over it. Server mode uses the test's database for the registry and the details; local
// mode a base folder in the test's folder. Header only: the tests that use it link storage.

#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"
#include "testkit/backends.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace TestKit {

class TBaseBackendTest : public TBackendTest {
protected:
    // How local mode starts: the base files of a new start (registry with its sample rows, the
    // sample detail), or an empty registry file alone.
    enum class TLocalBase { BaseFiles, EmptyReestr };

    // Call first from SetUp; returns at once (with IsSkipped or a fatal failure) when the
    // backend is not there.
    void SetUpBase(TLocalBase Local) {
        TBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        using Korimo::Classes::TBase;
        using Korimo::Storage::TSchema;
        if (IsServer()) {
            DM.ADOConnectionReestr->SetServerConnectionString(Db->ConnectionString());
            Base.SetCurrentBaseDir(QString());
            Base.SetServerConnectionString(Db->ConnectionString());
            CreatedReestrTables = TSchema::EnsureReestrTables(*DM.ADOConnectionReestr);
            return;
        }
        BaseDir = Db->Dir() + QStringLiteral("/Base/");
        if (Local == TLocalBase::BaseFiles) {
            ASSERT_TRUE(TSchema::EnsureBaseFiles(BaseDir));
        } else {
            ASSERT_TRUE(QDir().mkpath(BaseDir));
            TSchema::CreateReestrDatabase(TBase::ReestrFileName(BaseDir), false);
        }
        DM.SetLocalReestr(TBase::ReestrFileName(BaseDir));
        Base.SetCurrentBaseDir(BaseDir);
    }
    void TearDown() override {
        DM.ADOConnectionDetail->Close();
        DM.ADOConnectionReestr->Close();
        TBackendTest::TearDown();
    }

    // Local mode's base folder (ends in "/"); empty in server mode.
    QString BaseDir;
    // Server mode: the registry tables the set-up created.
    QStringList CreatedReestrTables;
    Korimo::DataModules::DatBaseConnections::TfrmDM DM;
    Korimo::Classes::TBase Base{&DM};
};

} // namespace TestKit
