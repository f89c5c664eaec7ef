#include "readers/mts/html_common.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <QFile>
#include <QRegularExpression>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace Korimo::Loaders::MTS::HtmlCommon {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::IClientTableWriter;
using Korimo::Types::SetText;
using TCustomerTable = Korimo::Types::TClientTable;
using Platform::CodePage;
namespace CC = Korimo::CommonConst;

namespace {

std::atomic<qint64> gTempFileThreshold{TMtsHtmlLoader::DefaultTempFileThreshold};

constexpr qsizetype TrailingLines = 200;
constexpr double VatDivisor = 6.555555555555555;
constexpr double UnreadableMarker = -230973;

const QString DiscountText =
    QStringLiteral("Связка со счетом (Скидка не уменьшающая налоговую базу)");

// Every phone header but the second holds one of these two texts; each holds one of them or
// the number word.
const QString PhoneHeaderTel = QStringLiteral("Телефон номер");
const QString PhoneHeaderSubscriber = QStringLiteral("Абонентский но&#1084;ер");

// The text of a line outside the page.
const QString NoLine;

QString Trim(const QString &s) {
    return CommonMethods::Trim(s);
}

// Where c first occurs in text from the place given, -1 when nowhere, as FindChar finds it:
// eight characters at a time, a text that does not end on a block of eight ending with the
// last eight read again (the characters read twice hold no c), so that short lines take no
// character-by-character tail.
[[gnu::always_inline]] inline qsizetype ScanChar(QStringView text, char16_t c, qsizetype from = 0) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#ifdef __SSE2__
    if (n - i >= 8) {
        const __m128i v = _mm_set1_epi16(short(c));
        for (;;) {
            const int mask = _mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), v));
            if (mask != 0)
                return i + __builtin_ctz(unsigned(mask)) / 2;
            if (i + 8 == n)
                return -1;
            i = std::min(i + 8, n - 8);
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return -1;
}

// FindText with ScanChar.
qsizetype ScanText(QStringView text, QStringView word, qsizetype from = 0) {
    const qsizetype n = word.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    const char16_t first = word[0].unicode();
    for (qsizetype p = ScanChar(text, first, from); p >= 0 && p + n <= text.size();
         p = ScanChar(text, first, p + 1))
        if (SameChars(text.utf16() + p + 1, word.utf16() + 1, n - 1))
            return p;
    return -1;
}

// Whether text holds any of the three characters, as ScanChar reads it.
bool HoldsAnyOf(QStringView text, const char16_t (&set)[3]) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    if (n >= 8) {
        const __m128i a = _mm_set1_epi16(short(set[0])), b = _mm_set1_epi16(short(set[1])),
                      c = _mm_set1_epi16(short(set[2]));
        for (;;) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(t, a), _mm_cmpeq_epi16(t, b)), _mm_cmpeq_epi16(t, c));
            if (_mm_movemask_epi8(hit) != 0)
                return true;
            if (i + 8 == n)
                return false;
            i = std::min(i + 8, n - 8);
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == set[0] || p[i] == set[1] || p[i] == set[2])
            return true;
    return false;
}

// Whether text, its ASCII capitals lowered (and no other letters), equals lower.
bool AsciiLowerEquals(QStringView text, QLatin1StringView lower) {
    if (text.size() != lower.size())
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        char16_t c = text[k].unicode();
        if (c >= u'A' && c <= u'Z')
            c += 32;
        if (c != lower[k].unicode())
            return false;
    }
    return true;
}

// Whether every character is below U+0080, eight at a time.
bool IsAsciiText(QStringView text) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(short(0xFF80))),
                                          _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    char16_t rest = 0;
    for (; i < n; ++i)
        rest |= p[i];
    return rest < 0x80;
}

// Whether c stands in text, as QString::contains finds it.
bool HoldsChar(QStringView text, char16_t c) {
    return ScanChar(text, c) >= 0;
}

// Whether word stands in text, as QString::contains finds it (case-sensitive).
bool Holds(QStringView text, QStringView word) {
    return ScanText(text, word) >= 0;
}

bool IsNumber64(const QString &s) {
    return Rtl::StrToInt64Def(s, -1) != -1;
}

// The call row's date cell ">dd.dd.dddd<" anywhere in the line, as the date-cell expressions
// find it (a match of the one with the cell's style holds this text too).
bool HasDateText(QStringView s) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto dateAt = [&](qsizetype p) {
        const QStringView t = s.mid(p + 1, 11);
        return s[p] == u'>' && digit(t[0]) && digit(t[1]) && t[2] == u'.' && digit(t[3]) &&
               digit(t[4]) && t[5] == u'.' && digit(t[6]) && digit(t[7]) && digit(t[8]) &&
               digit(t[9]) && t[10] == u'<';
    };
    // The text starts at a place p up to n - 12.
    const qsizetype n = s.size();
#ifdef __SSE2__
    if (n >= 19) {
        // Eight places at a time: those with ">", "." and "." and "<" where the text has
        // them; the last eight read again where the places do not end on a block.
        const char16_t *c = s.utf16();
        const auto eq = [c](qsizetype k, char16_t ch) {
            return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + k)),
                                   _mm_set1_epi16(short(ch)));
        };
        for (qsizetype q = 0;;) {
            const __m128i hit = _mm_and_si128(_mm_and_si128(eq(q, u'>'), eq(q + 3, u'.')),
                                              _mm_and_si128(eq(q + 6, u'.'), eq(q + 11, u'<')));
            for (unsigned m = unsigned(_mm_movemask_epi8(hit)) & 0x5555u; m != 0; m &= m - 1)
                if (dateAt(q + __builtin_ctz(m) / 2))
                    return true;
            if (q == n - 19)
                return false;
            q = std::min(q + 8, n - 19);
        }
    }
#endif
    for (qsizetype p = 0; p + 11 < n; ++p)
        if (dateAt(p))
            return true;
    return false;
}

// Whether "<!--" stands in text: found by its "!", rarer in a page than "<".
bool HoldsComment(QStringView text) {
    for (qsizetype p = ScanChar(text, u'!'); p >= 0; p = ScanChar(text, u'!', p + 1))
        if (p >= 1 && p + 2 < text.size() && text[p - 1] == u'<' && text[p + 1] == u'-' &&
            text[p + 2] == u'-')
            return true;
    return false;
}

// HtmlToStr of a text whose every "&" begins "&lt;": each becomes "<" and no "&" is left for
// the later entities. False for any other text.
bool LessThanEntitiesOnly(QStringView text, QString &decoded) {
    decoded.resize(0);
    decoded.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype p = ScanChar(text, u'&'); p >= 0; p = ScanChar(text, u'&', from)) {
        if (text.sliced(p).left(4) != u"&lt;")
            return false;
        decoded.append(text.sliced(from, p - from)).append(QLatin1Char('<'));
        from = p + 4;
    }
    decoded.append(text.sliced(from));
    return true;
}

// The byte rule of PrepareBytes at the places from .. to of d, where two bytes follow every
// place: CR CR LF and LF "<" give their first byte a blank. Each place reads the bytes after it
// as they were, so sixteen places are decided at once.
void PrepareRange(char *d, qsizetype from, qsizetype to) {
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), lt = _mm_set1_epi8('<'),
                  blank = _mm_set1_epi8(' ');
    for (; i + 16 <= to; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 2));
        const __m128i crcrlf = _mm_and_si128(
            _mm_cmpeq_epi8(v0, cr), _mm_and_si128(_mm_cmpeq_epi8(v1, cr), _mm_cmpeq_epi8(v2, lf)));
        const __m128i lflt = _mm_and_si128(_mm_cmpeq_epi8(v0, lf), _mm_cmpeq_epi8(v1, lt));
        const __m128i hit = _mm_or_si128(crcrlf, lflt);
        if (_mm_movemask_epi8(hit) != 0)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i),
                             _mm_or_si128(_mm_andnot_si128(hit, v0), _mm_and_si128(hit, blank)));
    }
#endif
    for (; i < to; ++i) {
        if (d[i] == '\r' && d[i + 1] == '\r' && d[i + 2] == '\n')
            d[i] = ' ';
        else if (d[i] == '\n' && d[i + 1] == '<')
            d[i] = ' ';
    }
}

