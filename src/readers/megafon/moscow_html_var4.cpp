#include "readers/megafon/moscow_html_var4.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/moscow_common.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var4 {

using Korimo::Classes::Common::CommonMethods;
using Moscow::TLineWindow;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;
namespace Scan = Moscow::Scan;

namespace {

bool StrictDate(QStringView line, QString &group) {
    return Scan::Date(line, true, group);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва (вариант 4)"), QStringLiteral("07.05.2018"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.htm;*.html;*.zip|*.htm;*.html;*.zip|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Nothing is caught while the file is opened: a file or archive that cannot be read
    // raises to the caller.
    TTextLines text;
    text.LoadFromFile(FileName, true);
    SetSeparators('.', ':', '.');
    qsizetype i = 1;
    try {
        TLineWindow lines(text, 101, TLineWindow::TRecoding::CyrillicLines);
        const qsizetype count = lines.Count();
        const QString totalWord = QStringLiteral("Итого");
        const QString nbsp = QStringLiteral("&nbsp;");
        Korimo::Types::TCallRec &rec = CallRec();
        QString phone, group, amount;
        QString date, time, service, zoneVTK, number, zonePC, quantity, cost;
        bool callDelivered = false;
        bool stopped = false;
        while (i < count - 100) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            ++i;
            const QString &line = lines.Line(i);
            if (line.contains(totalWord) && Scan::TenDigits(lines.Line(i - 1), group)) {
                phone = group;
                if (Scan::Amount(lines.Line(i + 2), amount)) {
                    LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                    CommonMethods::MyStrToCurr(amount),
                                    int(qint64(i) * 100 / count));
                    i += 2;
                    continue;
                }
            }
            if (!Scan::TenDigits(line, group))
                continue;
            phone = group;
            // Every line of the row must be in shape; the row is passed over at the first one
            // that is not.
            if (!StrictDate(lines.Line(i + 1), date) || !Scan::Time(lines.Line(i + 2), time) ||
                !Scan::SecondCell(lines.Line(i + 3), service) ||
                !Scan::SecondCell(lines.Line(i + 4), zoneVTK) ||
                !Scan::SecondCell(lines.Line(i + 5), number) ||
                !Scan::SecondCell(lines.Line(i + 6), zonePC) ||
                !Scan::SecondCell(lines.Line(i + 7), quantity) ||
                !Scan::SecondCell(lines.Line(i + 9), cost))
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = FR::ParseCallDateTimeTwoYear(date + QLatin1Char(' ') + time);
            rec.Abonent = FR::HtmlText(number, false);
            rec.AbonentPrep =
                number.contains(QLatin1Char('&')) ? QString(number).remove(nbsp) : number;
            rec.Direction = FR::ServiceToDirectionPrefix(service);
            rec.Service = FR::HtmlText(service, false);
            rec.ServicePrep = FR::ServiceToServicePrepB(service);
            rec.ZonePC = FR::HtmlText(zonePC, true);
            rec.ZoneVTK = FR::HtmlText(zoneVTK, true);
            rec.local_MG_roum = FR::ServiceToZonePlain(service);
            rec.Duration = FR::ParseQuantityMixed(quantity);
            rec.Cost = CommonMethods::MyStrToCurr(cost);
            // The row's last line gives the progress.
            SetLoadPercent(LinePercent(i + 9, count));
            LoadCallBack(&rec, LoadPercent());
            callDelivered = true;
        }
        // A number without calls is still listed.
        if (!stopped && !callDelivered)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var4
