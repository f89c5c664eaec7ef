/*
 * Reads a workbook bill through a value matrix and delivers an outgoing call for each row whose
 * column 1 is a ten-character whole number. LoadDetail trims the cells, has ParseCallDateTime and
 * ParseDuration convert the date, time and minutes, and passes the shared record to LoadCallBack.
 * The helpers report bad text by throwing, which stops the load at that row and ends in
 * ShowLoadError.
 */
#include "readers/rostelecom/xls_var_2.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/common.h"

namespace Korimo::Loaders::Rostelecom::XLS_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// The placeholders take the date and then the time, the order of the list in ParseCallDateTime.
const QString DateTimeMessage = QStringLiteral("\"%s %s\" неверная дата и время");

// dd.mm.yy and hh:nn:ss
QString ParseCallDateTime(const QString &Date, const QString &Time) {
    // Made before the checks, so each error shows both texts even when only one of them is bad.
    const QList<Rtl::TVarRec> texts{Rtl::OutsideText(Date), Rtl::OutsideText(Time)};
    if (Date.size() != 8)
        throw TxException::CreateFmt(DateTimeMessage, texts,
                                     {QStringLiteral("{F3B6E8A1-5D24-4C97-8E0B-2A9D7C4F6B13}")});
    if (Time.size() != 8)
        throw TxException::CreateFmt(DateTimeMessage, texts,
                                     {QStringLiteral("{1D7C4A9E-B362-4F08-A5E1-6C3F8B2D9E74}")});
    // Date "05.03.14" and time "09:07:30" give "20140305090730". The length checks above guarantee
    // that each piece is there.
    const QString t = QStringLiteral("20") + Date.mid(6, 2) + Date.mid(3, 2) + Date.mid(0, 2) +
                      Time.mid(0, 2) + Time.mid(3, 2) + Time.mid(6, 2);
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(DateTimeMessage, texts,
                                     {QStringLiteral("{9B2E5F7C-3A18-4D6B-B4C9-E7A1D5F3C820}")});
    return t;
}

// Whole minutes in seconds.
quint32 ParseDuration(const QString &Text) {
    // Only a conversion error is reworded, with the original passed along as its cause; other
    // exceptions reach LoadDetail unchanged.
    try {
        return Common::MinutesToSeconds(Text,
                                        QStringLiteral("{5C8A3E1F-7B94-4D26-A0E3-B9F6C2D8A417}"));
    } catch (const Rtl::EConvertError &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{E6D1B4A8-2F57-4C39-9A0E-4B7C3D1F8E62}")},
            &e);
    }
}

// Tells by the conversion's success alone; the number itself is dropped.
bool IsWholeNumber(const QString &Text) {
    qint64 value = 0;
    return Rtl::TryStrToInt64(Text, value);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: Excel (вариант 2)"), QStringLiteral("10.07.2014"),
                  QString(), QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Stays 0 until the loop starts, so an error reported with 0 came from opening or reading the
    // workbook.
    int p = 0;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, 0, 1);
        Common::SetSeparators();
        const auto cell = [&m](int row, int col) { return CommonMethods::Trim(m.Text(row, col)); };
        Korimo::Types::TCallRec &rec = CallRec();
        // Rows run from 1 to lastRow inclusive; when lastRow is 0 nothing is delivered.
        for (p = 1; p <= lastRow && IsProcessing(); ++p) {
            const QString phone = cell(p, 1);
            // The number test also passes over ten-character words, which would otherwise reach
            // the date check and stop the load.
            if (phone.size() != 10 || !IsWholeNumber(phone))
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            // Trimmed because ParseCallDateTime wants exactly eight characters in each part; a
            // stray blank would fail the row.
            rec.CallDateTime =
                ParseCallDateTime(CommonMethods::Trim(Common::CellText(m, p, 2, false)),
                                  CommonMethods::Trim(Common::CellText(m, p, 3, true)));
            rec.Service = cell(p, 5);
            rec.ServicePrep = CC::SP_CALL;
            rec.Abonent = cell(p, 6);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = CC::DIR_OUT;
            rec.ZoneVTK = cell(p, 4);
            rec.Cost = CommonMethods::MyStrToFloat(cell(p, 9));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            // Converted before the callback, like the other fields, so a row with a bad duration
            // is not delivered half filled.
            rec.Duration = ParseDuration(cell(p, 7));
            // The loop condition keeps lastRow at 1 or more here, so the share is never taken of
            // zero rows.
            LoadCallBack(&rec, Common::Percent(p, lastRow));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, p, e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::XLS_var_2