// UTF-8 of ASCII and two-byte sequences alone (U+0080 .. U+07FF, Cyrillic among them)
// decoded into the string's own room; false, the string untouched, for any other bytes.
bool AssignTwoByteUtf8(QString &out, QByteArrayView bytes) {
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    // A short line is decoded in one pass into a room on the stack, then copied.
    constexpr qsizetype Room = 512;
    if (n <= Room) {
        char16_t room[Room];
        qsizetype made = 0;
        for (qsizetype k = 0; k < n; ++made) {
            const uchar b = in[k];
            if (b < 0x80) {
                room[made] = b;
                ++k;
            } else if (b >= 0xC2 && b <= 0xDF && k + 1 < n && (in[k + 1] & 0xC0) == 0x80) {
                room[made] = char16_t(((b & 0x1F) << 6) | (in[k + 1] & 0x3F));
                k += 2;
            } else {
                return false;
            }
        }
        if (out.size() != made)
            out.resize(made);
        if (made > 0)
            std::memcpy(out.data(), room, size_t(made) * sizeof(char16_t));
        return true;
    }
    qsizetype units = 0;
    for (qsizetype k = 0; k < n; ++units) {
        const uchar b = in[k];
        if (b < 0x80) {
            ++k;
        } else if (b >= 0xC2 && b <= 0xDF && k + 1 < n && (in[k + 1] & 0xC0) == 0x80) {
            k += 2;
        } else {
            return false;
        }
    }
    if (out.size() != units)
        out.resize(units);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype k = 0; k < n; ++o) {
        const uchar b = in[k];
        if (b < 0x80) {
            *o = b;
            ++k;
        } else {
            *o = char16_t(((b & 0x1F) << 6) | (in[k + 1] & 0x3F));
            k += 2;
        }
    }
    return true;
}

// Whether every byte is below 0x80, sixteen at a time; a line that does not end on a block
// of sixteen (or eight) ends with its last sixteen (or eight) read again.
bool AsciiBytes(QByteArrayView bytes) {
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
#ifdef __SSE2__
    const auto load = [p](qsizetype k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
    };
    if (n >= 16) {
        __m128i any = load(n - 16);
        for (qsizetype i = 0; i + 16 <= n; i += 16)
            any = _mm_or_si128(any, load(i));
        return _mm_movemask_epi8(any) == 0;
    }
#endif
    if (n >= 8) {
        quint64 a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        return ((a | b) & 0x8080808080808080ull) == 0;
    }
    uchar rest = 0;
    for (qsizetype i = 0; i < n; ++i)
        rest |= uchar(p[i]);
    return rest < 0x80;
}

// ASCII bytes as the same characters in the string's own room (PlainFields::AssignAscii of
// a line that is not empty), sixteen at a time, the last sixteen (or eight) written again.
void WidenAscii(QString &out, QByteArrayView ascii) {
    const qsizetype n = ascii.size();
    if (out.size() != n)
        out.resize(n);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char *in = ascii.data();
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const auto widen16 = [&](qsizetype k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k + 8), _mm_unpackhi_epi8(v, zero));
    };
    const auto widen8 = [&](qsizetype k) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + k), _mm_unpacklo_epi8(v, zero));
    };
    if (n >= 16) {
        for (qsizetype k = 0; k + 16 <= n; k += 16)
            widen16(k);
        widen16(n - 16);
        return;
    }
    if (n >= 8) {
        widen8(0);
        widen8(n - 8);
        return;
    }
#endif
    for (qsizetype k = 0; k < n; ++k)
        o[k] = uchar(in[k]);
}

// Windows-1251 read back to its bytes gives every byte again, so that a UTF-8 page's line
// may be decoded from its bytes at once.
bool AnsiRoundTrips() {
    static const bool same = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        return CodePage::EncodeAnsi(CodePage::DecodeAnsi(all)) == all;
    }();
    return same;
}

// The whole page, read in pieces: a run of bytes without CR or LF longer than the line
// source's bound ends the reading before it is held (such a file is no page of lines).
QByteArray ReadFileBytes(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const qsizetype most = TTextLines::MaxLineBytes();
    constexpr qsizetype Piece = qsizetype(1) << 20;
    QByteArray bytes;
    qsizetype run = 0;   // bytes since the last CR or LF
    qsizetype lines = 0; // line breaks so far, for the message
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + Piece);
        const qint64 got = file.read(bytes.data() + at, Piece);
        if (got < 0)
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
        for (const char *p = bytes.constData() + at, *end = p + got; p < end; ++p) {
            if (*p == '\n' || *p == '\r') {
                run = 0;
                lines += *p == '\n' || p + 1 == end || p[1] != '\n';
            } else if (++run > most) {
                throw Rtl::EInOutError(
                    QStringLiteral("Строка %1 длиннее %2 байт: файл не похож на текст из строк")
                        .arg(lines + 1)
                        .arg(most));
            }
        }
    }
    return bytes;
}

// A temporary file that is removed however its scope ends.
class TTempFile {
public:
    TTempFile() : FName(CommonMethods::GetTempFileName()) {}
    ~TTempFile() { QFile::remove(FName); }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;
    const QString &Name() const { return FName; }

private:
    QString FName;
};

// Lines as a string list reads them: a byte-order mark selects the encoding, else
// Windows-1251; CR, LF and CR LF end a line.
QStringList LinesOf(TTextLines &text, Platform::TextEncoding &encoding) {
    encoding = text.Encoding();
    return text.ToStringList();
}

} // namespace

struct TMtsHtmlLoader::TCustomerTables {
    std::array<std::unique_ptr<IClientTableWriter>, 3> Writers;
};

namespace {

// A text and its lower case.
struct TLowered {
    QString Text, Lower;
};

} // namespace

// The expressions the scan searches lines with, anywhere in the line.
struct TMtsHtmlLoader::TExpressions {
    explicit TExpressions(const QString &numberWord)
        : Number(numberWord + QChar(0x00A0) + QStringLiteral("<strong>(\\d{11})</strong>")),
          WordBlank(numberWord + QLatin1Char(' ')),
          RomanWord(QStringLiteral("New Roman\">") + WordBlank),
          WordStrong(numberWord + QStringLiteral(" <strong>")) {}

    // Client facts.
    Platform::TRegExpr Bill{QStringLiteral("Счет к оплате (\\d*?) / (\\d*)")};
    Platform::TRegExpr Spent{QStringLiteral("Израсходовано за период ([\\d|\\.|,]*?) руб")};
    Platform::TRegExpr Taxes{QStringLiteral("В том числе налоги ([\\d|\\.|,]*?) руб")};
    Platform::TRegExpr Due{
        QStringLiteral("К оплате (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d): ([\\d|\\.|,]*?) руб")};
    Platform::TRegExpr Rest{
        QStringLiteral("Остаток на (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d): ([\\d|\\.|,]*?) руб")};
    Platform::TRegExpr Number;
    // The texts of the phone headers made of the number word.
    QString WordBlank, RomanWord, WordStrong;
    Platform::TRegExpr Sim{QStringLiteral("Номер SIM-карты:.*?(\\d{20})")};
    Platform::TRegExpr Invoice{
        QStringLiteral("СЧЕТ-ФАКТУРА № (FOSS-\\d{6}-\\d{9}) от (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)")};
    Platform::TRegExpr Period{QStringLiteral(
        "за период (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d) по (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)")};
    Platform::TRegExpr BillDate{
        QStringLiteral("от (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d).*?за услуги предприятия")};
    Platform::TRegExpr AmountDue{
        QStringLiteral(">К оплате \\d\\d\\.\\d\\d\\.\\d\\d\\d\\d: ([\\d|\\.|,]*?) руб")};
    // The services of the last calls in lower case.
    PlainFields::TMemo<TLowered, 4> LoweredServices;
};

// Texts a call row is cut into, kept from row to row so that they keep their room.
struct TMtsHtmlLoader::TCellRooms {
    static constexpr qsizetype Kept = 32;
    std::array<QString, Kept> Cells;
    QString Date;
    QString Time;
    QString Decoded;
    QString CallDateTime;
    QString AbonentPrep;
};

