#pragma once

// The client-175 pages of one call-detail window: "По абонентам 2", "Полная детализация 2" and
// "По 7 дней" in front of the window's pages, fed by the window's main build, kept in step
// with directory changes, and written from the same grids into the front of its workbook.

#include "platform/grid/celldata.h"
#include "reports/client175.h"
#include "reports/phonedetailpage.h"
#include "reports/phonedetailpagehost.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <array>
#include <vector>

namespace Korimo::Classes::PhoneDetail {
struct TReadRecord;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailGridMenu;

class TCustomer175Pages : public TPhoneDetailGridPage {
public:
    // The pages go in front of Host's pages and list; their right clicks open Menu.
    TCustomer175Pages(TPhoneDetailPageHost &Host, TPhoneDetailGridMenu &Menu);
    ~TCustomer175Pages() override;
    TCustomer175Pages(const TCustomer175Pages &) = delete;
    TCustomer175Pages &operator=(const TCustomer175Pages &) = delete;

    // Every record of the main build, listed or not.
    void AddRecord(const Classes::PhoneDetail::TReadRecord &R);
    // After the main build's walk: the full-detail page with the records read (empty when
    // there were none).
    void AfterCreateReports();
    // After the main build: the counterpart page (selected), then the seven-day page.
    void FillASG_По_Абонентам(const Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod);
    void FillASG_Процент_По_7_дней();

    // The grid of the window's active page when it is one of the three, else null.
    Platform::TAdvStringGrid *GetActiveASG() const;
    const Platform::TAdvStringGrid *ActiveGrid() const override { return GetActiveASG(); }
    void SortClicked(Platform::TSortDirection Direction) override;
    void Redraw() override;
    bool Find(const QString &Text, bool Next) override;
    // "ДАТА и ВРЕМЯ", "По абонентам 2" and "По 7 дней" as the workbook's first sheets.
    void ExportToExcel(Classes::Common::IProgress *Progress, Platform::TWorkbook &Book);
    // A directory change of one number in the counterpart and full-detail pages.
    void ChangePhoneTypeAndAliasInGrids(const QString &PhoneNum, const QString &PhoneType,
                                        const QString &PhoneAlias);

    const TCustomer175 &Tables() const { return FTables; }
    // The pages and their grids; null until made.
    QWidget *PAGE_Customer_175_1_По_Абонентам() const { return FPages[Abonents]; }
    QWidget *PAGE_Customer_175_2_Полная_детализация() const { return FPages[FullDetail]; }
    QWidget *PAGE_Customer_175_3_По_7_дней() const { return FPages[SevenDays]; }
    Platform::TAdvStringGrid *ASG_Customer_175_1_По_Абонентам() const { return FGrids[Abonents]; }
    Platform::TAdvStringGrid *ASG_Customer_175_2_Полная_детализация() const {
        return FGrids[FullDetail];
    }
    Platform::TAdvStringGrid *ASG_Customer_175_3_По_7_дней() const { return FGrids[SevenDays]; }

private:
    // One record of the full-detail page.
    struct TFullRow {
        qint64 DateTime = 0;
        QString Number; // without a leading "+"
        QString Alias;
        QString Type;
        QColor Color;
        qint64 Duration = 0;
        char Direction = 'I';
        char Kind = 'C'; // 'S' SMS, 'N' internet, 'C' anything else
    };

    enum TPage { Abonents, FullDetail, SevenDays };

    // The page Index inserted as page Position.
    Platform::TAdvStringGrid &AddPage(TPage Index, const QString &PageName, const QString &GridName,
                                      const QString &Caption, int Position, const QString &Layout);
    void CreateByAbonentsPage();
    void CreateFullDetailPage();
    void CreateSevenDaysPage();
    void AddSevenDayBlock(const TCustomer175::TBlock &Block, bool FirstBlock);
    QString FullCellText(int Col, int Index) const;
    // The typed value behind FullCellText.
    Platform::TCellData FullCellData(int Col, int Index) const;
    // The number menu for the text of NumberCol in a data row.
    void RightClick(Platform::TAdvStringGrid &Grid, int Col, int Row, int NumberCol);
    // A click on the column titles sorts by that column, a second one the other way round.
    void TitleClick(Platform::TAdvStringGrid &Grid, int Col, int Row);

    TPhoneDetailPageHost &FHost;
    TPhoneDetailGridMenu &FMenu;
    std::array<QWidget *, 3> FPages{};
    std::array<Platform::TAdvStringGrid *, 3> FGrids{};
    TCustomer175 FTables;
    std::vector<TFullRow> FFull;
    // The full-detail grid's rows by physical row: the index into FFull, -1 for none.
    std::vector<int> FFullPhys;
    Platform::TAdvStringGrid *FClicked = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
