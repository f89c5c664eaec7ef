/*
 * Writes the grids of the call-detail window into Excel workbooks. The click handlers ask for a
 * file name and run the export as a build step of the host window, which also supplies the
 * progress and the list of sheets. Both exports share one writer setup and the report's stop flag,
 * which is cleared at the start of a run. A workbook is opened, committed and discarded by its
 * file name, so that name must be final before the opening. On an error the report workbook keeps
 * the sheets it has, while the drill-down workbook is discarded.
 */
#include "reports/phonedetailexport.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/excelinfosheet.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/exception.h"
#include "reports/client139.h"
#include "reports/client151.h"
#include "reports/client175.h"
#include "reports/client175pages.h"
#include "reports/exportfiles.h"
#include "reports/phonedetailreport.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include <memory>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::ExcelInfoSheet;
using Classes::Common::GridCells;
using Classes::Common::IProgress;
using Classes::Common::TAdvGridExcelIO;
using Classes::Common::TInsertInSheet;
using Korimo::Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;

namespace {

// The writer of the report sheets: the grid from (StartRow, 1), every cell in "Arial Cyr" 10,
// durations "[h]:mm:ss", the number columns and cells as text, and the operator column in the
// rows below the fixed ones without the blanks that leave room for the grid's icon (the sheet
// has no icons; the grid itself keeps its texts).
void SetUpWriter(TAdvGridExcelIO &io, TAdvStringGrid &grid, int startRow, const QSet<int> &textCols,
                 const QList<QPoint> &textCells, int operCol, IProgress *progress) {
    // The report export reuses one writer for its sheets, so each setting is assigned again here;
    // one left out would carry over from the sheet before.
    io.AdvStringGrid = &grid;
    io.GridStartRow = startRow;
    io.GridStartCol = 1;
    // Also lifts the row cap that an oversized call list may have set on the same writer.
    io.GridEndRow = -1;
    io.Options.ExportFormulas = false;
    io.Options.ExportWordWrapped = true;
    io.Options.ExportHardBorders = true;
    io.Options.ExportCellMargins = true;
    io.Options.ExportHTMLTags = false;
    io.Options.ExportRawRTF = false;
    io.Options.ExportHiddenRows = false;
    io.Options.ExportHiddenColumns = false;
    io.Options.UseExcelStandardColorPalette = false;
    io.OnCellFormat = [](int, int, int, int, const QString &, Platform::TCellFormat &f) {
        f.FontName = QStringLiteral("Arial Cyr");
        f.FontSize = 10;
    };
    io.OnDateTimeFormat = [](int col, int, const QString &value, QString &numFormat) {
        // The brackets keep Excel from wrapping hours at a day: a duration of 25:10:00 shows as
        // such and not as 1:10:00. The colon is the sole sign of a duration, and columns 0 and 1
        // are left out.
        if (col >= 2 && value.contains(QLatin1Char(':')))
            numFormat = QStringLiteral("[h]:mm:ss");
    };
    // The sets are captured by value because the handler outlives this call, and the caller may
    // have passed temporaries.
    io.OnExportColumnFormat = [textCols, textCells](int col, int row, const QString &,
                                                    bool &asString) {
        if (textCols.contains(col) || textCells.contains(QPoint(col, row)))
            asString = true;
    };
    // Taken now and captured as a number, so heading rows keep their text as it stands.
    const int fixedRows = grid.FixedRows();
    if (operCol >= 0)
        io.OnGetCellText = [operCol, fixedRows](int col, int row, QString &text) {
            if (col == operCol && row >= fixedRows)
                text = text.trimmed();
        };
    else
        io.OnGetCellText = nullptr;
    // Rows are reported as thinned, and at most every 100 ms but for the last one: a large
    // sheet would otherwise spend more time painting the window than writing.
    auto shown = std::make_shared<QElapsedTimer>();
    // The shared pointer keeps one timer for all copies of the handler and lets it be restarted
    // from a lambda that is not mutable. Each sheet gets a new timer, not yet valid, so its first
    // report is not held back.
    io.OnProgress = [progress, shown](int r, int t) {
        // With t = 5000, rows below 1000 and above 4000 pass and those between pass on full
        // hundreds: 1300 does, 1234 does not.
        if (!progress || !(r < 1000 || t - r < 1000 || (t > 1000 && r % 100 == 0)))
            return;
        if (r != t && shown->isValid() && shown->elapsed() < 100)
            return;
        shown->start();
        // The total is one more than the rows, so the last row of 5000 reports 5000 of 5001 and
        // the sheet does not count as finished before it is saved.
        progress->Progress(r, t + 1);
    };
}

void ShowAgain(IProgress *progress) {
    // A null progress or another implementation fails the cast and is left alone.
    if (auto *form = dynamic_cast<Progress::TProgressForm *>(progress))
        form->Show();
}

} // namespace

