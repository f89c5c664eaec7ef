/*
 * Takes one report from its parameters to the texts and typed values of its list cells. Open
 * stores the parameters and drops the old statement, so PrepareStatement must follow before
 * anything runs; the directory query reaches a build only if OpenReestr was called first. The main
 * build and the drill-downs go through the same Run over the same bound statement, a drill-down
 * adding a filter made from the checked rows' keys. The cell and bar functions hold no state of
 * their own and read a finished build by record index.
 */
#include "reports/phonedetailreport.h"

#include "analysis/abcdefdecoder.h"
#include "analysis/svodbuild.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/celltexts.h"
#include "platform/db/connection.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"
#include "platform/rtl/format.h"
#include "platform/rtl/sysutils.h"
#include "reports/vat.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CellTexts;
using Classes::Common::CommonMethods;
using Classes::PhoneDetail::TDetailRow;
using Classes::PhoneDetail::TPhoneDetailBuild;
using Classes::PhoneDetail::TRecordKind;
namespace PD = Classes::PhoneDetail;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

using TFilter = std::function<bool(const Platform::TForwardCursor &)>;

// What a checked row's key is made of, and which record text is tested against it.
enum class TKey { Compare, Same, Day, WeekDay, Hour };
enum class TTest {
    Abonent,
    ShortNumber,
    Operator,
    Region,
    OperAndReg,
    ZonePC,
    ZoneVTK,
    Service,
    Day,
    WeekDay,
    Hour
};

// Key shapes the text of a checked row and Test picks the record's side, and both must come out in
// the same form. For a day, the row text 05.03.2024 becomes 20240305, which is also what the first
// eight digits of the record's moment give.
struct TDrill {
    TKey Key;
    TTest Test;
};

// By drill-down index: the group grids in the order of the settings keys, short numbers last.
const TDrill Drills[TPhoneDetailReport::DrillDownCount] = {
    {TKey::Compare, TTest::Abonent}, {TKey::Compare, TTest::Abonent}, {TKey::Same, TTest::Operator},
    {TKey::Same, TTest::Region},     {TKey::Same, TTest::OperAndReg}, {TKey::Same, TTest::ZonePC},
    {TKey::Same, TTest::ZoneVTK},    {TKey::Same, TTest::Service},    {TKey::Day, TTest::Day},
    {TKey::Day, TTest::Day},         {TKey::WeekDay, TTest::WeekDay}, {TKey::Hour, TTest::Hour},
    {TKey::Same, TTest::ShortNumber}};

QString Money(Currency v) {
    return CellTexts::FloatToCell(v, -1);
}

// "0" for zero, else the amount with RoundCost decimals.
QString RunningText(Currency v) {
    return v == Currency() ? QStringLiteral("0")
                           : Rtl::Fmt(QStringLiteral("%.*f"), Korimo::RoundCost, v);
}

// A moment yyyymmddhhnnss as a workbook keeps it; none for another number.
Platform::TCellData MomentData(qint64 Stamp) {
    // Lets through fourteen-digit numbers only, so zero and a bare date leave the cell without a
    // value.
    if (Stamp < 10000000000000 || Stamp >= 100000000000000)
        return {};
    // The fields are peeled off from the right: 20240305143015 gives second 15, minute 30, hour
    // 14, then day 5, month 3 and year 2024.
    const int s = int(Stamp % 100), m = int(Stamp / 100 % 100), h = int(Stamp / 10000 % 100);
    const QDate d(int(Stamp / 10000000000), int(Stamp / 100000000 % 100),
                  int(Stamp / 1000000 % 100));
    if (!d.isValid() || h > 23 || m > 59 || s > 59)
        return {};
    // The value counts days from 30 December 1899 with the time as a fraction of a day: 1 January
    // 1900 at 06:00 is 2.25.
    static const qint64 dayZero = QDate(1899, 12, 30).toJulianDay();
    return Platform::TCellData::DateTime(double(d.toJulianDay() - dayZero) +
                                         (h * 3600.0 + m * 60 + s) / 86400.0);
}

} // namespace

void TPhoneDetailListRows::MeasureBars(int ColCount) {
    // Maxima start at zero, so a column holding only negative amounts keeps zero.
    BarMax.assign(size_t(qMax(0, ColCount)), Currency());
    if (!Build)
        return;
    const bool one = Build->OnePhone();
    // These are grid columns: 12 to 16 of the one-phone list are 14 to 18 of the full layout,
    // which adds the two shares; the several phones' list has bars in 14 to 16 only.
    for (int i = 0; i < Build->Count(); ++i)
        for (int c = one ? 12 : 14; c <= 16 && c < ColCount; ++c) {
            Currency v;
            if (TPhoneDetailReport::BarValue(*Build, c, i, v) && v > BarMax[size_t(c)])
                BarMax[size_t(c)] = v;
        }
}

