/*
 * Reads two kinds of HTML pages and turns them into call records and charge records handed to the
 * base loader's callbacks. LoadDetail looks for the report title in the first 31 lines, rewinds
 * the text and passes it to one of two methods. The client report is read in one pass; the other
 * report is read twice, first for charges and then for calls. Both recode a line at a time and cut
 * it with the hand-written scans, whose results are views into that line, so they must be used
 * before the next line is read. Both also fill the one record shared through CallRec and carry the
 * current phone from a heading line to the rows below it.
 */
#include "readers/megafon/moscow_html_var1.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/loaderrors.h"
#include "import/recoding.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Moscow_HTML_var1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// Takes ASCII digits only, where QChar::isDigit would also accept the digits of other scripts;
// SetRowTime relies on this when it copies the characters unchecked.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// shape at i: 'd' a digit, any other character itself.
bool ShapeAt(QStringView t, qsizetype i, const char *shape, qsizetype length) {
    // A shape that would run past the end fails here, so callers may pass the position just after
    // a ">" that closes the text.
    if (i + length > t.size())
        return false;
    // As "d" stands for a digit, a shape cannot ask for the letter itself, and length has to equal
    // the number of characters in shape.
    for (qsizetype k = 0; k < length; ++k)
        if (shape[k] == 'd' ? !IsDigit(t[i + k]) : t[i + k] != QLatin1Char(shape[k]))
            return false;
    return true;
}

// The first ">" followed by shape; -1 when none.
qsizetype FirstAfterGt(QStringView t, qsizetype from, const char *shape, qsizetype length) {
    // The result is the position of the ">" and not of the shape, so callers add 1 to reach the
    // text: with ">" at 4 the shape begins at 5.
    for (qsizetype p = FindChar(t, u'>', from); p >= 0; p = FindChar(t, u'>', p + 1))
        if (ShapeAt(t, p + 1, shape, length))
            return p;
    return -1;
}

// Count times ".*?\">(.*?)<" from pos: each cell the text after the nearest "\">" up to the
// nearest "<". The nearest place of each part is the expression's match: a later one only
// leaves less text for the parts after it.
bool QuotedCells(QStringView t, qsizetype pos, int count, QStringView *cells) {
    const QStringView quoteGt(u"\">");
    for (int g = 0; g < count; ++g) {
        // Each search starts after the "<" that closed the cell before. From `">ab</td><td
        // class="n">cd<` the first round takes "ab" and the second "cd"; two adjacent marks,
        // `"><`, give an empty cell, which still counts. On failure the cells already found stay
        // written, so the caller must not use them.
        pos = FindText(t, quoteGt, pos);
        if (pos < 0)
            return false;
        const qsizetype from = pos + 2;
        const qsizetype end = FindChar(t, u'<', from);
        if (end < 0)
            return false;
        cells[g] = t.mid(from, end - from);
        pos = end + 1;
    }
    return true;
}

// The client call report's row:
// ">(\d{2}\.\d{2}\.\d{2}).*?\">(\d{2}:\d{2}:\d{2})" and six ".*?\">(.*?)<"; groups 1..8.
bool ClientCallRow(QStringView t, QStringView (&g)[8]) {
    // The first date is enough: a match starting from a later date would also be reachable from
    // this one, as the text between date and time may be anything.
    const qsizetype p = FirstAfterGt(t, 0, "dd.dd.dd", 8);
    if (p < 0)
        return false;
    g[0] = t.mid(p + 1, 8);
    // The ">" and the eight characters of the date end at p + 8, so the search for the time goes
    // on from p + 9.
    qsizetype q = p + 9;
    // A quoted tag end that is not followed by a time is passed over, one character further on
    // each round, until one is or the line ends.
    for (;; ++q) {
        q = FindText(t, u"\">", q);
        if (q < 0)
            return false;
        if (ShapeAt(t, q + 2, "dd:dd:dd", 8))
            break;
    }
    g[1] = t.mid(q + 2, 8);
    // The time fills q + 2 to q + 9, so the cells are sought from q + 10; they land in g[2] to
    // g[7].
    return QuotedCells(t, q + 10, 6, g + 2);
}

// The charges-and-calls report's call row:
// ">(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2})" and six ".*?\">(.*?)<"; groups 1..7.
bool ReportCallRow(QStringView t, QStringView (&g)[7]) {
    // The shape is 19 characters long: ten of date, a space and eight of time. They end at p + 19,
    // and the cells are sought from p + 20.
    const qsizetype p = FirstAfterGt(t, 0, "dd.dd.dddd dd:dd:dd", 19);
    if (p < 0)
        return false;
    g[0] = t.mid(p + 1, 19);
    return QuotedCells(t, p + 20, 6, g + 1);
}

