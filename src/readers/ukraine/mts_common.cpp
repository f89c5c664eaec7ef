#include "readers/ukraine/mts_common.h"

#include "core/clienttables.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "readers/plainfields.h"
#include "readers/ukraine/routines.h"

#include <QStringMatcher>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <vector>

namespace Korimo::Loaders::Ukraine::MtsCommon {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace R = Routines;

namespace {

const QString Dollar = QStringLiteral("$");

const R::TDateTimeSites DateTimeSites{QStringLiteral("{639292B7-5F23-49CD-9473-3554A5E0DBFC}"),
                                      QStringLiteral("{8C17487A-043D-430F-B50D-96DBF3EFC2A3}"),
                                      QStringLiteral("{9FE013A8-DD8D-4BF1-897E-D019D3F876BB}")};

// The texts a line is tested for, each found by a case-sensitive search anywhere in it.
struct TMarkers {
    QStringMatcher Contract{QStringLiteral("Контракт")};
    QStringMatcher ContractNo{QStringLiteral("Контракт №")};
    QStringMatcher MobileNumber{QStringLiteral("Моб.номер:")};
    QStringMatcher PhoneNumber{QStringLiteral("Номер телефону:")};
    QStringMatcher Totals[2] = {
        QStringMatcher(QStringLiteral("Загалом за контрактом:")),
        QStringMatcher(QStringLiteral("ЗАГАЛОМ ЗА КОНТРАКТОМ (БЕЗ ПДВ ТА ПФ):"))};
    QStringMatcher Fees[4] = {
        QStringMatcher(QStringLiteral("ЩОМІСЯЧНА ПЛАТА:")),
        QStringMatcher(QStringLiteral("ЩОМІСЯЧНА АБОНПЛАТА:")),
        QStringMatcher(QStringLiteral("СПЕЦІАЛЬНІ ПОСЛУГИ")),
        QStringMatcher(QStringLiteral("Плата за з`єднання для безлімітних пакетів"))};
    QStringMatcher ExtraServices{QStringLiteral("ЗАМОВЛЕНІ ДОДАТКОВІ ПОСЛУГИ ЗА МЕЖАМИ ПАКЕТА:")};
};

// Every marker a line is first tested for begins with one of the pairs "Ко", "За", "ЗА", "ЩО",
// "СП", "Пл": one bit each.
constexpr unsigned PairKo = 1, PairZa = 2, PairZA = 4, PairShchO = 8, PairSP = 16, PairPl = 32;

// The pair that starts at i, 0 for none.
unsigned MarkerPairAt(const char16_t *p, qsizetype n, qsizetype i) {
    if (i + 1 >= n)
        return 0;
    const char16_t next = p[i + 1];
    switch (p[i]) {
    case u'К':
        return next == u'о' ? PairKo : 0;
    case u'З':
        return next == u'а' ? PairZa : next == u'А' ? PairZA : 0;
    case u'Щ':
        return next == u'О' ? PairShchO : 0;
    case u'С':
        return next == u'П' ? PairSP : 0;
    case u'П':
        return next == u'л' ? PairPl : 0;
    default:
        return 0;
    }
}

// The pairs the line holds; a marker can only be where its pair is, and a line of none holds
// no marker.
unsigned MarkerPairs(QStringView line) {
    const char16_t *p = line.utf16();
    const qsizetype n = line.size();
    unsigned pairs = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight characters at a time skipped while none is one of the five capitals.
    const auto capital = [](char16_t c) { return _mm_set1_epi16(short(c)); };
    const __m128i k = capital(u'К'), z = capital(u'З'), shch = capital(u'Щ'), s = capital(u'С'),
                  pe = capital(u'П');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, k), _mm_cmpeq_epi16(v, z)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, shch), _mm_cmpeq_epi16(v, s)),
                                      _mm_cmpeq_epi16(v, pe)));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        for (qsizetype c = i; c < i + 8; ++c)
            pairs |= MarkerPairAt(p, n, c);
    }
#endif
    for (; i < n; ++i)
        pairs |= MarkerPairAt(p, n, i);
    return pairs;
}

// The items of a plain call line, split at its commas, as both splitters gather them.
struct TPlainSplit {
    TPlainSplit(QStringView line, std::array<QStringView, 10> &items)
        : P(line.utf16()), N(line.size()), Items(items) {}
    // The item that ends at end.
    void Add(qsizetype end) {
        if (Count < 10)
            Items[std::size_t(Count)] = QStringView(P + From, end - From);
        ++Count;
        From = end + 1;
    }
    // A quote, or a capital that begins a marker's pair.
    bool Stops(qsizetype c) const { return P[c] == u'"' || MarkerPairAt(P, N, c) != 0; }
    // The characters from i on, one at a time; the count of items, or -1 for a line to read
    // otherwise.
    int Finish(qsizetype i) {
        for (; i < N; ++i) {
            if (Stops(i))
                return -1;
            if (P[i] == u',')
                Add(i);
        }
        // A final empty field is no item.
        if (From < N)
            Add(N);
        return Count;
    }

