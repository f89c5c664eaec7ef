/*
 * Turns each record of a dBase table into one outgoing call and passes it to LoadCallBack, reusing
 * a single call record throughout. Call time, duration and cost have two paths: a quick one over
 * the raw field bytes, for columns of the expected type with plain content, and a text one for
 * whatever the quick one refuses. A change to one path must be matched in the other, since a value
 * has to give the same result on both. An exception ends the load and is shown with the number of
 * the record being read.
 */
#include "readers/other/sovintel_dbf.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/dbf/dbftable.h"
#include "readers/other/dbfloading.h"

#include <charconv>
#include <cmath>

namespace Korimo::Loaders::Other::Sovintel_DBF {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
using namespace DbfLoading;

namespace {

// "dd.mm.yyyy" and "hhnnss" as yyyymmddhhnnss.
QString ParseCallDateTime(const QString &Date, const QString &Time) {
    // A lambda, so that the text for the message is built only when a check fails.
    const auto joined = [&] { return Rtl::OutsideText(Date + QLatin1Char(' ') + Time); };
    // Ten characters of date, a blank and six of time make 17; only the sum is checked here.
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
    // The number itself is not used: the conversion only proves that the joined text is numeric.
    // "05.03.2014" and "142530" give "20140305142530".
    if (!Rtl::TryStrToInt64(result, n))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"), {joined()},
                                     {QStringLiteral("{A4C27E91-6B3D-4F58-8E0A-D19B53C7F26E}")});
    return result;
}

// Minutes as a decimal number, in whole seconds.
quint32 ParseDuration(const QString &Minutes) {
    const double seconds = Rtl::StrToFloat(Minutes) * 60;
    // Written as a negation so that NaN, for which every comparison is false, is refused too. The
    // bound is 2^63, beyond which the cast to qint64 below would be undefined.
    if (!(std::fabs(seconds) < 9223372036854775808.0))
        throw Rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // The fraction of a second is dropped, not rounded: 1.51 minutes are 90.6 seconds and give 90.
    return DurationInRange(qint64(std::trunc(seconds)), Minutes,
                           QStringLiteral("{9FCAA76B-CD66-4AD9-BC64-6E047315D06F}"));
}

// The call time of a record whose date (field 1) holds eight digits of a day of the calendar
// and whose time (field 7) six digits, into Out: what ParseCallDateTime gives for their texts.
// False for any other record.
bool CallTimeInto(DbfTable::TDbfTable &Table, qint64 RecordNumber, QString &Out) {
    const QByteArrayView day = Table.FieldView(RecordNumber, 1);
    const QByteArrayView time = Table.FieldView(RecordNumber, 7);
    // The time as its trimmed text.
    qsizetype from = 0, to = time.size();
    // The cast to uchar keeps bytes from 0x80 up from turning negative where char is signed and
    // being trimmed as blanks.
    while (from < to && uchar(time[from]) <= 0x20)
        ++from;
    while (to > from && uchar(time[to - 1]) <= 0x20)
        --to;
    if (day.size() != 8 || to - from != 6)
        return false;
    char16_t t[14];
    for (qsizetype k = 0; k < 8; ++k)
        t[k] = char16_t(uchar(day[k]));
    for (qsizetype k = 0; k < 6; ++k)
        t[8 + k] = char16_t(uchar(time[from + k]));
    // Must come before number() is used, which subtracts '0' without checking its characters.
    for (const char16_t c : t)
        if (c < u'0' || c > u'9')
            return false;
    const auto number = [&](qsizetype at, qsizetype n) {
        int v = 0;
        for (qsizetype k = at; k < at + n; ++k)
            v = v * 10 + (t[k] - u'0');
        return v;
    };
    Rtl::TDateTime value = 0;
    // Eight digits need not be a day: 20140230 stops here and goes to the text path. Out has not
    // been touched yet, and the encoded value is discarded.
    if (!Rtl::TryEncodeDate(number(0, 4), number(4, 2), number(6, 2), value))
        return false;
    SetText(Out, QStringView(t, 14));
    return true;
}

// Plain minutes (PlainAmount) in whole seconds, as ParseDuration reads their text; false when
// they have more than 15 digits or the seconds leave the duration's range.
bool DurationOf(QByteArrayView Digits, quint32 &Seconds) {
    if (Digits.size() > 16)
        return false;
    double minutes = 0;
    const auto res = std::from_chars(Digits.data(), Digits.data() + Digits.size(), minutes);
    // The whole view has to be consumed; otherwise a number followed by other characters would
    // pass with its leading part only.
    if (res.ec != std::errc() || res.ptr != Digits.data() + Digits.size())
        return false;
    const double seconds = std::trunc(minutes * 60);
    // Tested before the cast, because converting a double outside the range of quint32 is
    // undefined. The upper bound is 2^32 - 1.
    if (!(seconds >= 0 && seconds <= 4294967295.0))
        return false;
    Seconds = quint32(seconds);
    return true;
}

QString ServiceToServicePrep(const QString &) {
    return CC::SP_CALL;
}

// Long distance unless the number dialled starts with 7 or has fewer than two characters.
QString ServiceToZone(const QString &Abonent) {
    // The length is tested first, so at(0) is not evaluated for an empty number.
    return Abonent.size() >= 2 && Abonent.at(0) != QLatin1Char('7') ? CC::ZONE_MG : CC::ZONE_LOCAL;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Совинтел"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.dbf"),
                  QStringLiteral("*.DBF;*.XLS|*.DBF;*.XLS|*.DBF|*.DBF|*.XLS|*.XLS|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Declared outside the try so that the handler can still read it; it stays 1 if opening the
    // table fails.
    qint64 r = 1;
    try {
        const std::unique_ptr<DbfTable::TDbfTable> table = OpenTable(FileName, DbfTable::dcpComma);
        DbfTable::TDbfTable &t = *table;
        const qint64 count = t.RecordsCount();
        TCallRec &rec = CallRec();
        // The fields of the types the layout holds are read in place, the others as texts.
        const auto is = [&](int field, DbfTable::TDbfFieldType type) {
            return FieldType(t, field) == type;
        };
        // Indexed directly by field number, so it needs 14 places for field 13; the fields not
        // listed below stay false. Column types are looked up once here, not for each record.
        bool character[14] = {};
        for (const int field : {3, 4, 6, 7, 10, 13})
            character[field] = is(field, DbfTable::dftCharacter);
        const bool date = is(1, DbfTable::dftDate);
        const bool minutes = is(8, DbfTable::dftNumeric) || is(8, DbfTable::dftFloat);
        const bool cost = is(5, DbfTable::dftNumeric) || is(5, DbfTable::dftFloat);
        // Captures r by reference and therefore reads whichever record the loop is at.
        const auto text = [&](int field, bool dos, QString &out) {
            if (character[field])
                CharacterInto(t, r, field, dos, out);
            else
                out = dos ? CyrillicField(t, r, field) : PlainField(t, r, field);
        };
        QString country;
        for (r = 1; r <= count; ++r) {
            if (!IsProcessing())
                break;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            text(3, false, rec.PhoneNum);
            if (rec.PhoneNum.size() > 10)
                rec.PhoneNum.truncate(10);
            // Both column types must fit before the raw bytes are tried. If they do not, or
            // CallTimeInto refuses the content, the text path builds the time or throws.
            if (!(date && character[7] && CallTimeInto(t, r, rec.CallDateTime)))
                rec.CallDateTime = ParseCallDateTime(PlainField(t, r, 1), PlainField(t, r, 7));
            text(4, false, rec.Abonent);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, CC::DIR_OUT);
            text(6, true, rec.ZonePC);
            text(10, true, rec.ZoneVTK);
            // Field 13 refines this one zone and is read for such records only: "RUSSIA" with
            // "495" becomes "RUSSIA-495".
            if (rec.ZoneVTK == QLatin1String("RUSSIA")) {
                text(13, false, country);
                rec.ZoneVTK += QLatin1Char('-') + country;
            }
            SetText(rec.ServicePrep, ServiceToServicePrep(rec.Service));
            QByteArrayView digits;
            qsizetype whole = 0;
            // DurationOf sets the duration only when it succeeds, so the text path below starts
            // from an unset value and reports bad content itself.
            if (!(minutes && PlainAmount(t.FieldView(r, 8), digits, whole) &&
                  DurationOf(digits, rec.Duration)))
                rec.Duration = ParseDuration(PlainField(t, r, 8));
            if (!(cost && PlainMoney(t.FieldView(r, 5), rec.Cost)))
                rec.Cost = CommonMethods::MyStrToFloat(PlainField(t, r, 5));
            // Needs Abonent, which is filled from field 4 above.
            SetText(rec.local_MG_roum, ServiceToZone(rec.Abonent));
            if (rec.ZonePC == rec.PhoneNum)
                rec.ZonePC.clear();
            LoadCallBack(&rec, RecordPercent(r, count));
        }
    } catch (const std::exception &e) {
        // The handler is outside the loop, so one bad record stops the reading; calls already
        // passed to LoadCallBack are not taken back.
        ShowLoadError(FileName, int(r), e);
    }
}

} // namespace Korimo::Loaders::Other::Sovintel_DBF
