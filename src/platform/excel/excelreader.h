#pragma once

#include "platform/excel/excelvalue.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Platform {

// Workbook formats we read, recognised by content, not by the file name.
enum class TWorkbookFormat { Unknown, Xls, Xlsx, XmlSpreadsheet };

TWorkbookFormat DetectWorkbookFormat(const QByteArray &head);
TWorkbookFormat DetectWorkbookFormat(const QString &fileName);

struct TSheetCell {
    int Row = 0; // from 1
    int Col = 0; // from 1 (A)
    TExcelValue Value;
    // What the format says, where the file format keeps it (.xlsx): the number format code
    // (empty: General) and a bold font.
    QString NumFormat;
    bool Bold = false;
};

// One sheet as read: its filled cells, its used range from A1 and its merged ranges.
struct TSheetData {
    QString Name;
    int LastRow = 0; // row of the last filled cell, 0 for an empty sheet
    int LastCol = 0; // column of the last filled cell
    QVector<TSheetCell> Cells;
    QVector<QRect> Merges; // x = column, y = row, from 1
    QColor TabColor;       // invalid: none (or not kept by the file format)
    int FrozenRows = 0;    // rows and columns kept in view by frozen panes
    int FrozenCols = 0;

    // A1 to (LastRow, lastCol); lastCol below 1 takes LastCol.
    TValueMatrix Matrix(int lastCol = -1) const;
    // The value of one cell (empty when not filled); linear, for tests and single lookups.
    TExcelValue Value(int row, int col) const;
    // The cell as read (a blank one when not filled); linear too.
    TSheetCell Cell(int row, int col) const;
};

class TWorkbookSource;

// Reads the sheets of an .xls (BIFF5/8), .xlsx or XML Spreadsheet 2003 workbook. Every fault
// of the file (missing, truncated, protected, not a workbook) raises EExcelError.
class TExcelReader {
public:
    explicit TExcelReader(const QString &fileName);
    ~TExcelReader();
    TExcelReader(const TExcelReader &) = delete;
    TExcelReader &operator=(const TExcelReader &) = delete;

    TWorkbookFormat Format() const { return FFormat; }
    QStringList SheetNames() const;
    int SheetCount() const { return SheetNames().size(); }
    // Sheet by number from 1.
    TSheetData ReadSheet(int index) const;
    // Sheet by name: exact, else without regard to case.
    TSheetData ReadSheet(const QString &name) const;
    // The sheet selected on opening, from 1 (1 where the format does not say).
    int ActiveSheet() const;
    // The number (from 1) of a named sheet, 0 when absent.
    int IndexOf(const QString &name) const;

private:
    QString FFileName;
    TWorkbookFormat FFormat = TWorkbookFormat::Unknown;
    std::unique_ptr<TWorkbookSource> FSource;
};

} // namespace Platform
