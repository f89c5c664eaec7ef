#include "readers/megafon/piter_html_var_1.h"

#include "core/clienttables.h"
#include "core/clock.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/plainfields.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Megafon::Piter_HTML_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using Platform::CodePage;
using RowScan::Digits;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;

namespace {

const QString Nbsp = QStringLiteral("&nbsp;");
const QString PhoneWord = QStringLiteral("Телефон");
const QString ChargesHeading = QStringLiteral("ВЕДОМОСТЬ ПЕРИОДИЧЕСКИХ И ФИКСИРОВАННЫХ НАЧИСЛЕНИЙ");

QString WithoutNbsp(const QString &s) {
    if (!s.contains(QLatin1Char('&')))
        return s;
    return QString(s).remove(Nbsp, Qt::CaseInsensitive);
}

QString ExpandSevenDigitNumber(const QString &Number) {
    return Number.size() == 7 ? QStringLiteral("921") + Number : Number;
}

// The text of the pre-pass cut into lines as a string list reads it (CR, LF and CR LF end a
// line, also across pieces; a last piece without a break is a line; no empty line after the
// last break). Pieces are Windows-1251 bytes (QByteArrayView) or decoded texts (QStringView);
// each line goes to onLine as the same kind of view; onLine returns false to stop.
template <class View, class Buffer> class TPieceLines {
public:
    template <class F> bool Append(View b, F &&onLine) {
        qsizetype from = 0;
        const qsizetype n = b.size();
        if (FPendingCr && n > 0) {
            FPendingCr = false;
            if (Unit(b, 0) == '\n')
                from = 1;
        }
        for (qsizetype k = NextBreak(b, from); k < n; k = NextBreak(b, k + 1)) {
            const bool cr = Unit(b, k) == '\r';
            if (!Emit(b.sliced(from, k - from), onLine))
                return false;
            if (cr) {
                if (k + 1 < n && Unit(b, k + 1) == '\n')
                    ++k;
                else if (k + 1 == n)
                    FPendingCr = true;
            }
            from = k + 1;
        }
        if (from < n) {
            FLine.append(b.sliced(from));
            FOpen = true;
        }
        return true;
    }
    // Append of a non-empty piece that holds no CR or LF but the `breaks` CR LF pairs put
    // in before some of its bytes, counting the lines it ends (one per pair) instead of
    // handing them on.
    qsizetype PassPlain(qsizetype breaks) {
        FPendingCr = false;
        FOpen = true;
        return breaks;
    }
    // Append of a piece without CR or LF, with a line break put in before each of the places
    // given (rising): the lines between two of them go to onLine without a copy.
    template <class F> bool AppendAt(View b, std::span<const qsizetype> breaks, F &&onLine) {
        if (b.isEmpty())
            return true;
        FPendingCr = false;
        qsizetype from = 0;
        for (const qsizetype k : breaks) {
            if (!Emit(b.sliced(from, k - from), onLine))
                return false;
            from = k;
        }
        FLine.append(b.sliced(from));
        FOpen = true;
        return true;
    }
    template <class F> bool Finish(F &&onLine) {
        if (!FOpen)
            return true;
        return Emit(View(), onLine);
    }

private:
    static int Unit(View b, qsizetype k) {
        if constexpr (std::is_same_v<View, QByteArrayView>)
            return uchar(b[k]);
        else
            return b[k].unicode();
    }
    // The first CR or LF at or after from; b.size() when there is none.
    static qsizetype NextBreak(View b, qsizetype from) {
        if constexpr (std::is_same_v<View, QByteArrayView>) {
            const char *base = b.data();
            return FindLineBreak(base + from, base + b.size()) - base;
        } else {
            const qsizetype n = b.size();
            while (from < n && Unit(b, from) != '\r' && Unit(b, from) != '\n')
                ++from;
            return from;
        }
    }
    template <class F> bool Emit(View tail, F &&onLine) {
        bool goOn;
        if (FOpen) {
            FLine.append(tail);
            goOn = onLine(View(FLine));
            FLine.resize(0); // keeps its room for the next line
            FOpen = false;
        } else
            goOn = onLine(tail);
        return goOn;
    }

    Buffer FLine; // the start of a line that the next piece goes on with
    bool FOpen = false;
    bool FPendingCr = false; // a CR ended the last piece: an LF right after it is the same break
};
using TLineSplitter = TPieceLines<QByteArrayView, QByteArray>;
using TTextSplitter = TPieceLines<QStringView, QString>;

// A Windows-1251 byte lowered (Latin and Cyrillic capitals).
unsigned char LowerByte(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
        return c + 0x20;
    return c;
}

// Whether s holds the lowered bytes of word at k, in any letter case.
bool HoldsNoCase(QByteArrayView s, qsizetype k, QByteArrayView word) {
    if (k + word.size() > s.size())
        return false;
    for (qsizetype j = 0; j < word.size(); ++j)
        if (LowerByte(static_cast<unsigned char>(s[k + j])) != static_cast<unsigned char>(word[j]))
            return false;
    return true;
}

const QByteArray &PhoneLower() {
    static const QByteArray word = CodePage::EncodeAnsi(u"телефон");
    return word;
}

// Windows-1251 bytes are the text's own bytes after the round trip through the characters:
// such a line without a character reference is its bytes, trimmed, into s. False for any
// other line, which goes through the characters.
bool PlainLine(QByteArrayView raw, Platform::TextEncoding encoding, QByteArrayView &s) {
    if (encoding != Platform::TextEncoding::Windows1251)
        return false;
    const char *p = raw.data();
    const char *end = p + raw.size();
    for (const char *k = p; (k = static_cast<const char *>(std::memchr(k, '&', size_t(end - k))));)
        if (++k < end && *k == '#')
            return false;
    s = TrimControlBytes(raw);
    return true;
}

// The line breaks PrepareLine puts into the bytes of a plain line: one before every "<tr>"
// and "Телефон" (in any letter case); none of the two can begin inside the other. -1 when
// the bytes hold "&#" (no plain line then). Blanks around the line change nothing: neither
// text holds one.
qsizetype InsertedBreaks(QByteArrayView s) {
    const QByteArray &phoneLower = PhoneLower();
    const char *p = s.data();
    const qsizetype n = s.size();
    qsizetype breaks = 0, k = 0;
#ifdef __SSE2__
    // Sixteen places at a time while the tag's last byte can be looked at for each. The tags
    // are counted per place in bytes, summed before one of them can overflow.
    __m128i tags = _mm_setzero_si128();
    int blocks = 0;
    const auto sum = [&tags, &blocks] {
        const __m128i s = _mm_sad_epu8(tags, _mm_setzero_si128());
        tags = _mm_setzero_si128();
        blocks = 0;
        return qsizetype(_mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4));
    };
    // Sixteen places at q, standing for k; false for a reference.
    const auto block = [&](const char *q, qsizetype k) {
        const auto at = [q](int j) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + j));
        };
        const __m128i low = _mm_set1_epi8(0x20);
        const __m128i v = at(0);
        const __m128i tr = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                          _mm_cmpeq_epi8(_mm_or_si128(at(1), low), _mm_set1_epi8('t'))),
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at(2), low), _mm_set1_epi8('r')),
                          _mm_cmpeq_epi8(at(3), _mm_set1_epi8('>'))));
        tags = _mm_sub_epi8(tags, tr);
        if (++blocks == 255)
            breaks += sum();
        const int reference = _mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(at(1), _mm_set1_epi8('#'))));
        // "Т" or "т" before "е" or "Е": no other place can begin the word.
        // (0xD2 and 0xF2 are the only bytes that are 0xF2 with bit 5 set.)
        const unsigned word = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, low), _mm_set1_epi8(char(0xF2))),
                          _mm_cmpeq_epi8(_mm_or_si128(at(1), low), _mm_set1_epi8(char(0xE5))))));
        if ((unsigned(reference) | word) == 0)
            return true;
        if (reference != 0)
            return false;
        for (unsigned m = word; m != 0; m &= m - 1)
            breaks += HoldsNoCase(s, k + __builtin_ctz(m), phoneLower);
        return true;
    };
    for (; k + 19 <= n; k += 16)
        if (!block(p + k, k))
            return -1;
    // The last bytes from a copy padded with NUL bytes, which begin and go on with nothing.
    char last[48] = {};
    std::memcpy(last, p + k, std::size_t(n - k));
    for (qsizetype j = 0; k + j < n; j += 16)
        if (!block(last + j, k + j))
            return -1;
    k = n;
    breaks += sum();