// Window and Report are held by reference and must outlive this object; the context is kept as a
// copy.
TPhoneDetailExport::TPhoneDetailExport(QWidget &Window, TPhoneDetailReport &Report,
                                       const TWindowContext &Context, THost Host)
    : FWindow(Window), FReport(Report), FContext(Context), FHost(std::move(Host)) {}

void TPhoneDetailExport::bnExportClick() {
    const QString caption = FContext.Base ? FContext.Base->CurrentDetailsCaption() : QString();
    // Client 175 writes under a name of its own, which is proposed as it will be written.
    const QString proposed =
        FClient175 && FReport.PhoneSvod()
            ? CommonMethods::ChangeBadLettersInFileName(
                  TCustomer175::GetExcelFileName(*FReport.PhoneSvod()), QLatin1Char('_'))
            : ExportFiles::ProposedName(caption + QStringLiteral(" - ") + FReport.DetName(),
                                        FReport.AddNDS(), QStringLiteral(".xlsx"));
    std::optional<QString> chosen = ExportFiles::AskSaveName(&FWindow, proposed);
    if (!chosen)
        return;
    // A copy that can be changed: ExportToExcel may put another name in it, and the offer to open
    // must use that one.
    QString fileName = *chosen;
    // The export pumps events: a close meanwhile stops it and waits for its end. A stopped
    // workbook is not offered as a finished one.
    FHost.InBuild([&] {
        // ExportToExcel returns true for a stopped run as well, so the stop is asked for
        // separately.
        if (ExportToExcel(fileName) && !FReport.Stopped() && !FHost.CloseAsked())
            ExportFiles::OfferToOpen(fileName, &FWindow);
    });
}

bool TPhoneDetailExport::ExportToExcel(QString &FileName) {
    FRunning = true;
    // The destructor clears the flag on each way out, be it a refused replacement, an exception or
    // the normal end.
    struct TReset {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FRunning};
    // Only the folder of the chosen path is kept; the file name is made anew. This comes before
    // the replace question, so that it is asked about the file that will be written.
    if (FClient175 && FReport.PhoneSvod()) {
        const QFileInfo target(FileName);
        FileName = target.dir().filePath(CommonMethods::ChangeBadLettersInFileName(
            TCustomer175::GetExcelFileName(*FReport.PhoneSvod()), QLatin1Char('_')));
    }
    if (!ExportFiles::MayReplace(FileName, &FWindow))
        return false;
    Platform::TWorkbook::Discard(FileName);
    std::unique_ptr<IProgress> progress;
    try {
        // A stop left over from an earlier run would end this one after its first sheet. The
        // progress gets the address of the same flag and can set it from its stop question.
        FReport.StopFlag() = false;
        progress = FHost.Progress(
            {QStringLiteral("Запись в Excel"), QStringLiteral("Запись детализации в Excel"),
             &FReport.StopFlag(), QStringLiteral("Остановить формирование отчета?")});
        const QList<TPhoneDetailExportSheet> sheets = FHost.Sheets();
        const int count = int(sheets.size());
        Platform::TWorkbook &book = Platform::TWorkbook::Open(FileName);
        TAdvGridExcelIO io;
        bool stopped = false;
        for (int n = 1; n <= count; ++n) {
            const TPhoneDetailExportSheet &s = sheets[n - 1];
            progress->Progress(n, count,
                               QStringLiteral("%1/%2: ").arg(n).arg(count) +
                                   (s.ProgressName.isEmpty() ? s.Name : s.ProgressName));
            using TKind = TPhoneDetailExportSheet::TKind;
            const bool form = s.Kind == TKind::Form;
            SetUpWriter(io, *s.Grid, form ? 0 : 1, s.TextCols, s.TextCells, s.OperCol,
                        progress.get());
            // Must follow SetUpWriter, which sets the column to 1: a form starts at (0, 0), the
            // other sheets at (1, 1).
            if (form)
                io.GridStartCol = 0;
            bool write = true;
            // Grid rows are counted with the headings, and the limit itself still fits: a grid of
            // exactly FMaxExportRows rows is written without a question.
            if (s.Kind == TKind::CallList && s.Grid->RowCount() > FMaxExportRows) {
                // Ended before the modal question and shown again after it by ShowAgain.
                progress->End();
                const QString limit = QString::number(FMaxExportRows);
                const QString text =
                    QStringLiteral("Детализация содержит более %1 вызовов (а именно: %2)")
                        .arg(limit)
                        .arg(s.Grid->RowCount()) +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Excel после экспорта не сможет отобразить такую "
                                   "детализацию.\r\n") +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Да - экспортировать все в отдельный CSV-файл.\r\n") +
                    QStringLiteral("Нет - экспортировать только первые %1 строк").arg(limit);
                const Platform::MsgResult answer = Platform::Dialogs::MessageBox(
                    text, QStringLiteral("Вопрос: ") + limit, Platform::MsgIcon::None,
                    Platform::MsgButtons::YesNo, &FWindow);
                if (answer == Platform::MsgResult::Yes) {
                    // Yes settles that this list gets no sheet, even if the dialog for the CSV
                    // name is then cancelled.
                    write = false;
                    const std::optional<QString> csv = ExportFiles::AskSaveName(
                        &FWindow, ExportFiles::WithExt(FileName, QStringLiteral(".csv")),
                        QStringLiteral(".csv"));
                    if (csv)
                        GridCells::ExportAsgToCsv(*s.Grid, *csv);
                } else {
                    // The grid stays whole; only its first rows are written.
                    io.GridEndRow = FMaxExportRows - 1;
                }
                ShowAgain(progress.get());
            }
            if (write)
                io.XLSExport(book, s.Name, -1, 0, TInsertInSheet::InsertInSheet_Clear);
            // A stop ends the export after the sheet, but for the last one.
            if (n < count && FReport.Stopped()) {
                // A stopped run skips the info sheet and the client pages but still commits the
                // sheets written so far.
                stopped = true;
                break;
            }
        }
        if (!stopped)
            ExcelInfoSheet::AppendInfoSheet(book, 3);
        const int client = Classes::Common::TSettings::Current().ClientNumber;
        if (!stopped && FClient139)
            FClient139->ExportToExcel(book, progress.get());
        if (!stopped && FClient175)
            FClient175->ExportToExcel(progress.get(), book);
        if (!stopped && (client == 151 || client == 152) && FReport.PhoneSvod()) {
            progress->Progress(1, 13, QStringLiteral("0/13: Kestrin"));
            // Without a data module the values are worked out with a null connection.
            MergeClient151Workbook(
                book, Client151Values(*FReport.PhoneSvod(), FReport.AddNDS(),
                                      FContext.DM ? FContext.DM->ADOConnectionDetail : nullptr));
        }
        Platform::TWorkbook::Commit(FileName);
        progress.reset();
    } catch (const std::exception &e) {
        // The progress goes first, so that it is not left standing while the error is reported.
        progress.reset();
        // The sheets built before the error are written as far as they go.
        try {
            // A second failure here is swallowed so that the first error is the one the caller
            // gets.
            Platform::TWorkbook::Commit(FileName);
        } catch (const std::exception &) {
        }
        throw TxException(QStringLiteral("Ошибка при экспорте в Excel"),
                          {QStringLiteral("{91BA037D-1525-4DAA-BD25-B9201714CC67}")}, e);
    }
    return true;
}

