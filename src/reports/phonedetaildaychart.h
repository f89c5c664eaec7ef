#pragma once

// The per-day chart page of the call-detail window: the list of measures, the bar chart of
// the days and the button that saves the chart as an image.

#include <QObject>

class QListWidget;
class QToolButton;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TBarChart;
} // namespace Platform

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailDayChart : public QObject {
    Q_OBJECT
public:
    // Builds the page's widgets on Sheet. Days is the by-day-and-direction grid the bars are
    // read from; it must outlive the page.
    TPhoneDetailDayChart(QWidget &Sheet, const Platform::TAdvStringGrid &Days);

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
    const Platform::TAdvStringGrid &FDays;
    QListWidget *FMeasures = nullptr;
    Platform::TBarChart *FChart = nullptr;
    QToolButton *FSave = nullptr;
    bool FShowMarks = true;
    bool FHideZero = false;
};

} // namespace Korimo::Forms::PhoneDetail
