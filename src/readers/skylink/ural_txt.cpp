#include "readers/skylink/ural_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <cmath>

namespace Korimo::Loaders::Skylink::Ural_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine =
    QStringLiteral("(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)"
                   "\\t(.*?)$");

// dd?mm?yyyy hh?nn?ss
const PlainFields::TCallTimeLayout CallTime{
    19, 6, 3, 0, 11, 14, 17, QStringLiteral("\"%s\" неверная дата и время")};

// Where the volume unit begins in the lowered quantity text, -1 when it names none.
qsizetype VolumeUnitAt(QStringView Lower) {
    const qsizetype kb = Lower.indexOf(QStringLiteral("кб"));
    const qsizetype latin = Lower.indexOf(QLatin1String("kb"));
    if (kb < 0)
        return latin;
    return latin < 0 ? kb : std::min(kb, latin);
}

QString ServiceToServicePrep(const QString &Quantity) {
    // Only a text holding a "б"/"Б" or "b"/"B" can name a unit; most are plain numbers.
    bool letter = false;
    for (const QChar c : Quantity)
        letter = letter || c.unicode() > 0x39;
    if (letter && VolumeUnitAt(Quantity.toLower()) >= 0)
        return CC::SP_INTERNET;
    return Quantity == QLatin1String("1") ? CC::SP_SMS : CC::SP_CALL;
}

QString StrToDirection(QStringView Text) {
    if (Text == u"I")
        return CC::DIR_IN;
    if (Text == u"O")
        return CC::DIR_OUT;
    throw TxException(QStringLiteral("Не удалось определить направление вызова StrToDirection: ") +
                          Rtl::OutsideText(Text),
                      {QStringLiteral("{6A1E5C93-D28B-4F47-A3E0-7B95C2D4E816}")});
}

// Kilobytes before the unit, "," read as ".", in bytes.
quint32 ParseTrafficVolume(const QString &Text) {
    const QString lower = Text.toLower();
    const QString number =
        lower.left(VolumeUnitAt(lower)).replace(QLatin1Char(','), QLatin1Char('.'));
    double kb = 0;
    if (!Rtl::TryStrToFloat(number, kb) || !(kb >= 0) || kb * 1024 >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{D3F80B27-4C6E-4A19-95B1-E2A7C06D3F58}")});
    return quint32(std::trunc(kb * 1024));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Скайлинк: Екатеринбург: TXT"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        // Every line is read, the last one too.
        for (i = 0; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            SetLoadPercent(int(i * 100 / count));
            if (!re.Exec(text.Decode(raw)))
                continue;
            const QString quantity = re.Match(3);
            rec.Clear();
            rec.PhoneNum = re.Match(1);
            rec.CallDateTime = PlainFields::CallTimeAt(
                re.View(2), CallTime, QStringLiteral("{2E9C7A14-5B3D-4F80-9D6A-B1E48C3F7025}"),
                QStringLiteral("{9F4B2D68-E1A7-4C35-8B92-0D6C5E3A1F74}"));
            rec.Service = re.Match(8);
            rec.ServicePrep = ServiceToServicePrep(quantity);
            rec.Abonent = re.Match(4);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = StrToDirection(re.View(5));
            rec.ZonePC = re.Match(6);
            rec.ZoneVTK = re.Match(7);
            rec.Cost = CommonMethods::MyStrToFloat(re.Match(9));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            rec.Duration =
                rec.ServicePrep == CC::SP_INTERNET
                    ? ParseTrafficVolume(quantity)
                    : PlainFields::WholeSeconds(
                          quantity, QStringLiteral("{47C2E9A5-0B6D-4E83-B9F1-5A3D8C62E07B}"));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Skylink::Ural_TXT
