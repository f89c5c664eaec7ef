// .xls (BIFF) through freexl.
#include "platform/excel/excelsources_p.h"

#include <QFile>

#include <freexl.h>

namespace Platform {

namespace {

class TXlsSource : public TWorkbookSource {
public:
    TXlsSource(const QString &fileName) : FFileName(fileName) {
        const int rc = freexl_open(QFile::encodeName(fileName).constData(), &FHandle);
        // freexl stops at the FILEPASS record of a protected workbook and hands back no handle.
        if (rc == FREEXL_OK && !FHandle)
            ThrowProtected(fileName);
        if (rc != FREEXL_OK) {
            // A protected workbook keeps a FILEPASS record that freexl reports on open.
            unsigned int password = 0;
            const bool crypted =
                FHandle && freexl_get_info(FHandle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                password == FREEXL_BIFF_OBFUSCATED;
            Close();
            if (crypted)
                ThrowProtected(fileName);
            ThrowCorrupt(fileName);
        }
        unsigned int password = 0;
        if (freexl_get_info(FHandle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED) {
            Close();
            ThrowProtected(fileName);
        }
        unsigned int count = 0;
        if (freexl_get_info(FHandle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            Close();
            ThrowCorrupt(fileName);
        }
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(FHandle, static_cast<unsigned short>(i), &name) !=
                FREEXL_OK) {
                Close();
                ThrowCorrupt(fileName);
            }
            FNames.append(QString::fromUtf8(name ? name : ""));
        }
    }
    ~TXlsSource() override { Close(); }

    QStringList SheetNames() const override { return FNames; }

    TSheetData ReadSheet(int index) const override {
        TSheetData sheet;
        sheet.Name = FNames.value(index);
        if (freexl_select_active_worksheet(FHandle, static_cast<unsigned short>(index)) !=
            FREEXL_OK)
            ThrowCorrupt(FFileName);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(FHandle, &rows, &cols) != FREEXL_OK)
            ThrowCorrupt(FFileName);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(FHandle, r, c, &v) != FREEXL_OK)
                    ThrowCorrupt(FFileName);
                AddCell(sheet, int(r) + 1, int(c) + 1, Convert(v));
            }
        }
        return sheet;
    }

private:
    static TExcelValue Convert(const FreeXL_CellValue &v) {
        switch (v.type) {
        case FREEXL_CELL_INT:
            return TExcelValue::FromNumber(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return TExcelValue::FromNumber(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return TExcelValue::FromText(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            const QString text = QString::fromUtf8(v.value.text_value);
            double serial = 0;
            if (IsoToSerial(text, serial))
                return TExcelValue::FromDateTime(serial);
            return TExcelValue::FromText(text);
        }
        default:
            return TExcelValue();
        }
    }

    void Close() {
        if (FHandle)
            freexl_close(FHandle);
        FHandle = nullptr;
    }

    QString FFileName;
    const void *FHandle = nullptr;
    QStringList FNames;
};

} // namespace

std::unique_ptr<TWorkbookSource> OpenXlsSource(const QString &fileName) {
    return std::make_unique<TXlsSource>(fileName);
}

} // namespace Platform
