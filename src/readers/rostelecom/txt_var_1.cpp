#include "readers/rostelecom/txt_var_1.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/backwardlines.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// dd.mm hh:nn of the given year (none: the latest year not after today).
QString ParseCallDateTime(QStringView Text, const QString &Year) {
    QString year = Year;
    if (year.isEmpty()) {
        int day = 0, month = 0;
        const bool ok = Rtl::TryStrToInt(Text.mid(0, 2).toString(), day) &&
                        Rtl::TryStrToInt(Text.mid(3, 2).toString(), month);
        year = QString::number(ok ? Common::YearNotAfterToday(month, day)
                                  : Common::YearNotAfterToday(1, 1));
    }
    // Pieces of digits alone make a whole number at once.
    const QString t = Common::JoinDigits(
        {year, Text.mid(3, 2), Text.mid(0, 2), Text.mid(6, 2), Text.mid(9, 2), u"00"});
    if (!t.isNull() && t.size() <= 18)
        return t;
    const QString text = Text.toString();
    return Common::CheckedCallTime(year + text.mid(3, 2) + text.mid(0, 2) + text.mid(6, 2) +
                                       text.mid(9, 2) + QStringLiteral("00"),
                                   text, QStringLiteral("{4C71A9E3-28B5-4F0D-A6C2-9E5B3D17F068}"));
}

// The trimmed column of the line (1-based From), a view into it.
QStringView Column(const QString &Line, int From, int Length) {
    return TrimView(QStringView(Line).mid(From - 1, Length));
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
        TLinePattern call(QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d"));
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        for (i = count - 1; i >= 1 && IsProcessing() && lines.Previous(raw); --i) {
            const QString line = Common::FromDos(raw, lines.Encoding(), true);
            if (number.Exec(line))
                phone = number.Match(1);
            if (!call.Exec(line))
                continue;
            rec.Clear();
            if (line.size() < 70)
                throw TxException(QStringLiteral("Не удалось импортировать информацию о вызове"),
                                  {QStringLiteral("{E07B3D5A-9C14-4A82-B6F1-3A5C8E2D9B47}")});
            rec.PhoneNum = phone;
            rec.CallDateTime = ParseCallDateTime(Column(line, 1, 11), year);
            const QStringView code = Column(line, 15, 7), number = Column(line, 51, 8);
            // The code column is seven wide: its last ten characters are all of it.
            QString abonent;
            abonent.reserve(code.size() + number.size());
            rec.Abonent = abonent.append(code).append(number);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = Column(line, 22, 25).toString();
            rec.ServicePrep = CC::SP_CALL;
            rec.Duration = Common::MinutesToSeconds(
                Column(line, 60, 3), QStringLiteral("{1B9E4F63-D2A8-4C57-8E30-6F4A1C9B2D75}"));
            rec.Cost = Common::FloatToMoney(Column(line, 65, 8));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, 101 - Common::Percent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1
