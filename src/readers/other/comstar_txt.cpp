#include "readers/other/comstar_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace Korimo::Loaders::Other::Comstar_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString Layout1 = QStringLiteral(
    "^([\\d\\/\\-\\:]{17}) ([\\d ]{19}) ([\\d ]{31}) (.{29}) (.{29}) ([\\d ]{7}) ([\\d, ]{7}) "
    "([\\d, ]{10}) ([\\d ]{8})$");
const QString Layout2 = QStringLiteral(
    "^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) (.{30}) "
    "([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})");
const QString Layout3 = QStringLiteral(
    "^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) (.{40}) "
    "([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})");

// dd/mm/yy?hh:nn:ss (17 characters), else dd/mm/yyyy hh:nn[:ss].
QString ParseCallDateTime(QStringView Text) {
    QString t;
    t.reserve(14);
    if (Text.size() == 17)
        t.append(QLatin1String("20"))
            .append(Text.mid(6, 2))
            .append(Text.mid(3, 2))
            .append(Text.mid(0, 2))
            .append(Text.mid(9, 2))
            .append(Text.mid(12, 2))
            .append(Text.mid(15, 2));
    else
        t.append(Text.mid(6, 4))
            .append(Text.mid(3, 2))
            .append(Text.mid(0, 2))
            .append(Text.mid(11, 2))
            .append(Text.mid(14, 2))
            .append(Text.size() < 18 ? QStringView(u"00") : Text.mid(17, 2));
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{3C8E51A7-6B2D-4F94-8E1A-C7D05B92E4F3}")});
    return t;
}

// Whole minutes as seconds: layout 1 an integer, layouts 2 and 3 a decimal number truncated.
quint32 MinutesToSeconds(const QString &Minutes, bool Decimal) {
    double minutes = 0;
    if (Decimal)
        minutes = std::trunc(Rtl::StrToFloat(Minutes));
    else
        minutes = double(Rtl::StrToInt(Minutes));
    // The columns hold at most seven characters, so only a sign could leave the range.
    if (!(minutes >= 0) || minutes * 60 > 4294967295.0)
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Minutes)},
            {QStringLiteral("{9A4F2C61-D37B-4E58-A1C9-5B8E06F3D2A7}")});
    return quint32(minutes) * 60;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Комстар"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('-', '.', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr layout1(Layout1), layout2(Layout2), layout3(Layout3);
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        for (i = 0; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            const QString line = text.Decode(raw);
            // Groups of date, own number, other party, zone second and first part, minutes,
            // cost and service.
            static const int one[8] = {1, 2, 3, 4, 5, 6, 8, 9};
            static const int other[8] = {2, 4, 5, 6, 7, 8, 10, 11};
            TSimpleExpr *re = nullptr;
            if (layout1.Exec(line))
                re = &layout1;
            else if (layout2.Exec(line)) // layout 3 only for a line that is no layout 2
                re = &layout2;
            else if (layout3.Exec(line))
                re = &layout3;
            else
                continue;
            const int *g = re == &layout1 ? one : other;
            const auto group = [re](int n) { return TrimView(re->View(n)); };
            rec.Clear();
            rec.PhoneNum = group(g[1]).right(10).toString();
            rec.CallDateTime = ParseCallDateTime(group(g[0]));
            rec.Abonent = group(g[2]).toString();
            rec.AbonentPrep = rec.Abonent.right(10);
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = group(g[4]).toString();
            rec.ZoneVTK.append(QLatin1String(", ")).append(group(g[3]));
            rec.Service = group(g[7]).toString();
            rec.ServicePrep = CC::SP_CALL;
            rec.local_MG_roum = CC::ZONE_LOCAL;
            rec.Duration = MinutesToSeconds(group(g[5]).toString(), re != &layout1);
            rec.Cost = CommonMethods::MyStrToFloat(group(g[6]).toString());
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::Comstar_TXT