TPhoneDetailReport::TPhoneDetailReport(DataModules::DatBaseConnections::TfrmDM *DM,
                                       Classes::TBase *Base)
    : FDM(DM), FBase(Base), FBuild(std::make_unique<TBuild>()) {
    // The row structures keep plain pointers to builds this object owns. The builds are allocated
    // once here and never replaced, so the pointers hold as long as the report does.
    FMainRows.Build = FBuild.get();
    for (TDrillDown &d : FDrills) {
        d.Build = std::make_unique<TBuild>();
        d.Rows.Build = d.Build.get();
    }
    FBuild->Groups().Recreate();
}

// Defined here because the header only forward-declares TADOQuery, and the unique_ptr holding it
// needs the complete type to destroy it.
TPhoneDetailReport::~TPhoneDetailReport() = default;

void TPhoneDetailReport::Open(const QString &DetName, const QStringList &PhoneNums,
                              const QString &DateBegin, const QString &DateEnd, bool AddNDS,
                              Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod) {
    FPhoneSvod = PhoneSvod;
    FDetName = DetName;
    FPhoneNums = PhoneNums;
    FDateBegin = DateBegin;
    FDateEnd = DateEnd;
    FAddNDS = AddNDS;
    // Without VAT the factor is 1, so the builds and filters can multiply by it in either case.
    FNDS_FAKTOR = AddNDS ? Korimo::Reports::VatFactor() : Currency(1);
    FDetailValues.clear();
    FDetailSql.clear();
    FCountSql.clear();
}

// The count and the detail statement are made from one where text and one list of values, so Run
// can bind the same list to both. The values are cleared first, so that a second call does not add
// to those of the first.
void TPhoneDetailReport::PrepareStatement() {
    if (!FBase || !FDM)
        throw TxException(QStringLiteral("Нет базы для детализации"),
                          {QStringLiteral("{0B8E5A27-D41C-4F3E-A96B-7C2F1D8E4A90}")});
    FDetailValues.clear();
    const QString where = PD::PhoneDetailWhere(FPhoneNums, FDateBegin, FDateEnd, FDetailValues);
    FDetailSql = PD::PhoneDetailSql(*FBase, where, FDM->ADOConnectionDetail->Driver());
    FCountSql = PD::PhoneDetailCountSql(*FBase, where);
}

QString TPhoneDetailReport::NdsCaption() const {
    return FAddNDS ? QStringLiteral("С добавлением НДС (18%)")
                   : QStringLiteral("Без добавления НДС");
}

void TPhoneDetailReport::OpenReestr() {
    FReestr = std::make_unique<Platform::TADOQuery>(FDM->ADOConnectionReestr);
    Classes::CalcPhoneSvod::OpenSvodReestr(*FReestr, Korimo::CompareDigits);
}

// Runs the directory query again on the existing object; does nothing until OpenReestr has created
// it.
void TPhoneDetailReport::ReopenReestr() {
    if (FReestr)
        Classes::CalcPhoneSvod::OpenSvodReestr(*FReestr, Korimo::CompareDigits);
}

void TPhoneDetailReport::MarkBuilt() {
    FCreateReportDateTime = Rtl::Now();
}

void TPhoneDetailReport::Run(TBuild &Build, TBuild::TInput In, Classes::Common::IProgress *Progress,
                             const std::function<void()> &Listed) {
    Platform::TADOConnection *detail = FDM->ADOConnectionDetail;
    int count = 0;
    {
        // The count has a cursor of its own, closed at the end of this block before the detail
        // cursor opens. No row counts as zero records.
        Platform::TForwardCursor c(detail, FCountSql, FDetailValues);
        count = c.Eof() ? 0 : int(c.Int64(0));
    }
    Platform::TForwardCursor cursor(detail, FDetailSql, FDetailValues);
    // These fields are overwritten whatever the caller put into In; MainBuild, Filter and the rest
    // stay as given. The detail cursor is local, so the build may use it only during this call.
    In.Reestr = FReestr.get();
    In.Detail = &cursor;
    In.RecordCount = count;
    In.OnePhone = IsOnePhoneReport();
    In.Svod = FPhoneSvod;
    In.NdsFactor = FNDS_FAKTOR;
    In.Progress = Progress;
    // Run does not clear the flag, so one still set from an earlier run is handed to the build as
    // it is.
    In.Stop = &FStopCreateReport;
    try {
        Build.Run(In);
    } catch (...) {
        if (Listed)
            Listed();
        throw;
    }
    // Stands outside the try block, so an exception thrown by Listed itself does not make it run a
    // second time.
    if (Listed)
        Listed();
}