    const char16_t *P;
    qsizetype N;
    std::array<QStringView, 10> &Items;
    int Count = 0;
    qsizetype From = 0;
};

} // namespace

int SplitPlainCallLine(QStringView line, std::array<QStringView, 10> &items) {
    TPlainSplit split(line, items);
    qsizetype i = 0;
#ifdef __SSE2__
    const char16_t *p = split.P;
    const qsizetype n = split.N;
    const auto add = [&split](qsizetype end) { split.Add(end); };
    const auto stops = [&split](qsizetype c) { return split.Stops(c); };
    const auto all = [](char16_t c) { return _mm_set1_epi16(short(c)); };
    const __m128i comma = all(u','), quote = all(u'"'), k = all(u'К'), z = all(u'З'),
                  shch = all(u'Щ'), s = all(u'С'), pe = all(u'П');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i near = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, k)),
                         _mm_or_si128(_mm_cmpeq_epi16(v, z), _mm_cmpeq_epi16(v, shch))),
            _mm_or_si128(_mm_cmpeq_epi16(v, s), _mm_cmpeq_epi16(v, pe)));
        if (_mm_movemask_epi8(near) != 0)
            for (qsizetype c = i; c < i + 8; ++c)
                if (stops(c))
                    return -1;
        // Two bits for each comma.
        for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, comma))); m != 0;) {
            const int bit = __builtin_ctz(m);
            add(i + bit / 2);
            m &= ~(3u << bit);
        }
    }
#endif
    return split.Finish(i);
}

namespace {

// The one byte of a Windows-1251 line that decodes to each character the split looks for:
// the comma, the quote and the five capitals; not Usable when one has several or none.
struct TStopBytes {
    bool Usable = true;
    unsigned char Comma = 0, Quote = 0, Capitals[5] = {};
};

const TStopBytes &StopBytes() {
    static const TStopBytes bytes = [] {
        const char16_t chars[7] = {u',', u'"', u'К', u'З', u'Щ', u'С', u'П'};
        int found[7] = {};
        unsigned char at[7] = {};
        for (int b = 0; b < 256; ++b) {
            const char16_t c =
                Platform::CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode();
            for (int k = 0; k < 7; ++k)
                if (c == chars[k]) {
                    ++found[k];
                    at[k] = static_cast<unsigned char>(b);
                }
        }
        TStopBytes s;
        for (const int f : found)
            s.Usable = s.Usable && f == 1;
        s.Comma = at[0];
        s.Quote = at[1];
        for (int k = 0; k < 5; ++k)
            s.Capitals[k] = at[k + 2];
        return s;
    }();
    return bytes;
}

// The characters of the Windows-1251 bytes; Letters when ASCII is itself and the 64 letters
// from 0xC0 on are U+0410 .. U+044F.
struct TAnsiChars {
    bool Letters = true;
    char16_t Of[256] = {};
};

const TAnsiChars &AnsiChars() {
    static const TAnsiChars chars = [] {
        TAnsiChars a;
        for (int b = 0; b < 256; ++b) {
            a.Of[b] = Platform::CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode();
            if (b < 0x80 || b >= 0xC0)
                a.Letters = a.Letters && a.Of[b] == (b < 0x80 ? b : b - 0xC0 + 0x410);
        }
        return a;
    }();
    return chars;
}

// The characters of the Windows-1251 bytes written to To, which has room for them all; only
// when TAnsiChars::Letters.
void DecodeAnsiChars(QByteArrayView bytes, char16_t *to) {
    const TAnsiChars &chars = AnsiChars();
    const unsigned char *from = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: ASCII widened, a letter moved up by one offset, and the few
    // bytes between (0x80 .. 0xBF) looked up afterwards.
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi8(char(0xC0)),
                  middle = _mm_set1_epi8(char(0x80)), offset = _mm_set1_epi16(0x410 - 0xC0);
    // The last few bytes are those of the sixteen that end the line, the characters before
    // them written again as they were.
    for (; i < n && n >= 16; i += 16) {
        if (n - i < 16)
            i = n - 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
        if (_mm_movemask_epi8(v) != 0) {
            const __m128i kind = _mm_and_si128(v, top);
            const __m128i letter = _mm_cmpeq_epi8(kind, top);
            low = _mm_add_epi16(low, _mm_and_si128(_mm_unpacklo_epi8(letter, letter), offset));
            high = _mm_add_epi16(high, _mm_and_si128(_mm_unpackhi_epi8(letter, letter), offset));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8), high);
            for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(kind, middle))); m != 0;
                 m &= m - 1) {
                const qsizetype at = i + __builtin_ctz(m);
                to[at] = chars.Of[from[at]];
            }
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8), high);
    }
