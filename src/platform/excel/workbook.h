#pragma once

#include "platform/excel/excelvalue.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace Platform {

// How one written cell looks. The default-constructed format is Excel's default.
struct TCellFormat {
    QString FontName; // empty: the workbook's default font
    int FontSize = 0; // points; 0: default
    bool Bold = false;
    bool Italic = false;
    QColor FontColor;  // invalid: default
    QColor FillColor;  // invalid: no fill
    QString NumFormat; // Excel number format code; empty: General ("@" is text)
    bool Wrap = false;
    Qt::Alignment Align; // 0: Excel's default per value type
    bool Border = false; // thin border on every side

    bool IsDefault() const { return *this == TCellFormat(); }
    bool operator==(const TCellFormat &o) const;
    bool operator!=(const TCellFormat &o) const { return !(*this == o); }
};

size_t qHash(const TCellFormat &f, size_t seed = 0);

// Colour number 1..56 of Excel's default palette (ColorIndex); invalid outside.
QColor ExcelColorIndex(int index);

// One sheet of the in-memory workbook. Rows and columns are counted from 1 (column 1 is A).
class TWorksheet {
public:
    explicit TWorksheet(const QString &name) : FName(name) {}

    const QString &Name() const { return FName; }

    void SetValue(int row, int col, const TExcelValue &v);
    void SetText(int row, int col, const QString &text) {
        SetValue(row, col, TExcelValue::FromText(text));
    }
    void SetNumber(int row, int col, double v) { SetValue(row, col, TExcelValue::FromNumber(v)); }
    void SetDateTime(int row, int col, double serial) {
        SetValue(row, col, TExcelValue::FromDateTime(serial));
    }
    void SetFormat(int row, int col, const TCellFormat &f);
    // Both at once.
    void SetCell(int row, int col, const TExcelValue &v, const TCellFormat &f);

    TExcelValue Value(int row, int col) const;
    TCellFormat Format(int row, int col) const;

    // A formula ("=..."), written with Result as its last computed value (a number, or a date
    // serial when Date is set); a later value written into the cell drops the formula.
    void SetFormula(int row, int col, const QString &formula, double result, bool date = false);
    // The cell's formula; empty for a plain value.
    QString Formula(int row, int col) const;
    bool HasFormulas() const { return !FFormulas.isEmpty(); }

    // Merges rows x cols cells from (row, col); a merge it overlaps is dropped. 1x1 is ignored.
    void Merge(int row, int col, int rows, int cols);
    const QVector<QRect> &Merges() const { return FMerges; } // x = column, y = row

    // Width in characters as Excel counts them; below 0: default.
    void SetColumnWidth(int col, double width);
    double ColumnWidth(int col) const { return FWidths.value(col, -1); }
    void SetColumnHidden(int col, bool hidden);
    bool ColumnHidden(int col) const { return FHidden.value(col, false); }

    void SetTabColor(const QColor &c) { FTabColor = c; }
    QColor TabColor() const { return FTabColor; }

    // Keeps the first rows rows and cols columns in view while the rest scrolls (0, 0: none).
    void FreezePanes(int rows, int cols);
    int FrozenRows() const { return FFrozenRows; }
    int FrozenCols() const { return FFrozenCols; }

    // Drops every cell, merge, width, hidden column and frozen pane (the tab colour stays).
    void Clear();
    // Room for rows more rows of cols cells each, so a sheet filled row by row is stored
    // without regrowing.
    void Reserve(int rows, int cols);

    // The last row and column holding a value or a format; 0 when empty.
    int LastRow() const;
    int LastCol() const;

    // For the writer: the cells of one row (index col - 1) and the format table. A cell is
    // compact: its kind and its format in one word, then its number or the place of its text
    // (12 bytes: a large sheet holds millions of them).
#pragma pack(push, 4)
    struct TCell {
        quint32 Format : 24 = 0; // index into Formats(); 0 is the default format
        quint32 Kind : 8 = TExcelValue::vtEmpty;
        union {
            double Number = 0; // Number, DateTime, Boolean (0/1)
            quint32 Text;      // Text, Error: place in the sheet's texts
        };
        bool IsEmpty() const { return Kind == TExcelValue::vtEmpty; }
    };
#pragma pack(pop)
    static_assert(sizeof(TCell) == 12);
    // Formats a cell can name.
    static constexpr int MaxFormats = 1 << 24;
    // Empty for a row without cells.
    std::span<const TCell> Row(int row) const;
    TExcelValue CellValue(const TCell &c) const;
    // The text of a text or error cell as UTF-8, ended by a zero byte; size: its bytes.
    const char *CellUtf8(const TCell &c, qsizetype *size = nullptr) const;
    const QVector<TCellFormat> &Formats() const {
        return FFormats;
    }
    const QMap<int, double> &ColumnWidths() const {
        return FWidths;
    }
    const QMap<int, bool> &HiddenColumns() const {
        return FHidden;
    }

private:
    friend class TWorkbook;
    static void CheckCell(int row, int col, const QString &sheet);
    TCell &CellRef(int row, int col);
    void Store(TCell &c, int col, const TExcelValue &v);
    quint32 AddText(const QString &text);
    int FormatIndex(const TCellFormat &f);
    int FormatIndex(int col, const TCellFormat &f);

