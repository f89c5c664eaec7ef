// Loads a prepared detail text of 1,000,000 calls into a new detail through the load path
// (prepared-text reader -> record receiver -> database) and, in the same run, inserts the
// same rows with a plain prepared statement; prints both rates, their ratio and the peak
// memory of the load.
//   bench_load prepare <folder>  writes <folder>/prepared.txt, empty.sqlite and reestr.sqlite
//   bench_load e2e <folder>      loads prepared.txt into <folder>/ours.sqlite (a copy of
//                                empty.sqlite) and writes its catalogue row, as a user waits
// bench/load_e2e.sh runs both against the sqlite3 shell's import of the same rows.
#include "benchkit.h"
#include "import/prepared_txt.h"
#include "platform/db/connection.h"
#include "shell/recordreceiver.h"
#include "storage/detailcatalogue.h"
#include "storage/schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

const int Lines = 1000000;

using BenchKit::Abonent;
using BenchKit::PeakMb;
using BenchKit::Phone;
using BenchKit::ResetPeak;

QByteArray When(int i) {
    return (i % 2 ? "201402010905" : "201402011011") + QByteArray::number(10 + i % 50);
}
// The text writes the part after the comma without padding, so a single digit means tenths: row
// 1005 is "5,5", that is 5 + 5 / 10 = 5.5, while row 1042 is "42,42", that is 42.42.
double Cost(int i) {
    return double(i % 1000) + double(i % 100) / (i % 100 < 10 ? 10.0 : 100.0);
}

// The same rows bound from values made before the clock starts.
double PlainInsert(const QString &file) {
    // The same schema call as in LoadOurs, so both sides insert into a table of the same
    // definition.
    Korimo::Storage::TSchema::CreateDetailDatabase(file);
    // The sizes follow the cycles of the row formulas, so indexing by i % size gives the same
    // value as calling the function with i. When repeats after 50 rows, so 100 entries hold two
    // full cycles.
    QVector<QByteArray> phones(5000), abonents(777), whens(100), durations(600);
    for (int i = 0; i < 5000; ++i)
        phones[i] = Phone(i);
    for (int i = 0; i < 777; ++i)
        abonents[i] = Abonent(i);
    for (int i = 0; i < 100; ++i)
        whens[i] = When(i);
    const QByteArray service = QString::fromUtf8("Исходящий вызов").toUtf8();
    const QByteArray zone = QString::fromUtf8("Москва").toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into Detail (PhoneNum, CallDateTime, Abonent, AbonentPrep, "
                       "Duration, Direction, CallType, Service, ServicePrep, SubService, ZonePC, "
                       "ZoneVTK, local_MG_roum, Cost) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?)",
                       -1, &st, nullptr);
    QElapsedTimer timer;
    timer.start();
    // One transaction for the whole run; without it SQLite would commit after each insert, and the
    // commits would dominate the time.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < Lines; ++i) {
        const QByteArray &p = phones[i % 5000], &a = abonents[i % 777], &w = whens[i % 100];
        // SQLITE_STATIC tells SQLite not to copy the text, so the buffer must stay valid and
        // unchanged while it is bound. The arrays are not modified after being filled, and they
        // outlive the statement.
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, w.constData(), int(w.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, a.constData(), int(a.size()), SQLITE_STATIC);
        // The last ten characters of the number: "84951000000" has eleven, so the pointer moves by
        // one and the value is "4951000000".
        sqlite3_bind_text(st, 4, a.constData() + a.size() - 10, 10, SQLITE_STATIC);
        sqlite3_bind_int64(st, 5, i % 600);
        sqlite3_bind_text(st, 6, i % 3 ? "O" : "I", 1, SQLITE_STATIC);
        // A non-null pointer with length 0 stores an empty string; a null pointer would store
        // NULL.
        sqlite3_bind_text(st, 7, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, service.constData(), int(service.size()), SQLITE_STATIC);
        // The two words differ in length, so -1 lets SQLite measure up to the terminating zero.
        sqlite3_bind_text(st, 9, i % 10 ? "CALL" : "SMS", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 10, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(st, 11, zone.constData(), int(zone.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 12, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(st, 13, "LOCAL", 5, SQLITE_STATIC);
        sqlite3_bind_double(st, 14, Cost(i));
        // An insert returns no rows, so SQLITE_DONE is the success result and anything else is an
        // error.
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "plain insert: %s\n", sqlite3_errmsg(db));
            return 0;
        }
        // Needed before the next round of binds: SQLite refuses to bind to a statement that has
        // been stepped and not reset.
        sqlite3_reset(st);
    }
    // The commit is inside the timed span, because the rows are not durable until it is done.
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return double(Lines) / elapsed;
}

