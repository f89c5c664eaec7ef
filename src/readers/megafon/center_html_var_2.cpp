#include "readers/megafon/center_html_var_2.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/recoding.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/fieldroutines.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Center_HTML_var_2 {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

QString ServiceToDirection(const QString &Code) {
    return Code == QLatin1String("1") || Code == QLatin1String("01") ? CC::DIR_OUT : CC::DIR_IN;
}

QString ServiceToServicePrep(const QString &Unit) {
    if (Unit == QStringLiteral("Секунда"))
        return CC::SP_CALL;
    if (Unit == QStringLiteral("Байт"))
        return CC::SP_INTERNET;
    if (Unit == QStringLiteral("Штука"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

TLoader::TLoader() : TLayoutLoader(QStringLiteral("{C22F29D2-F419-46D9-983A-A499577326D6}")) {
    SetLoaderInfo(QStringLiteral("Мегафон: Центр (вариант 2)"), QStringLiteral("03.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLayoutLoader::LoadDetail(const QString &FileName) {
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, true);
        const qsizetype count = text.Count() + 101;
        Platform::TRegExpr header(QStringLiteral(">Тел. (\\d{10})<"));
        Platform::TRegExpr callRow(QStringLiteral(
            ">(\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2})<.*?>.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<"
            ".*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<"
            ".*?>(.*?)<"));
        Platform::TRegExpr total(
            QStringLiteral(">Всего по абоненту:<.*?>Стоимость:</td><.*?>(.*?)<"));
        const QStringMatcher headerNeeds(QStringLiteral(">Тел"));
        const QStringMatcher totalNeeds(QStringLiteral(">Всего по абоненту:<"));
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        SetLoadPercent(0);
        QByteArrayView raw;
        text.Next(raw); // the first line is never examined
        while (i < count - 100) {
            ++i;
            if (!IsProcessing())
                break;
            const QString line =
                text.Next(raw) ? Recoding::FromUtf8(raw, text.Encoding()) : QString();
            if (line.isEmpty())
                continue;
            // Each search only where the line holds the text its expression cannot match
            // without.
            if (headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1);
            if (totalNeeds.indexIn(line) >= 0 && total.Exec(line))
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)), LoadPercent());
            if (!line.contains(QLatin1Char(':')) || !callRow.Exec(line))
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = Center_HTML_var_1::ParseCallDateTime(callRow.Match(1));
            rec.Abonent = FieldRoutines::HtmlText(callRow.Match(6), true);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = ServiceToDirection(callRow.Match(2));
            rec.ZoneVTK = FieldRoutines::HtmlText(callRow.Match(4), true);
            rec.Service = FieldRoutines::HtmlText(callRow.Match(10), true);
            rec.ServicePrep = ServiceToServicePrep(callRow.Match(10));
            rec.Duration = FieldRoutines::IntegerDuration(callRow.Match(8));
            rec.Cost = CommonMethods::MyStrToCurr(callRow.Match(12));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        LoadErrors::Raise(FileName, int(i + 1), e, FRaiseGuid);
    }
}

} // namespace Korimo::Loaders::Megafon::Center_HTML_var_2
