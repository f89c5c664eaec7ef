/*
 * Turns workbook rows into outgoing call records, picking the rows by the length of their first
 * column. The date and the time come from two cells joined into one text, and the duration from a
 * text of three numbers with points between them. The loader's single record is filled and passed
 * to LoadCallBack row by row, so a bad value stops the load there and leaves the earlier calls
 * delivered.
 */
#include "readers/other/istline_xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "core/txexception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

namespace Korimo::Loaders::Other::IstLine_XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// dd?mm?yyyy hh?nn?ss
const PlainFields::TCallTimeLayout CallTime{
    19, 6, 3, 0, 11, 14, 17, QStringLiteral("Направильный формат даты/времени звонка: %s")};

// h.m.s: the text before the first ".", the text up to the next "." and the rest, each an
// integer.
quint32 ParseDuration(const QString &Text) {
    const qsizetype first = Text.indexOf(QLatin1Char('.'));
    const qsizetype second = first < 0 ? -1 : Text.indexOf(QLatin1Char('.'), first + 1);
    qint64 h = 0, m = 0, s = 0;
    if (second < 0 || !Rtl::TryStrToInt64(Text.left(first), h) ||
        !Rtl::TryStrToInt64(Text.mid(first + 1, second - first - 1), m) ||
        !Rtl::TryStrToInt64(Text.mid(second + 1), s))
        throw Rtl::EConvertError(QLatin1Char('\'') + Rtl::OutsideText(Text) +
                                 QStringLiteral("' is not a valid integer value"));
    const qint64 limit = 4294967295LL;
    // Each part is bounded alone before anything is multiplied, so the sum cannot overflow qint64:
    // hours stop at 1193046 and minutes at 71582788. Minutes and seconds above 59 are accepted, so
    // "0.90.0" is 5400 seconds.
    const bool inRange = h >= 0 && m >= 0 && s >= 0 && h <= limit / 3600 && m <= limit / 60 &&
                         s <= limit && h * 3600 + m * 60 + s <= limit;
    if (!inRange)
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {QStringLiteral("{0F7B3D95-A2C4-4E68-B1D7-6E39C8A05F21}")});
    // "1.02.03" gives 3600 + 120 + 3 = 3723.
    return quint32(h * 3600 + m * 60 + s);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Истлайн"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');
    // Outside the try for the catch to use; it is still 0 when the workbook itself fails to load,
    // which is reported as row 1.
    int r = 0;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, 0, 1);
        // As the grid import places the sheet: grid row and column are the sheet's, so grid
        // row 0 stays empty.
        const int rowCount = lastRow + 1;
        Korimo::Types::TCallRec &rec = CallRec();
        for (r = 0; r < rowCount && IsProcessing(); ++r) {
            const auto col = [&](int c) { return CommonMethods::Trim(m.Text(r, c)); };
            const QString number = col(1);
            // The length of the trimmed text alone decides, without a look at its characters. The
            // empty grid row 0 drops out here too.
            if (number.size() != 7)
                continue;
            rec.Clear();
            rec.PhoneNum = QStringLiteral("495") + number;
            // The single blank puts the time at place 11, where the layout expects the hour:
            // "10.07.2014" fills places 0 to 9 and "12:30:05" places 11 to 18. Cells of other
            // widths would shift the parts.
            rec.CallDateTime =
                PlainFields::CallTimeAt(col(5) + QLatin1Char(' ') + col(6), CallTime,
                                        QStringLiteral("{5E2A8C41-B7D9-4F30-A6E1-93C0D4B72F58}"),
                                        QStringLiteral("{C81F6D2A-3E95-4B47-8D0C-5A7E2B94F163}"));
            rec.Abonent = col(7);
            rec.AbonentPrep = rec.Abonent.right(10);
            // Direction, service and zone kind are fixed for each call taken; no column is read
            // for them.
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = col(8);
            rec.Service = QStringLiteral("Call");
            rec.ServicePrep = CC::SP_CALL;
            // Throws for a malformed or too large duration, before LoadCallBack sees the record.
            rec.Duration = ParseDuration(col(9));
            rec.Cost = CommonMethods::MyStrToFloat(col(4));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(r, rowCount));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, r + 1, e);
    }
}

} // namespace Korimo::Loaders::Other::IstLine_XLS
