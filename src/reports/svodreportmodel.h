#pragma once

// The state of one summary report without widgets: the chosen departments, phones and service
// types over a period, the summary per phone and the total, the department summaries, and
// the build state (running, stopped, when it ended). The summary report window shows it; tests
// drive it directly.

#include "analysis/phonesvodcollection.h"
#include "analysis/svodbuild.h"
#include "analysis/svoddaycosts.h"
#include "analysis/svodreestr.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::Common {
class TSettings;
}

namespace Korimo::DataModules::DatBaseConnections {
class TfrmDM;
}

namespace Korimo::Forms::SvodReport {

using TSvodStringList = std::shared_ptr<QStringList>;

class TSvodReport {
public:
    // Settings: the window's settings, the run's when null.
    TSvodReport(DataModules::DatBaseConnections::TfrmDM *DM, Classes::TBase *Base,
                const Classes::Common::TSettings *Settings = nullptr);
    TSvodReport(const TSvodReport &) = delete;
    TSvodReport &operator=(const TSvodReport &) = delete;

    // A build starts: its period ("yyyymmdd", both empty for the whole loaded period), the
    // chosen departments, phones and service types (null or empty: none chosen), the VAT
    // choice and the number of calls of the loaded detail.
    void Begin(const QString &DateBegin, const QString &DateEnd, TSvodStringList Departments,
               TSvodStringList ByPhones, TSvodStringList ByServTypes, bool AddNDS,
               int BaseCallsCount);
    // The build has ended (also when it failed).
    void End();

    // The summary IDs of the report: the chosen phones, else the phones of the chosen
    // departments, else every phone of the chosen details.
    QStringList ChoosePhones() const;
    // Whether the build uses the operator's totals: never without such charges in the detail;
    // else the setting, and Ask (may be empty: the calculated totals) where it says to ask.
    bool DecideOperatorTotals(const std::function<bool()> &Ask) const;
    // Decides as DecideOperatorTotals for a build and keeps the choice.
    bool ChooseOperatorTotals(const std::function<bool()> &Ask);
    // Whether the last build chose the operator's totals.
    bool OperatorTotals() const { return FOperatorTotals; }
    // The build's parameters for the period, service types and VAT choice.
    Classes::CalcPhoneSvod::TSvodBuildParams BuildParams() const;

    // Called after each phone with its summary, its row among Phones (-1 for a phone that has
    // no row) and the count of phones done; false stops the build.
    using TOnPhone =
        std::function<bool(Classes::CalcPhoneSvod::TPhoneSvod &Svod, int Row, int Done)>;
    // One summary per phone of the period and the total (the last item): the directory read
    // once, the calls of the period as one stream ordered by phone.
    void Build(const QStringList &Phones, const Classes::CalcPhoneSvod::TSvodBuildParams &Params,
               const TOnPhone &OnPhone = {});
    // Hears the phones of the report once they are chosen, before the first phone is built.
    using TOnChosen = std::function<void(const QStringList &Phones)>;
    // Build over the phones ChoosePhones gives, which it returns. Every phone of the chosen
    // details is read beside the opening of the period's rows where the detail allows it.
    QStringList BuildChosen(const Classes::CalcPhoneSvod::TSvodBuildParams &Params,
                            const TOnChosen &OnChosen, const TOnPhone &OnPhone = {});

    // The summary ID of a number: cleaned of separators, its last 10 characters; "Empty ID"
    // for the empty number.
    static QString PhoneToSvodID(const QString &Phone);
    // The number as written in the directory while a build runs, else the number itself.
    QString GetPhoneNumAsInReestr(const QString &Phone) const;

    Classes::CalcPhoneSvod::TPhoneSvodCollection &PhoneSvods() { return FPhoneSvods; }
    const Classes::CalcPhoneSvod::TPhoneSvodCollection &PhoneSvods() const { return FPhoneSvods; }
    Classes::CalcPhoneSvod::TPhoneSvodCollection &DepSvods() { return FDepSvods; }
    // The total summary of the last build; null before one.
    const Classes::CalcPhoneSvod::TPhoneSvod *Total() const;
    void Clear();

    const QString &DateBegin() const { return FDateBegin; }
    const QString &DateEnd() const { return FDateEnd; }
    bool AddNDS() const { return FAddNDS; }
    Rtl::Currency NdsFactor() const;
    // "С добавлением НДС (18%)" or "Без добавления НДС".
    QString NdsCaption() const;
    int BaseCallsCount() const { return FBaseCallsCount; }
    // The calls a build over every phone of the whole loaded detail reads (its calls count);
    // 0 when a period, phones, departments or service types are chosen.
    int CallsToBuild() const;
    const TSvodStringList &Departments() const { return FDepartments; }
    const TSvodStringList &ByPhones() const { return FByPhones; }
    const TSvodStringList &ByServTypes() const { return FByServTypes; }

    bool Creating() const { return FCreating; }
    bool Stopped() const { return FStopped; }
    void Stop() { FStopped = true; }
    // The stop flag handed to the progress window.
    bool *StopFlag() { return &FStopped; }
    QDateTime CreateReportDateTime() const { return FCreateReportDateTime; }
    // The clock that stamps the end of a build; empty: the current time.
    std::function<QDateTime()> Clock;

    const Classes::Common::TSettings &Settings() const;
    // Whether the report has a database and a base to read (not so in some window tests).
    bool HasStore() const { return FDM && FBase; }

    // The stored cost of every day of the period over every phone, as SvodCostsByDays gives it:
    // summed on the way by the last build that read the whole period, else queried.
    QList<Classes::CalcPhoneSvod::TSvodDayCost> DayCosts() const;
    // Whether the last build gave the day costs (it read every row of the period).
    bool HasBuildDayCosts() const { return FDayCostsBuilt; }

private:
    // Whether the report is over every phone of the chosen details (none chosen by number
    // or department).
    bool ChoosesDetailPhones() const;
    // The build, given its phones once the period's rows are open.
    void Run(const std::function<QStringList()> &Phones,
             const Classes::CalcPhoneSvod::TSvodBuildParams &Params, const TOnPhone &OnPhone);

    DataModules::DatBaseConnections::TfrmDM *FDM;
    Classes::TBase *FBase;
    const Classes::Common::TSettings *FSettings;
    QString FDateBegin, FDateEnd;
    TSvodStringList FDepartments, FByPhones, FByServTypes;
    bool FAddNDS = false;
    bool FOperatorTotals = false;
    int FBaseCallsCount = 0;
    Classes::CalcPhoneSvod::TPhoneSvodCollection FPhoneSvods;
    Classes::CalcPhoneSvod::TPhoneSvodCollection FDepSvods;
    bool FStopped = true;
    bool FCreating = false;
    QDateTime FCreateReportDateTime;
    // Directory keys (last CompareDigits characters) to the numbers as written, while a build
    // runs.
    QHash<QString, QString> FReestrNumbers;
    // The registry of the build running, read once (else FReestrNumbers from the query).
    std::unique_ptr<Classes::CalcPhoneSvod::TSvodReestr> FReestr;
    bool FReestrOpen = false;
    QList<Classes::CalcPhoneSvod::TSvodDayCost> FDayCosts;
    bool FDayCostsBuilt = false;
};

} // namespace Korimo::Forms::SvodReport