TMtsHtmlLoader::TMtsHtmlLoader(const TVariant &variant)
    : FVariant(variant), FExpr(std::make_unique<TExpressions>(variant.NumberWord)),
      FRooms(std::make_unique<TCellRooms>()) {
    SetLoaderInfo(FVariant.Name, FVariant.ReleaseDate, QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

TMtsHtmlLoader::~TMtsHtmlLoader() = default;

qint64 TMtsHtmlLoader::TempFileThreshold() {
    return gTempFileThreshold.load();
}

void TMtsHtmlLoader::SetTempFileThreshold(qint64 bytes) {
    gTempFileThreshold.store(bytes < 0 ? DefaultTempFileThreshold : bytes);
}

void TMtsHtmlLoader::PrepareBytes(QByteArray &data) {
    const qsizetype n = data.size();
    if (n >= 3) {
        char *d = data.data();
        PrepareRange(d, 0, n - 2);
        if (uchar(d[0]) == 0xEF && uchar(d[1]) == 0xBB && uchar(d[2]) == 0xBF)
            d[0] = d[1] = d[2] = ' ';
    }
}

QByteArray TMtsHtmlLoader::SplitTags(const QByteArray &data) {
    QByteArray out;
    out.reserve(data.size() + data.size() / 8);
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(data[i]);
        if (data[i] == '>' && i + 2 < n && data[i + 1] == '<' && data[i + 2] != '/')
            out.append("\r\n");
    }
    return out;
}

QString TMtsHtmlLoader::ExtractText(const QString &text, const QString &startMarker,
                                    const QString &endMarker) {
    QString s = text;
    if (!startMarker.isEmpty()) {
        const qsizetype p = s.indexOf(startMarker);
        if (p >= 0)
            s = s.mid(p + startMarker.size());
    }
    if (!endMarker.isEmpty()) {
        const qsizetype p = s.indexOf(endMarker);
        if (p >= 0)
            s.truncate(p);
    }
    return Trim(CommonMethods::HtmlToStr(s, false));
}

// The text outside the tags, up to a ">" that stands outside them, as RemoveTags leaves it.
QString TMtsHtmlLoader::PlainText(const QString &line) {
    QString out;
    PlainTextInto(line, out);
    return out;
}

// PlainText written into out's room.
void TMtsHtmlLoader::PlainTextInto(const QString &line, QString &out) {
    const QStringView s(line);
    if (ScanChar(s, u'&') >= 0 || HoldsComment(s)) {
        out = Trim(CommonMethods::RemoveTags(line));
        return;
    }
    // A cell alone, "<tag>text</tag>" after blanks, with no other "<" or ">": the text the
    // walk below keeps, found at once.
    if (!s.isEmpty() && s.back() == u'>') {
        const QStringView t = TrimView(s);
        const qsizetype close = ScanChar(t, u'>');
        const qsizetype open = ScanChar(t, u'<', close + 1);
        if (t.front() == u'<' && open > close && ScanChar(t, u'>', close + 1) == t.size() - 1 &&
            ScanChar(t, u'<', open + 1) < 0 && ScanChar(t.first(close), u'<', 1) < 0) {
            SetText(out, TrimView(t.sliced(close + 1, open - close - 1)));
            return;
        }
    }
    // The texts between the tags; a string is made once a second one comes.
    QStringView first;
    QString kept;
    const auto keep = [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (kept.isEmpty() && first.isEmpty()) {
            first = piece;
            return;
        }
        if (kept.isEmpty())
            kept = first.toString();
        kept += piece;
    };
    qsizetype pos = std::max<qsizetype>(0, ScanChar(s, u'<'));
    for (;;) {
        const qsizetype open = ScanChar(s, u'<', pos);
        const qsizetype close = open < 0 ? -1 : ScanChar(s, u'>', open);
        if (close < 0 || ScanChar(s.sliced(pos, open - pos), u'>') >= 0)
            break;
        keep(s.sliced(pos, open - pos));
        pos = close + 1;
    }
    const QStringView rest = s.sliced(pos);
    if (kept.isEmpty() && first.isEmpty()) {
        SetText(out, TrimView(rest));
        return;
    }
    if (kept.isEmpty() && rest.isEmpty()) {
        SetText(out, TrimView(first)); // what Trim gives a text of its own
        return;
    }
    if (kept.isEmpty())
        kept = first.toString();
    kept += rest;
    out = Trim(kept);
}

quint32 TMtsHtmlLoader::ParseDuration(const QString &text) {
    // Each part is read as an integer and kept as an unsigned 16-bit value.
    const auto part = [](const QString &s, bool &ok) -> quint32 {
        int v = 0;
        ok = Rtl::TryStrToInt(Trim(s), v);
        return quint16(v);
    };
    {
        // Parts of ASCII digits only, as most cells are, read in place.
        quint32 v[3] = {};
        int parts = 0, digits = 0;
        bool plain = true;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c >= u'0' && c <= u'9' && digits < 9) {
                v[parts] = v[parts] * 10 + (c - u'0');
                ++digits;
            } else if (c == u':' && digits > 0 && parts < 2) {
                ++parts;
                digits = 0;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && digits > 0) {
            for (quint32 &p : v)
                p = quint16(p);
            if (parts == 0)
                return v[0] * 60 + v[0];
            if (parts == 1)
                return v[0] * 60 + v[1];
            return v[0] * 3600 + v[1] * 60 + v[2];
        }
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok1 = false, ok2 = false, ok3 = false;
    switch (parts.size()) {
    case 1: {
        const quint32 v = part(text, ok1);
        return ok1 ? v * 60 + v : 0;
    }
    case 2: {
        const quint32 m = part(parts[0], ok1), s = part(parts[1], ok2);
        return ok1 && ok2 ? m * 60 + s : 0;
    }
    case 3: {
        const quint32 h = part(parts[0], ok1), m = part(parts[1], ok2), s = part(parts[2], ok3);
        return ok1 && ok2 && ok3 ? h * 3600 + m * 60 + s : 0;
    }
    default:
        return 0;
    }
}

qint64 TMtsHtmlLoader::ParseTrafficVolume(const QString &text) const {
    if (HoldsChar(text, u':'))
        return 0;
    int whole = 0;
    if (Rtl::TryStrToInt(text, whole))
        return whole;
    try {
        const QString t = text.toLower();
        const auto number = [](QString n) {
            n.replace(QLatin1Char(','), QLatin1Char('.'));
            n.remove(QLatin1Char(' '));
            return CommonMethods::MyStrToCurr(n);
        };
        if (Holds(t, u"мб") || Holds(t, u"mb")) {
            qsizetype p = t.indexOf(u"мб");
            if (p < 0)
                p = t.indexOf(QLatin1String("mb"));
            return (number(t.left(p)) * qint64(1024 * 1024)).Trunc();
        }
        qsizetype p = t.indexOf(u"кб");
        if (p < 0)
            p = t.indexOf(QLatin1String("kb"));
        return (number(p < 0 ? QString() : t.left(p)) * qint64(1024)).Trunc();
    } catch (const std::exception &) {
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(text)}, {FVariant.GuidVolume});
    }
}

QString TMtsHtmlLoader::ParseCallDateTime(const QString &date, const QString &time) const {
    QString result;
    CallDateTimeInto(date, time, result);
    return result;
}

void TMtsHtmlLoader::CallDateTimeInto(const QString &date, const QString &time,
                                      QString &result) const {
    QString d = date, t = time;
    if (t.size() == 7)
        t.prepend(QLatin1Char('0'));
    if (d.size() == 9)
        d.prepend(QLatin1Char('0'));
    if (d.size() + t.size() != 18)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(d + QLatin1Char(' ') + t)},
                                     {FVariant.GuidDateLength});
    bool digits = d.size() == 10 && t.size() == 8;
    if (digits) {
        // Written in place; fourteen ASCII digits are always a 64-bit integer.
        static constexpr qsizetype fromDate[8] = {6, 7, 8, 9, 3, 4, 0, 1};
        static constexpr qsizetype fromTime[6] = {0, 1, 3, 4, 6, 7};
        result.resize(14);
        QChar *r = result.data();
        for (const qsizetype k : fromDate)
            *r++ = std::as_const(d)[k]; // read without a copy of the text
        for (const qsizetype k : fromTime)
            *r++ = std::as_const(t)[k];
        for (const QChar c : std::as_const(result))
            digits = digits && c >= u'0' && c <= u'9';
    } else {
        result = d.mid(6, 4) + d.mid(3, 2) + d.mid(0, 2) + t.mid(0, 2) + t.mid(3, 2) + t.mid(6, 2);
    }
    if (!digits && !IsNumber64(result))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(d + QLatin1Char(' ') + t)},
                                     {FVariant.GuidDateNumber});
}

QString TMtsHtmlLoader::AmountWithoutVat(Rtl::Currency amount) {
    const double a = amount.ToDouble();
    return Rtl::Currency::FromDouble(a - a / VatDivisor).ToString();
}

