/*
 * Loads a workbook into a cell matrix and walks its rows once, letting the text of the first
 * column decide what each row is: a phone heading, a call or a total. The heading's phone is kept
 * in a local and used for the calls and totals that follow, so rows have to be read from top to
 * bottom. Rows whose first cell fits none of these are ignored.
 */
#include "readers/ukraine/life_xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "readers/ukraine/routines.h"

namespace Korimo::Loaders::Ukraine::Life_XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
namespace CC = Korimo::CommonConst;
namespace R = Routines;

namespace {

const R::TDateTime19Sites DateTimeSites{
    QStringLiteral("Направильный формат даты/времени звонка: %s"),
    QStringLiteral("{A823D7F3-BB5D-4E15-B152-B3E14E7819C8}"),
    QStringLiteral("{EC5B05F5-2294-4882-B3BD-DF70CBA2C4EE}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Life :)"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    R::SetSeparators();
    int p = 0;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, 6, 1);
        const QString header = QStringLiteral("Телефонний номер");
        const QString total = QStringLiteral("Загалом (з ПДВ та ПФ)");
        // Trims what LifeCellText gives. The row tests read the first column without this
        // trimming, so the total's caption has to match to the character.
        const auto cell = [&m](int row, int col) {
            return CommonMethods::Trim(R::LifeCellText(m, row, col));
        };
        QString phone;
        QStringView digits;
        Korimo::Types::TCallRec &rec = CallRec();
        for (p = 1; p <= lastRow; ++p) {
            if (!IsProcessing())
                break;
            const QString first = R::LifeCellText(m, p, 1);
            // lastRow can't be zero here, as the loop wouldn't have been entered. Row 50 of 200
            // gives 25.
            const int percent = int(qint64(p) * 100 / lastRow);
            if (R::MatchDigitsAfter(first, header, digits)) {
                phone = R::Last10(digits.toString());
            } else if (R::ContainsCallDateTime(first)) {
                // A full clear, so a field that isn't set below can't carry a value over from the
                // previous call.
                rec.Clear();
                rec.PhoneNum = R::Last10(phone);
                rec.CallDateTime = R::ParseCallDateTime19(cell(p, 1), DateTimeSites);
                rec.Abonent = cell(p, 2);
                // Takes its text from Abonent, which therefore has to be set first.
                rec.AbonentPrep = R::Last10(rec.Abonent);
                const QString service = cell(p, 3);
                rec.Direction = R::LifeServiceToDirection(service);
                rec.ZoneVTK = cell(p, 4);
                rec.Service = service;
                rec.ServicePrep = R::LifeServiceToServicePrep(service);
                rec.Duration = R::LifeParseDuration(cell(p, 5));
                rec.Cost = CommonMethods::MyStrToFloat(cell(p, 6));
                rec.local_MG_roum = CC::ZONE_LOCAL;
                LoadCallBack(&rec, percent + 1);
            } else if (first == total) {
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(m.Text(p, 6)), percent + 1);
            }
        }
    } catch (const std::exception &e) {
        // Rows count from one, so p is shown as it is; it is still 0 if loading the workbook
        // failed.
        ShowLoadError(FileName, p, e);
    }
}

} // namespace Korimo::Loaders::Ukraine::Life_XLS
