/*
 * Reads a ten-column call workbook in two passes over the same matrix. The first pass finds the
 * phone's own number by counting; the second turns each filled row into a call through
 * FillTenFieldCall or, for the grand total, into a payment record. The own number must be known
 * before the second pass, as every record depends on it.
 */
#include "readers/beeline/xls_var_4.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "core/txexception.h"
#include "readers/beeline/rowrules.h"

namespace Korimo::Loaders::BeeLine::XLS_var_4 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("Направильный формат даты/времени звонка: %s"),
    QStringLiteral("{BF411312-349F-4262-A6DA-B09CF5B7CE28}"),
    QStringLiteral("{0E39019E-EBC2-420C-A48E-E031241796FF}")};

const RowRules::TDurationSites DurationSites{
    QStringLiteral("{CD7BAEE4-849C-42CD-9C54-6974FE9B74C4}"),
    QStringLiteral("{CEFE727E-2820-40CA-9DBB-260F70846141}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Excel (вариант 4)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    int i = 0;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, -1, 1);
        RowRules::SetSeparators();

        // The own number: the most frequent of columns 3 and 4 in rows 2 to 400, the last row
        // left out.
        RowRules::TOwnNumberCounter counter;
        for (i = 2; i <= 400 && i < lastRow; ++i) {
            // The own number can stand in either column, so both are counted: rows A B, C A and A
            // D give A three times and the others once.
            counter.Add(CommonMethods::Trim(m.Text(i, 3)));
            counter.Add(CommonMethods::Trim(m.Text(i, 4)));
        }
        const QString own = counter.OwnNumber();

        Korimo::Types::TCallRec &rec = CallRec();
        // Kept across the rows so that FillTenFieldCall can reuse what it derived for a service
        // seen before.
        RowRules::TTenFieldServices services;
        for (i = 2; i <= lastRow && IsProcessing(); ++i) {
            rec.Clear();
            // Every row is read as ten columns.
            if (lastCol < 10)
                throw TxException::CreateFmt(
                    QStringLiteral("В листе %d колонок, а должно быть не меньше 10"), {lastCol},
                    {QStringLiteral("{627D3C0C-B0BD-439A-B620-272DE1DD6E4E}")});
            // Index 0 stays unused so that the indexes equal the sheet's column numbers.
            QString c[11];
            for (int col = 1; col <= 10; ++col)
                c[col] = m.Text(i, col);
            if (c[1].isEmpty())
                continue;
            // Rows with "итог" in column 1, in any letter case, are never calls; of these just the
            // exact label below yields a record, with its amount from column 2.
            if (!c[1].toLower().contains(QStringLiteral("итог"))) {
                QStringView v[10];
                // Shifts to the zero-based order FillTenFieldCall expects: v[0] is column 1, the
                // date. The views point into c, which outlives the call.
                for (int col = 0; col < 10; ++col)
                    v[col] = c[col + 1];
                RowRules::FillTenFieldCall(rec, own, v, DateTimeSites, DurationSites, services);
                LoadCallBack(&rec, LinePercent(i, lastRow));
            } else if (c[1] == QStringLiteral("Итоговая стоимость (руб.):")) {
                LoadPlataRecord(own, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(c[2]), 100);
            }
        }
    } catch (const std::exception &e) {
        // Both loops share this counter, so the reported row may also come from the counting pass.
        ShowLoadError(FileName, i, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::XLS_var_4
