#include "readers/megafon/povolzhe_html_var_3.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_3 {

using Korimo::Classes::Common::CommonMethods;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// Only the unit decides.
QString ServiceToServicePrep(const QString &, const QString &Unit) {
    const QString u = LowerText(Unit);
    if (u.contains(QStringLiteral("шт.")))
        return CC::SP_SMS;
    if (u.contains(QStringLiteral("байт")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

} // namespace

// ">(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2})" and seven ".*?\">(.*?)<".
bool FindCallRow(QStringView t, TGroups &g) {
    qsizetype i = 0;
    for (;; ++i) {
        i = t.indexOf(QLatin1Char('>'), i);
        if (i < 0)
            return false;
        if (RowScan::LongDateTime(t, i + 1))
            break;
    }
    g.Set(1, i + 1, 19);
    qsizetype p = i + 20;
    return RowScan::OpenClose(t, p, u"\">", u"<", 7, g, 2);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Поволжье (вариант 3)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TRecodedLines page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr headings[3] = {
            Platform::TRegExpr(QStringLiteral("АБОНЕНТ: (\\d{10})")),
            Platform::TRegExpr(QStringLiteral("Абонент: \\+7/(\\d{10})")),
            Platform::TRegExpr(QStringLiteral("Абонент: (\\d{10})")),
        };
        const QStringMatcher upperNeeds(QStringLiteral("АБОНЕНТ: "));
        const QStringMatcher lowerNeeds(QStringLiteral("Абонент: "));
        Platform::TRegExpr total(QStringLiteral("Итого \\(по абоненту\\):.*?>.*?>(\\d+,\\d+)"));
        const QStringMatcher totalNeeds(QStringLiteral("Итого (по абоненту):"));
        QString phone;
        bool callDelivered = false;
        Korimo::Types::TCallRec &rec = CallRec();
        TGroups g;
        QString line;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            if (upperNeeds.indexIn(line) >= 0 || lowerNeeds.indexIn(line) >= 0)
                for (Platform::TRegExpr &h : headings)
                    if (h.Exec(line))
                        phone = h.Match(1);
            if (FindCallRow(line, g)) {
                phone = phone.left(10);
                rec.Clear();
                rec.PhoneNum = phone;
                rec.CallDateTime = RowScan::ParseCallDateTimeLong(
                    g.Get(line, 1), "{3E9B27D4-5A1C-4F86-B0D3-8C2E6A4F1B57}",
                    "{A4C81F39-7E2B-4D05-9A6C-1B3F5D7E9C28}");
                rec.Abonent = FR::HtmlText(g.Get(line, 2), false);
                rec.AbonentPrep = rec.Abonent;
                rec.Direction = FR::ServiceToDirectionPrefix(g.Get(line, 5));
                rec.ZoneVTK = FR::HtmlText(g.Get(line, 6), false);
                const QString service = FR::HtmlText(g.Get(line, 7), false);
                rec.Service = service;
                const QString q = g.Get(line, 3);
                rec.ServicePrep = ServiceToServicePrep(service, g.Get(line, 4));
                if (q.contains(QLatin1Char('.')))
                    rec.ServicePrep = CC::SP_INTERNET;
                rec.Cost = CommonMethods::MyStrToCurr(g.Get(line, 8));
                rec.local_MG_roum = FR::ServiceToZonePlain(service);
                if (rec.ServicePrep != CC::SP_INTERNET)
                    rec.Duration = q.contains(QLatin1Char(':')) ? FR::ParseDuration(q)
                                                                : FR::IntegerDuration(q);
                else
                    rec.Duration = FR::ScaledDuration(CommonMethods::MyStrToCurr(QString(q).replace(
                                                          QLatin1Char(':'), QLatin1Char('.'))),
                                                      1024, q);
                SetLoadPercent(LinePercent(i, count));
                LoadCallBack(&rec, LoadPercent());
                callDelivered = true;
            } else if (!phone.isEmpty() && totalNeeds.indexIn(line) >= 0 && total.Exec(line)) {
                phone = phone.left(10);
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)),
                                int(qint64(i) * 100 / count));
            }
        }
        // A load without calls still lists the last phone, also after a stop.
        if (!callDelivered)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_3
