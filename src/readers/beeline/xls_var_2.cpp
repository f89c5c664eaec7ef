#include "readers/beeline/xls_var_2.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "readers/beeline/rowrules.h"

#include <QFileInfo>

namespace Korimo::Loaders::BeeLine::XLS_var_2 {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("Направильный формат даты/времени звонка: %s"),
    QStringLiteral("{FCCE786E-CDA6-4D20-97B1-360A068A5D0B}"),
    QStringLiteral("{B875DF8B-69AF-45E9-A312-A48DECBE8763}")};

const RowRules::TDurationSites DurationSites{
    QStringLiteral("{FBD602E9-9DE8-4ACB-A31A-F5F1E81821F5}"),
    QStringLiteral("{2C077024-36A5-47B7-8B71-4B2E267D73F0}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Excel (вариант 2)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    int i = 0;
    try {
        RowRules::SetSeparators();
        const QString phone = QFileInfo(FileName).completeBaseName();
        int rowCount = 0;
        const Platform::TValueMatrix m = RowRules::ReadGrid(FileName, rowCount);
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = 0; i < rowCount && IsProcessing(); ++i) {
            if (m.Text(i, 1).size() != 10)
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = RowRules::ParseCallDateTime19(
                m.Text(i, 1) + QLatin1Char(' ') + m.Text(i, 2), DateTimeSites);
            const QString other = m.Text(i, 4);
            rec.Abonent = !other.isEmpty() ? other : m.Text(i, 7);
            rec.AbonentPrep = RowRules::IpOrLast10(rec.Abonent);
            rec.Service = m.Text(i, 6) + QLatin1Char(' ') + m.Text(i, 5);
            rec.ServicePrep = RowRules::ServiceKindB(rec.Service);
            rec.Direction = RowRules::DirectionB(rec.Service);
            rec.Duration = RowRules::ParseDuration8(m.Text(i, 3), m.Text(i, 9), rec.ServicePrep,
                                                    DurationSites);
            rec.Cost = CommonMethods::MyStrToFloat(m.Text(i, 8));
            rec.local_MG_roum = RowRules::ZoneA(m.Text(i, 6));
            LoadCallBack(&rec, LinePercent(i, rowCount));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, i, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::XLS_var_2
