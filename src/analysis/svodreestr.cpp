#include "analysis/svodreestr.h"

#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace Korimo::Classes::CalcPhoneSvod {

namespace {

constexpr std::array<const char *, TSvodReestr::TextCount> TextColumns = {
    "Alias", "Department", "Posit", "EMail", "TabelNum", "SvodComment", "Comments", "Phonenum"};

[[noreturn]] void FieldNotFound(const char *name) {
    Platform::RaiseDbError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
}

// The hash of a key, seeded: Qt's hash of a text takes its fast form only with a seed.
size_t KeyHash(QStringView key) {
    return qHash(key, QHashSeed::globalSeed());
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

// The forms of a stored text: the two low bits of its length code. A text met before (the
// row's key, a department of many rows) may be kept as the distance back to the length code
// of that copy, when that takes fewer bytes.
enum TForm : unsigned { Latin1 = 0, Utf8 = 1, Utf16 = 2, Earlier = 3 };

// Texts met while a table is read, by the place of their copy; at most this many are kept.
using TEarlierTexts = QHash<QString, quint32>;
constexpr qsizetype MaxEarlierTexts = 4096;

int CodeBytes(quint64 code) {
    int n = 1;
    while (code >= 0x80) {
        code >>= 7;
        ++n;
    }
    return n;
}

void PutCode(std::vector<unsigned char> &out, quint64 code) {
    while (code >= 0x80) {
        out.push_back((unsigned char)(code | 0x80));
        code >>= 7;
    }
    out.push_back((unsigned char)code);
}

// A text in the smallest form that gives back exactly its units; key is true for a key,
// which is compared at every look-up and so is never kept as UTF-8 nor as Earlier. A text
// (not empty) that is rowKey, whose copy starts at keyAt, or one of earlier is kept as
// Earlier when that is shorter; a text kept whole is noted in earlier.
void PutText(std::vector<unsigned char> &out, const QString &text, bool key,
             TEarlierTexts *earlier = nullptr, QStringView rowKey = {}, quint32 keyAt = 0) {
    const quint32 at = quint32(out.size());
    if (!key && !text.isEmpty()) {
        quint32 copy = at;
        if (text == rowKey) {
            copy = keyAt;
        } else if (earlier) {
            const auto hit = earlier->constFind(text);
            if (hit != earlier->cend())
                copy = *hit;
        }
        if (copy < at) {
            const quint64 code = quint64(at - copy) * 4 + Earlier;
            // A copy takes a byte a unit at least, and its length code one more.
            if (CodeBytes(code) < 1 + text.size()) {
                PutCode(out, code);
                return;
            }
        }
        if (earlier) {
            if (earlier->size() >= MaxEarlierTexts)
                earlier->clear();
            earlier->insert(text, at);
        }
    }
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    if (latin1) {
        PutCode(out, quint64(text.size()) * 4 + Latin1);
        for (const QChar c : text)
            out.push_back((unsigned char)c.unicode());
    } else if (!key && text.isValidUtf16() && !text.startsWith(QChar(0xFEFF))) {
        // (UTF-8 decoding drops a byte order mark at the start.)
        const QByteArray utf8 = text.toUtf8();
        PutCode(out, quint64(utf8.size()) * 4 + Utf8);
        out.insert(out.end(), utf8.cbegin(), utf8.cend());
    } else {
        PutCode(out, quint64(text.size()) * 4 + Utf16);
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.utf16());
        out.insert(out.end(), bytes, bytes + 2 * text.size());
    }
}

// One stored text: its form and its bytes.
struct TStored {
    TForm Form;
    const unsigned char *Data;
    size_t Bytes;

