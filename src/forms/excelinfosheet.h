#pragma once

#include <QString>

namespace Platform {
class TWorkbook;
}

namespace Korimo::Classes::Common {

// The program-information sheet of every workbook the system writes.
class ExcelInfoSheet {
public:
    ExcelInfoSheet() = delete;

    static QString SheetName(); // "Информация о программе"

    // Appends the sheet "Информация о программе" (the layout "programm_info_excel_page_asg"
    // with the version and the creation time) after the sheets of the workbook open for
    // FileName, and selects sheet number ActiveSheet (from 1) for opening. A sheet of that name
    // already there is replaced. The file is written by Platform::TWorkbook::Commit.
    static void AppendInfoSheetInExcel(const QString &FileName, int ActiveSheet);
    static void AppendInfoSheet(Platform::TWorkbook &Workbook, int ActiveSheet);
};

} // namespace Korimo::Classes::Common
