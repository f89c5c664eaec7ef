// Loads a prepared detail text into a new server detail through the load path (prepared-text
// reader -> record receiver -> PostgreSQL) and prints the rate; then psql's \copy takes the
// same rows into a table of the same shape, and the ratio of the two rates is printed. The
// server is the one named by TARVEXA_TEST_PG (bench/load_pg.sh starts a throwaway cluster);
// without it nothing is printed. psql is TARVEXA_PSQL, else the one on the path.
#include "benchkit.h"
#include "import/prepared_txt.h"
#include "platform/db/connection.h"
#include "shell/recordreceiver.h"
#include "storage/datbaseconnections.h"
#include "storage/detailwriter.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const int Lines = 200000;

QString WithDatabase(const QString &connectionString, const QString &dbname) {
    static const QRegularExpression re(QStringLiteral("(^|\\s)dbname\\s*=\\s*(\\S+)"));
    QString s = connectionString;
    s.replace(re, QString());
    return s.trimmed() + QStringLiteral(" dbname=") + dbname;
}

// Runs psql with the commands on the database (the password through the environment); its
// output, or nothing when it failed.
std::optional<QString> Psql(const QString &connection, const QStringList &commands) {
    QString password;
    const QString conninfo = Platform::ConnectionStringWithoutPassword(connection, &password);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    QString program = qEnvironmentVariable("TARVEXA_PSQL");
    if (program.isEmpty())
        program = QStringLiteral("psql");
    QStringList args = {QStringLiteral("-X"), QStringLiteral("-q"),
                        QStringLiteral("-A"), QStringLiteral("-t"),
                        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                        QStringLiteral("-d"), conninfo};
    for (const QString &c : commands)
        args << QStringLiteral("-c") << c;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "psql: %s%s\n", p.readAllStandardError().constData(),
                     p.errorString().toUtf8().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// psql's \copy of the rows of the loaded table into a new table of the same shape: rows/s,
// timed by the server's clock right before and after it (psql's start and connection left
// out, as the load's are); 0 when psql failed.
double PsqlCopyRate(Platform::TADOConnection &reestr, const QString &connection,
                    const QString &loaded, const QString &file) {
    const QString columns =
        Korimo::Storage::TDetailWriter::DetailColumns().join(QStringLiteral(", "));
    const QString table = Korimo::Classes::TBase::DetailTable(loaded);
    if (!Psql(connection, {QStringLiteral("\\copy (select %1 from %2 order by NN) to '%3'")
                               .arg(columns, table, file)}))
        return 0;
    const QString copy = QStringLiteral("Копия");
    Korimo::Storage::TSchema::CreateDetailTable(reestr, copy);
    reestr.Close();
    const QString now = QStringLiteral("select extract(epoch from clock_timestamp())");
    const std::optional<QString> out =
        Psql(connection, {now,
                          QStringLiteral("\\copy %1 (%2) from '%3'")
                              .arg(Korimo::Classes::TBase::DetailTable(copy), columns, file),
                          now});
    const QStringList times =
        out ? out->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    if (times.size() != 2) {
        std::fprintf(stderr, "psql: %s\n", out.value_or(QString()).toUtf8().constData());
        return 0;
    }
    const double seconds = times[1].toDouble() - times[0].toDouble();
    return seconds > 0 ? double(Lines) / seconds : 0;
}

void Maintain(const QString &server, const QString &sql) {
    Platform::TADOConnection c(QStringLiteral("bench_load_pg_maintenance"));
    c.SetServerConnectionString(server);
    c.Execute(sql);
    c.Close();
}

struct TRates {
    double Load = 0;
    double PsqlCopy = 0;
};

TRates LoadOnServer(const QString &source, const QString &server, int round) {
    const QString db =
        QStringLiteral("tx_bench_load_%1_%2").arg(QCoreApplication::applicationPid()).arg(round);
    Maintain(server, QStringLiteral("create database ") + db);
    TRates rate;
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
            rate.Load = double(Lines) / elapsed;
        else
            std::fprintf(stderr, "loaded %lld rows of %d\n", receiver.RowsAppended(), Lines);
        dm.ADOConnectionDetail->Close();
        rate.PsqlCopy = PsqlCopyRate(*dm.ADOConnectionReestr, connection, name,
                                     QFileInfo(source).dir().filePath(QStringLiteral("rows.txt")));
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
    // Three runs; the best rate of each is kept (a busy machine slows some runs more).
    TRates best;
    try {
        for (int round = 0; round < 3; ++round) {
            const TRates r = LoadOnServer(source, server, round);
            best.Load = std::max(best.Load, r.Load);
            best.PsqlCopy = std::max(best.PsqlCopy, r.PsqlCopy);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_load_pg: %s\n", e.what());
        return 1;
    }
    if (best.Load <= 0)
        return 1;
    std::printf("load_pg_rows_per_s: %.0f rows/s\n", best.Load);
    if (best.PsqlCopy <= 0) {
        std::fprintf(stderr,
                     "bench_load_pg: psql \\copy failed; load_pg_copy_ratio not measured\n");
        return 1;
    }
    std::printf("load_pg_psql_copy_rows_per_s: %.0f rows/s\n", best.PsqlCopy);
    std::printf("load_pg_copy_ratio: %.2f x\n", best.Load / best.PsqlCopy);
    return 0;
}