// Ours: the reader hands each record to the load window's receiver, which appends it.
double LoadOurs(const QString &source, const QString &detail) {
    Korimo::Storage::TSchema::CreateDetailDatabase(detail);
    Platform::TADOConnection conn(QStringLiteral("bench_load"));
    conn.SetDatabaseFile(detail);
    // Runs before the clock starts, so its cost is not part of the rate.
    conn.Prepare();
    // The panel must be declared before its child widgets. Locals are destroyed in reverse order,
    // so the children go first and detach themselves; otherwise the panel would try to delete
    // objects that live on the stack.
    QWidget panel;
    QLabel phone(&panel), calls(&panel), cost(&panel), percent(&panel);
    QProgressBar bar(&panel);
    Korimo::Forms::LoadDetails::TRecordReceiver receiver(&conn);
    receiver.SetView({&bar, &percent, &phone, &calls, &cost});
    // The loader is given this flag's address, so it has to outlive the load. Nothing here clears
    // it.
    bool processing = true;
    Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int pct) {
        receiver.OnLoadCallBack(rec, pct);
    });
    // Drops the peak left by generating the text, so that the figure read after this function
    // belongs to the load.
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    receiver.StartLoad();
    receiver.BeginFile();
    loader.LoadDetail(source);
    // Stays inside the timed span, so whatever the receiver does to end a file counts towards the
    // rate.
    receiver.EndFile();
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    conn.Close();
    // A short or excessive count makes the rate meaningless, so 0 is returned and main stops.
    if (receiver.RowsAppended() != Lines) {
        std::fprintf(stderr, "loaded %lld rows of %d\n", receiver.RowsAppended(), Lines);
        return 0;
    }
    return double(Lines) / elapsed;
}

int Prepare(const QString &dir) {
    QDir().mkpath(dir);
    const QDir d(dir);
    if (!BenchKit::WritePreparedText(d.filePath(QStringLiteral("prepared.txt")), Lines))
        return 1;
    // Old databases are removed so that both are created afresh; removing a missing file merely
    // returns false. The text needs no such step, as opening it for writing truncates it.
    QFile::remove(d.filePath(QStringLiteral("empty.sqlite")));
    QFile::remove(d.filePath(QStringLiteral("reestr.sqlite")));
    Korimo::Storage::TSchema::CreateDetailDatabase(d.filePath(QStringLiteral("empty.sqlite")));
    Korimo::Storage::TSchema::CreateReestrDatabase(d.filePath(QStringLiteral("reestr.sqlite")),
                                                   false);
    return 0;
}

