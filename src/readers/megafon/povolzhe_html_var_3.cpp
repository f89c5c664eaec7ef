/*
 * Reads a call statement page line by line and turns its rows into call records. LoadDetail runs
 * the loop: a heading line sets the current phone number, which stays in force for the lines below
 * it; a row accepted by FindCallRow fills the shared record from eight groups and goes to
 * LoadCallBack; a totals line becomes a payment record. The groups are offsets into the current
 * line, so they must be used before the next line is read. Direction, service and unit results are
 * remembered under the raw cell text. An exception ends the load and is shown with the line
 * number.
 */
#include "readers/megafon/povolzhe_html_var_3.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/loaderrors.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/megafon/rowscan.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

#include <algorithm>

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_3 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// Only the unit decides.
QString ServiceToServicePrep(const QString &, const QString &Unit) {
    // Lower-casing first lets "ШТ." match as well as "шт.". A unit with neither word, an empty one
    // included, counts as a call.
    const QString u = LowerText(Unit);
    if (u.contains(QStringLiteral("шт.")))
        return CC::SP_SMS;
    if (u.contains(QStringLiteral("байт")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// Whether the line holds "АБОНЕНТ: " or "Абонент: ": both found by their first letter.
bool HoldsHeading(QStringView line) {
    // A capital "А" that begins neither spelling only moves the search on by one character. A hit
    // means no more than that a number may follow; the expressions in LoadDetail decide that.
    for (qsizetype p = FindChar(line, u'А'); p >= 0; p = FindChar(line, u'А', p + 1)) {
        const QStringView rest = line.sliced(p + 1);
        if (rest.startsWith(u"БОНЕНТ: ") || rest.startsWith(u"бонент: "))
            return true;
    }
    return false;
}

} // namespace

// ">(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2})" and seven ".*?\">(.*?)<".
bool FindCallRow(QStringView t, TGroups &g) {
    // A ">" without a date and time right behind it is passed over and the search resumes at the
    // next character.
    qsizetype i = 0;
    for (;; ++i) {
        i = t.indexOf(QLatin1Char('>'), i);
        if (i < 0)
            return false;
        if (RowScan::LongDateTime(t, i + 1))
            break;
    }
    // With the ">" at 3, group 1 starts at 4 and is 19 characters long, and the scan goes on at
    // 23, the first character after the stamp.
    g.Set(1, i + 1, 19);
    qsizetype p = i + 20;
    // Groups 2 to 8 are the next seven texts between the two delimiters. If one is missing the
    // line is no call row, though g may already hold some new offsets.
    return RowScan::OpenClose(t, p, u"\">", u"<", 7, g, 2);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Поволжье (вариант 3)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    // Declared outside the try block so that the handler can tell which line was reached.
    qsizetype i = 0;
    try {
        TRecodedLines page(FileName);
        const qsizetype count = page.Count();
        // Tried in this order on a heading line, a later match replacing an earlier one. A number
        // written with "+7/" fits only the second, because the third wants a digit right after the
        // blank.
        Platform::TRegExpr headings[3] = {
            Platform::TRegExpr(QStringLiteral("АБОНЕНТ: (\\d{10})")),
            Platform::TRegExpr(QStringLiteral("Абонент: \\+7/(\\d{10})")),
            Platform::TRegExpr(QStringLiteral("Абонент: (\\d{10})")),
        };
        Platform::TRegExpr total(QStringLiteral("Итого \\(по абоненту\\):.*?>.*?>(\\d+,\\d+)"));
        // A plain search for the fixed part of the totals line, so that the expression runs only
        // on lines that hold it.
        const QStringMatcher totalNeeds(QStringLiteral("Итого (по абоненту):"));
        QString phone;
        // Set by call rows alone: a page with totals but no calls still gets the closing record
        // after the loop.
        bool callDelivered = false;
        TCallRec &rec = CallRec();
        // The direction of the few direction cells rows repeat.
        struct TKind {
            QString Cell, Direction;
        };
        PlainFields::TMemo<TKind> kinds;
        // The text and zone of the few service cells, and the category of the few unit
        // cells, rows repeat.
        struct TService {
            QString Cell, Service, Zone;
        };
        PlainFields::TMemo<TService> services;
        struct TUnit {
            QString Cell, Prep;
        };
        PlainFields::TMemo<TUnit> units;
        TGroups g;
        QString line, volume;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            if (HoldsHeading(line))
                for (Platform::TRegExpr &h : headings)
                    if (h.Exec(line))
                        phone = h.Match(1);
            if (FindCallRow(line, g)) {
                phone = phone.left(10);
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZoneVTK,
                             &TCallRec::Service, &TCallRec::ServicePrep,
                             &TCallRec::local_MG_roum>();
                // Each text that ClearBut spares is assigned below. One left out would carry the
                // previous call's value into this record.
                SetText(rec.PhoneNum, phone);
                // FindCallRow has already checked the shape, so the stamp has its 19 characters
                // and 14 digits: "05.02.2014 10:11:12" becomes "20140205101112".
                RowScan::ParseCallDateTimeLong(g.View(line, 1), rec.CallDateTime,
                                               "{3E9B27D4-5A1C-4F86-B0D3-8C2E6A4F1B57}",
                                               "{A4C81F39-7E2B-4D05-9A6C-1B3F5D7E9C28}");
                FR::SetHtmlText(rec.Abonent, g.View(line, 2), false);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                const QStringView direction = g.View(line, 5);
                // The cell is compared as a view and copied only when a new entry is made. The
                // entry needs its own copy because the view points into line, which the next row
                // overwrites.
                const TKind &kind =
                    kinds.Get([&](const TKind &k) { return k.Cell == direction; },
                              [&] {
                                  const QString cell = direction.toString();
                                  return TKind{cell, FR::ServiceToDirectionPrefix(cell)};
                              });
                SetText(rec.Direction, kind.Direction);
                FR::SetHtmlText(rec.ZoneVTK, g.View(line, 6), false);
                const QStringView serviceCell = g.View(line, 7);
                const TService &service =
                    services.Get([&](const TService &k) { return k.Cell == serviceCell; },
                                 [&] {
                                     TService k;
                                     k.Cell = serviceCell.toString();
                                     k.Service = FR::HtmlText(k.Cell, false);
                                     // Taken from the converted text of the line above, not from
                                     // the raw cell, so the two steps must stay in this order.
                                     k.Zone = FR::ServiceToZonePlain(k.Service);
                                     return k;
                                 });
                SetText(rec.Service, service.Service);
                // The quantity is looked at before the unit: "1.25" is data whatever the unit
                // says, while "3" or "02:15" leaves the choice to the unit cell.
                const QStringView q = g.View(line, 3);
                if (FindChar(q, u'.') >= 0)
                    SetText(rec.ServicePrep, CC::SP_INTERNET);
                else {
                    const QStringView unitCell = g.View(line, 4);
                    SetText(rec.ServicePrep,
                            units
                                .Get([&](const TUnit &k) { return k.Cell == unitCell; },
                                     [&] {
                                         const QString cell = unitCell.toString();
                                         return TUnit{cell, ServiceToServicePrep(QString(), cell)};
                                     })
                                .Prep);
                }
                rec.Cost = PlainFields::Cost(g.View(line, 8));
                SetText(rec.local_MG_roum, service.Zone);
                if (rec.ServicePrep != CC::SP_INTERNET)
                    rec.Duration =
                        FindChar(q, u':') >= 0 ? FR::ParseDurationView(q) : FR::IntegerDuration(q);
                else {
                    // The volume with ":" read as ".", written beside the line.
                    volume.resize(q.size());
                    // Reached without a dot too, when the unit names bytes: "12:50" is then read
                    // as 12.50 and scaled by 1024. The quantity as written goes along as the last
                    // argument below.
                    std::replace_copy(q.begin(), q.end(), volume.begin(), QLatin1Char(':'),
                                      QLatin1Char('.'));
                    rec.Duration = FR::ScaledDurationView(PlainFields::Cost(volume), 1024, q);
                }
                SetLoadPercent(LinePercent(i, count));
                // The same record is handed over for each call and cleared for the next one, so
                // its contents hold only until the following row.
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
