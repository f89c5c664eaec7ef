#pragma once

// Grid to workbook and back: the grid's workbook writer and reader of the windows and readers.

#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"

#include <QString>

#include <functional>

namespace Korimo::Classes::Common {

// What happens to a sheet of the same name that is already in the workbook.
enum class TInsertInSheet {
    InsertInSheet_Clear,         // the sheet is cleared and reused
    InsertInSheet_OverwriteCells // its other cells, merges and widths stay
};

struct TGridExcelOptions {
    bool ExportFormulas = false;               // no formulas are written: "=..." stays text
    bool ExportHiddenColumns = false;          // columns of width 0
    bool ExportHiddenRows = false;             // rows hidden by the filter
    bool ExportWordWrapped = true;             // wrap cells with line breaks
    bool ExportHTMLTags = false;               // false: tags are removed from the texts
    bool ExportRawRTF = false;                 // kept for the settings; texts are plain
    bool ExportCellFormats = true;             // fonts and colours of the grid
    bool ExportCellProperties = true;          // merges and alignment
    bool ExportCellSizes = true;               // column widths
    bool ExportHardBorders = false;            // thin border round every cell
    bool ExportCellMargins = false;            // kept for the settings
    bool ExportShowGridLines = true;           // kept for the settings
    bool ExportPrintOptions = false;           // kept for the settings
    bool UseExcelStandardColorPalette = false; // colours are written exactly either way
    bool UseUnicode = true;                    // .xlsx text is always Unicode
};

// Writes a grid into a named sheet of a workbook and reads a sheet into a grid. Exports go into
// the workbook open for the file (Platform::TWorkbook::Open); the file is written by
// Platform::TWorkbook::Commit(FileName) when the whole export is done.
class TAdvGridExcelIO {
public:
    explicit TAdvGridExcelIO(Platform::TAdvStringGrid *grid = nullptr) : AdvStringGrid(grid) {}

    Platform::TAdvStringGrid *AdvStringGrid = nullptr;
    // First grid cell written or filled (0-based grid indexes).
    int GridStartRow = 1;
    int GridStartCol = 1;
    // Last grid row written; below 0: the grid's last row.
    int GridEndRow = -1;
    // First sheet cell written or read (from 1; column 1 is A).
    int XlsStartRow = 1;
    int XlsStartCol = 1;
    TGridExcelOptions Options;

    // Events of the export.
    // The text written for a grid cell (the grid keeps its own); may be changed.
    std::function<void(int gridCol, int gridRow, QString &text)> OnGetCellText;
    // The format of one written cell, after the grid's own; may be changed.
    std::function<void(int gridCol, int gridRow, int xlsCol, int xlsRow, const QString &value,
                       Platform::TCellFormat &format)>
        OnCellFormat;
    // Whether a cell is written as text even when it reads as a number, time or date.
    std::function<void(int gridCol, int gridRow, const QString &value, bool &exportAsString)>
        OnExportColumnFormat;
    // The number format of a cell written as a date or time; may be changed.
    std::function<void(int gridCol, int gridRow, const QString &value, QString &numFormat)>
        OnDateTimeFormat;
    // Row r (from 1) of the t rows written or read.
    std::function<void(int row, int total)> OnProgress;

    // A cell with a typed value beside its text (Platform::TCellData: its own or the grid
    // source's) is written by that value, any other cell by CellValue of its text; a text the
    // events change or force to text is written as before.
    // SheetPos: -1 appends, else the 0-based place of a new sheet. SelectSheet: the sheet
    // number (from 1) selected on opening, 0 leaves it. An empty name means "Лист1".
    void XLSExport(const QString &FileName, const QString &SheetName = QString(), int SheetPos = -1,
                   int SelectSheet = 0,
                   TInsertInSheet InsertInSheet = TInsertInSheet::InsertInSheet_Clear);
    void XLSExport(Platform::TWorkbook &Workbook, const QString &SheetName = QString(),
                   int SheetPos = -1, int SelectSheet = 0,
                   TInsertInSheet InsertInSheet = TInsertInSheet::InsertInSheet_Clear);

    // Reads a sheet (number from 1, or by name) from (XlsStartRow, XlsStartCol) into the grid
    // at (GridStartRow, GridStartCol), one cell text per cell, and sizes the grid to fit.
    void XLSImport(const QString &FileName, int Sheet = 1);
    void XLSImport(const QString &FileName, const QString &SheetName);

    // How a grid text is written when not forced to text: a number (thousands grouped by
    // blanks allowed; numFormat then keeps the grouping and the decimals shown), a time
    // ("h:mm", "h:mm:ss", hours may pass 24), a date ("dd.mm.yyyy" with an optional time) or
    // else text.
    static Platform::TExcelValue CellValue(const QString &text, QString *numFormat = nullptr);
    // How a grid text with the typed value behind it is written when not forced to text: by
    // that value (numFormat then shows it as the text does), else as CellValue reads the text.
    static Platform::TExcelValue CellValue(const QString &text, const Platform::TCellData &data,
                                           QString *numFormat = nullptr);

private:
    void ImportSheet(const Platform::TSheetData &sheet);
    Platform::TAdvStringGrid &Grid() const;
};

} // namespace Korimo::Classes::Common
