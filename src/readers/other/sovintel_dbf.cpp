#include "readers/other/sovintel_dbf.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/dbf/dbftable.h"
#include "readers/other/dbfloading.h"

#include <cmath>

namespace Korimo::Loaders::Other::Sovintel_DBF {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;
using namespace DbfLoading;

namespace {

// "dd.mm.yyyy" and "hhnnss" as yyyymmddhhnnss.
QString ParseCallDateTime(const QString &Date, const QString &Time) {
    const auto joined = [&] { return Rtl::OutsideText(Date + QLatin1Char(' ') + Time); };
    if (Date.size() + 1 + Time.size() != 17)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"), {joined()},
                                     {QStringLiteral("{3F9D0B6C-E2A7-4C15-B843-7A06E5D1C98F}")});
    QString result;
    result.reserve(8 + Time.size());
    result.append(QStringView(Date).mid(6, 4))
        .append(QStringView(Date).mid(3, 2))
        .append(QStringView(Date).mid(0, 2))
        .append(Time);
    qint64 n = 0;
    if (!Rtl::TryStrToInt64(result, n))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"), {joined()},
                                     {QStringLiteral("{A4C27E91-6B3D-4F58-8E0A-D19B53C7F26E}")});
    return result;
}

// Minutes as a decimal number, in whole seconds.
quint32 ParseDuration(const QString &Minutes) {
    const double seconds = Rtl::StrToFloat(Minutes) * 60;
    if (!(std::fabs(seconds) < 9223372036854775808.0))
        throw Rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return DurationInRange(qint64(std::trunc(seconds)), Minutes,
                           QStringLiteral("{9FCAA76B-CD66-4AD9-BC64-6E047315D06F}"));
}

QString ServiceToServicePrep(const QString &) {
    return CC::SP_CALL;
}

// Long distance unless the number dialled starts with 7 or has fewer than two characters.
QString ServiceToZone(const QString &Abonent) {
    return Abonent.size() >= 2 && Abonent.at(0) != QLatin1Char('7') ? CC::ZONE_MG : CC::ZONE_LOCAL;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Совинтел"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.dbf"),
                  QStringLiteral("*.DBF;*.XLS|*.DBF;*.XLS|*.DBF|*.DBF|*.XLS|*.XLS|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    qint64 r = 1;
    try {
        const std::unique_ptr<DbfTable::TDbfTable> table = OpenTable(FileName, DbfTable::dcpComma);
        DbfTable::TDbfTable &t = *table;
        const qint64 count = t.RecordsCount();
        Korimo::Types::TCallRec &rec = CallRec();
        for (r = 1; r <= count; ++r) {
            if (!IsProcessing())
                break;
            rec.Clear();
            rec.PhoneNum = PlainField(t, r, 3).left(10);
            rec.CallDateTime = ParseCallDateTime(PlainField(t, r, 1), PlainField(t, r, 7));
            rec.Abonent = PlainField(t, r, 4);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = CC::DIR_OUT;
            rec.ZonePC = CyrillicField(t, r, 6);
            rec.ZoneVTK = CyrillicField(t, r, 10);
            if (rec.ZoneVTK == QLatin1String("RUSSIA"))
                rec.ZoneVTK += QLatin1Char('-') + PlainField(t, r, 13);
            rec.Service = QString();
            rec.ServicePrep = ServiceToServicePrep(rec.Service);
            rec.Duration = ParseDuration(PlainField(t, r, 8));
            rec.Cost = CommonMethods::MyStrToFloat(PlainField(t, r, 5));
            rec.local_MG_roum = ServiceToZone(rec.Abonent);
            if (rec.ZonePC == rec.PhoneNum)
                rec.ZonePC.clear();
            LoadCallBack(&rec, RecordPercent(r, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(r), e);
    }
}

} // namespace Korimo::Loaders::Other::Sovintel_DBF
