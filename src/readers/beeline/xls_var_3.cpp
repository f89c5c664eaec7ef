#include "readers/beeline/xls_var_3.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "readers/beeline/rowrules.h"

#include <QFileInfo>

namespace Korimo::Loaders::BeeLine::XLS_var_3 {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("Направильный формат даты/времени звонка: %s"),
    QStringLiteral("{21F12AB8-13D9-4CFE-9F55-0B26092CF188}"),
    QStringLiteral("{0D0C18D3-953B-4E74-9FB5-C9583162C7DF}")};

const RowRules::TDurationSites DurationSites{
    QStringLiteral("{EDECB963-E577-477A-AD27-8407720927A5}"),
    QStringLiteral("{BB9C81C7-CB86-4D40-8AEB-55C0D281DA4B}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Excel (вариант 3)"), QStringLiteral("09.07.2014"),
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
            rec.Abonent = m.Text(i, 3);
            rec.AbonentPrep = RowRules::IpOrLast10(rec.Abonent);
            rec.Service = m.Text(i, 5);
            rec.ServicePrep = RowRules::ServiceKindB(rec.Service);
            rec.Direction = RowRules::DirectionB(rec.Service);
            // The layout has no volume column: internet rows take the duration of column 4 too.
            rec.Duration =
                RowRules::ParseDuration8(m.Text(i, 4), QString(), CC::SP_CALL, DurationSites);
            rec.Cost = CommonMethods::MyStrToFloat(m.Text(i, 6));
            rec.local_MG_roum = RowRules::ZoneA(m.Text(i, 5));
            LoadCallBack(&rec, LinePercent(i, rowCount));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, i, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::XLS_var_3
