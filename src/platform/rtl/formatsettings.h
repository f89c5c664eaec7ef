#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace Rtl {

// The number and date format that Format, FormatDateTime and the conversions read.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QChar(0x00A0);
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    // "/" and ":" in these patterns stand for DateSeparator and TimeSeparator.
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("р.");
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 3;
    // 0 "($1)" ... 15 "(1 $)", as the run-time library numbers them.
    int NegCurrFormat = 8;
    int CurrencyDecimals = 2;
    // Index 0 is January / Sunday.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    TFormatSettings();
    // "." as decimal separator, no thousands separator: the fixed format of stored values.
    static TFormatSettings Invariant();
};

// The process-wide format; readers and windows change it and leave it so.
TFormatSettings &FormatSettings();

} // namespace Rtl