void TPhoneDetailExport::bnExportChoosedAbonentsClick(TAdvStringGrid *ASG) {
    if (!ASG)
        return;
    std::optional<QString> chosen =
        ExportFiles::AskSaveName(&FWindow, QStringLiteral("Избранное.xlsx"));
    if (!chosen)
        return;
    // The export pumps events: a close meanwhile stops it and waits for its end.
    FHost.InBuild([&] {
        // The offer to open follows a finished export and is dropped if the window was asked to
        // close meanwhile.
        if (ExportFavoriteToExcel(*ASG, *chosen) && !FHost.CloseAsked())
            ExportFiles::OfferToOpen(*chosen, &FWindow);
    });
}

bool TPhoneDetailExport::ExportFavoriteToExcel(TAdvStringGrid &ASG, const QString &FileName) {
    try {
        if (!ExportFiles::MayReplace(FileName, &FWindow))
            return false;
        Platform::TWorkbook::Discard(FileName);
        FReport.StopFlag() = false;
        // Declared inside the try block, so unwinding destroys it before the handler below runs.
        std::unique_ptr<IProgress> progress = FHost.Progress(
            {QStringLiteral("Запись в Excel"), QStringLiteral("1/1 Детализация по выбранным"),
             &FReport.StopFlag(), QStringLiteral("Остановить формирование отчета?")});
        TAdvGridExcelIO io;
        // The drill-down grids carry the full list's layout: its number columns are text, and
        // the operator column is written without its leading blanks.
        const bool one = FReport.IsOnePhoneReport();
        // The one-phone layout has other columns: text in 4 and the operator in 8, against text in
        // 3 and 6 and the operator in 10. These numbers must follow any change to the full list's
        // columns.
        const QSet<int> textCols = one ? QSet<int>{4} : QSet<int>{3, 6};
        SetUpWriter(io, ASG, 0, textCols, {}, one ? 8 : 10, progress.get());
        Platform::TWorkbook &book = Platform::TWorkbook::Open(FileName);
        try {
            io.XLSExport(book, QStringLiteral("Детализация"), -1, 0,
                         TInsertInSheet::InsertInSheet_Clear);
        } catch (...) {
            // Unlike the report export, a failed sheet leaves nothing to commit: the workbook is
            // dropped and the error goes on to the outer handler, which wraps it.
            Platform::TWorkbook::Discard(FileName);
            throw;
        }
        Platform::TWorkbook::Commit(FileName);
    } catch (const std::exception &e) {
        throw TxException(Rtl::ExceptionMessage(e),
                          {QStringLiteral("{437B5752-16A6-468B-8145-E4E67A32727B}")}, e);
    }
    return true;
}

} // namespace Korimo::Forms::PhoneDetail
