/*
 * Turns a CSV of monthly charges into call records: a line gives one record for each listed charge
 * that is not zero, then one for the line's total. Both public loads end in Load, with or without
 * lines the caller has already opened. Load refills a single record and hands it to LoadCallBack
 * again and again, so the receiver gets the same object each time. The first data line settles
 * where the total stands for the whole file.
 */
#include "readers/beeline/csv_abonplata.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "readers/beeline/rowrules.h"
#include "readers/plainfields.h"

#include <array>
#include <optional>

namespace Korimo::Loaders::BeeLine::CSV::AbonPlata {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

struct Charge {
    // Zero-based index in the split line; it must stay below 27, where the total stands in the
    // shorter layout.
    int Field;
    const QString &ServicePrep;
    QString Service;
};

// A line's records go out in the order of these rows. Field 24 has no row, so its value is not
// sent.
const Charge Charges[] = {
    {19, CC::SP_ABON_PLATA, QStringLiteral("Абонентская плата по тарифному плану")},
    {20, CC::SP_OTHER_PLATA, QStringLiteral("Абонентская плата за доп. услуги")},
    {21, CC::SP_OTHER_PLATA, QStringLiteral("Скидки")},
    {22, CC::SP_OTHER_PLATA, QStringLiteral("Разовые начисления (Операции)")},
    {23, CC::SP_OTHER_PLATA, QStringLiteral("Пени")},
    {25, CC::SP_OTHER_PLATA, QStringLiteral("Перенесенные начисления по абон. плате и звонкам")},
    {26, CC::SP_OTHER_PLATA, QStringLiteral("Перенесенные значения за операции")},
};

const QString LineTotal = QStringLiteral("Всего по строке");

// Plain money, with a leading "-" or without, read in place; any other text as the money
// reader takes it, 0 when it cannot.
Rtl::Currency Amount(QStringView field) {
    Rtl::Currency value;
    if (PlainFields::Money(field, value))
        return value;
    if (field.startsWith(u'-') && PlainFields::Money(field.sliced(1), value))
        return -value;
    return CommonMethods::MyStrToCurrDef(field.toString(), Rtl::Currency());
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: CSV (абон.плата)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Load(FileName, nullptr);
}

void TLoader::LoadLines(const QString &FileName, RowRules::TFileLines &Lines) {
    Load(FileName, &Lines);
}

void TLoader::Load(const QString &FileName, RowRules::TFileLines *Opened) {
    RowRules::SetSeparators();
    // Declared outside the try so that the handler can tell which line failed.
    qsizetype i = 0;
    try {
        std::optional<RowRules::TFileLines> opened;
        RowRules::TFileLines &lines = RowRules::OpenLines(FileName, Opened, opened);
        const qsizetype count = lines.Count();
        QString line;
        lines.Next(line); // the header
        // A line's charges are one record refilled: the number set once per line, then the
        // service and amount of each charge.
        TCallRec &rec = CallRec();
        int totalField = -1;
        // The fields of a line; each split sets all of them.
        std::array<QStringView, 29> f;
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            const qsizetype fields = RowRules::SplitFieldViews(line, f.data(), 29);
            if (fields != 28 && fields != 29)
                throw TxException(
                    QStringLiteral("Каждая строка вызова должна содержать 28 или 29 полей!"),
                    {QStringLiteral("{E957D327-9B52-4B23-8A3A-33F6122F9CC6}")});
            // Set once, before any line is skipped: 28 fields put the total at index 27, 29 fields
            // at 28. After a first line of 28, a later line of 29 is still read at 27.
            if (totalField < 0)
                totalField = fields == 28 ? 27 : 28;
            // A line of 28 fields after a first line of 29 has no total column.
            if (totalField >= fields)
                throw TxException::CreateFmt(
                    QStringLiteral("В строке %d полей, а в первой строке %d: нет поля итога"),
                    {int(fields), totalField + 1},
                    {QStringLiteral("{FD235529-12D5-4073-8BE0-05C1AD5FA7F4}")});
            if (f[0] == QLatin1String("00000000000") || f[0] == QLatin1String("-"))
                continue;
            // A charge without a number is no charge; one on the last line ends the file.
            if (f[0].isEmpty()) {
                if (i == count - 1)
                    break;
                continue;
            }
            // The three texts kept here are set again before the record is sent; one kept but not
            // set would carry over from the line before.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::ServicePrep, &TCallRec::Service>();
            SetText(rec.PhoneNum, f[0]);
            const int percent = int(i * 100 / count);
            const auto charge = [&](const QString &servicePrep, const QString &service,
                                    Rtl::Currency amount) {
                SetText(rec.ServicePrep, servicePrep);
                SetText(rec.Service, service);
                rec.Cost = amount;
                LoadCallBack(&rec, percent);
            };
            // An unreadable amount counts as zero and sends nothing, while a negative one is sent.
            // Charges of 300 and -50 with a total of 250 make three records.
            for (const Charge &c : Charges) {
                const Rtl::Currency amount = Amount(f[c.Field]);
                if (amount != Rtl::Currency())
                    charge(c.ServicePrep, c.Service, amount);
            }
            // Sent even when it is zero, so a line that is not skipped gives at least one record.
            charge(CC::SP_TOTAL_PLATA, LineTotal, Amount(f[totalField]));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::BeeLine::CSV::AbonPlata
