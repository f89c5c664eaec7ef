#pragma once

// The full call list pages of the call-detail window: the list of one phone and the list of
// several phones, of which a report shows one, and the empty layout the drill-down lists of
// the report start from.

#include "reports/phonedetailreport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTabWidget;
class QWidget;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailFullList : public QObject {
    Q_OBJECT
public:
    using TListRows = TPhoneDetailListRows;
    // The window's display choices, read while the lists paint.
    struct TView {
        // 0: values only, else the bar style (Types::TDrawCellMethod).
        std::function<int()> DrawCellMethod;
        // True while durations are shown in full (the workbook export).
        std::function<bool()> FullDurations;
    };

    // Adds the sheets "tsFull" and "tsFullAll" with their captioned lists to Pages.
    TPhoneDetailFullList(QTabWidget &Pages, TPhoneDetailReport &Report, TView View);
    ~TPhoneDetailFullList() override;

    QWidget *tsFull() const { return FSheetOne; }
    QWidget *tsFullAll() const { return FSheetAll; }
    Platform::TAdvStringGrid *ASG_FULL() const { return FGridOne; }
    Platform::TAdvStringGrid *ASG_FULL_ALL() const { return FGridAll; }
    // The sheet and list of the open report: one phone or several.
    QWidget *Sheet() const;
    Platform::TAdvStringGrid &Grid() const;
    bool IsList(const Platform::TAdvStringGrid *Grid) const {
        return Grid && (Grid == FGridOne || Grid == FGridAll);
    }

    // After the report opened: the other list's sheet is hidden, and the empty layout of the
    // shown list is kept for the drill-down lists.
    void ReportOpened();
    const Platform::TAdvStringGrid &CustomDetail() const { return *FCustomDetail; }

    // The main build's rows into the list of the open report.
    void Fill();
    // A build's rows into Grid in the full-list layout (the lists here and the drill-downs).
    void Fill(Platform::TAdvStringGrid &Grid, TListRows &Rows) const;
    // Rows whose cost is zero hidden or shown again in both lists, numbered anew.
    void SetHideZero(bool Hide);
    // Column 0 of Grid numbered anew over its shown data rows.
    static void RenumberShownRows(Platform::TAdvStringGrid &Grid, TListRows &Rows);
    // Repaints both lists (their rows are read from the builds).
    void Refresh();

    // A duration "0:05:23" shown as "05:23" (in column 2 and further) unless Full.
    static QString ShortDurationText(int Col, const QString &Text, bool Full);

private:
    QTabWidget &FPages;
    TPhoneDetailReport &FReport;
    TView FView;
    QWidget *FSheetOne = nullptr;
    QWidget *FSheetAll = nullptr;
    Platform::TAdvStringGrid *FGridOne = nullptr;
    Platform::TAdvStringGrid *FGridAll = nullptr;
    std::unique_ptr<Platform::TAdvStringGrid> FCustomDetail;
};

} // namespace Korimo::Forms::PhoneDetail
