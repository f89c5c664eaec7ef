#include "import/prepared_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Universal::Prepared_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

// The fields a header may name, in the order they are set on the record.
enum Field {
    fPhoneNum,
    fCallDateTime,
    fAbonent,
    fAbonentPrep,
    fDuration,
    fDirection,
    fZonePC,
    fZoneVTK,
    fService,
    fServicePrep,
    fCost,
    fLocalMgRoum,
    FieldCount
};

constexpr std::array<const char *, FieldCount> FieldNames = {
    "PhoneNum", "CallDateTime", "Abonent", "AbonentPrep", "Duration", "Direction",
    "ZonePC",   "ZoneVTK",      "Service", "ServicePrep", "Cost",     "local_MG_roum",
};

// Calls take(index, value) for every value of a line and returns their number: every tab
// ends a value; the text after the last tab is a value only when it is not empty. Nothing is
// kept per value, so a line of many values needs no memory of its own. The tabs are found
// sixteen bytes at a time.
template <typename Take> qsizetype ForEachValue(QByteArrayView line, Take &&take) {
    const char *p = line.data();
    const char *const end = p + line.size();
    const char *start = p;
    qsizetype index = 0;
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), tab)));
        for (; mask != 0; mask &= mask - 1) {
            const char *t = p + __builtin_ctz(mask);
            take(index++, QByteArrayView(start, t - start));
            start = t + 1;
        }
    }
#endif
    for (; p < end; ++p)
        if (*p == '\t') {
            take(index++, QByteArrayView(start, p - start));
            start = p + 1;
        }
    if (start < end)
        take(index++, QByteArrayView(start, end - start));
    return index;
}

