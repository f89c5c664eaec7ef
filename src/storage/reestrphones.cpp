/*
 * Reads and edits the phone directories held together in reestr_Phones, where phone_type says
 * which directory a row belongs to and "S" marks the employees. Values are bound, but column names
 * cannot be, so a name given by a caller first passes CheckedColumn against a fixed list. Single
 * edits find their row by PhoneNum. An import instead calls BeginReplace, Append for each row, and
 * then CommitReplace or RollbackReplace, all on the one connection, whose open transaction links
 * these calls.
 */
#include "storage/reestrphones.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"

namespace Korimo::Storage {

using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;

namespace {

// The columns SetText accepts. The numeric limits are absent because SetLimit writes them, with
// NULL as a possible value.
const QStringList kTextColumns = {QStringLiteral("Alias"),
                                  QStringLiteral("Comments"),
                                  QStringLiteral("EMail"),
                                  QStringLiteral("Department"),
                                  QStringLiteral("Posit"),
                                  QStringLiteral("TabelNum"),
                                  QStringLiteral("SvodComment"),
                                  QStringLiteral("limit_type"),
                                  QStringLiteral("call_to_sotrud_pay_org"),
                                  QStringLiteral("call_to_partner_pay_org"),
                                  QStringLiteral("abon_plata_pay_org"),
                                  QStringLiteral("other_plata_pay_org")};

// The column as the table declares it, or raises: names reach the statement text only from
// this list.
QString CheckedColumn(const QString &column, const QStringList &allowed) {
    // Case is ignored in the comparison, but the spelling of the list is returned: "alias" gives
    // "Alias". The caller's own text never enters a statement.
    for (const QString &c : allowed)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    throw TxException(column + QStringLiteral(": нераспознанный параметр!"),
                      {QStringLiteral("{B86A2C71-4F0E-4D63-9E1B-3C7A5F2D8E40}")});
}

// The select must give the number first, then one or two texts. With only two columns Third stays
// empty.
QList<TDirectoryRow> Rows(Platform::TADOConnection *c, const QString &sql,
                          const QVariantList &params) {
    Platform::TADOQuery q(c);
    q.SetSQL(sql);
    for (const QVariant &p : params)
        q.AddParameter(p);
    q.Open();
    QList<TDirectoryRow> rows;
    while (!q.Eof()) {
        rows.append({q.Fields(0).AsString(), q.Fields(1).AsString(),
                     q.FieldCount() > 2 ? q.Fields(2).AsString() : QString()});
        q.Next();
    }
    return rows;
}

void CheckNumberWidth(const QString &phoneNum) {
    // Exactly 50 characters still pass. Raising before the statement runs gives the same message
    // whatever the database would do with a longer text.
    if (phoneNum.size() > TReestrPhones::PhoneNumWidth)
        Platform::RaiseDbError(QStringLiteral("Значение поля PhoneNum длиннее %1 символов: %2")
                                   .arg(TReestrPhones::PhoneNumWidth)
                                   .arg(phoneNum));
}

} // namespace

// Serves both as the workbook order and as the list of names SetLimit accepts, so a name added
// here changes the export, the import and the editing together.
QStringList LimitColumns() {
    return {QStringLiteral("limit_money_Full"),     QStringLiteral("limit_money_Total"),
            QStringLiteral("limit_money_Local"),    QStringLiteral("limit_money_MG"),
            QStringLiteral("limit_money_rouming"),  QStringLiteral("limit_money_SMS"),
            QStringLiteral("limit_money_Internet"), QStringLiteral("limit_volume_local"),
            QStringLiteral("limit_volume_MG"),      QStringLiteral("limit_volume_rouming"),
            QStringLiteral("limit_volume_SMS"),     QStringLiteral("limit_volume_Internet")};
}

QStringList PayOrgColumns() {
    return {QStringLiteral("call_to_sotrud_pay_org"), QStringLiteral("call_to_partner_pay_org"),
            QStringLiteral("abon_plata_pay_org"), QStringLiteral("other_plata_pay_org")};
}

QStringList EmployeeWorkbookColumns() {
    // Eight text columns, then twelve limits and four who-pays columns make 24. EmployeeExportRows
    // selects them in this order, so moving one moves its column in the export.
    QStringList c = {QStringLiteral("Alias"),    QStringLiteral("Department"),
                     QStringLiteral("Posit"),    QStringLiteral("TabelNum"),
                     QStringLiteral("EMail"),    QStringLiteral("SvodComment"),
                     QStringLiteral("Comments"), QStringLiteral("limit_type")};
    c << LimitColumns() << PayOrgColumns();
    return c;
}

TReestrPhones::TReestrPhones(Platform::TADOConnection *connection) : FConnection(connection) {}

QList<TDirectoryRow> TReestrPhones::EmployeeRows() const {
    return Rows(FConnection,
                QStringLiteral("select PhoneNum, Alias, Department from reestr_Phones where "
                               "phone_type=? order by PhoneNum10"),
                {QStringLiteral("S")});
}

QList<TDirectoryRow> TReestrPhones::SimpleRows(const QString &phoneType) const {
    return Rows(FConnection,
                QStringLiteral("select PhoneNum, Alias, Comments from reestr_Phones where "
                               "phone_type=? order by PhoneNum10"),
                {phoneType});
}

// The query is returned open and belongs to the caller, who must check Eof before reading fields.
// It works on this object's connection, which therefore has to outlive it.
std::unique_ptr<Platform::TADOQuery> TReestrPhones::EmployeeCard(const QString &phoneNum) const {
    auto q = std::make_unique<Platform::TADOQuery>(FConnection);
    q->SetCursorLocation(Platform::TCursorLocation::clUseClient);
    q->SetSQL(QStringLiteral("select * from reestr_Phones where phone_type=? and PhoneNum=?"));
    q->AddParameter(QStringLiteral("S"));
    q->AddParameter(phoneNum);
    q->Open();
    return q;
}

std::optional<TKnownPhone> TReestrPhones::FindKey(const QString &phoneNum10) const {
    Platform::TADOQuery q(FConnection);
    q.SetSQL(QStringLiteral("select phone_type, Alias from reestr_Phones where PhoneNum10=?"));
    q.AddParameter(phoneNum10);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return TKnownPhone{q.Fields(0).AsString(), q.Fields(1).AsString()};
}

QStringList TReestrPhones::DistinctValues(const QString &column) const {
    // Only these two columns are offered; another name raises before any query is made.
    const QString c =
        CheckedColumn(column, {QStringLiteral("Posit"), QStringLiteral("SvodComment")});
    Platform::TADOQuery q(FConnection);
    // One arg call fills all three places marked %1 with the same column name.
    q.SetSQL(QStringLiteral("select distinct %1 from reestr_Phones where %1 is not null order by "
                            "%1")
                 .arg(c));
    q.Open();
    QStringList values;
    while (!q.Eof()) {
        const QString v = q.Fields(0).AsString();
        // Blank texts are left out, but a kept text retains its outer spaces. The contains test
        // drops values that turn out equal once read as strings.
        if (!v.trimmed().isEmpty() && !values.contains(v))
            values << v;
        q.Next();
    }
    return values;
}

// The select has two columns, so the department arrives in the Alias field of TDirectoryRow and
// Third is empty.
QList<TDirectoryRow> TReestrPhones::EmployeeDepartments() const {
    return Rows(FConnection,
                QStringLiteral("select PhoneNum, Department from reestr_Phones where phone_type=?"),
                {QStringLiteral("S")});
}

void TReestrPhones::Insert(const QString &phoneNum10, const QString &phoneNum,
                           const QString &phoneType) {
    CheckNumberWidth(phoneNum);
    FConnection->Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, "
                                        "phone_type) VALUES (?, ?, ?)"),
                         {phoneNum10, phoneNum, phoneType});
}

