#include "readers/megafon/federal_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/formatsettings.h"
#include "readers/megafon/fieldroutines.h"

namespace Korimo::Loaders::Megafon::Federal_TXT {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: федеральная (корп.)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.TXT|*.TXT|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        Platform::TRegExpr row(QStringLiteral(
            "^(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)$"));
        Platform::TRegExpr roaming(QStringLiteral("\\+7(\\d{10})"));
        Platform::TRegExpr home(QStringLiteral("(\\d{10})"));
        Platform::TRegExpr callDate(
            QStringLiteral("^\\d{2}\\.\\d{2}\\.[\\d{2}]*\\d{2} \\d{2}:\\d{2}:\\d{2}"));
        QString phone;
        bool inRoaming = false;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            if (!row.Exec(text.Decode(raw)))
                continue;
            const QString first = row.Match(1);
            if (roaming.Exec(first)) {
                phone = roaming.Match(1);
                inRoaming = true;
                continue;
            }
            if (home.Exec(first)) {
                phone = home.Match(1);
                inRoaming = false;
                continue;
            }
            if (!callDate.Exec(first))
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = FR::ParseCallDateTimeTwoYear(first);
            const QString service = row.Match(2);
            rec.Service = service;
            rec.Direction = FR::ServiceToDirectionAnywhere(service);
            rec.ServicePrep = FR::ServiceToServicePrepFederal(row.Match(4), service);
            rec.local_MG_roum = FR::ServiceToZoneRoamingFlag(service, inRoaming);
            if (inRoaming)
                rec.ZonePC = row.Match(3);
            else
                rec.ZoneVTK = row.Match(3);
            rec.Abonent = row.Match(4);
            rec.AbonentPrep = rec.Abonent;
            rec.Cost = CommonMethods::MyStrToCurr(row.Match(7));
            const QString amount = row.Match(5);
            const QString unit = row.Match(6).toLower();
            if (rec.ServicePrep != CC::SP_INTERNET) {
                if (amount.contains(QLatin1Char(':')))
                    rec.Duration = FR::ParseDuration(amount);
                else if (unit == QStringLiteral("минута"))
                    rec.Duration =
                        FR::ScaledDuration(CommonMethods::MyStrToFloat(amount), 60, amount);
                else
                    rec.Duration = FR::IntegerDuration(amount);
            } else {
                const QString volume = QString(amount).replace(QLatin1Char(':'), QLatin1Char('.'));
                const qint64 factor = unit == QStringLiteral("байт")       ? 1
                                      : unit == QStringLiteral("килобайт") ? 1024
                                                                           : 1048576;
                rec.Duration =
                    FR::ScaledDuration(CommonMethods::MyStrToCurr(volume), factor, amount);
            }
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Federal_TXT
