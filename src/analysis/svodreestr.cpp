#include "analysis/svodreestr.h"

#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"

#include <QHash>

namespace Korimo::Classes::CalcPhoneSvod {

namespace {

constexpr std::array<const char *, TSvodReestr::TextCount> TextColumns = {
    "Alias", "Department", "Posit", "EMail", "TabelNum", "SvodComment", "Comments", "Phonenum"};

[[noreturn]] void FieldNotFound(const char *name) {
    Platform::RaiseDbError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
}

// The part of a key's hash a slot keeps: the bits above those that choose the slot.
quint32 Tag(size_t hash) {
    return quint32(quint64(hash) >> 32);
}

// One value of the row being read, as a query's field reads it.
template <class TRows> struct TCell {
    const TRows &Rows;
    int Column;
    bool IsNull() const { return Rows.IsNull(Column); }
    QString AsString() const { return Rows.Text(Column); }
    int AsInteger() const { return Rows.Integer(Column); }
};

// The rows of a client query, from the first.
class TQueryRows {
public:
    explicit TQueryRows(Platform::TADOQuery &q) : FQuery(q) { FQuery.First(); }
    int Column(const char *name) const { return FQuery.FieldIndex(QString::fromLatin1(name)); }
    bool Eof() const { return FQuery.Eof(); }
    void Next() { FQuery.Next(); }
    bool IsNull(int c) const { return FQuery.Fields(c).IsNull(); }
    QString Text(int c) const { return FQuery.Fields(c).AsString(); }
    int Integer(int c) const { return FQuery.Fields(c).AsInteger(); }

private:
    Platform::TADOQuery &FQuery;
};

// The rows of a forward cursor.
class TCursorRows {
public:
    explicit TCursorRows(Platform::TForwardCursor &c) : FCursor(c) {}
    int Column(const char *name) const { return FCursor.ColumnIndex(QString::fromLatin1(name)); }
    bool Eof() const { return FCursor.Eof(); }
    void Next() { FCursor.Next(); }
    bool IsNull(int c) const { return FCursor.IsNull(c); }
    QString Text(int c) const { return FCursor.Text(c); }
    int Integer(int c) const { return int(FCursor.Int64(c)); }

private:
    Platform::TForwardCursor &FCursor;
};

size_t HashOf(const TLimits &l) {
    return qHashMulti(0, l.limit_type, l.limit_money_Full, l.limit_money_Total, l.limit_money_Local,
                      l.limit_money_MG, l.limit_money_rouming, l.limit_money_SMS,
                      l.limit_money_Internet, l.limit_volume_Local, l.limit_volume_MG,
                      l.limit_volume_rouming, l.limit_volume_SMS, l.limit_volume_Internet,
                      l.call_to_sotrud_pay_org, l.call_to_partner_pay_org, l.abon_plata_pay_org,
                      l.other_plata_pay_org);
}

} // namespace

TSvodReestr::~TSvodReestr() = default;

TSvodReestr::TSvodReestr(Platform::TADOQuery &ADOReestr) {
    // Both columns are required, as the look-ups of the query require them.
    ADOReestr.FieldByName(QStringLiteral("PhoneNum10"));
    ADOReestr.FieldByName(QStringLiteral("phone_type"));
    const bool eof = ADOReestr.Eof();
    const bool bof = ADOReestr.Bof();
    const int recNo = ADOReestr.RecNo();
    TQueryRows rows(ADOReestr);
    ReadRows(rows);
    if (!eof && recNo > 0) {
        if (bof && recNo == 1)
            ADOReestr.First();
        else
            ADOReestr.SetRecNo(recNo);
    }
}

std::unique_ptr<TSvodReestr> TSvodReestr::Read(Platform::TADOConnection *Connection,
                                               int LastDigits) {
    const QString sql =
        QStringLiteral("select %1 as PhoneNum10, * from reestr_Phones")
            .arg(Platform::TSqlDialect::Right(Connection->Driver(), QStringLiteral("PhoneNum10"),
                                              QString::number(qMax(0, LastDigits))));
    Platform::TForwardCursor cursor(Connection, sql);
    TCursorRows rows(cursor);
    if (rows.Column("phone_type") < 0)
        return nullptr;
    std::unique_ptr<TSvodReestr> reestr(new TSvodReestr);
    reestr->ReadRows(rows);
    // The pages read stay in the connection's cache for nothing: the build reads no more.
    if (Connection->Driver() == Platform::TDbDriver::SQLite)
        Connection->Execute(QStringLiteral("pragma shrink_memory"));
    return reestr;
}

void TSvodReestr::AddSlot(size_t Hash, int Entry) {
    const size_t mask = FSlots.size() - 1;
    size_t k = Hash & mask;
    while (FSlots[k].Entry >= 0)
        k = (k + 1) & mask;
    FSlots[k] = {Tag(Hash), Entry};
}

template <class TRows> void TSvodReestr::ReadRows(TRows &Rows) {
    const int keyCol = Rows.Column("PhoneNum10");
    const int typeCol = Rows.Column("phone_type");
    std::array<int, TextCount> textCols;
    for (size_t t = 0; t < TextColumns.size(); ++t) {
        textCols[t] = Rows.Column(TextColumns[t]);
        FHasText[t] = textCols[t] >= 0;
    }
    std::array<int, 17> limitCols;
    for (size_t k = 0; k < limitCols.size(); ++k)
        limitCols[k] = Rows.Column(TLimits::LimitColumns[k]);
    QMultiHash<size_t, quint32> limitsByHash;
    FSlots.assign(64, TSlot());
    for (; !Rows.Eof(); Rows.Next()) {
        if (Rows.IsNull(keyCol))
            continue;
        const QString key = Rows.Text(keyCol);
        const size_t hash = qHash(QStringView(key));
        if (Find(key) >= 0)
            continue; // a later row of the key
        const int entry = int(FTypes.size());
        if (2 * (FTypes.size() + 1) > FSlots.size()) {
            FSlots.assign(2 * FSlots.size(), TSlot());
            for (int e = 0; e < entry; ++e) {
                const quint32 from = e == 0 ? 0 : FKeyEnds[size_t(e) - 1];
                AddSlot(qHash(QStringView(FKeys.data() + from, FKeyEnds[size_t(e)] - from)), e);
            }
        }
        AddSlot(hash, entry);
        FKeys.insert(FKeys.end(), key.utf16(), key.utf16() + key.size());
        FKeyEnds.push_back(quint32(FKeys.size()));
        const QString type = Rows.Text(typeCol);
        FTypes.push_back(type.isEmpty() ? u'-' : type.at(0).unicode());
        for (size_t t = 0; t < TextColumns.size(); ++t) {
            if (textCols[t] >= 0) {
                const QString text = Rows.Text(textCols[t]);
                FTextChars.insert(FTextChars.end(), text.utf16(), text.utf16() + text.size());
            }
            FTextEnds.push_back(quint32(FTextChars.size()));
        }
        // Limits read as the summary of the phone would read them; an error is kept for it.
        TLimits limits;
        try {
            limits.SetByFields([&](int k) {
                const int c = limitCols[size_t(k)];
                if (c < 0)
                    FieldNotFound(TLimits::LimitColumns[size_t(k)]);
                return TCell<TRows>{Rows, c};
            });
        } catch (...) {
            FLimitErrors.emplace(entry, std::current_exception());
            FLimitOf.push_back(NoLimits);
            continue;
        }
        const size_t limitsHash = HashOf(limits);
        quint32 set = NoLimits;
        for (auto it = limitsByHash.constFind(limitsHash);
             it != limitsByHash.cend() && it.key() == limitsHash; ++it)
            if (FLimitSets[*it] == limits) {
                set = *it;
                break;
            }
        if (set == NoLimits) {
            set = quint32(FLimitSets.size());
            FLimitSets.push_back(std::move(limits));
            limitsByHash.insert(limitsHash, set);
        }
        FLimitOf.push_back(set);
    }
    FKeys.shrink_to_fit();
    FKeyEnds.shrink_to_fit();
    FTypes.shrink_to_fit();
    FTextChars.shrink_to_fit();
    FTextEnds.shrink_to_fit();
    FLimitSets.shrink_to_fit();
    FLimitOf.shrink_to_fit();
}

int TSvodReestr::Find(QStringView Key) const {
    if (FSlots.empty())
        return -1;
    const size_t hash = qHash(Key);
    const size_t mask = FSlots.size() - 1;
    for (size_t k = hash & mask; FSlots[k].Entry >= 0; k = (k + 1) & mask) {
        if (FSlots[k].Hash != Tag(hash))
            continue;
        const size_t e = size_t(FSlots[k].Entry);
        const quint32 from = e == 0 ? 0 : FKeyEnds[e - 1];
        if (QStringView(FKeys.data() + from, FKeyEnds[e] - from) == Key)
            return int(e);
    }
    return -1;
}

QChar TSvodReestr::TypeOf(const QString &PhoneNum) const {
    const int e = Find(QStringView(PhoneNum).right(10).right(qMax(0, Korimo::CompareDigits)));
    return e >= 0 ? QChar(FTypes[size_t(e)]) : QLatin1Char('-');
}

QString TSvodReestr::Text(int Row, TText Column) const {
    if (!FHasText[size_t(Column)])
        FieldNotFound(TextColumns[size_t(Column)]);
    const size_t i = size_t(Row) * TextCount + size_t(Column);
    const quint32 from = i == 0 ? 0 : FTextEnds[i - 1];
    const quint32 to = FTextEnds[i];
    if (from == to)
        return QString();
    return QString(reinterpret_cast<const QChar *>(FTextChars.data() + from), qsizetype(to - from));
}

const TLimits &TSvodReestr::Limits(int Row) const {
    const quint32 set = FLimitOf[size_t(Row)];
    if (set == NoLimits)
        std::rethrow_exception(FLimitErrors.at(Row));
    return FLimitSets[set];
}

} // namespace Korimo::Classes::CalcPhoneSvod
