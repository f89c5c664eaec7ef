#pragma once

// The thirteen grouping pages of the call-detail window: a group grid per page and, below it,
// the drill-down panel that lists every call of the rows checked in that grid.

#include "reports/phonedetailpage.h"
#include "reports/phonedetailreport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPoint;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TMemIniFile;
} // namespace Platform

namespace Korimo::Classes::Common {
class IProgress;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailGridMenu;

class TPhoneDetailGroupPages : public QObject, public TPhoneDetailGridPage {
    Q_OBJECT
public:
    // What the pages ask of the window around them.
    struct THost {
        // Fills a drill-down grid with its rows in the full-list layout.
        std::function<void(Platform::TAdvStringGrid &, TPhoneDetailListRows &)> FillList;
        // The full-list presentation of a filled drill-down grid.
        std::function<void(Platform::TAdvStringGrid &)> PresentList;
        // Runs a build under the window's progress; InBuild marks a longer step as a build.
        std::function<void(const std::function<void(Classes::Common::IProgress *)> &)> RunBuild;
        std::function<void(const std::function<void()> &)> InBuild;
        // The drill-down panel's "Экспорт в Excel".
        std::function<void(Platform::TAdvStringGrid &)> ExportList;
        // The shown text of a group grid's cell, and the drawing mode of the bars.
        std::function<QString(int Col, const QString &Text)> DisplayText;
        std::function<int()> DrawMethod;
    };

    // Adds the thirteen pages to Pages; Report must outlive the pages. Ini (may be null) keeps
    // the widths of the drill-down grids. Parent (the window) owns the object.
    TPhoneDetailGroupPages(QTabWidget &Pages, TPhoneDetailReport &Report,
                           Platform::TMemIniFile *Ini, THost Host, QObject *Parent);
    ~TPhoneDetailGroupPages() override;

    QWidget *tsByAbonents() const { return FSheets[0]; }
    QWidget *tsByAbonentsAndDirect() const { return FSheets[1]; }
    QWidget *tsByShortNumbers() const { return FSheets[2]; }
    QWidget *tsByOperator() const { return FSheets[3]; }
    QWidget *tsByRegion() const { return FSheets[4]; }
    QWidget *tsByOperAndReg() const { return FSheets[5]; }
    QWidget *tsByZonePC() const { return FSheets[6]; }
    QWidget *tsByZoneVTK() const { return FSheets[7]; }
    QWidget *tsByService() const { return FSheets[8]; }
    QWidget *tsByDay() const { return FSheets[9]; }
    QWidget *tsByDaysAndDirect() const { return FSheets[10]; }
    QWidget *tsByWeekDays() const { return FSheets[11]; }
    QWidget *tsByHours() const { return FSheets[12]; }
    Platform::TAdvStringGrid *ASG_ByAbonents() const { return FGrids[0]; }
    Platform::TAdvStringGrid *ASG_ByAbonentsAndDirect() const { return FGrids[1]; }
    Platform::TAdvStringGrid *ASG_ByShortNumbers() const { return FGrids[2]; }
    Platform::TAdvStringGrid *ASG_ByOperator() const { return FGrids[3]; }
    Platform::TAdvStringGrid *ASG_ByRegion() const { return FGrids[4]; }
    Platform::TAdvStringGrid *ASG_ByOperAndReg() const { return FGrids[5]; }
    Platform::TAdvStringGrid *ASG_ByZonePC() const { return FGrids[6]; }
    Platform::TAdvStringGrid *ASG_ByZoneVTK() const { return FGrids[7]; }
    Platform::TAdvStringGrid *ASG_ByService() const { return FGrids[8]; }
    Platform::TAdvStringGrid *ASG_ByDays() const { return FGrids[9]; }
    Platform::TAdvStringGrid *ASG_ByDaysAndDirect() const { return FGrids[10]; }
    Platform::TAdvStringGrid *ASG_ByWeekDays() const { return FGrids[11]; }
    Platform::TAdvStringGrid *ASG_ByHours() const { return FGrids[12]; }

    // The drill-down panels in the order of the settings keys (the short-number panel last;
    // it has no key).
    struct TSubDetail {
        QSplitter *Splitter = nullptr;
        QWidget *Panel = nullptr;
        QString Key;
        int Height = 120;
        Platform::TAdvStringGrid *Grid = nullptr;
        QPushButton *Close = nullptr;
        QPushButton *Export = nullptr;
    };
    const TSubDetail &SubDetail(int Index) const { return FSubDetails[size_t(Index)]; }
    // The drill-down index of a group grid, -1 for another grid.
    int SubDetailOf(const Platform::TAdvStringGrid *GroupGrid) const;

