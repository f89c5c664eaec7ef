/*
 * Turns a Megafon HTML detail page into call and payment records, one line at a time. LoadDetail
 * remembers the number from the latest header line, and FindCallRow splits a call row into eight
 * cells by position, from which the shared record is refilled and passed to LoadCallBack. A line
 * without a call row may instead give a payment record with the total, once a number is known.
 * Texts made from repeated service and zone cells are kept for the length of one page. The first
 * exception ends the page.
 */
#include "readers/megafon/kavkaz_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

#include <algorithm>

namespace Korimo::Loaders::Megafon::Kavkaz_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "dd<sep>dd<sep>dd" at i.
bool ThreePairs(QStringView t, qsizetype i, QChar sep) {
    // The length test comes first, so short-circuiting keeps every index below inside the text.
    return i + 8 <= t.size() && IsDigit(t[i]) && IsDigit(t[i + 1]) && t[i + 2] == sep &&
           IsDigit(t[i + 3]) && IsDigit(t[i + 4]) && t[i + 5] == sep && IsDigit(t[i + 6]) &&
           IsDigit(t[i + 7]);
}

// Where "\">" first stands at from or later, -1 when nowhere: each ">" found after from looked
// at for the quote before it.
qsizetype FindQuoteGt(QStringView t, qsizetype from) {
    // Starting at from + 1 keeps the quote itself at from or later, and q - 1 never negative.
    for (qsizetype q = FindChar(t, u'>', from + 1); q >= 0; q = FindChar(t, u'>', q + 1))
        if (t[q - 1] == u'"')
            return q - 1;
    return -1;
}

// The call row expression, ">(dd.dd.dd).*?\">(dd:dd:dd)" and six ".*?\">(.*?)<", found by
// taking the earliest place of every part: each later part only needs its text somewhere
// further on, so no later choice could succeed where the earliest fails. Groups 1..8 as
// start and length.
bool FindCallRow(QStringView t, qsizetype (&at)[8], qsizetype (&len)[8]) {
    qsizetype i = 0;
    for (;; ++i) {
        i = FindChar(t, u'>', i);
        if (i < 0)
            return false;
        if (ThreePairs(t, i + 1, QLatin1Char('.')))
            break;
    }
    at[0] = i + 1;
    len[0] = 8;
    // The date fills i + 1 to i + 8, so the search goes on at i + 9, the first place after it.
    qsizetype p = i + 9;
    for (;;) {
        p = FindQuoteGt(t, p);
        if (p < 0)
            return false;
        if (ThreePairs(t, p + 2, QLatin1Char(':')))
            break;
        // Steps past the quote that failed; without this the same one would be found again for
        // ever.
        ++p;
    }
    at[1] = p + 2;
    len[1] = 8;
    // Skips the quote, the ">" and the eight characters of the time.
    p += 10;
    for (int g = 2; g < 8; ++g) {
        p = FindQuoteGt(t, p);
        if (p < 0)
            return false;
        const qsizetype from = p + 2;
        const qsizetype end = FindChar(t, u'<', from);
        if (end < 0)
            return false;
        at[g] = from;
        len[g] = end - from;
        // The expression consumes the "<", so the next cell is looked for after it. An empty cell
        // is accepted with length 0.
        p = end + 1;
    }
    return true;
}

// A zone cell and its text.
struct TZoneText {
    QString Cell, Text;
};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Кавказ"), QStringLiteral("04.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TRecodedLines page(FileName);
        const qsizetype count = page.Count();
        // The ten digits must stand right before "<", so a longer number gives its last ten:
        // "71234567890<" yields "1234567890".
        Platform::TRegExpr header(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру.*?(\\d{10})<"));
        Platform::TRegExpr total(QStringLiteral(">Итого по абоненту:<.*?(\\d+\\.\\d+)<"));
        // Each matcher repeats the fixed text of its expression; change both together, or matching
        // lines are skipped before the expression runs.
        const QStringMatcher headerNeeds(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру"));
        const QStringMatcher totalNeeds(QStringLiteral(">Итого по абоненту:<"));
        QString phone;
        // One flag for the whole page, set by calls only: a total does not set it.
        bool callDelivered = false;
        Korimo::Types::TCallRec &rec = CallRec();
        qsizetype at[8], len[8];
        QString line;
        PlainFields::TMemo<FR::TServiceCell> services;
        PlainFields::TMemo<TZoneText> zones;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            // Each search only where the line holds the text its expression cannot match
            // without.
            if (headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1);
            // The header was tested first, so a call on the same line gets the new number. One
            // call at most is taken from a line.
            if (FindCallRow(line, at, len)) {
                const auto view = [&](int g) {
                    // Groups count from 1, the arrays from 0. The views point into line and hold
                    // only until the next line is read.
                    return QStringView(line).mid(at[g - 1], len[g - 1]);
                };
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep>();
                phone = phone.left(10);
                rec.PhoneNum = phone;
                // "dd.mm.yy hh:nn:ss" of the first two groups (eight digits and dots or colons
                // each), read as the short form reads it.
                char16_t stamp[17];
                // FindCallRow guarantees eight characters in each group, filling the 17 exactly:
                // "04.07.14" and "12:30:05" become "20140704123005". There is no terminator, so
                // the length is passed.
                std::copy_n(view(1).utf16(), 8, stamp);
                stamp[8] = u' ';
                std::copy_n(view(2).utf16(), 8, stamp + 9);
                FR::ParseCallDateTimeTwoYear(QStringView(stamp, 17), rec.CallDateTime);
                FR::SetHtmlText(rec.Abonent, view(3), false);
                Korimo::Types::SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                const QStringView serviceCell = view(6);
                const FR::TServiceCell &kind =
                    services.Get([&](const FR::TServiceCell &k) { return k.Cell == serviceCell; },
                                 [&] { return FR::ServiceCellA(serviceCell, false); });
                rec.Service = kind.Service;
                rec.Direction = kind.Direction;
                rec.ServicePrep = kind.ServicePrep;
                rec.local_MG_roum = kind.Zone;
                const QStringView zoneCell = view(7);
                rec.ZonePC = zones
                                 .Get([&](const TZoneText &z) { return z.Cell == zoneCell; },
                                      [&] {
                                          TZoneText z;
                                          z.Cell = zoneCell.toString();
                                          z.Text = FR::HtmlText(z.Cell, false);
                                          return z;
                                      })
                                 .Text;
                rec.Cost = PlainFields::Cost(view(8));
                const QStringView amount = view(4);
                // A point in the amount overrides the category taken from the service cell, so
                // this must follow that assignment and precede the choice of duration.
                if (amount.contains(QLatin1Char('.')))
                    rec.ServicePrep = CC::SP_INTERNET;
                // Outside internet, "2:05" gives 125 and "37" gives 37.
                if (rec.ServicePrep != CC::SP_INTERNET)
                    rec.Duration = amount.contains(QLatin1Char(':')) ? FR::ParseDurationView(amount)
                                                                     : FR::IntegerDuration(amount);
                else {
                    const QString text = amount.toString();
                    // "1.50" gives 1572864; with an internet service, "2:50" is read as 2.50 and
                    // gives 2621440. The unchanged text is passed along so that an error names the
                    // cell as written.
                    rec.Duration =
                        FR::ScaledDuration(CommonMethods::MyStrToCurr(QString(text).replace(
                                               QLatin1Char(':'), QLatin1Char('.'))),
                                           1048576, text);
                }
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
        if (!page.Stopped() && !callDelivered)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        // i is declared outside the try so that it can be read here. Records already handed over
        // are not taken back.
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Kavkaz_HTML