#endif
    for (; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        if (c == '<') {
            breaks += k + 3 < n && (static_cast<unsigned char>(p[k + 1]) | 0x20) == 't' &&
                      (static_cast<unsigned char>(p[k + 2]) | 0x20) == 'r' && p[k + 3] == '>';
        } else if (c == 0xD2 || c == 0xF2) {
            breaks += HoldsNoCase(s, k, phoneLower);
        } else if (c == '&' && k + 1 < n && p[k + 1] == '#') {
            return -1;
        }
    }
    return breaks;
}

// For a line whose bytes PrepareLine only cuts (Windows-1251 bytes without "&#" and
// without "</td!" in any letter case): its bytes, trimmed, into s, and the places in them of
// the "<tr>" and "Телефон" (either in any letter case) it puts a line break before, the
// first `cuts` of `room` (which grows to hold them). False for any other line, and for some
// lines with "!" after a tag's start.
bool CutOnly(QByteArrayView raw, Platform::TextEncoding encoding, QByteArrayView &s,
             std::vector<qsizetype> &room, qsizetype &cuts) {
    if (encoding != Platform::TextEncoding::Windows1251)
        return false;
    s = TrimControlBytes(raw);
    // Each text is four bytes at least.
    if (qsizetype(room.size()) < s.size() / 4 + 1)
        room.resize(std::size_t(s.size() / 4 + 1));
    qsizetype *const at = room.data();
    cuts = 0;
    const QByteArray &phoneLower = PhoneLower();
    const char *p = s.data();
    const qsizetype n = s.size();
    qsizetype k = 0;
#ifdef __SSE2__
    // Sixteen places at q, standing for k; false for a line to prepare.
    const auto block = [&](const char *q, qsizetype k) {
        const auto load = [q](int j) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + j));
        };
        const __m128i low = _mm_set1_epi8(0x20);
        const __m128i v = load(0), v1 = load(1);
        const __m128i lt = _mm_cmpeq_epi8(v, _mm_set1_epi8('<'));
        const __m128i tr = _mm_and_si128(
            _mm_and_si128(lt, _mm_cmpeq_epi8(_mm_or_si128(v1, low), _mm_set1_epi8('t'))),
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(load(2), low), _mm_set1_epi8('r')),
                          _mm_cmpeq_epi8(load(3), _mm_set1_epi8('>'))));
        // A reference, or "!" four bytes after "<" (as in "</td!"): the line is prepared.
        const __m128i other =
            _mm_or_si128(_mm_and_si128(lt, _mm_cmpeq_epi8(load(4), _mm_set1_epi8('!'))),
                         _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                       _mm_cmpeq_epi8(v1, _mm_set1_epi8('#'))));
        // "Т" or "т": 0xD2 and 0xF2 are the only bytes that are 0xF2 with bit 5 set.
        const __m128i t = _mm_cmpeq_epi8(_mm_or_si128(v, low), _mm_set1_epi8(char(0xF2)));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(tr, t), other)) == 0)
            return true;
        if (_mm_movemask_epi8(other) != 0)
            return false;
        const unsigned word = unsigned(_mm_movemask_epi8(t));
        const unsigned tags = unsigned(_mm_movemask_epi8(tr));
        // The two never begin at one place: their places in order.
        for (unsigned m = tags | word; m != 0; m &= m - 1) {
            const int b = __builtin_ctz(m);
            if (((tags >> b) & 1) != 0 || HoldsNoCase(s, k + b, phoneLower))
                at[cuts++] = k + b;
        }
        return true;
    };
    for (; k + 20 <= n; k += 16)
        if (!block(p + k, k))
            return false;
    // The last bytes from a copy padded with NUL bytes, which begin and go on with nothing.
    char last[48] = {};
    std::memcpy(last, p + k, std::size_t(n - k));
    for (qsizetype j = 0; k + j < n; j += 16)
        if (!block(last + j, k + j))
            return false;
    k = n;
#endif
    for (; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        if (c == '<' && k + 3 < n) {
            const auto lower = [p, k](qsizetype j) {
                return static_cast<unsigned char>(p[k + j]) | 0x20;
            };
            if (lower(1) == 't' && lower(2) == 'r' && p[k + 3] == '>')
                at[cuts++] = k;
            else if (k + 4 < n && p[k + 1] == '/' && lower(2) == 't' && lower(3) == 'd' &&
                     p[k + 4] == '!')
                return false;
        } else if ((c == 0xD2 || c == 0xF2) && HoldsNoCase(s, k, phoneLower)) {
            at[cuts++] = k;
        } else if (c == '&' && k + 1 < n && p[k + 1] == '#') {
            return false;
        }
    }
    return true;
}

// The decoded text of a line CutOnly took with the texts at its places written as
// PrepareLine writes them.
void WriteCutTexts(QString &text, QByteArrayView s, const qsizetype *at, qsizetype cuts) {
    static constexpr char16_t tag[] = u"<tr>", word[] = u"Телефон";
    QChar *d = text.data();
    for (const qsizetype k : std::span(at, std::size_t(cuts))) {
        if (s[k] == '<')
            std::copy(tag, tag + 4, reinterpret_cast<char16_t *>(d + k));
        else
            std::copy(word, word + 7, reinterpret_cast<char16_t *>(d + k));
    }
}