    // Reads the text at p and moves p past it.
    static TStored Read(const unsigned char *&p) {
        const unsigned char *start = p;
        quint64 code = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = *p++;
            code |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        const auto form = TForm(code & 3);
        const size_t length = size_t(code >> 2);
        if (form == Earlier) {
            const unsigned char *copy = start - length; // a copy kept whole
            return Read(copy);
        }
        const TStored t{form, p, form == Utf16 ? 2 * length : length};
        p += t.Bytes;
        return t;
    }
    QString ToString() const {
        if (Bytes == 0)
            return QString();
        const auto *chars = reinterpret_cast<const char *>(Data);
        switch (Form) {
        case Latin1:
            return QString::fromLatin1(chars, qsizetype(Bytes));
        case Utf8: {
            // Decoded into room for a unit a byte: the rest is given back (a summary keeps
            // the text).
            QString text = QString::fromUtf8(chars, qsizetype(Bytes));
            text.squeeze();
            return text;
        }
        default: {
            QString text(qsizetype(Bytes / 2), Qt::Uninitialized);
            std::memcpy(text.data(), Data, Bytes);
            return text;
        }
        }
    }
    // Unit for unit equal to text (a key is Latin-1 or UTF-16).
    bool Equals(QStringView text) const {
        if (Form == Latin1)
            return size_t(text.size()) == Bytes &&
                   QLatin1StringView(reinterpret_cast<const char *>(Data), qsizetype(Bytes)) ==
                       text;
        return Form == Utf16 && 2 * size_t(text.size()) == Bytes &&
               std::memcmp(Data, text.utf16(), Bytes) == 0;
    }
};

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
    TEarlierTexts earlier;
    FSlots.assign(64, TSlot());
    for (; !Rows.Eof(); Rows.Next()) {
        if (Rows.IsNull(keyCol))
            continue;
        const QString key = Rows.Text(keyCol);
        const size_t hash = KeyHash(key);
        if (Find(key) >= 0)
            continue; // a later row of the key
        const int entry = int(FTypes.size());
        if (2 * (FTypes.size() + 1) > FSlots.size()) {
            FSlots.assign(2 * FSlots.size(), TSlot());
            for (int e = 0; e < entry; ++e)
                AddSlot(KeyHash(KeyOf(size_t(e))), e);
        }
        AddSlot(hash, entry);
        const quint32 keyAt = quint32(FBytes.size());
        FStarts.push_back(keyAt);
        PutText(FBytes, key, true);
        const QString type = Rows.Text(typeCol);
        FTypes.push_back(type.isEmpty() ? u'-' : type.at(0).unicode());
        for (size_t t = 0; t < TextColumns.size(); ++t)
            PutText(FBytes, textCols[t] >= 0 ? Rows.Text(textCols[t]) : QString(), false, &earlier,
                    key, keyAt);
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
    FBytes.shrink_to_fit();
    FStarts.shrink_to_fit();
    FTypes.shrink_to_fit();
    FLimitSets.shrink_to_fit();
    FLimitOf.shrink_to_fit();
}

int TSvodReestr::Find(QStringView Key) const {
    if (FSlots.empty())
        return -1;
    const size_t hash = KeyHash(Key);
    const size_t mask = FSlots.size() - 1;
    for (size_t k = hash & mask; FSlots[k].Entry >= 0; k = (k + 1) & mask) {
        if (FSlots[k].Hash != Tag(hash))
            continue;
        const unsigned char *p = FBytes.data() + FStarts[size_t(FSlots[k].Entry)];
        if (TStored::Read(p).Equals(Key))
            return FSlots[k].Entry;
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
    const unsigned char *p = FBytes.data() + FStarts[size_t(Row)];
    TStored::Read(p); // the key
    for (int t = 0; t < int(Column); ++t)
        TStored::Read(p);
    return TStored::Read(p).ToString();
}

QString TSvodReestr::KeyOf(size_t Entry) const {
    const unsigned char *p = FBytes.data() + FStarts[Entry];
    return TStored::Read(p).ToString();
}

const TLimits &TSvodReestr::Limits(int Row) const {
    const quint32 set = FLimitOf[size_t(Row)];
    if (set == NoLimits)
        std::rethrow_exception(FLimitErrors.at(Row));
    return FLimitSets[set];
}

} // namespace Korimo::Classes::CalcPhoneSvod
