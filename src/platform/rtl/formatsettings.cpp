/*
 * Fills in the Russian month and day names and supplies two ready settings: a fixed variant for
 * stored values and the shared process-wide object.
 */
#include "platform/rtl/formatsettings.h"

namespace Rtl {

// Order matters: FormatDateTime looks names up by month - 1 and by weekday with 0 for Sunday.
TFormatSettings::TFormatSettings()
    : ShortMonthNames{QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"),
                      QStringLiteral("апр"), QStringLiteral("май"), QStringLiteral("июн"),
                      QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"),
                      QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")},
      LongMonthNames{
          QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
          QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
          QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
          QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")},
      ShortDayNames{QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"),
                    QStringLiteral("Ср"), QStringLiteral("Чт"), QStringLiteral("Пт"),
                    QStringLiteral("Сб")},
      LongDayNames{QStringLiteral("воскресенье"), QStringLiteral("понедельник"),
                   QStringLiteral("вторник"),     QStringLiteral("среда"),
                   QStringLiteral("четверг"),     QStringLiteral("пятница"),
                   QStringLiteral("суббота")} {}

// Starts from the defaults and not from FormatSettings(), so changes to the shared settings don't
// reach it; dates and currency keep their default form.
TFormatSettings TFormatSettings::Invariant() {
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QChar();
    return s;
}

TFormatSettings &FormatSettings() {
    // Created on the first call. Callers get the object itself, so a change shows in later
    // conversions.
    static TFormatSettings settings;
    return settings;
}

} // namespace Rtl