// The whole load as the load window runs it: reader, receiver with its labels and bar, the
// detail's statistics and its catalogue row.
int LoadToCatalogue(const QString &dir) {
    // The tables of ours.sqlite and reestr.sqlite are not created here, so both files must already
    // hold their schema.
    const QDir d(dir);
    Platform::TADOConnection conn(QStringLiteral("bench_e2e_detail"));
    conn.SetDatabaseFile(d.filePath(QStringLiteral("ours.sqlite")));
    conn.Prepare();
    Platform::TADOConnection reestr(QStringLiteral("bench_e2e_reestr"));
    reestr.SetDatabaseFile(d.filePath(QStringLiteral("reestr.sqlite")));
    QWidget panel;
    QLabel phone(&panel), calls(&panel), cost(&panel), percent(&panel);
    QProgressBar bar(&panel);
    Korimo::Forms::LoadDetails::TRecordReceiver receiver(&conn);
    receiver.SetView({&bar, &percent, &phone, &calls, &cost});
    bool processing = true;
    Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int pct) {
        receiver.OnLoadCallBack(rec, pct);
    });
    receiver.StartLoad();
    receiver.BeginFile();
    loader.LoadDetail(d.filePath(QStringLiteral("prepared.txt")));
    receiver.EndFile();
    receiver.ShowFinalValues();
    // A closing call with no record, just the percentage, after the final values are shown.
    receiver.OnLoadCallBack(nullptr, 100);
    Korimo::Storage::TDetailStatistics s;
    // The receiver's own statistics are used when it can supply them; otherwise they are read back
    // from the Detail table. Either way they must be filled before the catalogue row is written.
    if (!receiver.LoadStatistics(s))
        s = Korimo::Storage::TDetailCatalogue::Read(&conn, QStringLiteral("Detail"));
    Korimo::Storage::TDetailCatalogue::Write(&reestr, &conn, QStringLiteral("ours"), s);
    // Phones repeat with i % 5000, so 1,000,000 rows must give exactly 5,000 different phones, 200
    // calls each.
    if (receiver.RowsAppended() != Lines || s.PhonesCount != 5000) {
        std::fprintf(stderr, "loaded %lld rows of %d, %d phones\n", receiver.RowsAppended(), Lines,
                     s.PhonesCount);
        return 1;
    }
    std::fprintf(stderr, "(%d phones, %d calls, %s..%s, peak %.1f MB)\n", s.PhonesCount,
                 s.CallsCount, qPrintable(s.FirstCall), qPrintable(s.LastCall), PeakMb());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The list includes the program name, so a mode and a folder make three entries. Other
    // argument lists fall through to the full comparison.
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("prepare"))
        return Prepare(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("e2e"))
        return LoadToCatalogue(args[2]);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("prepared.txt"));
    if (!BenchKit::WritePreparedText(source, Lines))
        return 1;

    // Each side runs twice, alternating, and keeps its better rate: a busy machine slows one
    // run more than the other.
    double oursRate = 0, plainRate = 0, peak = 0;
    // Each round gets file names of its own, so no database is loaded into twice.
    for (int round = 0; round < 2; ++round) {
        const double ours =
            LoadOurs(source, dir.filePath(QStringLiteral("ours%1.sqlite").arg(round)));
        if (ours <= 0)
            return 1;
        // Read before PlainInsert, so its memory is not counted, and in the first round, when no
        // earlier round has left memory behind in the process.
        if (round == 0)
            peak = PeakMb();
        const double plain = PlainInsert(dir.filePath(QStringLiteral("plain%1.sqlite").arg(round)));
        if (plain <= 0)
            return 1;
        // Deleted each round so that the temporary folder does not gather several full databases.
        QFile::remove(dir.filePath(QStringLiteral("ours%1.sqlite").arg(round)));
        QFile::remove(dir.filePath(QStringLiteral("plain%1.sqlite").arg(round)));
        oursRate = std::max(oursRate, ours);
        plainRate = std::max(plainRate, plain);
    }
    std::printf("load_ours_rows_per_s: %.0f rows/s\n", oursRate);
    std::printf("load_plain_rows_per_s: %.0f rows/s\n", plainRate);
    // Above 1 means the load path was faster than the plain insert.
    std::printf("load_ratio: %.2f x\n", oursRate / plainRate);
    std::printf("load_peak_mb: %.1f MB\n", peak);
    return 0;
}
