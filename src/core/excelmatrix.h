#pragma once

#include "platform/excel/excelvalue.h"

#include <QString>

namespace Korimo::Classes::Common {

// Reading one worksheet into a value matrix (the workbook readers' matrix engine).
class ExcelMatrix {
public:
    ExcelMatrix() = delete;

    // The cells from A1 to (LastRow, LastCol) of sheet number Sheet (from 1), indexed from 1.
    // LastRow is the sheet's last used row; LastCol is UseExactLastRow when that is 1 or more
    // (despite its name, the exact last column), else the sheet's last used column. Both are
    // set to the matrix bounds on return. .xls, .xlsx and XML Spreadsheet 2003 are read,
    // recognised by content. Any failure raises TxException "Ошибка при загрузке матрицы из
    // файла Excel", followed by what the workbook reader found wrong with the file.
    static Platform::TValueMatrix LoadMatrixFromExcel(const QString &FileName, int &LastRow,
                                                      int &LastCol, int UseExactLastRow, int Sheet);
};

} // namespace Korimo::Classes::Common
