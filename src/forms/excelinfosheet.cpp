/*
 * Builds the program-information sheet in memory and puts it into an open workbook. The layout is
 * loaded into a temporary grid, its placeholder cells are replaced with the version and the
 * current time, and the grid is then exported as a sheet. The overload taking a file name only
 * looks up the workbook and hands on to the other one.
 */
#include "forms/excelinfosheet.h"

#include "core/version.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "platform/excel/workbook.h"
#include "platform/rtl/sysutils.h"

// The layout lives in the resources library; registering it here links it in.
static int InitWorkbookResources() {
    // The macro declares a function where it is used, so it has to stay outside any namespace; the
    // int result lets a local static run it once.
    Q_INIT_RESOURCE(workbook);
    return 1;
}

namespace Korimo::Classes::Common {

QString ExcelInfoSheet::SheetName() {
    return QStringLiteral("Информация о программе");
}

void ExcelInfoSheet::AppendInfoSheetInExcel(const QString &FileName, int ActiveSheet) {
    AppendInfoSheet(Platform::TWorkbook::Open(FileName), ActiveSheet);
}

void ExcelInfoSheet::AppendInfoSheet(Platform::TWorkbook &Workbook, int ActiveSheet) {
    static const int resources = InitWorkbookResources();
    Q_UNUSED(resources);
    Platform::TAdvStringGrid grid;
    GridCells::LoadASGFromResource(grid, QStringLiteral("programm_info_excel_page_asg"));
    GridCells::FillASGCell(grid, QStringLiteral("<%version%>"),
                           Korimo::Version::GetVersion() + QStringLiteral(" [") +
                               Korimo::Version::GetVersionDate() + QStringLiteral("]"));
    GridCells::FillASGCell(grid, QStringLiteral("<%create_data%>"),
                           Rtl::FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), Rtl::Now()));

    // An index of 0 means there is no such sheet. The old one goes only after the grid is filled,
    // so a failed load leaves it in place.
    if (const int old = Workbook.IndexOf(SheetName()))
        Workbook.RemoveSheet(old);
    TAdvGridExcelIO io(&grid);
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    io.Options.ExportFormulas = false;
    io.Options.ExportHiddenColumns = true;
    io.Options.ExportWordWrapped = true;
    io.Options.ExportHTMLTags = false;
    io.Options.ExportRawRTF = false;
    io.Options.ExportHardBorders = true;
    io.Options.ExportCellMargins = true;
    io.Options.UseExcelStandardColorPalette = false;
    // The information texts are written as they read (the version is no number).
    io.OnExportColumnFormat = [](int, int, const QString &, bool &asString) { asString = true; };
    io.XLSExport(Workbook, SheetName(), -1, 0, TInsertInSheet::InsertInSheet_Clear);
    // The count already includes the new sheet: with three others, 4 selects this one, while 0 or
    // 5 leaves the selection alone.
    if (ActiveSheet >= 1 && ActiveSheet <= Workbook.SheetCount())
        Workbook.SetActiveSheet(ActiveSheet);
}

} // namespace Korimo::Classes::Common