void TReestrPhones::SetText(const QString &column, const QString &value, const QString &phoneNum) {
    const QString c = CheckedColumn(column, kTextColumns);
    // An emptied text is stored as an empty text, not NULL.
    FConnection->Execute(QStringLiteral("update reestr_Phones set %1=? where PhoneNum=?").arg(c),
                         {value.isNull() ? QStringLiteral("") : value, phoneNum});
}

// Key and number change in one statement, so PhoneNum10 cannot be left belonging to the old
// number. The key is derived here, whereas Insert and Append take it from the caller.
void TReestrPhones::SetNumber(const QString &newPhoneNum, const QString &oldPhoneNum) {
    CheckNumberWidth(newPhoneNum);
    FConnection->Execute(
        QStringLiteral("update reestr_Phones set PhoneNum10=?, PhoneNum=? where PhoneNum=?"),
        {CommonMethods::PhoneNumTo10(newPhoneNum), newPhoneNum, oldPhoneNum});
}

void TReestrPhones::SetLimit(const QString &column, std::optional<int> value,
                             const QString &phoneNum) {
    const QString c = CheckedColumn(column, LimitColumns());
    // An absent value is bound as a null that still has the type int. It differs from 0, which is
    // stored as the number 0.
    FConnection->Execute(
        QStringLiteral("update reestr_Phones set %1=? where PhoneNum=?").arg(c),
        {value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int)), phoneNum});
}

