/*
 * Turns the rows of a workbook into call records. Each row's second column is brought to one text
 * form and tested against a date and time expression; rows that pass fill the loader's single
 * record, which goes to LoadCallBack before the next row is looked at. Direction and kind of
 * service are worked out from words in the service column. An exception ends the load at its row,
 * with the earlier calls already handed over.
 */
#include "readers/other/goodline_xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <QDate>

#include <cmath>

namespace Korimo::Loaders::Other::Goodline_XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// yyyy-mm-dd hh:nn:ss
const PlainFields::TCallTimeLayout CallTime{
    19, 0, 5, 8, 11, 14, 17, QStringLiteral("Направильный формат даты/времени звонка: %s")};

// Lower must already be in lower case, as the search is case-sensitive. A text without the word,
// even an empty one, counts as incoming.
QString ServiceToDirection(const QString &Lower) {
    return Lower.contains(QStringLiteral("исходящий")) ? CC::DIR_OUT : CC::DIR_IN;
}

// The order decides when a text holds both words: SMS wins over GPRS. Anything with neither is a
// call.
QString ServiceToServicePrep(const QString &Lower) {
    if (Lower.contains(QStringLiteral("смс")))
        return CC::SP_SMS;
    if (Lower.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// A call time held as a date-time value, in the text form that call rows are recognised by.
QString DateTimeText(const Platform::TExcelValue &v) {
    // NaN, infinite and out-of-range numbers have to leave here, before llround, which has no
    // defined result for them.
    if (v.Kind != Platform::TExcelValue::vtDateTime || !std::isfinite(v.Number) || v.Number < 0 ||
        v.Number > 2958465.0)
        return v.ToString();
    // Rounded to whole seconds before the split, so a carry reaches the day: 41829.999999 becomes
    // midnight of day 41830, not second 60. 41830.5 leaves rest 43200 and gives "2014-07-10
    // 12:00:00".
    const qint64 total = qint64(std::llround(v.Number * 86400.0));
    const qint64 rest = total % 86400;
    return QDate(1899, 12, 30).addDays(total / 86400).toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" %1:%2:%3")
               .arg(rest / 3600, 2, 10, QLatin1Char('0'))
               .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Гудлайн"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');
    // Declared outside the try so that the catch can name the row; a failure before the loop is
    // reported as row 1.
    int r = 1;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, 0, 1);
        // Column 10, the cost, is the last one read below. The exception is caught in this method
        // and ends in the error box.
        if (lastCol < 10)
            throw TxException(QStringLiteral("Формат детализации не удалось распознать"),
                              {QStringLiteral("{A3C75E19-4D2B-4F86-9E71-0B8D6C2F5A94}")});
        TSimpleExpr callTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        Korimo::Types::TCallRec &rec = CallRec();
        // Asked before each row, so a stop takes effect between calls and not inside a half-filled
        // record.
        for (r = 1; r <= lastRow && IsProcessing(); ++r) {
            const QString when = DateTimeText(m.At(r, 2));
            if (!callTime.Exec(when))
                continue;
            const auto col = [&](int c) { return CommonMethods::Trim(m.Text(r, c)); };
            const QString service = col(5);
            const QString lower = service.toLower();
            // The record is reused, so values of the previous call must go before this one is
            // filled.
            rec.Clear();
            // Keeps the last ten characters: "71234567890" becomes "1234567890", and a shorter
            // number stays whole.
            rec.PhoneNum = col(3).right(10);
            rec.CallDateTime =
                PlainFields::CallTimeAt(CommonMethods::Trim(when), CallTime,
                                        QStringLiteral("{4B8D2E71-A93C-4F15-B6E0-7C21D95A3F84}"),
                                        QStringLiteral("{D07A3F95-2C6B-4E81-9A4D-E58B1C36F0A2}"));
            rec.Abonent = col(7);
            rec.AbonentPrep = rec.Abonent.right(10);
            rec.Direction = ServiceToDirection(lower);
            rec.ZonePC = col(4);
            rec.ZoneVTK = col(6);
            rec.Service = service;
            rec.ServicePrep = ServiceToServicePrep(lower);
            rec.Duration = PlainFields::WholeSeconds(
                col(9), QStringLiteral("{61E9B4C2-7D3A-4F58-8B05-A2C6E91D47F3}"));
            rec.Cost = CommonMethods::MyStrToFloat(col(10));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(r, lastRow));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, r, e);
    }
}

} // namespace Korimo::Loaders::Other::Goodline_XLS