// The prepared page's lines straight from the file: the byte pass of PrepareBytes is made on
// each piece as it is read (a byte's fate depends on the two after it), and the lines are split
// as the line source splits them. Only the line being cut and the piece around it are held.
class TPreparedLines {
public:
    explicit TPreparedLines(const QString &fileName) : FFile(fileName), FFileName(fileName) {
        if (!FFile.open(QIODevice::ReadOnly))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FFile.errorString()));
    }

    void Rewind() {
        if (!FFile.seek(0))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile.errorString()));
        FBuffer.clear();
        FBegin = FPrepared = 0;
        FRead = 0;
        FAtEnd = false;
        FIndex = 0;
        FMost = TTextLines::MaxLineBytes();
    }

    // The first bytes of the file as they are, for its byte-order mark.
    QByteArray Head(int n) {
        Rewind();
        const QByteArray head = FFile.read(n);
        Rewind();
        return head;
    }

    // The next line's bytes, valid until the next call; false after the last line.
    bool Next(QByteArrayView &line) {
        const qsizetype most = FMost;
        qsizetype searched = 0; // bytes after FBegin that hold no break
        for (;;) {
            // Bytes up to FPrepared are final; a CR needs the final byte after it.
            const char *base = FBuffer.constData();
            const char *end = base + FPrepared;
            for (const char *p = FindLineBreak(base + FBegin + searched, end); p < end;
                 p = FindLineBreak(p + 1, end)) {
                if (*p == '\r' && p + 1 == end && !FAtEnd)
                    break; // decided by the next piece
                const qsizetype at = p - base;
                line = QByteArrayView(base + FBegin, at - FBegin);
                FBegin = at + 1;
                if (*p == '\r' && p + 1 < end && p[1] == '\n')
                    ++FBegin;
                return Deliver(line, most);
            }
            searched = std::max<qsizetype>(0, FPrepared - 1 - FBegin);
            if (FAtEnd) {
                if (FBegin >= FBuffer.size())
                    return false;
                line = QByteArrayView(base + FBegin, FBuffer.size() - FBegin);
                FBegin = FBuffer.size();
                return Deliver(line, most);
            }
            if (FBuffer.size() - FBegin > most)
                ThrowTooLong(most);
            Fill();
        }
    }

    // The lines Next would still give and how many of them are not empty, counted as it
    // counts them (and raising what it raises).
    void CountRest(qsizetype &lines, qsizetype &nonEmpty) {
        QByteArrayView line;
        for (;;) {
            SkipDecided(lines, nonEmpty);
            if (!Next(line))
                return;
            ++lines;
            nonEmpty += !line.isEmpty();
        }
    }

    // The lines of the whole file and how many of them are not empty, as Next gives them,
    // counted from the file's bytes without preparing or splitting them; then the lines as
    // far as the head (the first head lines, all of them given by Next before). False, and
    // nothing counted, when a line comes near the bound of a line's length: Next decides it.
    bool CountWhole(qsizetype head, qsizetype &lines, qsizetype &nonEmpty) {
        const qsizetype most = TTextLines::MaxLineBytes();
        Rewind();
        // Margin: no line of the file reaches the bound within a block and the two bytes
        // Next keeps back.
        constexpr qsizetype Margin = 160;
        qsizetype count = 0, empty = 0;
        // p[i - 1] as prepared is a break (a line starts at i), and is a CR.
        bool prevBreak = true, prevCr = false;
        qint64 base = 0;       // file position of FBuffer[0]
        qint64 lastBreak = -1; // file position of the last break byte
        bool ok = most > 2 * Margin;
        char lastByte = 0;
        bool any = false;
        FBuffer.resize(0);
        while (ok) {
            // The bytes not yet counted (at most two) move to the front.
            const qsizetype keep = FBuffer.size();
            if (FBuffer.capacity() < keep + Piece)
                FBuffer.reserve(keep + Piece);
            FBuffer.resize(keep + Piece);
            const qint64 got = FFile.read(FBuffer.data() + keep, Piece);
            if (got < 0)
                throw Rtl::EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                           .arg(FFileName, FFile.errorString()));
            FBuffer.resize(keep + qsizetype(got));
            const bool atEnd = got == 0;
            const qsizetype n = FBuffer.size();
            const uchar *o = reinterpret_cast<const uchar *>(FBuffer.constData());
            // Every place but the last two of the file is prepared; a place is counted once
            // the two bytes after it are read.
            const qsizetype upTo = atEnd ? n : std::max<qsizetype>(0, n - 2);
            qsizetype i = 0;
#ifdef __SSE2__
            // Sixty-four places at a time: the bits of the CRs, LFs and "<"s, those of the
            // bytes after them shifted in, then the prepared CRs and LFs, the places where a
            // line ends (its break starts there) and those that end an empty line.
            const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                          lt = _mm_set1_epi8('<');
            for (; i + 66 <= n && i + 64 <= upTo; i += 64) {
                quint64 c0 = 0, l0 = 0, t0 = 0;
                for (int h = 0; h < 4; ++h) {
                    const __m128i v =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(o + i + 16 * h));
                    c0 |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * h);
                    l0 |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * h);
                    t0 |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)))) << (16 * h);
                }
                if ((c0 | l0) == 0) {
                    prevBreak = prevCr = false;
                    if (base + i + 64 - lastBreak > most - Margin)
                        ok = false;
                    continue;
                }
                const quint64 c1 = (c0 >> 1) | (quint64(o[i + 64] == '\r') << 63);
                const quint64 t1 = (t0 >> 1) | (quint64(o[i + 64] == '<') << 63);
                const quint64 l2 = (l0 >> 2) | (quint64(o[i + 64] == '\n') << 62) |
                                   (quint64(o[i + 65] == '\n') << 63);
                const quint64 crs = c0 & ~(c1 & l2);
                const quint64 lfs = l0 & ~t1;
                const quint64 breaks = crs | lfs;
                const quint64 starts = crs | (lfs & ~((crs << 1) | quint64(prevCr)));
                const quint64 empties = starts & ((breaks << 1) | quint64(prevBreak));
                for (quint64 m = starts; m != 0; m &= m - 1)
                    ++count;
                for (quint64 m = empties; m != 0; m &= m - 1)
                    ++empty;
                prevBreak = (breaks >> 63) & 1;
                prevCr = (crs >> 63) & 1;
                if (breaks != 0) {
                    if (base + i + __builtin_ctzll(breaks) - lastBreak > most - Margin)
                        ok = false;
                    lastBreak = base + i + 63 - __builtin_clzll(breaks);
                } else if (base + i + 64 - lastBreak > most - Margin) {
                    ok = false;
                }
            }
#endif
            for (; i < upTo && ok; ++i) {
                const uchar b = o[i];
                const bool prepared =
                    i + 2 < n && ((b == '\r' && o[i + 1] == '\r' && o[i + 2] == '\n') ||
                                  (b == '\n' && o[i + 1] == '<'));
                const bool isCr = !prepared && b == '\r';
                const bool isBreak = isCr || (!prepared && b == '\n');
                if (isBreak && !(b == '\n' && prevCr)) {
                    ++count;
                    empty += prevBreak;
                }
                if (isBreak) {
                    if (base + i - lastBreak > most - Margin)
                        ok = false;
                    lastBreak = base + i;
                }
                prevBreak = isBreak;
                prevCr = isCr;
            }
            if (upTo > 0) {
                lastByte = char(o[upTo - 1]);
                any = true;
            }
            if (!ok)
                break;
            if (atEnd) {
                if (base + n - lastBreak > most - Margin)
                    ok = false;
                break;
            }
            // The bytes after upTo wait for the next piece.
            std::memmove(FBuffer.data(), FBuffer.constData() + upTo, size_t(n - upTo));
            FBuffer.resize(n - upTo);
            base += upTo;
        }
        // A last line without its break.
        if (ok && any && lastByte != '\n' && lastByte != '\r')
            ++count;
        Rewind();
        QByteArrayView line;
        for (qsizetype k = 0; k < head; ++k)
            Next(line);
        if (!ok)
            return false;
        lines = count;
        nonEmpty = count - empty;
        return true;
    }

private:
    static constexpr qsizetype Piece = qsizetype(1) << 20;

    // Passes over the lines whose breaks are final in the prepared bytes, as Next would give
    // them, without making them. Left to Next when a line of the window could be too long.
    void SkipDecided(qsizetype &lines, qsizetype &nonEmpty) {
        if (TTextLines::MaxLineBytes() < FBuffer.size() || FPrepared - 1 <= FBegin)
            return;
        const char *d = FBuffer.constData();
        // A CR before the last prepared byte knows the byte after it.
        const char *const end = d + FPrepared - 1;
        qsizetype start = FBegin, count = 0, empty = 0;
        for (const char *p = FindLineBreak(d + start, end); p < end;
             p = FindLineBreak(d + start, end)) {
            const qsizetype at = p - d;
            ++count;
            empty += at == start;
            start = at + (*p == '\r' && p[1] == '\n' ? 2 : 1);
        }
        FBegin = start;
        FIndex += count;
        lines += count;
        nonEmpty += count - empty;
    }

    bool Deliver(QByteArrayView line, qsizetype most) {
        if (line.size() > most)
            ThrowTooLong(most);
        ++FIndex;
        return true;
    }

    [[noreturn]] void ThrowTooLong(qsizetype most) const {
        throw Rtl::EInOutError(
            QStringLiteral("Строка %1 длиннее %2 байт: файл не похож на текст из строк")
                .arg(FIndex + 1)
                .arg(most));
    }

    // Reads a piece, keeping the unread bytes, and prepares what has two bytes after it.
    void Fill() {
        // The unread bytes move to the front of the one buffer, which keeps its room: no piece
        // needs fresh memory.
        if (FBegin > 0) {
            const qsizetype keep = FBuffer.size() - FBegin;
            std::memmove(FBuffer.data(), FBuffer.constData() + FBegin, size_t(keep));
            FBuffer.resize(keep);
            FPrepared -= FBegin;
            FBegin = 0;
        }
        if (FBuffer.capacity() < FBuffer.size() + Piece)
            FBuffer.reserve(std::max<qsizetype>(2 * Piece, FBuffer.size() + Piece));
        const qsizetype at = FBuffer.size();
        FBuffer.resize(at + Piece);
        const qint64 got = FFile.read(FBuffer.data() + at, Piece);
        if (got < 0)
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile.errorString()));
        FBuffer.resize(at + qsizetype(got));
        const bool first = FRead == 0;
        FRead += got;
        FAtEnd = got == 0;
        char *d = FBuffer.data();
        const qsizetype n = FBuffer.size();
        // The rule of PrepareBytes; the last two bytes of the file stay.
        if (n - 2 > FPrepared)
            PrepareRange(d, FPrepared, n - 2);
        if (first && n >= 3 && uchar(d[0]) == 0xEF && uchar(d[1]) == 0xBB && uchar(d[2]) == 0xBF)
            d[0] = d[1] = d[2] = ' ';
        FPrepared = FAtEnd ? n : std::max(FPrepared, n - 2);
    }

    QFile FFile;
    QString FFileName;
    QByteArray FBuffer;
    qsizetype FBegin = 0;    // the unread bytes start here
    qsizetype FPrepared = 0; // bytes before this are final
    qint64 FRead = 0;
    bool FAtEnd = false;
    qsizetype FIndex = 0;
    qsizetype FMost = TTextLines::MaxLineBytes(); // the bound of a line, read at each pass
};

