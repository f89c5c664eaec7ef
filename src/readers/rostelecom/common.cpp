#include "readers/rostelecom/common.h"

#include "core/clock.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace Korimo::Loaders::Rostelecom::Common {

using Korimo::Classes::Exceptions::TxException;

void SetSeparators() {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');
}

quint32 MinutesToSeconds(const QString &Minutes, const QString &RangeGuid) {
    const qint64 seconds = qint64(Rtl::StrToInt(Minutes)) * 60;
    if (seconds < 0 || seconds > qint64(std::numeric_limits<quint32>::max()))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Minutes)}, {RangeGuid});
    return quint32(seconds);
}

quint32 WholeSeconds(const QString &Seconds, const QString &RangeGuid) {
    const qint64 seconds = Rtl::StrToInt64(Seconds);
    if (seconds < 0 || seconds > qint64(std::numeric_limits<quint32>::max()))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Seconds)}, {RangeGuid});
    return quint32(seconds);
}

Rtl::Currency FloatToMoney(const QString &Text) {
    const double value = Rtl::StrToFloat(Text);
    try {
        return Rtl::Currency::FromDouble(value);
    } catch (const Rtl::Exception &) {
        throw Rtl::EConvertError(QLatin1Char('\'') + Rtl::OutsideText(Text) +
                                 QStringLiteral("' вне диапазона денежных сумм"));
    }
}

QString CheckedCallTime(const QString &CallTime, const QString &Text, const QString &Guid) {
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(CallTime, value))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)}, {Guid});
    return CallTime;
}

QString CellText(const Platform::TValueMatrix &Matrix, int Row, int Col, bool AsTime) {
    const Platform::TExcelValue &v = Matrix.At(Row, Col);
    if (v.Kind != Platform::TExcelValue::vtDateTime || !std::isfinite(v.Number) ||
        std::fabs(v.Number) > 2958465.0)
        return v.ToString();
    const qint64 total = qint64(std::llround(v.Number * 86400.0));
    qint64 days = total / 86400, rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    if (AsTime)
        return QStringLiteral("%1:%2:%3")
            .arg(rest / 3600, 2, 10, QLatin1Char('0'))
            .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(rest % 60, 2, 10, QLatin1Char('0'));
    return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd.MM.yy"));
}

int YearNotAfterToday(int Month, int Day) {
    const QDate today = Korimo::Core::Today();
    for (int year = today.year(); year > today.year() - 8; --year) {
        const QDate d(year, Month, Day);
        if (d.isValid() && d <= today)
            return year;
    }
    return today.year();
}

} // namespace Korimo::Loaders::Rostelecom::Common
