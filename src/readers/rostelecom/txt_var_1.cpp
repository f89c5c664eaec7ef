#include "readers/rostelecom/txt_var_1.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/backwardlines.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"
#include "readers/rostelecom/txtcalls.h"

#include <algorithm>
#include <initializer_list>

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

// dd.mm hh:nn of the given year (none: the latest year not after today) into Out.
void SetCallTime(QString &Out, QStringView Text, const QString &Year) {
    QString year = Year;
    if (year.isEmpty()) {
        int day = 0, month = 0;
        const bool ok = Rtl::TryStrToInt(Text.mid(0, 2).toString(), day) &&
                        Rtl::TryStrToInt(Text.mid(3, 2).toString(), month);
        year = QString::number(ok ? Common::YearNotAfterToday(month, day)
                                  : Common::YearNotAfterToday(1, 1));
    }
    // "dd.mm hh:nn" in a year of four digits: the digits written at once.
    if (Text.size() == 11 && year.size() == 4) {
        static constexpr qsizetype From[] = {3, 4, 0, 1, 6, 7, 9, 10};
        char16_t t[14] = {};
        bool digits = true;
        qsizetype k = 0;
        const auto put = [&](QChar c) {
            t[k++] = c.unicode();
            digits = digits && IsAsciiDigit(c);
        };
        for (const QChar c : QStringView(year))
            put(c);
        for (const qsizetype f : From)
            put(Text[f]);
        t[12] = t[13] = u'0';
        if (digits) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    // Pieces of digits alone make a whole number at once.
    const std::initializer_list<QStringView> parts = {
        year, Text.mid(3, 2), Text.mid(0, 2), Text.mid(6, 2), Text.mid(9, 2), u"00"};
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    if (size <= 18 && Common::JoinDigits(parts, Out))
        return;
    const QString text = Text.toString();
    Out = Common::CheckedCallTime(year + text.mid(3, 2) + text.mid(0, 2) + text.mid(6, 2) +
                                      text.mid(9, 2) + QStringLiteral("00"),
                                  text, QStringLiteral("{4C71A9E3-28B5-4F0D-A6C2-9E5B3D17F068}"));
}

// The trimmed column of the line (1-based From), a view into it.
QStringView Column(QStringView Line, int From, int Length) {
    return TrimView(Line.mid(From - 1, Length));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: TXT (вариант 1)"), QStringLiteral("10.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Common::SetSeparators();
    qsizetype i = 0;
    try {
        const QString expression = QStringLiteral("Расчётный *\\S* *?(\\d{4})");
        // The year is sought in the whole text, line by line from the top: no match of its
        // expression crosses a line break.
        QString year;
        TTextLines source;
        source.LoadFromFile(FileName, false);
        {
            TLinePattern billingYear(expression);
            const QString word = QStringLiteral("Расчётный");
            QByteArrayView raw;
            while (year.isEmpty() && source.Next(raw)) {
                const QString line = Common::FromDos(raw, source.Encoding(), true);
                if (line.contains(word) && billingYear.Exec(line))
                    year = billingYear.Match(1);
            }
        }
        // Read from the last line up, a block of the file at a time.
        TBackwardLines lines;
        lines.LoadFromFile(FileName, &source);
        const qsizetype count = lines.Count();
        TLinePattern number(QStringLiteral("Итого по\\s*?(\\d{10})\\D*?:"));
        // Only a line with the words can match the number.
        const QString numberWords = QStringLiteral("Итого по");
        // Calls: their own test, the expression for lines the engine takes.
        TLinePattern call(CallExpression());
        QString phone;
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        // One line's room for the whole file; the expressions search it in place.
        QString text;
        for (i = count - 1; i >= 1 && IsProcessing() && lines.Previous(raw); --i) {
            Common::FromDos(raw, lines.Encoding(), true, text);
            const QStringView line = text;
            // A line read back through the ANSI code page holds no surrogates.
            const bool engine = TLinePattern::NeedsEngine(line, true);
            if (FindText(line, numberWords) >= 0 && number.Exec(line, engine))
                phone = number.Match(1);
            if (!(engine ? call.Exec(line, engine) : HoldsCallStamp(line)))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZoneVTK,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            if (line.size() < 70)
                throw TxException(QStringLiteral("Не удалось импортировать информацию о вызове"),
                                  {QStringLiteral("{E07B3D5A-9C14-4A82-B6F1-3A5C8E2D9B47}")});
            SetText(rec.PhoneNum, phone);
            SetCallTime(rec.CallDateTime, Column(line, 1, 11), year);
            const QStringView code = Column(line, 15, 7), number = Column(line, 51, 8);
            // The code column is seven wide: its last ten characters are all of it.
            char16_t abonent[15];
            std::copy(code.utf16(), code.utf16() + code.size(), abonent);
            std::copy(number.utf16(), number.utf16() + number.size(), abonent + code.size());
            SetText(rec.Abonent, QStringView(abonent, code.size() + number.size()));
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, CC::DIR_OUT);
            SetText(rec.ZoneVTK, Column(line, 22, 25));
            SetText(rec.ServicePrep, CC::SP_CALL);
            rec.Duration = Common::MinutesToSeconds(
                Column(line, 60, 3), QStringLiteral("{1B9E4F63-D2A8-4C57-8E30-6F4A1C9B2D75}"));
            rec.Cost = Common::FloatToMoney(Column(line, 65, 8));
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            LoadCallBack(&rec, 101 - Common::Percent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1
