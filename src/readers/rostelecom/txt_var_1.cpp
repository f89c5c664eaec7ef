#include "readers/rostelecom/txt_var_1.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/sysutils.h"
#include "import/codepagetranslation.h"
#include "readers/rostelecom/common.h"

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// A DOS Cyrillic line, read as Windows-1251, in Windows Cyrillic.
QString FromDos(const QString &Line) {
    using Platform::CodePage;
    return CodePage::DecodeAnsi(
        Korimo::Loaders::TranslateCodePage(CodePage::EncodeAnsi(Line), 1, 0));
}

// dd.mm hh:nn of the given year (none: the latest year not after today).
QString ParseCallDateTime(const QString &Text, const QString &Year) {
    QString year = Year;
    if (year.isEmpty()) {
        int day = 0, month = 0;
        const bool ok =
            Rtl::TryStrToInt(Text.mid(0, 2), day) && Rtl::TryStrToInt(Text.mid(3, 2), month);
        year = QString::number(ok ? Common::YearNotAfterToday(month, day)
                                  : Common::YearNotAfterToday(1, 1));
    }
    const QString t = year + Text.mid(3, 2) + Text.mid(0, 2) + Text.mid(6, 2) + Text.mid(9, 2) +
                      QStringLiteral("00");
    return Common::CheckedCallTime(t, Text,
                                   QStringLiteral("{4C71A9E3-28B5-4F0D-A6C2-9E5B3D17F068}"));
}

QString Column(const QString &Line, int From, int Length) {
    return CommonMethods::Trim(Line.mid(From - 1, Length));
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
        TTextLines source;
        source.LoadFromFile(FileName, false);
        QStringList lines = source.ToStringList();
        for (QString &line : lines)
            line = FromDos(CommonMethods::Trim(line));
        const qsizetype count = lines.size();
        Platform::TRegExpr billingYear(QStringLiteral("Расчётный *\\S* *?(\\d{4})"));
        const QString year =
            billingYear.Exec(lines.join(QStringLiteral("\r\n"))) ? billingYear.Match(1) : QString();
        Platform::TRegExpr number(QStringLiteral("Итого по\\s*?(\\d{10})\\D*?:"));
        Platform::TRegExpr call(QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d"));
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = count - 1; i >= 1 && IsProcessing(); --i) {
            const QString &line = lines[i];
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
            rec.Abonent = Common::Last10(Column(line, 15, 7)) + Column(line, 51, 8);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = Column(line, 22, 25);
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
