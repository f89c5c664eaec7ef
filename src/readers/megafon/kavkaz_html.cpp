#include "readers/megafon/kavkaz_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/recoding.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/formatsettings.h"
#include "readers/megafon/fieldroutines.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Kavkaz_HTML {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Кавказ"), QStringLiteral("04.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        Platform::TRegExpr header(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру.*?(\\d{10})<"));
        Platform::TRegExpr callRow(QStringLiteral(
            ">(\\d{2}\\.\\d{2}\\.\\d{2}).*?\\\">(\\d{2}:\\d{2}:\\d{2}).*?\\\">(.*?)<.*?\\\">(.*?)<"
            ".*?\\\">(.*?)<.*?\\\">(.*?)<.*?\\\">(.*?)<.*?\\\">(.*?)<"));
        Platform::TRegExpr total(QStringLiteral(">Итого по абоненту:<.*?(\\d+\\.\\d+)<"));
        const QStringMatcher headerNeeds(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру"));
        const QStringMatcher totalNeeds(QStringLiteral(">Итого по абоненту:<"));
        QString phone;
        bool callDelivered = false;
        bool stopped = false;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        text.Next(raw); // the first line is never examined
        for (i = 1; i < count; ++i) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            if (!text.Next(raw))
                break;
            const QString line = Recoding::FromUtf8(raw, text.Encoding());
            // Each search only where the line holds the text its expression cannot match
            // without.
            if (headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1);
            if (line.contains(QStringLiteral("\">")) && line.contains(QLatin1Char(':')) &&
                callRow.Exec(line)) {
                rec.Clear();
                phone = phone.left(10);
                rec.PhoneNum = phone;
                rec.CallDateTime = FR::ParseCallDateTimeShort(callRow.Match(1) + QLatin1Char(' ') +
                                                              callRow.Match(2));
                rec.Abonent = FR::HtmlText(callRow.Match(3), false);
                rec.AbonentPrep = rec.Abonent;
                const QString service = FR::HtmlText(callRow.Match(6), false);
                rec.Service = service;
                rec.Direction = FR::ServiceToDirectionPrefix(service);
                rec.ServicePrep = FR::ServiceToServicePrepA(service);
                rec.local_MG_roum = FR::ServiceToZonePlain(service);
                rec.ZonePC = FR::HtmlText(callRow.Match(7), false);
                rec.Cost = CommonMethods::MyStrToCurr(callRow.Match(8));
                const QString amount = callRow.Match(4);
                if (amount.contains(QLatin1Char('.')))
                    rec.ServicePrep = CC::SP_INTERNET;
                if (rec.ServicePrep != CC::SP_INTERNET)
                    rec.Duration = amount.contains(QLatin1Char(':')) ? FR::ParseDuration(amount)
                                                                     : FR::IntegerDuration(amount);
                else
                    rec.Duration =
                        FR::ScaledDuration(CommonMethods::MyStrToCurr(QString(amount).replace(
                                               QLatin1Char(':'), QLatin1Char('.'))),
                                           1048576, amount);
                LoadCallBack(&rec, LinePercent(i, count));
                callDelivered = true;
            } else if (!phone.isEmpty() && totalNeeds.indexIn(line) >= 0 && total.Exec(line)) {
                phone = phone.left(10);
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)),
                                int(qint64(i) * 100 / count));
            }
        }
        // A phone without calls is still listed.
        if (!stopped && !callDelivered)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Kavkaz_HTML
