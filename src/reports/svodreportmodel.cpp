/*
 * Holds the choices of one summary report and builds its summaries from them, one per phone with
 * the total last. Begin takes the choices and clears the stop flag, Build or BuildChosen does the
 * work through Run, and End stamps the time. Run opens the directory and the period's rows, then
 * lets BuildPhoneSvods call back after each phone. FStopped is shared with whoever holds StopFlag
 * and is checked in that callback. The directory data exist only while Run is active; the day
 * costs survive it until the next build or Clear.
 */
#include "reports/svodreportmodel.h"

#include <algorithm>

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "platform/db/query.h"
#include "reports/vat.h"
#include "storage/datbaseconnections.h"
#include "storage/svodphonelists.h"
#include "storage/tbase.h"

#include <optional>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::CalcPhoneSvod::TSvodBuildParams;
using Classes::Common::CommonMethods;
using Classes::Common::TSettings;

TSvodReport::TSvodReport(DataModules::DatBaseConnections::TfrmDM *DM, Classes::TBase *Base,
                         const TSettings *Settings)
    : FDM(DM), FBase(Base), FSettings(Settings) {}

const TSettings &TSvodReport::Settings() const {
    return FSettings ? *FSettings : TSettings::Current();
}

void TSvodReport::Begin(const QString &DateBegin, const QString &DateEnd,
                        TSvodStringList Departments, TSvodStringList ByPhones,
                        TSvodStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    // The flag starts out true and End sets it again, so a build without Begin would halt at its
    // first phone.
    FStopped = false;
    FDateBegin = DateBegin;
    FDateEnd = DateEnd;
    // The lists are shared with the caller, not copied, so changing one during a build changes the
    // choice too.
    FDepartments = std::move(Departments);
    FByPhones = std::move(ByPhones);
    FByServTypes = std::move(ByServTypes);
    FAddNDS = AddNDS;
    FBaseCallsCount = BaseCallsCount;
    FCreating = true;
}

void TSvodReport::End() {
    FCreating = false;
    // Set after a complete build as well, so Stopped cannot tell afterwards whether the build was
    // cut short.
    FStopped = true;
    FCreateReportDateTime = Clock ? Clock() : QDateTime::currentDateTime();
}

void TSvodReport::Clear() {
    FPhoneSvods.Clear();
    FDepSvods.Clear();
    FDayCosts.clear();
    // With the flag down, DayCosts queries the database again instead of returning the emptied
    // list.
    FDayCostsBuilt = false;
}

QList<Classes::CalcPhoneSvod::TSvodDayCost> TSvodReport::DayCosts() const {
    if (FDayCostsBuilt)
        return FDayCosts;
    if (!FDM || !FBase)
        return {};
    return Classes::CalcPhoneSvod::SvodCostsByDays(FDM->ADOConnectionDetail, *FBase, FDateBegin,
                                                   FDateEnd);
}

const TPhoneSvod *TSvodReport::Total() const {
    return FPhoneSvods.Count() > 0 ? FPhoneSvods.Items(FPhoneSvods.Count() - 1) : nullptr;
}

Rtl::Currency TSvodReport::NdsFactor() const {
    return FAddNDS ? Korimo::Reports::VatFactor() : Rtl::Currency(1);
}

QString TSvodReport::NdsCaption() const {
    return FAddNDS ? QStringLiteral("С добавлением НДС (18%)")
                   : QStringLiteral("Без добавления НДС");
}

QString TSvodReport::PhoneToSvodID(const QString &Phone) {
    if (Phone.isEmpty())
        return Classes::CalcPhoneSvod::EmptySvodId();
    // An 11-digit 79160000000 becomes 9160000000, so numbers that differ only in their leading
    // digit share one ID; shorter numbers stay whole.
    return CommonMethods::SpravPhoneNumToSQLPhoneNum(Phone).right(10);
}

