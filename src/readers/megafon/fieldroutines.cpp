#include "readers/megafon/fieldroutines.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <limits>

namespace Korimo::Loaders::Megafon::FieldRoutines {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString DateTimeMessage = QStringLiteral("%s неверная дата и время");
const QString DurationMessage =
    QStringLiteral("%s - неправильное значение \"Продолжительность звонка\"");

[[noreturn]] void RaiseDateTime(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(DateTimeMessage, {Rtl::OutsideText(Text)},
                                 {QString::fromLatin1(guid)});
}

[[noreturn]] void RaiseDuration(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(DurationMessage, {Rtl::OutsideText(Text)},
                                 {QString::fromLatin1(guid)});
}

// The text that must be a 64-bit integer.
QString CheckedDateTime(const QString &Text, const QString &Digits, const char *guid) {
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(Digits, value))
        RaiseDateTime(Text, guid);
    return Digits;
}

QString FromSeventeen(const QString &t) {
    return QStringLiteral("20") + t.mid(6, 2) + t.mid(3, 2) + t.mid(0, 2) + t.mid(9, 2) +
           t.mid(12, 2) + t.mid(15, 2);
}

QString FromNineteen(const QString &t) {
    return t.mid(6, 4) + t.mid(3, 2) + t.mid(0, 2) + t.mid(11, 2) + t.mid(14, 2) + t.mid(17, 2);
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A run of ASCII digits as a number; false when empty or not digits only.
bool Digits(QStringView s, qint64 &value) {
    if (s.isEmpty() || s.size() > 9)
        return false;
    value = 0;
    for (const QChar c : s) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

// h:mm:ss or hh:mm:ss, minutes and seconds 0..59.
bool ClockOfThreeParts(const QString &t, quint32 &seconds) {
    const qsizetype first = t.indexOf(QLatin1Char(':'));
    if (first < 1 || first > 2 || t.size() != first + 6 || t[first + 3] != QLatin1Char(':'))
        return false;
    qint64 h = 0, m = 0, s = 0;
    if (!Digits(QStringView(t).first(first), h) || !Digits(QStringView(t).mid(first + 1, 2), m) ||
        !Digits(QStringView(t).mid(first + 4, 2), s) || m > 59 || s > 59)
        return false;
    seconds = quint32(h * 3600 + m * 60 + s);
    return true;
}

// The first "dd:dd" of the text, as minutes and seconds.
bool FirstMinutesSeconds(const QString &t, quint32 &seconds) {
    for (qsizetype i = 0; i + 5 <= t.size(); ++i) {
        if (IsDigit(t[i]) && IsDigit(t[i + 1]) && t[i + 2] == QLatin1Char(':') &&
            IsDigit(t[i + 3]) && IsDigit(t[i + 4])) {
            const int m = (t[i].unicode() - '0') * 10 + (t[i + 1].unicode() - '0');
            const int s = (t[i + 3].unicode() - '0') * 10 + (t[i + 4].unicode() - '0');
            seconds = quint32(m * 60 + s);
            return true;
        }
    }
    return false;
}

// A time of day h[:m[:s]] with ":" whatever the separators: hours 0..23, minutes and
// seconds 0..59.
bool TimeOfDay(const QString &t, quint32 &seconds) {
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() > 3)
        return false;
    static const qint64 limits[3] = {23, 59, 59};
    static const qint64 factors[3] = {3600, 60, 1};
    qint64 total = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        qint64 v = 0;
        if (!Digits(parts[i], v) || v > limits[i])
            return false;
        total += v * factors[i];
    }
    seconds = quint32(total);
    return true;
}

QString Lower(const QString &s) {
    return s.toLower();
}

// The part of the text before the first occurrence of word; empty when it does not occur.
QString Before(const QString &text, const QString &word) {
    const qsizetype at = text.indexOf(word);
    return at < 0 ? QString() : text.left(at);
}

quint32 InRange(qint64 value, const QString &Text, const char *guid) {
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()))
        RaiseDuration(Text, guid);
    return quint32(value);
}

// The integer before word, which must parse, times factor.
quint32 IntegerBefore(const QString &text, const QString &word, qint64 factor) {
    const qint64 v = Rtl::StrToInt(Before(text, word));
    return InRange(v * factor, text, "{C2FF5818-8E3C-487B-AF8B-936F63A95830}");
}

// The same, 0 when it does not parse.
quint32 IntegerBeforeOrZero(const QString &text, const QString &word, qint64 factor) {
    int v = 0;
    if (!Rtl::TryStrToInt(Before(text, word), v))
        return 0;
    return InRange(qint64(v) * factor, text, "{8B0C2935-DF28-4260-9176-475AC63A2E94}");
}

} // namespace

QString ParseCallDateTimeTwoYear(const QString &Text) {
    if (Text.size() == 17)
        return CheckedDateTime(Text, FromSeventeen(Text), "{ACA360A4-5FCF-40FE-91E8-7705B770324A}");
    if (Text.size() == 19)
        return CheckedDateTime(Text, FromNineteen(Text), "{C954146C-3A50-4C59-81FB-BFD9A2292F46}");
    RaiseDateTime(Text, "{715AD2EB-6863-412B-B7C7-41D02489F590}");
}

QString ParseCallDateTimeShort(const QString &Text) {
    if (Text.size() != 17)
        RaiseDateTime(Text, "{17A2E1FB-FB9C-4889-A6CA-7C8BBDB5B6A4}");
    return CheckedDateTime(Text, FromSeventeen(Text), "{60F8961C-E16A-4920-B292-572E61E83DF6}");
}

