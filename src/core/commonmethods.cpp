/*
 * Turns texts and codes found in bills and directories into amounts, registry keys, display names,
 * colours and SQL literals. Every amount parser here ends in MyStrToCurr, and the variants with a
 * default turn its exceptions into that default. Cost correction and the extra directories read
 * values held outside the class at each call, so the same input can give another result once those
 * settings change.
 */
#include "core/commonmethods.h"

#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace Korimo::Classes::Common {

// ---- Amounts ---------------------------------------------------------------------------

// One pass doing what "," -> ".", dropping blanks, ".." -> "." (pairs, left to right, over the
// text without blanks) and then dropping no-break spaces would do; the text is copied only when
// one of them changes it.
Rtl::Currency CommonMethods::MyStrToCurr(const QString &str) {
    // Built once. The separator is fixed because commas are rewritten to "." below, whatever the
    // user's locale.
    static const Rtl::TFormatSettings dot = [] {
        Rtl::TFormatSettings fs;
        fs.DecimalSeparator = QLatin1Char('.');
        return fs;
    }();
    const QChar *const src = str.constData();
    const qsizetype n = str.size();
    bool pendingDot = false; // the last kept character is a "." that may start a pair
    qsizetype k = 0;
    for (; k < n; ++k) {
        const char16_t c = src[k].unicode();
        // Stops at the first character that needs a change, leaving k and pendingDot for the
        // second loop to go on from.
        if (c == u',' || c == u' ' || c == 0x00A0 || (c == u'.' && pendingDot))
            break;
        pendingDot = c == u'.';
    }
    if (k == n)
        return Rtl::StrToCurr(str, dot);
    // The kept characters are gathered on the stack (a bill's numbers are short).
    QVarLengthArray<QChar, 64> s;
    // The prefix is kept as it is, and pendingDot still describes its last character, so a pair
    // across the seam is found: "1.,5" becomes "1.5".
    s.append(src, k);
    for (; k < n; ++k) {
        char16_t c = src[k].unicode();
        if (c == u',')
            c = u'.';
        // A blank leaves pendingDot alone, so ". ." still counts as a pair.
        if (c == u' ')
            continue;
        if (c == u'.') {
            if (pendingDot) {
                // The pair is used up, so a third dot is kept: "..." becomes "..", while "1
                // 234,,50" becomes "1234.50".
                pendingDot = false;
                continue;
            }
            pendingDot = true;
        } else {
            // Reset before the no-break space is dropped, so dots on either side of one are both
            // kept.
            pendingDot = false;
            if (c == 0x00A0)
                continue;
        }
        s.append(QChar(c));
    }
    // fromRawData copies nothing and points into s, which must therefore outlive the parse.
    return Rtl::StrToCurr(QString::fromRawData(s.constData(), s.size()), dot);
}

Rtl::Currency CommonMethods::MyStrToCurrDef(const QString &str, Rtl::Currency defaultValue) {
    if (str.isEmpty())
        return defaultValue;
    // Catches every exception, not just the conversion error.
    try {
        return MyStrToCurr(str);
    } catch (...) {
        return defaultValue;
    }
}

// Despite the name the result is four-decimal money, not a binary fraction.
Rtl::Currency CommonMethods::MyStrToFloat(const QString &str) {
    return MyStrToCurr(str);
}

Rtl::Currency CommonMethods::MyStrToFloatDef(const QString &str, Rtl::Currency defaultValue) {
    return MyStrToCurrDef(str, defaultValue);
}

void CommonMethods::IncCost(Rtl::Currency &V, Rtl::Currency plus) {
    V += plus;
}

double CommonMethods::IntToFloat(int Value) {
    return double(Value);
}

void CommonMethods::CorrectBalanceByConstant(Rtl::Currency &Value) {
    // A factor of zero counts as 1, which leaves the amount as it is and keeps the division below
    // from dividing by zero. Codes other than 0 and 1 change nothing.
    const Rtl::Currency factor =
        CorrectCostFactor == Rtl::Currency() ? Rtl::Currency(1) : CorrectCostFactor;
    if (CorrectCostCode == 0)
        Value = Value * factor;
    else if (CorrectCostCode == 1)
        Value = Value / factor;
}

// ---- Phone numbers ---------------------------------------------------------------------

QString CommonMethods::SpravPhoneNumToSQLPhoneNum(const QString &SpravPhoneNum) {
    // "+7 (000) 123-45-67" becomes "70001234567".
    QString s;
    s.reserve(SpravPhoneNum.size());
    for (QChar ch : SpravPhoneNum) {
        switch (ch.unicode()) {
        case ' ':
        case '(':
        case ')':
        case '+':
        case '-':
            break;
        default:
            s.append(ch);
        }
    }
    if (s.isEmpty())
        return SpravPhoneNum;
    // Only ASCII digits pass, so a number with letters or an extension comes back with its
    // punctuation too.
    for (QChar ch : s)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return SpravPhoneNum;
    // The conversion is only a range check. The text itself is returned, which preserves leading
    // zeros.
    bool ok = false;
    s.toLongLong(&ok);
    return ok ? s : SpravPhoneNum;
}

// The country or trunk prefix falls away, so "70001234567" and "80001234567" share the key
// "0001234567". Shorter numbers are kept whole, and a text that could not be cleaned gives its own
// last ten characters.
QString CommonMethods::PhoneNumTo10(const QString &PhoneNum) {
    return SpravPhoneNumToSQLPhoneNum(PhoneNum).right(10);
}

