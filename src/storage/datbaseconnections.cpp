/*
 * Owns the registry and detail connections and records when the registry last changed. The
 * constructor hooks the registry connection's commands, and the hook moves the shared
 * LastReestrBaseChanged when a statement's text holds an update or insert.
 */
#include "storage/datbaseconnections.h"

#include "storage/storagevalues.h"

namespace Korimo::DataModules::DatBaseConnections {

TfrmDM *frmDM = nullptr;

TfrmDM::TfrmDM(QObject *parent) : QObject(parent) {
    // Each data module needs connection names of its own.
    const QString suffix = QStringLiteral("_%1").arg(quintptr(this), 0, 16);
    ADOConnectionReestr =
        new Platform::TADOConnection(QStringLiteral("ADOConnectionReestr") + suffix, this);
    ADOConnectionDetail =
        new Platform::TADOConnection(QStringLiteral("ADOConnectionDetail") + suffix, this);
    ADOConnectionReestr->SetCommandHook(&TfrmDM::ADOConnectionReestrExecuteComplete);
}

TfrmDM::~TfrmDM() {
    // Closed here because the QObject base deletes its children only after this body has run.
    ADOConnectionDetail->Close();
    ADOConnectionReestr->Close();
    // Another instance may be the current one, so the global is cleared only by its owner.
    if (frmDM == this)
        frmDM = nullptr;
}

void TfrmDM::SetLocalReestr(const QString &fileName) {
    ADOConnectionReestr->SetDatabaseFile(fileName);
}

void TfrmDM::ADOConnectionReestrExecuteComplete(const QString &sql) {
    const QString text = sql.toLower();
    if (text.contains(QLatin1String("update ")) || text.contains(QLatin1String("insert ")))
        LastReestrBaseChanged = QDateTime::currentDateTime();
}

} // namespace Korimo::DataModules::DatBaseConnections
