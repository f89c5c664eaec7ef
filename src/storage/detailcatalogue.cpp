#include "storage/detailcatalogue.h"

#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"

#include <QFileInfo>

namespace Korimo::Storage {

using Classes::Exceptions::TxException;

namespace {

// The value of the detail file's user_version while its catalogue row is due.
constexpr int CatalogueDue = 1;

QString Scalar(Platform::TADOConnection *c, const QString &sql, const QVariantList &values = {},
               int field = 0) {
    Platform::TADOQuery q(c);
    q.SetSQL(sql);
    for (const QVariant &v : values)
        q.AddParameter(v);
    q.Open();
    return q.Eof() ? QString() : q.Fields(field).AsString();
}

bool IsSqlite(Platform::TADOConnection *c) {
    return c && c->Driver() == Platform::TDbDriver::SQLite;
}

} // namespace

TDetailStatistics TDetailCatalogue::Read(Platform::TADOConnection *Detail, const QString &From) {
    TDetailStatistics s;
    const QString phonesSql =
        QStringLiteral("select count(*) from (select distinct PhoneNum from %1) t").arg(From);
    try {
        s.PhonesCount = Scalar(Detail, phonesSql).toInt();
    } catch (const std::exception &e) {
        if (!phonesSql.contains(QStringLiteral("union"), Qt::CaseInsensitive))
            throw;
        throw TxException(
            QStringLiteral("Возможно, были выбраны детализации с разным форматом, поэтому их "
                           "объединение невозможно. Формат детализаций изменился 4 февраля 2009 "
                           "года. Полный текст ошибки:\r\n") +
                Rtl::ExceptionMessage(e),
            {QStringLiteral("{78099D4F-6254-4389-A3D4-69C9DBD9D045}")}, e);
    }
    s.CallsCount =
        Scalar(Detail,
               QStringLiteral("select count(*) from %1 where not ServicePrep like '%_plata'")
                   .arg(From))
            .toInt();
    if (s.PhonesCount == 0)
        return s;
    {
        Platform::TADOQuery q(Detail);
        q.SetSQL(QStringLiteral("select min(CallDateTime), max(CallDateTime) from %1 where "
                                "CallDateTime<>''")
                     .arg(From));
        q.Open();
        s.FirstCall = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
        s.LastCall = q.Eof() ? QString() : q.Fields(1).AsString().trimmed();
    }
    if (s.FirstCall.isEmpty() || s.LastCall.isEmpty()) {
        s.FirstCall = QStringLiteral("20000101010101");
        s.LastCall = QStringLiteral("21000101010101");
    }
    s.PeriodBegin = s.FirstCall.left(8);
    s.PeriodEnd = s.LastCall.left(8);
    {
        Platform::TADOQuery q(Detail);
        const QString day = Platform::TSqlDialect::Left(
            Detail->Driver(), QStringLiteral("CallDateTime"), QStringLiteral("8"));
        q.SetSQL(QStringLiteral("select min(%1), max(%1) from %2 where CallDateTime<>''")
                     .arg(day, From));
        q.Open();
        if (!q.Eof()) {
            s.FirstDay = q.Fields(0).AsString();
            s.LastDay = q.Fields(1).AsString();
        }
    }
    return s;
}

void TDetailCatalogue::Write(Platform::TADOConnection *Reestr, Platform::TADOConnection *Detail,
                             const QString &DetName, const TDetailStatistics &Stat) {
    const int rows =
        Scalar(Reestr, QStringLiteral("select count(*) from reestr_DetInfo where DetName=?"),
               {DetName})
            .toInt();
    if (rows > 0)
        Reestr->Execute(
            QStringLiteral("update reestr_DetInfo SET PeriodBegin=?, PeriodEnd=?, "
                           "PhonesCount=?, CallsCount=? where DetName=?"),
            {Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount, DetName});
    else
        Reestr->Execute(
            QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, "
                           "PeriodEnd, PhonesCount, CallsCount) VALUES (?, ?, ?, ?, ?)"),
            {DetName, Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount});
    // Cleared only once the row is in: a registry still inside a transaction keeps the mark.
    if (Detail && !Reestr->InTransaction())
        ClearDue(Detail);
}

void TDetailCatalogue::MarkDue(Platform::TADOConnection *Detail) {
    if (IsSqlite(Detail))
        Detail->Execute(QStringLiteral("pragma main.user_version = %1").arg(CatalogueDue));
}

bool TDetailCatalogue::IsDue(Platform::TADOConnection *Detail) {
    return IsSqlite(Detail) &&
           Scalar(Detail, QStringLiteral("pragma main.user_version")).toInt() == CatalogueDue;
}

void TDetailCatalogue::ClearDue(Platform::TADOConnection *Detail) {
    if (IsDue(Detail))
        Detail->Execute(QStringLiteral("pragma main.user_version = 0"));
}

bool TDetailCatalogue::Repair(Platform::TADOConnection *Reestr, const QString &FileName,
                              const QString &DetName) {
    if (!QFileInfo(FileName).isFile())
        return false;
    try {
        Platform::TADOConnection c(QStringLiteral("tx_catalogue_repair"));
        c.SetDatabaseFile(FileName);
        bool detail = false;
        for (const QString &t : c.TableNames())
            detail = detail || t.compare(QLatin1String("Detail"), Qt::CaseInsensitive) == 0;
        if (!detail) {
            c.Close();
            return false;
        }
        if (!IsDue(&c)) {
            const bool listed =
                Scalar(Reestr,
                       QStringLiteral("select count(*) from reestr_DetInfo where DetName=?"),
                       {DetName})
                    .toInt() > 0;
            if (listed ||
                Scalar(&c, QStringLiteral("select count(*) from (select NN from Detail limit 1) t"))
                        .toInt() == 0) {
                c.Close();
                return false;
            }
        }
        const TDetailStatistics s = Read(&c, QStringLiteral("Detail"));
        if (s.PhonesCount != 0)
            Write(Reestr, &c, DetName, s);
        else
            ClearDue(&c);
        c.Close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace Korimo::Storage