    // The layout every drill-down grid starts from (the full list of the report).
    void SetListLayout(const Platform::TAdvStringGrid &FullList);
    // The two header rows of the direction grids.
    void MakeHeaders();
    // The group grids filled from the model's groups once Main (the main build) has run; the
    // grids are not redrawn meanwhile.
    void Fill(const std::function<void()> &Main, bool AddButtons);

    // A check-box click in a group grid: the keys of its checked rows, then its drill-down.
    void GroupCheckBoxClick(Platform::TAdvStringGrid &Grid, int Row);
    // "Снять галочки со всех телефонов" and the panels' "Закрыть": on the shown page.
    void nUnCheckAllClick();
    QMenu *ppm_CheckAll() const { return FCheckAll; }
    QAction *nUnCheckAll() const { return FUnCheckAll; }
    // The menu of column 0 of a group grid; false for another grid.
    bool PopupCheckAll(const Platform::TAdvStringGrid &Grid, const QPoint &At);
    void HideSubDetails();

    // The page Sheet is shown: its group grid (null for another page) becomes the active one.
    Platform::TAdvStringGrid *ShowPage(const QWidget *Sheet);
    // The drill-down grid of the shown grouping page, null on other pages.
    Platform::TAdvStringGrid *ActiveDetailGrid() const { return FActiveDetail; }
    // The active drill-down grid redrawn (a new drawing mode).
    void RepaintActiveDetail();

    // An empty 19-pixel fixed row at the top of every group grid; then every header row below
    // it fitted to its captions.
    void InsertSpacerRows();
    void FitHeaderRows();

    // Zero-cost rows hidden (or shown again) in every group grid, renumbered.
    void SetHideZero(bool Hide);
    // The directory change of one number: the abonent grids take it, the drill-down lists
    // redraw from their builds.
    void ChangePhoneType(const QString &PhoneNum10, const QString &PhoneType,
                         const QString &PhoneAlias);

    // Gives every row whose number (column NumCol) has PhoneNum as its PhoneNumTo10 the
    // directory's name, the alias and the directory's colour.
    static void ChangePhoneTypeAndAliasInGrid(Platform::TAdvStringGrid &Grid,
                                              const QString &PhoneNum, const QString &PhoneType,
                                              const QString &PhoneAlias, int NumCol, int TypeCol,
                                              int AliasCol);

    // The remembered column widths of the grids and heights of the panels.
    void LoadSettings(Platform::TMemIniFile *Ini);
    void SaveSettings(Platform::TMemIniFile *Ini) const;

    // The right clicks and lookup buttons of the group and drill-down grids go to Menu.
    void WireCommands(TPhoneDetailGridMenu &Menu);
    // The thirteen group grids as the sheets of the report workbook, in the order of the pages.
    QList<TPhoneDetailExportSheet> ExportSheets() const;
    // The day keys (yyyymmdd) in the order the by-day-and-direction grid shows them.
    QStringList ShownDayKeys() const;

    const Platform::TAdvStringGrid *ActiveGrid() const override { return FActive; }
    void SortClicked(Platform::TSortDirection Direction) override;
    // The group grid and the drill-down grid of the shown page.
    void Redraw() override;
    bool Find(const QString &Text, bool Next) override;

private:
    void GroupRightClick(TPhoneDetailGridMenu &Menu, Platform::TAdvStringGrid &Grid, int Col,
                         int Row);

    void ShowSubDetail(int SubDetail);
    // The sort styles, alignment, colours, texts and drawing of a page's group grid.
    void Present(int Page);
    void AddPage(int Page, const QString &Name, int SubDetail);
    // The settings section of the column widths of a page's group grid.
    static QString WidthSection(int Page);

    QTabWidget &FPages;
    TPhoneDetailReport &FReport;
    Platform::TMemIniFile *FIni;
    THost FHost;
    std::array<QWidget *, 13> FSheets{};
    std::array<Platform::TAdvStringGrid *, 13> FGrids{};
    std::array<TSubDetail, 13> FSubDetails;
    std::unique_ptr<Platform::TAdvStringGrid> FListLayout;
    QMenu *FCheckAll = nullptr;
    QAction *FUnCheckAll = nullptr;
    Platform::TAdvStringGrid *FActiveDetail = nullptr;
    Platform::TAdvStringGrid *FActive = nullptr;
    Platform::TAdvStringGrid *FClicked = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
