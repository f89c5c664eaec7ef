#include "readers/rostelecom/txt_var_2.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/backwardlines.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"
#include "readers/rostelecom/txtcalls.h"

#include <limits>

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

// dd.mm.yyyy hh:nn:ss
QString ParseCallDateTime(const QString &Text) {
    const QString t = Text.mid(6, 4) + Text.mid(3, 2) + Text.mid(0, 2) + Text.mid(11, 2) +
                      Text.mid(14, 2) + Text.mid(17, 2);
    return Common::CheckedCallTime(t, Text,
                                   QStringLiteral("{9D3A6E1C-47B2-4F85-A0C9-2E6B8D5F1A34}"));
}

// m:ss in seconds; re is the expression "(\d+):(\d{2})".
quint32 ParseDuration(QStringView Text, TLinePattern &re) {
    // Up to nine digits, a colon and at least two digits (what the call layouts hold) read at
    // once: the expression would take the minutes and the first two digits after the colon.
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    const auto digit = [s](qsizetype k) { return unsigned(s[k] - u'0') < 10u; };
    qint64 minutes = 0;
    qsizetype colon = 0;
    for (; colon < n && colon <= 9 && digit(colon); ++colon)
        minutes = minutes * 10 + (s[colon] - u'0');
    if (colon > 0 && colon <= 9 && n >= colon + 3 && s[colon] == u':') {
        qsizetype k = colon + 1;
        while (k < n && digit(k))
            ++k;
        const qint64 total = minutes * 60 + (s[colon + 1] - u'0') * 10 + (s[colon + 2] - u'0');
        if (k == n && total <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(total);
    }
    minutes = 0;
    int seconds = 0;
    if (!re.Exec(Text.toString()) || !Rtl::TryStrToInt64(re.Match(1), minutes) ||
        !Rtl::TryStrToInt(re.Match(2), seconds) ||
        minutes > (qint64(std::numeric_limits<quint32>::max()) - seconds) / 60)
        throw TxException::CreateFmt(QStringLiteral("%s неверная длительность"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{5F2C8B94-1E6D-4A3B-9C70-D4A1E8B3F526}")});
    return quint32(minutes * 60 + seconds);
}

// The year of a call on dd.mm: the bill's billing year, else the latest not after today (made
// in Room).
const QString &CallYear(const QString &BillingYear, QStringView DayMonth, QString &Room) {
    if (!BillingYear.isEmpty())
        return BillingYear;
    int day = 1, month = 1;
    Rtl::TryStrToInt(DayMonth.mid(0, 2).toString(), day);
    Rtl::TryStrToInt(DayMonth.mid(3, 2).toString(), month);
    return Room = QString::number(Common::YearNotAfterToday(month, day));
}

// The call time of dd.mm in the year at the time of day hh:nn (layout 2; a one-digit hour gets
// its leading zero) or at midnight (layout 1, no time) into Out: what ParseCallDateTime gives
// for "dd.mm.yyyy hh:nn:00".
void SetCallTime(QString &Out, QStringView Date, const QString &Year, QStringView Time,
                 bool Midnight) {
    // The usual "h:mm" padded in place, any longer time as a text.
    const bool pad = !Midnight && Time.size() > 1 && Time[1] == u':' && Time[0] != u':';
    char16_t room[5] = {u'0'};
    QString padded;
    QStringView hm = Midnight ? QStringView(u"00:00") : Time;
    if (pad && Time.size() == 4) {
        for (qsizetype k = 0; k < 4; ++k)
            room[k + 1] = Time[k].unicode();
        hm = QStringView(room, 5);
    } else if (pad) {
        padded = QLatin1Char('0') + Time.toString();
        hm = padded;
    }
    if (Date.size() == 5 && Date[2] == u'.' && Year.size() == 4 && hm.size() == 5 &&
        hm[2] == u':') {
        // yyyy mm dd hh nn 00 of digits alone, written at once.
        const char16_t *y = QStringView(Year).utf16(), *d = Date.utf16(), *h = hm.utf16();
        const char16_t t[14] = {y[0], y[1], y[2], y[3], d[3], d[4], d[0],
                                d[1], h[0], h[1], h[3], h[4], u'0', u'0'};
        // Tested on the characters themselves, not on the room just written.
        const auto other = [](char16_t c) { return unsigned(c - u'0') > 9u; };
        if (!(other(y[0]) || other(y[1]) || other(y[2]) || other(y[3]) || other(d[3]) ||
              other(d[4]) || other(d[0]) || other(d[1]) || other(h[0]) || other(h[1]) ||
              other(h[3]) || other(h[4]))) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = ParseCallDateTime(Date.toString() + QLatin1Char('.') + Year + QLatin1Char(' ') +
                            hm.toString() + QStringLiteral(":00"));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: TXT (вариант 2)"), QStringLiteral("10.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Common::SetSeparators();
    qsizetype i = 0;
    try {
        // The year is sought in the whole text, line by line from the top: no match of its
        // expression crosses a line break.
        QString year;
        TTextLines source;
        source.LoadFromFile(FileName, false);
        {
            TLinePattern billingYear(QStringLiteral("Расчётный *\\S* *?(\\d{4})"));
            const QString word = QStringLiteral("Расчётный");
            const QByteArray wordBytes = source.Encoding() == Platform::TextEncoding::Utf8
                                             ? word.toUtf8()
                                             : Platform::CodePage::EncodeAnsi(word);
            QByteArrayView raw;
            while (year.isEmpty() && source.Next(raw))
                if (raw.indexOf(wordBytes) >= 0 && billingYear.Exec(source.Decode(raw)))
                    year = billingYear.Match(1);
        }
        // Read from the last line up, a block of the file at a time.
        TBackwardLines lines;
        lines.LoadFromFile(FileName, &source);
        const qsizetype count = lines.Count();
        TLinePattern number(QStringLiteral("Итого по\\s*?(\\d{10})\\s+:"));
        TLinePattern total(QStringLiteral("Итого по\\s*?(\\d{10}).*?(\\d+\\.\\d+)#"));
        TLinePattern fee(QStringLiteral(
            "01 Абонентская система \\(Н/СПУС\\) инд.*?(\\d+\\.\\d{2}).*?(\\d+\\.\\d{2})"));
        // The call layouts: their own search, the expressions for lines the engine takes.
        TLinePattern layout1(CallExpression(TCallLayout::Short));
        TLinePattern layout2(CallExpression(TCallLayout::Long));
        // Lines that fail the first call layout are mostly of the second.
        layout2.SetLookAhead(false);
        TLinePattern duration(QStringLiteral("(\\d+):(\\d{2})"));
        // Both total expressions need the words: looked for in the line's bytes first.
        const QString words = QStringLiteral("Итого по");
        const QByteArray wordsBytes = lines.Encoding() == Platform::TextEncoding::Utf8
                                          ? words.toUtf8()
                                          : Platform::CodePage::EncodeAnsi(words);
        // A line decoded from ANSI holds no surrogates.
        const bool ansi = lines.Encoding() == Platform::TextEncoding::Windows1251;
        QString phone, yearRoom;
        // Set above for the whole load.
        const QChar separator = Rtl::FormatSettings().DecimalSeparator;
        TCallRec &rec = CallRec();
        TCallGroups call;
        QByteArrayView raw;
        // One line's room for the whole file; the expressions search it in place.
        QString text;
        for (i = count - 1; i >= 1 && IsProcessing() && lines.Previous(raw); --i) {
            lines.Decode(raw, text);
            const QStringView line = text;
            const int percent = 101 - Common::Percent(i, count);
            const bool engine = TLinePattern::NeedsEngine(line, ansi);
            // The copy with "#" is made only for a line with the words.
            const bool named = Common::HasBytes(raw, wordsBytes);
            if (named && number.Exec(line, engine))
                phone = number.Match(1);
            if (named && total.Exec(text + QLatin1Char('#'))) {
                phone = total.Match(1);
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(2)), percent);
            }
            const auto find = [&](TCallLayout layout, bool next) {
                if (!engine)
                    return FindCall(layout, line, next ? call.End : 0, call);
                TLinePattern &re = layout == TCallLayout::Short ? layout1 : layout2;
                if (!(next ? re.ExecNext() : re.Exec(line, engine)))
                    return false;
                for (int g = 1; g <= re.GroupCount(); ++g)
                    call.Group[g] = re.MatchView(g);
                return true;
            };
            const bool first = Common::MayHoldShortCall(line) && find(TCallLayout::Short, false);
            if (first || find(TCallLayout::Long, false)) {
                const TCallLayout layout = first ? TCallLayout::Short : TCallLayout::Long;
                do {
                    const QStringView date = call.Group[2];
                    // The texts set for every call keep their room from call to call.
                    rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                                 &TCallRec::AbonentPrep, &TCallRec::Direction,
                                 &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
                    SetText(rec.PhoneNum, phone);
                    SetCallTime(rec.CallDateTime, date, CallYear(year, date, yearRoom),
                                first ? QStringView() : call.Group[3], first);
                    // The last 10 characters, as Common::Last10.
                    SetText(rec.Abonent, call.Group[1].right(10));
                    SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                    SetText(rec.Direction, CC::DIR_OUT);
                    SetText(rec.ServicePrep, CC::SP_CALL);
                    rec.Duration = ParseDuration(call.Group[first ? 3 : 4], duration);
                    rec.Cost = Common::FloatToMoney(call.Group[first ? 4 : 5], separator);
                    SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                    LoadCallBack(&rec, percent);
                } while (find(layout, true));
            } else if (fee.Exec(line, engine)) {
                rec.Clear();
                rec.PhoneNum = phone;
                rec.Service = QStringLiteral("Абон.плата");
                rec.ServicePrep = CC::SP_ABON_PLATA;
                rec.Cost = Common::FloatToMoney(fee.MatchView(2));
                LoadCallBack(&rec, percent);
            }
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_2
