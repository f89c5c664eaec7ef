#include "readers/tele2/onephone_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/utf16text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Korimo::Loaders::Tele2::OnePhone_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
namespace CC = Korimo::CommonConst;

const QString TLoader::OwnNumberExpression = QStringLiteral("Номер:.*?\\+7(\\d{10})");
const QString TLoader::TableMarker = QStringLiteral("Вызовы  за период");
// The cost cell admits a decimal comma too: a row "2,40" must not run on into the next row.
const QString TLoader::CallRowExpression =
    QStringLiteral("<tr.*?") + QStringLiteral("<td>([\\d|\\.|:| ]*?)</td>") +
    QStringLiteral("<td>(.*?)</td>") + QStringLiteral("<td>(.*?)</td>") +
    QStringLiteral("<td>([\\d|\\.|:]*?)</td>") + QStringLiteral("<td>([\\d|\\.|,]*?)</td>") +
    QStringLiteral("</tr>");

namespace {

bool IsDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "dd.mm.yyyy hh:mm:ss" -> "yyyymmddhhmmss", written into Out's room.
void CutCallDateTime(QStringView s, QString &Out) {
    if (s.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(s)},
                                     {QStringLiteral("{C3A7E18F-52D4-4B6A-9F01-8E6D2B4C7A35}")});
    Out.resize(14);
    QChar *d = Out.data();
    constexpr int from[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    bool digits = true;
    for (int i = 0; i < 14; ++i) {
        d[i] = s[from[i]];
        digits = digits && IsAsciiDigit(d[i]);
    }
    if (!digits)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(s)},
                                     {QStringLiteral("{94B2D6E0-3F1A-47C8-A5B9-1D7E0C8F2A63}")});
}

// Minutes and seconds, or hours, minutes and seconds: each part whole digits.
quint32 DurationOf(QStringView s) {
    qint64 total = 0;
    int parts = 0;
    bool ok = true;
    for (qsizetype at = 0; ok; ++parts) {
        qsizetype colon = FindChar(s, u':', at);
        const qsizetype end = colon < 0 ? s.size() : colon;
        const QStringView part = s.sliced(at, end - at);
        ok = parts < 3 && IsDigits(part) && part.size() <= 10;
        if (ok) {
            total = total * 60 + part.toLongLong();
            ok = total <= qint64(0xFFFFFFFFu);
        }
        if (colon < 0) {
            ++parts;
            break;
        }
        at = colon + 1;
    }
    if (!ok || parts < 2)
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(s)}, {QStringLiteral("{6E3F9A21-B8C5-4D70-83E4-F52A1D6B09C8}")});
    return quint32(total);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Теле2 (один номер)"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::ParseCallDateTime(const QString &s) {
    QString result;
    CutCallDateTime(s, result);
    return result;
}

quint32 TLoader::ParseDuration(const QString &s) {
    return DurationOf(s);
}

QString TLoader::ServiceToDirection(const QString &s) {
    return DirectionOfLowered(s.toLower());
}

QString TLoader::ServiceToServicePrep(const QString &s) {
    return PrepOfLowered(s.toLower());
}

QString TLoader::DirectionOfLowered(const QString &Lower) {
    return Lower.startsWith(QStringLiteral("входящий")) ? CC::DIR_IN : CC::DIR_OUT;
}

QString TLoader::PrepOfLowered(const QString &Lower) {
    return Lower.contains(QStringLiteral("п.адр.")) ? CC::SP_OTHER : CC::SP_CALL;
}

// ---- Loading -------------------------------------------------------------------------------

namespace {

using Korimo::Types::TCallRec;

// The page is read in chunks of this many units; a row search never looks further than
// RowSpan units from where it starts, so a chunk always holds it whole.
constexpr qsizetype Chunk = qsizetype(1) << 18;
constexpr qsizetype RowSpan = qsizetype(1) << 14;
// Units a scan chunk carries over from the one before: longer than any word searched for.
constexpr qsizetype Overlap = 32;

[[noreturn]] void ThrowCannotRead(const QString &FileName, const QFile &file) {
    throw Rtl::EFOpenError(
        QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
}

[[noreturn]] void ThrowShorter(const QString &FileName) {
    throw Rtl::EInOutError(
        QStringLiteral("Cannot read file \"%1\". The file became shorter while it was read")
            .arg(FileName));
}

// Index of the first NUL unit of d[0..n), or -1.
qsizetype FirstNul(const char16_t *d, qsizetype n) {
    return FindChar(QStringView(d, n), u'\0');
}

// The page as the text the expressions run over (UTF-16 LE units up to the end or the first
// NUL, a leading byte-order mark dropped, an odd last byte ignored), read chunk by chunk into
// one buffer instead of held whole.
class TPage {
public:
    explicit TPage(const QString &FileName) : FFileName(FileName), FFile(FileName) {
        if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, FFile.errorString()));
        FBuffer.resize(std::size_t(Chunk + Overlap));
    }

