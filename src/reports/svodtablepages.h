#pragma once

// The table pages of the summary report: the thirteen report sheets, each with its grid, in
// one tab control, and the writing of a build into the grids. The page owns these widgets;
// other classes reach a grid through Grid().

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTabWidget;

namespace Platform {
class TAdvStringGrid;
class TMemIniFile;
} // namespace Platform
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
struct TSvodBuildParams;
} // namespace Korimo::Classes::CalcPhoneSvod

namespace Korimo::Forms::SvodReport {

class TSvodReport;

// The sheets in tab order.
enum class TSvodGridKind {
    Prostoy,
    Polniy,
    Rouming,
    ShortNumbers,
    OperAndReg,
    ServicesSummar,
    ServicesPhones,
    ServicesPhones2,
    ByMonth,
    WeekHour,
    Limits,
    Department,
    Custom
};

class TSvodTablePages : public QWidget {
    Q_OBJECT
public:
    static constexpr int SheetCount = 13;
    using TGrid = Platform::TAdvStringGrid;

    // Report: the summaries and settings the grids are written from.
    TSvodTablePages(TSvodReport &Report, QWidget *Parent);
    ~TSvodTablePages() override;

    TGrid *Grid(TSvodGridKind Kind) const;
    QWidget *Sheet(TSvodGridKind Kind) const;
    // The kind of one of the page's grids; Custom for any other grid.
    TSvodGridKind KindOf(const TGrid *Grid) const;
    // The sheet's kind, false for a widget that is no sheet of the page.
    bool KindOfSheet(const QWidget *Sheet, TSvodGridKind &Kind) const;
    QList<TGrid *> Grids() const;
    // The tab control of the sheets ("PageControlTables").
    QTabWidget *Tabs() const { return FTabs; }
    void ShowSheet(TSvodGridKind Kind);
    // The grid of the current sheet, null without one.
    TGrid *ActiveGrid() const;

    // Lays out the grids for N phones, loads the kept column widths and fixes the number and
    // name columns when the setting says so.
    void Prepare(int N, Platform::TMemIniFile *Ini);
    // Writes phone Row (from 0) of the per-phone grids, or their footer for TOTAL_ROW.
    void FillPhone(int Row, const Classes::CalcPhoneSvod::TPhoneSvod &Svod);
    // Builds the summaries of Phones (the report's choice) with Params into the prepared
    // grids: a row per phone, then the totals. OnPhone (may be empty) follows each phone;
    // the build stops when the report is stopped.
    using TOnPhone = std::function<void(Classes::CalcPhoneSvod::TPhoneSvod &Svod, int Done)>;
    void Build(const QStringList &Phones, const Classes::CalcPhoneSvod::TSvodBuildParams &Params,
               const TOnPhone &OnPhone = {});
    // After the phones: the footers, the totals tables, the department roll-up and the
    // percent columns.
    void FillTotals(const Classes::CalcPhoneSvod::TPhoneSvod &Total);
    // Suspends the painting of the per-phone grids for the life of the object (a build and
    // what follows it).
    class TPaintPause {
    public:
        explicit TPaintPause(TSvodTablePages &Pages);
        ~TPaintPause();
        TPaintPause(const TPaintPause &) = delete;
        TPaintPause &operator=(const TPaintPause &) = delete;

    private:
        QList<TGrid *> FGrids;
    };
    // Writes the column widths of the twelve report grids.
    void SaveWidths(Platform::TMemIniFile *Ini) const;

private:
    // The twelve grids with their sections of column widths.
    QList<QPair<TGrid *, QString>> WidthSections() const;
    QList<TGrid *> PhoneGrids() const;

    TSvodReport &FReport;
    QTabWidget *FTabs;
    QWidget *FSheets[SheetCount];
    TGrid *FGrids[SheetCount];
    bool FRoundAfter60 = false;
};

} // namespace Korimo::Forms::SvodReport
