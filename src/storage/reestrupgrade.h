#pragma once

#include <QLoggingCategory>
#include <QString>

// The upgrade's log: what it left as it found it ("tarvexa.upgrade").
Q_DECLARE_LOGGING_CATEGORY(lcReestrUpgrade)

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

// The registry's start-up probe and its schema upgrade (tables compared without regard to
// case).
class TReestrUpgrade {
public:
    TReestrUpgrade() = delete;

    // Opens the registry and reads its variables table: an error when the registry cannot
    // be reached or is no registry.
    static void TestConnection(Platform::TADOConnection &reestr);
    // "Check and create" of server mode on a connection of its own (the registry connection
    // is left as it is): connects, creates the missing registry tables in one transaction,
    // and returns a warning when the database's character type is C (case-insensitive keys
    // and comparisons then fold only Latin letters), else an empty text. Raises TxException
    // for a failed connection or creation.
    static QString CheckAndCreateServer(const QString &connectionString);
    // The legacy directories become reestr_Phones in one transaction; the custom reports
    // table and the summary comment column are added when missing, and on a server the
    // detail key of the client tables, the 64-bit Duration of older details and the views
    // of the registry tables. Client rows written before the key get their detail where the
    // server's details tell which (the only detail; for Customer, the detail whose calls hold
    // the row's phone, or its bill's phones); the rest stay without and the log says so.
    // Running it again on an upgraded registry changes nothing.
    static void Upgrade(Platform::TADOConnection &reestr);
    // Server mode: the views "reestr.<table>" of the registry tables, in a schema the program
    // makes and marks as its own. Only the program's own views are replaced or dropped; a
    // schema "reestr" that is not the program's is left as it is (and the log says so).
    static void CreateServerReestrSchema(Platform::TADOConnection &reestr);
    // Copies the rows of a legacy directory table into reestr_Phones with a phone type;
    // numbers whose key already exists are skipped.
    static void CopyPhonesToReestrPhones(Platform::TADOConnection &reestr, const QString &source,
                                         const QString &target, const QString &phoneType);
};

} // namespace Korimo::Storage
