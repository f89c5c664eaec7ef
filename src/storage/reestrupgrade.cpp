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

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace Korimo::Storage {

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

int IndexOfName(const QStringList &names, const QString &name) {
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool HasTable(Platform::TADOConnection &c, const QString &name) {
    return IndexOfName(c.TableNames(), name) >= 0;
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
    QString ctype;
    {
        Platform::TADOQuery q(&c);
        q.SetSQL(
            QStringLiteral("select datctype from pg_database where datname = current_database()"));
        q.Open();
        ctype = q.Eof() ? QString() : q.Fields(0).AsString();
    }
    c.Close();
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
    // The registry's views go first, so that they hold no table the upgrade changes.
    if (reestr.Driver() == Platform::TDbDriver::PostgreSQL)
        reestr.Execute(QStringLiteral("drop schema if exists Reestr cascade"));
    const QString phones = QStringLiteral("reestr_Phones");
    if (!HasTable(reestr, phones)) {
        reestr.BeginTrans();
        try {
            reestr.ExecuteScript(
                TSchema::Script(QStringLiteral("create_reestr_Phones_sql"), reestr.Driver()));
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
    if (reestr.Driver() == Platform::TDbDriver::PostgreSQL)
        CreateServerReestrSchema(reestr);
}

void TReestrUpgrade::CreateServerReestrSchema(Platform::TADOConnection &reestr) {
    // The console's statements name the registry tables "Reestr.<table>", as a local registry
    // attached under that name is read; on a server that schema holds a view of each table
    // (made again at every upgrade, so columns added since are seen).
    const QStringList tables = {QStringLiteral("reestr_Phones"), QStringLiteral("reestr_DetInfo"),
                                QStringLiteral("reestr_CustomReports"),
                                QStringLiteral("reestr_Variables"),
                                QStringLiteral("reestr_ignore_mg_rouming")};
    reestr.Execute(QStringLiteral("create schema if not exists Reestr"));
    for (const QString &t : tables)
        if (HasTable(reestr, t))
            reestr.Execute(
                QStringLiteral("create or replace view Reestr.%1 as select * from %1").arg(t));
}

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
