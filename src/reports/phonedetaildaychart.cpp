/*
 * Draws one bar per day of a call-detail report for the measure picked in a list beside the chart.
 * Choosing a row leads through the change handler to Fill, which finds the measure by its text,
 * takes the day rows from the report's build and turns each into a bar height and a weekday
 * colour. The marks and hide-zero switches are kept as flags, so a refill applies them again. No
 * bars are drawn until a measure is chosen, so the owner has to select one after construction.
 */
#include "reports/phonedetaildaychart.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/chart/barchart.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/sysutils.h"
#include "reports/phonedetailgroups.h"
#include "reports/phonedetailreport.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::PhoneDetail::TGroupRow;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;
namespace PD = Classes::PhoneDetail;

namespace {

enum class TQuantity { Cost, Calls, Seconds, KBytes, Sms };
// The direction of a measure: the index of the incoming and outgoing sums, or both.
enum TSide { In = 0, Out = 1, Both = 2 };

// Name serves twice: it is the text of the list row and the key by which Fill finds the measure
// again, so two measures must not share a name.
struct TMeasure {
    const char *Name;
    TQuantity Quantity;
    TSide Side;
};

// The measures of the chart in the list's order; a blank name separates groups.
const QList<TMeasure> &Measures() {
    using Q = TQuantity;
    // The quantity and side of the blank rows are fillers: Fill returns on blank text before it
    // looks up a measure.
    static const QList<TMeasure> m = {{"Затраты всего", Q::Cost, Both},
                                      {"Затраты исх.", Q::Cost, Out},
                                      {"Затраты вх.", Q::Cost, In},
                                      {"", Q::Cost, Both},
                                      {"Количество всего", Q::Calls, Both},
                                      {"Количество исх.", Q::Calls, Out},
                                      {"Количество вх.", Q::Calls, In},
                                      {"", Q::Cost, Both},
                                      {"Минут всего", Q::Seconds, Both},
                                      {"Минут исх.", Q::Seconds, Out},
                                      {"Минут вх.", Q::Seconds, In},
                                      {"", Q::Cost, Both},
                                      {"Килобайт всего", Q::KBytes, Both},
                                      {"Килобайт исх.", Q::KBytes, Out},
                                      {"Килобайт вх.", Q::KBytes, In},
                                      {"", Q::Cost, Both},
                                      {"SMS всего", Q::Sms, Both},
                                      {"SMS исх.", Q::Sms, Out},
                                      {"SMS вх.", Q::Sms, In}};
    return m;
}

// A single side is used directly as the array index, so In and Out must stay 0 and 1; for Value
// {30, 12} Both gives 42 and Out gives 12.
qint64 Sum(const qint64 (&Value)[2], TSide Side) {
    return Side == Both ? Value[0] + Value[1] : Value[Side];
}

// An amount as the by-day pages show it, to four decimals.
double Amount(Currency Value) {
    // 1.23456 becomes 12345.6, rounds to 12346 and comes back as 1.2346.
    return std::round(Value.ToDouble() * 10000.0) / 10000.0;
}

// The bar of one day; Empty when the day has nothing of the measure.
double BarValue(const TMeasure &M, const TGroupRow &Day, bool &Empty) {
    double value = 0;
    switch (M.Quantity) {
    case TQuantity::Cost:
        value = Amount(M.Side == Both ? Day.CostT() : Day.Cost[M.Side]);
        break;
    case TQuantity::Calls:
        value = double(int(Sum(Day.Calls, M.Side)));
        break;
    case TQuantity::Sms:
        value = double(int(Sum(Day.Sms, M.Side)));
        break;
    case TQuantity::KBytes:
        // The division is done in doubles, so part of a kilobyte survives: 1536 bytes give a bar
        // of 1.5.
        value = Amount(Currency::FromDouble(double(Sum(Day.Bytes, M.Side)) / 1024.0));
        break;
    case TQuantity::Seconds: {
        // Whole minutes; a day with seconds but less than a minute is a bar of 0.
        const qint64 secs = Sum(Day.Seconds, M.Side);
        // Emptiness is taken from the seconds and returned at once, since the test on the value
        // below would call 59 seconds, a bar of 0, an empty day; 150 seconds give 2.
        Empty = secs == 0;
        return double(secs / 60);
    }
    }
    Empty = value == 0;
    return value;
}

} // namespace