// ">dd.dd.dd - dd.dd.dd<.*?>(\d+\.\d\d)<" (a period) or ">dd.dd.dd<.*?>(\d+\.\d\d)<" (a
// date): the amount after the first such cell.
bool DatedAmount(QStringView t, bool period, QString &group) {
    const char *shape = period ? "dd.dd.dd - dd.dd.dd<" : "dd.dd.dd<";
    // The length includes the closing "<", which keeps the two shapes apart: a cell holding a
    // period has " - " after its first date and so fails the single-date shape.
    const qsizetype length = period ? 20 : 9;
    const qsizetype p = FirstAfterGt(t, 0, shape, length);
    if (p < 0)
        return false;
    // Only the first such cell counts: a later one leaves fewer amounts after it.
    for (qsizetype a = t.indexOf(QLatin1Char('>'), p + 1 + length); a >= 0;
         a = t.indexOf(QLatin1Char('>'), a + 1)) {
        qsizetype k = a + 1;
        while (k < t.size() && IsDigit(t[k]))
            ++k;
        // At least one digit must precede the period. For ">150.00<" with a = 0, k stops at 4 and
        // the group is the six characters from 1, "150.00". A ">" with other text behind it is
        // skipped.
        if (k > a + 1 && ShapeAt(t, k, ".dd<", 4)) {
            group = t.mid(a + 1, k + 3 - a - 1).toString();
            return true;
        }
    }
    return false;
}

// The duration of a call row: for internet the amount of megabytes (":" read as the decimal
// point) in bytes, else the call's seconds.
quint32 RowDuration(const QString &servicePrep, const QString &amount) {
    // The choice rests on the prepared service name, so the caller must have settled that name
    // first.
    if (servicePrep != CC::SP_INTERNET)
        return FR::ParseDuration(amount);
    // An internet amount of "3:25" is thus read as 3.25 megabytes and scaled by 1048576, not as
    // three minutes and 25 seconds.
    return FR::ScaledDuration(
        CommonMethods::MyStrToCurr(QString(amount).replace(QLatin1Char(':'), QLatin1Char('.'))),
        1048576, amount);
}

// The row's dd.mm.yy and hh:nn:ss as 20yymmddhhnnss, into Out: the row's shape has digits
// there, so the text needs none of the checks of ParseCallDateTimeTwoYear.
void SetRowTime(QString &Out, QStringView Date, QStringView Time) {
    char16_t t[14] = {u'2', u'0'};
    // Start of each pair of digits in output order: year, month and day in the date, then hour,
    // minute and second in the time. "04.07.14" and "12:34:56" give "20140704123456".
    const qsizetype at[6] = {6, 3, 0, 0, 3, 6};
    for (int k = 0; k < 6; ++k) {
        const QStringView part = k < 3 ? Date : Time;
        t[2 + 2 * k] = part[at[k]].unicode();
        t[3 + 2 * k] = part[at[k] + 1].unicode();
    }
    SetText(Out, QStringView(t, 14));
}

int ChargePercent(qsizetype i, qsizetype count) {
    return int(qint64(i) * 100 / count);
}

const QString Title = QStringLiteral("<title>Отчет о вызовах клиента</title>");

} // namespace

// Groups is changed only on a match, and the views are copied into strings, so the result does not
// depend on Line afterwards.
bool MatchClientCallRow(const QString &Line, QStringList &Groups) {
    QStringView g[8];
    if (!ClientCallRow(Line, g))
        return false;
    Groups.clear();
    for (const QStringView v : g)
        Groups.append(v.toString());
    return true;
}

bool MatchReportCallRow(const QString &Line, QStringList &Groups) {
    QStringView g[7];
    if (!ReportCallRow(Line, g))
        return false;
    Groups.clear();
    for (const QStringView v : g)
        Groups.append(v.toString());
    return true;
}

// Group keeps its earlier text when nothing matches.
bool MatchDatedAmount(const QString &Line, bool Period, QString &Group) {
    return DatedAmount(Line, Period, Group);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва (вариант 1)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.htm;*.html;*.zip|*.htm;*.html;*.zip|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Nothing is caught here: a file or archive that cannot be read raises to the caller.
    TTextLines text;
    text.LoadFromFile(FileName, true);
    // A text of 30 lines or fewer yields no records and no error.
    if (text.Count() <= 30)
        return;
    QString head;
    QByteArrayView raw;
    for (int k = 0; k <= 30 && text.Next(raw); ++k)
        head += Recoding::FromUtf8(raw, text.Encoding());
    const bool clientReport = head.contains(Title);
    head.clear();
    text.Rewind();
    if (clientReport)
        LoadClientCallReport(text);
    else
        LoadChargesAndCallsReport(text);
}