// ---- Categories ------------------------------------------------------------------------

bool CommonMethods::IsItCall(const QString &ServicePrep) {
    // Exact comparison: unlike the charge test below, "call" in lower case does not match.
    return ServicePrep == QLatin1String("CALL") || ServicePrep == QLatin1String("SMS") ||
           ServicePrep == QLatin1String("INTERNET") || ServicePrep == QLatin1String("OTHER");
}

bool CommonMethods::IsItPlata(const QString &ServicePrep) {
    // No character but '_' folds to '_': a text without one is found at once.
    return ServicePrep.contains(QLatin1Char('_')) &&
           ServicePrep.contains(QLatin1String("_PLATA"), Qt::CaseInsensitive);
}

QString CommonMethods::ServicePrepToHumanServiceName(const QString &ServicePrep,
                                                     const QString &Service) {
    if (!IsItPlata(ServicePrep))
        return Service;
    if (ServicePrep == QLatin1String("ABON_PLATA"))
        return QStringLiteral("Абон.плата");
    if (ServicePrep == QLatin1String("OTHER_PLATA"))
        return QStringLiteral("Прочие платежи");
    if (ServicePrep == QLatin1String("TOTAL_PLATA"))
        return QStringLiteral("Полные затраты (из детализации)");
    if (ServicePrep == QLatin1String("CALLS_PLATA"))
        return QStringLiteral("Платежи за вызовы");
    if (ServicePrep == QLatin1String("NDS_PLATA"))
        return QStringLiteral("НДС");
    if (ServicePrep == QLatin1String("DETAIL_PLATA"))
        return Service;
    // Also reached by known codes in another case: "abon_plata" passes IsItPlata but equals none
    // of the names above.
    return QStringLiteral("Неизвестная абон.плата");
}

QString CommonMethods::DirectionToStr(const QString &Dir) {
    if (Dir == QLatin1String("O"))
        return QStringLiteral("исх.");
    if (Dir == QLatin1String("I"))
        return QStringLiteral("вх.");
    return QString();
}

// Up to 3 seconds count as nothing, 4 to 60 as a full minute, and from 61 on the exact seconds
// stand.
int CommonMethods::CalcRound_After60(int Seconds) {
    if (Seconds < 4)
        return 0;
    if (Seconds <= 60)
        return 60;
    return Seconds;
}

int CommonMethods::CalcRound_Minutes(int Seconds) {
    if (Seconds < 4)
        return 0;
    // Rounds up to whole minutes, 61 giving (61 + 59) / 60 * 60 = 120. The sum is 64-bit because
    // adding 59 could overflow an int.
    const qint64 rounded = (qint64(Seconds) + 59) / 60 * 60;
    // The cap is the largest whole minute an int can hold, 2147483640.
    return int(std::min<qint64>(rounded, std::numeric_limits<int>::max() / 60 * 60));
}

// ---- Directory names and colours -------------------------------------------------------

namespace {

const QString kCustomPhones = QStringLiteral("Custom Phones Sparav");

// Only the first character is tested.
bool IsExtraDirectory(const QString &nn) {
    return !nn.isEmpty() && nn.at(0) >= QLatin1Char('1') && nn.at(0) <= QLatin1Char('7');
}

} // namespace

QString CommonMethods::PhoneSpravName(const QString &nn) {
    if (nn == QLatin1String("S"))
        return QStringLiteral("Сотрудники");
    if (nn == QLatin1String("P"))
        return QStringLiteral("Партнеры");
    if (nn == QLatin1String("K"))
        return QStringLiteral("Известные");
    if (!IsExtraDirectory(nn))
        return QString();
    QString name;
    if (IniFile)
        name = Trim(IniFile->ReadString(kCustomPhones, QStringLiteral("Name_") + nn, QString()));
    // Covers a missing settings file as well as a blank name; code "3" then gives "Доп. справочник
    // 3".
    if (name.isEmpty())
        name = Rtl::Format(QStringLiteral("Доп. справочник %s"), {nn});
    return name;
}

QColor CommonMethods::IntToColor(int color) {
    // Red is in the lowest byte, so 255 is pure red, the reverse of the usual RRGGBB order.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor CommonMethods::PhoneSpravColor(const QString &nn) {
    if (nn == QLatin1String("S") || nn == QLatin1String("P") || nn == QLatin1String("K"))
        return SetupValues().DirectoryColor(nn.at(0));
    // Extra directories take their colour from the settings file, not from the SetupValues object,
    // and are white when none is stored.
    if (IsExtraDirectory(nn)) {
        const int white = 16777215;
        return IntToColor(
            IniFile ? IniFile->ReadInteger(kCustomPhones, QStringLiteral("Color_") + nn, white)
                    : white);
    }
    return SetupValues().DirectoryColor(QLatin1Char('-'));
}

// Doubles inner quotes, so it's becomes 'it''s'. An empty list gives an empty text, which a caller
// building an IN (...) clause has to allow for.
QString CommonMethods::QuotedStrings(const QStringList &SL) {
    QStringList quoted;
    quoted.reserve(SL.size());
    for (const QString &s : SL) {
        QString q = s;
        q.replace(QLatin1Char('\''), QStringLiteral("''"));
        quoted.append(QLatin1Char('\'') + q + QLatin1Char('\''));
    }
    return quoted.join(QStringLiteral(", "));
}

} // namespace Korimo::Classes::Common