// One line through the pre-pass, as Windows-1251 bytes into out: trimmed, its character
// references decoded, a line break before every "Телефон" and "<tr>" (either written so,
// whatever its letter case) and "</td!" mended to "</td". One pass does the three
// replacements, as none of the texts can begin inside another.
void PrepareLine(QByteArrayView raw, Platform::TextEncoding encoding, QByteArray &out) {
    static const QByteArray phoneWord = CodePage::EncodeAnsi(PhoneWord);
    const QByteArray &phoneLower = PhoneLower();
    QByteArray converted;
    QByteArrayView s;
    if (!PlainLine(raw, encoding, s)) {
        QString t = CommonMethods::Trim(CodePage::Decode(raw, encoding));
        if (t.contains(QLatin1String("&#")))
            t = CommonMethods::Decode_WideHtml(t);
        converted = CodePage::EncodeAnsi(t);
        s = converted;
    }
    const qsizetype n = s.size();
    out.resize(2 * n + 16);
    char *d = out.data();
    for (qsizetype k = 0; k < n; ++k) {
#ifdef __SSE2__
        // Bytes before the next "<tr" or "<...!" (either letter case) or "Т"/"т" are copied
        // sixteen at a time; no other byte starts a replacement. Near the end, where the tag's
        // later bytes cannot be looked at, every "<" stops the copy.
        if (k + 16 <= n) {
            const char *q = s.data() + k;
            const auto at = [q](int j) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + j));
            };
            const __m128i v = at(0);
            const __m128i lt = _mm_cmpeq_epi8(v, _mm_set1_epi8('<'));
            __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xD2))),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xF2))));
            if (k + 20 <= n) {
                const __m128i low = _mm_set1_epi8(0x20);
                const __m128i tr =
                    _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at(1), low), _mm_set1_epi8('t')),
                                  _mm_cmpeq_epi8(_mm_or_si128(at(2), low), _mm_set1_epi8('r')));
                stop = _mm_or_si128(
                    stop,
                    _mm_and_si128(lt, _mm_or_si128(tr, _mm_cmpeq_epi8(at(4), _mm_set1_epi8('!')))));
            } else {
                stop = _mm_or_si128(stop, lt);
            }
            const int m = _mm_movemask_epi8(stop);
            const int plain = m == 0 ? 16 : __builtin_ctz(unsigned(m));
            if (plain > 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
                d += plain;
                k += plain - 1;
                continue;
            }
        }
#endif
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == '<' && k + 3 < n) {
            const auto lower = [&s, k](qsizetype j) {
                return static_cast<unsigned char>(s[k + j]) | 0x20;
            };
            if (lower(1) == 't' && lower(2) == 'r' && s[k + 3] == '>') {
                std::memcpy(d, "\r\n<tr>", 6);
                d += 6;
                k += 3;
                continue;
            }
            if (k + 4 < n && s[k + 1] == '/' && lower(2) == 't' && lower(3) == 'd' &&
                s[k + 4] == '!') {
                std::memcpy(d, "</td", 4);
                d += 4;
                k += 4;
                continue;
            }
        } else if ((c == 0xD2 || c == 0xF2) && HoldsNoCase(s, k, phoneLower)) {
            *d++ = '\r';
            *d++ = '\n';
            std::memcpy(d, phoneWord.constData(), std::size_t(phoneWord.size()));
            d += phoneWord.size();
            k += phoneWord.size() - 1;
            continue;
        }
        *d++ = char(c);
    }
    out.truncate(d - out.data());
}

// The lines of the pre-pass as texts, a file line at a time: a line CutOnly takes is decoded
// once, its cut texts written into the decoded text, and its lines go to onLine without a
// copy; any other line is prepared, then decoded.
class TCutLines {
public:
    template <class F> bool Line(QByteArrayView raw, Platform::TextEncoding encoding, F &&onLine) {
        QByteArrayView plain;
        qsizetype cuts = 0;
        if (CutOnly(raw, encoding, plain, FCuts, cuts)) {
            DecodeLine(plain, Platform::TextEncoding::Windows1251, FDecoded);
            WriteCutTexts(FDecoded, plain, FCuts.data(), cuts);
            return FLines.AppendAt(FDecoded, std::span(FCuts.data(), std::size_t(cuts)), onLine);
        }
        PrepareLine(raw, encoding, FPrepared);
        DecodeLine(FPrepared, Platform::TextEncoding::Windows1251, FDecoded);
        return FLines.Append(FDecoded, onLine);
    }
    template <class F> bool Finish(F &&onLine) { return FLines.Finish(onLine); }

private:
    TTextSplitter FLines;
    QByteArray FPrepared;
    QString FDecoded;
    std::vector<qsizetype> FCuts; // room for the places CutOnly finds
};

// The year of "Дата dd.mm.yyyy" in the text of the lines joined with line breaks, fed one
// line at a time: empty when the text has no "Дата " or fewer than ten characters follow it.
class TBillYearFinder {
public:
    void Line(QByteArrayView line) {
        static const QByteArray word = CodePage::EncodeAnsi(u"Дата ");
        if (FAfter.size() >= 10)
            return;
        if (!FFound) {
            const qsizetype at = line.indexOf(word);
            if (at < 0)
                return;
            FFound = true;
            FAfter = line.sliced(at + word.size())
                         .first(qMin<qsizetype>(10, line.size() - at - word.size()))
                         .toByteArray();
            return;
        }
        FAfter.append("\r\n");
        FAfter.append(line.first(qMin<qsizetype>(10, line.size())));
    }
    // Whether further lines can change the year.
    bool Complete() const { return FAfter.size() >= 10; }
    QString Year() const {
        if (FAfter.size() < 10)
            return QString();
        return CodePage::DecodeAnsi(QByteArrayView(FAfter).sliced(6, 4));
    }

private:
    bool FFound = false;
    QByteArray FAfter;
};

