#pragma once

// The per-day chart page of the call-detail window: the list of measures, the bar chart of
// the report's days and the button that saves the chart as an image.

#include <QObject>
#include <QStringList>

#include <functional>

class QListWidget;
class QToolButton;
class QWidget;

namespace Platform {
class TBarChart;
} // namespace Platform

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailReport;

class TPhoneDetailDayChart : public QObject {
    Q_OBJECT
public:
    // The day keys (yyyymmdd) in the order the bars stand.
    using TDayOrder = std::function<QStringList()>;

    // Builds the page's widgets on Sheet. The bars are the figures of Report's days (Report
    // must outlive the page) in the order DayOrder gives; empty: the days' own order.
    TPhoneDetailDayChart(QWidget &Sheet, const TPhoneDetailReport &Report, TDayOrder DayOrder = {});

    QListWidget *lbGraphics() const { return FMeasures; }
    Platform::TBarChart *ByDayChart() const { return FChart; }
    QToolButton *bnSaveGfaf() const { return FSave; }

    // The bars of the chosen measure; days without a value are left out when HideZero.
    void Fill();
    void SetShowMarks(bool Show);
    void SetHideZero(bool Hide);
    // Chooses the first measure (the chart fills when it changes).
    void SelectFirstMeasure();
    // The save dialog, then the image file.
    void bnSaveGfafClick();

private:
    // A blank measure selects the one below it.
    void lbGraphicsChange();

    QWidget &FSheet;
    const TPhoneDetailReport &FReport;
    TDayOrder FDayOrder;
    QListWidget *FMeasures = nullptr;
    Platform::TBarChart *FChart = nullptr;
    QToolButton *FSave = nullptr;
    bool FShowMarks = true;
    bool FHideZero = false;
};

} // namespace Korimo::Forms::PhoneDetail