    // Reads the file once: the text's length, the own number (group 1 of the first match of
    // the own-number expression, empty when none) and where the table marker first stands
    // (-1 when nowhere).
    void Scan(QString &OwnNumber, qint64 &Marker);

    qint64 Length() const { return FLength; }

    // The text from From on as far as the buffer holds it (at least RowSpan units, or up to
    // the end).
    QStringView Hold(qint64 From);

private:
    // Reads up to want units at the raw unit position at into to; the count read.
    qsizetype ReadUnits(qint64 at, char16_t *to, qsizetype want);

    QString FFileName;
    QFile FFile;
    std::vector<char16_t> FBuffer;
    qint64 FStart = 0;   // raw units before the text: 1 after a byte-order mark
    qint64 FLength = 0;  // units of text
    qint64 FHeldAt = 0;  // text index of FBuffer[0]
    qsizetype FHeld = 0; // units held
    qint64 FRawPos = -1; // the file's raw unit position, -1 when unknown
};

qsizetype TPage::ReadUnits(qint64 at, char16_t *to, qsizetype want) {
    if (FRawPos != at && !FFile.seek(at * 2))
        ThrowCannotRead(FFileName, FFile);
    FRawPos = -1;
    char *bytes = reinterpret_cast<char *>(to);
    qint64 got = 0;
    while (got < qint64(want) * 2) {
        const qint64 n = FFile.read(bytes + got, qint64(want) * 2 - got);
        if (n < 0)
            ThrowCannotRead(FFileName, FFile);
        if (n == 0)
            break;
        got += n;
    }
    const qsizetype units = qsizetype(got / 2);
    if (got % 2 == 0)
        FRawPos = at + units;
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (qsizetype i = 0; i < units; ++i)
        to[i] = qFromLittleEndian(to[i]);
#endif
    return units;
}

void TPage::Scan(QString &OwnNumber, qint64 &Marker) {
    static const QString number = QStringLiteral("Номер:");
    const QStringView marker(TLoader::TableMarker);
    const qint64 units = FFile.size() / 2;
    char16_t *buf = FBuffer.data();
    // Raw unit positions: the buffer holds [base, base + held); searches go on from the
    // positions below, which the carried units always reach back to.
    qint64 base = 0, end = -1;
    qsizetype held = 0;
    qint64 numberFrom = 0, plusFrom = -1, markerFrom = 0;
    qint64 own = -1, mark = -1;
    FStart = 0;
    while (end < 0) {
        const qint64 at = base + held;
        const qsizetype want = qsizetype(std::min<qint64>(Chunk, units - at));
        const qsizetype got = want > 0 ? ReadUnits(at, buf + held, want) : 0;
        if (at == 0 && got > 0 && buf[0] == 0xFEFF)
            FStart = 1;
        const qsizetype nul = FirstNul(buf + held, got);
        if (nul >= 0)
            end = at + nul;
        else if (got < want || at + got >= units) // the end, or a file that shrank
            end = at + got;
        const qint64 valid = nul >= 0 ? end : at + got; // raw units to search, from base
        const bool last = end >= 0;
        const QStringView v(buf, qsizetype(valid - base));
        // The first "Номер:", then the first "+7" with ten digits after it.
        if (own < 0 && plusFrom < 0) {
            const qsizetype p = FindText(v, number, qsizetype(numberFrom - base));
            if (p >= 0)
                plusFrom = base + p + number.size();
            else
                numberFrom = std::max(numberFrom, valid - (number.size() - 1));
        }
        while (own < 0 && plusFrom >= 0) {
            const qsizetype p = FindText(v, u"+7", qsizetype(plusFrom - base));
            if (p < 0) {
                plusFrom = std::max(plusFrom, valid - 1);
                break;
            }
            if (p + 12 > v.size()) { // the digits lie beyond what is read
                plusFrom = base + p;
                break;
            }
            qsizetype k = p + 2;
            while (k < p + 12 && IsAsciiDigit(v[k]))
                ++k;
            if (k == p + 12)
                own = base + p + 2;
            else
                plusFrom = base + p + 1;
        }
        if (own >= 0 && OwnNumber.isNull())
            OwnNumber = v.mid(qsizetype(own - base), 10).toString();
        if (mark < 0) {
            const qsizetype p = FindText(v, marker, qsizetype(markerFrom - base));
            if (p >= 0)
                mark = base + p;
            else
                markerFrom = std::max(markerFrom, valid - (marker.size() - 1));
        }
        if (last)
            break;
        // The last units are carried over, so that a word across the chunks is found.
        const qsizetype keep = qsizetype(std::min<qint64>(Overlap, valid - base));
        std::memmove(buf, buf + (valid - base) - keep, std::size_t(keep) * sizeof(char16_t));
        base = valid - keep;
        held = keep;
    }
    FLength = std::max<qint64>(0, end - FStart);
    Marker = mark >= 0 ? mark - FStart : -1;
    FHeldAt = 0;
    FHeld = 0;
}

