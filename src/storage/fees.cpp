/*
 * Stores, imports and reads back phone fees as rows of a call table, told apart from one another
 * by their ServicePrep text. TableForPhone supplies the table name that the other methods take as
 * Table; that name goes into the statement text, while numbers, categories and amounts are bound.
 * A write deletes the old rows before inserting, inside one transaction, so repeating it replaces
 * a fee instead of adding to it.
 */
#include "storage/fees.h"

#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "storage/tbase.h"

namespace Korimo::Storage {

using Classes::Exceptions::TxException;

namespace {

// The delete, insert and select statements share these texts, so changing one leaves rows already
// stored under the old text unseen.
const QString Abon = QStringLiteral("ABON_PLATA");
const QString Other = QStringLiteral("OTHER_PLATA");
const QString Total = QStringLiteral("TOTAL_PLATA");

QString Insert(const QString &table) {
    return QStringLiteral("insert into %1 (PhoneNum, ServicePrep, Cost) VALUES (?, ?, ?)")
        .arg(table);
}

} // namespace

QString TFees::TableForPhone(Platform::TADOConnection &Reestr, const Classes::TBase &Base,
                             const QString &PhoneNum) {
    const QStringList &names = Base.CurrentDetailNames();
    // A single detail is taken without a query, so a phone that has no rows in it yet is accepted
    // too.
    if (names.size() == 1)
        return Base.DetailTableOnReestr(0);
    if (names.isEmpty())
        throw TxException(QStringLiteral("Не выбрана детализация для записи абонентской платы"),
                          {QStringLiteral("{3C7E1B52-8A4D-4F06-9B21-E5D07A6C4F18}")});
    QStringList holders;
    QString table;
    for (int i = 0; i < names.size(); ++i) {
        const QString t = Base.DetailTableOnReestr(i);
        // An empty name means the detail has no table on this connection. The search stops here,
        // because skipping the detail could hide a second holder of the phone.
        if (t.isEmpty())
            throw TxException(
                QStringLiteral("Абонентскую плату нельзя ввести, когда выбрано больше %1 "
                               "детализаций. Выберите детализацию телефона %2.")
                    .arg(Classes::TBase::MaxAttachedDetails)
                    .arg(PhoneNum),
                {QStringLiteral("{A94F2D61-0C3B-4E7A-8D15-62B9E7F0C3A4}")});
        Platform::TADOQuery q(&Reestr);
        q.SetSQL(QStringLiteral("select count(*) from %1 where PhoneNum = ?").arg(t));
        q.AddParameter(PhoneNum);
        q.Open();
        if (!q.Eof() && q.Fields(0).AsInt64() > 0) {
            holders << names[i];
            // Keeps the last match, which is returned only if holders ends up with exactly one
            // name.
            table = t;
        }
        q.Close();
    }
    if (holders.size() == 1)
        return table;
    if (holders.isEmpty())
        throw TxException(
            QStringLiteral("Телефон %1 не найден ни в одной из выбранных детализаций.")
                .arg(PhoneNum),
            {QStringLiteral("{5E08C3A7-2F91-4B6D-A0E4-9C7D1B38F256}")});
    throw TxException(
        QStringLiteral("Телефон %1 есть в нескольких выбранных детализациях (%2). Абонентскую "
                       "плату можно ввести, когда выбрана одна из них.")
            .arg(PhoneNum, holders.join(QStringLiteral(", "))),
        {QStringLiteral("{B2D6F0E9-47A1-4C38-95E2-1F8A3C7D6B04}")});
}

void TFees::EnterFee(Platform::TADOConnection &Reestr, const QString &Table,
                     const QString &PhoneNum, const QString &Category, Rtl::Currency Amount) {
    // With ABON_PLATA and 150, the phone's old ABON_PLATA rows go and one row of 150 is added;
    // with 0 only the delete runs. The TOTAL_PLATA rows go in both cases and are not written back
    // here.
    Reestr.BeginTrans();
    try {
        Reestr.Execute(
            QStringLiteral("delete from %1 where PhoneNum=? and ServicePrep in (?, ?)").arg(Table),
            {PhoneNum, Category, Total});
        if (Amount != Rtl::Currency())
            Reestr.Execute(Insert(Table), {PhoneNum, Category, Amount.ToDouble()});
        Reestr.CommitTrans();
    } catch (...) {
        Reestr.RollbackTrans();
        throw;
    }
}

TFees::TImportFailure TFees::TryImportFees(Platform::TADOConnection &Reestr, const QString &Table,
                                           const QVector<TFeeRow> &Rows,
                                           const std::function<void(int Index)> &OnRow) {
    TImportFailure failure;
    Reestr.BeginTrans();
    // Declared outside the try so that the handler can report the row it stopped at.
    int i = 0;
    try {
        for (; i < Rows.size(); ++i) {
            // The callback runs inside the try, so a std::exception thrown by it also undoes the
            // import and is reported for this row.
            if (OnRow)
                OnRow(i);
            const TFeeRow &r = Rows[i];
            // Deleting per row means that, when a phone occurs twice in Rows, the later amounts
            // replace the earlier ones.
            Reestr.Execute(
                QStringLiteral("delete from %1 where PhoneNum=? and ServicePrep in (?, ?, ?)")
                    .arg(Table),
                {r.PhoneNum, Abon, Other, Total});
            Reestr.Execute(Insert(Table), {r.PhoneNum, Abon, r.Abon.ToDouble()});
            Reestr.Execute(Insert(Table), {r.PhoneNum, Other, r.Other.ToDouble()});
        }
        Reestr.CommitTrans();
    } catch (const std::exception &e) {
        Reestr.RollbackTrans();
        failure.Index = i;
        failure.Message = Rtl::ExceptionMessage(e);
    }
    return failure;
}

QVector<TFeeRow> TFees::ReadFees(Platform::TADOConnection &Reestr, const QString &Table) {
    const QString crlf = QStringLiteral("\r\n");
    // The left joins keep a phone that has only one of the two kinds. With neither, both costs are
    // NULL, the comparisons are not true and the phone drops out; distinct folds the phone's many
    // call rows.
    const QString sql =
        QStringLiteral("SELECT ") + crlf + QStringLiteral("  distinct ") + crlf +
        QStringLiteral("  t1.PhoneNum, ") + crlf + QStringLiteral("  t2.Cost as abon_plata, ") +
        crlf + QStringLiteral("  t3.Cost as other_plata ") + crlf + QStringLiteral("FROM ") + crlf +
        QStringLiteral("  (%1 t1 ").arg(Table) + crlf + QStringLiteral("    left JOIN ") + crlf +
        QStringLiteral("        (select PhoneNum, Cost from %1 where ServicePrep=?) AS t2 ON "
                       "t1.PhoneNum = t2.PhoneNum ")
            .arg(Table) +
        crlf + QStringLiteral("  ) ") + crlf + QStringLiteral("  left JOIN ") + crlf +
        QStringLiteral("      (select PhoneNum, Cost from %1 where ServicePrep=?) AS t3 ON "
                       "t1.PhoneNum = t3.PhoneNum ")
            .arg(Table) +
        crlf + QStringLiteral("where ") + crlf + QStringLiteral("  t2.Cost<>0 or t3.Cost<>0 ");
    Platform::TADOQuery q(&Reestr);
    q.SetSQL(sql);
    // Bound in the order of the question marks: the first belongs to t2, the second to t3.
    // Swapping them would exchange the two amounts.
    q.AddParameter(Abon);
    q.AddParameter(Other);
    q.Open();
    QVector<TFeeRow> out;
    for (; !q.Eof(); q.Next()) {
        TFeeRow r;
        r.PhoneNum = q.Fields(0).AsString();
        // A phone with only an OTHER_PLATA row of 20 has NULL here and is returned with Abon 0 and
        // Other 20.
        r.Abon = q.Fields(1).IsNull() ? Rtl::Currency() : q.Fields(1).AsCurrency();
        r.Other = q.Fields(2).IsNull() ? Rtl::Currency() : q.Fields(2).AsCurrency();
        out.append(r);
    }
    q.Close();
    return out;
}

} // namespace Korimo::Storage