QString TSvodReport::GetPhoneNumAsInReestr(const QString &Phone) const {
    if (!FReestrOpen)
        return Phone;
    if (FReestr) {
        // Both lookups match on the last CompareDigits characters, and a number the directory
        // lacks comes back unchanged.
        const int row = FReestr->Find(Phone.right(Korimo::CompareDigits));
        return row < 0 ? Phone : FReestr->Text(row, Classes::CalcPhoneSvod::TSvodReestr::PhoneNum);
    }
    const auto hit = FReestrNumbers.constFind(Phone.right(Korimo::CompareDigits));
    return hit == FReestrNumbers.constEnd() ? Phone : *hit;
}

bool TSvodReport::ChoosesDetailPhones() const {
    return (!FByPhones || FByPhones->isEmpty()) && (!FDepartments || FDepartments->isEmpty());
}

int TSvodReport::CallsToBuild() const {
    // One missing bound is enough to count as the whole period.
    const bool wholePeriod = FDateBegin.isEmpty() || FDateEnd.isEmpty();
    const bool allServices = !FByServTypes || FByServTypes->isEmpty();
    return ChoosesDetailPhones() && wholePeriod && allServices ? std::max(FBaseCallsCount, 0) : 0;
}

QStringList TSvodReport::ChoosePhones() const {
    // Phones win over departments. They are returned as given; Run turns them into IDs when it
    // matches them to rows.
    if (FByPhones && !FByPhones->isEmpty())
        return *FByPhones;
    QStringList phones;
    if (!ChoosesDetailPhones()) {
        for (const QString &p :
             Storage::SvodDepartmentPhones(FDM->ADOConnectionReestr, *FDepartments))
            phones << PhoneToSvodID(p);
        return phones;
    }
    for (const QString &p : Storage::SvodDetailPhones(FDM->ADOConnectionDetail, *FBase))
        phones << PhoneToSvodID(p);
    return phones;
}

bool TSvodReport::DecideOperatorTotals(const std::function<bool()> &Ask) const {
    // Checked before the setting so that Ask is not called when there is nothing to choose
    // between.
    if (!Storage::SvodHasOperatorTotals(FDM->ADOConnectionDetail, *FBase))
        return false;
    switch (Settings().WhatCostUseWithLimits) {
    case Classes::Common::TWhatCostUseWithLimits::UseOperCost:
        return true;
    case Classes::Common::TWhatCostUseWithLimits::UseCalcCost:
        return false;
    case Classes::Common::TWhatCostUseWithLimits::Ask:
        break;
    }
    return Ask ? Ask() : false;
}

bool TSvodReport::ChooseOperatorTotals(const std::function<bool()> &Ask) {
    FOperatorTotals = DecideOperatorTotals(Ask);
    return FOperatorTotals;
}

TSvodBuildParams TSvodReport::BuildParams() const {
    TSvodBuildParams params;
    params.DateBegin = FDateBegin;
    params.DateEnd = FDateEnd;
    params.ServTypes = FByServTypes ? *FByServTypes : QStringList();
    params.NDS_FACTOR = NdsFactor();
    return params;
}

void TSvodReport::Build(const QStringList &Phones, const TSvodBuildParams &Params,
                        const TOnPhone &OnPhone) {
    Run([&] { return Phones; }, Params, OnPhone);
}

QStringList TSvodReport::BuildChosen(const TSvodBuildParams &Params, const TOnChosen &OnChosen,
                                     const TOnPhone &OnPhone) {
    // The detail's own phones: a pass over all its rows, read beside the sorting of the
    // period's rows where it can be; else chosen first, as on a server the rows being read
    // would be fetched into memory by a statement run meanwhile.
    std::optional<Storage::TSvodDetailPhonesRead> beside;
    if (ChoosesDetailPhones())
        beside.emplace(FDM->ADOConnectionDetail, *FBase);
    const bool later = beside && beside->Beside();
    // When read beside, the list stays empty until Run calls the function below; that fills it
    // through the reference, so the return at the end sees the phones.
    QStringList phones = later ? QStringList() : ChoosePhones();
    Run(
        [&] {
            if (later)
                for (const QString &p : beside->Take())
                    phones << PhoneToSvodID(p);
            if (OnChosen)
                OnChosen(phones);
            return phones;
        },
        Params, OnPhone);
    return phones;
}

