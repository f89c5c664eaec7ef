#include "reports/svodreportmodel.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
#include "storage/svodphonelists.h"
#include "storage/tbase.h"

#include <map>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::CalcPhoneSvod::TSvodBuildParams;
using Classes::Common::CommonMethods;
using Classes::Common::TSettings;

namespace {

using Classes::CalcPhoneSvod::TSvodRowSource;

// The rows of a build passed on as they are; the stored cost of each row the build leaves is
// added to its day (the first eight characters of CallDateTime) on the way. The date and cost
// the build read of a row are kept, so a row is not read twice.
class TDayCostRows : public TSvodRowSource {
public:
    TDayCostRows(TSvodRowSource &Rows, std::map<QString, Rtl::Currency> &Days)
        : FRows(Rows), FDays(Days), FDate(Rows.ColumnIndex(QStringLiteral("CallDateTime"), false)),
          FCost(Rows.ColumnIndex(QStringLiteral("Cost"), false)) {}
    bool Eof() const override { return FRows.Eof(); }
    void Next() override {
        if (!FRows.Eof())
            Add();
        FHaveDate = FHaveCost = false;
        FRows.Next();
    }
    int ColumnIndex(const QString &Name, bool Required) const override {
        return FRows.ColumnIndex(Name, Required);
    }
    QString Text(int Column) const override {
        if (Column != FDate || Column < 0)
            return FRows.Text(Column);
        if (!FHaveDate) {
            FDateText = FRows.Text(Column);
            FHaveDate = true;
        }
        return FDateText;
    }
    bool IsText(int Column, const QString &Value) const override {
        return FRows.IsText(Column, Value);
    }
    int Integer(int Column) const override { return FRows.Integer(Column); }
    Rtl::Currency Money(int Column) const override {
        if (Column != FCost || Column < 0)
            return FRows.Money(Column);
        if (!FHaveCost) {
            FCostValue = FRows.Money(Column);
            FHaveCost = true;
        }
        return FCostValue;
    }
    int RowNo() const override { return FRows.RowNo(); }
    int RowCount() const override { return FRows.RowCount(); }
    bool Usable() const { return FDate >= 0 && FCost >= 0; }

private:
    void Add() {
        if (!Usable())
            return;
        const QString date = Text(FDate);
        const QStringView day = QStringView(date).left(8);
        if (!FLast || day != FLastDay) {
            FLastDay = day.toString();
            FLast = &FDays[FLastDay];
        }
        *FLast += Money(FCost);
    }

    TSvodRowSource &FRows;
    std::map<QString, Rtl::Currency> &FDays;
    int FDate, FCost;
    QString FLastDay;
    Rtl::Currency *FLast = nullptr;
    mutable QString FDateText;
    mutable Rtl::Currency FCostValue;
    mutable bool FHaveDate = false, FHaveCost = false;
};

} // namespace

TSvodReport::TSvodReport(DataModules::DatBaseConnections::TfrmDM *DM, Classes::TBase *Base,
                         const TSettings *Settings)
    : FDM(DM), FBase(Base), FSettings(Settings) {}

const TSettings &TSvodReport::Settings() const {
    return FSettings ? *FSettings : TSettings::Current();
}

void TSvodReport::Begin(const QString &DateBegin, const QString &DateEnd,
                        TSvodStringList Departments, TSvodStringList ByPhones,
                        TSvodStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    FStopped = false;
    FDateBegin = DateBegin;
    FDateEnd = DateEnd;
    FDepartments = std::move(Departments);
    FByPhones = std::move(ByPhones);
    FByServTypes = std::move(ByServTypes);
    FAddNDS = AddNDS;
    FBaseCallsCount = BaseCallsCount;
    FCreating = true;
}

void TSvodReport::End() {
    FCreating = false;
    FStopped = true;
    FCreateReportDateTime = Clock ? Clock() : QDateTime::currentDateTime();
}

void TSvodReport::Clear() {
    FPhoneSvods.Clear();
    FDepSvods.Clear();
    FDayCosts.clear();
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
    return FAddNDS ? Rtl::Currency::FromRaw(11800) : Rtl::Currency(1);
}

QString TSvodReport::NdsCaption() const {
    return FAddNDS ? QStringLiteral("С добавлением НДС (18%)")
                   : QStringLiteral("Без добавления НДС");
}

QString TSvodReport::PhoneToSvodID(const QString &Phone) {
    if (Phone.isEmpty())
        return Classes::CalcPhoneSvod::EmptySvodId();
    return CommonMethods::SpravPhoneNumToSQLPhoneNum(Phone).right(10);
}

QString TSvodReport::GetPhoneNumAsInReestr(const QString &Phone) const {
    if (!FReestrOpen)
        return Phone;
    const auto hit = FReestrNumbers.constFind(Phone.right(Korimo::CompareDigits));
    return hit == FReestrNumbers.constEnd() ? Phone : *hit;
}

QStringList TSvodReport::ChoosePhones() const {
    if (FByPhones && !FByPhones->isEmpty())
        return *FByPhones;
    QStringList phones;
    if (FDepartments && !FDepartments->isEmpty()) {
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
    using namespace Classes::CalcPhoneSvod;
    // The directory rows are read once; the calls of the period come as one stream ordered by
    // phone, so every phone is one run of it.
    Platform::TADOQuery reestr(FDM->ADOConnectionReestr);
    OpenSvodReestr(reestr, Korimo::CompareDigits);
    FReestrNumbers.clear();
    for (; !reestr.Eof(); reestr.Next()) {
        const QString key = reestr.Fields(0).AsString();
        if (!FReestrNumbers.contains(key))
            FReestrNumbers.insert(key, reestr.FieldByName(QStringLiteral("Phonenum")).AsString());
    }
    reestr.First();
    FReestrOpen = true;
    struct TReestrClose {
        TSvodReport *R;
        ~TReestrClose() {
            R->FReestrOpen = false;
            R->FReestrNumbers.clear();
        }
    } reestrClose{this};

    const int n = int(Phones.size());
    QHash<QString, int> rowOf;
    for (int i = 0; i < n; ++i) {
        const QString id = PhoneToSvodID(Phones[i] == EmptySvodId() ? QString() : Phones[i]);
        if (!rowOf.contains(id))
            rowOf.insert(id, i);
    }
    int done = 0;
    const auto onPhone = [&](const TPhoneSvod &svod) {
        auto &s = const_cast<TPhoneSvod &>(svod);
        s.SetPhoneNumAsInReestr(GetPhoneNumAsInReestr(s.PhoneNum));
        const int row = rowOf.value(s.SvodID(), -1);
        ++done;
        const bool go = OnPhone ? OnPhone(s, row, done) : true;
        return go && !FStopped;
    };
    FDayCosts.clear();
    FDayCostsBuilt = false;
    {
        auto rows = OpenSvodRows(FDM->ADOConnectionDetail, *FBase, FDateBegin, FDateEnd);
        std::map<QString, Rtl::Currency> days;
        TDayCostRows dayRows(*rows, days);
        BuildPhoneSvods(
            FPhoneSvods, reestr, dayRows, Params, &TSvodReport::PhoneToSvodID, onPhone,
            [&](const QString &id) { return rowOf.contains(id); }, Phones);
        // Only a build that read every row of the period has every day.
        if (dayRows.Usable() && dayRows.Eof() && !FStopped) {
            for (const auto &[day, cost] : days)
                FDayCosts.append({day, cost});
            FDayCostsBuilt = true;
        }
    }
    reestr.Close();
}

} // namespace Korimo::Forms::SvodReport
