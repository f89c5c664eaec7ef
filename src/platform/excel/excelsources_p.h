#pragma once

// Readers of the workbook formats behind TExcelReader.

#include "platform/excel/excelreader.h"

namespace Platform {

class TWorkbookSource {
public:
    virtual ~TWorkbookSource() = default;
    virtual QStringList SheetNames() const = 0;
    virtual TSheetData ReadSheet(int index) const = 0; // from 0, in range
    virtual int ActiveSheet() const { return 0; }      // from 0
};

std::unique_ptr<TWorkbookSource> OpenXlsSource(const QString &fileName);
std::unique_ptr<TWorkbookSource> OpenXlsxSource(const QString &fileName, QByteArray data);
std::unique_ptr<TWorkbookSource> OpenXmlSpreadsheetSource(const QString &fileName,
                                                          const QByteArray &data);

// Messages of the reader.
[[noreturn]] void ThrowCorrupt(const QString &fileName);
[[noreturn]] void ThrowNotWorkbook(const QString &fileName);
[[noreturn]] void ThrowProtected(const QString &fileName);

// Adds a filled cell and widens the used range.
void AddCell(TSheetData &sheet, int row, int col, const TExcelValue &v);
// Serial day of an ISO text "yyyy-mm-dd", "yyyy-mm-ddThh:mm:ss[.fff]", "yyyy-mm-dd hh:mm:ss"
// or "hh:mm:ss"; false when it is none of them.
bool IsoToSerial(const QString &text, double &serial);

} // namespace Platform