// The page's lines by index, as the scan asks for them: held whole, or produced from the file
// in order and dropped once the scan has passed them.
class TMtsHtmlLoader::TPage {
public:
    // Held whole; trailing empty lines are not among them.
    explicit TPage(QStringList lines) : FLines(std::move(lines)), FPageLines(FLines.size()) {}

    // Streamed: the page has pageLines lines once its empty lines are left out (skipEmpty).
    TPage(std::unique_ptr<TPreparedLines> source, qsizetype pageLines, bool skipEmpty, bool utf8)
        : FSource(std::move(source)), FPageLines(pageLines), FSkipEmpty(skipEmpty), FUtf8(utf8) {
        FSource->Rewind();
    }

    // Lines of the page and the trailing empty ones.
    qsizetype Count() const { return FPageLines + TrailingLines; }

    // Line i; the text stays where it is until Release drops the line (an empty text for a
    // line outside the page or dropped).
    const QString &At(qsizetype i) {
        // Mostly a line already made and kept.
        if (FSource && i >= FFirst && i < FEnd && i < FPageLines)
            return FRing[size_t(i & FMask)];
        return Make(i);
    }

    // Whether line i, already made, is known to be ASCII only (a streamed line of a UTF-8 page
    // whose bytes were all below 0x80); false when not known.
    bool KnownAscii(qsizetype i) const {
        return FSource && i >= FFirst && i < FEnd && FAscii[size_t(i & FMask)] != 0;
    }

    // Lines before this index are not asked for again; their strings keep their room for the
    // lines to come.
    void Release(qsizetype below) {
        if (!FSource)
            return;
        FOldRings.clear();
        FFirst = std::clamp(below, FFirst, FEnd);
    }

private:
    // At for a line held whole, not made yet, or outside the page.
    [[gnu::noinline]] const QString &Make(qsizetype i) {
        static const QString none;
        if (i < 0 || i >= FPageLines)
            return none;
        if (!FSource)
            return FLines.at(i);
        while (i >= FEnd && Produce()) {
        }
        if (i < FFirst || i >= FEnd)
            return none; // already dropped: the scan never looks that far back
        return FRing[size_t(i & FMask)];
    }

    bool Produce() {
        QByteArrayView bytes;
        while (FSource->Next(bytes)) {
            if (FSkipEmpty && bytes.isEmpty())
                continue;
            if (FEnd - FFirst == qsizetype(FRing.size()))
                Grow();
            QString &line = FRing[size_t(FEnd & FMask)];
            const bool ascii = FUtf8 && !bytes.isEmpty() && AsciiBytes(bytes);
            FAscii[size_t(FEnd & FMask)] = ascii;
            if (ascii)
                WidenAscii(line, bytes); // what every decoding gives ASCII
            else if (FUtf8 && FRoundTrips) {
                // Mostly Cyrillic: what QString::fromUtf8 gives, in the string's room.
                if (bytes.isEmpty() || !AssignTwoByteUtf8(line, bytes))
                    line = CodePage::Decode(bytes, Platform::TextEncoding::Utf8);
            } else if (!FUtf8 && !bytes.isEmpty())
                PlainFields::AssignAnsi(line, bytes);
            else
                line = CodePage::DecodeAnsi(bytes);
            if (FUtf8 && !FRoundTrips && !line.isEmpty())
                line = CodePage::Decode(CodePage::EncodeAnsi(line), Platform::TextEncoding::Utf8);
            ++FEnd;
            return true;
        }
        return false;
    }

    // Twice the room for the kept lines. The old ring stays until the next Release, so that
    // a line the scan holds keeps its place meanwhile.
    void Grow() {
        std::vector<QString> bigger(FRing.size() * 2);
        std::vector<quint8> ascii(bigger.size());
        const qsizetype mask = qsizetype(bigger.size()) - 1;
        for (qsizetype k = FFirst; k < FEnd; ++k) {
            bigger[size_t(k & mask)] = FRing[size_t(k & FMask)];
            ascii[size_t(k & mask)] = FAscii[size_t(k & FMask)];
        }
        FAscii = std::move(ascii);
        FOldRings.push_back(std::move(FRing));
        FRing = std::move(bigger);
        FMask = mask;
    }

    std::unique_ptr<TPreparedLines> FSource;
    QStringList FLines; // held whole
    // Lines FFirst .. FEnd while streamed, line k at k & FMask (a power of two less one).
    std::vector<QString> FRing = std::vector<QString>(256);
    std::vector<quint8> FAscii = std::vector<quint8>(256); // beside FRing: the line is ASCII
    qsizetype FMask = 255;
    std::vector<std::vector<QString>> FOldRings;
    qsizetype FFirst = 0;
    qsizetype FEnd = 0;
    qsizetype FPageLines = 0;
    bool FSkipEmpty = false;
    bool FUtf8 = false;
    const bool FRoundTrips = AnsiRoundTrips();
};

// Used in this file alone, and inlined there: the scan asks for a line many times a row.
[[gnu::always_inline]] inline const QString &TMtsHtmlLoader::Line(qsizetype i) const {
    return FPage ? FPage->At(i) : NoLine;
}

QString TMtsHtmlLoader::Cell(qsizetype i) const {
    QString out;
    CellInto(i, out);
    return out;
}

void TMtsHtmlLoader::CellInto(qsizetype i, QString &out) const {
    // ExtractText(line, ">", "<") without its copies: the text between is viewed in the line.
    const QString &line = Line(i);
    QStringView v(line);
    const qsizetype open = ScanChar(v, u'>');
    if (open >= 0)
        v = v.mid(open + 1);
    const qsizetype close = ScanChar(v, u'<');
    if (close >= 0)
        v.truncate(close);
    if (ScanChar(v, u'&') >= 0) {
        QString &decoded = FRooms->Decoded;
        if (LessThanEntitiesOnly(v, decoded))
            SetText(out, TrimView(decoded));
        else
            out = Trim(CommonMethods::HtmlToStr(v.toString(), false));
        return;
    }
    qsizetype b = 0, e = v.size();
    while (b < e && v[b].unicode() <= 0x20)
        ++b;
    while (e > b && v[e - 1].unicode() <= 0x20)
        --e;
    SetText(out, v.mid(b, e - b));
}

void TMtsHtmlLoader::CountPageLines(const QString &fileName, bool quick, qsizetype &lines,
                                    qsizetype &nonEmpty) {
    TPreparedLines source(fileName);
    source.Rewind();
    lines = nonEmpty = 0;
    QByteArrayView line;
    while (lines < 100 && source.Next(line)) {
        nonEmpty += !line.isEmpty();
        ++lines;
    }
    if (lines == 100 && !(quick && source.CountWhole(lines, lines, nonEmpty)))
        source.CountRest(lines, nonEmpty);
}

