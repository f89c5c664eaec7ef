#pragma once

// The full call list pages of the call-detail window: the list of one phone and the list of
// several phones, of which a report shows one, and the empty layout the drill-down lists of
// the report start from.

#include "reports/phonedetailpage.h"
#include "reports/phonedetailreport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTabWidget;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TMemIniFile;
} // namespace Platform

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailGridMenu;

class TPhoneDetailFullList : public QObject, public TPhoneDetailGridPage {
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

    // The sort styles, alignment and colours of a grid in the full-list layout (a list here
    // or a drill-down list); other grids are left alone.
    void Present(Platform::TAdvStringGrid &Grid) const;
    // The right click and the lookup buttons of both lists go to Menu.
    void WireCommands(TPhoneDetailGridMenu &Menu);
    // The right click, lookup glyph and buttons of a grid in the full-list layout whose rows
    // Rows gives (null while it has none); Clicked learns of each right click.
    static void WireListGrid(Platform::TAdvStringGrid &Grid, TPhoneDetailGridPage &Page,
                             TPhoneDetailGridMenu &Menu, std::function<const TListRows *()> Rows,
                             std::function<void(Platform::TAdvStringGrid &)> Clicked);
    // The bar length (0..100) of a data cell of either list, -1 for a cell without a bar.
    int BarPercent(const Platform::TAdvStringGrid &Grid, int Col, int Row) const;
    // An empty 19-pixel fixed row at the top of both lists; then their header rows fitted.
    void InsertSpacerRows();
    void FitHeaderRows();
    // The remembered column widths of both lists.
    void LoadSettings(Platform::TMemIniFile *Ini);
    void SaveSettings(Platform::TMemIniFile *Ini) const;
    // The page Sheet is shown: true for a list's sheet, whose list becomes the active grid.
    bool ShowPage(const QWidget *Sheet);
    // The list of the open report as the sheet "Полная детализация".
    TPhoneDetailExportSheet ExportSheet() const;

    const Platform::TAdvStringGrid *ActiveGrid() const override { return FActive; }
    void SortClicked(Platform::TSortDirection Direction) override;
    void Redraw() override;
    bool Find(const QString &Text, bool Next) override;

private:
    QList<Platform::TAdvStringGrid *> Lists() const { return {FGridOne, FGridAll}; }

    QTabWidget &FPages;
    TPhoneDetailReport &FReport;
    TView FView;
    QWidget *FSheetOne = nullptr;
    QWidget *FSheetAll = nullptr;
    Platform::TAdvStringGrid *FGridOne = nullptr;
    Platform::TAdvStringGrid *FGridAll = nullptr;
    std::unique_ptr<Platform::TAdvStringGrid> FCustomDetail;
    Platform::TAdvStringGrid *FActive = nullptr;
    Platform::TAdvStringGrid *FClicked = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