void TPhoneDetailReport::RunMain(Classes::Common::IProgress *Progress, TBuild::TInput In,
                                 const std::function<void()> &Listed) {
    Run(*FBuild, std::move(In), Progress, Listed);
}

// NeedRecords must already hold keys made by DrillDownKey for the same Index. The filter copies
// them, so changing the list later does not affect it. Index must lie in 0..12; it is not checked.
void TPhoneDetailReport::RunDrillDown(int Index, Classes::Common::IProgress *Progress,
                                      const std::function<void()> &Listed) {
    TBuild::TInput in;
    in.MainBuild = false;
    in.Filter = DrillDownFilter(Index, FNeedRecords);
    Run(DrillDownBuild(Index), in, Progress, Listed);
}

QString TPhoneDetailReport::DrillDownKey(int Index, const QString &Text) {
    switch (Drills[Index].Key) {
    case TKey::Compare:
        // The filter cuts the record's number in the same way, so the two must change together.
        // With CompareDigits at 7, 80001112233 gives 1112233. The lower bound matters because
        // QString::right returns the whole string for a negative count.
        return Text.right(qMax(0, Korimo::CompareDigits));
    case TKey::Same:
        return Text;
    case TKey::Day:
        // dd.mm.yyyy -> yyyymmdd
        return Text.mid(6, 4) + Text.mid(3, 2) + Text.left(2);
    case TKey::WeekDay:
        // The weekday the row stands for, whatever column 0 shows.
        for (int d = 1; d <= 7; ++d)
            if (CommonMethods::IntToDayOfWeekFull(d) == Text)
                return QString::number(d);
        // A text that names no weekday gives an empty key, which matches no record, as the record
        // side is a number.
        return QString();
    case TKey::Hour:
        // The row text must begin with a two-digit hour, since it is compared with digits nine and
        // ten of the record's moment.
        return Text.left(2);
    }
    return QString();
}

