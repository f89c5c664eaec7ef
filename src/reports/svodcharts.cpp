/*
 * Defines the measures a phone can be charted by and fills both bar charts. A single table,
 * Measures, drives the phone chart: its texts fill the selection list, and the text chosen there
 * comes back to CreateChartByPhones, which looks up the row and calls its Value function for each
 * phone's summary. Both fill methods clear the chart, add bars in the order of their input and set
 * the title last. They keep no state between calls, and errors are wrapped in a TxException.
 */
#include "reports/svodcharts.h"

#include "analysis/phonesvodcollection.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/chart/barchart.h"
#include "reports/svodreportmodel.h"

#include <QDate>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

// Lets counts, seconds and bytes share the Currency type that each measure returns. The cast
// assumes that n fits a signed 64-bit number.
Currency Units(quint64 n) {
    return Currency::FromUnits(qint64(n));
}

} // namespace

// Item is also the lookup key, and its part before the colon decides the group in the list, so a
// text must stay unique and keep its prefix. An empty Title means the chart is titled with Item.
// Seconds are divided by 60 and bytes by 1024 after the inbound and outbound parts are added. The
// SMS counts are widened to 64 bits first, which keeps their sum from wrapping.
const QList<TSvodChartMeasure> &TSvodCharts::Measures() {
    using S = const TPhoneSvod &;
    const QString abon = QStringLiteral("Затраты (с абон.платой и проч.расходами): ");
    static const QList<TSvodChartMeasure> m = {
        {QStringLiteral("Расход: всего"), {}, [](S s) { return s.TotalMoney_only_calls(); }},
        {QStringLiteral("Расход: на сотрудников"), {}, [](S s) { return s.Sotrud_Total_Money(); }},
        {QStringLiteral("Расход: на партнеров"), {}, [](S s) { return s.Partner_Total_Money(); }},
        {QStringLiteral("Расход: остальные"), {}, [](S s) { return s.Personal_Total_Money(); }},
        {QStringLiteral("Количество: всего"),
         {},
         [](S s) { return Currency::FromUnits(s.TotalCallsCount()); }},
        {QStringLiteral("Количество: исходящих"),
         {},
         [](S s) { return Currency::FromUnits(s.OutCallsCount()); }},
        {QStringLiteral("Количество: входящих"),
         {},
         [](S s) { return Currency::FromUnits(s.InpCallsCount()); }},
        {QStringLiteral("Минуты: всего"),
         {},
         [](S s) { return Units(s.Total_Inp_Sec() + s.Total_Out_Sec()) / 60; }},
        {QStringLiteral("Минуты: исходящие"),
         {},
         [](S s) { return Units(s.Total_Out_Sec()) / 60; }},
        {QStringLiteral("Минуты: входящие"), {}, [](S s) { return Units(s.Total_Inp_Sec()) / 60; }},
        {QStringLiteral("SMS: всего"),
         {},
         [](S s) { return Units(quint64(s.SMS_Inp_Count()) + s.SMS_Out_Count()); }},
        {QStringLiteral("SMS: исходящие"), {}, [](S s) { return Units(s.SMS_Out_Count()); }},
        {QStringLiteral("SMS: входящие"), {}, [](S s) { return Units(s.SMS_Inp_Count()); }},
        {QStringLiteral("Internet: всего"),
         {},
         [](S s) { return Units(s.Internet_Inp_Bytes() + s.Internet_Out_Bytes()) / 1024; }},
        {QStringLiteral("Internet: исходящий"),
         {},
         [](S s) { return Units(s.Internet_Out_Bytes()) / 1024; }},
        {QStringLiteral("Internet: входящий"),
         {},
         [](S s) { return Units(s.Internet_Inp_Bytes()) / 1024; }},
        {QStringLiteral("Затраты: всего"), {}, [](S s) { return s.TotalMoney_only_calls(); }},
        {QStringLiteral("Затраты: на сотрудника"), {}, [](S s) { return s.na_sotrudnika(); }},
        {QStringLiteral("Затраты: на организацию"), {}, [](S s) { return s.na_organizaciyu(); }},
        {QStringLiteral("Затраты (с абон): всего"), abon + QStringLiteral("всего"),
         [](S s) { return s.TotalMoneyCalculated_with_abon_and_other(); }},
        {QStringLiteral("Затраты (с абон): на сотрудника"), abon + QStringLiteral("на сотрудника"),
         [](S s) { return s.na_sotrudnika_with_abon_and_other(); }},
        {QStringLiteral("Затраты (с абон): на организацию"),
         abon + QStringLiteral("на организацию"),
         [](S s) { return s.na_organizaciyu_with_abon_and_other(); }},
    };
    return m;
}

