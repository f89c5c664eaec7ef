#pragma once

#include "platform/rtl/exception.h"

#include <QString>
#include <QVector>

namespace Platform {

// Raised by the workbook reader and writer: a file that is no workbook, truncated, protected,
// or that cannot be written. Its message is worded for the user.
RTL_EXCEPTION_CLASS(EExcelError, Rtl::EOwnError)

// The largest sheet of the workbooks we write (.xlsx).
constexpr int ExcelMaxRows = 1048576;
constexpr int ExcelMaxCols = 16384;

// One cell value as a workbook holds it. Dates are serial days since 1899-12-30.
struct TExcelValue {
    enum TKind { vtEmpty, vtNumber, vtText, vtBoolean, vtDateTime, vtError };

    TKind Kind = vtEmpty;
    double Number = 0; // Number, DateTime, Boolean (0/1)
    QString Str;       // Text, Error

    static TExcelValue FromNumber(double v);
    static TExcelValue FromText(const QString &s);
    static TExcelValue FromBool(bool b);
    static TExcelValue FromDateTime(double serial);
    static TExcelValue FromError(const QString &s);

    bool IsEmpty() const { return Kind == vtEmpty; }
    // The value as text in the current process-wide format: numbers in general format with
    // the current decimal separator, dates "dd.mm.yyyy" plus " hh:nn:ss" when the time is not
    // 0 (a time alone "hh:nn:ss"), booleans "True"/"False".
    QString ToString() const;

    bool operator==(const TExcelValue &o) const;
};

// A matrix of the cells from A1 to (Rows, Cols), indexed from 1; sparse inside, so a sheet
// with a huge used range costs memory by its filled cells and rows only.
class TValueMatrix {
public:
    TValueMatrix() = default;
    TValueMatrix(int rows, int cols);

    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    // Empty outside the filled cells (and outside the bounds).
    const TExcelValue &At(int row, int col) const;
    QString Text(int row, int col) const { return At(row, col).ToString(); }
    void Set(int row, int col, const TExcelValue &v); // row, col within the bounds
    // Cuts or widens the column count (cells beyond the new count are dropped).
    void SetCols(int cols);

private:
    int FRows = 0;
    int FCols = 0;
    QVector<QVector<TExcelValue>> FCells; // per row, only up to its last filled column
};

} // namespace Platform
