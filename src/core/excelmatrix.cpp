/*
 * Reads one worksheet into a matrix while reporting progress, and turns every failure in the
 * reading into a TxException with the same leading text.
 */
#include "core/excelmatrix.h"

#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/excel/excelreader.h"

namespace Korimo::Classes::Common {

using Korimo::Classes::Exceptions::TxException;

Platform::TValueMatrix ExcelMatrix::LoadMatrixFromExcel(const QString &FileName, int &LastRow,
                                                        int &LastCol, int UseExactLastRow,
                                                        int Sheet) {
    Platform::TValueMatrix result;
    // No stop flag is passed, so this work can't be interrupted. The unique_ptr releases the
    // progress on the error paths too.
    const std::unique_ptr<IProgress> progress = BeginProgress(
        QStringLiteral("Подготовка к загрузке данных"), QStringLiteral("Инициализация"), nullptr,
        QStringLiteral("Остановить формирование отчета?"));
    try {
        progress->Progress(50, 100, QStringLiteral("Открытие файла Excel"));
        Platform::TExcelReader reader(FileName);
        const Platform::TSheetData data = reader.ReadSheet(Sheet);
        // As Excel counts it, the last cell of an empty sheet is A1.
        LastRow = qMax(1, data.LastRow);
        // The incoming values of LastRow and LastCol are not used; both are overwritten here. An
        // exact column count of 0 or less means the sheet's own width, at least 1.
        LastCol = UseExactLastRow >= 1 ? UseExactLastRow : qMax(1, data.LastCol);
        result = data.Matrix(LastCol);
        // Raising LastRow to 1 can ask for more rows than the matrix has; a new one of the full
        // size then takes its place.
        if (result.Rows() < LastRow)
            result = Platform::TValueMatrix(LastRow, LastCol);
    } catch (const Platform::EExcelError &e) {
        // The workbook reader's words on the file (not a workbook, damaged, protected) follow.
        throw TxException(QStringLiteral("Ошибка при загрузке матрицы из файла Excel"),
                          {QStringLiteral("{BA97FC75-BACC-4A57-8CB6-EAF2E262B3CD}")}, e);
    } catch (...) {
        // Other exceptions carry no reader's explanation, so only the general message is raised.
        throw TxException(QStringLiteral("Ошибка при загрузке матрицы из файла Excel"),
                          {QStringLiteral("{BA97FC75-BACC-4A57-8CB6-EAF2E262B3CD}")});
    }
    progress->Progress(100, 100, QStringLiteral("Подготовка к загрузке"));
    LastRow = result.Rows();
    LastCol = result.Cols();
    return result;
}

} // namespace Korimo::Classes::Common