// The latest year in which month and day ("mm", "dd") do not lie after today.
QString YearNotAfterToday(const QString &mm, const QString &dd) {
    const QDate today = Korimo::Core::Today();
    int year = today.year();
    const QString md = mm + dd;
    if (md > today.toString(QStringLiteral("MMdd")))
        --year;
    if (md == QLatin1String("0229"))
        while (!QDate::isLeapYear(year))
            --year;
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// The fourteen characters yyyymmddhhnn00 picked from "mm/dd hh:nn" with a four-character Year,
// or from "yyyy/mm/dd hh:nn"; false for any other text.
bool PickCallDateTime(QStringView Text, QStringView Year, char16_t (&digits)[14]) {
    char16_t *d = digits;
    const auto copy = [&](qsizetype at, qsizetype n) {
        for (qsizetype k = at; k < at + n; ++k)
            *d++ = Text[k].unicode();
    };
    if (Text.size() == 11 && Year.size() == 4) {
        for (const QChar c : Year)
            *d++ = c.unicode();
        copy(0, 2);
        copy(3, 2);
        copy(6, 2);
        copy(9, 2);
    } else if (Text.size() == 16) {
        copy(0, 4);
        copy(5, 2);
        copy(8, 2);
        copy(11, 2);
        copy(14, 2);
    } else
        return false;
    digits[12] = u'0';
    digits[13] = u'0';
    return true;
}

bool FirstTwelveDigits(const char16_t (&digits)[14]) {
    for (int k = 0; k < 12; ++k)
        if (digits[k] < u'0' || digits[k] > u'9')
            return false;
    return true;
}

// yyyymmddhhnn00 of "mm/dd hh:nn" (the bill year, or the latest one not after today) or of
// "yyyy/mm/dd hh:nn".
QString ParseCallDateTime(QStringView Text, const QString &BillYear) {
    const auto fail = [&Text](const char *guid) {
        return TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                      {Rtl::OutsideText(Text.toString())},
                                      {QString::fromLatin1(guid)});
    };
    QString year;
    if (Text.size() == 11)
        year = BillYear.isEmpty()
                   ? YearNotAfterToday(Text.mid(0, 2).toString(), Text.mid(3, 2).toString())
                   : BillYear;
    else if (Text.size() != 16)
        throw fail("{4B2D8E61-7A0C-4C1F-9E35-2D6A8B0F1C47}");
    char16_t picked[14];
    if (PickCallDateTime(Text, year, picked)) {
        const QString digits(reinterpret_cast<const QChar *>(picked), 14);
        qint64 value = 0;
        if (!FirstTwelveDigits(picked) && !Rtl::TryStrToInt64(digits, value))
            throw fail("{9E0C3A75-1B4D-4F28-A6E3-5C7D9B2E4F10}");
        return digits;
    }
    // A year of another length.
    const QString digits = year + Text.mid(0, 2).toString() + Text.mid(3, 2).toString() +
                           Text.mid(6, 2).toString() + Text.mid(9, 2).toString() +
                           QStringLiteral("00");
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(digits, value))
        throw fail("{9E0C3A75-1B4D-4F28-A6E3-5C7D9B2E4F10}");
    return digits;
}

// The same written into Out, in the room it holds when the picked characters are digits and
// the year is known.
void ParseCallDateTime(QStringView Text, const QString &BillYear, QString &Out) {
    char16_t digits[14];
    if (PickCallDateTime(Text, BillYear, digits) && FirstTwelveDigits(digits))
        Korimo::Types::SetText(Out, QStringView(digits, 14));
    else
        Out = ParseCallDateTime(Text, BillYear);
}

const QString &ServiceToDirection(QStringView Code) {
    return Code.size() == 1 && Code[0] == u'1' ? CC::DIR_OUT : CC::DIR_IN;
}