#endif
    for (; i < n; ++i)
        to[i] = chars.Of[from[i]];
}

} // namespace

void DecodeAnsiLine(QByteArrayView bytes, QString &Out) {
    if (!AnsiChars().Letters) {
        DecodeLine(bytes, Platform::TextEncoding::Windows1251, Out);
        return;
    }
    if (Out.size() != bytes.size())
        Out.resize(bytes.size());
    DecodeAnsiChars(bytes, reinterpret_cast<char16_t *>(Out.data()));
}

int SplitPlainCallBytes(QByteArrayView raw, QStringView line, std::array<QStringView, 10> &items) {
    const TStopBytes &stopBytes = StopBytes();
    if (!stopBytes.Usable || raw.size() != line.size())
        return SplitPlainCallLine(line, items);
    TPlainSplit split(line, items);
    qsizetype i = 0;
#ifdef __SSE2__
    const qsizetype n = split.N;
    const auto add = [&split](qsizetype end) { split.Add(end); };
    const auto stops = [&split](qsizetype c) { return split.Stops(c); };
    // Sixty-four bytes at a time, sixteen per test: a bit for each byte of a quote or a
    // capital, whose characters go to the test above, and one for each comma's byte, which
    // ends an item. Walking a whole run of bits keeps the branches few.
    const char *b = raw.data();
    const auto all = [](unsigned char c) { return _mm_set1_epi8(char(c)); };
    const __m128i comma = all(stopBytes.Comma), quote = all(stopBytes.Quote),
                  k = all(stopBytes.Capitals[0]), z = all(stopBytes.Capitals[1]),
                  shch = all(stopBytes.Capitals[2]), s = all(stopBytes.Capitals[3]),
                  pe = all(stopBytes.Capitals[4]);
    for (; i < n; i += 64) {
        quint64 commas = 0, near = 0;
        for (int c = 0; c < 4 && i + 16 * c < n; ++c) {
            const qsizetype at = i + 16 * c;
            // The last few bytes: the sixteen that end the line, their bits shifted down to
            // those few; a line shorter than that copied out.
            __m128i v;
            int drop = 0;
            if (n - at >= 16) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + at));
            } else if (n >= 16) {
                drop = int(16 - (n - at));
                v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + n - 16));
            } else {
                char last[16] = {};
                std::memcpy(last + (16 - n), b, size_t(n));
                drop = int(16 - n);
                v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(last));
            }
            const __m128i stop = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, k)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, shch))),
                _mm_or_si128(_mm_cmpeq_epi8(v, s), _mm_cmpeq_epi8(v, pe)));
            near |= quint64(unsigned(_mm_movemask_epi8(stop)) >> drop) << (16 * c);
            commas |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))) >> drop)
                      << (16 * c);
        }
        for (; near != 0; near &= near - 1)
            if (stops(i + __builtin_ctzll(near)))
                return -1;
        for (; commas != 0; commas &= commas - 1)
            add(i + __builtin_ctzll(commas));
    }
#endif
    return split.Finish(i);
}

