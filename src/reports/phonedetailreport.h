#pragma once

// The state of one call-detail report without widgets: the phones, the period, the VAT factor,
// the bound statement over the chosen details, the main build with its thirteen group tables,
// the rows behind each call list, the keys of the checked group rows and the drill-down
// builds. The call-detail window shows it; tests drive it directly.

#include "analysis/phonedetailbuild.h"
#include "platform/grid/celldata.h"
#include "platform/rtl/currency.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::Common {
class IProgress;
}

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::DataModules::DatBaseConnections {
class TfrmDM;
}

namespace Korimo::Forms::PhoneDetail {

// The rows behind a call list in the full-list layout: the build and, by physical grid row,
// the listed record and the number column 0 shows once renumbered (empty: the record's own).
struct TPhoneDetailListRows {
    Classes::PhoneDetail::TPhoneDetailBuild *Build = nullptr;
    // Empty while the records lie on Listed consecutive physical rows from FirstPhys.
    std::vector<int> PhysToRow;
    int FirstPhys = 0;
    int Listed = 0;
    std::vector<int> Numbers;
    // By column: the largest value of the column's bars, zero for a column without them.
    std::vector<Rtl::Currency> BarMax;

    // The listed record of a physical row, -1 for none (the total row, a spacer).
    int RecordOf(int Phys) const {
        if (PhysToRow.empty())
            return Phys >= FirstPhys && Phys - FirstPhys < Listed ? Phys - FirstPhys : -1;
        return Phys >= 0 && Phys < int(PhysToRow.size()) ? PhysToRow[size_t(Phys)] : -1;
    }
    // The bar maxima of the columns 0..ColCount-1 over every listed record.
    void MeasureBars(int ColCount);
};

class TPhoneDetailReport {
public:
    using TBuild = Classes::PhoneDetail::TPhoneDetailBuild;
    static constexpr int DrillDownCount = 13;

    TPhoneDetailReport(DataModules::DatBaseConnections::TfrmDM *DM, Classes::TBase *Base);
    ~TPhoneDetailReport();
    TPhoneDetailReport(const TPhoneDetailReport &) = delete;
    TPhoneDetailReport &operator=(const TPhoneDetailReport &) = delete;

    // Takes the report's phones (none: all phones), title, period, VAT choice and summary.
    void Open(const QString &DetName, const QStringList &PhoneNums, const QString &DateBegin,
              const QString &DateEnd, bool AddNDS, Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod);
    // The phone of a report opened for one phone (ShowDetailByOnePhone).
    void SetOnePhoneNum(const QString &PhoneNum) { FOnePhoneNum = PhoneNum; }
    // The statement over the chosen details; throws without a base.
    void PrepareStatement();
    // The directory rows the builds classify with (PhoneNum10 first); again after a change.
    void OpenReestr();
    void ReopenReestr();

    // Runs Build over the report's calls (count, cursor, directory, summary, VAT, progress and
    // stop filled into In). Listed runs after it, also when it fails.
    void Run(TBuild &Build, TBuild::TInput In, Classes::Common::IProgress *Progress,
             const std::function<void()> &Listed = {});
    // The main build (full list and group tables).
    void RunMain(Classes::Common::IProgress *Progress, TBuild::TInput In = {},
                 const std::function<void()> &Listed = {});
    // The drill-down build of group Index over NeedRecords (Listed fills its list).
    void RunDrillDown(int Index, Classes::Common::IProgress *Progress,
                      const std::function<void()> &Listed = {});

    // The keys of checked rows the drill-down of group Index compares: a row's column 1 text
    // made into a key (the counterpart's last digits, yyyymmdd, the weekday number, the hour).
    static QString DrillDownKey(int Index, const QString &RowText);
    // The record filter of group Index over Keys.
    std::function<bool(const Platform::TForwardCursor &)>
    DrillDownFilter(int Index, const QStringList &Keys) const;

