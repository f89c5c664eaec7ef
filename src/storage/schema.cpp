/*
 * Creates the registry and detail tables from SQL scripts held as Qt resources, in a new local
 * file or on an open connection. Local files go through WriteDatabase, which fills a side file in
 * one transaction and then renames it, so a half-filled database does not bear the final name.
 * EnsureBaseFiles joins the parts for a base folder without a registry: first the sample detail,
 * then the registry, then the catalogue row describing the sample. The existence of the registry
 * file is what marks this work as done.
 */
#include "storage/schema.h"

#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "storage/tbase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

// Declared at global scope because the function Qt's resource compiler generates lives there;
// inside the namespace this would name a different function and fail to link.
int qInitResources_storage();

namespace Korimo::Storage {

using Classes::Exceptions::TxException;

namespace {

// Builds a database in a side file and moves it into place when everything succeeded.
void WriteDatabase(const QString &fileName,
                   const std::function<void(Platform::TADOConnection &)> &fill) {
    if (QFileInfo::exists(fileName))
        throw TxException(QStringLiteral("Файл базы данных уже существует: \"%1\"")
                              .arg(QDir::toNativeSeparators(fileName)),
                          {QStringLiteral("{8E76C9FA-7FE0-4BE7-A154-20FF9890AA72}")});
    const QString part = fileName + QStringLiteral(".part");
    // A side file left by an interrupted run would otherwise be opened with its old contents.
    QFile::remove(part);
    try {
        {
            // The address of fill, which lives for the whole call, gives a name no other call
            // running at the same time has. The inner block destroys the connection before the
            // rename, since Windows does not rename a database file that is still open.
            Platform::TADOConnection c(QStringLiteral("tx_schema_%1").arg(quintptr(&fill), 0, 16));
            c.SetDatabaseFile(part, true);
            c.BeginTrans();
            fill(c);
            c.CommitTrans();
            c.Close();
        }
        // QFile::rename does not overwrite, so a file that has meanwhile appeared under the final
        // name is kept and the call fails.
        if (!QFile::rename(part, fileName))
            throw Rtl::EInOutError(QStringLiteral("не удалось записать файл"));
    } catch (const std::exception &e) {
        QFile::remove(part);
        throw TxException(QStringLiteral("Не удается создать базу данных \"%1\"")
                              .arg(QDir::toNativeSeparators(fileName)),
                          {QStringLiteral("{F6963ED0-576C-457E-9AEC-240427778B20}")}, e);
    }
}

// A small fixed-sequence generator: the sample is the same on every machine.
class TSampleRandom {
public:
    explicit TSampleRandom(quint32 seed) : FState(seed) {}
    // The quint32 arithmetic wraps modulo 2^32, alike on every platform. The low eight bits are
    // dropped because in such a generator they repeat after short periods. The result lies between
    // 0 and bound - 1; bound is a divisor and must be above zero.
    int Next(int bound) {
        FState = FState * 1103515245u + 12345u;
        return int((FState >> 8) % quint32(bound));
    }

private:
    quint32 FState;
};

// The catalogue data of the detail on a connection.
TDetailSummary Summarize(Platform::TADOConnection &c) {
    Platform::TADOQuery q(&c);
    // CallDateTime is text that starts with year, month and day, so min and max order it by time,
    // and left(8) makes 20261105 of 20261105093000. Empty dates become null, which the aggregates
    // skip; otherwise a charge without a date would set the start of the period.
    q.SetSQL(QStringLiteral("select min(case when CallDateTime <> '' then CallDateTime end), "
                            "max(case when CallDateTime <> '' then CallDateTime end), "
                            "count(distinct PhoneNum), "
                            // Calls as the detail statistics count them: charges left out.
                            "count(case when not ServicePrep like '%_plata' then 1 end) "
                            "from Detail"));
    q.Open();
    TDetailSummary s;
    s.PeriodBegin = q.Fields(0).AsString().left(8);
    s.PeriodEnd = q.Fields(1).AsString().left(8);
    s.PhonesCount = q.Fields(2).AsInteger();
    s.CallsCount = q.Fields(3).AsInteger();
    return s;
}

} // namespace

QStringList TSchema::ReestrTableScripts() {
    return {QStringLiteral("create_reestr_Phones_sql"), QStringLiteral("create_reestr_DetInfo_sql"),
            QStringLiteral("create_reestr_CustomReports_sql"),
            QStringLiteral("create_reestr_Variables_sql"),
            QStringLiteral("create_reestr_ignore_mg_rouming_sql")};
}

void TSchema::InitResources() {
    // The static makes the registration run once, at the first call. Resources linked from a
    // static library need such an explicit call, as the linker may otherwise leave them out.
    static const int registered = qInitResources_storage();
    Q_UNUSED(registered);
}

QString TSchema::Script(const QString &resourceName) {
    InitResources();
    QFile f(QStringLiteral(":/FILES/") + resourceName);
    if (!f.open(QIODevice::ReadOnly))
        throw TxException(QStringLiteral("Не найден ресурс \"%1\"").arg(resourceName),
                          {QStringLiteral("{75FDB7F6-6A5D-4898-8529-2791C3EF3FC2}")});
    return QString::fromUtf8(f.readAll());
}

// SQLite gets the plain script. For the server the text comes from the pg folder, preceded by the
// declarations of the case-insensitive types it mentions, because its tables refer to them. A
// script naming citext_250, citext_50 and citext_250 again gives the widths 50 and 250.
QString TSchema::Script(const QString &resourceName, Platform::TDbDriver driver) {
    if (driver == Platform::TDbDriver::SQLite)
        return Script(resourceName);
    const QString text = Script(QStringLiteral("pg/") + resourceName);
    static const QRegularExpression typeRe(QStringLiteral("\\bcitext_(\\d+)\\b"));
    QList<int> widths;
    for (auto it = typeRe.globalMatch(text); it.hasNext();) {
        const int w = it.next().captured(1).toInt();
        if (!widths.contains(w))
            widths << w;
    }
    std::sort(widths.begin(), widths.end());
    return Platform::TSqlDialect::CreateNoCaseTypes(driver, widths) + text;
}

QString TSchema::TableOfScript(const QString &resourceName) {
    QString t = resourceName;
    // create_reestr_Phones_sql becomes reestr_Phones: 7 and 4 are the lengths of the cut texts.
    // CreateReestrTables compares the result with the existing tables, so a script's name has to
    // contain the name of its table.
    if (t.startsWith(QLatin1String("create_")))
        t.remove(0, 7);
    if (t.endsWith(QLatin1String("_sql")))
        t.chop(4);
    return t;
}

// Without onlyMissing the list of present tables stays empty and every script runs. No transaction
// is opened here; EnsureReestrTables and WriteDatabase supply one, so that a failure midway leaves
// no part of the set behind.
QStringList TSchema::CreateReestrTables(Platform::TADOConnection &c, bool onlyMissing) {
    QStringList present;
    if (onlyMissing)
        present = c.TableNames();
    QStringList created;
    for (const QString &name : ReestrTableScripts()) {
        const QString table = TableOfScript(name);
        if (present.contains(table, Qt::CaseInsensitive))
            continue;
        c.ExecuteScript(Script(name, c.Driver()));
        created << table;
    }
    return created;
}

QStringList TSchema::EnsureReestrTables(Platform::TADOConnection &c) {
    c.BeginTrans();
    try {
        const QStringList created = CreateReestrTables(c, true);
        c.CommitTrans();
        return created;
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

void TSchema::CreateDetailTable(Platform::TADOConnection &c, const QString &detailName) {
    QString script = Script(QStringLiteral("create_detail_sql"), c.Driver());
    if (c.Driver() == Platform::TDbDriver::PostgreSQL) {
        // The name becomes part of the SQL text, so it is checked before the replacement. For
        // SQLite detailName is not used, which is why CreateDetailDatabase can pass an empty one.
        Classes::TBase::CheckServerDetailName(detailName);
        script.replace(QStringLiteral("<%TABLE%>"), Classes::TBase::DetailTable(detailName));
    }
    c.ExecuteScript(script);
}

void TSchema::AddTextColumn(Platform::TADOConnection &c, const QString &table,
                            const QString &column, int width) {
    // The column's type has to exist before alter table can name it.
    c.ExecuteScript(Platform::TSqlDialect::CreateNoCaseTypes(c.Driver(), {width}));
    c.Execute(QStringLiteral("alter table %1 add %2 %3")
                  .arg(Platform::TSqlDialect::Identifier(table),
                       Platform::TSqlDialect::Identifier(column),
                       Platform::TSqlDialect::NoCaseText(c.Driver(), width)));
}

void TSchema::CreateReestrDatabase(const QString &fileName, bool withSamples) {
    // Loaded before the file is begun, so a missing resource is reported as such and not as a
    // failure to create the database.
    const QString sample = withSamples ? Script(QStringLiteral("reestr_sample_sql")) : QString();
    WriteDatabase(fileName, [&](Platform::TADOConnection &c) {
        CreateReestrTables(c);
        if (withSamples)
            c.ExecuteScript(sample);
    });
}

void TSchema::CreateDetailDatabase(const QString &fileName) {
    WriteDatabase(fileName, [&](Platform::TADOConnection &c) { CreateDetailTable(c, QString()); });
}

TDetailSummary TSchema::CreateSampleDetail(const QString &fileName) {
    const QString script = Script(QStringLiteral("create_detail_sql"));
    TDetailSummary summary;
    WriteDatabase(fileName, [&](Platform::TADOConnection &c) {
        c.ExecuteScript(script);
        const QStringList phones = {QStringLiteral("9160000101"), QStringLiteral("9160000102"),
                                    QStringLiteral("9160000103"), QStringLiteral("9160000104"),
                                    QStringLiteral("9160000105")};
        const QStringList parties = {QStringLiteral("79160000101"), QStringLiteral("79160000102"),
                                     QStringLiteral("79160000103"), QStringLiteral("74950000201"),
                                     QStringLiteral("74950000202"), QStringLiteral("74950000203"),
                                     QStringLiteral("74957654321"), QStringLiteral("78121234567"),
                                     QStringLiteral("79031112233"), QStringLiteral("78432223344")};
        const QStringList zones = {QStringLiteral("Москва"), QStringLiteral("Москва"),
                                   QStringLiteral("Санкт-Петербург"), QStringLiteral("Казань")};
        Platform::TTableAppender a(
            &c, QStringLiteral("Detail"),
            {QStringLiteral("PhoneNum"), QStringLiteral("CallDateTime"), QStringLiteral("Abonent"),
             QStringLiteral("AbonentPrep"), QStringLiteral("Duration"), QStringLiteral("Direction"),
             QStringLiteral("CallType"), QStringLiteral("Service"), QStringLiteral("ServicePrep"),
             QStringLiteral("SubService"), QStringLiteral("ZonePC"), QStringLiteral("ZoneVTK"),
             QStringLiteral("local_MG_roum"), QStringLiteral("Cost")});
        // The rows depend on the order and number of draws: adding or moving one Next call changes
        // what follows it.
        TSampleRandom rnd(20261101u);
        for (int day = 1; day <= 30; ++day) {
            const int calls = 8 + rnd.Next(8);
            for (int k = 0; k < calls; ++k) {
                const QString phone = phones.at(rnd.Next(int(phones.size())));
                QString party = parties.at(rnd.Next(int(parties.size())));
                // Keeps a phone from calling itself: 79160000101 ends with 9160000101, so this
                // pair takes the last party, which matches none of the phones.
                if (party.endsWith(phone))
                    party = parties.last();
                const QString when = QStringLiteral("202611%1%2%3%4")
                                         .arg(day, 2, 10, QLatin1Char('0'))
                                         .arg(8 + rnd.Next(13), 2, 10, QLatin1Char('0'))
                                         .arg(rnd.Next(60), 2, 10, QLatin1Char('0'))
                                         .arg(rnd.Next(60), 2, 10, QLatin1Char('0'));
                // The thresholds below give about 62 percent calls, 20 messages, 12 data sessions
                // and 6 other services; for zone, 70 percent LOCAL, 20 MG and 10 ROUM.
                const int kind = rnd.Next(100);
                const int zone = rnd.Next(100);
                const QString area = zone < 70   ? QStringLiteral("LOCAL")
                                     : zone < 90 ? QStringLiteral("MG")
                                                 : QStringLiteral("ROUM");
                const bool out = rnd.Next(100) < 60;
                QString prep, service, callType;
                qint64 duration;
                double cost;
                if (kind < 62) {
                    prep = QStringLiteral("CALL");
                    callType = QStringLiteral("Голосовая связь");
                    service =
                        out ? QStringLiteral("Исходящий вызов") : QStringLiteral("Входящий вызов");
                    duration = 5 + rnd.Next(600);
                    const double rate = area == QLatin1String("LOCAL") ? 1.5
                                        : area == QLatin1String("MG")  ? 3.0
                                                                       : 15.0;
                    // A started minute is charged in full: 61 seconds give (61 + 59) / 60 = 2
                    // minutes, at the MG rate 6.0. Incoming calls cost nothing except in ROUM.
                    cost = out || area == QLatin1String("ROUM") ? ((duration + 59) / 60) * rate : 0;
                } else if (kind < 82) {
                    prep = QStringLiteral("SMS");
                    callType = QStringLiteral("Сообщения");
                    service = QStringLiteral("SMS");
                    duration = 1;
                    cost = out ? 2.0 : 0;
                } else if (kind < 94) {
                    prep = QStringLiteral("INTERNET");
                    callType = QStringLiteral("Передача данных");
                    service = QStringLiteral("Мобильный интернет");
                    party = QStringLiteral("internet");
                    // Whole megabytes in bytes, from 1 to 50, so the division in the next line is
                    // exact: 3 megabytes cost 1.5.
                    duration = qint64(1 + rnd.Next(50)) * 1024 * 1024;
                    cost = (duration / (1024 * 1024)) * 0.5;
                } else {
                    prep = QStringLiteral("OTHER");
                    callType = QStringLiteral("Прочие услуги");
                    service = QStringLiteral("Справочная служба");
                    party = QStringLiteral("0900");
                    duration = 30 + rnd.Next(120);
                    cost = 9.9;
                }
                const bool isData = prep == QLatin1String("INTERNET");
                a.SetText(0, phone);
                a.SetText(1, when);
                a.SetText(2, party);
                a.SetText(3, party);
                a.SetInt(4, duration);
                a.SetText(5, isData ? QStringLiteral("O")
                             : out  ? QStringLiteral("O")
                                    : QStringLiteral("I"));
                a.SetText(6, callType);
                a.SetText(7, service);
                a.SetText(8, prep);
                a.SetText(9, QString());
                // Local rows take entry 0, the others draw from 1 to 3. Entry 1 is Москва as well,
                // so about a third of the non-local rows show it too.
                a.SetText(10, zones.at(area == QLatin1String("LOCAL") ? 0 : 1 + rnd.Next(3)));
                a.SetText(11, QString());
                a.SetText(12, area);
                a.SetFloat(13, cost);
                a.Append();
            }
        }
        // One subscription fee per phone, a charge without a date.
        for (const QString &phone : phones) {
            a.SetText(0, phone);
            // The empty date keeps the fee out of the period Summarize finds, and ABON_PLATA fits
            // its pattern for charges, so the fee is not counted as a call.
            a.SetText(1, QString());
            a.SetText(7, QStringLiteral("Абонентская плата"));
            a.SetText(8, QStringLiteral("ABON_PLATA"));
            a.SetFloat(13, 300.0);
            a.Append();
        }
        // The appender is finished before Summarize reads the rows back over the same connection,
        // still inside WriteDatabase's transaction.
        a.Finish();
        summary = Summarize(c);
    });
    return summary;
}

bool TSchema::EnsureBaseFiles(const QString &baseDir) {
    if (!QDir().mkpath(baseDir))
        throw TxException(QStringLiteral("Не удается создать папку \"%1\"")
                              .arg(QDir::toNativeSeparators(baseDir)),
                          {QStringLiteral("{90FCB0D3-10CE-40E2-B24D-4304D5BD354E}")});
    const QString reestr = Classes::TBase::ReestrFileName(baseDir);
    // An existing registry ends the work at once, so a sample detail deleted later is not made
    // again.
    if (QFileInfo::exists(reestr))
        return false;
    const QString sample = Classes::TBase::DetailFileName(baseDir, SampleDetailName());
    TDetailSummary summary;
    const bool newSample = !QFileInfo::exists(sample);
    bool catalogue = true;
    if (newSample) {
        summary = CreateSampleDetail(sample);
    } else {
        // A sample kept from before: its catalogue row when it can be read.
        try {
            // The kept file is only read. If that fails, the registry is still created, just
            // without a catalogue row for the sample.
            Platform::TADOConnection c(QStringLiteral("tx_schema_sample"));
            c.SetDatabaseFile(sample);
            summary = Summarize(c);
        } catch (const std::exception &) {
            catalogue = false;
        }
    }
    try {
        CreateReestrDatabase(reestr, true);
        if (catalogue) {
            Platform::TADOConnection c(QStringLiteral("tx_schema_catalogue"));
            c.SetDatabaseFile(reestr);
            c.Execute(
                QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, PeriodEnd, "
                               "PhonesCount, CallsCount, Comments) values (?, ?, ?, ?, ?, ?)"),
                {SampleDetailName(), summary.PeriodBegin, summary.PeriodEnd, summary.PhonesCount,
                 summary.CallsCount,
                 QStringLiteral("Пример детализации для знакомства с программой")});
        }
    } catch (...) {
        // The registry goes because its presence would make the next call return early, with the
        // catalogue row missing. The sample is removed only if this call made it; one kept from
        // before stays.
        QFile::remove(reestr);
        if (newSample)
            QFile::remove(sample);
        throw;
    }
    return true;
}

} // namespace Korimo::Storage