// An optional sign and decimal digits that fit a signed 64-bit integer.
bool IsWholeNumber(QStringView s) {
    const qsizetype start = !s.isEmpty() && (s[0] == u'-' || s[0] == u'+') ? 1 : 0;
    if (s.size() == start)
        return false;
    for (qsizetype i = start; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    if (s.size() - start <= 18) // always within 64 bits
        return true;
    bool ok = false;
    (void)s.toLongLong(&ok, 10);
    return ok;
}

// A whole number, or 0; the duration field holds 0 .. 4294967295.
quint32 ParseDuration(QByteArrayView v) {
    if (quint32 n; SmallCount(v, n))
        return n;
    bool ok = false;
    const qlonglong n = QLatin1String(v.data(), v.size()).toLongLong(&ok, 10);
    if (!ok || n < 0 || n > qlonglong(0xFFFFFFFFu))
        return 0;
    return quint32(n);
}

// The amount of a plain text of at most 14 whole digits and 4 decimals ("-12,50"), as
// MyStrToFloat reads it; false for any other text, which MyStrToFloat then reads itself.
bool PlainAmount(QByteArrayView v, Rtl::Currency &out) {
    qsizetype i = 0;
    const qsizetype n = v.size();
    const bool negative = n > 0 && v[0] == '-';
    if (negative)
        ++i;
    qint64 raw = 0;
    int whole = 0, decimals = 0;
    for (; i < n && v[i] >= '0' && v[i] <= '9'; ++i, ++whole) {
        if (whole == 14)
            return false;
        raw = raw * 10 + (v[i] - '0');
    }
    if (whole == 0)
        return false;
    if (i < n) {
        if (v[i] != ',' && v[i] != '.')
            return false;
        for (++i; i < n && v[i] >= '0' && v[i] <= '9'; ++i, ++decimals) {
            if (decimals == 4)
                return false;
            raw = raw * 10 + (v[i] - '0');
        }
        if (i < n || decimals == 0)
            return false;
    }
    for (; decimals < 4; ++decimals)
        raw *= 10;
    out = Rtl::Currency::FromRaw(negative ? -raw : raw);
    return true;
}

// Codes that most lines repeat share one text instead of a copy per record.
QString Shared(QByteArrayView v, const TTextLines &lines) {
    static const QString codes[] = {CC::SP_CALL, CC::SP_SMS,    CC::SP_INTERNET,
                                    CC::DIR_OUT, CC::DIR_IN,    CC::ZONE_LOCAL,
                                    CC::ZONE_MG, CC::ZONE_ROUM, CC::SP_OTHER};
    if (v.size() <= 8) {
        for (const QString &code : codes)
            if (code.size() == v.size() &&
                std::equal(v.begin(), v.end(), reinterpret_cast<const char16_t *>(code.constData()),
                           [](char a, char16_t b) { return uchar(a) == b; }))
                return code;
    }
    return lines.Decode(v);
}

// The text of a field that lines mostly repeat (a service, a zone): the last bytes and their
// text are kept, so a repeat costs a comparison.
class TKeptText {
public:
    QString Text(QByteArrayView v, const TTextLines &lines) {
        if (v.isEmpty())
            return lines.Decode(v);
        if (FBytes.size() != v.size() ||
            std::memcmp(FBytes.constData(), v.data(), size_t(v.size())) != 0) {
            FBytes = v.toByteArray();
            FText = lines.Decode(v);
        }
        return FText;
    }

private:
    QByteArray FBytes;
    QString FText;
};

// The last ten characters of the decoded field, written into To's room: of an ASCII field
// only its last ten bytes are decoded.
void Last10(QByteArrayView v, const TTextLines &lines, QString &To) {
    if (v.size() > 10 && std::all_of(v.begin(), v.end(), [](char c) { return uchar(c) < 0x80; })) {
        lines.Decode(v.last(10), To);
        return;
    }
    To = lines.Decode(v).right(10);
}

// CleanFieldValue, inline for the values of every line.
inline QByteArrayView Cleaned(QByteArrayView Value) {
    Value = TrimControlBytes(Value);
    if (!Value.isEmpty() && Value[0] == '\'')
        Value = Value.sliced(1);
    return Value;
}

TxException EmptyDetail() {
    return TxException(QStringLiteral("Пустая детализация!"),
                       {QStringLiteral("{D12F723A-9FA6-4DB4-AE93-8427A7051C20}")});
}

// A header text as a message shows it: only its first characters are decoded.
QString Shown(QByteArrayView raw, const TTextLines &lines) {
    const qsizetype most = 4 * Rtl::OutsideTextLimit + 4; // bytes of a UTF-8 text of that size
    return Rtl::OutsideText(lines.Decode(raw.first(std::min(raw.size(), most))));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Подготовленная детализация"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

QByteArrayView TLoader::CleanFieldValue(QByteArrayView Value) {
    return Cleaned(Value);
}

namespace {

// NormalizeDateTime written into Out's room.
void NormalizeDateTimeInto(QStringView Value, QString &Out) {
    // Blanks and control characters only, as the cleaning trims (a no-break space stays).
    qsizetype b = 0, e = Value.size();
    while (b < e && Value[b] <= u' ')
        ++b;
    while (e > b && Value[e - 1] <= u' ')
        --e;
    QStringView s = QStringView(Value).mid(b, e - b);
    // 18 and 15 characters: a "0" goes before the one-digit hour at 11.
    char16_t padded[19];
    if (s.size() == 18 || s.size() == 15) {
        const char16_t *from = s.utf16();
        std::copy(from, from + 11, padded);
        padded[11] = u'0';
        std::copy(from + 11, from + s.size(), padded + 12);
        s = QStringView(padded, s.size() + 1);
    }
    const auto digit = [&](int i) {
        return s.size() > i && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9');
    };
    const auto part = [&](int from, int len) { return s.mid(from - 1, len); };
    char16_t digits[14];
    QStringView result;
    if (s.size() == 19 || s.size() == 16 || s.size() == 10) {
        QStringView y, m, d;
        if (digit(2)) {
            y = part(1, 4), m = part(6, 2), d = part(9, 2);
        } else if (digit(7)) {
            y = part(7, 4), m = part(4, 2), d = part(1, 2);
        }
        if (!y.isNull()) {
            // Every piece lies whole inside the text of these lengths: 14 characters.
            char16_t *to = digits;
            const auto put = [&to](QStringView piece) {
                to = std::copy(piece.utf16(), piece.utf16() + piece.size(), to);
            };
            put(y);
            put(m);
            put(d);
            if (s.size() == 10) {
                put(u"000000");
            } else {
                put(part(12, 2));
                put(part(15, 2));
                put(s.size() == 19 ? part(18, 2) : QStringView(u"00"));
            }
            result = QStringView(digits, 14);
        }
    }
    if (!IsWholeNumber(result))
        throw TxException(QStringLiteral("Не удалось распознать формат даты/времени: ") +
                              Rtl::OutsideText(s),
                          {QStringLiteral("{2C9A4BF5-DDC1-49E3-A794-66BE7969CCD5}")});
    SetText(Out, result);
}

} // namespace

QString TLoader::NormalizeDateTime(const QString &Value) {
    QString result;
    NormalizeDateTimeInto(Value, result);
    return result;
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');

    int lineReached = 1;
    try {
        TTextLines lines;
        lines.LoadFromFile(FileName, false);
        if (lines.Count() == 0)
            throw EmptyDetail();

        std::array<qsizetype, FieldCount> column;
        column.fill(-1);
        QByteArrayView line;
        lines.Next(line);
        const qsizetype headerCount = ForEachValue(line, [&](qsizetype c, QByteArrayView raw) {
            const QByteArrayView name = CleanFieldValue(raw);
            if (name.isEmpty())
                return;
            qsizetype f = 0;
            while (f < FieldCount && name != QByteArrayView(FieldNames[f]))
                ++f;
            if (f == FieldCount)
                throw TxException::CreateFmt(
                    QStringLiteral("Название поля %s неправильное"), {Shown(raw, lines)},
                    {QStringLiteral("{BF30CB29-AD65-4E6E-A7D9-36B12D45A906}")});
            column[f] = c;
        });

        // The columns read, in the order they stand in a line.
        QVarLengthArray<std::pair<qsizetype, Field>, FieldCount> wanted;
        for (int f = 0; f < FieldCount; ++f)
            if (column[f] >= 0)
                wanted.append({column[f], Field(f)});
        std::sort(wanted.begin(), wanted.end());
        std::array<QByteArrayView, FieldCount> fieldValue;
        TKeptText zonePC, zoneVTK, service;

        const qsizetype count = lines.Count();
        qsizetype delivered = 0;
        bool stopped = false;
        Korimo::Types::TCallRec &rec = CallRec();
        while (lines.Index() < count) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            const qsizetype index = lines.Index();
            lineReached = int(index + 1);
            if (!lines.Next(line))
                break;
            if (TrimControlBytes(line).isEmpty())
                continue;
            qsizetype next = 0;
            const qsizetype valueCount = ForEachValue(line, [&](qsizetype c, QByteArrayView v) {
                if (next < wanted.size() && wanted[next].first == c)
                    fieldValue[wanted[next++].second] = v;
            });
            if (valueCount != headerCount)
                throw TxException::CreateFmt(
                    QStringLiteral("В строке %d количество полей (%d) не совпадает с количеством "
                                   "заголовков (%d)"),
                    {lineReached, int(valueCount), int(headerCount)},
                    {QStringLiteral("{E51FD6C7-E1C2-4A02-8EEF-0E98199DE6F9}")});

            // The texts of the columns read keep their room or their shared text; a text that
            // is not empty is decoded into the room its field holds.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::Service, &TCallRec::ServicePrep,
                         &TCallRec::local_MG_roum>();
            const auto value = [&](Field f) { return Cleaned(fieldValue[f]); };
            const auto decodeInto = [&](Field f, QString &to) {
                if (column[f] < 0) {
                    to = QString();
                    return;
                }
                const QByteArrayView v = value(f);
                if (v.isEmpty())
                    to = lines.Decode(v);
                else
                    lines.Decode(v, to);
            };
            const auto decoded = [&](Field f) { return lines.Decode(value(f)); };
            if (column[fPhoneNum] >= 0)
                Last10(value(fPhoneNum), lines, rec.PhoneNum);
            else
                rec.PhoneNum = QString();
            decodeInto(fCallDateTime, rec.CallDateTime);
            decodeInto(fAbonent, rec.Abonent);
            // Without its column the field keeps its room until the defaults below.
            const bool prepRead = column[fAbonentPrep] >= 0;
            if (prepRead)
                decodeInto(fAbonentPrep, rec.AbonentPrep);
            if (column[fDuration] >= 0)
                rec.Duration = ParseDuration(value(fDuration));
            SetText(rec.Direction,
                    column[fDirection] >= 0 ? Shared(value(fDirection), lines) : QString());
            SetText(rec.ZonePC,
                    column[fZonePC] >= 0 ? zonePC.Text(value(fZonePC), lines) : QString());
            SetText(rec.ZoneVTK,
                    column[fZoneVTK] >= 0 ? zoneVTK.Text(value(fZoneVTK), lines) : QString());
            SetText(rec.Service,
                    column[fService] >= 0 ? service.Text(value(fService), lines) : QString());
            SetText(rec.ServicePrep,
                    column[fServicePrep] >= 0 ? Shared(value(fServicePrep), lines) : QString());
            if (column[fCost] >= 0 && !PlainAmount(value(fCost), rec.Cost))
                rec.Cost = CommonMethods::MyStrToFloat(decoded(fCost));
            SetText(rec.local_MG_roum,
                    column[fLocalMgRoum] >= 0 ? Shared(value(fLocalMgRoum), lines) : QString());

            if (rec.ServicePrep.isEmpty())
                rec.ServicePrep = CC::SP_CALL;
            if (rec.ServicePrep == CC::SP_CALL || rec.ServicePrep == CC::SP_SMS ||
                rec.ServicePrep == CC::SP_INTERNET) {
                if (!prepRead || rec.AbonentPrep.isEmpty()) {
                    if (!rec.Abonent.isEmpty())
                        SetText(rec.AbonentPrep, QStringView(rec.Abonent).right(10));
                    else
                        rec.AbonentPrep = rec.Abonent;
                }
                if (rec.Direction.isEmpty())
                    rec.Direction = CC::DIR_OUT;
                if (rec.local_MG_roum.isEmpty())
                    rec.local_MG_roum = CC::ZONE_LOCAL;
                if (rec.CallDateTime.isEmpty())
                    rec.CallDateTime = QStringLiteral("20000101010101");
            } else if (!prepRead) {
                rec.AbonentPrep = QString();
            }
            if (!rec.CallDateTime.isEmpty() && !IsWholeNumber(rec.CallDateTime))
                NormalizeDateTimeInto(rec.CallDateTime, rec.CallDateTime);

            LoadCallBack(&rec, LinePercent(index, count));
            ++delivered;
        }
        if (delivered == 0 && !stopped) {
            lineReached = 1;
            throw EmptyDetail();
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, lineReached, e);
    }
}

} // namespace Korimo::Loaders::Universal::Prepared_TXT
