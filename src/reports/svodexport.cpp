/*
 * Writes the summary grids into one workbook, sheet by sheet, and wraps that in the dialogs of the
 * export command. The click handler asks for a file name, opens a work scope on the host and a
 * progress window, then passes the grids and the progress to WriteSvodWorkbook. Each step exports
 * one grid through TSvodTablePages and then looks for a stop. The workbook is opened, committed
 * and discarded by its file name, so these calls must all get the same one.
 */
#include "reports/svodexport.h"

#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "forms/excelinfosheet.h"
#include "forms/progress.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "reports/exportfiles.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "shell/windowcontext.h"
#include "storage/tbase.h"

#include <QTabWidget>

#include <memory>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Common::IProgress;
using Classes::Exceptions::TxException;

bool TSvodExport::WriteSvodWorkbook(TSvodTablePages &Tables, const QString &FileName,
                                    IProgress &Progress) {
    struct TStep {
        const char *Text;
        TSvodGridKind Kind;
        const char *Sheet;
    };
    const TStep steps[12] = {
        {"%1/%2: Простой отчет", TSvodGridKind::Prostoy, "Простой сводный отчет"},
        {"%1/%2: Полный отчет", TSvodGridKind::Polniy, "Полный сводный отчет"},
        {"%1/%2: Роуминг", TSvodGridKind::Rouming, "Роуминг"},
        {"%1/%2: Короткие и сервисные номера", TSvodGridKind::ShortNumbers,
         "Короткие и сервисные номера"},
        {"%1/%2: По сервисам (суммарный)", TSvodGridKind::ServicesSummar,
         "По сервисам (суммарный)"},
        {"%1/%2: По сервисам (телефоны) 1", TSvodGridKind::ServicesPhones,
         "По сервисам (телефоны)"},
        {"%1/%2: По сервисам (телефоны) 2", TSvodGridKind::ServicesPhones2,
         "По сервисам (телефоны) 2"},
        {"%1/%2: По оператору и региону", TSvodGridKind::OperAndReg, "По оператору и региону"},
        {"%1/%2: По месяцам", TSvodGridKind::ByMonth, "По месяцам"},
        {"%1/%2: По дням недели и времени", TSvodGridKind::WeekHour, "По дням недели и времени"},
        {"%1/%2: Лимиты", TSvodGridKind::Limits, "Лимиты"},
        {"%1/%2: По подразделениям", TSvodGridKind::Department, "По подразделениям"},
    };
    Platform::TWorkbook::Discard(FileName);
    Platform::TWorkbook &book = Platform::TWorkbook::Open(FileName);
    try {
        for (int k = 1; k <= 12; ++k) {
            const TStep &s = steps[k - 1];
            // The first arg fills %1 and the second %2: step 3 shows "3/12: Роуминг".
            Progress.Progress(k, 12, QString::fromUtf8(s.Text).arg(k).arg(12));
            // The eighth step, the operator and region sheet, passes 1 as the last argument, the
            // others -1. The choice hangs on the position, so a step inserted before it must move
            // the 8 too, besides the 12 in the array, the loop and the progress.
            Tables.ExportSheet(s.Kind, book, QString::fromUtf8(s.Sheet), &Progress,
                               k == 8 ? 1 : -1);
            // A stop during the twelfth sheet also returns false: all the grids are written then,
            // but not the information sheet.
            if (Progress.Stopped()) {
                Platform::TWorkbook::Commit(FileName);
                return false;
            }
        }
        Classes::Common::ExcelInfoSheet::AppendInfoSheet(book, 1);
    } catch (...) {
        Platform::TWorkbook::Discard(FileName);
        throw;
    }
    Platform::TWorkbook::Commit(FileName);
    return true;
}

void TSvodExport::bnExportSvodReportsClick(const TSvodReport &Report, TSvodTablePages &Tables,
                                           TSvodPageHost &Host) {
    QWidget *parent = &Host.DialogParent();
    const QString caption =
        Host.Context().Base ? Host.Context().Base->CurrentDetailsCaption() : QString();
    const std::optional<QString> chosen = ExportFiles::AskSaveName(
        parent, ExportFiles::ProposedName(caption + QStringLiteral(" - Сводный отчет"),
                                          Report.AddNDS(), QStringLiteral(".xlsx")));
    if (!chosen || !ExportFiles::MayReplace(*chosen, parent))
        return;
    // Closing the window during the export stops it; the window goes once it returned.
    const TSvodWorkScope work(Host);
    // Declared outside the block, whose end destroys the progress window before the offer to open
    // the file appears.
    bool done = false;
    {
        Progress::TProgressForm progress(Tables.ProgressParent(), QStringLiteral("Запись в Excel"),
                                         QStringLiteral("Запись отчета в Excel"),
                                         Host.WorkStopFlag(),
                                         QStringLiteral("Остановить формирование отчета?"));
        done = WriteSvodWorkbook(Tables, *chosen, progress);
    }
    // The work can be stopped after the last check in the loop, so a finished workbook may still
    // end here without the offer.
    if (!done || Host.WorkStopped())
        return;
    CommonMethods::wait(10);
    ExportFiles::OfferToOpen(*chosen, parent);
}

} // namespace Korimo::Forms::SvodReport
