#pragma once

#include "core/callrec.h"
#include "platform/rtl/currency.h"

#include <QString>
#include <QStringView>

#include <cstring>

namespace Korimo::Loaders::Rostelecom {
class TLinePattern;
}

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

// The call expression of the printed bill, variant 1: a day, month and time of day.
QString CallExpression();

// Whether the line holds "dd.dd dd:dd" (ASCII digits, one blank): where the call expression
// matches.
bool HoldsCallStamp(QStringView Line);

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

// The call layouts of the printed bill: Short, number, day, duration and cost; Long, number,
// day, time of day, duration and cost.
enum class TCallLayout { Short, Long };

// The layout's expression.
QString CallExpression(TCallLayout Layout);

// Groups 1 .. 4 (Long: 1 .. 5) of a call as views of its line; End where the match ends.
struct TCallGroups {
    QStringView Group[6];
    qsizetype End = 0;
};

// The layout's expression searched in Line from From: the leftmost match and its groups, as
// the expression finds them. Every part of either expression meets at most one way to go on
// from a place, so each place is tried once along it. For lines the expression leaves to the
// engine (TSimpleExpr::NeedsEngine) the caller uses the expression.
bool FindCall(TCallLayout Layout, QStringView Line, qsizetype From, TCallGroups &Groups);

// Whether the short layout matches at the line's start (ten digits there): then FindCall of
// the short layout from 0 finds that match. False says nothing of the rest of the line.
bool ShortCallAtStart(QStringView Line, TCallGroups &Groups);

// Whether the long layout matches the whole line from its start (ten digits there): then
// FindCall of the long layout from 0 finds that match, and the short layout matches nowhere
// in the line (its day and time would be the long call's, and no amount follows that time).
bool LongCallIsTheLine(QStringView Line, TCallGroups &Groups);

// m:ss in seconds; re is the expression "(\d+):(\d{2})". A text it does not read raises
// TxException "%s неверная длительность".
quint32 ParseDuration(QStringView Text, TLinePattern &re);

// The usual "m:ss" and "mm:ss" read at once into Seconds: what ParseDuration gives; false,
// Seconds unchanged, for any other text.
inline bool UsualDuration(QStringView Text, quint32 &Seconds) {
    const char16_t *s = Text.utf16();
    const auto digit = [](char16_t c) { return unsigned(c - u'0') <= 9u; };
    if (Text.size() == 4 && digit(s[0]) && s[1] == u':' && digit(s[2]) && digit(s[3])) {
        Seconds = quint32((s[0] - u'0') * 60 + (s[2] - u'0') * 10 + (s[3] - u'0'));
        return true;
    }
    if (Text.size() == 5 && digit(s[0]) && digit(s[1]) && s[2] == u':' && digit(s[3]) &&
        digit(s[4])) {
        Seconds =
            quint32(((s[0] - u'0') * 10 + (s[1] - u'0')) * 60 + (s[3] - u'0') * 10 + (s[4] - u'0'));
        return true;
    }
    return false;
}

// Whole digits (one to nine), Separator and two decimals read at once into Value: what
// Common::FloatToMoney gives; false, Value unchanged, for any other text.
inline bool UsualMoney(QStringView Text, QChar Separator, Rtl::Currency &Value) {
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    const auto digit = [](char16_t c) { return unsigned(c - u'0') <= 9u; };
    if (n < 4 || n > 12 || s[n - 3] != Separator.unicode() || digit(s[n - 3]) || !digit(s[n - 2]) ||
        !digit(s[n - 1]))
        return false;
    qint64 raw = 0;
    for (qsizetype k = 0; k < n - 3; ++k) {
        if (!digit(s[k]))
            return false;
        raw = raw * 10 + (s[k] - u'0');
    }
    Value = Rtl::Currency::FromRaw((raw * 100 + (s[n - 2] - u'0') * 10 + (s[n - 1] - u'0')) * 100);
    return true;
}

// The call time of dd.mm in the year at the time of day hh:nn (layout 2; a one-digit hour gets
// its leading zero) or at midnight (layout 1, no time) into Out: what ParseCallDateTime gives
// for "dd.mm.yyyy hh:nn:00".
void SetCallTime(QString &Out, QStringView Date, const QString &Year, QStringView Time,
                 bool Midnight);

// SetCallTime for "dd.mm", four digits of year and "hh:mm", "h:mm" or midnight, written at
// once; false, Out unchanged, for any other call time.
inline bool SetUsualCallTime(QString &Out, QStringView Date, const QString &Year, QStringView Time,
                             bool Midnight) {
    if (Date.size() != 5 || Date[2] != u'.' || Year.size() != 4)
        return false;
    const char16_t *d = Date.utf16(), *y = QStringView(Year).utf16(), *h = Time.utf16();
    // The hour's and minute's digits, "0000" at midnight.
    char16_t h0 = u'0', h1 = u'0', m0 = u'0', m1 = u'0';
    if (!Midnight) {
        if (Time.size() == 5 && h[2] == u':') {
            h0 = h[0];
            h1 = h[1];
            m0 = h[3];
            m1 = h[4];
        } else if (Time.size() == 4 && h[1] == u':') {
            h1 = h[0];
            m0 = h[2];
            m1 = h[3];
        } else {
            return false;
        }
    }
    const auto other = [](char16_t c) { return unsigned(unsigned(c - u'0') > 9u); };
    if (other(y[0]) | other(y[1]) | other(y[2]) | other(y[3]) | other(d[3]) | other(d[4]) |
        other(d[0]) | other(d[1]) | other(h0) | other(h1) | other(m0) | other(m1))
        return false;
    const char16_t t[14] = {y[0], y[1], y[2], y[3], d[3], d[4], d[0],
                            d[1], h0,   h1,   m0,   m1,   u'0', u'0'};
    if (Out.size() != 14 || !Out.isDetached()) {
        Korimo::Types::SetText(Out, QStringView(t, 14));
        return true;
    }
    // Written a character at a time: the room is read again at once by the receiver.
    char16_t *o = reinterpret_cast<char16_t *>(Out.data());
    for (int k = 0; k < 14; ++k)
        o[k] = t[k];
    return true;
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_2

namespace Korimo::Loaders::Rostelecom::TXT_var_3 {

using TXT_var_2::TCallGroups;

// The call expression of the printed bill, variant 3.
QString CallExpression();

// The fee expression of the printed bill, variant 3.
QString FeeExpression();

// False when the line cannot match the fee expression: it holds no "d:dd" (ASCII digits)
// followed by a "d.dd" whose point stands four places or more after the colon and a second
// "d.dd" whose point stands four or more after the first's. A line of one call of the bill
// ("... hh:nn m:ss c.cc") holds one "d.dd" after its colons.
bool MayHoldFee(QStringView Line);

// The call expression searched in Line from From: the leftmost match and its groups 1 .. 5, as
// the expression finds them. Only the first group may give characters back, and only the two
// digits that begin the date, so each run of digits is tried once. For lines the expression
// leaves to the engine (TSimpleExpr::NeedsEngine) the caller uses the expression.
bool FindCall(QStringView Line, qsizetype From, TCallGroups &Groups);

} // namespace Korimo::Loaders::Rostelecom::TXT_var_3
