/*
 * Builds the phone lists of the summary report and checks for operator's totals. On SQLite the
 * detail numbers come packed in one value from a single pass and are made unique and sorted here;
 * other databases do both in the statement, with the same byte order as the result.
 * TSvodDetailPhonesRead can start the SQLite pass early and falls back to the plain reading when
 * that gives no answer.
 */
#include "storage/svodphonelists.h"

#include "platform/db/connection.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"
#include "platform/db/sideread.h"
#include "platform/db/sqlitefunctions.h"
#include "storage/tbase.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace Korimo::Storage {

namespace {

// Opens and closes the query itself; the caller only sets its text and parameters beforehand.
QStringList FirstColumn(Platform::TADOQuery &q) {
    QStringList values;
    q.Open();
    for (; !q.Eof(); q.Next())
        values << q.Fields(0).AsString();
    q.Close();
    return values;
}

// SQLite: one plain pass gives each number once (distinct_texts, see platform/db), then they
// are put in byte order; a distinct in the statement would look every row up in a temporary
// index.
QString DistinctPhonesSql(const Classes::TBase &Base) {
    return QStringLiteral("select distinct_texts(PhoneNum) from %1")
        .arg(Base.OneOrManyDetailTablesForSelect());
}

QStringList PhonesOfDistinctTexts(const QByteArray &packed) {
    QSet<QString> seen; // NULL and "" read alike
    for (const QByteArray &p : Platform::DistinctTextsOf(packed))
        seen.insert(QString::fromUtf8(p));
    // QString compares UTF-16 units, which differs from byte order beyond the basic plane: U+1F600
    // starts with D83D and would come before U+FF21, while its UTF-8 bytes, F0 against EF, put it
    // after. Sorting by the UTF-8 key keeps both backends in one order.
    std::vector<std::pair<QByteArray, QString>> keys;
    keys.reserve(size_t(seen.size()));
    for (const QString &p : seen)
        keys.emplace_back(p.toUtf8(), p);
    std::sort(keys.begin(), keys.end()); // bytewise, as SQLite's binary order
    QStringList phones;
    phones.reserve(qsizetype(keys.size()));
    for (const auto &k : keys)
        phones << k.second;
    return phones;
}

} // namespace

QStringList SvodDetailPhones(Platform::TADOConnection *Detail, const Classes::TBase &Base) {
    if (Detail->Driver() != Platform::TDbDriver::SQLite) {
        Platform::TADOQuery q(Detail);
        // A position with a collation would order by the constant, hence the named column.
        q.SetSQL(QStringLiteral("select PhoneNum from (select distinct coalesce(PhoneNum, '') as "
                                "PhoneNum from %1) as p order by PhoneNum collate \"C\"")
                     .arg(Base.OneOrManyDetailTablesForSelect()));
        QStringList phones = FirstColumn(q);
        phones.removeDuplicates(); // NULL and "" read alike
        return phones;
    }
    Platform::TForwardCursor c(Detail, DistinctPhonesSql(Base));
    return PhonesOfDistinctTexts(c.Eof() ? QByteArray() : c.Bytes(0));
}

// Only SQLite gets a side reading. The base is kept by reference: it must outlive this object and
// keep its selection until Take, since the fallback builds its statement from the base again.
TSvodDetailPhonesRead::TSvodDetailPhonesRead(Platform::TADOConnection *Detail,
                                             const Classes::TBase &Base)
    : FDetail(Detail), FBase(Base) {
    if (Detail->Driver() == Platform::TDbDriver::SQLite)
        FSide = std::make_unique<Platform::TSideRead>(Detail, DistinctPhonesSql(Base));
}

// Defined here because the header only declares TSideRead, and unique_ptr needs the complete type
// to delete it.
TSvodDetailPhonesRead::~TSvodDetailPhonesRead() = default;

bool TSvodDetailPhonesRead::Beside() const {
    return FSide && FSide->Started();
}

QStringList TSvodDetailPhonesRead::Take() {
    // Without a side reading, or when it returns no value, control falls through to the reading on
    // the connection itself.
    if (FSide)
        if (const std::optional<QByteArray> value = FSide->Take())
            return PhonesOfDistinctTexts(*value);
    return SvodDetailPhones(FDetail, FBase);
}

QStringList SvodDepartmentPhones(Platform::TADOConnection *Reestr, const QStringList &Departments) {
    // An empty list would produce "in ()", which PostgreSQL rejects as a syntax error; no
    // departments simply means no phones.
    if (Departments.isEmpty())
        return {};
    QStringList marks;
    Platform::TADOQuery q(Reestr);
    // Parameters are bound by position: "S" goes first because phone_type=? stands before the
    // department marks.
    q.AddParameter(QStringLiteral("S"));
    for (const QString &d : Departments) {
        marks << QStringLiteral("?");
        q.AddParameter(d);
    }
    q.SetSQL(QStringLiteral("select PhoneNum10 from reestr_Phones where phone_type=? and "
                            "Department in (%1) order by PhoneNum10")
                 .arg(marks.join(QStringLiteral(", "))));
    return FirstColumn(q);
}

bool SvodHasOperatorTotals(Platform::TADOConnection *Detail, const Classes::TBase &Base) {
    Platform::TADOQuery q(Detail);
    q.AddParameter(QStringLiteral("TOTAL_PLATA"));
    // A NULL Cost does not satisfy "<>0", so such a row does not count as a total.
    q.SetSQL(QStringLiteral("select 1 from %1 where (ServicePrep=?) and (Cost<>0) limit 1")
                 .arg(Base.OneOrManyDetailTablesForSelect()));
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

} // namespace Korimo::Storage
