// Fuzz target: one input is one workbook file (.xls, .xlsx or XML Spreadsheet 2003, told
// by content) read through every sheet.
#include "fuzzkit.h"
#include "platform/excel/excelreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "book");
    try {
        Platform::TExcelReader reader(path);
        for (int i = 1; i <= reader.SheetCount(); ++i)
            (void)reader.ReadSheet(i).Matrix();
    } catch (const Platform::EExcelError &) {
        // a refused workbook is an answer
    }
    return 0;
}
