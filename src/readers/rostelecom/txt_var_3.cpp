/*
 * Turns a DOS-encoded text bill into call and fee records, reading it line by line from the top
 * and passing each record to LoadCallBack. A header line sets the phone number, which every later
 * record carries until the next header. A line that matches the header or the fee expression is
 * not searched for calls; any other line may hold several, taken from left to right. One record
 * object and one line buffer serve the whole file, so views of a line last only until the next is
 * decoded. The first exception ends the reading and is reported with its line number.
 */
#include "readers/rostelecom/txt_var_3.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"
#include "readers/rostelecom/txtcalls.h"

#include <limits>

namespace Korimo::Loaders::Rostelecom::TXT_var_3 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

// dd.mm.yy hh:nn:ss
QString ParseCallDateTime(const QString &Text) {
    // The fixed positions cut below rely on this length; mid() past the end would just give
    // shorter pieces.
    if (Text.size() != 17)
        throw TxException(QStringLiteral("Неправильная длина даты-времени. Ожидается: 17"),
                          {QStringLiteral("{C8E1A4D7-3F62-4B95-8A0D-7B2E5C9F1634}")});
    // "05.03.14 09:07:00" becomes "20140305090700"; the century is always 20.
    const QString t = QStringLiteral("20") + Text.mid(6, 2) + Text.mid(3, 2) + Text.mid(0, 2) +
                      Text.mid(9, 2) + Text.mid(12, 2) + Text.mid(15, 2);
    const QString guid = QStringLiteral("{2A7F5C1E-8D49-4E36-B1A0-C5D3E9F7A842}");
    if (t.size() != 14)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)}, {guid});
    return Common::CheckedCallTime(t, Text, guid);
}

