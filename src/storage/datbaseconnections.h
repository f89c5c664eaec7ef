#pragma once

#include "platform/db/connection.h"

#include <QObject>

namespace Korimo::DataModules::DatBaseConnections {

// The data module: the registry connection and the connection of the chosen detail(s).
// Both start closed; the detail connection opens with its first statement.
class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject *parent = nullptr);
    ~TfrmDM() override;

    Platform::TADOConnection *ADOConnectionReestr;
    Platform::TADOConnection *ADOConnectionDetail;

    // Points the registry connection at a local registry file (closed until next used).
    void SetLocalReestr(const QString &fileName);

    // The registry connection's command hook: "update " or "insert " in the lower-cased
    // text moves LastReestrBaseChanged to now.
    static void ADOConnectionReestrExecuteComplete(const QString &sql);
};

// The data module of the run (created by the program start), or null.
extern TfrmDM *frmDM;

} // namespace Korimo::DataModules::DatBaseConnections
