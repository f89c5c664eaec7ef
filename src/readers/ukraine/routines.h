#pragma once

#include "import/charscan.h"
#include "platform/excel/excelvalue.h"
#include "platform/rtl/currency.h"
#include "readers/plainfields.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstring>

// The field routines of the Ukrainian readers. The scans named after an expression find what
// that expression finds (leftmost match, the same groups) without the expression engine, so the
// hot loops stay free of it; each reader passes the GUIDs of its own raise sites where two
// readers share a routine.
namespace Korimo::Loaders::Ukraine::Routines {

// Sets the process-wide date separator "-", time separator "." and decimal separator ".".
void SetSeparators();

// The last 10 characters of a text (the whole text when shorter).
inline QString Last10(const QString &Text) {
    return Text.right(10);
}

// Whether the n characters at a and b are the same, eight at a time with the last eight (or
// four) overlapping those before: the short texts a bill repeats take no loop of single ones.
inline bool SameFewChars(const char16_t *a, const char16_t *b, qsizetype n) {
#ifdef __SSE2__
    if (n >= 8) {
        const auto same = [&](qsizetype at) {
            return _mm_movemask_epi8(_mm_cmpeq_epi16(
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + at)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + at)))) == 0xFFFF;
        };
        for (qsizetype at = 0; at + 8 < n; at += 8)
            if (!same(at))
                return false;
        return same(n - 8);
    }
#endif
    if (n >= 4) {
        quint64 x[2], y[2];
        std::memcpy(&x[0], a, 8);
        std::memcpy(&y[0], b, 8);
        std::memcpy(&x[1], a + n - 4, 8);
        std::memcpy(&y[1], b + n - 4, 8);
        return x[0] == y[0] && x[1] == y[1];
    }
    return SameChars(a, b, n);
}

// Text == View, compared in place.
inline bool SameText(const QString &Text, QStringView View) {
    return Text.size() == View.size() &&
           SameFewChars(reinterpret_cast<const char16_t *>(Text.constData()), View.utf16(),
                        View.size());
}

// What a reader derives from a call's service alone, kept for the last few services (calls
// mostly repeat a handful of them).
template <typename T> class TServiceMemo {
public:
    template <typename F> const T &Get(const QString &Service, F Derive) {
        return FMemo
            .Get([&](const TEntry &e) { return e.Key == Service; },
                 [&] {
                     return TEntry{Service, Derive(Service)};
                 })
            .Value;
    }
    // The same for a service seen as a view; Service is set to the kept text (shared, so a
    // service met again allocates nothing).
    template <typename F> const T &Get(QStringView View, QString &Service, F Derive) {
        const TEntry &e = FMemo.Get([&](const TEntry &k) { return SameText(k.Key, View); },
                                    [&] {
                                        const QString key = View.toString();
                                        return TEntry{key, Derive(key)};
                                    });
        PlainFields::Share(Service, e.Key);
        return e.Value;
    }
    void Clear() { FMemo.Clear(); }

private:
    struct TEntry {
        QString Key;
        T Value;
    };
    PlainFields::TMemo<TEntry> FMemo;
};

// ---- MTS corporate bills ------------------------------------------------------------------

// The last of the successive matches of "\d+?\.\d\d" in Line; false when there is none.
bool LastAmount(QStringView Line, QStringView &Amount);

// Everything up to and including the first After removed (when After is not empty and occurs),
// then the text before the first Before (when Before is not empty and occurs in the rest).
QString TextBetween(const QString &Text, const QString &After, const QString &Before);

// The call line split at every comma outside double quotes (a field in quotes keeps its
// commas), as a text is split into lines (a final empty field gives no item): the number of
// items, the first ones (up to the array's size) in Items as they stand in the line, quotes
// included.
template <std::size_t N> int SplitCallLine(QStringView Line, std::array<QStringView, N> &Items) {
    int count = 0;
    // The first quote from the field's start on, so that the line is searched once.
    qsizetype quote = FindChar(Line, u'"');
    for (qsizetype from = 0;;) {
        qsizetype comma = FindChar(Line, u',', from);
        // A quoted part before the comma: the field ends at the first comma after its close.
        while (quote >= 0 && (comma < 0 || quote < comma)) {
            const qsizetype close = FindChar(Line, u'"', quote + 1);
            if (close < 0) {
                comma = quote = -1; // unclosed: the rest of the line
                break;
            }
            if (comma >= 0 && comma < close)
                comma = FindChar(Line, u',', close + 1);
            quote = FindChar(Line, u'"', close + 1);
        }
        const qsizetype end = comma < 0 ? Line.size() : comma;
        // A final empty field is no item.
        if (comma < 0 && end == from)
            return count;
        if (std::size_t(count) < N)
            Items[std::size_t(count)] = Line.sliced(from, end - from);
        ++count;
        if (comma < 0)
            return count;
        from = comma + 1;
    }
}
// The same for a line without double quotes, its commas found eight characters at a time.
template <std::size_t N> int SplitPlainLine(QStringView Line, std::array<QStringView, N> &Items) {
    int count = 0;
    qsizetype from = 0;
    const auto add = [&](qsizetype end) {
        if (std::size_t(count) < N)
            Items[std::size_t(count)] = Line.sliced(from, end - from);
        ++count;
        from = end + 1;
    };
    const char16_t *p = Line.utf16();
    const qsizetype n = Line.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi16(short(u','));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Two bits for each comma.
        for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, comma))); m != 0;) {
            const int bit = __builtin_ctz(m);
            add(i + bit / 2);
            m &= ~(3u << bit);
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == u',')
            add(i);
    // A final empty field is no item.
    if (from < n)
        add(n);
    return count;
}
// An item of the call line: its double quotes removed, trimmed.
QString CallItem(QStringView Item);
// The same as a view into the line, or into Holder when quotes had to be removed.
QStringView CallItemView(QStringView Item, QString &Holder);

