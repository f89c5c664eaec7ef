#include "readers/megafon/moscow_html_var4.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/moscow_common.h"
#include "readers/plainfields.h"

#include <algorithm>

namespace Korimo::Loaders::Megafon::Moscow_HTML_var4 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using Moscow::TLineWindow;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;
namespace Scan = Moscow::Scan;

namespace {

bool StrictDate(QStringView line, QString &group) {
    return Scan::Date(line, true, group);
}

// What a row takes from its service cell alone, kept for the few services rows repeat.
struct TKind {
    QString Cell, Service, Direction, ServicePrep, Zone;
};

TKind Kind(const QString &cell) {
    return {cell, FR::HtmlText(cell, false), FR::ServiceToDirectionPrefix(cell),
            FR::ServiceToServicePrepB(cell), FR::ServiceToZonePlain(cell)};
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
        TCallRec &rec = CallRec();
        PlainFields::TMemo<TKind> services;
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
            // The word found by its first letter, without the library's set-up for a search.
            if (FindText(line, totalWord) >= 0 && Scan::TenDigits(lines.Line(i - 1), group)) {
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
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::ZonePC, &TCallRec::ZoneVTK,
                         &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, phone);
            // The date, a blank and the time joined in place, either year form.
            if (const qsizetype n = date.size() + 1 + time.size(); n == 17 || n == 19) {
                char16_t joined[19];
                std::copy(date.utf16(), date.utf16() + date.size(), joined);
                joined[date.size()] = u' ';
                std::copy(time.utf16(), time.utf16() + time.size(), joined + date.size() + 1);
                FR::ParseCallDateTimeTwoYear(QStringView(joined, n), rec.CallDateTime);
            } else {
                FR::ParseCallDateTimeTwoYear(date, time, rec.CallDateTime);
            }
            FR::SetHtmlText(rec.Abonent, number, false);
            if (number.contains(QLatin1Char('&')))
                rec.AbonentPrep = QString(number).remove(nbsp);
            else
                SetText(rec.AbonentPrep, QStringView(number));
            const TKind &kind = services.Get([&](const TKind &k) { return k.Cell == service; },
                                             [&] { return Kind(service); });
            SetText(rec.Direction, kind.Direction);
            SetText(rec.Service, kind.Service);
            SetText(rec.ServicePrep, kind.ServicePrep);
            FR::SetHtmlText(rec.ZonePC, zonePC, true);
            FR::SetHtmlText(rec.ZoneVTK, zoneVTK, true);
            SetText(rec.local_MG_roum, kind.Zone);
            rec.Duration = FR::ParseQuantityMixed(quantity);
            rec.Cost = PlainFields::Cost(cost);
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