// Whether word stands in text at p (p within the text).
[[gnu::always_inline]] inline bool HoldsAt(QStringView text, qsizetype p, QStringView word) {
    if (word.size() > text.size() - p)
        return false;
    const char16_t *a = text.utf16() + p, *b = word.utf16();
    for (qsizetype k = 0; k < word.size(); ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Field = QString(), nothing done to a null one.
[[gnu::always_inline]] inline void ClearText(QString &Field) {
    if (!Field.isNull())
        Field = QString();
}

// Group k of the line the groups were found in.
[[gnu::always_inline]] inline QStringView Cell(QStringView line, const TGroups &g, int k) {
    return QStringView(line.utf16() + g.At[k - 1], g.Len[k - 1]);
}

// Which call rows a line of the pre-pass can be, by the start their layouts need.
enum class RowStart { None, Numbered, Plain, Spaced };

RowStart StartOf(QStringView line) {
    static constexpr QStringView plain = u"<tr><td>", spaced = u"<tr> <TD>",
                                 numbered = u"<tr><td align=\"center\">";
    if (HoldsAt(line, 0, plain))
        return RowStart::Plain;
    if (HoldsAt(line, 0, spaced))
        return RowStart::Spaced;
    if (HoldsAt(line, 0, numbered))
        return RowStart::Numbered;
    return RowStart::None;
}

bool IsMoney(const QString &Text, Rtl::Currency &Value) {
    return Rtl::TryStrToCurr(Text, Value);
}

// IsMoney of a cell: whole digits with up to four decimals after the decimal separator "."
// read in place, any other text through the conversion.
bool IsMoney(QStringView Text, Rtl::Currency &Value) {
    const QChar separator = Rtl::FormatSettings().DecimalSeparator;
    if (separator == QLatin1Char('.') && FindChar(Text, u',') < 0 &&
        PlainFields::Money(Text, Value))
        return true;
    // No money without a digit or the separator after the blanks and the sign (a place's
    // name, say).
    qsizetype k = 0;
    while (k < Text.size() && Text[k] == u' ')
        ++k;
    if (k < Text.size() && (Text[k] == u'-' || Text[k] == u'+'))
        ++k;
    if (k == Text.size() || (!RowScan::IsDigit(Text[k]) && Text[k] != separator))
        return false;
    return IsMoney(Text.toString(), Value);
}

// Abonent into the record's room, and AbonentPrep from it.
void SetAbonent(Korimo::Types::TCallRec &Rec, QStringView Cell) {
    if (FindChar(Cell, u'&') >= 0)
        Rec.Abonent = WithoutNbsp(Cell.toString());
    else
        Korimo::Types::SetText(Rec.Abonent, Cell);
    if (Rec.Abonent.size() == 7)
        Rec.AbonentPrep = ExpandSevenDigitNumber(Rec.Abonent);
    else
        Korimo::Types::SetText(Rec.AbonentPrep, QStringView(Rec.Abonent));
}

// A money cell of the charge rows: "," read as ".".
Rtl::Currency ChargeAmount(const QString &Text) {
    return Rtl::StrToCurr(QString(Text).replace(QLatin1Char(','), QLatin1Char('.')));
}

quint32 ScaledInteger(QStringView Text, qint64 Factor) {
    // Up to nine ASCII digits are their number, the product far inside 64 bits.
    if (!Text.isEmpty() && Text.size() <= 9 && Factor >= 0 && Factor <= 1024) {
        qint64 v = 0;
        qsizetype k = 0;
        for (; k < Text.size() && RowScan::IsDigit(Text[k]); ++k)
            v = v * 10 + (Text[k].unicode() - '0');
        if (k == Text.size() && v * Factor <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(v * Factor);
    }
    const QString text = Text.toString();
    const qint64 v = Rtl::StrToInt64(text);
    qint64 product = 0;
    if (__builtin_mul_overflow(v, Factor, &product))
        RowScan::RaiseDuration(text, "{2F81C4D9-6B3A-4E07-8D52-A19E7C0B3F64}");
    return RowScan::DurationInRange(product, text, "{B7D05E3A-9C21-4A6F-8E14-3D2C5B7A0F98}");
}

// The per-phone sums in the order the phones were first met.
class TPhoneSums {
public:
    void Add(const QString &phone, Rtl::Currency amount) {
        auto it = FSums.find(phone);
        if (it == FSums.end()) {
            FOrder.append(phone);
            it = FSums.insert(phone, Rtl::Currency());
        }
        *it += amount;
    }
    const QStringList &Order() const { return FOrder; }
    Rtl::Currency Sum(const QString &phone) const { return FSums.value(phone); }

private:
    QStringList FOrder;
    QHash<QString, Rtl::Currency> FSums;
};

} // namespace

namespace {

struct TLayout {
    QStringView Start;
    bool Numbered; // digits and "</td><td>" before the date
    qsizetype DateLength;
    QStringView AfterDate;
    std::array<QStringView, 6> Cells;
};

const TLayout &LayoutOf(int Layout) {
    static const TLayout layouts[4] = {
        {u"<tr><td align=\"center\">",
         true,
         12,
         u"</td><td>",
         {u"</td><td align=\"center\">", u"</td><td align=\"center\">",
          u"</td><td align=\"right\">", u"</td><td align=\"center\">", u"</td><td align=\"right\">",
          u"</td></tr>"}},
        {u"<tr><td>",
         false,
         11,
         u"</td><td>",
         {u"</td><td>", u"</td><td>", u"</td><td>", u"</td><td>", u"</td><td>", u"</td></tr>"}},
        {u"<tr> <TD>",
         false,
         11,
         u"</TD> <TD>",
         {u"</TD> <TD>", u"</TD> <TD>", u"</TD> <TD>", u"</TD> <TD>", u"</TD> <TD>",
          u"</TD></TR>"}},
        {u"<tr><td>",
         false,
         16,
         u"</td><td>",
         {u"</td><td>", u"</td><td>", u"</td><td>", u"</td><td>", u"</td><td>", u"</td></tr>"}},
    };
    return layouts[Layout];
}

// "dd/dd  dd:dd" (12), "dd/dd dd:dd" (11) or "dddd/dd/dd dd:dd" (16) at p.
bool DateAt(const TLayout &l, QStringView Line, qsizetype p) {
    if (p + l.DateLength > Line.size())
        return false;
    if (l.DateLength == 16) {
        if (!Digits(Line, p, 4) || Line[p + 4] != QLatin1Char('/'))
            return false;
        p += 5;
    }
    const qsizetype t = p + (l.DateLength == 12 ? 7 : 6);
    return Digits(Line, p, 2) && Line[p + 2] == QLatin1Char('/') && Digits(Line, p + 3, 2) &&
           Line[p + 5] == QLatin1Char(' ') &&
           (l.DateLength != 12 || Line[p + 6] == QLatin1Char(' ')) && Digits(Line, t, 2) &&
           Line[t + 2] == QLatin1Char(':') && Digits(Line, t + 3, 2);
}

// Whether the N - 1 characters of w stand at p (N - 1 of them readable there): as few loads
// and as few branches as the length allows.
template <std::size_t N>
[[gnu::always_inline]] inline bool HoldsAtOnce(const char16_t *p, const char16_t (&w)[N]) {
    constexpr std::size_t n = N - 1;
#ifdef __SSE2__
    if constexpr (n >= 8) {
        const auto differs = [p, &w](std::size_t at) {
            return _mm_movemask_epi8(_mm_cmpeq_epi16(
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + at)))) != 0xFFFF;
        };
        bool other = false;
        for (std::size_t at = 0; at + 8 < n; at += 8)
            other |= differs(at);
        return !(other | differs(n - 8)); // the last eight, over the ones before if need be
    }
#endif
    bool same = true;
    for (std::size_t k = 0; k < n; ++k)
        same &= p[k] == w[k];
    return same;
}

// Where the first "<" stands in p .. p + n from `from`, -1 when nowhere: sixteen characters at
// once, so that a cell of fewer is passed without a loop.
[[gnu::always_inline]] inline qsizetype NextLt(const char16_t *p, qsizetype n, qsizetype from) {
    qsizetype k = from;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16(short(u'<'));
    for (; k + 16 <= n; k += 16) {
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_packs_epi16(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k)), lt),
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k + 8)), lt))));
        if (m != 0)
            return k + __builtin_ctz(m);
    }
#endif
    for (; k < n; ++k)
        if (p[k] == u'<')
            return k;
    return -1;
}

// Where end (its first character "<") first stands in p .. p + n from `from`, -1 when
// nowhere.
template <std::size_t N>
[[gnu::always_inline]] inline qsizetype CellEndAt(const char16_t *p, qsizetype n, qsizetype from,
                                                  const char16_t (&end)[N]) {
    for (qsizetype k = NextLt(p, n, from); k >= 0; k = NextLt(p, n, k + 1)) {
        if (k + qsizetype(N - 1) > n)
            return -1;
        if (HoldsAtOnce(p + k, end))
            return k;
    }
    return -1;
}

// The four call rows with their texts known to the compiler.
struct TNumberedRow {
    static constexpr char16_t Start[] = u"<tr><td align=\"center\">";
    static constexpr char16_t AfterDate[] = u"</td><td>";
    static constexpr char16_t Center[] = u"</td><td align=\"center\">";
    static constexpr char16_t Right[] = u"</td><td align=\"right\">";
    static constexpr char16_t Last[] = u"</td></tr>";
};
struct TPlainRow {
    static constexpr char16_t Start[] = u"<tr><td>";
    static constexpr char16_t Cell[] = u"</td><td>";
    static constexpr char16_t Last[] = u"</td></tr>";
};
struct TSpacedRow {
    static constexpr char16_t Start[] = u"<tr> <TD>";
    static constexpr char16_t Cell[] = u"</TD> <TD>";
    static constexpr char16_t Last[] = u"</TD></TR>";
};

} // namespace

bool FindCallRow(int Layout, QStringView Line, TGroups &Groups, bool AtStart) {
    const TLayout &l = LayoutOf(Layout);
    const qsizetype first = AtStart ? (HoldsAt(Line, 0, l.Start) ? 0 : -1) : Line.indexOf(l.Start);
    for (qsizetype s = first; s >= 0; s = AtStart ? -1 : Line.indexOf(l.Start, s + 1)) {
        qsizetype p = s + l.Start.size();
        if (l.Numbered) {
            const qsizetype d = p;
            while (p < Line.size() && RowScan::IsDigit(Line[p]))
                ++p;
            if (p == d || !HoldsAt(Line, p, u"</td><td>"))
                continue;
            p += 9;
        }
        if (!DateAt(l, Line, p) || !HoldsAt(Line, p + l.DateLength, l.AfterDate))
            continue;
        Groups.Set(1, p, l.DateLength);
        qsizetype from = p + l.DateLength + l.AfterDate.size();
        // Every later part is a literal after ".*?": no later start can match where this
        // one fails.
        for (int k = 0; k < 6; ++k) {
            const qsizetype end = FindText(Line, l.Cells[std::size_t(k)], from);
            if (end < 0)
                return false;
            Groups.Set(k + 2, from, end - from);
            from = end + l.Cells[std::size_t(k)].size();
        }
        return true;
    }
    return false;
}

