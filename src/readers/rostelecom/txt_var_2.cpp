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

#include <cstring>

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

// SetText for a number of ten characters, copied at once when the room holds ten.
inline void SetNumber(QString &Field, QStringView Text) {
    if (Text.size() == 10 && Field.size() == 10 && Field.isDetached())
        std::memcpy(Field.data(), Text.data(), 10 * sizeof(QChar));
    else
        SetText(Field, Text);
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
        // The percentage changes a hundred times a load: worked out again when the line leaves
        // the lines of the last one (from percentLow up).
        int percent = 0;
        qsizetype percentLow = count;
        // Whether rec holds the last call of this loop and nothing since: what ClearBut clears
        // is then clear but for the duration and cost, which every call sets.
        bool callHeld = false;
        for (i = count - 1; i >= 1 && IsProcessing() && lines.Previous(raw); --i) {
            lines.Decode(raw, text);
            const QStringView line = text;
            if (i < percentLow) {
                const int whole = Common::Percent(i, count);
                percent = 101 - whole;
                percentLow = (qint64(whole) * count + 99) / 100;
            }
            const bool engine = TLinePattern::NeedsEngine(line, ansi);
            // The copy with "#" is made only for a line with the words.
            const bool named = Common::HasBytes(raw, wordsBytes);
            if (named && number.Exec(line, engine))
                phone = number.Match(1);
            if (named && total.Exec(text + QLatin1Char('#'))) {
                callHeld = false;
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
            // A short call at the line's start is the leftmost there is; a line that is one
            // long call holds no short one.
            bool first = false, second = false;
            if (!engine && ShortCallAtStart(line, call)) {
                first = true;
            } else if (!engine && LongCallIsTheLine(line, call)) {
                second = true;
            } else {
                first = Common::MayHoldShortCall(line) && find(TCallLayout::Short, false);
                second = !first && find(TCallLayout::Long, false);
            }
            if (first || second) {
                const TCallLayout layout = first ? TCallLayout::Short : TCallLayout::Long;
                do {
                    const QStringView date = call.Group[2];
                    // The texts set for every call keep their room from call to call.
                    if (!callHeld)
                        rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime,
                                     &TCallRec::Abonent, &TCallRec::AbonentPrep,
                                     &TCallRec::Direction, &TCallRec::ServicePrep,
                                     &TCallRec::local_MG_roum>();
                    SetText(rec.PhoneNum, phone);
                    const QString &callYear = CallYear(year, date, yearRoom);
                    const QStringView timeOfDay = first ? QStringView() : call.Group[3];
                    if (!SetUsualCallTime(rec.CallDateTime, date, callYear, timeOfDay, first))
                        SetCallTime(rec.CallDateTime, date, callYear, timeOfDay, first);
                    // The last 10 characters, as Common::Last10.
                    SetNumber(rec.Abonent, call.Group[1].right(10));
                    SetNumber(rec.AbonentPrep, rec.Abonent);
                    SetText(rec.Direction, CC::DIR_OUT);
                    SetText(rec.ServicePrep, CC::SP_CALL);
                    const QStringView span = call.Group[first ? 3 : 4],
                                      cost = call.Group[first ? 4 : 5];
                    if (!UsualDuration(span, rec.Duration))
                        rec.Duration = ParseDuration(span, duration);
                    if (!UsualMoney(cost, separator, rec.Cost))
                        rec.Cost = Common::FloatToMoney(cost, separator);
                    SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                    LoadCallBack(&rec, percent);
                    callHeld = true;
                } while (find(layout, true));
            } else if (fee.Exec(line, engine)) {
                callHeld = false;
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
