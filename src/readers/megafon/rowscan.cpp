#include "readers/megafon/rowscan.h"

#include "core/callrec.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <limits>

namespace Korimo::Loaders::Megafon::RowScan {

using Korimo::Classes::Exceptions::TxException;

bool ThreePairs(QStringView t, qsizetype i, QChar sep) {
    return i + 8 <= t.size() && Digits(t, i, 2) && t[i + 2] == sep && Digits(t, i + 3, 2) &&
           t[i + 5] == sep && Digits(t, i + 6, 2);
}

bool LongDateTime(QStringView t, qsizetype i) {
    return i + 19 <= t.size() && ThreePairs(t, i + 11, QLatin1Char(':')) && Digits(t, i, 2) &&
           t[i + 2] == QLatin1Char('.') && Digits(t, i + 3, 2) && t[i + 5] == QLatin1Char('.') &&
           Digits(t, i + 6, 4) && t[i + 10] == QLatin1Char(' ');
}

bool UpToEach(QStringView t, qsizetype &from, std::initializer_list<QStringView> delimiters,
              TGroups &g, int first) {
    int group = first;
    for (const QStringView d : delimiters) {
        const qsizetype end = FindText(t, d, from);
        if (end < 0)
            return false;
        g.Set(group++, from, end - from);
        from = end + d.size();
    }
    return true;
}

bool OpenClose(QStringView t, qsizetype &from, QStringView open, QStringView close, int count,
               TGroups &g, int first) {
    for (int k = 0; k < count; ++k) {
        const qsizetype p = FindText(t, open, from);
        if (p < 0)
            return false;
        const qsizetype start = p + open.size();
        const qsizetype end = FindText(t, close, start);
        if (end < 0)
            return false;
        g.Set(first + k, start, end - start);
        from = end + close.size();
    }
    return true;
}

QString ReplaceNbsp(const QString &s, const QString &by) {
    if (!s.contains(QLatin1Char('&')))
        return s;
    return QString(s).replace(QStringLiteral("&nbsp;"), by, Qt::CaseInsensitive);
}

QString ParseCallDateTimeLong(const QString &Text, const char *lengthGuid, const char *numberGuid) {
    QString out;
    ParseCallDateTimeLong(QStringView(Text), out, lengthGuid, numberGuid);
    return out;
}

void ParseCallDateTimeLong(QStringView Text, QString &Out, const char *lengthGuid,
                           const char *numberGuid) {
    const auto fail = [&Text](const char *guid) {
        return TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                      {Rtl::OutsideText(Text)}, {QString::fromLatin1(guid)});
    };
    if (Text.size() != 19)
        throw fail(lengthGuid);
    static const qsizetype picks[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    char16_t digits[14];
    bool plain = true;
    for (int k = 0; k < 14; ++k) {
        const QChar c = Text[picks[k]];
        plain = plain && IsDigit(c);
        digits[k] = c.unicode();
    }
    const QStringView result(digits, 14);
    qint64 value = 0;
    if (!plain && !Rtl::TryStrToInt64(result.toString(), value))
        throw fail(numberGuid);
    Korimo::Types::SetText(Out, result);
}

void RaiseDuration(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(
        QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
        {Rtl::OutsideText(Text)}, {QString::fromLatin1(guid)});
}

quint32 DurationInRange(qint64 Value, const QString &Text, const char *guid) {
    if (Value < 0 || Value > qint64(std::numeric_limits<quint32>::max()))
        RaiseDuration(Text, guid);
    return quint32(Value);
}

} // namespace Korimo::Loaders::Megafon::RowScan