namespace {

bool DigitAt(const char16_t *p, qsizetype k) {
    return unsigned(p[k]) - unsigned(u'0') < 10;
}

// DateAt of the layout whose date has Length characters, its characters tested without a
// branch each; p + Length within the line.
template <qsizetype Length> [[gnu::always_inline]] inline bool DateOf(const char16_t *p) {
    if constexpr (Length == 16) {
        const bool year =
            DigitAt(p, 0) & DigitAt(p, 1) & DigitAt(p, 2) & DigitAt(p, 3) & (p[4] == u'/');
        return year & DateOf<11>(p + 5);
    } else {
        constexpr qsizetype t = Length == 12 ? 7 : 6;
        bool ok = DigitAt(p, 0) & DigitAt(p, 1) & (p[2] == u'/') & DigitAt(p, 3) & DigitAt(p, 4) &
                  (p[5] == u' ') & DigitAt(p, t) & DigitAt(p, t + 1) & (p[t + 2] == u':') &
                  DigitAt(p, t + 3) & DigitAt(p, t + 4);
        if constexpr (Length == 12)
            ok &= p[6] == u' ';
        return ok;
    }
}

// The group from `from` up to end (whose first character is "<"), `from` then after end.
template <std::size_t N>
[[gnu::always_inline]] inline bool CellAt(const char16_t *p, qsizetype n, qsizetype &from,
                                          TGroups &Groups, int group, const char16_t (&end)[N]) {
    const qsizetype at = CellEndAt(p, n, from, end);
    if (at < 0)
        return false;
    Groups.Set(group, from, at - from);
    from = at + qsizetype(N - 1);
    return true;
}

// FindCallRowAtStart of one layout: its start, the row number for the numbered row, the
// date of DateLength characters with the text after it, then groups 2 to 7, each up to
// its end.
template <bool Numbered, qsizetype DateLength, std::size_t N0, std::size_t NA, std::size_t N1,
          std::size_t N2, std::size_t N3, std::size_t N4, std::size_t N5, std::size_t N6>
bool RowAt(QStringView Line, TGroups &Groups, const char16_t (&start)[N0],
           const char16_t (&afterDate)[NA], const char16_t (&e1)[N1], const char16_t (&e2)[N2],
           const char16_t (&e3)[N3], const char16_t (&e4)[N4], const char16_t (&e5)[N5],
           const char16_t (&e6)[N6]) {
    const char16_t *p = Line.utf16();
    const qsizetype n = Line.size();
    qsizetype from = qsizetype(N0 - 1);
    if (n < from || !HoldsAtOnce(p, start))
        return false;
    if constexpr (Numbered) {
        const qsizetype d = from;
        while (from < n && DigitAt(p, from))
            ++from;
        if (from == d || from + 9 > n || !HoldsAtOnce(p + from, u"</td><td>"))
            return false;
        from += 9;
    }
    if (from + DateLength + qsizetype(NA - 1) > n || !DateOf<DateLength>(p + from) ||
        !HoldsAtOnce(p + from + DateLength, afterDate))
        return false;
    Groups.Set(1, from, DateLength);
    from += DateLength + qsizetype(NA - 1);
    return CellAt(p, n, from, Groups, 2, e1) && CellAt(p, n, from, Groups, 3, e2) &&
           CellAt(p, n, from, Groups, 4, e3) && CellAt(p, n, from, Groups, 5, e4) &&
           CellAt(p, n, from, Groups, 6, e5) && CellAt(p, n, from, Groups, 7, e6);
}

} // namespace

bool FindCallRowAtStart(int Layout, QStringView Line, TGroups &Groups) {
    switch (Layout) {
    case 0: {
        using R = TNumberedRow;
        return RowAt<true, 12>(Line, Groups, R::Start, R::AfterDate, R::Center, R::Center, R::Right,
                               R::Center, R::Right, R::Last);
    }
    case 1:
    case 3: {
        using R = TPlainRow;
        return Layout == 1 ? RowAt<false, 11>(Line, Groups, R::Start, R::Cell, R::Cell, R::Cell,
                                              R::Cell, R::Cell, R::Cell, R::Last)
                           : RowAt<false, 16>(Line, Groups, R::Start, R::Cell, R::Cell, R::Cell,
                                              R::Cell, R::Cell, R::Cell, R::Last);
    }
    case 2: {
        using R = TSpacedRow;
        return RowAt<false, 11>(Line, Groups, R::Start, R::Cell, R::Cell, R::Cell, R::Cell, R::Cell,
                                R::Cell, R::Last);
    }
    }
    return false;
}

QString ServiceToServicePrep(const QString &Letter) {
    const QString l = CommonMethods::Trim(Letter).toUpper();
    if (l.isEmpty())
        return CC::SP_CALL;
    if (l == QLatin1String("S") || l == QLatin1String("M"))
        return CC::SP_SMS;
    return CC::SP_INTERNET;
}

QString ServiceToServiceText(const QString &Letter) {
    const QString l = CommonMethods::Trim(Letter);
    if (l.isEmpty())
        return QStringLiteral("Телеф.");
    if (l == QLatin1String("S"))
        return QStringLiteral("SMS");
    if (l == QLatin1String("M"))
        return QStringLiteral("MMS");
    if (l == QLatin1String("G"))
        return QStringLiteral("GPRS");
    return l;
}

bool OneLetter(QStringView Letter) {
    return Letter.isEmpty() || (Letter.size() == 1 && Letter[0].unicode() < 0x80);
}

void SetServiceOfLetter(QStringView Letter, Korimo::Types::TCallRec &Rec) {
    const char16_t c = Letter.isEmpty() ? u' ' : Letter[0].unicode();
    if (c <= 0x20) { // trimmed away
        Rec.ServicePrep = CC::SP_CALL;
        Rec.Service = QStringLiteral("Телеф.");
        return;
    }
    const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    Rec.ServicePrep = upper == u'S' || upper == u'M' ? CC::SP_SMS : CC::SP_INTERNET;
    switch (c) {
    case u'S':
        Rec.Service = QStringLiteral("SMS");
        break;
    case u'M':
        Rec.Service = QStringLiteral("MMS");
        break;
    case u'G':
        Rec.Service = QStringLiteral("GPRS");
        break;
    default:
        Rec.Service = QString(QChar(c));
    }
}