// The call time of a call's date (dd.mm.yy) and time (hh:nn) into Out, in the room it holds,
// as ParseCallDateTime gives it for "dd.mm.yy hh:nn:00".
void SetCallTime(QString &Out, QStringView Date, QStringView Time) {
    // The sizes are tested before any character is indexed. A text of another shape goes to
    // ParseCallDateTime, which raises on a wrong length.
    if (Date.size() == 8 && Time.size() == 5 && Date[2] == u'.' && Date[5] == u'.' &&
        Time[2] == u':') {
        // 20 yy mm dd hh nn 00 of digits alone, written at once.
        static constexpr qsizetype FromDate[] = {6, 7, 3, 4, 0, 1};
        char16_t t[14] = {u'2', u'0'};
        bool digits = true;
        qsizetype k = 2;
        const auto put = [&](QChar c) {
            t[k++] = c.unicode();
            digits = digits && IsAsciiDigit(c);
        };
        // Reorders the date to year, month, day: "05.03.14" gives 1, 4, 0, 3, 0, 5 after the
        // leading "20".
        for (const qsizetype d : FromDate)
            put(Date[d]);
        put(Time[0]);
        put(Time[1]);
        put(Time[3]);
        put(Time[4]);
        t[12] = t[13] = u'0';
        // Out is still untouched here, so a stray non-digit simply falls through to the text path.
        if (digits) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = ParseCallDateTime(Date.toString() + QLatin1Char(' ') + Time.toString() +
                            QStringLiteral(":00"));
}

// m:ss in seconds; re is the expression "(\d+):(\d{2})".
quint32 ParseDuration(QStringView Text, TLinePattern &re) {
    // The usual form, a few minutes' digits and two of seconds, read at once.
    qsizetype colon = 0;
    while (colon < Text.size() && Text[colon] != u':')
        ++colon;
    // Nine digits at most keep the minutes far inside qint64. "12:34" has its colon at 2 and size
    // 5, and gives 754.
    if (colon > 0 && colon <= 9 && Text.size() == colon + 3) {
        qint64 minutes = 0;
        bool digits = true;
        for (const QChar c : Text.left(colon)) {
            // A non-digit still goes into the sum, but the cleared flag discards the result.
            // Seconds above 59 are accepted: "1:75" gives 135.
            digits = digits && c.unicode() >= u'0' && c.unicode() <= u'9';
            minutes = minutes * 10 + (c.unicode() - u'0');
        }
        const char16_t a = Text[colon + 1].unicode(), b = Text[colon + 2].unicode();
        digits = digits && a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9';
        const qint64 seconds = minutes * 60 + (a - u'0') * 10 + (b - u'0');
        // The largest value that fits is "71582788:15", exactly 4294967295. One second more falls
        // through to the checks below, which raise.
        if (digits && seconds <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(seconds);
    }
    if (!re.Exec(Text.toString()))
        throw TxException::CreateFmt(QStringLiteral("%s неверная длительность"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{7E4B2D9A-C613-4F58-9B07-A1E6D3C8F295}")});
    // Widened before multiplying, since the product can exceed a 32-bit int.
    const qint64 seconds = qint64(Rtl::StrToInt(re.Match(1))) * 60 + Rtl::StrToInt(re.Match(2));
    if (seconds > qint64(std::numeric_limits<quint32>::max()))
        throw TxException::CreateFmt(QStringLiteral("%s неверная длительность"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{0F6D3A8C-5B21-4E97-A4C3-8D1F7B2E6A59}")});
    return quint32(seconds);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: TXT (вариант 3)"), QStringLiteral("10.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Common::SetSeparators();
    qsizetype i = 0;
    try {
        TTextLines lines;
        lines.LoadFromFile(FileName, false);
        const qsizetype count = lines.Count();
        TLinePattern header(QStringLiteral("Переговоры по телефону\\s*(\\d+)"));
        TLinePattern fee(FeeExpression());
        // Only a line with the words can match the header.
        const QString headerWords = QStringLiteral("Переговоры по телефону");
        // Calls: their own search, the expression for lines the engine takes.
        TLinePattern callExpression(CallExpression());
        // The groups are views into text below, so they must be used before the next line is
        // decoded into it.
        TCallGroups call;
        TLinePattern duration(QStringLiteral("(\\d+):(\\d{2})"));
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        // One line's room for the whole file; the expressions search it in place.
        QString text;
        // IsProcessing comes first, so a stopped load takes no further line.
        for (i = 0; IsProcessing() && lines.Next(raw); ++i) {
            Common::FromDos(raw, lines.Encoding(), false, text);
            const QStringView line = text;
            // Whether the engine takes the line, found once for the three expressions; a line
            // read back through the ANSI code page holds no surrogates.
            const bool engine = TLinePattern::NeedsEngine(line, true);
            const int p = Common::Percent(i, count);
            // Anything but 0 keeps the line out of the call search.
            int state = 0;
            if (FindText(line, headerWords) >= 0 && header.Exec(line, engine)) {
                phone = header.Match(1);
                state = 2;
            }
            // Tested even after a header match, so a fee on the header's own line gets the new
            // number.
            if (MayHoldFee(line) && fee.Exec(line, engine)) {
                state = 1;
                const Rtl::Currency amount =
                    CommonMethods::MyStrToCurrDef(fee.Match(1), Rtl::Currency());
                // A zero amount makes no record, but state stays 1 and the line is still not
                // searched for calls.
                if (amount != Rtl::Currency()) {
                    rec.Clear();
                    rec.PhoneNum = phone;
                    rec.Service = QStringLiteral("Абон.плата");
                    rec.ServicePrep = CC::SP_ABON_PLATA;
                    rec.Cost = amount;
                    LoadCallBack(&rec, 101 - p);
                }
            }
            // Finds the line's first call, or the next one when next is true. FindCall resumes
            // from call.End, while the expression keeps its own place.
            const auto find = [&](bool next) {
                if (!engine)
                    return FindCall(line, next ? call.End : 0, call);
                if (!(next ? callExpression.ExecNext() : callExpression.Exec(line, engine)))
                    return false;
                // Copied into call so that the loop below reads the same groups whichever search
                // found them.
                for (int g = 1; g <= callExpression.GroupCount(); ++g)
                    call.Group[g] = callExpression.MatchView(g);
                return true;
            };
            if (state != 0 || !find(false))
                continue;
            // Each field kept by ClearBut must be set again before LoadCallBack, or it would carry
            // the previous call's value.
            do {
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ServicePrep,
                             &TCallRec::local_MG_roum>();
                SetText(rec.PhoneNum, phone);
                SetCallTime(rec.CallDateTime, call.Group[2], call.Group[3]);
                SetText(rec.Abonent, call.Group[1]);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                SetText(rec.Direction, CC::DIR_OUT);
                SetText(rec.ServicePrep, CC::SP_CALL);
                rec.Duration = ParseDuration(call.Group[4], duration);
                rec.Cost = Common::FloatToMoney(call.Group[5]);
                SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                LoadCallBack(&rec, p + 1);
            } while (find(true));
        }
    } catch (const std::exception &e) {
        // i counts from 0, the reported line from 1. Records already passed on are not withdrawn
        // here.
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_3