    QString FName;
    // The cells of all rows in one store, each row's in one run, so a row costs no allocation
    // of its own; a row grown past its room moves to the end of the store.
    struct TRowPlace {
        qsizetype At = 0;
        int Size = 0;
        int Room = 0;
    };
    QVector<TRowPlace> FRows; // index row - 1
    QVector<TCell> FCells;
    // The texts of text and error cells, converted once: each its size (4 bytes), its UTF-8
    // and a zero byte. A text written again is added anew, unless it is one of the last two
    // texts of its column, whose place it then shares.
    QByteArray FTexts;
    struct TTextMemo {
        QString Text;
        quint32 At = 0;
        bool Used = false;
    };
    std::vector<std::array<TTextMemo, 2>> FTextMemos; // index col - 1
    QVector<TCellFormat> FFormats{TCellFormat()};
    QHash<TCellFormat, int> FFormatIndex{{TCellFormat(), 0}};
    // The cells of a column mostly look alike: its last two formats with their indexes, so
    // the table is searched once per change of style.
    struct TFormatMemo {
        TCellFormat Format;
        int Index = -1;
    };
    std::vector<std::array<TFormatMemo, 2>> FFormatMemos; // index col - 1
    QVector<QRect> FMerges;
    int FMergeBottom = 0; // the lowest row of any merge
    QMap<int, double> FWidths;
    QMap<int, bool> FHidden;
    QColor FTabColor;
    QHash<quint64, QString> FFormulas; // key: row << 32 | col
    int FFrozenRows = 0;
    int FFrozenCols = 0;
};

// An in-memory workbook: sheets in order and the sheet selected on opening. It is written once,
// as .xlsx, when the export that builds it is done.
class TWorkbook {
public:
    TWorkbook() = default;
    TWorkbook(TWorkbook &&) = default;
    TWorkbook &operator=(TWorkbook &&) = default;

    int SheetCount() const { return int(FSheets.size()); }
    // Sheet number from 1 (EExcelError outside the range). A sheet of a temporary workbook
    // would dangle, so taking one is refused.
    TWorksheet &Sheet(int index) &;
    const TWorksheet &Sheet(int index) const &;
    const TWorksheet &Sheet(int index) const && = delete;
    // Sheet names compare without regard to case, as in Excel; 0 / null when absent.
    int IndexOf(const QString &name) const;
    TWorksheet *SheetByName(const QString &name);
    QStringList SheetNames() const;

    // A new empty sheet at position (from 1; 0 or past the end appends). A name that Excel
    // refuses (empty, over 31 characters, one of : \ / ? * [ ], or taken) raises EExcelError.
    TWorksheet &AddSheet(const QString &name, int position = 0);
    void RemoveSheet(int index);
    // Moves sheet number from to number to (both from 1); the selected sheet moves with it.
    void MoveSheet(int from, int to);
    void RenameSheet(int index, const QString &name);

    // The sheet shown on opening, from 1 (1 when never set).
    int ActiveSheet() const { return FActive; }
    void SetActiveSheet(int index);

    // How the rows of a sheet without merges or formulas are written: straight from the model
    // into the sheet's part of the package, or cell by cell through the writing library. Both
    // give the same sheet.
    enum class TRowsPath { Direct, Library };
    // Writes the workbook as .xlsx; a workbook without sheets gets one empty "Лист1". The file
    // is written beside the target first, so a failure leaves an existing target as it was.
    void SaveToFile(const QString &fileName, TRowsPath rows = TRowsPath::Direct) const;
    // The sheets, values and merges of any workbook TExcelReader reads, with what it reads of
    // the formats (number format, bold, tab colour, frozen panes).
    static TWorkbook LoadFromFile(const QString &fileName);

    // ---- Workbooks being built by an export, by file name ----
    // The workbook built so far for the file; else the file's own sheets when it exists;
    // else a new empty workbook. It stays in memory until Commit or Discard.
    static TWorkbook &Open(const QString &fileName);
    static bool IsOpen(const QString &fileName);
    // Writes the open workbook of the file (SaveToFile) and forgets it; nothing when none.
    static void Commit(const QString &fileName);
    static void Discard(const QString &fileName);

    static void CheckSheetName(const QString &name);

private:
    std::vector<std::unique_ptr<TWorksheet>> FSheets;
    int FActive = 1;
};

} // namespace Platform
