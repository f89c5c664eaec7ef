#include "readers/beeline/csv_abonplata.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "readers/beeline/rowrules.h"

namespace Korimo::Loaders::BeeLine::CSV::AbonPlata {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

struct Charge {
    int Field;
    const QString &ServicePrep;
    const char16_t *Service;
};

const Charge Charges[] = {
    {19, CC::SP_ABON_PLATA, u"Абонентская плата по тарифному плану"},
    {20, CC::SP_OTHER_PLATA, u"Абонентская плата за доп. услуги"},
    {21, CC::SP_OTHER_PLATA, u"Скидки"},
    {22, CC::SP_OTHER_PLATA, u"Разовые начисления (Операции)"},
    {23, CC::SP_OTHER_PLATA, u"Пени"},
    {25, CC::SP_OTHER_PLATA, u"Перенесенные начисления по абон. плате и звонкам"},
    {26, CC::SP_OTHER_PLATA, u"Перенесенные значения за операции"},
};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: CSV (абон.плата)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    RowRules::SetSeparators();
    qsizetype i = 0;
    try {
        RowRules::TFileLines lines(FileName);
        const qsizetype count = lines.Count();
        QString line;
        lines.Next(line); // the header
        int totalField = -1;
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            const QStringList f = RowRules::SplitFields(line);
            if (f.size() != 28 && f.size() != 29)
                throw TxException(
                    QStringLiteral("Каждая строка вызова должна содержать 28 или 29 полей!"),
                    {QStringLiteral("{E957D327-9B52-4B23-8A3A-33F6122F9CC6}")});
            if (totalField < 0)
                totalField = f.size() == 28 ? 27 : 28;
            // A line of 28 fields after a first line of 29 has no total column.
            if (totalField >= f.size())
                throw TxException::CreateFmt(
                    QStringLiteral("В строке %d полей, а в первой строке %d: нет поля итога"),
                    {int(f.size()), totalField + 1},
                    {QStringLiteral("{FD235529-12D5-4073-8BE0-05C1AD5FA7F4}")});
            const QString phone = f[0];
            if (phone == QLatin1String("00000000000") || phone == QLatin1String("-"))
                continue;
            if (phone.isEmpty() && i == count - 1)
                break;
            const int percent = int(i * 100 / count);
            for (const Charge &c : Charges) {
                const Rtl::Currency amount = CommonMethods::MyStrToCurrDef(f[c.Field], 0);
                if (amount != Rtl::Currency())
                    LoadPlataRecord(phone, c.ServicePrep, QString::fromUtf16(c.Service), amount,
                                    percent);
            }
            LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QStringLiteral("Всего по строке"),
                            CommonMethods::MyStrToCurrDef(f[totalField], 0), percent);
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::BeeLine::CSV::AbonPlata