QStringView TPage::Hold(qint64 From) {
    const qint64 need = std::min<qint64>(From + RowSpan, FLength);
    if (From < FHeldAt || need > FHeldAt + FHeld) {
        char16_t *buf = FBuffer.data();
        qsizetype keep = 0;
        if (From >= FHeldAt && From < FHeldAt + FHeld) {
            keep = qsizetype(FHeldAt + FHeld - From);
            std::memmove(buf, buf + (From - FHeldAt), std::size_t(keep) * sizeof(char16_t));
        }
        const qsizetype want = qsizetype(std::min<qint64>(Chunk, FLength - From) - keep);
        if (want > 0 && ReadUnits(FStart + From + keep, buf + keep, want) < want)
            ThrowShorter(FFileName);
        FHeldAt = From;
        FHeld = keep + std::max<qsizetype>(want, 0);
    }
    return QStringView(FBuffer.data() + (From - FHeldAt), qsizetype(FHeldAt + FHeld - From));
}

// One call row: where its match begins and ends (indices of the text) and its five groups.
struct TRowMatch {
    qint64 Start = 0;
    qint64 End = 0;
    std::array<QStringView, 5> Cells;
};

enum class TRowFind { Found, None, Engine };

bool InDateCell(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'|' || c == u'.' || c == u':' || c == u' ';
}
bool InDurationCell(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'|' || c == u'.' || c == u':';
}
bool InCostCell(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'|' || c == u'.' || c == u',';
}

template <typename In> qsizetype RunEnd(QStringView t, qsizetype i, In in) {
    while (i < t.size() && in(t[i].unicode()))
        ++i;
    return i;
}

bool At(QStringView t, qsizetype i, QStringView word) {
    return i + word.size() <= t.size() && SameChars(t.utf16() + i, word.utf16(), word.size());
}

// The row the row expression finds first in Text (which starts at the text index Base and
// runs to the end of what is held; Whole: up to the end of the text), found along the
// expression's first choices: the first "<tr", the first "<td>" after it, each lazy cell up to
// the first "</td><td>" after it. Engine when that way does not lead to a match, or leads
// further than RowSpan: the expression then decides, as it would have.
TRowFind FindRow(QStringView Text, qint64 Base, bool Whole, TRowMatch &Row) {
    static constexpr QStringView cellBreak = u"</td><td>";
    static constexpr QStringView rowEnd = u"</td></tr>";
    const qsizetype tr = FindText(Text, u"<tr");
    if (tr < 0)
        return Whole ? TRowFind::None : TRowFind::Engine;
    const QStringView t = Text.first(std::min(Text.size(), RowSpan));
    const qsizetype td = FindText(t, u"<td>", tr + 3);
    if (td < 0)
        return TRowFind::Engine;
    const qsizetype s1 = td + 4, e1 = RunEnd(t, s1, InDateCell);
    if (!At(t, e1, cellBreak))
        return TRowFind::Engine;
    const qsizetype s2 = e1 + cellBreak.size(), e2 = FindText(t, cellBreak, s2);
    if (e2 < 0)
        return TRowFind::Engine;
    const qsizetype s3 = e2 + cellBreak.size(), e3 = FindText(t, cellBreak, s3);
    if (e3 < 0)
        return TRowFind::Engine;
    const qsizetype s4 = e3 + cellBreak.size(), e4 = RunEnd(t, s4, InDurationCell);
    if (!At(t, e4, cellBreak))
        return TRowFind::Engine;
    const qsizetype s5 = e4 + cellBreak.size(), e5 = RunEnd(t, s5, InCostCell);
    if (!At(t, e5, rowEnd))
        return TRowFind::Engine;
    Row.Start = Base + tr;
    Row.End = Base + e5 + rowEnd.size();
    Row.Cells = {t.sliced(s1, e1 - s1), t.sliced(s2, e2 - s2), t.sliced(s3, e3 - s3),
                 t.sliced(s4, e4 - s4), t.sliced(s5, e5 - s5)};
    return TRowFind::Found;
}