quint32 ParseDuration(const QString &Text) {
    if (Text == QLatin1String("&nbsp;"))
        return 0;
    QString t = CommonMethods::Trim(Text);
    quint32 seconds = 0;
    if (ClockOfThreeParts(t, seconds) || FirstMinutesSeconds(t, seconds))
        return seconds;
    if (t.startsWith(QLatin1String("60")))
        t = QStringLiteral("01:00") + t.mid(2);
    if (t.count(QLatin1Char(':')) == 1)
        t.prepend(QLatin1String("00:"));
    if (!TimeOfDay(t, seconds))
        RaiseDuration(Text, "{37A7502C-390A-45A3-8ABF-AF7DB03B1C5A}");
    return seconds;
}

QString ServiceToServicePrepA(const QString &Service) {
    const QString s = Lower(Service);
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String(" sm")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

QString ServiceToServicePrepB(const QString &Service) {
    const QString s = Lower(Service);
    if (s.contains(QLatin1String("sms")) || s.contains(QStringLiteral("шт")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("gprs")) || s.contains(QLatin1String("lte")) ||
        s.contains(QLatin1String("4g")))
        return CC::SP_INTERNET;
    if (s.contains(QStringLiteral("интернет")))
        return CC::SP_INTERNET;
    if (s.contains(QStringLiteral("килобайт")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

QString ServiceToServicePrepFederal(const QString &Number, const QString &Service) {
    const QString n = Lower(Number);
    const QString s = Lower(Service);
    QString result = CC::SP_CALL;
    if (s.contains(QLatin1String("sms")))
        result = CC::SP_SMS;
    else if (s.contains(QLatin1String("mms")) || s.contains(QStringLiteral("ммс")))
        result = CC::SP_SMS;
    else if (s.contains(QLatin1String("gprs")) || s.contains(QStringLiteral("интернет")))
        result = CC::SP_INTERNET;
    else if (s.contains(QStringLiteral("передача данных")))
        result = CC::SP_INTERNET;
    if (n.contains(QLatin1String("internet")) || n.contains(QLatin1String("wap")))
        result = CC::SP_INTERNET;
    else if (n.contains(QLatin1String("mms")))
        result = CC::SP_SMS;
    return result;
}

QString ServiceToZonePlain(const QString &Service) {
    const QString s = Lower(Service);
    if (s.contains(QStringLiteral("междугор")) || s.contains(QStringLiteral("междунар")))
        return CC::ZONE_MG;
    if (s.contains(QStringLiteral("роум")))
        return CC::ZONE_ROUM;
    return CC::ZONE_LOCAL;
}

QString ServiceToZoneRoaming(const QString &Service, const QString &Zone) {
    const QString zone = ServiceToZonePlain(Service);
    return Zone.isEmpty() ? zone : CC::ZONE_ROUM;
}

QString ServiceToZoneRoamingFlag(const QString &Service, bool Roaming) {
    const QString zone = ServiceToZonePlain(Service);
    return Roaming && zone == CC::ZONE_LOCAL ? CC::ZONE_ROUM : zone;
}

namespace {

QString DirectionOfLowered(const QString &s) {
    if (s.startsWith(QStringLiteral("исход")) || s.startsWith(QStringLiteral("исх.")) ||
        s.startsWith(QStringLiteral("на ")))
        return CC::DIR_OUT;
    return CC::DIR_IN;
}

} // namespace

QString ServiceToDirectionPrefix(const QString &Service) {
    return DirectionOfLowered(Lower(Service));
}

QString ServiceToDirectionEntityPrefix(const QString &Service) {
    return DirectionOfLowered(CommonMethods::HtmlToStr(Lower(Service), false));
}

QString ServiceToDirectionAnywhere(const QString &Service) {
    return Lower(Service).contains(QStringLiteral("исход")) ? CC::DIR_OUT : CC::DIR_IN;
}

quint32 ParseQuantityMinutes(const QString &Text) {
    const QString s = Lower(Text);
    if (s.contains(QStringLiteral(" шт")))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    if (s.contains(QStringLiteral(" минут")))
        return ParseDuration(Before(s, QStringLiteral(" минут")));
    return 0;
}

quint32 ParseQuantityMixed(const QString &Text) {
    const QString s = Lower(Text);
    if (s.contains(QStringLiteral(" шт")))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    quint32 result = 0;
    if (s.contains(QStringLiteral(" секунд")))
        result = IntegerBeforeOrZero(s, QStringLiteral(" секунд"), 1);
    if (s.contains(QStringLiteral(" минут")))
        result = ParseDuration(Before(s, QStringLiteral(" минут")));
    if (s.contains(QStringLiteral(" килобайт")))
        result = IntegerBeforeOrZero(s, QStringLiteral(" килобайт"), 1024);
    return result;
}

quint32 ParseQuantityKilobytes(const QString &Text) {
    const QString s = Lower(Text);
    if (s.contains(QStringLiteral(" шт")))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    if (s.contains(QStringLiteral(" секунд")))
        return IntegerBeforeOrZero(s, QStringLiteral(" секунд"), 1);
    if (s.contains(QStringLiteral("килоба")))
        return IntegerBefore(s, QStringLiteral(" килоба"), 1024);
    return 0;
}

quint32 IntegerDuration(const QString &Text) {
    return InRange(Rtl::StrToInt64(Text), Text, "{5D4FBFF4-1EA9-4C5F-B971-01A8D7657084}");
}

quint32 ScaledDuration(Rtl::Currency Amount, qint64 Factor, const QString &Text) {
    const Rtl::Currency product = Amount * Rtl::Currency::FromUnits(Factor);
    return InRange(product.Trunc(), Text, "{7EC4F1C4-589D-4108-B426-A586CF0A49B0}");
}

} // namespace Korimo::Loaders::Megafon::FieldRoutines
