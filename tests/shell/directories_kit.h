/*
 * Prepares a new registry with its tables for each test and points the program's global settings
 * file and working folder at the test's own directory. SetUp builds the data module, then the base
 * over it, then the settings; TearDown puts the globals back and takes the objects down in
 * reverse. Tests fill the registry through Exec and AddPhone, hand Context to the window under
 * test and read the outcome with Rows.
 */
#pragma once

// A registry of either backend with the data module, base and settings file over it, for the
// directory windows.

#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ini/memini.h"
#include "shell/windowcontext.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"
#include "testkit/backends.h"

#include <QDir>

#include <memory>

namespace DirKit {

class DirectoryTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // Returning here leaves DM null, which is how TearDown knows that the globals were not
        // touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        DM = std::make_unique<Korimo::DataModules::DatBaseConnections::TfrmDM>();
        Db->Connect(*DM->ADOConnectionReestr);
        Korimo::Storage::TSchema::CreateReestrTables(*DM->ADOConnectionReestr);
        BaseDir = Db->Dir() + QStringLiteral("/Base/");
        QDir().mkpath(BaseDir);
        Base = std::make_unique<Korimo::Classes::TBase>(DM.get());
        Base->SetCurrentBaseDir(BaseDir);
        Ini = std::make_unique<Platform::TMemIniFile>(Db->Dir() + QStringLiteral("/test.ini"));
        // The old values are kept because these globals outlive the test. Each must be saved
        // before the line that replaces it.
        FSavedIni = Korimo::IniFile;
        Korimo::IniFile = Ini.get();
        FSavedWorkDir = Korimo::WorkDir;
        Korimo::WorkDir = Db->Dir() + QStringLiteral("/");
    }
    void TearDown() override {
        if (DM) {
            Korimo::IniFile = FSavedIni;
            Korimo::WorkDir = FSavedWorkDir;
            // Base holds a bare pointer to the data module, so it has to go first.
            Base.reset();
            DM->ADOConnectionReestr->Close();
            DM.reset();
        }
        TBackendTest::TearDown();
    }
    // The context borrows its pointers from the fixture, so a window built from it must be gone
    // before TearDown.
    Korimo::Forms::TWindowContext Context() const {
        Korimo::Forms::TWindowContext c;
        c.Base = Base.get();
        c.DM = DM.get();
        c.IniFile = Ini.get();
        return c;
    }
    void Exec(const QString &sql, const QVariantList &params = {}) {
        DM->ADOConnectionReestr->Execute(sql, params);
    }
    void AddPhone(const QString &phone, const QString &type, const QString &alias = QString()) {
        // PhoneNum10 takes the last ten characters: "89160000101" is stored there as "9160000101",
        // while PhoneNum keeps the whole text. A shorter number goes into both unchanged.
        Exec(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, Alias) "
                            "values (?, ?, ?, ?)"),
             {phone.right(10), phone, type, alias});
    }
    // Rows of a query as texts, fields joined by "|", NULL as "NULL".
    QStringList Rows(const QString &sql) {
        Platform::TADOQuery q(DM->ADOConnectionReestr);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            // NULL is spelled out so that it can be told from an empty text: a number without an
            // alias gives "9160000101|NULL" or "9160000101|", depending on what is stored.
            for (int i = 0; i < q.FieldCount(); ++i)
                f << (q.Fields(i).IsNull() ? QStringLiteral("NULL") : q.Fields(i).AsString());
            rows << f.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<Korimo::DataModules::DatBaseConnections::TfrmDM> DM;
    std::unique_ptr<Korimo::Classes::TBase> Base;
    std::unique_ptr<Platform::TMemIniFile> Ini;
    QString BaseDir;

private:
    Platform::TMemIniFile *FSavedIni = nullptr;
    QString FSavedWorkDir;
};

} // namespace DirKit