namespace {

bool Has(const QStringMatcher &m, const QString &line) {
    return m.indexIn(line) >= 0;
}

// Whether the line holds one of the markers; Pairs[k] is the pair marker k begins with, and
// only markers whose pair the line holds (LinePairs) are looked for.
template <std::size_t N>
bool HasAny(const QStringMatcher (&ms)[N], const unsigned (&Pairs)[N], unsigned LinePairs,
            const QString &line) {
    for (std::size_t k = 0; k < N; ++k)
        if ((LinePairs & Pairs[k]) != 0 && Has(ms[k], line))
            return true;
    return false;
}

const unsigned TotalsPairs[2] = {PairZa, PairZA};
const unsigned FeesPairs[4] = {PairShchO, PairShchO, PairSP, PairPl};

// The number a header names: the text after the marker up to a "$", without the blanks,
// commas and quotes of the line's layout around it.
QString HeaderText(const QString &Line, const QString &Marker) {
    const QString text = R::TextBetween(Line + Dollar, Marker, Dollar);
    const auto separator = [](QChar c) {
        return c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"');
    };
    qsizetype from = 0, to = text.size();
    while (from < to && separator(text[from]))
        ++from;
    while (to > from && separator(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// The phone of a header; nine characters get the leading "0".
QString HeaderPhone(const QString &Line, const QString &Marker) {
    QString phone = HeaderText(Line, Marker);
    if (phone.size() == 9)
        phone.prepend(QLatin1Char('0'));
    return phone;
}

} // namespace

TMtsCorporateLoader::TMtsCorporateLoader(const TVariant &variant) : FVariant(variant) {
    SetLoaderInfo(variant.Name, QStringLiteral("11.07.2014"), QString(), QStringLiteral("*.csv"),
                  QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

TMtsCorporateLoader::~TMtsCorporateLoader() = default;

void TMtsCorporateLoader::LoadDetail(const QString &FileName) {
    // The client-table writer lives for this file only, however it ends.
    struct TPerFile {
        TMtsCorporateLoader &Loader;
        ~TPerFile() { Loader.FADOCustomer.reset(); }
    } perFile{*this};
    R::SetSeparators();
    qsizetype i = 0;
    try {
        Scan(FileName, i);
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

void TMtsCorporateLoader::Scan(const QString &FileName, qsizetype &i) {
    static const TMarkers markers;
    const TMarkers &m = markers;
    TTextLines text;
    text.LoadFromFile(FileName, false);
    const qsizetype count = text.Count();
    const bool client213 = TSettings::Current().ClientNumber == 213;
    QString phone;
    FServices.Clear();
    FZone.clear();
    QByteArrayView raw;
    // One line's room for the whole file.
    QString line;
    // The items of a call line; a line of ten items sets each of them.
    std::array<QStringView, 10> items;
    // A Windows-1251 line has a byte for each character: its split looks at the bytes.
    const bool singleByte = text.Encoding() != Platform::TextEncoding::Utf8;
    text.Next(raw); // line 0 is never read
    // A call line of a Windows-1251 bill is decoded into a room of its own that only grows,
    // and read from there when it takes the plain road; any other line is decoded into line.
    const bool callsInBytes = singleByte && FVariant.ReadsCharges && AnsiChars().Letters &&
                              StopBytes().Usable && StopBytes().Comma == ',';
    std::vector<char16_t> callRoom;
    for (i = 1; i < count; ++i) {
        if (!IsProcessing())
            break;
        if (!text.Next(raw))
            break;
        if (callsInBytes && raw.size() >= 2 && raw[0] == ',' && raw[1] == ',') {
            if (callRoom.size() < std::size_t(raw.size()))
                callRoom.resize(std::size_t(raw.size()));
            DecodeAnsiChars(raw, callRoom.data());
            const int n = SplitPlainCallBytes(raw, QStringView(callRoom.data(), raw.size()), items);
            if (n >= 0) {
                ReadCallItems(items, n, false, phone, LinePercent(i, count));
                continue;
            }
        }
        if (singleByte)
            DecodeAnsiLine(raw, line);
        else
            text.Decode(raw, line);
        const int percent = LinePercent(i, count);
        const bool isCall = FVariant.ReadsCharges && line.size() >= 2 &&
                            line[0] == QLatin1Char(',') && line[1] == QLatin1Char(',');
        if (isCall) {
            const int n = singleByte ? SplitPlainCallBytes(raw, line, items)
                                     : SplitPlainCallLine(line, items);
            if (n >= 0) {
                ReadCallItems(items, n, false, phone, percent);
                continue;
            }
        }
        const unsigned pairs = MarkerPairs(line);
        if (pairs == 0) {
            if (isCall)
                ReadCallLine(line, phone, percent);
            continue;
        }
        // "ЗАГАЛОМ:"
        if (client213 && (pairs & PairZA) != 0)
            StoreTotalToPay(line);

        if ((pairs & PairKo) != 0 && Has(m.Contract, line)) {
            const bool contractNo = Has(m.ContractNo, line);
            const bool phoneNumber = Has(m.PhoneNumber, line);
            // A header that names a phone keeps it; only a contract without one is filed
            // under its contract text.
            bool tookPhone = false;
            if (contractNo && Has(m.MobileNumber, line)) {
                phone = HeaderPhone(line, QStringLiteral("Моб.номер:"));
                tookPhone = !phone.isEmpty();
            }
            if (phoneNumber) {
                phone = HeaderPhone(line, QStringLiteral("Номер телефону:"));
                tookPhone = tookPhone || !phone.isEmpty();
            }
            if (contractNo && !phoneNumber && !tookPhone)
                phone = FVariant.ContractPrefix + HeaderText(line, QStringLiteral("Контракт №"));
        }

        const auto charge = [&](const QString &servicePrep) {
            QStringView amount;
            if (!phone.isEmpty() && R::LastAmount(line, amount))
                LoadPlataRecord(phone, servicePrep, line,
                                CommonMethods::MyStrToFloat(amount.toString()), percent);
        };
        if (HasAny(m.Totals, TotalsPairs, pairs, line))
            charge(CC::SP_TOTAL_PLATA);
        if (!FVariant.ReadsCharges)
            continue;
        if (HasAny(m.Fees, FeesPairs, pairs, line))
            charge(CC::SP_ABON_PLATA);
        if ((pairs & PairZA) != 0 && Has(m.ExtraServices, line))
            charge(CC::SP_OTHER_PLATA);
        if (isCall)
            ReadCallLine(line, phone, percent);
    }
}

void TMtsCorporateLoader::StoreTotalToPay(const QString &Line) {
    static const QStringMatcher toPay(QStringLiteral("ЗАГАЛОМ:"));
    QStringView amount;
    if (toPay.indexIn(Line) < 0 || !R::LastAmount(Line, amount))
        return;
    const Rtl::Currency value = CommonMethods::MyStrToCurr(amount.toString());
    if (!FADOCustomer) {
        if (!ClientTables())
            throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                              {FVariant.GuidNoDetailConnection});
        FADOCustomer = ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_213);
    }
    // The shortest decimal text: 1234.50 is "1234.5", 100.00 is "100".
    FADOCustomer->StoreCustomerField(QStringLiteral("К оплате"), value.ToString());
}

void TMtsCorporateLoader::ReadCallLine(const QString &Line, const QString &Phone, int Percent) {
    std::array<QStringView, 10> raw;
    // Without a double quote in the line its items need no more than trimming.
    const bool quoted = FindChar(Line, u'"') >= 0;
    const int count = quoted ? R::SplitCallLine(Line, raw) : R::SplitPlainLine(Line, raw);
    ReadCallItems(raw, count, quoted, Phone, Percent);
}

void TMtsCorporateLoader::ReadCallItems(const std::array<QStringView, 10> &Items, int Count,
                                        bool Quoted, const QString &Phone, int Percent) {
    if (Count != 10)
        throw TxException(QStringLiteral("Каждая строка вызова должна содержать 11 полей!"),
                          {QStringLiteral("{48F30436-A475-4337-8CCF-0EBFF5494D81}")});
    const auto item = [&](int k, QString &holder) {
        const QStringView v = Items[std::size_t(k)];
        return Quoted ? R::CallItemView(v, holder) : TrimView(v);
    };
    TCallRec &rec = CallRec();
    // The texts set for every call keep their room from call to call.
    rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                 &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::ServicePrep,
                 &TCallRec::Direction, &TCallRec::ZoneVTK, &TCallRec::local_MG_roum>();
    SetText(rec.PhoneNum, Phone);
    QString dateHolder, timeHolder;
    R::ParseCallDateTime(item(5, dateHolder), item(6, timeHolder), DateTimeSites, rec.CallDateTime);
    QString abonentHolder;
    SetText(rec.Abonent, item(4, abonentHolder));
    SetText(rec.AbonentPrep, QStringView(rec.Abonent).right(10));
    QString serviceHolder, zoneHolder, costHolder;
    QString quantityHolder;
    const QStringView quantity = item(7, quantityHolder);
    const R::TMtsService &kind = FServices.Get(item(2, serviceHolder), rec.Service, R::MtsService);
    // One of the kind constants, told apart by their address.
    const QString &prep = R::MtsServicePrep(kind, quantity);
    SetText(rec.ServicePrep, prep);
    SetText(rec.Direction, kind.Direction);
    // Zones repeat: the last one is kept and shared.
    const QStringView zone = item(3, zoneHolder);
    if (!R::SameText(FZone, zone) || FZone.isNull())
        FZone = zone.toString();
    SetText(rec.ZoneVTK, FZone);
    rec.Cost = PlainFields::Cost(item(9, costHolder));
    SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
    if (&prep == &CC::SP_INTERNET)
        rec.Duration = R::MtsParseTrafficVolume(quantity);
    else if (&prep == &CC::SP_CALL)
        rec.Duration = R::MtsParseDuration(quantity);
    else
        rec.Duration = 0;
    LoadCallBack(&rec, Percent);
}

} // namespace Korimo::Loaders::Ukraine::MtsCommon