// The raise sites of one reader's date-and-time form of two texts.
struct TDateTimeSites {
    QString DateGuid;
    QString TimeGuid;
    QString NumberGuid;
};

// A 10-character date dd.mm.yyyy and an 8-character time hh:nn:ss as yyyymmddhhnnss, which
// must read as a 64-bit integer: "\"%s\" неверная дата", "\"%s\" неверное время" or
// "\"%s\" неверная дата и время".
QString ParseCallDateTime(QStringView Date, QStringView Time, const TDateTimeSites &Sites);
// The same written into Out, in the room it holds (Types::SetText).
void ParseCallDateTime(QStringView Date, QStringView Time, const TDateTimeSites &Sites,
                       QString &Out);

// The service's kind and direction for the Kievstar readers.
struct TServiceKind {
    QString ServicePrep;
    QString Direction;
};

// Text, lower-cased, holds Needle (lower-case already).
bool ContainsLower(QStringView Text, QStringView Needle);

// What the MTS kind and direction of a call take from its service alone.
struct TMtsService {
    bool Gprs = false;
    bool Servis = false;
    QString Direction;
};
TMtsService MtsService(const QString &Service);
// "gprs" in the service INTERNET, "msg" in the quantity SMS, "сервіс" in the service or "ev"
// in the quantity OTHER, else CALL (both lower-cased).
const QString &MtsServicePrep(const TMtsService &Service, QStringView Quantity);
QString MtsServiceToServicePrep(const QString &Service, const QString &Quantity);
// "Вхідні" (case-sensitive) I, else O.
QString MtsServiceToDirection(const QString &Service);
// Seconds of an 8-character hh:mm:ss; any failure raises TxException "Неправильное значение
// длительности звонка: %s" with the underlying error as its inner exception.
quint32 MtsParseDuration(QStringView Text);
// Bytes of a volume: "," read as ".", the first of the units "Gb", "Mb", "M", "Kb", "b" found
// (case-sensitive) decides the factor and is removed in any letter case, the rest is a number
// cut to whole bytes; 0 without a unit. A volume outside the unsigned 32 bits raises
// TxException naming the text.
quint32 MtsParseTrafficVolume(QStringView Text);

// ---- Kievstar -----------------------------------------------------------------------------

// "(\d+?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);" searched in Line:
// Groups[0..10] are groups 1 to 11.
bool MatchKievstarCsvLine(QStringView Line, std::array<QStringView, 11> &Groups);
// "(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);" searched in Line, or
// in Line and a ";" after it when ClosedAtEnd: Groups[0..6] are groups 1 to 7.
bool MatchKievstarTxtCall(QStringView Line, std::array<QStringView, 7> &Groups,
                          bool ClosedAtEnd = false);
// "Всего по абоненту.*?Стоимость:.*?(\d+\.\d+)" searched in Line: Amount is group 1.
bool MatchKievstarTxtTotal(QStringView Line, QStringView &Amount);
// "<Marker>.*?(\d+)" searched in Line (a "." of the marker stands for any character; it holds
// no other expression characters): Digits is group 1.
bool MatchDigitsAfter(QStringView Line, QStringView Marker, QStringView &Digits);

// Lower-cased: "gprs" INTERNET, "sms" or "mms" SMS, else CALL.
QString KievstarServiceToServicePrep(const QString &Service);
// Lower-cased "исх" O, else I.
QString KievstarServiceToDirection(const QString &Service);
// Both of the above.
TServiceKind KievstarServiceKind(const QString &Service);
// A text whose first character is "." gets a leading "0"; then MyStrToFloat.
Rtl::Currency KievstarParseCost(QStringView Text);

// The integer value of a text as a duration: no integer raises the conversion error, a value
// outside the unsigned 32 bits TxException "%s - неправильное значение \"Продолжительность
// звонка\"" from the site Guid.
quint32 WholeDuration(QStringView Text, const QString &Guid);

// The raise sites of one reader's 19-character date-time form.
struct TDateTime19Sites {
    QString Message; // one %s: the text
    QString LengthGuid;
    QString NumberGuid;
};

// Characters 7-10, 4-5, 1-2, 12-13, 15-16, 18-19 of a 19-character text, which must read as a
// 64-bit integer.
QString ParseCallDateTime19(QStringView Text, const TDateTime19Sites &Sites);
// The same written into Out, in the room it holds (Types::SetText).
void ParseCallDateTime19(QStringView Text, const TDateTime19Sites &Sites, QString &Out);

// ---- Life ---------------------------------------------------------------------------------

// Line holds "\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d".
bool ContainsCallDateTime(QStringView Line);
// Lower-cased: "sms" SMS, "gprs" INTERNET, else CALL.
QString LifeServiceToServicePrep(const QString &Service);
// " вих" (case-sensitive) O, else I.
QString LifeServiceToDirection(const QString &Service);
// The first rule that applies: an integer; h:mm:ss; m:ss ("(\d+).*?:.*?(\d+)"); "([\d|\.]+) Кб"
// as bytes (× 1024, to the nearest whole, halves to even); the leading decimal digits (0 without
// one). A value outside the unsigned 32 bits raises TxException naming the text.
quint32 LifeParseDuration(const QString &Text);
// A workbook cell as the Life reader reads it: a date with a time held as a value
// "dd.mm.yyyy hh:nn:ss" (midnight included), any other cell its text.
QString LifeCellText(const Platform::TValueMatrix &Matrix, int Row, int Col);

} // namespace Korimo::Loaders::Ukraine::Routines
