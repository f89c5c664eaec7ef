/*
 * Turns the first sheet of a workbook bill into outgoing call records, one per row whose column 1
 * holds a ten-character phone. LoadDetail walks the grid, refills the one record from CallRec()
 * for each such row and hands it to LoadCallBack, while ParseCallDateTime builds the
 * fourteen-digit call time. An exception in any row ends the whole load and goes to ShowLoadError;
 * calls delivered before it stay delivered.
 */
#include "readers/rostelecom/xls_var_1.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/excel/excelreader.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/common.h"

namespace Korimo::Loaders::Rostelecom::XLS_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// dd.mm.yy hh:nn:ss
QString ParseCallDateTime(const QString &Text) {
    const QString message = QStringLiteral("Направильный формат даты/времени звонка: %s");
    // The pieces below are cut at fixed positions, so the length is checked first: 8 for the date,
    // 1 for the blank, 8 for the time.
    if (Text.size() != 17)
        throw TxException::CreateFmt(message, {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{B4D8F2A6-1C73-4E5B-9A08-3F6C2E7D1B95}")});
    // "05.03.14 09:07:30" becomes "20140305090730"; the separators are dropped without being
    // looked at.
    const QString t = QStringLiteral("20") + Text.mid(6, 2) + Text.mid(3, 2) + Text.mid(0, 2) +
                      Text.mid(9, 2) + Text.mid(12, 2) + Text.mid(15, 2);
    qint64 value = 0;
    // The conversion only tests that the joined pieces form a number; its value is not used.
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(message, {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{6E2A9C4F-D851-4B37-A6E0-9C4B1F8D3A72}")});
    return t;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: Excel (вариант 1)"), QStringLiteral("10.07.2014"),
                  QString(), QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Declared outside the try so that the handler can still tell which row was being read.
    int r = 0;
    try {
        Common::SetSeparators();
        // The grid import's layout: grid row and column are the sheet's, row 0 stays empty.
        const Platform::TExcelReader reader(FileName);
        const Platform::TSheetData sheet = reader.ReadSheet(1);
        // Row 0 counts too: with LastRow 120 the loop covers rows 0 to 120.
        const int rowCount = sheet.LastRow + 1;
        const Platform::TValueMatrix m = sheet.Matrix();
        Korimo::Types::TCallRec &rec = CallRec();
        for (r = 0; r < rowCount && IsProcessing(); ++r) {
            const QString phone = m.Text(r, 1);
            // Headings and totals fall out here by length alone. A ten-character text that is no
            // phone goes on to the date check, which throws and ends the load.
            if (phone.size() != 10)
                continue;
            // The same record serves every row, so values of the previous call must go first.
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime =
                ParseCallDateTime(Common::CellText(m, r, 4, false) + QLatin1Char(' ') +
                                  Common::CellText(m, r, 5, true));
            rec.Abonent = m.Text(r, 13);
            rec.AbonentPrep = Common::Last10(rec.Abonent);
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = m.Text(r, 7);
            rec.Service = m.Text(r, 11);
            rec.ServicePrep = CC::SP_CALL;
            rec.Duration = Common::MinutesToSeconds(
                m.Text(r, 15), QStringLiteral("{8A1F5D3C-E927-4B64-B0C8-5D2E9A7F1C36}"));
            // A decimal comma becomes a point before conversion: "12,50" is read as "12.50".
            rec.Cost =
                Common::FloatToMoney(m.Text(r, 19).replace(QLatin1Char(','), QLatin1Char('.')));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(r, rowCount));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, r + 1, e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::XLS_var_1
