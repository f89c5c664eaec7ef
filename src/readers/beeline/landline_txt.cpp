#include "readers/beeline/landline_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/codepagetranslation.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/sysutils.h"
#include "readers/beeline/rowrules.h"

namespace Korimo::Loaders::BeeLine::LandLine_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("\"%s\" неверная дата и время"),
    QStringLiteral("{CC8D6187-17E5-4287-BBDB-D6B2D063FA35}"),
    QStringLiteral("{4D0A817A-E760-4CAA-A949-D9D41C209CFA}")};

// m:ss or mm:ss in seconds.
quint32 ParseDuration(const QString &Text) {
    try {
        const QString s = Text.size() == 4 ? QLatin1Char('0') + Text : Text;
        return quint32(Rtl::StrToInt(s.mid(0, 2)) * 60 + Rtl::StrToInt(s.mid(3, 2)));
    } catch (const std::exception &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{B11040BF-E3A9-42FD-8807-E40A9C318E96}")},
            &e);
    }
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Стационарные"), QStringLiteral("09.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    RowRules::SetSeparators();
    qsizetype i = 0;
    try {
        RowRules::TFileLines lines(FileName);
        const qsizetype count = lines.Count();
        QString line;
        lines.Next(line); // line 0 is never a call
        Platform::TRegExpr re(
            QStringLiteral("(\\d\\d\\/\\d\\d\\/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d) "
                           "(.{11}) (.{8}) (.{9}) (.{11}) (.{12}) (.{11})"));
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            if (!re.Exec(line))
                continue;
            const auto group = [&re](int n) { return CommonMethods::Trim(re.Match(n)); };
            rec.Clear();
            rec.CallDateTime = RowRules::ParseCallDateTime19(group(1), DateTimeSites);
            rec.PhoneNum = group(2);
            rec.Duration = ParseDuration(group(3));
            rec.Cost = CommonMethods::MyStrToFloat(group(4));
            rec.ZonePC = Platform::CodePage::DecodeAnsi(
                TranslateCodePage(Platform::CodePage::EncodeAnsi(group(5)), 1, 0));
            rec.Abonent = group(6);
            rec.AbonentPrep = rec.Abonent.right(10);
            rec.ZoneVTK = group(7);
            rec.Direction = CC::DIR_OUT;
            rec.Service = QStringLiteral("Тел.вызов");
            rec.ServicePrep = CC::SP_CALL;
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        throw TxException(LoadErrorText(FileName, int(i + 1)) + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{7F38C88D-D25A-46AD-B21E-4DD0D6E1303E}")}, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::LandLine_TXT
