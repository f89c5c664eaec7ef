/*
 * Reads a detail page whose call rows carry the date, time, party, quantity, unit, service, zone
 * and cost in eight groups. LoadDetail keeps the phone number of the latest heading and gives it
 * to the rows that follow. What a service and unit pair implies, including the factor for its
 * quantity, is worked out once and remembered. Date and quantity first go through quick routines
 * that answer false on unusual text; the slower routines then repeat the conversion and may raise
 * the error. An exception ends the load and is shown with the file and line.
 */
#include "readers/megafon/sibir_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/outsidetext.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

#include <limits>

namespace Korimo::Loaders::Megafon::Sibir_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// Case-sensitive, so the callers lower-case their text and pass lower-case words.
bool Has(const QString &s, const char16_t *word) {
    return s.contains(QStringView(word));
}

// The unit is asked before the service: an "sms" service measured in megabytes is data, and one
// measured in minutes is a call. Where nothing matches the result is a call.
QString ServiceToServicePrep(const QString &Service, const QString &Unit) {
    const QString u = LowerText(Unit);
    if (Has(u, u"минут"))
        return CC::SP_CALL;
    // Megabytes and kilobytes are data.
    if (Has(u, u"мегаб") || Has(u, u"килоб"))
        return CC::SP_INTERNET;
    const QString s = LowerText(Service);
    if (Has(u, u"факт") || Has(s, u"sms") || Has(s, u"mms"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

// Only the abbreviation with its dot means outgoing; any other service, an empty one too, comes
// out as incoming.
QString ServiceToDirection(const QString &Service) {
    return Has(LowerText(Service), u"исх.") ? CC::DIR_OUT : CC::DIR_IN;
}

QString ServiceToZone(const QString &Service) {
    const QString s = LowerText(Service);
    // Roaming is tested first, so a service that names both "международный" and "роуминг" goes to
    // the roaming zone.
    if (Has(s, u"роумин"))
        return CC::ZONE_ROUM;
    if (Has(s, u"междунар") || Has(s, u"междугор") || Has(s, u"за пределы рос"))
        return CC::ZONE_MG;
    return CC::ZONE_LOCAL;
}

// Seconds for the unit "Секунды", else minutes.
quint32 ParseDuration(const QString &Value, const QString &Unit) {
    // Whatever conversion fails, the caller sees one duration error naming the quantity.
    // RaiseDuration does not return, so the handler needs no value.
    try {
        if (Unit == QStringLiteral("Секунды"))
            return FR::IntegerDuration(Value);
        // A quantity of 1.5 minutes gives 90 seconds.
        return FR::ScaledDuration(PlainFields::Cost(Value), 60, Value);
    } catch (const std::exception &) {
        RowScan::RaiseDuration(Value, "{5B1E8C27-3F4A-4D96-8E0B-7C2A9D4F6E13}");
    }
}

// Megabytes or kilobytes as bytes.
quint32 ParseTrafficVolume(const QString &Value, const QString &Unit) {
    // A failed conversion and a unit with neither word end in the same error: the empty handler
    // lets control fall through to the throw at the end.
    const QString u = LowerText(Unit);
    try {
        if (Has(u, u"мегаб"))
            return FR::ScaledDuration(PlainFields::Cost(Value), 1048576, Value);
        if (Has(u, u"килоб"))
            return FR::ScaledDuration(PlainFields::Cost(Value), 1024, Value);
    } catch (const std::exception &) {
    }
    throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Мегабайт\""),
                                 {Rtl::OutsideText(Value)},
                                 {QStringLiteral("{C8F2A5D1-6E3B-4A97-B014-2D9E7F3C5A86}")});
}

// Minutes (a unit other than "Секунды") or bytes (Factor 60, 1048576 or 1024) of plain money,
// read in place; false where the text must go to the routines above (which may raise).
bool PlainScaled(QStringView Value, qint64 Factor, quint32 &Result) {
    // With Factor 60 the whole part may be at most 71582788, since 4294967295 / 60 is 71582788.25.
    Rtl::Currency amount;
    // A larger amount is out of range whatever its decimals (and might not fit the money).
    if (!PlainFields::Money(Value, amount) ||
        amount.Trunc() > qint64(std::numeric_limits<quint32>::max()) / Factor)
        return false;
    // 2.5 with Factor 60 gives 150; a fraction left after the multiplication is cut off.
    const qint64 v = (amount * Rtl::Currency::FromUnits(Factor)).Trunc();
    // Still needed after the first test: 71582788.5 passes there but yields 4294967310. Result is
    // left alone when the answer is false.
    if (v < 0 || v > qint64(std::numeric_limits<quint32>::max()))
        return false;
    Result = quint32(v);
    return true;
}

// ParseCallDateTimeShort of Date, a blank and Time written into Out, in the room it holds,
// when the text has its 17 characters and the picked ones are digits; false otherwise.
bool PlainCallDateTime(QStringView Date, QStringView Time, QString &Out) {
    // Eight and eight characters plus the blank make the 17. FindCallRow has fixed the shape of
    // the date but not that of the time.
    if (Date.size() != 8 || Time.size() != 8)
        return false;
    // dd.mm.yy hh:nn:ss as 20yymmddhhnnss.
    const QChar picked[12] = {Date[6], Date[7], Date[3], Date[4], Date[0], Date[1],
                              Time[0], Time[1], Time[3], Time[4], Time[6], Time[7]};
    // The century is always 20: "05.02.14" and "10:11:12" give "20140205101112".
    char16_t digits[14] = {u'2', u'0'};
    for (int k = 0; k < 12; ++k) {
        const char16_t c = picked[k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        digits[k + 2] = c;
    }
    Korimo::Types::SetText(Out, QStringView(digits, 14));
    return true;
}

} // namespace

// "<.*?>(\d\d\.\d\d\.\d\d)<" and seven ".*?>.*?>(.+?)<".
bool FindCallRow(QStringView t, TGroups &g) {
    // The expression begins with a "<", so a ">" standing before the first one cannot introduce
    // the date.
    const qsizetype lt = FindChar(t, u'<');
    if (lt < 0)
        return false;
    qsizetype p = lt + 1;
    for (;; ++p) {
        p = FindChar(t, u'>', p);
        if (p < 0)
            return false;
        // The "<" demanded right after the eight characters rejects a date with a four-digit year.
        if (RowScan::ThreePairs(t, p + 1, QLatin1Char('.')) && p + 9 < t.size() &&
            t[p + 9] == QLatin1Char('<'))
            break;
    }
    g.Set(1, p + 1, 8);
    // Steps over the ">", the eight characters of the date and the "<" behind them.
    p += 10;
    for (int group = 2; group <= 8; ++group) {
        // Two ">" are passed per group: normally the end of the closing tag of the last cell and
        // the end of the opening tag of the next.
        p = FindChar(t, u'>', p);
        if (p < 0)
            return false;
        p = FindChar(t, u'>', p + 1);
        if (p < 0)
            return false;
        const qsizetype start = p + 1;
        // At least one character: a "<" right after the ">" belongs to the group.
        const qsizetype end = FindChar(t, u'<', start + 1);
        if (end < 0 || start >= t.size())
            return false;
        g.Set(group, start, end - start);
        p = end + 1;
    }
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Сибирь"), QStringLiteral("04.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    // Declared outside the try block so that the handler can name the line reached.
    qsizetype i = 0;
    try {
        TRecodedPage page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr heading(QStringLiteral("услуг по Абонентскому номеру.*?\\+7(\\d+?)<"));
        // A plain search for the fixed part, run before the costlier expression.
        const QStringMatcher headingNeeds(QStringLiteral("услуг по Абонентскому номеру"));
        QString phone;
        TCallRec &rec = CallRec();
        TGroups g;
        QString line;
        QString stamp;
        // What the service and unit give, and the zone texts, for the few kinds rows repeat.
        struct ByKind {
            QString service, unit, direction, prep, zone;
            // 0 means that no quick conversion applies, which is also the value message kinds
            // keep.
            qint64 factor = 0;
        };
        struct Kept {
            QString raw, text;
        };
        PlainFields::TMemo<ByKind> kinds;
        PlainFields::TMemo<Kept> zones;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            // The heading's text holds a capital "А" few other lines hold.
            if (HoldsAnyChar(line, u"А") && headingNeeds.indexIn(line) >= 0 && heading.Exec(line))
                phone = heading.Match(1);
            // The heading test above does not exclude this one, so a line holding both uses the
            // new number.
            if (!FindCallRow(line, g))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::Service, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            // The heading expression takes any count of digits up to the "<"; only the first ten
            // are used.
            if (phone.size() > 10)
                phone.truncate(10);
            SetText(rec.PhoneNum, phone);
            // Views into line, valid until the next call of page.Next; whatever outlives the row
            // is copied.
            const QStringView view(line);
            const auto at = [&view, &g](int group) {
                return view.sliced(g.At[group - 1], g.Len[group - 1]);
            };
            // The stamp is joined from its two cells only when the quick routine declines.
            if (!PlainCallDateTime(at(1), at(2), rec.CallDateTime)) {
                stamp.resize(0);
                stamp.append(at(1)).append(QLatin1Char(' ')).append(at(2));
                rec.CallDateTime = FR::ParseCallDateTimeShort(stamp);
            }
            const QStringView party = at(3);
            // Without an "&" there is no entity to replace, and the text is written straight into
            // the record.
            if (FindChar(party, u'&') < 0)
                SetText(rec.Abonent, party);
            else
                rec.Abonent = RowScan::ReplaceNbsp(party.toString(), QStringLiteral(" "));
            SetText(rec.AbonentPrep, party);
            const QStringView q = at(4);
            // Both texts form the key, because category and factor depend on the unit as well as
            // on the service.
            const ByKind &kind = kinds.Get(
                [&at](const ByKind &k) { return k.service == at(6) && k.unit == at(5); },
                [&at] {
                    ByKind k;
                    k.service = at(6).toString();
                    k.unit = at(5).toString();
                    k.direction = ServiceToDirection(k.service);
                    k.prep = ServiceToServicePrep(k.service, k.unit);
                    k.zone = ServiceToZone(k.service);
                    // What ParseDuration and ParseTrafficVolume scale a plain
                    // amount by, 1 where they read a count; 0 where they raise.
                    const QString u = LowerText(k.unit);
                    // These tests must agree with ParseDuration and ParseTrafficVolume, down to
                    // the exact spelling "Секунды", or the quick and the slow way would give
                    // different results for one row.
                    if (k.prep == CC::SP_CALL)
                        k.factor = k.unit == QStringLiteral("Секунды") ? 1 : 60;
                    else if (k.prep == CC::SP_INTERNET)
                        k.factor = Has(u, u"мегаб") ? 1048576 : Has(u, u"килоб") ? 1024 : 0;
                    return k;
                });
            SetText(rec.Direction, kind.direction);
            // Remembered under the raw cell, so HtmlText runs only for a zone text that has no
            // entry yet.
            SetText(rec.ZonePC, zones
                                    .Get([&at](const Kept &k) { return k.raw == at(7); },
                                         [&at] {
                                             Kept k;
                                             k.raw = at(7).toString();
                                             k.text = FR::HtmlText(k.raw, false);
                                             return k;
                                         })
                                    .text);
            SetText(rec.Service, kind.service);
            SetText(rec.ServicePrep, kind.prep);
            rec.Cost = PlainFields::Cost(at(8));
            SetText(rec.local_MG_roum, kind.zone);
            // Seconds are read as a count, while minutes and data volumes are multiplied by their
            // factor.
            const bool plain = kind.factor == 1
                                   ? SmallCount(q, rec.Duration)
                                   : kind.factor != 0 && PlainScaled(q, kind.factor, rec.Duration);
            // Nothing is left to do here: the quick conversion has already written rec.Duration.
            if (plain) {
            } else if (rec.ServicePrep == CC::SP_CALL) {
                rec.Duration = ParseDuration(q.toString(), kind.unit);
            } else if (rec.ServicePrep == CC::SP_INTERNET) {
                rec.Duration = ParseTrafficVolume(q.toString(), kind.unit);
            } else {
                // Message rows arrive here, their quantity being a plain count.
                rec.Duration = FR::IntegerDuration(q);
            }
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        // The index counts from 0, hence the added one. Rows after the failing line are not read,
        // while the calls before it have already been handed over.
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Sibir_HTML
