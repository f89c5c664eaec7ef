#pragma once

// The chart pages of the summary report: the chosen measure per phone (in the order and under
// the filter of the simple report) and the stored cost per day, with their buttons. The page
// owns these widgets.

#include <QObject>

class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace Platform {
class TBarChart;
class TMemIniFile;
} // namespace Platform

namespace Korimo::Forms::SvodReport {

class TSvodReport;
class TSvodTablePages;

class TSvodChartPages : public QObject {
    Q_OBJECT
public:
    // Adds the two sheets to Host; Owner parents the page and its file dialog.
    TSvodChartPages(TSvodReport &Report, const TSvodTablePages &Tables, QTabWidget *Host,
                    QWidget *Owner);
    ~TSvodChartPages() override;

    // "tsGraphByPhones" and "tsGraphByDays".
    QWidget *PhonesSheet() const { return FPhonesSheet; }
    QWidget *DaysSheet() const { return FDaysSheet; }

    void LoadSettings(Platform::TMemIniFile *Ini);
    void SaveSettings(Platform::TMemIniFile *Ini) const;

    // A separator item of the measure list gives way to the next item; then the chart.
    void lbGraphicsChange();
    // The chosen measure over the shown phones of the simple report, labelled and filtered by
    // the page's buttons.
    void CreateChartByPhones();
    // Without a store the day chart stays as it is.
    void CreateChartByDays();

private:
    // Asks the file through the dialog service and writes Chart as an image.
    void SaveChart(Platform::TBarChart *Chart);

    // Under their own names as object names.
    QToolButton *bnShowMarks;
    QToolButton *bnPhoneOrAlias;
    QToolButton *bnHideZeroByPhones;
    QToolButton *bnHideZeroByDays;
    QToolButton *bnShowMarksByDays;
    QPushButton *bnSaveGfaf;
    QPushButton *bnSaveGraphByDays;
    QListWidget *lbGraphics;
    Platform::TBarChart *ChartByPhones;
    Platform::TBarChart *ChartByDays;

    TSvodReport &FReport;
    const TSvodTablePages &FTables;
    QWidget *FOwner;
    QWidget *FPhonesSheet;
    QWidget *FDaysSheet;
};

} // namespace Korimo::Forms::SvodReport