// Qt's parent ownership frees the page and its widgets with Sheet, so nothing here is deleted by
// hand.
TPhoneDetailDayChart::TPhoneDetailDayChart(QWidget &Sheet, const TPhoneDetailReport &Report,
                                           TDayOrder DayOrder)
    : QObject(&Sheet), FSheet(Sheet), FReport(Report), FDayOrder(std::move(DayOrder)) {
    auto *layout = new QVBoxLayout(&Sheet);
    FMeasures = new QListWidget(&Sheet);
    FMeasures->setObjectName(QStringLiteral("lbGraphics"));
    for (const TMeasure &m : Measures())
        FMeasures->addItem(QString::fromUtf8(m.Name));
    FMeasures->setFixedWidth(150);
    auto *row = new QHBoxLayout;
    row->addWidget(FMeasures);
    auto *right = new QVBoxLayout;
    FSave = new QToolButton(&Sheet);
    FSave->setObjectName(QStringLiteral("bnSaveGfaf"));
    FSave->setText(QStringLiteral("Сохранить график в файл"));
    FSave->setToolTip(QStringLiteral("Сохранить график в файл"));
    right->addWidget(FSave, 0, Qt::AlignLeft);
    FChart = new Platform::TBarChart(&Sheet);
    FChart->setObjectName(QStringLiteral("ByDayChart"));
    FChart->SetTitle(QStringLiteral("График расхода по дням"));
    FChart->SetSeriesTitle(QStringLiteral("Общий график"));
    FChart->SetMarksVisible(true);
    FChart->SetBottomLabelsAngle(90);
    right->addWidget(FChart, 1);
    row->addLayout(right, 1);
    layout->addLayout(row);

    // Connected after the rows are in, so building the list cannot start a Fill.
    connect(FMeasures, &QListWidget::currentRowChanged, this, [this] { lbGraphicsChange(); });
    connect(FSave, &QToolButton::clicked, this, [this] { bnSaveGfafClick(); });
}

void TPhoneDetailDayChart::SetShowMarks(bool Show) {
    FShowMarks = Show;
    FChart->SetMarksVisible(Show);
}

void TPhoneDetailDayChart::SetHideZero(bool Hide) {
    FHideZero = Hide;
    // Whether a day has a bar depends on the flag, so the bars are rebuilt; the marks switch needs
    // no refill.
    Fill();
}

void TPhoneDetailDayChart::SelectFirstMeasure() {
    // Filling hangs on the change signal: if row 0 is already current, Qt sends none and the chart
    // stays as it is.
    FMeasures->setCurrentRow(0);
}

void TPhoneDetailDayChart::Fill() {
    try {
        const QListWidgetItem *item = FMeasures->currentItem();
        // With no row or a blank one chosen the method returns, and the bars drawn before stay.
        const QString text = item ? item->text().trimmed() : QString();
        if (text.isEmpty())
            return;
        const TMeasure *measure = nullptr;
        for (const TMeasure &m : Measures())
            if (text == QString::fromUtf8(m.Name))
                measure = &m;
        if (!measure)
            throw TxException(QStringLiteral("Не удалось выбрать график: ") + text,
                              {QStringLiteral("{B87E9D55-0DE2-4687-9E12-59DB4FB8588C}")});
        FChart->SetMarksVisible(FShowMarks);
        FChart->Clear();
        const PD::TPhoneDetailGroups &groups = FReport.Build().Groups();
        QStringList keys;
        if (FDayOrder)
            keys = FDayOrder();
        else
            for (const TGroupRow &d : groups.Rows(PD::gkDays))
                keys << d.Key;
        for (const QString &key : keys) {
            // A key from the day order that has no row in this report is passed over, so the order
            // may name more days than the report holds.
            const TGroupRow *day = groups.Find(PD::gkDays, key);
            if (!day)
                continue;
            bool empty = false;
            const double value = BarValue(*measure, *day, empty);
            if (FHideZero && empty)
                continue;
            // The colour hangs on the abbreviations returned here: a change to their spelling
            // would turn the weekend bars blue.
            const QString weekday = CommonMethods::DtToStrDayOfWeek(DayOf(day->Key));
            const bool weekend = weekday == QStringLiteral("сб") || weekday == QStringLiteral("вс");
            FChart->Add(value, DayCaption(day->Key),
                        weekend ? QColor(Qt::red) : QColor(Qt::blue));
        }
        FChart->SetTitle(text);
    } catch (const std::exception &e) {
        throw TxException(QString(), {QStringLiteral("{0887CB91-70FA-4339-B236-20BF59405E6A}")},
                          &e);
    }
}

void TPhoneDetailDayChart::lbGraphicsChange() {
    const int row = FMeasures->currentRow();
    if (row >= 0 && FMeasures->item(row)->text().isEmpty() && row + 1 < FMeasures->count()) {
        // Without the blocker, moving the selection would call this handler again and fill the
        // chart twice. From blank row 3 the selection goes to row 4, and the one Fill below draws
        // it.
        const QSignalBlocker block(FMeasures);
        FMeasures->setCurrentRow(row + 1);
    }
    Fill();
}

void TPhoneDetailDayChart::bnSaveGfafClick() {
    Platform::FileRequest r;
    r.parent = &FSheet;
    r.filter = QStringLiteral("*.bmp|*.bmp");
    r.defaultExt = QStringLiteral("*.bmp");
    const std::optional<QString> name = Platform::Dialogs::SaveFile(r);
    if (name && !name->isEmpty())
        FChart->SaveToFile(*name);
}

} // namespace Korimo::Forms::PhoneDetail
