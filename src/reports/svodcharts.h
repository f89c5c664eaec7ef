#pragma once

// The summary report's two bar charts: the chosen measure per phone, in the order and under
// the filter of the simple report, and the stored cost per day.

#include "analysis/svoddaycosts.h"
#include "platform/rtl/currency.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {
class TBarChart;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
class TPhoneSvodCollection;
} // namespace Korimo::Classes::CalcPhoneSvod

namespace Korimo::Forms::SvodReport {

struct TSvodChartMeasure {
    QString Item;  // the text of the measure list
    QString Title; // the chart's title
    Rtl::Currency (*Value)(const Classes::CalcPhoneSvod::TPhoneSvod &);
};

class TSvodCharts {
public:
    TSvodCharts() = delete;

    // The 22 measures in list order.
    static const QList<TSvodChartMeasure> &Measures();
    // The measure list: the measures in groups with empty separator items between them.
    static QStringList MeasureListItems();
    static QString PhonesAxisTitle() { return QStringLiteral("Рубли / У.Е. / Кб / шт."); }
    static QString DaysAxisTitle() { return QStringLiteral("Рубли (у.е.)"); }
    static QString DaysTitle() { return QStringLiteral("Расход всех телефонов по дням"); }
    static QColor WeekdayColor() { return QColor(0, 0, 255); }
    static QColor WeekendColor() { return QColor(255, 0, 0); }

    // One bar per phone with a summary (found by its summary ID), in the order of Phones:
    // labelled by number (PhoneLabels) or name, the value rounded to a whole number. An empty
    // Item leaves the chart as it was; an unknown one raises.
    static void CreateChartByPhones(Platform::TBarChart &Chart, const QString &Item,
                                    const QStringList &Phones,
                                    const Classes::CalcPhoneSvod::TPhoneSvodCollection &Svods,
                                    bool PhoneLabels, bool HideZero);
    // One bar per dated day: "dd-mm-yyyy (пн)", blue Monday to Friday, red at the weekend.
    static void FillChartByDays(Platform::TBarChart &Chart,
                                const QList<Classes::CalcPhoneSvod::TSvodDayCost> &Days,
                                bool HideZero);
};

} // namespace Korimo::Forms::SvodReport