// Keys are compared without regard to letter case.
TFilter TPhoneDetailReport::DrillDownFilter(int Index, const QStringList &Keys) const {
    // Held by a shared pointer because std::function may copy the filter: the copies then share
    // the column positions and the cached answers, and the const call can still fill them.
    struct TState {
        QSet<QString> Keys;
        int Abon = -1, Prep = -1, Cost = -1, ZonePC = -1, ZoneVTK = -1, Service = -1, Date = -1;
        bool Ready = false;
        QHash<QString, QString> Answers;
    };
    auto st = std::make_shared<TState>();
    for (const QString &k : Keys)
        st->Keys.insert(k.toCaseFolded());
    const TTest Test = Drills[Index].Test;
    // Taken by value, so opening another report does not change a filter already made.
    const Currency NdsFactor = FNDS_FAKTOR;
    return [st, Test, NdsFactor](const Platform::TForwardCursor &c) {
        TState &s = *st;
        // Column positions are looked up once, at the first record. A filter therefore belongs to
        // one statement's column layout, and RunDrillDown makes a new one for each run.
        if (!s.Ready) {
            s.Abon = c.ColumnIndex(QStringLiteral("AbonentPrep"));
            s.Prep = c.ColumnIndex(QStringLiteral("ServicePrep"));
            s.Cost = c.ColumnIndex(QStringLiteral("Cost"));
            s.ZonePC = c.ColumnIndex(QStringLiteral("ZonePC"));
            s.ZoneVTK = c.ColumnIndex(QStringLiteral("ZoneVTK"));
            s.Service = c.ColumnIndex(QStringLiteral("Service"));
            s.Date = c.ColumnIndex(QStringLiteral("CallDateTime"));
            s.Ready = true;
        }
        auto in = [&s](const QString &text) { return s.Keys.contains(text.toCaseFolded()); };
        switch (Test) {
        case TTest::Abonent:
            return in(c.Text(s.Abon).right(qMax(0, Korimo::CompareDigits)));
        case TTest::ShortNumber:
            // Compared whole, unlike the numbers above, so a checked 112 does not also pick longer
            // numbers ending in 112.
            return in(c.Text(s.Abon));
        case TTest::Operator:
        case TTest::Region:
        case TTest::OperAndReg: {
            // The decoder is asked with the cost the groups were made with (corrected, VAT
            // added), so a checked row lists the calls it counted.
            Currency cost = c.Money(s.Cost);
            CommonMethods::CorrectBalanceByConstant(cost);
            cost = cost * NdsFactor;
            const QString abon = c.Text(s.Abon);
            const QString prep = c.Text(s.Prep);
            // The separator keeps number 12 with service 3 apart from number 1 with service 23. Of
            // the cost only zero or not is kept, so the answer for one non-zero cost serves all
            // others; this relies on the decoder making no finer distinction.
            const QString cacheKey = abon + QChar(1) + prep + QChar(cost == Currency() ? '0' : '1');
            auto a = s.Answers.constFind(cacheKey);
            if (a == s.Answers.constEnd()) {
                const auto op =
                    Classes::AbcDefDecoder::TAbcDefDecoder::GetOperator(abon, prep, cost);
                // The text must be formed exactly as the group table shows it, because the checked
                // row's text itself is the key.
                QString text;
                if (Test == TTest::Operator)
                    text = CommonMethods::PrepareOperatorToHtml(op.OperName);
                else if (Test == TTest::Region)
                    text = CommonMethods::PrepareRegionToHtml(op.Region);
                else
                    text = CommonMethods::PrepareOperAndRegToHtml(op.OperName, op.Region);
                a = s.Answers.insert(cacheKey, text);
            }
            return in(*a);
        }
        case TTest::ZonePC:
            return in(c.Text(s.ZonePC));
        case TTest::ZoneVTK:
            return in(c.Text(s.ZoneVTK));
        case TTest::Service:
            return in(c.Text(s.Service));
        case TTest::Day:
            return in(c.Text(s.Date).left(8));
        case TTest::WeekDay: {
            const QString d = c.Text(s.Date);
            // An empty moment would leave only the time digits added below, which is no date to
            // take a weekday from.
            if (d.isEmpty())
                return false;
            // The record's time is replaced by 01:01:01, so the date alone decides. The resulting
            // number must follow the numbering IntToDayOfWeekFull uses in DrillDownKey.
            return in(QString::number(Rtl::DayOfTheWeek(
                CommonMethods::SQLDateTimeToDateTime(d.left(8) + QStringLiteral("010101")))));
        }
        case TTest::Hour:
            return in(c.Text(s.Date).mid(8, 2));
        }
        return false;
    };
}

void TPhoneDetailReport::SetAbonentDirectory(const QString &PhoneNum10, char Letter,
                                             const QString &Alias) {
    // Changes the builds only; the directory rows that later builds read are refreshed by
    // ReopenReestr.
    FBuild->SetAbonentDirectory(PhoneNum10, Letter, Alias);
    for (TDrillDown &d : FDrills)
        d.Build->SetAbonentDirectory(PhoneNum10, Letter, Alias);
}

// The column of the several phones' list a full-list column shows: the one-phone list has
// no columns 3 and 4.
static int FullListColumn(bool OnePhone, int Col) {
    // One-phone column 12 becomes 14, while columns 0 to 2 stay. The switches below are all
    // written in the several phones' numbering.
    return OnePhone && Col >= 3 ? Col + 2 : Col;
}

bool TPhoneDetailReport::BarValue(const TBuild &B, int Col, int Index, Currency &V) {
    const TDetailRow &r = B.Row(Index);
    const bool one = B.OnePhone();
    const int c = FullListColumn(one, Col);
    switch (c) {
    case 14:
        // An Internet record keeps kilobytes in Duration, which must not be measured against
        // seconds. V is left untouched whenever false is returned.
        if (r.Kind == TRecordKind::Internet)
            return false;
        // A value and its column's maximum both pass through this conversion, so its scale does
        // not affect the ratio the bar shows.
        V = Currency::FromUnits(r.Duration);
        return true;
    case 15:
        V = Currency::FromUnits(r.RoundSeconds);
        return true;
    case 16:
        V = r.Cost;
        return true;
    case 17:
    case 18:
        if (!one)
            return false;
        V = c == 17 ? B.Shares(Index).PayWorker : B.Shares(Index).PayEmployer;
        return true;
    default:
        return false;
    }
}

int TPhoneDetailReport::BarPercent(const TPhoneDetailListRows &Rows, int Col, int Phys) {
    // BarMax is empty until MeasureBars has run, so before that no column shows a bar.
    if (!Rows.Build || Col < 0 || Col >= int(Rows.BarMax.size()))
        return -1;
    const int i = Rows.RecordOf(Phys);
    if (i < 0)
        return -1;
    Currency v;
    if (!BarValue(*Rows.Build, Col, i, v))
        return -1;
    return CellTexts::GraphPercentOf(v, Rows.BarMax[size_t(Col)]);
}

