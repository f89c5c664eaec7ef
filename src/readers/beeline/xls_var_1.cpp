/*
 * Reads a workbook in which phone rows and call rows are mixed, going through it once from row 1.
 * A phone row sets the number that the call rows below it carry until the next phone row; a row
 * whose column 2 is not 19 characters long is passed over. Any other row is turned into the shared
 * record of CallRec and handed to LoadCallBack. The first exception ends the whole load and is
 * reported with the row it came from.
 */
#include "readers/beeline/xls_var_1.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/excelmatrix.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/beeline/rowrules.h"

namespace Korimo::Loaders::BeeLine::XLS_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("\"%s\" неверная дата и время"),
    QStringLiteral("{8D2C0CBE-6756-4938-8BD5-B9ACF80D01F0}"),
    QStringLiteral("{24549506-8352-45DE-8872-F83079EF7728}")};

// Service-kind table C.
QString ServiceToServicePrep(const QString &Service) {
    // The tests run in order and the first match wins, so a text with both "звонок" and "sms" is a
    // call.
    if (RowRules::ContainsNoCase(Service, QStringLiteral("звонок")))
        return CC::SP_CALL;
    if (RowRules::ContainsNoCase(Service, QStringLiteral("sms")))
        return CC::SP_SMS;
    if (RowRules::ContainsNoCase(Service, QStringLiteral("Списание за услугу")))
        return CC::SP_OTHER_PLATA;
    if (RowRules::ContainsNoCase(Service, QStringLiteral("интернет")))
        return CC::SP_INTERNET;
    return CC::SP_OTHER;
}

// hh:mm:ss in seconds.
quint32 ParseDuration(const QString &Text) {
    // "00:02:05" gives 0 * 3600 + 2 * 60 + 5 = 125. Both the length error and a failed number
    // conversion are caught below and raised again under one common message, with the first
    // exception attached as the cause.
    try {
        if (Text.size() != 8)
            throw TxException::CreateFmt(
                QStringLiteral("Длительность звонка должна иметь вид чч:мм:сс: %s"),
                {Rtl::OutsideText(Text)},
                {QStringLiteral("{57AE6625-619D-4FE4-BF21-88DFE8480A47}")});
        return quint32(Rtl::StrToInt(Text.mid(0, 2)) * 3600 + Rtl::StrToInt(Text.mid(3, 2)) * 60 +
                       Rtl::StrToInt(Text.mid(6, 2)));
    } catch (const std::exception &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{1331575E-003D-4B83-A9C3-EBAF4BB80075}")},
            &e);
    }
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Excel (вариант 1)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    int i = 0;
    try {
        int lastRow = 0, lastCol = 0;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(FileName, lastRow, lastCol, 10, 1);
        RowRules::SetSeparators();
        // Lives outside the loop because a phone row applies to all call rows after it; calls
        // above the first phone row get an empty number.
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = 1; i <= lastRow && IsProcessing(); ++i) {
            // One record serves all rows, so it is emptied first; otherwise values of the row
            // before could remain in it.
            rec.Clear();
            if (m.Text(i, 1) == QStringLiteral("Номер абонента")) {
                phone = m.Text(i, 2);
                continue;
            }
            const QString when = m.Text(i, 2);
            // The same length that ParseCallDateTime19 demands: headings and blank rows drop out
            // here instead of raising its length error.
            if (when.size() != 19)
                continue;
            const QString duration = m.Text(i, 4);
            rec.PhoneNum = phone;
            rec.Service = m.Text(i, 1);
            rec.ServicePrep = ServiceToServicePrep(rec.Service);
            // A column 4 without ":" is a volume, not a time, and overrides the kind found from
            // the service text. "512" makes the row INTERNET, and the duration below becomes 512 *
            // 1024 = 524288.
            if (!duration.contains(QLatin1Char(':')))
                rec.ServicePrep = CC::SP_INTERNET;
            rec.CallDateTime = RowRules::ParseCallDateTime19(when, DateTimeSites);
            rec.Abonent = m.Text(i, 3);
            rec.AbonentPrep = rec.Abonent;
            // Case matters here, unlike in the service kind; a text with neither word counts as
            // incoming.
            if (rec.Service.contains(QStringLiteral("Вход")))
                rec.Direction = CC::DIR_IN;
            else if (rec.Service.contains(QStringLiteral("Исход")))
                rec.Direction = CC::DIR_OUT;
            else
                rec.Direction = CC::DIR_IN;
            const Rtl::Currency cost = CommonMethods::MyStrToFloat(m.Text(i, 7));
            // Costs are stored without their sign: -3.50 becomes 3.50.
            rec.Cost = cost < Rtl::Currency() ? -cost : cost;
            if (rec.Service.contains(QStringLiteral("Междугородние звонки")))
                rec.local_MG_roum = CC::ZONE_MG;
            else if (rec.Service.contains(QStringLiteral("Роуминговые звонки")))
                rec.local_MG_roum = CC::ZONE_ROUM;
            else
                rec.local_MG_roum = CC::ZONE_LOCAL;
            // Has to follow the ":" test above, which may still have changed the kind.
            if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = quint32(Rtl::StrToInt64(duration) * 1024);
            else
                rec.Duration = ParseDuration(duration);
            // Balance top-ups are dropped only now, so their date and duration must parse like
            // those of a call.
            if (rec.Service.contains(QStringLiteral("Пополнение баланса")))
                continue;
            // Widened to 64 bits so that the product cannot overflow; row 50 of 200 reports 25.
            LoadCallBack(&rec, int(qint64(i) * 100 / lastRow));
        }
    } catch (const std::exception &e) {
        // The counter is declared outside the try block for this report; it is still 0 when
        // loading the workbook failed.
        ShowLoadError(FileName, i, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::XLS_var_1
