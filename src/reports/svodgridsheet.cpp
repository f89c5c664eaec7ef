/*
 * Sets up one TAdvGridExcelIO for a grid, giving it a start cell, options and callbacks, and runs
 * it once into the workbook. The row and column limits are read before the run and captured by
 * value, so the callbacks work with the grid's shape as it was then. XLSExport comes last because
 * it is the call that uses all of this.
 */
#include "reports/svodgridsheet.h"

#include "core/iprogress.h"
#include "forms/gridexcel.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"

#include <QElapsedTimer>

#include <memory>

namespace Korimo::Forms::SvodReport {

using Classes::Common::IProgress;
using Classes::Common::TAdvGridExcelIO;
using Classes::Common::TInsertInSheet;
using Platform::TAdvStringGrid;

void ExportGridToSheet(TAdvStringGrid &Grid, Platform::TWorkbook &Book, const QString &SheetName,
                       IProgress *Progress, int OperCol) {
    TAdvGridExcelIO io(&Grid);
    const bool spacer = Grid.RowCount() > 0 && Grid.RowHeights(0) == 19;
    // The grid's blank first row and first column are skipped together: with row 0 at 19 the
    // export starts at cell 1,1, otherwise at 0,0.
    io.GridStartRow = spacer ? 1 : 0;
    io.GridStartCol = spacer ? 1 : 0;
    io.Options.ExportFormulas = false;
    io.Options.ExportHTMLTags = false;
    const int fixedRows = Grid.FixedRows();
    const int fixedCols = Grid.FixedCols();
    const int lastRow = Grid.RowCount() - 1;
    const QColor footer = Platform::ExcelColorIndex(2);
    io.OnCellFormat = [lastRow, footer](int, int row, int, int, const QString &,
                                        Platform::TCellFormat &f) {
        f.FontName = QStringLiteral("Arial Cyr");
        f.FontSize = 10;
        if (row == lastRow)
            f.FillColor = footer;
    };
    io.OnDateTimeFormat = [](int col, int, const QString &value, QString &numFormat) {
        if (col > 1 && value.contains(QLatin1Char(':')))
            numFormat = QStringLiteral("[h]:mm:ss");
    };
    io.OnExportColumnFormat = [fixedRows, fixedCols](int col, int row, const QString &,
                                                     bool &asString) {
        if (row < fixedRows || col < fixedCols || col == 1)
            asString = true;
    };
    if (OperCol >= 0)
        io.OnGetCellText = [OperCol, fixedRows](int col, int row, QString &text) {
            if (col == OperCol && row >= fixedRows)
                text = text.trimmed();
        };
    // Held by pointer because a lambda's value captures are const and start() changes the timer.
    auto shown = std::make_shared<QElapsedTimer>();
    io.OnProgress = [Progress, shown](int r, int t) {
        // The first call passes since the timer is not yet valid, and r == t passes at the end;
        // between them, calls at 20 and 60 ms after a report give one report, at 60.
        if (!Progress || (r != t && shown->isValid() && shown->elapsed() < 50))
            return;
        shown->start();
        Progress->Progress2(r, t + 1);
    };
    io.XLSExport(Book, SheetName, -1, 0, TInsertInSheet::InsertInSheet_Clear);
}

} // namespace Korimo::Forms::SvodReport