void TLoader::LoadClientCallReport(TTextLines &Text) {
    SetSeparators('.', ':', '.');
    // Declared outside the try block so that the handler can still tell which line was being read.
    qsizetype i = 0;
    try {
        const qsizetype count = Text.Count();
        Platform::TRegExpr header(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру.*?(\\d{10})<"));
        Platform::TRegExpr total(QStringLiteral(">Итого по абоненту:<.*?(\\d+\\.\\d+)<"));
        // Each expression is tried only on lines holding the text it cannot match without.
        const QStringMatcher headerNeeds(
            QStringLiteral("Детализация оказанных услуг по Абонентскому номеру"));
        const QStringMatcher totalNeeds(QStringLiteral(">Итого по абоненту:<"));
        QString phone;
        bool callSeen = false;
        bool stopped = false;
        TCallRec &rec = CallRec();
        PlainFields::TMemo<FR::TServiceCell> services;
        QByteArrayView raw;
        QStringView g[8];
        // One line's room for the whole file.
        QString line;
        Text.Next(raw); // line 0 is not examined
        // One line is read per round, which keeps i equal to the index of the line in hand; the
        // percentages and the error message depend on that.
        for (i = 1; i < count; ++i) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            if (!Text.Next(raw))
                break;
            Recoding::FromUtf8(raw, Text.Encoding(), line);
            // The heading is tested before the row, and its number holds for the rows that follow
            // until another heading replaces it.
            if (headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1).left(10);
            if (ClientCallRow(line, g)) {
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                             &TCallRec::ServicePrep, &TCallRec::ZonePC, &TCallRec::local_MG_roum>();
                // The nine fields excepted above still hold the previous row's text, so each must
                // be set on every path below. A field dropped from these assignments has to leave
                // the exception list too.
                SetText(rec.PhoneNum, phone);
                SetRowTime(rec.CallDateTime, g[0], g[1]);
                FR::SetHtmlText(rec.Abonent, g[2], false);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                FR::SetHtmlText(rec.ZonePC, g[6], true);
                const QStringView cell = g[5];
                // Rows with the same service cell share one result, so the cell is interpreted
                // again only when the memo has no entry for it.
                const FR::TServiceCell &facts =
                    services.Get([&](const FR::TServiceCell &f) { return f.Cell == cell; },
                                 [&] { return FR::ServiceCellA(cell, true); });
                SetText(rec.Service, facts.Service);
                SetText(rec.Direction, facts.Direction);
                SetText(rec.ServicePrep, facts.ServicePrep);
                // ZonePC must already be set: a non-empty one means roaming whatever the service
                // says, and an empty one leaves the zone to the service cell.
                SetText(rec.local_MG_roum, rec.ZonePC.isEmpty() ? facts.Zone : CC::ZONE_ROUM);
                rec.Cost = PlainFields::Cost(g[7]);
                const QStringView amount = g[3];
                // A period in the amount marks traffic and overrides the name taken from the
                // service cell. This has to come before RowDuration, which chooses between
                // megabytes and seconds by that name.
                if (FindChar(amount, u'.') >= 0)
                    SetText(rec.ServicePrep, CC::SP_INTERNET);
                rec.Duration = RowDuration(rec.ServicePrep, amount.toString());
                SetLoadPercent(LinePercent(i, count));
                LoadCallBack(&rec, LoadPercent());
                callSeen = true;
            } else if (!phone.isEmpty() && totalNeeds.indexIn(line) >= 0 && total.Exec(line)) {
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)),
                                ChargePercent(i, count));
            }
        }
        // A phone without calls is still listed.
        if (!stopped && !callSeen)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        // The index counts from 0, the line shown to the user from 1.
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