void TMtsHtmlLoader::LoadLines(const QString &FileName) {
    static const QString Utf8Bill =
        CodePage::DecodeAnsi(QByteArrayView("\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82"));
    auto source = std::make_unique<TPreparedLines>(FileName);
    const QByteArray start = source->Head(2);
    const bool utf16 = start == "\xFF\xFE" || start == "\xFE\xFF";
    // A first pass counts the lines and reads the head; nothing else of the page is kept.
    qsizetype lines = 0, nonEmpty = 0;
    bool empty135 = true;
    QString head;
    if (!utf16) {
        QByteArrayView line;
        while (lines < 100 && source->Next(line)) {
            head += CodePage::DecodeAnsi(line);
            if ((lines == 1 || lines == 3 || lines == 5) && !line.isEmpty())
                empty135 = false;
            nonEmpty += !line.isEmpty();
            ++lines;
        }
        if (lines == 100 && !source->CountWhole(lines, lines, nonEmpty))
            source->CountRest(lines, nonEmpty);
    }
    if (utf16 || lines < 100) {
        QStringList whole;
        LoadWholePage(FileName, whole);
        FPage = std::make_unique<TPage>(std::move(whole));
        return;
    }
    // The page is UTF-8 when its head says so or holds "Счет" as UTF-8 bytes.
    FUtf8 = head.contains(QLatin1String("utf-8")) || head.contains(Utf8Bill);
    // Double-spaced pages lose their empty lines (not the trailing ones).
    FPage =
        std::make_unique<TPage>(std::move(source), empty135 ? nonEmpty : lines, empty135, FUtf8);
}

// The whole text is needed here: a page of few lines is split again at its tags, and UTF-16
// is decoded as a whole; one copy of the page at a time.
void TMtsHtmlLoader::LoadWholePage(const QString &FileName, QStringList &Lines) {
    QStringList &FLines = Lines;
    qsizetype FPageLines = 0;
    Platform::TextEncoding encoding = Platform::TextEncoding::Windows1251;
    {
        QByteArray data = ReadFileBytes(FileName);
        PrepareBytes(data);
        if (data.size() <= TempFileThreshold()) {
            TTextLines text;
            text.LoadFromBytes(data);
            data = QByteArray();
            FLines = LinesOf(text, encoding);
        } else {
            const TTempFile temp;
            {
                QFile out(temp.Name());
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                    out.write(data) != data.size() || !out.flush())
                    throw Rtl::EInOutError(QStringLiteral("Cannot write file \"%1\". %2")
                                               .arg(temp.Name(), out.errorString()));
            }
            data = QByteArray();
            TTextLines text;
            text.LoadFromFile(temp.Name(), false);
            FLines = LinesOf(text, encoding);
        }
    }

    // A page of few lines holds its tags side by side: opening tags get lines of their own.
    if (FLines.size() < 100) {
        QString all;
        for (const QString &line : std::as_const(FLines))
            all += line + QStringLiteral("\r\n");
        const QByteArray bytes =
            SplitTags(CodePage::Bom(encoding) + CodePage::Encode(all, encoding));
        TTextLines text;
        text.LoadFromBytes(bytes);
        FLines = LinesOf(text, encoding);
    }

    FPageLines = FLines.size();
    for (qsizetype i = 0; i < TrailingLines; ++i)
        FLines.append(QString());

    // The page is UTF-8 when its head says so or holds "Счет" as UTF-8 bytes.
    static const QString Utf8Bill =
        CodePage::DecodeAnsi(QByteArrayView("\xD0\xA1\xD1\x87\xD0\xB5\xD1\x82"));
    QString head;
    for (qsizetype i = 0; i < 100 && i < FLines.size(); ++i)
        head += FLines.at(i);
    FUtf8 = head.contains(QLatin1String("utf-8")) || head.contains(Utf8Bill);
    if (FUtf8)
        for (QString &line : FLines)
            if (!line.isEmpty())
                line = CodePage::Decode(CodePage::EncodeAnsi(line), Platform::TextEncoding::Utf8);

    // Double-spaced pages lose their empty lines (not the trailing ones).
    if (FLines.at(1).isEmpty() && FLines.at(3).isEmpty() && FLines.at(5).isEmpty()) {
        QStringList kept;
        kept.reserve(FLines.size());
        for (qsizetype i = 0; i < FPageLines; ++i)
            if (!FLines.at(i).isEmpty())
                kept.append(FLines.at(i));
        FPageLines = kept.size();
        FLines = std::move(kept);
    }
    FLines.resize(FPageLines); // the trailing empty lines are the page's Count
}

void TMtsHtmlLoader::TryPhoneHeaders(qsizetype r, const QString &raw, QStringView L) {
    const QString &W = FVariant.NumberWord;
    const auto take = [&](const QString &number) {
        if (IsNumber64(number)) {
            FCurrentPhone = number.right(10);
            FRecognised = true;
        }
    };
    const QString &Tel = PhoneHeaderTel;
    const QString &Subscriber = PhoneHeaderSubscriber;
    // A line of ASCII only holds no text that begins with another letter.
    const bool wide = !IsAsciiText(L);
    const auto holds = [wide](QStringView text, QStringView word) {
        return (wide || word.isEmpty() || word[0].unicode() < 0x80) && ScanText(text, word) >= 0;
    };
    const bool tel = holds(L, Tel);
    const bool word = holds(L, W);
    if (tel && L.contains(QStringLiteral("Телефон номер<strong>")))
        take(ExtractText(L.toString(), QStringLiteral("<strong>"), QStringLiteral("</strong>")));
    if (holds(raw, Subscriber))
        take(Cell(r + 1));
    if (tel && Holds(Line(r + 1), u"<strong>"))
        take(ExtractText(Line(r + 1), QStringLiteral("<strong>"), QStringLiteral("</strong>")));
    if (word && L.contains(FExpr->RomanWord))
        take(ExtractText(L.toString(), FExpr->WordBlank, QStringLiteral("<")));
    if (tel && L.contains(QStringLiteral("Roman\">Телефон номер")))
        take(ExtractText(L.toString(), QStringLiteral("Roman\"><b>"), QStringLiteral("</b>")));
    if (word) {
        const QString n = ExtractText(L.toString(), W, QStringLiteral("<"));
        if (n.size() < 15)
            take(n);
    }
    if (word && L.contains(FExpr->WordStrong)) {
        const QString n = ExtractText(L.toString(), FExpr->WordStrong, QStringLiteral("<"));
        if (n.size() < 15)
            take(n);
    }
    if (tel &&
        L == QStringLiteral("<TD class=WithDownLine style=\"TEXT-ALIGN: left\">Телефон номер") &&
        Trim(Line(r + 1)).startsWith(QLatin1String("<SPAN")))
        take(ExtractText(Line(r + 1), QStringLiteral(">"), QStringLiteral("</SPAN>")));
}

void TMtsHtmlLoader::ParseCharges(qsizetype h) {
    FRecognised = true;
    const QString roman = QStringLiteral("Times New Roman\">");
    QString phone = Cell(h + 1);
    if (phone.isEmpty())
        phone = ExtractText(Line(h + 2), roman, QStringLiteral("<"));
    phone = phone.right(10);

    Rtl::Currency fee, services, vat, total;
    const auto floatValue = [&](qsizetype i) {
        QString v = Cell(i + 1);
        if (v.isEmpty())
            v = ExtractText(Line(i + 2), roman, QStringLiteral("<"));
        v.replace(QLatin1Char(','), QLatin1Char('.'));
        return Rtl::Currency::FromDouble(Rtl::StrToFloatDef(v, 0));
    };
    const auto dotted = [&](qsizetype i) {
        return Cell(i).replace(QLatin1Char(','), QLatin1Char('.'));
    };
    for (qsizetype i = h; i <= h + 50; ++i) {
        const QString T = Line(i).toLower();
        const bool discount = T.contains(u"скидка");
        if (T.contains(u"периодические услуги") && !discount) {
            fee = floatValue(i);
        } else if (T.contains(u"телефонные услуги") && !discount) {
            services = floatValue(i);
        } else if (T.contains(u"ндс")) {
            QString v = Cell(i + 2);
            if (v.isEmpty())
                v = Cell(i + 1);
            if (v.isEmpty())
                v = Cell(i + 3);
            vat = CommonMethods::MyStrToCurrDef(v, 0);
        }
        if (T.contains(FVariant.TotalLabel)) {
            total = 0;
            if (vat != Rtl::Currency(0)) {
                const QString v = dotted(i + 2);
                if (!v.isEmpty())
                    total = CommonMethods::MyStrToCurrDef(v, 0);
            }
            if (total == Rtl::Currency(0))
                total = CommonMethods::MyStrToCurrDef(dotted(i + 1), 0);
            break;
        }
    }
    const Rtl::Currency withoutVat = total - vat;
    const Rtl::Currency other = withoutVat - (fee + services);
    const int percent = LoadPercent();
    LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), withoutVat, percent);
    LoadPlataRecord(phone, CC::SP_NDS_PLATA, QString(), vat, percent);
    LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(), fee, percent);
    LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), other, percent);
    if (FVariant.CallsPlata)
        LoadPlataRecord(phone, CC::SP_CALLS_PLATA, QString(), services, percent);
}