QStringList ScannedLines(const QList<QByteArray> &Lines, Platform::TextEncoding Encoding,
                         bool Prepared) {
    QStringList out;
    if (Prepared) {
        TLineSplitter lines;
        QByteArray prepared;
        const auto onLine = [&out](QByteArrayView line) {
            QString text;
            DecodeLine(line, Platform::TextEncoding::Windows1251, text);
            out << text;
            return true;
        };
        for (const QByteArray &raw : Lines) {
            PrepareLine(raw, Encoding, prepared);
            lines.Append(prepared, onLine);
        }
        lines.Finish(onLine);
        return out;
    }
    TCutLines lines;
    const auto onLine = [&out](QStringView line) {
        out << line.toString();
        return true;
    };
    for (const QByteArray &raw : Lines)
        lines.Line(raw, Encoding, onLine);
    lines.Finish(onLine);
    return out;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: С.Петербург (вариант 1)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    std::unique_ptr<Korimo::Types::IClientTableWriter> customer;
    TPhoneSums sums;
    try {
        // The pre-pass puts every table row and phone heading on a line of its own. It runs
        // twice over the file, so that the page is never held whole: first for the count of
        // its lines, the bill year and line 1, then for the scan. Once the year and line 1
        // are known, the first run only counts the line breaks it would put in.
        TTextLines text;
        text.LoadFromFile(FileName, false);
        QByteArray prepared;
        qsizetype count = 0;
        TBillYearFinder year;
        QString lineOne; // for the phone of numbered rows before any heading
        {
            const QString caption = QStringLiteral("Предобработка");
            std::unique_ptr<Korimo::Classes::Common::IProgress> progress =
                Korimo::Classes::Common::BeginProgress(
                    caption, caption, nullptr, QStringLiteral("Остановить формирование отчета?"));
            progress->Progress(0, int(text.Count()), caption);
            QElapsedTimer shown;
            shown.start();
            const auto show = [&] {
                if (shown.elapsed() >= 40) {
                    progress->Progress(int(text.Index()), int(text.Count()), caption);
                    shown.restart();
                }
            };
            const auto onLine = [&](QByteArrayView line) {
                if (count == 1)
                    lineOne = CodePage::DecodeAnsi(line);
                year.Line(line);
                ++count;
                if ((count & 255) == 0)
                    show();
                return true;
            };
            bool counting = false;
            const bool ansi = text.Encoding() == Platform::TextEncoding::Windows1251;
            TLineSplitter lines;
            QByteArrayView raw;
            while (text.Next(raw)) {
                if (counting && ansi) {
                    // A line trimmed away, or of bytes without references.
                    qsizetype k = 0;
                    while (k < raw.size() && static_cast<unsigned char>(raw[k]) <= 0x20)
                        ++k;
                    if (k == raw.size())
                        continue;
                    const qsizetype breaks = InsertedBreaks(raw.sliced(k));
                    if (breaks < 0) {
                        PrepareLine(raw, text.Encoding(), prepared);
                        lines.Append(prepared, onLine);
                        continue;
                    }
                    const qsizetype before = count;
                    count += lines.PassPlain(breaks);
                    if ((before >> 8) != (count >> 8))
                        show();
                    continue;
                }
                PrepareLine(raw, text.Encoding(), prepared);
                lines.Append(prepared, onLine);
                counting = count >= 2 && year.Complete();
            }
            lines.Finish(onLine);
            progress->End();
        }
        const QString billYear = year.Year();

        Platform::TRegExpr chargeRows[3] = {
            Platform::TRegExpr(QStringLiteral(
                "<tr><td>(\\d+?)</td><td>(.*?)</td><td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)"
                "</td><td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)"
                "</td></tr>")),
            Platform::TRegExpr(QStringLiteral(
                "<tr> <TD>(\\d+?)</TD> <TD>(.*?)</TD> <TD>([\\d|\\.\\,]*?)</TD> "
                "<TD>([\\d|\\.\\,]*?)</TD> <TD>([\\d|\\.\\,]*?)</TD> <TD>([\\d|\\.\\,]*?)</TD> "
                "<TD>([\\d|\\.\\,]*?)</TD></TR>")),
            Platform::TRegExpr(QStringLiteral(
                "<tr><td>(\\d+?)</td><td>(.*?)</td><td>([\\d|\\,]*?)</td><td>([\\d|\\,]*?)</td>"
                "<td>([\\d|\\,]*?)</td><td>([\\d|\\,]*?)</td><td>([\\d|\\,]*?)</td></tr>")),
        };
        Platform::TRegExpr totalRow(QStringLiteral(
            "<tr><td>(\\d{10})</td><td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)</td>"
            "<td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)</td>"
            "<td>([\\d|\\.\\,]*?)</td><td>([\\d|\\.\\,]*?)</td></tr>"));
        std::unique_ptr<Platform::TRegExpr> phoneFallback;
        std::unique_ptr<Platform::TRegExpr> amountToPay;
        const bool client213 = TSettings::Current().ClientNumber == 213;
        const QString phoneHeading = QStringLiteral("Телефон ");
        const QString toPay = QStringLiteral("Начислено всего");

        QString phone;
        bool charges = false;
        Korimo::Types::TCallRec &rec = CallRec();
        TGroups g;

        // After the pre-pass every "<tr>" and "Телефон" begins a line, and no line holds a
        // second one: what the row expressions and the heading need is at its start.
        // "<tr><td>", ten digits and "</td><td>" begin a total row.
        const auto mayBeTotal = [](QStringView line, RowStart start) {
            return start == RowStart::Plain && Digits(line, 8, 10) &&
                   line.sliced(18).startsWith(u"</td><td>");
        };
        const QStringMatcher chargesNeeds(ChargesHeading);

        i = 0;
        QString copy; // the line being scanned as a text of its own, for the expressions
        const auto scan = [&](QStringView line) {
            if (i >= count || !IsProcessing())
                return false;
            bool copied = false;
            const auto whole = [&]() -> const QString & {
                if (!copied)
                    SetText(copy, line);
                copied = true;
                return copy;
            };

            // 1. The amount to pay of client 213.
            if (client213 && line.contains(toPay)) {
                if (!amountToPay)
                    amountToPay = std::make_unique<Platform::TRegExpr>(
                        QStringLiteral("всего.*?>([\\d|\\.]+?)<"));
                if (amountToPay->Exec(whole())) {
                    const Rtl::Currency amount =
                        CommonMethods::MyStrToCurrDef(amountToPay->Match(1), Rtl::Currency());
                    if (!customer) {
                        if (!ClientTables())
                            throw TxException(
                                QStringLiteral("Модуль соединений с базами данных не создан"),
                                {QStringLiteral("{6C3F1A8E-2D47-4B95-8E0A-7F1B3C5D9E26}")});
                        customer =
                            ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_213);
                    }
                    customer->StoreCustomerField(QStringLiteral("К оплате"), amount.ToString());
                }
            }
            // 2. A phone heading.
            if (HoldsAt(line, 0, phoneHeading)) {
                // The number ends at the next blank, or at the line's end when none follows.
                phone = CommonMethods::GetStringParam(whole() + QLatin1Char(' '), phoneHeading,
                                                      QStringLiteral(" "))
                            .trimmed()
                            .right(10);
                phone = ExpandSevenDigitNumber(phone);
            }
            static constexpr QStringView rowTag = u"<tr>";
            const bool row = HoldsAt(line, 0, rowTag);
            // The layouts whose start the row has: the numbered row, rows 2 and 4, or row 3
            // (no row starts two of them).
            const RowStart start = row ? StartOf(line) : RowStart::None;
            // 3. The numbered call row.
            if (start == RowStart::Numbered && FindCallRowAtStart(0, line, g)) {
                if (phone.isEmpty()) {
                    if (!phoneFallback)
                        phoneFallback = std::make_unique<Platform::TRegExpr>(
                            QStringLiteral("Телефон<b>(\\d+)</b>"));
                    if (phoneFallback->Exec(lineOne))
                        phone = phoneFallback->Match(1);
                }
                // The texts set for every call keep their room from call to call.
                // The other texts, null from call to call, are only looked at.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                             &TCallRec::ServicePrep, &TCallRec::CallType, &TCallRec::SubService,
                             &TCallRec::ZonePC, &TCallRec::ZoneVTK, &TCallRec::local_MG_roum>();
                for (QString *t : {&rec.CallType, &rec.SubService, &rec.ZonePC, &rec.ZoneVTK,
                                   &rec.local_MG_roum})
                    ClearText(*t);
                SetText(rec.PhoneNum, QStringView(phone).left(10));
                // The date without one of its two blanks.
                const QStringView date = Cell(line, g, 1);
                char16_t when[11];
                std::copy(date.utf16(), date.utf16() + 5, when);
                std::copy(date.utf16() + 6, date.utf16() + 12, when + 5);
                ParseCallDateTime(QStringView(when, 11), billYear, rec.CallDateTime);
                SetAbonent(rec, Cell(line, g, 2));
                rec.Direction = ServiceToDirection(Cell(line, g, 4));
                const QStringView letter = Cell(line, g, 3);
                if (OneLetter(letter))
                    SetServiceOfLetter(letter, rec); // "&nbsp;" cannot be in it
                else {
                    const QString l = WithoutNbsp(letter.toString());
                    rec.ServicePrep = ServiceToServicePrep(l);
                    rec.Service = ServiceToServiceText(l);
                }
                rec.Duration = ScaledInteger(Cell(line, g, 5), 1);
                rec.Cost = PlainFields::Cost(Cell(line, g, 7));
                LoadCallBack(&rec, LinePercent(i, count));
                ++i;
                return true;
            }
            // 4. Call rows 2 to 4.
            const bool call = start == RowStart::Plain
                                  ? FindCallRowAtStart(1, line, g) || FindCallRowAtStart(3, line, g)
                              : start == RowStart::Spaced ? FindCallRowAtStart(2, line, g)
                                                          : false;
            if (call) {
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                             &TCallRec::ServicePrep, &TCallRec::local_MG_roum, &TCallRec::CallType,
                             &TCallRec::SubService, &TCallRec::ZonePC, &TCallRec::ZoneVTK>();
                for (QString *t : {&rec.CallType, &rec.SubService, &rec.ZonePC, &rec.ZoneVTK})
                    ClearText(*t);
                SetText(rec.PhoneNum, QStringView(phone).left(10));
                ParseCallDateTime(Cell(line, g, 1), billYear, rec.CallDateTime);
                {
                    // Written as it stands, "&nbsp;" too.
                    const QStringView abonent = Cell(line, g, 2);
                    SetText(rec.Abonent, abonent);
                    if (abonent.size() == 7)
                        rec.AbonentPrep = ExpandSevenDigitNumber(rec.Abonent);
                    else
                        SetText(rec.AbonentPrep, abonent);
                }
                rec.Direction = ServiceToDirection(Cell(line, g, 4));
                const QStringView letter = Cell(line, g, 3);
                if (OneLetter(letter))
                    SetServiceOfLetter(letter, rec);
                else {
                    const QString l = letter.toString();
                    rec.ServicePrep = ServiceToServicePrep(l);
                    rec.Service = ServiceToServiceText(l);
                }
                const QStringView last = Cell(line, g, 7);
                Rtl::Currency cost;
                if (IsMoney(last, cost)) {
                    rec.Cost = cost;
                    rec.local_MG_roum = CC::ZONE_LOCAL;
                } else {
                    // A call in roaming: the last cell holds the place.
                    rec.local_MG_roum = CC::ZONE_ROUM;
                    const QStringView before = Cell(line, g, 6);
                    if (!IsMoney(before, rec.Cost))
                        rec.Cost = Rtl::StrToCurr(before.toString());
                    rec.ZonePC = last.toString();
                }
                rec.Duration =
                    ScaledInteger(Cell(line, g, 5), rec.ServicePrep == CC::SP_INTERNET ? 1024 : 1);
                LoadCallBack(&rec, LinePercent(i, count));
            }
            // 5. The charges section.
            if (!charges && chargesNeeds.indexIn(line) >= 0)
                charges = true;
            // A total row is never a charge row, though charge row 1 also matches it.
            const bool total = mayBeTotal(line, start) && totalRow.Exec(whole());
            // 6. Charge rows.
            if (row && !call && !total && charges) {
                for (Platform::TRegExpr &re : chargeRows) {
                    if (!re.Exec(whole()))
                        continue;
                    phone = ExpandSevenDigitNumber(re.Match(1)).left(10);
                    SetLoadPercent(LinePercent(i, count));
                    const QString codes[4] = {CC::SP_ABON_PLATA, CC::SP_OTHER_PLATA,
                                              CC::SP_OTHER_PLATA, CC::SP_OTHER_PLATA};
                    Rtl::Currency sum;
                    for (int k = 0; k < 4; ++k) {
                        const Rtl::Currency amount = ChargeAmount(re.Match(3 + k));
                        LoadPlataRecord(phone, codes[k], QString(), amount, LoadPercent());
                        sum += amount;
                    }
                    sums.Add(phone, sum);
                    break;
                }
            }
            // 7. The total row (either decimal separator).
            if (total)
                sums.Add(totalRow.Match(1), CommonMethods::MyStrToCurr(totalRow.Match(8)));
            ++i;
            return true;
        };
        {
            text.Rewind();
            TCutLines lines;
            QByteArrayView raw;
            bool goOn = true;
            while (goOn && text.Next(raw))
                goOn = lines.Line(raw, text.Encoding(), scan);
            if (goOn)
                lines.Finish(scan);
        }
        // The totals, also after a stop.
        for (const QString &p : sums.Order())
            LoadPlataRecord(p, CC::SP_TOTAL_PLATA, QString(), sums.Sum(p), 100);
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Piter_HTML_var_1