void TSvodReport::Run(const std::function<QStringList()> &PhonesOf, const TSvodBuildParams &Params,
                      const TOnPhone &OnPhone) {
    using namespace Classes::CalcPhoneSvod;
    // The directory rows are read once; the calls of the period come as one stream ordered by
    // phone, so every phone is one run of it.
    // Read into a table through a forward cursor; a registry that cannot be read so is left to
    // the query.
    Platform::TADOQuery reestr(FDM->ADOConnectionReestr);
    FReestr = TSvodReestr::Read(FDM->ADOConnectionReestr, Korimo::CompareDigits);
    FReestrNumbers.clear();
    if (FReestr) {
        // The number as written is read of every row at once, as from the query below.
        if (FReestr->Count() > 0)
            FReestr->Text(0, TSvodReestr::PhoneNum);
    } else {
        OpenSvodReestr(reestr, Korimo::CompareDigits);
        for (; !reestr.Eof(); reestr.Next()) {
            const QString key = reestr.Fields(0).AsString();
            // Of several directory rows with the same key the first one counts.
            if (!FReestrNumbers.contains(key))
                FReestrNumbers.insert(key,
                                      reestr.FieldByName(QStringLiteral("Phonenum")).AsString());
        }
        // BuildPhoneSvods gets this same query, so it is put back at its first row.
        reestr.First();
    }
    FReestrOpen = true;
    // Runs on every way out, exceptions included, so that GetPhoneNumAsInReestr never looks into a
    // directory left from an ended build.
    struct TReestrClose {
        TSvodReport *R;
        ~TReestrClose() {
            R->FReestrOpen = false;
            R->FReestrNumbers.clear();
            R->FReestr.reset();
        }
    } reestrClose{this};

    QStringList phones;
    QHash<QString, int> rowOf;
    int done = 0;
    const auto onPhone = [&](const TPhoneSvod &svod) {
        auto &s = const_cast<TPhoneSvod &>(svod);
        s.SetPhoneNumAsInReestr(GetPhoneNumAsInReestr(s.PhoneNum));
        // A phone outside the list gets row -1 but still counts in done.
        const int row = rowOf.value(s.SvodID(), -1);
        ++done;
        const bool go = OnPhone ? OnPhone(s, row, done) : true;
        return go && !FStopped;
    };
    FDayCosts.clear();
    FDayCostsBuilt = false;
    {
        // The stored cost of each row the build reads is added to its day on the way.
        TSvodDaySums days;
        // The rows add to days while they are read, so days has to be declared first and destroyed
        // last.
        auto rows = OpenSvodRows(FDM->ADOConnectionDetail, *FBase, FDateBegin, FDateEnd, &days);
        // The phones are chosen once the rows are open (their sorting is done by then).
        phones = PhonesOf();
        for (int i = 0, n = int(phones.size()); i < n; ++i) {
            // The ID of the empty number is turned back into an empty string, as PhoneToSvodID
            // would otherwise clean and cut it like a number.
            const QString id = PhoneToSvodID(phones[i] == EmptySvodId() ? QString() : phones[i]);
            // Duplicates keep their first row: the same ID at 2 and 5 is reported for row 2 only.
            if (!rowOf.contains(id))
                rowOf.insert(id, i);
        }
        TSvodBuildParams params = Params;
        // The raw pointer stays good for the whole build, as FReestr is released only when Run is
        // left.
        params.Reestr = FReestr.get();
        BuildPhoneSvods(
            FPhoneSvods, reestr, *rows, params, &TSvodReport::PhoneToSvodID, onPhone,
            [&](const QString &id) { return rowOf.contains(id); }, phones);
        // Only a build that read every row of the period has every day.
        if (days.Usable && rows->Eof() && !FStopped) {
            for (const auto &[day, cost] : days.Days)
                FDayCosts.append({day, cost});
            FDayCostsBuilt = true;
        }
    }
    reestr.Close();
}

} // namespace Korimo::Forms::SvodReport