    const QStringList &PhoneNums() const { return FPhoneNums; }
    bool IsOnePhoneReport() const { return FPhoneNums.size() == 1; }
    const QString &OnePhoneNum() const { return FOnePhoneNum; }
    const QString &DetName() const { return FDetName; }
    const QString &DateBegin() const { return FDateBegin; }
    const QString &DateEnd() const { return FDateEnd; }
    bool AddNDS() const { return FAddNDS; }
    Rtl::Currency NdsFactor() const { return FNDS_FAKTOR; }
    // "С добавлением НДС (18%)" or "Без добавления НДС".
    QString NdsCaption() const;
    Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod() const { return FPhoneSvod; }
    // The bound statement of the open report.
    const QString &DetailSql() const { return FDetailSql; }
    const QString &CountSql() const { return FCountSql; }
    const QVariantList &DetailValues() const { return FDetailValues; }

    TBuild &Build() { return *FBuild; }
    const TBuild &Build() const { return *FBuild; }
    Classes::PhoneDetail::TPhoneDetailGroups &Groups() { return FBuild->Groups(); }
    TPhoneDetailListRows &MainRows() { return FMainRows; }
    const TPhoneDetailListRows &MainRows() const { return FMainRows; }
    TBuild &DrillDownBuild(int Index) { return *FDrills[size_t(Index)].Build; }
    TPhoneDetailListRows &DrillDownRows(int Index) { return FDrills[size_t(Index)].Rows; }
    const TPhoneDetailListRows &DrillDownRows(int Index) const {
        return FDrills[size_t(Index)].Rows;
    }
    // The keys of the checked rows of the last drill-down.
    QStringList &NeedRecords() { return FNeedRecords; }
    const QStringList &NeedRecords() const { return FNeedRecords; }

    // The stop flag of a build or export, handed to the progress window.
    bool &StopFlag() { return FStopCreateReport; }
    bool Stopped() const { return FStopCreateReport; }
    // When the last report build ended (the database-changed watch compares it).
    double CreateReportDateTime() const { return FCreateReportDateTime; }
    void MarkBuilt();

    // A directory change of one number in every build of the report: the full list and every
    // drill-down.
    void SetAbonentDirectory(const QString &PhoneNum10, char Letter, const QString &Alias);

    // The text of a full-list cell of a build's record Index (the one-phone list without
    // columns 3 and 4).
    static QString FullCellText(const TBuild &Build, int Col, int Index);
    // The typed value beside that text: the moment, durations and amounts as such, the
    // other columns text.
    static Platform::TCellData FullCellData(const TBuild &Build, int Col, int Index);
    // The value behind a bar of the full list (duration, billed seconds, cost and, for one
    // phone, the two shares), false for a cell without one.
    static bool BarValue(const TBuild &Build, int Col, int Index, Rtl::Currency &Value);
    // The bar length (0..100) of a listed record's column, -1 for a cell without a bar.
    static int BarPercent(const TPhoneDetailListRows &Rows, int Col, int Phys);

private:
    struct TDrillDown {
        std::unique_ptr<TBuild> Build;
        TPhoneDetailListRows Rows;
    };

    DataModules::DatBaseConnections::TfrmDM *FDM;
    Classes::TBase *FBase;
    Rtl::Currency FNDS_FAKTOR = Rtl::Currency(1);
    QStringList FPhoneNums;
    QString FDetName;
    QString FOnePhoneNum;
    QString FDateBegin, FDateEnd;
    bool FAddNDS = false;
    Classes::CalcPhoneSvod::TPhoneSvod *FPhoneSvod = nullptr;
    QString FDetailSql;
    QString FCountSql;
    QVariantList FDetailValues;
    std::unique_ptr<TBuild> FBuild;
    TPhoneDetailListRows FMainRows;
    std::array<TDrillDown, DrillDownCount> FDrills;
    QStringList FNeedRecords;
    std::unique_ptr<Platform::TADOQuery> FReestr;
    bool FStopCreateReport = false;
    double FCreateReportDateTime = 0;
};

} // namespace Korimo::Forms::PhoneDetail