QString TMtsHtmlLoader::ServiceToServicePrep(const QString &volume) const {
    // Each text is lowered only when the rules come to it; calls repeat a few services.
    const QString &S = FExpr->LoweredServices
                           .Get([&](const TLowered &k) { return k.Text == FCallRec.Service; },
                                [&] {
                                    return TLowered{FCallRec.Service, LowerText(FCallRec.Service)};
                                })
                           .Lower;
    if (Holds(S, u"телеф"))
        return CC::SP_CALL;
    if (Holds(S, u"sms"))
        return CC::SP_SMS;
    const QString A = LowerText(FCallRec.Abonent);
    if (Holds(S, u"mms") || Holds(A, u"mms"))
        return CC::SP_SMS;
    if (Holds(S, u"gprs") || Holds(A, u"gprs") || Holds(A, u"wap") || Holds(A, u"internet"))
        return CC::SP_INTERNET;
    const QString W = LowerText(volume);
    if (Holds(W, u"кб") || Holds(W, u"kb"))
        return CC::SP_INTERNET;
    return CC::SP_OTHER;
}

QString TMtsHtmlLoader::ServiceToZone() const {
    const QString &pc = FCallRec.ZonePC;
    if (!pc.isEmpty() && pc != QStringLiteral("Переадресация") &&
        pc != QStringLiteral("ТЗ Область") && pc != QStringLiteral("Любимый номер") &&
        !Holds(pc, u"- Область") && !Holds(pc, u"Домашний макрорегион"))
        return CC::ZONE_ROUM;
    const bool call = FCallRec.Service == QStringLiteral("Телеф.");
    if (call && !FCallRec.ZoneVTK.isEmpty() && FCallRec.ZoneVTK != QLatin1String("Internet"))
        return CC::ZONE_MG;
    if (call)
        return CC::ZONE_LOCAL;
    return CC::ZONE_OTHER;
}

bool TMtsHtmlLoader::ParseCallRow(qsizetype s) {
    const QStringView start = TrimView(Line(s));
    if (!AsciiLowerEquals(start,
                          QLatin1String("<tr style=\"font-weight: normal; font-size: 7pt;\">")) &&
        !AsciiLowerEquals(start, QLatin1String("<td />")) &&
        !AsciiLowerEquals(start, QLatin1String("<td>")) && !Holds(Line(s), u"FirstTdInBlock"))
        return false;
    FRecognised = true;
    Korimo::Types::TCallRec &rec = FCallRec;

    // The rules read some cells more than once: each is made once, in a room kept from row
    // to row.
    constexpr qsizetype Kept = TCellRooms::Kept;
    const qsizetype first = s - 1;
    QString *const kept = FRooms->Cells.data();
    bool made[Kept] = {};
    const auto cell = [&](qsizetype k) -> const QString & {
        const qsizetype at = k - first;
        if (at < 0 || at >= Kept) {
            static thread_local QString other;
            other = Cell(k);
            return other;
        }
        if (!made[at]) {
            CellInto(k, kept[at]);
            made[at] = true;
        }
        return kept[at];
    };
    const auto dateTime = [&](qsizetype d, qsizetype t) {
        PlainTextInto(Line(d), FRooms->Date);
        PlainTextInto(Line(t), FRooms->Time);
        CallDateTimeInto(FRooms->Date, FRooms->Time, FRooms->CallDateTime);
        return FRooms->CallDateTime;
    };
    try {
        rec.CallDateTime = dateTime(s + 1, s + 2);
    } catch (const std::exception &) {
        rec.CallDateTime = dateTime(s + 2, s + 5);
        s += 4;
    }

    const auto arrows = [](QString a) {
        if (ScanChar(a, u'&') >= 0)
            a.replace(QLatin1String("&lt;--"), QLatin1String("<--"), Qt::CaseInsensitive);
        return a;
    };
    qsizetype i = s + 3;
    if (Holds(Line(i), u"<nobr>"))
        rec.Abonent =
            arrows(ExtractText(Line(i), QStringLiteral("<nobr>"), QStringLiteral("</nobr>")));
    else
        rec.Abonent = arrows(cell(i));
    if (rec.Abonent.size() == 6 &&
        (rec.Abonent.startsWith(QLatin1Char('+')) || rec.Abonent.startsWith(QLatin1Char('-')))) {
        ++i;
        rec.Abonent = arrows(cell(i));
    }
    if (TSettings::Current().ClientNumber == 175) {
        const qsizetype p = rec.Abonent.indexOf(QLatin1String("G01_"));
        if (p >= 0)
            rec.Abonent.remove(p, 4);
    }
    const bool incoming = rec.Abonent.startsWith(QLatin1String("<--"));
    if (incoming) {
        SetText(FRooms->AbonentPrep, QStringView(rec.Abonent).mid(3));
        rec.AbonentPrep = FRooms->AbonentPrep;
    } else {
        rec.AbonentPrep = rec.Abonent;
    }
    rec.Direction = incoming ? CC::DIR_IN : CC::DIR_OUT;

    rec.ZonePC = cell(i + 1);
    rec.ZoneVTK = cell(i + 2);
    rec.Service = cell(i + 3);
    const QString W = LowerText(cell(i + 5));
    rec.ServicePrep = ServiceToServicePrep(W);
    i += 6;

    // The cost cell: the first cell from here that looks like an amount.
    if (HoldsChar(cell(i), u':') && HoldsChar(cell(i + 1), u'.')) {
        ++i;
    } else if (cell(i) == QLatin1String("1") && HoldsChar(cell(i + 1), u'.')) {
        ++i;
    }
    try {
        if (cell(i) == QLatin1String("1") && cell(i - 1) == QLatin1String("1"))
            ++i;
        const auto noSeparator = [&](qsizetype k) {
            return !HoldsChar(Line(k), u',') && !HoldsChar(Line(k), u'.');
        };
        if (noSeparator(i)) {
            ++i;
            if (noSeparator(i))
                ++i;
        }
        rec.Cost = PlainFields::Cost(cell(i)); // MyStrToFloat is MyStrToCurr
    } catch (const std::exception &) {
        ++i;
        rec.Cost = PlainFields::Cost(cell(i)); // MyStrToFloat is MyStrToCurr
    }

    rec.local_MG_roum = ServiceToZone();

    if (rec.ServicePrep == CC::SP_INTERNET || Holds(W, u"кб") || Holds(W, u"kb")) {
        rec.Duration = quint32(ParseTrafficVolume(W));
    } else if (Trim(W).isEmpty()) {
        rec.Duration = 0;
    } else {
        rec.Duration = ParseDuration(W);
        if (W == QLatin1String("1") &&
            (rec.ServicePrep == CC::SP_SMS || rec.ServicePrep == CC::SP_OTHER))
            rec.Duration = 0;
    }
    if (rec.Service.isEmpty()) {
        if (TSettings::Current().SmsIfOneSec) {
            if (rec.Duration == 1)
                rec.ServicePrep = CC::SP_SMS;
            else if (rec.Duration > 1)
                rec.ServicePrep = CC::SP_CALL;
        } else {
            rec.ServicePrep = CC::SP_CALL;
        }
    }
    if (rec.Service == QLatin1String("ussd"))
        rec.Duration = 0;
    if (rec.ServicePrep == CC::SP_SMS && rec.Duration == 61)
        rec.Duration = 0;
    return true;
}

void TMtsHtmlLoader::ApplyDiscountCorrection(const QString &text) {
    FRecognised = true;
    QString d = ExtractText(text, QString(), QStringLiteral("Скидка"));
    d.replace(QLatin1String(", "), QLatin1String("\n"));
    d.replace(QLatin1String("-"), QLatin1String("\n$"));
    QStringList phones;
    const QStringList lines = d.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        const QString line = Trim(raw);
        if (!line.contains(QLatin1Char('$'))) {
            phones.append(line.right(10));
            continue;
        }
        QString amount = Trim(ExtractText(line, QStringLiteral("$"), QString()));
        amount.replace(QLatin1Char(','), QLatin1Char('.'));
        Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
        const double value = Rtl::StrToFloatDef(amount, UnreadableMarker);
        if (value != UnreadableMarker) {
            const Rtl::Currency cost = Rtl::Currency::FromDouble(value - value / VatDivisor);
            for (const QString &phone : std::as_const(phones))
                LoadPlataRecord(phone, CC::SP_OTHER_PLATA, CC::SP_OTHER_PLATA, -cost, 0);
        }
        phones.clear();
    }
}

IClientTableWriter &TMtsHtmlLoader::Writer(TCustomerTable table) {
    std::unique_ptr<IClientTableWriter> &w = FADOCustomer->Writers.at(std::size_t(table));
    if (!w) {
        if (!ClientTables())
            throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                              {FVariant.GuidNoDetailConnection});
        w = ClientTables()->OpenTable(table);
    }
    FRecognised = true;
    return *w;
}

