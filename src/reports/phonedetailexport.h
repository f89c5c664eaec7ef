#pragma once

// The workbook exports of the call-detail window: the report workbook of the pages' sheets
// (and of the client pages) and the drill-down ("favourites") workbook.

#include "core/iprogress.h"
#include "reports/phonedetailpage.h"
#include "shell/windowcontext.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::PhoneDetail {

class TClient139Page;
class TCustomer175Pages;
class TPhoneDetailReport;

class TPhoneDetailExport {
public:
    struct THost {
        // Makes the progress of an export.
        std::function<std::unique_ptr<Classes::Common::IProgress>(
            const Classes::Common::TProgressStart &)>
            Progress;
        // Runs Step as a build of the window: a close asked for meanwhile waits for its end.
        std::function<void(const std::function<void()> &Step)> InBuild;
        // True when a close was asked for during the step.
        std::function<bool()> CloseAsked;
        // The sixteen sheets of the report workbook in their order.
        std::function<QList<TPhoneDetailExportSheet>()> Sheets;
    };

    // Window is the parent of the dialogs.
    TPhoneDetailExport(QWidget &Window, TPhoneDetailReport &Report, const TWindowContext &Context,
                       THost Host);

    // The client-175 pages (may be null) write their sheets first and name the workbook.
    void SetClient175(TCustomer175Pages *Pages) { FClient175 = Pages; }
    // The client-139 page (may be null) writes its sheet in front of the workbook.
    void SetClient139(const TClient139Page *Page) { FClient139 = Page; }

    // A call list with more grid rows than this is not written as a sheet (the question
    // offers a text file); the largest sheet less a few rows, as the export has always kept.
    static constexpr int DefaultMaxExportRows = 1048570;
    void SetMaxExportRows(int Rows) { FMaxExportRows = Rows; }
    // True while the report workbook is written: durations are shown in full.
    bool Running() const { return FRunning; }

    // "Экспорт в Excel": the proposed name, the save dialog, the export, the offer to open.
    void bnExportClick();
    // The report into the workbook FileName; false when nothing was written (the old file was
    // kept or could not be deleted). FileName may change (client variants).
    bool ExportToExcel(QString &FileName);
    // The drill-down grid's "Экспорт в Excel": "Избранное.xlsx".
    void bnExportChoosedAbonentsClick(Platform::TAdvStringGrid *ASG);
    // The drill-down grid into the sheet "Детализация"; false when nothing was written.
    bool ExportFavoriteToExcel(Platform::TAdvStringGrid &ASG, const QString &FileName);

private:
    QWidget &FWindow;
    TPhoneDetailReport &FReport;
    TWindowContext FContext;
    THost FHost;
    TCustomer175Pages *FClient175 = nullptr;
    const TClient139Page *FClient139 = nullptr;
    int FMaxExportRows = DefaultMaxExportRows;
    bool FRunning = false;
};

} // namespace Korimo::Forms::PhoneDetail
