/*
 * Brings a registry database to the table layout the program works with and probes whether a
 * registry can be reached. Upgrade merges the legacy directories into reestr_Phones, adds tables
 * and columns, and on PostgreSQL goes on to the detail tables, the unkeyed client rows and the
 * views in the schema reestr. No record of a finished upgrade is written: the steps decide from
 * the tables, columns, empty keys and catalogue comments they find. Their order matters, since
 * columns must exist before rows are keyed and before views list them.
 */
#include "storage/reestrupgrade.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "storage/customertables.h"
#include "storage/schema.h"
#include "storage/serverdetails.h"
#include "storage/tbase.h"

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcReestrUpgrade, "tarvexa.upgrade")

namespace Korimo::Storage {

using Classes::TBase;
using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;

namespace {

QString CauseText(const std::exception &e) {
    if (auto *own = dynamic_cast<const Rtl::Exception *>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

// Legacy directory columns whose data lives under another name in reestr_Phones.
const QList<QPair<QString, QString>> &LegacyColumns() {
    // The first name of a pair is the column of reestr_Phones, the second the one looked up in the
    // legacy table. Names are matched as text, so their spelling, limit_volome_SMS included,
    // decides whether the old values are found.
    static const QList<QPair<QString, QString>> map = {
        {QStringLiteral("Posit"), QStringLiteral("Position")},
        {QStringLiteral("limit_money_Total"), QStringLiteral("limit_cache_total")},
        {QStringLiteral("limit_money_Local"), QStringLiteral("limit_cache_local")},
        {QStringLiteral("limit_money_MG"), QStringLiteral("limit_cache_MG")},
        {QStringLiteral("limit_money_rouming"), QStringLiteral("limit_cache_rouming")},
        {QStringLiteral("limit_money_Internet"), QStringLiteral("limit_cache_GPRS")},
        {QStringLiteral("limit_money_SMS"), QStringLiteral("limit_cache_SMS")},
        {QStringLiteral("limit_volume_Internet"), QStringLiteral("limit_volume_GPRS")},
        {QStringLiteral("limit_volume_SMS"), QStringLiteral("limit_volome_SMS")},
        {QStringLiteral("call_to_sotrud_pay_org"), QStringLiteral("call_to_sotrud_pay")},
        {QStringLiteral("call_to_partner_pay_org"), QStringLiteral("call_to_partner_pay")},
    };
    return map;
}

// Gives the first match or -1. Case is ignored because PostgreSQL folds unquoted names to lower
// case, so reestr_Phones may come back as reestr_phones.
int IndexOfName(const QStringList &names, const QString &name) {
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool HasTable(Platform::TADOConnection &c, const QString &name) {
    return IndexOfName(c.TableNames(), name) >= 0;
}

bool HasColumn(Platform::TADOConnection &c, const QString &table, const QString &column) {
    for (const Platform::TDbColumnInfo &i : c.ColumnInfo(table))
        if (i.Name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every row of a query, its values in order.
QList<QVariantList> QueryRows(Platform::TADOConnection &c, const QString &sql,
                              const QVariantList &values = {}) {
    // The values are bound to the ? marks in their order. The rows are copied out before the query
    // object goes, so callers can run other statements while they walk the result. No rows give an
    // empty list, from which value(0) yields an empty value, not an index error.
    Platform::TADOQuery q(&c);
    q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    q.SetSQL(sql);
    for (const QVariant &v : values)
        q.AddParameter(v);
    q.Open();
    QList<QVariantList> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.ValueAt(i);
        rows << row;
    }
    return rows;
}

// The registry tables the console reads as "Reestr.<table>".
const QStringList &ReestrViewTables() {
    static const QStringList tables = {
        QStringLiteral("reestr_Phones"), QStringLiteral("reestr_DetInfo"),
        QStringLiteral("reestr_CustomReports"), QStringLiteral("reestr_Variables"),
        QStringLiteral("reestr_ignore_mg_rouming")};
    return tables;
}

// The schema of the registry views, as the server folds the console's "Reestr".
QString ViewSchemaName() {
    // Must stay in lower case: it is compared with nspname as it stands, and the statements write
    // it unquoted, where the server folds it.
    return QStringLiteral("reestr");
}

// The comment that marks the schema of the views and each view as the program's own.
QString OwnMarker() {
    // Ownership is decided by comparing this text with the stored comment. If it changes, a schema
    // marked with the former text goes through the test for unmarked ones. It is put between
    // single quotes as it is, so it must not contain one.
    return QStringLiteral("Tarvexa: views of the registry tables, made at every start");
}

void MarkOwn(Platform::TADOConnection &c, const QString &object) {
    c.Execute(QStringLiteral("comment on %1 is '%2'").arg(object, OwnMarker()));
}

// The oid of the program's schema of views: made and marked when missing; an unmarked one
// of the current user that holds views named as the registry tables, each reading the table
// of its name, and nothing else (what earlier starts made there, before the mark) is marked
// and taken. None when the schema is someone else's, an empty one included.
std::optional<qint64> OwnViewSchema(Platform::TADOConnection &c) {
    const auto lookUp = [&c] {
        return QueryRows(c,
                         QStringLiteral("select n.oid::bigint, obj_description(n.oid, "
                                        "'pg_namespace'), pg_get_userbyid(n.nspowner) = "
                                        "current_user from pg_namespace n where n.nspname = ?"),
                         {ViewSchemaName()});
    };
    QList<QVariantList> found = lookUp();
    if (found.isEmpty()) {
        c.Execute(QStringLiteral("create schema ") + ViewSchemaName());
        MarkOwn(c, QStringLiteral("schema ") + ViewSchemaName());
        found = lookUp();
        return found.isEmpty() ? std::nullopt
                               : std::optional<qint64>(found.first().value(0).toLongLong());
    }
    const qint64 oid = found.first().value(0).toLongLong();
    // The mark alone is enough; owner and contents are examined only for an unmarked schema.
    if (found.first().value(1).toString() == OwnMarker())
        return oid;
    QStringList names;
    for (const QString &t : ReestrViewTables())
        names << QStringLiteral("'%1'").arg(t.toLower());
    // The first number counts the relations that are not such a view plus the schema's functions,
    // the second the views that pass. A view passes when its rewrite rule depends on a table of
    // the same name in another schema. Both ? marks take the same oid, the first for pg_proc, the
    // second for pg_class.
    const QVariantList counts =
        QueryRows(c,
                  QStringLiteral(
                      "select count(*) filter (where not earlier) + (select count(*) from "
                      "pg_proc where pronamespace = ?), count(*) filter (where earlier) from "
                      "(select c.relkind = 'v' and c.relname in (%1) and exists (select 1 from "
                      "pg_rewrite r join pg_depend d on d.classid = 'pg_rewrite'::regclass and "
                      "d.objid = r.oid join pg_class t on t.oid = d.refobjid where r.ev_class = "
                      "c.oid and t.relkind in ('r', 'p') and t.relname = c.relname and "
                      "t.relnamespace <> c.relnamespace) as earlier from pg_class c where "
                      "c.relnamespace = ?) s")
                      .arg(names.join(QStringLiteral(", "))),
                  {oid, oid})
            .value(0);
    const int others = counts.value(0).toInt();
    const int earlier = counts.value(1).toInt();
    // Five matching views and nothing else give others 0 and earlier 5, and the schema is taken.
    // One added function makes others 1, and an empty schema leaves earlier 0; both are refused,
    // as is a schema of another owner.
    if (!found.first().value(2).toBool() || others > 0 || earlier == 0) {
        qCWarning(lcReestrUpgrade).noquote()
            << QStringLiteral("Схема \"%1\" базы данных создана не программой: представления "
                              "таблиц реестра в ней не создаются")
                   .arg(ViewSchemaName());
        return std::nullopt;
    }
    MarkOwn(c, QStringLiteral("schema ") + ViewSchemaName());
    // After the test above every relation in the schema is one of these views, so "comment on
    // view" fits each. Without marks of their own CreateServerReestrSchema would pass over them.
    for (const QVariantList &v : QueryRows(
             c, QStringLiteral("select relname::text from pg_class where relnamespace = ?"), {oid}))
        MarkOwn(c, QStringLiteral("view %1.%2").arg(ViewSchemaName(), v.value(0).toString()));
    return oid;
}

// Fills the detail key of Customer rows and returns the sum of the update results, which the
// caller compares with its count of unkeyed rows. A row takes the one detail whose calls hold its
// phone, or else the one detail of its bill. unkeyed is a whole where clause with a leading space.
// The updates rely on the transaction KeyClientRows has opened.
int KeyCustomerRowsByPhone(Platform::TADOConnection &reestr, const QStringList &details,
                           const QString &unkeyed) {
    const QString table = TCustomerWriter::TableName(TCustomerTable::Customer);
    struct TRow {
        qint64 Id;
        QString Bill; // the account and bill numbers; empty when both are
        QString Phone;
    };
    QList<TRow> rows;
    for (const QVariantList &r :
         QueryRows(reestr, QStringLiteral("select id, LicNum, BillNum, PhoneNum from ") + table +
                               unkeyed + QStringLiteral(" order by id"))) {
        // The line break keeps the two numbers apart: account 12 with bill 3 and account 1 with
        // bill 23 would otherwise share a key. A row with neither number can be keyed only by its
        // phone.
        const QString lic = r.value(1).toString(), bill = r.value(2).toString();
        rows << TRow{r.value(0).toLongLong(),
                     lic.isEmpty() && bill.isEmpty() ? QString() : lic + QLatin1Char('\n') + bill,
                     CommonMethods::PhoneNumTo10(r.value(3).toString().trimmed())};
    }
    // The details whose calls hold each phone.
    QMap<QString, QSet<QString>> holders;
    for (const TRow &r : rows) {
        if (r.Phone.isEmpty() || holders.contains(r.Phone))
            continue;
        // operator[] enters the phone before the search, so one that no detail holds stays in the
        // map with an empty set and is not searched for again.
        QSet<QString> &set = holders[r.Phone];
        // The last ten characters of the stored number are compared, to suit the form PhoneNumTo10
        // gave the row's phone. One hit settles it, hence limit 1.
        for (const QString &d : details)
            if (!QueryRows(reestr,
                           QStringLiteral("select 1 from %1 where %2 = ? limit 1")
                               .arg(TBase::DetailTable(d),
                                    Platform::TSqlDialect::Right(Platform::TDbDriver::PostgreSQL,
                                                                 QStringLiteral("PhoneNum"),
                                                                 QStringLiteral("10"))),
                           {r.Phone})
                     .isEmpty())
                set.insert(d);
    }
    // A bill's facts go with its phones when all of them are calls of one detail.
    QMap<QString, QSet<QString>> bills;
    // The sets of a bill's phones are joined. If phone A is in d1 only and B in d1 and d2, the
    // bill has two details: A's row still gets d1 from its own set, while B's row and a row
    // without a phone stay unkeyed. With B in d1 only, all three get d1.
    for (const TRow &r : rows)
        if (!r.Bill.isEmpty() && !r.Phone.isEmpty())
            bills[r.Bill] |= holders.value(r.Phone);
    int keyed = 0;
    for (const TRow &r : rows) {
        QSet<QString> of = r.Phone.isEmpty() ? QSet<QString>() : holders.value(r.Phone);
        // The bill is asked only when the phone gives no single answer, so a phone's own detail
        // outweighs those of its bill.
        if (of.size() != 1 && !r.Bill.isEmpty())
            of = bills.value(r.Bill);
        if (of.size() != 1)
            continue;
        keyed += reestr.Execute(QStringLiteral("update %1 set %2 = ? where id = ?")
                                    .arg(table, TCustomerWriter::DetailColumn()),
                                {*of.cbegin(), r.Id});
    }
    return keyed;
}

// Details made while Duration was a 32-bit column get the 64-bit one of new details; their
// rows are kept. A detail the server will not change (a view of the user's reads the column)
// stays as it is, and the log says so.
void WidenDetailDurations(Platform::TADOConnection &reestr) {
    // One query collects the tables whose column is still narrow. A bigint column is not among
    // them, so a detail already widened is not altered again.
    QSet<QString> narrow;
    for (const QVariantList &r :
         QueryRows(reestr, QStringLiteral("select table_name::text from information_schema.columns "
                                          "where table_schema = current_schema() and "
                                          "lower(column_name) = 'duration' and data_type in "
                                          "('smallint', 'integer')")))
        narrow.insert(r.value(0).toString());
    for (const QString &d : TServerDetails::Names(reestr)) {
        if (!narrow.contains(d))
            continue;
        // Caught per detail, so a refusal for one leaves the others to be widened.
        try {
            reestr.Execute(QStringLiteral("alter table %1 alter column Duration type bigint")
                               .arg(TBase::DetailTable(d)));
        } catch (const Platform::EDbError &e) {
            qCWarning(lcReestrUpgrade).noquote()
                << QStringLiteral("Детализация \"%1\": продолжительность осталась 32-битной, "
                                  "значения от 2147483648 в нее не записываются (%2)")
                       .arg(d, CauseText(e));
        }
    }
}

// Counts the rows without a detail key in each client table, keys what it can in one transaction,
// lowers the counts accordingly and logs what remains. As the counts are taken from the rows
// themselves, the log entry comes again at each upgrade while such rows exist.
void KeyClientRows(Platform::TADOConnection &reestr) {
    const QString key = TCustomerWriter::DetailColumn();
    const QString unkeyed = QStringLiteral(" where (%1 is null or %1 = '')").arg(key);
    QList<TCustomerTable> tables;
    for (TCustomerTable t : TCustomerWriter::Tables()) {
        const QString name = TCustomerWriter::TableName(t);
        if (HasTable(reestr, name) && HasColumn(reestr, name, key))
            tables << t;
    }
    QMap<QString, int> counts;
    for (TCustomerTable t : tables) {
        const int n = QueryRows(reestr, QStringLiteral("select count(*) from ") +
                                            TCustomerWriter::TableName(t) + unkeyed)
                          .value(0)
                          .value(0)
                          .toInt();
        if (n > 0)
            counts.insert(TCustomerWriter::TableName(t), n);
    }
    if (counts.isEmpty())
        return;

    // The details: tables of the server's details that hold calls (other tables of the
    // schema are not asked).
    QStringList details;
    for (const QString &d : TServerDetails::Names(reestr))
        if (HasColumn(reestr, d, QStringLiteral("PhoneNum")) &&
            HasColumn(reestr, d, QStringLiteral("CallDateTime")))
            details << d;
    reestr.BeginTrans();
    try {
        // A single detail leaves no doubt, so all the counted tables are filled. With several,
        // only Customer can be told apart, by its phones. With none, the phone search finds no
        // detail and the counts stay as they were.
        if (details.size() == 1) {
            // The server's only detail holds every row.
            for (auto it = counts.begin(); it != counts.end(); ++it)
                reestr.Execute(QStringLiteral("update %1 set %2 = ?").arg(it.key(), key) + unkeyed,
                               {details.first()});
            counts.clear();
        } else if (counts.contains(TCustomerWriter::TableName(TCustomerTable::Customer))) {
            const QString table = TCustomerWriter::TableName(TCustomerTable::Customer);
            const int keyed = KeyCustomerRowsByPhone(reestr, details, unkeyed);
            // With 120 unkeyed rows of which 90 get a key, 30 remain for the log; when all get
            // one, the table leaves the map.
            if (keyed == counts.value(table))
                counts.remove(table);
            else
                counts[table] -= keyed;
        }
        reestr.CommitTrans();
    } catch (...) {
        try {
            reestr.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    if (counts.isEmpty())
        return;
    QStringList left;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        left << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qCWarning(lcReestrUpgrade).noquote()
        << QStringLiteral("Строки клиентских таблиц, записанные до обновления, оставлены без "
                          "детализации: по таблицам сервера нельзя определить, к какой "
                          "детализации они относятся (%1)")
               .arg(left.join(QStringLiteral(", ")));
}

} // namespace

void TReestrUpgrade::TestConnection(Platform::TADOConnection &reestr) {
    Platform::TADOQuery ADOReestr(&reestr);
    ADOReestr.SetSQL(QStringLiteral("select count(*) from reestr_Variables"));
    ADOReestr.Open();
    ADOReestr.Close();
}

QString TReestrUpgrade::CheckAndCreateServer(const QString &connectionString) {
    static int counter = 0;
    Platform::TADOConnection c(QStringLiteral("tx_server_check_%1").arg(++counter));
    c.SetServerConnectionString(connectionString);
    // The list of tables is thrown away. Asking for it separately lets a failure here be reported
    // as one of connecting, and one in the next step as one of creating tables.
    try {
        c.TableNames();
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ошибка при попытке соединения с MS SQL сервером:\r\n") +
                              CauseText(e),
                          {QStringLiteral("{51BA294B-5282-4000-9C86-FC1C1863CA56}")}, e);
    }
    try {
        TSchema::EnsureReestrTables(c);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ошибка при попытке создания таблиц:\r\n") + CauseText(e),
                          {QStringLiteral("{9A72CC24-BC1B-480D-BC21-5CE4102827B1}")}, e);
    }
    // The query has a block of its own so that it is gone before the connection is closed. No row
    // leaves the type empty, and then there is no warning.
    QString ctype;
    {
        Platform::TADOQuery q(&c);
        q.SetSQL(
            QStringLiteral("select datctype from pg_database where datname = current_database()"));
        q.Open();
        ctype = q.Eof() ? QString() : q.Fields(0).AsString();
    }
    c.Close();
    // Whole names are compared, so "C" gives the warning and "C.UTF-8" does not. The tables
    // already exist by now; the text only informs the caller.
    if (ctype == QLatin1String("C") || ctype == QLatin1String("POSIX"))
        return QStringLiteral(
                   "Тип символов (LC_CTYPE) базы данных на сервере - \"%1\": без учета регистра "
                   "сравниваются только латинские буквы, русские названия и имена будут "
                   "различаться по регистру. Создайте базу данных с типом символов UTF-8, "
                   "например \"C.UTF-8\" или \"ru_RU.UTF-8\".")
            .arg(ctype);
    return QString();
}

void TReestrUpgrade::Upgrade(Platform::TADOConnection &reestr) {
    const QString phones = QStringLiteral("reestr_Phones");
    // A missing reestr_Phones is the sign that the legacy directories are still to be merged.
    // Creation, copying and drops succeed or fail together, so after an error the old tables are
    // still there for another attempt.
    if (!HasTable(reestr, phones)) {
        reestr.BeginTrans();
        try {
            reestr.ExecuteScript(
                TSchema::Script(QStringLiteral("create_reestr_Phones_sql"), reestr.Driver()));
            // The order of the three copies settles numbers found in several directories: the
            // first one stays, so a number in both reestr_Sotrud and reestr_Known ends up with
            // type S.
            CopyPhonesToReestrPhones(reestr, QStringLiteral("reestr_Sotrud"), phones,
                                     QStringLiteral("S"));
            CopyPhonesToReestrPhones(reestr, QStringLiteral("reestr_Partners"), phones,
                                     QStringLiteral("P"));
            CopyPhonesToReestrPhones(reestr, QStringLiteral("reestr_Known"), phones,
                                     QStringLiteral("K"));
            reestr.Execute(QStringLiteral("drop table reestr_Sotrud"));
            reestr.Execute(QStringLiteral("drop table reestr_Partners"));
            reestr.Execute(QStringLiteral("drop table reestr_Known"));
            reestr.CommitTrans();
        } catch (const std::exception &e) {
            try {
                if (reestr.InTransaction())
                    reestr.RollbackTrans();
            } catch (...) {
                // The error that stopped the upgrade is the one to report.
            }
            throw TxException(
                QStringLiteral("При приобразовании базы данных произошла ошибка:\r\n\r\n") +
                    CauseText(e) + QStringLiteral("\r\n\r\n") +
                    QStringLiteral(
                        " Дальнейшая работа программы невозможна! Обратитесь к разработчикам!") +
                    QStringLiteral("\r\n\r\n"),
                {QStringLiteral("{853CE832-2F37-42CE-94FA-E4BDACA7F2B6}")}, e);
        }
    }
    // From here on the steps run outside the transaction of the merge, so what they add stays even
    // if a later step fails.
    if (!HasTable(reestr, QStringLiteral("reestr_CustomReports")))
        reestr.ExecuteScript(
            TSchema::Script(QStringLiteral("create_reestr_CustomReports_sql"), reestr.Driver()));
    bool hasComment = false;
    for (const Platform::TDbColumnInfo &c : reestr.ColumnInfo(phones))
        hasComment =
            hasComment || c.Name.compare(QLatin1String("SvodComment"), Qt::CaseInsensitive) == 0;
    if (!hasComment)
        TSchema::AddTextColumn(reestr, phones, QStringLiteral("SvodComment"), 250);
    // A server holds the client tables of every detail: their rows are keyed by detail.
    for (TCustomerTable t : TCustomerWriter::Tables())
        TCustomerWriter::AddDetailColumn(reestr, t);
    // The loop above has to come first, because KeyClientRows skips tables without the key column.
    // The views come last: select * is expanded into columns when a view is made, so SvodComment
    // must be in reestr_Phones by then.
    if (reestr.Driver() == Platform::TDbDriver::PostgreSQL) {
        WidenDetailDurations(reestr);
        KeyClientRows(reestr);
        CreateServerReestrSchema(reestr);
    }
}

void TReestrUpgrade::CreateServerReestrSchema(Platform::TADOConnection &reestr) {
    // The console's statements name the registry tables "Reestr.<table>", as a local registry
    // attached under that name is read; on a server a schema of that name made by the program
    // holds a view of each table (made again at every upgrade, so columns added since are
    // seen). A schema of that name that is not the program's is left as it is.
    const std::optional<qint64> schema = OwnViewSchema(reestr);
    if (!schema)
        return;
    // The views read the tables from the connection's current schema. current_schema() is null
    // when the search path names no existing schema, and then no view is made.
    const QString current =
        QueryRows(reestr, QStringLiteral("select current_schema()")).value(0).value(0).toString();
    if (current.isEmpty())
        return;
    for (const QString &t : ReestrViewTables()) {
        if (!HasTable(reestr, t))
            continue;
        const QList<QVariantList> found =
            QueryRows(reestr,
                      QStringLiteral("select c.relkind::text, obj_description(c.oid, 'pg_class') "
                                     "from pg_class c where c.relnamespace = ? and c.relname = ?"),
                      {*schema, t.toLower()});
        const QString view = ViewSchemaName() + QLatin1Char('.') + t;
        const QString define = QStringLiteral("view %1 as select * from %2.%3")
                                   .arg(view, reestr.QuoteIdentifier(current), t);
        if (found.isEmpty()) {
            reestr.Execute(QStringLiteral("create ") + define);
            // An unmarked view would be passed over at later upgrades and never follow its table's
            // new columns.
            MarkOwn(reestr, QStringLiteral("view ") + view);
            continue;
        }
        // Another object of that name (a table there, a view of someone else's) is not ours.
        if (found.first().value(0).toString() != QLatin1String("v") ||
            found.first().value(1).toString() != OwnMarker())
            continue;
        // Replacing a view keeps its comment, so the mark need not be set again. PostgreSQL
        // accepts the replacement only if the existing columns keep their names, order and types,
        // with new ones at the end.
        try {
            reestr.Execute(QStringLiteral("create or replace ") + define);
        } catch (const Platform::EDbError &) {
            // Columns that changed otherwise than at the end: the view is made anew.
            reestr.Execute(QStringLiteral("drop view ") + view);
            reestr.Execute(QStringLiteral("create ") + define);
            MarkOwn(reestr, QStringLiteral("view ") + view);
        }
    }
}

// Copies by column name, not by position: the mapping in from is worked out once, then applied to
// each source row through one insert with a parameter for every target column. Source columns
// without a counterpart in the target are not carried over.
void TReestrUpgrade::CopyPhonesToReestrPhones(Platform::TADOConnection &reestr,
                                              const QString &source, const QString &target,
                                              const QString &phoneType) {
    Platform::TADOQuery src(&reestr);
    src.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    src.SetSQL(QStringLiteral("select * from ") + Platform::TSqlDialect::Identifier(source));
    src.Open();
    const QStringList srcNames = src.FieldNames();

    QStringList targetNames;
    for (const Platform::TDbColumnInfo &c : reestr.ColumnInfo(target))
        targetNames << c.Name;
    // For each target column: the source column it takes its value from, -1 for none.
    QList<int> from;
    for (const QString &name : targetNames) {
        // The column's own name is tried first, the legacy one only if that is missing. For
        // limit_money_SMS, a source with only limit_cache_SMS at position 7 gives 7; a source with
        // neither gives -1.
        int index = IndexOfName(srcNames, name);
        if (index < 0)
            for (const auto &legacy : LegacyColumns())
                if (legacy.first.compare(name, Qt::CaseInsensitive) == 0)
                    index = IndexOfName(srcNames, legacy.second);
        from << index;
    }
    const int key = IndexOfName(targetNames, QStringLiteral("PhoneNum10"));
    const int type = IndexOfName(targetNames, QStringLiteral("phone_type"));
    const int phone = IndexOfName(srcNames, QStringLiteral("PhoneNum"));

    QStringList columns, marks;
    for (const QString &name : targetNames) {
        columns << Platform::TSqlDialect::Identifier(name);
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(Platform::TSqlDialect::Identifier(target), columns.join(QStringLiteral(", ")),
                 marks.join(QStringLiteral(", ")));
    for (; !src.Eof(); src.Next()) {
        QVariantList values;
        for (int i = 0; i < targetNames.size(); ++i) {
            QVariant v;
            // The key is rebuilt from PhoneNum and the type taken from the argument even if the
            // source has columns of these names. Without PhoneNum the key stays an empty QVariant,
            // like any column that has no source.
            if (i == key && phone >= 0)
                v = CommonMethods::PhoneNumTo10(src.ValueAt(phone).toString());
            else if (i == type)
                v = phoneType;
            if (from.at(i) >= 0 && i != key && i != type) {
                v = src.ValueAt(from.at(i));
                // Legacy money limits were floating-point; the new ones are whole roubles.
                const QString &name = targetNames.at(i);
                if (!v.isNull() &&
                    name.startsWith(QLatin1String("limit_money_"), Qt::CaseInsensitive) &&
                    IndexOfName(srcNames, name) < 0)
                    v = qint64(std::llround(v.toDouble()));
            }
            values << v;
        }
        try {
            reestr.Execute(insert, values);
        } catch (const Platform::EDbError &e) {
            // A number already in the directory: the first one stays.
            if (!e.IsDuplicateKey())
                throw;
        }
    }
}

} // namespace Korimo::Storage