void TReestrPhones::Delete(const QString &phoneNum) {
    FConnection->Execute(QStringLiteral("delete from reestr_Phones where PhoneNum=?"), {phoneNum});
}

QList<QVariantList> TReestrPhones::EmployeeExportRows() const {
    const QStringList columns = EmployeeWorkbookColumns();
    Platform::TADOQuery q(FConnection);
    // PhoneNum comes first, so each row has 25 values and the workbook column i is at index i + 1.
    q.SetSQL(QStringLiteral("select PhoneNum, %1 from reestr_Phones where phone_type=? order by "
                            "PhoneNum10")
                 .arg(columns.join(QStringLiteral(", "))));
    q.AddParameter(QStringLiteral("S"));
    q.Open();
    QList<QVariantList> rows;
    while (!q.Eof()) {
        QVariantList row;
        // A NULL field becomes an invalid QVariant, so the export can tell it from 0 or an empty
        // text.
        for (int i = 0; i < q.FieldCount(); ++i)
            row << (q.Fields(i).IsNull() ? QVariant() : q.Fields(i).Value());
        rows << row;
        q.Next();
    }
    return rows;
}

// On success the transaction stays open, and the old rows are gone only once CommitReplace runs.
// If the delete fails, the transaction is already rolled back when the exception reaches the
// caller.
void TReestrPhones::BeginReplace(const QString &phoneType) {
    FConnection->BeginTrans();
    try {
        FConnection->Execute(QStringLiteral("delete from reestr_Phones where phone_type=?"),
                             {phoneType});
    } catch (...) {
        FConnection->RollbackTrans();
        throw;
    }
}

void TReestrPhones::Append(const QString &phoneNum10, const QString &phoneNum,
                           const QString &phoneType, const QStringList &columns,
                           const QVariantList &values) {
    // The three fixed columns come first, and names and params then grow in step, because values
    // are bound by position.
    QStringList names = {QStringLiteral("PhoneNum10"), QStringLiteral("PhoneNum"),
                         QStringLiteral("phone_type")};
    QVariantList params = {phoneNum10, phoneNum, phoneType};
    QStringList allowed = EmployeeWorkbookColumns();
    for (int i = 0; i < columns.size(); ++i) {
        names << CheckedColumn(columns.at(i), allowed);
        // If values is shorter than columns, value(i) gives an invalid QVariant instead of reading
        // past the end.
        params << values.value(i);
    }
    CheckNumberWidth(phoneNum);
    // One question mark per name: with the columns Alias and Posit there are five names and five
    // marks.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // An error here or in the checks above leaves the transaction open, so the caller has to end
    // the import with RollbackReplace.
    FConnection->Execute(
        QStringLiteral("insert into reestr_Phones (%1) values (%2)")
            .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        params);
}

void TReestrPhones::CommitReplace() {
    FConnection->CommitTrans();
}

void TReestrPhones::RollbackReplace() {
    // Does nothing when no transaction is open, so it can also be called after BeginReplace has
    // failed and rolled back by itself.
    if (FConnection->InTransaction())
        FConnection->RollbackTrans();
}

} // namespace Korimo::Storage
