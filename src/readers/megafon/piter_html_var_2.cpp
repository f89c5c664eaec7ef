/*
 * Reads an HTML page of call details line by line and hands over a record for each call row and
 * charges for each summary row. A heading line supplies the phone number, which stays in force for
 * the call rows below it until another heading replaces it. Summary rows carry their own number
 * and are looked for only while no heading has been met. The row finders note where the cells lie,
 * and LoadDetail turns those cells into fields, choosing the category first because the reading of
 * the quantity depends on it.
 */
#include "readers/megafon/piter_html_var_2.h"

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
#include "readers/plainfields.h"

#include <algorithm>

namespace Korimo::Loaders::Megafon::Piter_HTML_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

bool Has(const QString &s, QStringView word) {
    return FindText(s, word) >= 0;
}

// The other party a and the service text s.
QString ServiceToServicePrep(const QString &Abonent, const QString &Service) {
    const QString a = LowerText(Abonent);
    const QString s = LowerText(Service);
    // The other party is tested before the service, and the order matters: "mms" in the party
    // gives the internet category, while "mms" in the service alone gives SMS. Likewise a service
    // naming both "sms" and "gprs" counts as SMS.
    if (Has(a, u"internet") || Has(a, u"wap") || Has(a, u"mms"))
        return CC::SP_INTERNET;
    if (Has(s, u"sms") || Has(s, u"mms") || Has(s, u"ммс"))
        return CC::SP_SMS;
    if (Has(s, u"gprs") || Has(s, u"интернет"))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// The unit words the quantity is read by.
enum class TUnit { Other, Minute, Megabyte, Kilobyte };

// Compares the whole lowered cell, not a part of it: "минута" is Minute, but "минут" or a cell
// with extra spaces is Other.
TUnit UnitOf(const QString &Cell) {
    const QString unit = LowerText(Cell);
    return unit == QStringLiteral("минута")     ? TUnit::Minute
           : unit == QStringLiteral("мегабайт") ? TUnit::Megabyte
           : unit == QStringLiteral("килобайт") ? TUnit::Kilobyte
                                                : TUnit::Other;
}

} // namespace

// ">(\d{2}\.\d{2}\.\d{2}).*?\">(\d{2}:\d{2}:\d{2})" and six ".*?\">(.*?)<".
bool FindCallRow(QStringView t, TGroups &g) {
    qsizetype i = 0;
    for (;; ++i) {
        i = FindChar(t, u'>', i);
        if (i < 0)
            return false;
        if (RowScan::ThreePairs(t, i + 1, QLatin1Char('.')))
            break;
    }
    g.Set(1, i + 1, 8);
    qsizetype p = i + 9;
    // A miss here ends the search without going back to a later date. A time standing after a
    // later date also stands after this one, so this scan would have found it.
    for (;; ++p) {
        p = FindText(t, u"\">", p);
        if (p < 0)
            return false;
        if (RowScan::ThreePairs(t, p + 2, QLatin1Char(':')))
            break;
    }
    g.Set(2, p + 2, 8);
    // Steps over the two characters of "\">" and the eight of the time.
    p += 10;
    // Groups 3 to 8 are, in the order LoadDetail uses them, the other party, the quantity, its
    // unit, the service, the zone text and the cost.
    return RowScan::OpenClose(t, p, u"\">", u"<", 6, g, 3);
}