void TLoader::LoadChargesAndCallsReport(TTextLines &Text) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        const qsizetype count = Text.Count();
        Platform::TRegExpr phoneTotal(QStringLiteral("rowspan.*?>(\\d{10})<.*?>(\\d+\\.\\d{2})"));
        Platform::TRegExpr heading(QStringLiteral(">Телефон № (\\d{10})<"));
        const QStringMatcher phoneTotalNeeds(QStringLiteral("rowspan"));
        const QStringMatcher headingNeeds(QStringLiteral(">Телефон № "));
        // On true the number is left in heading, where the caller takes it with Match(1) before
        // another line is tried.
        const auto isHeading = [&](const QString &line) {
            return headingNeeds.indexIn(line) >= 0 && heading.Exec(line);
        };
        QString phone;
        QByteArrayView raw;
        const auto readLine = [&] {
            // Past the end of the text an empty line is returned, which matches none of the
            // expressions, so the loops still finish by their index.
            return Text.Next(raw) ? Recoding::FromUtf8(raw, Text.Encoding()) : QString();
        };

        // Pass 1: the charges, up to ten lines before the end; the processing flag is not read.
        QString line = readLine(); // line i
        QString amount;
        i = 0;
        // Throughout this pass line holds line i, so both must move together. With 100 lines the
        // last one examined is 89, here and in the inner loop alike.
        while (i < count - 10) {
            if (phoneTotalNeeds.indexIn(line) >= 0 && phoneTotal.Exec(line)) {
                phone = phoneTotal.Match(1).left(10);
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(phoneTotal.Match(2)),
                                ChargePercent(i, count));
            }
            bool again = false; // the line is read once more as a heading
            if (isHeading(line)) {
                phone = heading.Match(1).left(10);
                while (i + 1 < count - 10) {
                    ++i;
                    line = readLine();
                    // The period is tried first and one line gives at most one fee, even if it
                    // holds both kinds of cell.
                    if (DatedAmount(line, true, amount) || DatedAmount(line, false, amount)) {
                        LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(),
                                        CommonMethods::MyStrToCurrDef(amount, Rtl::Currency()),
                                        ChargePercent(i, count));
                    } else if (isHeading(line)) {
                        // The next phone's heading ends this run. It is kept as the current line,
                        // without moving i, so that the outer loop takes its number.
                        again = true;
                        break;
                    }
                }
                if (!again) {
                    // The run reached the end: the step's increase ends the pass.
                    ++i;
                    break;
                }
            }
            if (!again) {
                ++i;
                line = readLine();
            }
        }

        // Pass 2: the calls.
        Text.Rewind();
        const QString marker1 = QStringLiteral("Детализация вызовов тел.");
        const QString marker2 = QStringLiteral("Детализация вызовов телефона");
        // The common beginning of both markers, so one search rules out nearly every line before
        // the two are told apart.
        const QStringMatcher markerNeeds(QStringLiteral("Детализация вызовов тел"));
        const QString cellEnd = QStringLiteral("</td>");
        bool callSeen = false;
        bool stopped = false;
        Korimo::Types::TCallRec &rec = CallRec();
        QStringView g[7];
        Text.Next(raw); // line 0 is not examined
        // The phone left by the first pass stays in force until a marker line replaces it.
        for (i = 1; i < count; ++i) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            line = readLine();
            if (markerNeeds.indexIn(line) >= 0) {
                if (line.contains(marker1))
                    phone = CommonMethods::GetStringParam(line, marker1, cellEnd).left(10);
                else if (line.contains(marker2))
                    phone = CommonMethods::GetStringParam(line, marker2, cellEnd).left(10);
            }
            if (!ReportCallRow(line, g))
                continue;
            // Everything is cleared here, so a field not set below is empty, not left from the
            // previous row.
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = FR::ParseCallDateTimeTwoYear(g[0].toString());
            rec.Abonent = FR::HtmlText(g[1].toString(), false);
            rec.AbonentPrep = rec.Abonent;
            const QString service = FR::HtmlText(g[3].toString(), true);
            rec.Service = service;
            rec.Direction = FR::ServiceToDirectionPrefix(service);
            rec.ServicePrep = FR::ServiceToServicePrepA(service);
            rec.ZonePC = FR::HtmlText(g[4].toString(), true);
            rec.ZoneVTK = FR::HtmlText(g[5].toString(), true);
            // Uses the ZonePC set just above, so the two lines cannot change places.
            rec.local_MG_roum = FR::ServiceToZoneRoaming(service, rec.ZonePC);
            const QString cost = g[6].toString();
            rec.Cost = CommonMethods::MyStrToCurr(cost);
            const QString quantity = g[2].toString();
            // As in the other report, a period marks traffic and must be noted before the duration
            // is worked out.
            if (quantity.contains(QLatin1Char('.')))
                rec.ServicePrep = CC::SP_INTERNET;
            rec.Duration = RowDuration(rec.ServicePrep, quantity);
            SetLoadPercent(LinePercent(i, count));
            // A subscription fee listed among the calls is a charge.
            if (rec.ZoneVTK.contains(QStringLiteral("Абонентска")))
                LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(),
                                CommonMethods::MyStrToCurr(cost), LoadPercent());
            else
                LoadCallBack(&rec, LoadPercent());
            // A fee row counts as well, so a report with nothing but fees among its calls gets no
            // zero record at the end. Charges from the first pass do not count.
            callSeen = true;
        }
        if (!stopped && !callSeen)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var1