QStringList TSvodCharts::MeasureListItems() {
    QStringList items;
    QString group;
    for (const TSvodChartMeasure &m : Measures()) {
        // "Расход: всего" belongs to "Расход", and "Затраты (с абон)" is a different group from
        // "Затраты". Seven groups give six separators, so the 22 measures become 28 items, with no
        // empty one at either end.
        const QString g = m.Item.section(QLatin1Char(':'), 0, 0);
        if (!group.isEmpty() && g != group)
            items << QString();
        group = g;
        items << m.Item;
    }
    return items;
}

void TSvodCharts::CreateChartByPhones(Platform::TBarChart &Chart, const QString &Item,
                                      const QStringList &Phones,
                                      const Classes::CalcPhoneSvod::TPhoneSvodCollection &Svods,
                                      bool PhoneLabels, bool HideZero) {
    if (Item.trimmed().isEmpty())
        return;
    try {
        const TSvodChartMeasure *measure = nullptr;
        for (const TSvodChartMeasure &m : Measures())
            if (m.Item == Item)
                measure = &m;
        if (!measure)
            throw TxException(QStringLiteral("Не удалось выбрать график: ") + Item,
                              {QStringLiteral("{4E8B2A17-C6D3-4F90-B15A-7D2E9C0F3A68}")});
        // Cleared only after the measure is found, so an unknown Item raises with the old bars
        // still in place.
        Chart.Clear();
        for (const QString &phone : Phones) {
            // The number is converted to its summary ID first; a phone whose ID has no summary
            // gets no bar.
            const TPhoneSvod *s = Svods.GetSvodByID(TSvodReport::PhoneToSvodID(phone));
            if (!s)
                continue;
            QString label = PhoneLabels ? s->PhoneNum.trimmed() : s->SotrudName().trimmed();
            // A blank name would leave the bar unlabelled, so the number steps in.
            if (label.isEmpty())
                label = s->PhoneNum.trimmed();
            const Currency v = measure->Value(*s);
            // The exact value is tested, not the rounded one: 0.40 counts as non-zero and keeps
            // its bar, although it is drawn as 0.
            if (HideZero && v == Currency())
                continue;
            Chart.Add(v.RoundTo(0).ToDouble(), label);
        }
        Chart.SetTitle(measure->Title.isEmpty() ? measure->Item : measure->Title);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("CreateChartByPhones"),
                          {QStringLiteral("{B71C4E05-2A9F-4D36-8E1B-C05D7A3F9E24}")}, e);
    }
}

void TSvodCharts::FillChartByDays(Platform::TBarChart &Chart,
                                  const QList<Classes::CalcPhoneSvod::TSvodDayCost> &Days,
                                  bool HideZero) {
    try {
        Chart.Clear();
        for (const Classes::CalcPhoneSvod::TSvodDayCost &d : Days) {
            if (d.CallDate.isEmpty())
                continue;
            if (HideZero && d.Cost == Currency())
                continue;
            const QString &t = d.CallDate;
            const QDate date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
            // 0 marks a text that is no real date. "20240106" is a Saturday, day 6: the label
            // starts "06-01-2024 (" and the bar is red. "20240230" is invalid: it gives
            // "30-02-2024 ()" in the weekday colour.
            const int weekDay = date.isValid() ? date.dayOfWeek() : 0;
            QString label = t.mid(6, 2) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') +
                            t.left(4) + QStringLiteral(" (");
            if (weekDay >= 1)
                label += CommonMethods::IntToStrDayOfWeek(weekDay);
            label += QLatin1Char(')');
            Chart.Add(d.Cost.ToDouble(), label, weekDay >= 6 ? WeekendColor() : WeekdayColor());
        }
        Chart.SetTitle(DaysTitle());
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("CreateChartByDays"),
                          {QStringLiteral("{0D5F8C3B-E4A1-47B2-9C6E-2B8A1F7D4C90}")}, e);
    }
}

} // namespace Korimo::Forms::SvodReport