QString TPhoneDetailReport::FullCellText(const TBuild &Build, int Col, int Index) {
    const TDetailRow &r = Build.Row(Index);
    const bool one = Build.OnePhone();
    const int c = FullListColumn(one, Col);
    switch (c) {
    case 0:
        // The record's own number, from 1; the renumbering in TPhoneDetailListRows::Numbers is not
        // applied here.
        return QString::number(Index + 1);
    case 1:
    case 2: {
        // Zero stands for no moment and leaves both the date and the weekday column blank.
        if (r.DateTime == 0)
            return QString();
        const QString t = QString::number(r.DateTime);
        // 20240305143015 becomes 05.03.2024 14:30:15.
        if (c == 1)
            return t.mid(6, 2) + QLatin1Char('.') + t.mid(4, 2) + QLatin1Char('.') + t.left(4) +
                   QLatin1Char(' ') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) +
                   QLatin1Char(':') + t.mid(12, 2);
        return CommonMethods::DtToStrDayOfWeek(CommonMethods::SQLDateTimeToDateTime(t));
    }
    case 3:
        return Build.Text(r.PhoneNum);
    case 4:
        return Build.Text(r.OwnAlias);
    case 5:
        return r.IsPlata ? QString()
                         : CommonMethods::DirectionToStr(QString(QLatin1Char(r.Direction)));
    case 6:
        return Build.Text(r.Abonent);
    case 7:
        return Build.Text(r.AbonAlias);
    case 8:
        return TPhoneDetailBuild::SpravName(r.Letter);
    case 9:
        return Build.Text(r.Region);
    case 10:
        return Build.Text(r.Operator);
    case 11:
        return Build.Text(r.ZonePC);
    case 12:
        return Build.Text(r.ZoneVTK);
    case 13:
        return Build.Text(r.Service);
    case 14:
        if (r.Kind == TRecordKind::Internet)
            return CellTexts::KbToCell(r.Duration) + QStringLiteral(" Кб");
        // Negative durations are raised to zero before the cast, which would otherwise turn them
        // into huge unsigned numbers.
        return CellTexts::SecToCell(quint64(qMax<qint64>(0, r.Duration)));
    case 15:
        return CellTexts::SecToCell(quint64(r.RoundSeconds));
    case 16:
        return Money(r.Cost);
    default:
        break;
    }
    // The columns from 17 on come from the shares, which are read for a one-phone build only.
    if (!one)
        return QString();
    const PD::TDetailShares &s = Build.Shares(Index);
    switch (c) {
    case 17:
        return Money(s.PayWorker);
    case 18:
        return Money(s.PayEmployer);
    case 19:
        // The running totals stay blank on a record that adds to neither share. Otherwise both are
        // shown, for example 12.50 / 0 with two decimals.
        if (s.PayWorker == Currency() && s.PayEmployer == Currency())
            return QString();
        return RunningText(s.SumWorker) + QStringLiteral(" / ") + RunningText(s.SumEmployer);
    case 20:
        return Build.Text(s.Reason);
    default:
        return QString();
    }
}

Platform::TCellData TPhoneDetailReport::FullCellData(const TBuild &Build, int Col, int Index) {
    using Platform::TCellData;
    const bool one = Build.OnePhone();
    const int c = FullListColumn(one, Col);
    if (c == 0)
        return {};
    if (c == 1)
        return MomentData(Build.RowDateTime(Index));
    // Must come before the range test below, which would make the two shares plain text.
    if (one && (c == 17 || c == 18)) {
        const PD::TDetailShares &s = Build.Shares(Index);
        return CellTexts::FloatToData(c == 17 ? s.PayWorker : s.PayEmployer, -1);
    }
    if (c < 14 || c > 16)
        return TCellData::Text();
    // Only the figure columns unpack the row.
    const TDetailRow r = Build.Row(Index);
    switch (c) {
    case 14:
        // The cell reads as a volume in kilobytes, so it gets no time value.
        if (r.Kind == TRecordKind::Internet)
            return TCellData::Text();
        return CellTexts::SecToData(r.Duration);
    case 15:
        // A negative figure gives an empty value, while zero is still written as a duration.
        return r.RoundSeconds < 0 ? TCellData() : CellTexts::SecToData(r.RoundSeconds);
    default:
        return CellTexts::FloatToData(r.Cost, -1);
    }
}

} // namespace Korimo::Forms::PhoneDetail