void TMtsHtmlLoader::ReadCustomerFields(qsizetype r) {
    TExpressions &x = *FExpr;
    TCustomerNumbers &n = *FVariant.Numbers;
    const auto store = [&](const QString &name, const QString &value,
                           const QString &phone = QString()) {
        Writer(TCustomerTable::Customer)
            .StoreCustomerField(n.LicNum, n.BillNum, name, phone, value);
    };
    const QString L = Trim(Line(r));
    if (x.Bill.Exec(L)) {
        n.LicNum = x.Bill.Match(1);
        n.BillNum = x.Bill.Match(2);
        store(QStringLiteral("Лицевой счет абонента"), x.Bill.Match(1));
        store(QStringLiteral("Счет к оплате"), x.Bill.Match(2));
    }
    if (x.Spent.Exec(L))
        store(QStringLiteral("Израсходовано за период"), x.Spent.Match(1));
    if (x.Taxes.Exec(L))
        store(QStringLiteral("В том числе налоги"), x.Taxes.Match(1));
    if (x.Due.Exec(L)) {
        store(QStringLiteral("К оплате (дата)"), x.Due.Match(1));
        store(QStringLiteral("К оплате (сумма)"), x.Due.Match(2));
    }
    if (x.Rest.Exec(L)) {
        store(QStringLiteral("Остаток (дата)"), x.Rest.Match(1));
        store(QStringLiteral("Остаток (сумма)"), x.Rest.Match(2));
    }
    if (x.Number.Exec(L) && x.Sim.Exec(Line(r + 6)))
        store(QStringLiteral("Номер SIM-карты"), x.Sim.Match(1), x.Number.Match(1));
    if (x.Invoice.Exec(L)) {
        store(QStringLiteral("Счет-фактура (номер)"), x.Invoice.Match(1));
        store(QStringLiteral("Счет-фактура (от)"), x.Invoice.Match(2));
        if (x.Period.Exec(Line(r + 4))) {
            store(QStringLiteral("Счет-фактура за период (с)"), x.Period.Match(1));
            store(QStringLiteral("Счет-фактура за период (по)"), x.Period.Match(2));
        }
    }
}

void TMtsHtmlLoader::ReadBillNumberAndDate(qsizetype r) {
    TExpressions &x = *FExpr;
    const QString L = Trim(Line(r));
    if (x.Bill.Exec(L))
        Writer(TCustomerTable::Customer_151_152)
            .StoreCustomerField(QStringLiteral("Номер счета"), x.Bill.Match(2));
    if (x.BillDate.Exec(L))
        Writer(TCustomerTable::Customer_151_152)
            .StoreCustomerField(QStringLiteral("Дата счета"), x.BillDate.Match(1));
}

void TMtsHtmlLoader::ReadAmountDue(qsizetype r) {
    TExpressions &x = *FExpr;
    const QString L = Trim(Line(r));
    if (!L.contains(QStringLiteral(">К оплате")) || !x.AmountDue.Exec(L))
        return;
    const Rtl::Currency amount = CommonMethods::MyStrToCurr(x.AmountDue.Match(1));
    Writer(TCustomerTable::Customer_213)
        .StoreCustomerField(QStringLiteral("К оплате"), AmountWithoutVat(amount));
}

void TMtsHtmlLoader::Scan(qsizetype &r) {
    static const QStringList rowStarts = {
        QStringLiteral("<tr style=\"font-weight: normal; font-size: 7pt;\">"),
        QStringLiteral("<tr style=\"font-weight: normal; font-size: 7pt\">"),
        QStringLiteral("<tr style=\"font-weight: normal; font-size: 6pt;\">")};

    const TSettings &settings = TSettings::Current();
    const int client = settings.ClientNumber;
    const qsizetype count = FPage->Count();
    const auto percent = [&](qsizetype i) { return int(i * 100 / count); };
    // Only a line of a header's length can be one.
    qsizetype headerShortest = std::numeric_limits<qsizetype>::max(), headerLongest = -1;
    for (const QString &h : FVariant.ChargeHeaders) {
        headerShortest = std::min(headerShortest, h.size());
        headerLongest = std::max(headerLongest, h.size());
    }
    const QString &word = FVariant.NumberWord;
    const bool anyHeader = word.isEmpty(); // an empty word stands in every line
    const char16_t headerFirsts[3] = {PhoneHeaderTel[0].unicode(),
                                      PhoneHeaderSubscriber[0].unicode(),
                                      anyHeader ? u' ' : word[0].unicode()};
    // A line of ASCII only holds none of them when none is ASCII.
    const bool wideFirsts = std::all_of(std::begin(headerFirsts), std::end(headerFirsts),
                                        [](char16_t c) { return c >= 0x80; });
    bool stopped = false;
    for (r = 1; r < count - TrailingLines; ++r) {
        if (!IsProcessing()) {
            stopped = true;
            break;
        }
        // The rules look a few lines back at most.
        FPage->Release(r - 8);
        const QString &raw = FPage->At(r);
        const QStringView L = TrimView(raw);

        if (client >= 133 && client <= 135)
            ReadCustomerFields(r);
        else if (client == 151 || client == 152)
            ReadBillNumberAndDate(r);
        else if (client == 213)
            ReadAmountDue(r);

        if (L.size() >= headerShortest && L.size() <= headerLongest &&
            FVariant.ChargeHeaders.contains(L)) {
            SetLoadPercent(percent(r));
            try {
                ParseCharges(r);
            } catch (const std::exception &e) {
                throw TxException::CreateFmt(
                    QStringLiteral("Ошибка при обработке абонентской платы и прочих "
                                   "расходов\r\nСтрока: %d\r\n%s"),
                    {int(r), Rtl::ExceptionMessage(e)}, {FVariant.GuidCharges}, &e);
            }
        }

        if (settings.MtsHtml_UseCorrectTable && L.size() >= DiscountText.size() &&
            L.contains(DiscountText))
            ApplyDiscountCorrection(Cell(r + 1));

        // A line without the first character of any text a phone header holds is none
        // (the subscriber text, searched in the untrimmed line, begins and ends with a letter,
        // so it stands in the trimmed line too).
        if (anyHeader || (!(wideFirsts && FPage->KnownAscii(r)) && HoldsAnyOf(L, headerFirsts)))
            TryPhoneHeaders(r, raw, L);

        if (!FUtf8)
            continue;
        bool rowStart = HasDateText(raw);
        if (!rowStart) {
            const QStringView previous = TrimView(Line(r - 1));
            // Texts of different lengths are never equal, in any letter case.
            for (const QString &t : rowStarts)
                rowStart = rowStart || (previous.size() == t.size() &&
                                        previous.compare(t, Qt::CaseInsensitive) == 0);
        }
        if (!rowStart)
            continue;
        FCallRec.Clear();
        FCallRec.PhoneNum = FCurrentPhone;
        bool isRow = false;
        try {
            isRow = ParseCallRow(r - 1);
        } catch (const std::exception &e) {
            throw TxException::CreateFmt(
                QStringLiteral("Ошибка при обработке информации о звонке\r\nСтрока: %d\r\n%s"),
                {int(r), Rtl::ExceptionMessage(e)}, {FVariant.GuidCallRow}, &e);
        }
        if (isRow && (!FCallRec.PhoneNum.isEmpty() || FCallRec.Duration != 0 ||
                      FCallRec.Cost != Rtl::Currency(0)))
            LoadCallBack(&FCallRec, percent(r));
    }
    if (!stopped && !FRecognised)
        throw TxException(QStringLiteral("Не удалось распознать страницу счета МТС: в файле нет "
                                         "ни заголовка телефона, ни блока начислений, ни "
                                         "строки звонка"),
                          {FVariant.GuidUnknownLayout});
}

void TMtsHtmlLoader::LoadDetail(const QString &FileName) {
    SetSeparators('/', ':', '.');

    // The page and the client-table writers live for this file only, however it ends.
    struct TPerFile {
        TMtsHtmlLoader &Loader;
        ~TPerFile() {
            Loader.FADOCustomer.reset();
            Loader.FPage.reset();
        }
    } perFile{*this};
    FADOCustomer = std::make_unique<TCustomerTables>();
    FCurrentPhone.clear();
    FUtf8 = false;
    FRecognised = false;

    qsizetype r = 0;
    try {
        LoadLines(FileName);
        Scan(r);
    } catch (const std::exception &e) {
        if (FVariant.RaiseOnError)
            throw TxException::CreateFmt(
                QStringLiteral("Ошибка во время загрузки файла \"%s\", строка %d:"),
                {Rtl::OutsideText(FileName), int(r + 1)}, {FVariant.GuidLoad}, &e);
        ShowLoadError(FileName, int(r + 1), e);
    }
}

} // namespace Korimo::Loaders::MTS::HtmlCommon