// ".*?>\+7(\d{10})" and eleven ".*?>(\d+\.\d{2})": each part at its earliest place, as the
// ones after it begin with ".*?".
bool FindSummaryRow(QStringView t, TGroups &g) {
    qsizetype p = 0;
    for (;; ++p) {
        p = t.indexOf(QLatin1Char('>'), p);
        if (p < 0)
            return false;
        // A '>' that ends the line is harmless: slicing at the line's length gives an empty view,
        // which does not start with "+7".
        if (t.sliced(p + 1).startsWith(u"+7") && RowScan::Digits(t, p + 3, 10))
            break;
    }
    g.Set(1, p + 3, 10);
    p += 13;
    // Cells that hold no amount are passed over, so group numbers count the amounts found, not the
    // table's columns. Fewer than eleven amounts reject the row, though g may already have been
    // partly filled.
    for (int group = 2; group <= 12; ++group) {
        for (;; ++p) {
            p = t.indexOf(QLatin1Char('>'), p);
            if (p < 0)
                return false;
            qsizetype k = p + 1;
            while (k < t.size() && RowScan::IsDigit(t[k]))
                ++k;
            if (k > p + 1 && k < t.size() && t[k] == QLatin1Char('.') &&
                RowScan::Digits(t, k + 1, 2)) {
                // The length takes in the point and two decimals. For ">150.25" with '>' at 0, k
                // stops at 4, so the group starts at 1 and is 4 + 3 - 1 = 6 long.
                g.Set(group, p + 1, k + 3 - (p + 1));
                p = k + 3;
                break;
            }
        }
    }
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: С.Петербург (вариант 2)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TRecodedLines page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr heading(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру.*?(\\d{10})<"));
        // Found by its first letter: lines are short for the matcher's set-up.
        const QString headingNeeds =
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру");
        QString phone;
        // One record serves all the rows: the callback gets its address, and the next call row
        // overwrites it.
        TCallRec &rec = CallRec();
        // What a row takes from its service cell alone, for the few services rows repeat.
        struct TKind {
            QString Cell, Service, Direction, Zone;
            QString Prep; // the category of a call whose other party cannot decide it
        };
        // Keyed by the raw service cell. The key is an owned string because the cell is only a
        // view into line, whose text changes with each row.
        PlainFields::TMemo<TKind> kinds;
        struct TUnitCell {
            QString Cell;
            TUnit Unit;
        };
        PlainFields::TMemo<TUnitCell> units;
        // Holds positions and lengths, not text, so its views make sense only with the line just
        // scanned.
        TGroups g;
        QString line;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            // If more than ten digits stand before the '<', the last ten are taken. Once phone is
            // set, the summary branch below is closed for the rest of the page.
            if (FindText(line, headingNeeds) >= 0 && heading.Exec(line))
                phone = heading.Match(1);
            if (FindCallRow(line, g)) {
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                             &TCallRec::ZonePC, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
                // The fields named in ClearBut still hold the previous row's values, so each must
                // be written for every call; making one of these assignments conditional would
                // carry old text into a new record.
                SetText(rec.PhoneNum, QStringView(phone).left(10));
                // "dd.mm.yy hh:nn:ss" of the two cells.
                {
                    // The two cells are eight characters each: joined in place.
                    char16_t joined[17];
                    // Relies on groups 1 and 2 being exactly eight long: 8 + 1 + 8 fills the 17
                    // places, as in "05.03.14 12:30:45". There is no terminating zero, so the view
                    // is given its length.
                    std::copy_n(g.View(line, 1).utf16(), 8, joined);
                    joined[8] = u' ';
                    std::copy_n(g.View(line, 2).utf16(), 8, joined + 9);
                    FR::ParseCallDateTimeTwoYear(QStringView(joined, 17), rec.CallDateTime);
                }
                FR::SetHtmlText(rec.Abonent, g.View(line, 3), false);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                const QStringView cell = g.View(line, 6);
                const TKind &kind = kinds.Get([&](const TKind &k) { return k.Cell == cell; },
                                              [&] {
                                                  TKind k;
                                                  k.Cell = cell.toString();
                                                  k.Service = FR::HtmlText(k.Cell, false);
                                                  k.Direction =
                                                      FR::ServiceToDirectionAnywhere(k.Service);
                                                  k.Zone = FR::ServiceToZonePlain(k.Service);
                                                  k.Prep =
                                                      ServiceToServicePrep(QString(), k.Service);
                                                  return k;
                                              });
                SetText(rec.Service, kind.Service);
                SetText(rec.Direction, kind.Direction);
                FR::SetHtmlText(rec.ZonePC, g.View(line, 7), false);
                // Only an other party holding a letter of its words can change the category.
                SetText(rec.ServicePrep, FR::FederalNumberMayDecide(rec.Abonent)
                                             ? ServiceToServicePrep(rec.Abonent, kind.Service)
                                             : kind.Prep);
                rec.Cost = PlainFields::Cost(g.View(line, 8));
                SetText(rec.local_MG_roum, kind.Zone);
                const QStringView q = g.View(line, 4);
                const QStringView unitCell = g.View(line, 5);
                const TUnit unit = units
                                       .Get([&](const TUnitCell &u) { return u.Cell == unitCell; },
                                            [&] {
                                                const QString cell = unitCell.toString();
                                                return TUnitCell{cell, UnitOf(cell)};
                                            })
                                       .Unit;
                // Needs ServicePrep already set for this row. Outside the internet category a
                // colon marks a clock-style duration, whatever the unit; otherwise minutes are
                // scaled by 60, so 1.5 stands for 90, and other units are read as a whole number.
                if (rec.ServicePrep != CC::SP_INTERNET) {
                    if (FindChar(q, u':') >= 0)
                        rec.Duration = FR::ParseDurationView(q);
                    else if (unit == TUnit::Minute) {
                        const QString text = q.toString();
                        rec.Duration =
                            FR::ScaledDuration(CommonMethods::MyStrToFloat(text), 60, text);
                    } else
                        rec.Duration = FR::IntegerDuration(q);
                } else {
                    // Here a colon is taken as a decimal point, not as a time: "3:50" megabytes is
                    // 3.50 * 1048576 = 3670016. A unit that is neither megabyte nor kilobyte
                    // leaves the number unscaled.
                    const QString text = q.toString();
                    const Rtl::Currency v = CommonMethods::MyStrToCurr(
                        QString(text).replace(QLatin1Char(':'), QLatin1Char('.')));
                    const qint64 factor = unit == TUnit::Megabyte   ? 1048576
                                          : unit == TUnit::Kilobyte ? 1024
                                                                    : 1;
                    rec.Duration = FR::ScaledDuration(v, factor, text);
                }
                SetLoadPercent(LinePercent(i, count));
                LoadCallBack(&rec, LoadPercent());
            } else if (phone.isEmpty() && line.contains(QLatin1String("+7")) &&
                       FindSummaryRow(line, g)) {
                // A summary row above the first heading.
                const QString rowPhone = g.Get(line, 1);
                // Multiplied in 64 bits, so a large line index cannot overflow before the
                // division.
                const int percent = int(qint64(i) * 100 / count);
                const auto amount = [&](int group) {
                    return CommonMethods::MyStrToCurrDef(g.Get(line, group), Rtl::Currency());
                };
                if (amount(2) != Rtl::Currency())
                    LoadPlataRecord(rowPhone, CC::SP_ABON_PLATA, QString(), amount(2), percent);
                for (int group : {3, 4})
                    if (amount(group) != Rtl::Currency())
                        LoadPlataRecord(rowPhone, CC::SP_OTHER_PLATA, QString(), amount(group),
                                        percent);
                // The total is delivered even when it is zero, unlike the charges above. Groups 5
                // to 11 must match for the row to be accepted, but their amounts are not used.
                LoadPlataRecord(rowPhone, CC::SP_TOTAL_PLATA, QString(), amount(12), percent);
            }
        }
    } catch (const std::exception &e) {
        // Calls and charges handed over before the failure stay delivered; the exception only ends
        // the reading of the remaining lines.
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Piter_HTML_var_2
