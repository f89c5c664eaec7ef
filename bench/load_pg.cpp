// Loads a prepared detail text into a new server detail through the load path (prepared-text
// reader -> record receiver -> PostgreSQL) and prints the rate. The server is the one named
// by TARVEXA_TEST_PG (bench/load_pg.sh starts a throwaway cluster); without it nothing is
// printed.
#include "benchkit.h"
#include "import/prepared_txt.h"
#include "platform/db/connection.h"
#include "shell/recordreceiver.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int Lines = 200000;

QString WithDatabase(const QString &connectionString, const QString &dbname) {
    static const QRegularExpression re(QStringLiteral("(^|\\s)dbname\\s*=\\s*(\\S+)"));
    QString s = connectionString;
    s.replace(re, QString());
    return s.trimmed() + QStringLiteral(" dbname=") + dbname;
}

void Maintain(const QString &server, const QString &sql) {
    Platform::TADOConnection c(QStringLiteral("bench_load_pg_maintenance"));
    c.SetServerConnectionString(server);
    c.Execute(sql);
    c.Close();
}

double LoadOnServer(const QString &source, const QString &server, int round) {
    const QString db =
        QStringLiteral("tx_bench_load_%1_%2").arg(QCoreApplication::applicationPid()).arg(round);
    Maintain(server, QStringLiteral("create database ") + db);
    double rate = 0;
    {
        const QString connection = WithDatabase(server, db);
        Korimo::DataModules::DatBaseConnections::TfrmDM dm;
        Korimo::Classes::TBase base(&dm);
        base.SetCurrentBaseDir(QString());
        base.SetServerConnectionString(connection);
        dm.ADOConnectionReestr->SetServerConnectionString(connection);
        const QString name = QStringLiteral("Нагрузка");
        Korimo::Storage::TSchema::CreateDetailTable(*dm.ADOConnectionReestr, name);
        base.SetConnectionString({name});
        dm.ADOConnectionDetail->Prepare();
        QWidget panel;
        QLabel phone(&panel), calls(&panel), cost(&panel), percent(&panel);
        QProgressBar bar(&panel);
        Korimo::Forms::LoadDetails::TRecordReceiver receiver(dm.ADOConnectionDetail, &base);
        receiver.SetView({&bar, &percent, &phone, &calls, &cost});
        bool processing = true;
        Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
        loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int pct) {
            receiver.OnLoadCallBack(rec, pct);
        });
        QElapsedTimer timer;
        timer.start();
        receiver.StartLoad();
        receiver.BeginFile();
        loader.LoadDetail(source);
        receiver.EndFile();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (receiver.RowsAppended() == Lines)
            rate = double(Lines) / elapsed;
        else
            std::fprintf(stderr, "loaded %lld rows of %d\n", receiver.RowsAppended(), Lines);
        dm.ADOConnectionDetail->Close();
        dm.ADOConnectionReestr->Close();
    }
    Maintain(server, QStringLiteral("drop database if exists %1 with (force)").arg(db));
    return rate;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("TARVEXA_TEST_PG").trimmed();
    if (server.isEmpty()) {
        std::fprintf(stderr, "bench_load_pg: no server (TARVEXA_TEST_PG); run bench/load_pg.sh\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("prepared.txt"));
    if (!BenchKit::WritePreparedText(source, Lines))
        return 1;
    // Two runs; the better rate is kept (a busy machine slows one run more than the other).
    double best = 0;
    try {
        for (int round = 0; round < 2; ++round)
            best = std::max(best, LoadOnServer(source, server, round));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_load_pg: %s\n", e.what());
        return 1;
    }
    if (best <= 0)
        return 1;
    std::printf("load_pg_rows_per_s: %.0f rows/s\n", best);
    return 0;
}