// The call type's fields, kept for the few types a page repeats.
struct TTypeFields {
    QString Type;
    QString Direction;
    QString ServicePrep;
};

} // namespace

void TLoader::LoadDetail(const QString &FileName) {
    try {
        TPage page(FileName);
        Rtl::TFormatSettings &fs = Rtl::FormatSettings();
        fs.DateSeparator = QLatin1Char('/');
        fs.TimeSeparator = QLatin1Char(':');
        fs.DecimalSeparator = QLatin1Char('.');

        QString ownNumber;
        qint64 marker = -1;
        page.Scan(ownNumber, marker);
        if (marker < 0) {
            Platform::Dialogs::Error(QStringLiteral("Список вызовов не найден!"),
                                     QStringLiteral("Ошибка"));
            return;
        }

        // A row the quick search leaves to the expression is read from the whole text,
        // which is read then and kept for the rest of the file.
        QString whole;
        bool holdsWhole = false;
        Platform::TRegExpr row(CallRowExpression);
        const qint64 length = page.Length();
        std::array<TTypeFields, 8> types;
        std::size_t nextType = 0;
        TRowMatch m;
        for (qint64 from = marker;;) {
            const QStringView text =
                holdsWhole ? QStringView(whole).sliced(qsizetype(from)) : page.Hold(from);
            const bool toEnd = holdsWhole || from + text.size() >= length;
            TRowFind found = FindRow(text, from, toEnd, m);
            if (found == TRowFind::Engine) {
                if (!holdsWhole) {
                    whole = LoadUtf16TextFromFile(FileName);
                    holdsWhole = true;
                    if (whole.size() != length)
                        throw Rtl::EInOutError(
                            QStringLiteral("Cannot read file \"%1\". The file changed while it "
                                           "was read")
                                .arg(FileName));
                    row.SetInputString(whole);
                }
                found = row.ExecPos(int(from + 1)) ? TRowFind::Found : TRowFind::None;
                if (found == TRowFind::Found) {
                    m.Start = row.MatchPos(0) - 1;
                    m.End = m.Start + row.MatchLen(0);
                    for (int i = 0; i < 5; ++i)
                        m.Cells[std::size_t(i)] =
                            QStringView(whole).mid(row.MatchPos(i + 1) - 1, row.MatchLen(i + 1));
                }
            }
            if (found == TRowFind::None)
                break;
            if (!IsProcessing())
                return;
            TCallRec &rec = FCallRec;
            // The texts set for every call keep their room or their shared text.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, ownNumber);
            CutCallDateTime(m.Cells[0], rec.CallDateTime);
            SetText(rec.Abonent, m.Cells[1]);
            SetText(rec.AbonentPrep, m.Cells[1]);
            const QStringView type = m.Cells[2];
            const TTypeFields *kept = nullptr;
            for (const TTypeFields &t : types)
                if (!t.Type.isNull() && t.Type == type) {
                    kept = &t;
                    break;
                }
            if (!kept) {
                TTypeFields &t = types[nextType];
                nextType = (nextType + 1) % types.size();
                t.Type = type.toString();
                const QString lower = t.Type.toLower();
                t.Direction = DirectionOfLowered(lower);
                t.ServicePrep = PrepOfLowered(lower);
                kept = &t;
            }
            SetText(rec.Direction, kept->Direction);
            SetText(rec.Service, kept->Type);
            SetText(rec.ServicePrep, kept->ServicePrep);
            rec.Duration = DurationOf(m.Cells[3]);
            rec.Cost = CommonMethods::MyStrToCurr(
                QString::fromRawData(m.Cells[4].data(), m.Cells[4].size()));
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            const int percent = int(qint64(m.Start + 1) * 100 / length) + 1;
            SetLoadPercent(percent);
            LoadCallBack(&rec, percent);
            from = m.End;
        }
    } catch (const std::exception &e) {
        Platform::Dialogs::Error(QStringLiteral("Ошибка во время загрузки файла \"") + FileName +
                                     QStringLiteral("\"\r\n") + Rtl::ExceptionMessage(e),
                                 QStringLiteral("Ошибка"));
    }
}

} // namespace Korimo::Loaders::Tele2::OnePhone_HTML
