#include "readers/other/orange_dbf.h"

#include "core/callrec.h"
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
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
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

// The call time of a date "dd.mm.yyyy" and a time "hh:nn" into Out, in the room it holds:
// what ParseCallDateTime gives for both joined by a blank.
void SetCallTime(QString &Out, const QString &Date, const QString &Time) {
    if (Date.size() == 10 && Time.size() == 5) {
        const char16_t t[14] = {Date[6].unicode(),
                                Date[7].unicode(),
                                Date[8].unicode(),
                                Date[9].unicode(),
                                Date[3].unicode(),
                                Date[4].unicode(),
                                Date[0].unicode(),
                                Date[1].unicode(),
                                Time[0].unicode(),
                                Time[1].unicode(),
                                Time[3].unicode(),
                                Time[4].unicode(),
                                u'0',
                                u'0'};
        bool digits = true;
        for (const char16_t c : t)
            digits = digits && c >= u'0' && c <= u'9';
        if (digits) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = ParseCallDateTime(Date + QLatin1Char(' ') + Time);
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
        TCallRec &rec = CallRec();
        // The fields of the types the layout holds are read in place, the others as texts.
        const auto is = [&](int field, DbfTable::TDbfFieldType type) {
            return FieldType(t, field) == type;
        };
        bool character[15] = {};
        for (const int field : {1, 3, 5, 6, 7, 10, 11})
            character[field] = is(field, DbfTable::dftCharacter);
        const bool date = is(9, DbfTable::dftDate);
        const bool cost = is(14, DbfTable::dftNumeric) || is(14, DbfTable::dftFloat);
        const auto text = [&](int field, bool dos, QString &out) {
            if (character[field])
                CharacterInto(t, r, field, dos, out);
            else
                out = dos ? CyrillicField(t, r, field) : PlainField(t, r, field);
        };
        QString phone, dateText, time, duration, costText;
        for (r = 1; r <= count; ++r) {
            if (!IsProcessing())
                break;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::Service, &TCallRec::ServicePrep,
                         &TCallRec::local_MG_roum>();
            // Every field is read in order, the unused ones too, so that a table that lacks
            // one or holds a bad value fails here (their text would change nothing).
            text(1, true, rec.ZonePC);
            ReadUnused(t, r, 2);
            text(3, false, phone);
            ReadUnused(t, r, 4);
            text(5, true, rec.Service);
            text(6, true, rec.Abonent);
            ReadUnused(t, r, 7);
            if (character[7])
                CharacterInto(t, r, 7, true, rec.ZoneVTK);
            else
                rec.ZoneVTK = FromDos(CommonMethods::Trim(t.ReadCharacter(r, 7)));
            ReadUnused(t, r, 8);
            if (date)
                DateInto(t, r, 9, dateText);
            else
                dateText = PlainField(t, r, 9);
            text(10, false, time);
            text(11, false, duration);
            ReadUnused(t, r, 12);
            ReadUnused(t, r, 13);
            Rtl::Currency amount;
            const bool plainCost = cost && PlainMoney(t.FieldView(r, 14), amount);
            if (!plainCost)
                costText = PlainField(t, r, 14);

            SetText(rec.PhoneNum, QStringView(phone).right(10));
            SetCallTime(rec.CallDateTime, dateText, time);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, CC::DIR_OUT);
            SetText(rec.ServicePrep, ServiceToServicePrep(rec.Service));
            rec.Duration = ParseDuration(duration);
            rec.Cost = plainCost ? amount : CommonMethods::MyStrToFloat(costText);
            SetText(rec.local_MG_roum, ServiceToZone(rec.Service));
            LoadCallBack(&rec, RecordPercent(r, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(r), e);
    }
}

} // namespace Korimo::Loaders::Other::Orange_DBF
