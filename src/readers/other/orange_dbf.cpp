#include "readers/other/orange_dbf.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/dbf/dbftable.h"
#include "readers/other/dbfloading.h"

namespace Korimo::Loaders::Other::Orange_DBF {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;
using namespace DbfLoading;

namespace {

// "dd.mm.yyyy hh:nn" as yyyymmddhhnn00.
QString ParseCallDateTime(const QString &Text) {
    if (Text.size() != 16)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{0B8E4F2A-93C6-4D71-A5E2-6C1F08D3B947}")});
    const QStringView t(Text);
    QString result;
    result.reserve(14);
    result.append(t.mid(6, 4))
        .append(t.mid(3, 2))
        .append(t.mid(0, 2))
        .append(t.mid(11, 2))
        .append(t.mid(14, 2))
        .append(QLatin1String("00"));
    qint64 n = 0;
    if (!Rtl::TryStrToInt64(result, n))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{5E0C1B57-2D4F-4B0E-9C1A-7F3D61A2E8B4}")});
    return result;
}

// Characters from..from+1 as an integer; a text that is no integer raises the conversion error.
int DurationPart(const QString &Text, qsizetype From) {
    if (Text.size() >= From + 2) {
        const char16_t a = Text.at(From).unicode(), b = Text.at(From + 1).unicode();
        if (a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9')
            return (a - u'0') * 10 + (b - u'0');
    }
    return Rtl::StrToInt(Text.mid(From, 2));
}

// "hh:mm:ss" in seconds; a negative part is no duration.
quint32 ParseDuration(const QString &Text) {
    const int hours = DurationPart(Text, 0);
    const int minutes = DurationPart(Text, 3);
    const int seconds = DurationPart(Text, 6);
    const bool negative = hours < 0 || minutes < 0 || seconds < 0;
    return DurationInRange(negative ? -1 : hours * 3600 + minutes * 60 + seconds, Text,
                           QStringLiteral("{6E93911F-683B-4C7F-8AD5-C73F18DB7F78}"));
}

// Reads a field whose value is not used, for its errors only: a Character field, once its
// record has been read, can fail only by its number.
void ReadUnused(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber) {
    if (Table.GetFieldParameters(FieldNumber).dfFieldType != DbfTable::dftCharacter)
        Table.GetField(RecordNumber, FieldNumber);
}

QString ServiceToServicePrep(const QString &) {
    return CC::SP_CALL;
}

QString ServiceToZone(const QString &Service) {
    return Service == QLatin1String("A") ? CC::ZONE_MG : CC::ZONE_LOCAL;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Orange"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.dbf"), QStringLiteral("*.DBF|*.DBF|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    qint64 r = 1;
    try {
        const std::unique_ptr<DbfTable::TDbfTable> table = OpenTable(FileName, DbfTable::dcpPoint);
        DbfTable::TDbfTable &t = *table;
        const qint64 count = t.RecordsCount();
        Korimo::Types::TCallRec &rec = CallRec();
        for (r = 1; r <= count; ++r) {
            if (!IsProcessing())
                break;
            rec.Clear();
            // Every field is read in order, the unused ones too, so that a table that lacks
            // one or holds a bad value fails here (their text would change nothing).
            const QString zone = CyrillicField(t, r, 1);
            ReadUnused(t, r, 2);
            const QString phone = PlainField(t, r, 3);
            ReadUnused(t, r, 4);
            const QString service = CyrillicField(t, r, 5);
            const QString abonent = CyrillicField(t, r, 6);
            ReadUnused(t, r, 7);
            const QString zoneVtk = FromDos(CommonMethods::Trim(t.ReadCharacter(r, 7)));
            ReadUnused(t, r, 8);
            const QString date = PlainField(t, r, 9);
            const QString time = PlainField(t, r, 10);
            const QString duration = PlainField(t, r, 11);
            ReadUnused(t, r, 12);
            ReadUnused(t, r, 13);
            const QString cost = PlainField(t, r, 14);

            rec.PhoneNum = phone.right(10);
            rec.CallDateTime = ParseCallDateTime(date + QLatin1Char(' ') + time);
            rec.Abonent = abonent;
            rec.AbonentPrep = abonent;
            rec.Direction = CC::DIR_OUT;
            rec.ZonePC = zone;
            rec.ZoneVTK = zoneVtk;
            rec.Service = service;
            rec.ServicePrep = ServiceToServicePrep(service);
            rec.Duration = ParseDuration(duration);
            rec.Cost = CommonMethods::MyStrToFloat(cost);
            rec.local_MG_roum = ServiceToZone(rec.Service);
            LoadCallBack(&rec, RecordPercent(r, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(r), e);
    }
}

} // namespace Korimo::Loaders::Other::Orange_DBF
