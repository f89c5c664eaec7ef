// The drill-down of the call-detail window: the checked rows of a group grid become keys,
// and the grid under it lists every call of those keys in the full-list layout.

#include "reports/phonedetail.h"

#include "analysis/abcdefdecoder.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/progress.h"
#include "platform/db/connection.h"
#include "platform/db/forwardcursor.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/sysutils.h"
#include "storage/datbaseconnections.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::PhoneDetail::TPhoneDetailBuild;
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

struct TDrill {
    TKey Key;
    TTest Test;
};

// By the SubDetails index.
const TDrill Drills[13] = {
    {TKey::Compare, TTest::Abonent}, {TKey::Compare, TTest::Abonent}, {TKey::Same, TTest::Operator},
    {TKey::Same, TTest::Region},     {TKey::Same, TTest::OperAndReg}, {TKey::Same, TTest::ZonePC},
    {TKey::Same, TTest::ZoneVTK},    {TKey::Same, TTest::Service},    {TKey::Day, TTest::Day},
    {TKey::Day, TTest::Day},         {TKey::WeekDay, TTest::WeekDay}, {TKey::Hour, TTest::Hour},
    {TKey::Same, TTest::ShortNumber}};

const char *const DrillGridNames[13] = {
    "ASG_ByAbonDetail",        "ASG_ByAbonDirectDetail", "ASG_ByOperatorDetail",
    "ASG_ByRegionDetail",      "ASG_ByOperAndRegDetail", "ASG_ByZonePCDetail",
    "ASG_ByZoneVTKDetail",     "ASG_ByServiceDetail",    "ASG_ByDaysDetail",
    "ASG_ByDaysDirectDetail",  "ASG_ByWeekDaysDetail",   "ASG_ByHoursDetail",
    "ASG_ByShortNumbersDetail"};

const QString SubDetailsSection = QStringLiteral("Phone Detail: SubDetails");

QString RowKey(TKey Key, const QString &Text) {
    switch (Key) {
    case TKey::Compare:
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
        return QString();
    case TKey::Hour:
        return Text.left(2);
    }
    return QString();
}

// The record filter of a test over the given keys (compared without regard to letter case).
TFilter MakeFilter(TTest Test, const QStringList &Keys, Currency NdsFactor) {
    struct TState {
        QSet<QString> Keys;
        int Abon = -1, Prep = -1, Cost = -1, ZonePC = -1, ZoneVTK = -1, Service = -1, Date = -1;
        bool Ready = false;
        QHash<QString, QString> Answers;
    };
    auto st = std::make_shared<TState>();
    for (const QString &k : Keys)
        st->Keys.insert(k.toCaseFolded());
    return [st, Test, NdsFactor](const Platform::TForwardCursor &c) {
        TState &s = *st;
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
            const QString cacheKey = abon + QChar(1) + prep + QChar(cost == Currency() ? '0' : '1');
            auto a = s.Answers.constFind(cacheKey);
            if (a == s.Answers.constEnd()) {
                const auto op =
                    Classes::AbcDefDecoder::TAbcDefDecoder::GetOperator(abon, prep, cost);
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
            if (d.isEmpty())
                return false;
            return in(QString::number(Rtl::DayOfTheWeek(
                CommonMethods::SQLDateTimeToDateTime(d.left(8) + QStringLiteral("010101")))));
        }
        case TTest::Hour:
            return in(c.Text(s.Date).mid(8, 2));
        }
        return false;
    };
}

} // namespace

void TfrmPhoneDetail::CreateDrillDown() {
    const QList<Platform::TAdvStringGrid *> groups = {
        ASG_ByAbonents,      ASG_ByAbonentsAndDirect, ASG_ByOperator,
        ASG_ByRegion,        ASG_ByOperAndReg,        ASG_ByZonePC,
        ASG_ByZoneVTK,       ASG_ByService,           ASG_ByDays,
        ASG_ByDaysAndDirect, ASG_ByWeekDays,          ASG_ByHours,
        ASG_ByShortNumbers};
    for (int i = 0; i < 13; ++i) {
        TSubDetail &s = SubDetails[size_t(i)];
        s.Build = std::make_unique<TPhoneDetailBuild>();
        s.Rows.Build = s.Build.get();
        s.Grid->setObjectName(QLatin1String(DrillGridNames[i]));
        Platform::TAdvStringGrid *g = groups[i];
        connect(g, &Platform::TAdvStringGrid::CheckBoxClick, this,
                [this, g](int, int row, bool) { GroupCheckBoxClick(*g, row); });
        connect(s.Close, &QPushButton::clicked, this, [this] { nUnCheckAllClick(); });
    }
    ppm_CheckAll = new QMenu(this);
    nUnCheckAll = ppm_CheckAll->addAction(QStringLiteral("Снять галочки со всех телефонов"));
    connect(nUnCheckAll, &QAction::triggered, this, [this] { nUnCheckAllClick(); });
    WireGrids();
}

int TfrmPhoneDetail::SubDetailOf(const Platform::TAdvStringGrid *GroupGrid) const {
    const Platform::TAdvStringGrid *groups[13] = {
        ASG_ByAbonents,      ASG_ByAbonentsAndDirect, ASG_ByOperator,
        ASG_ByRegion,        ASG_ByOperAndReg,        ASG_ByZonePC,
        ASG_ByZoneVTK,       ASG_ByService,           ASG_ByDays,
        ASG_ByDaysAndDirect, ASG_ByWeekDays,          ASG_ByHours,
        ASG_ByShortNumbers};
    for (int i = 0; i < 13; ++i)
        if (groups[i] == GroupGrid)
            return i;
    return -1;
}

void TfrmPhoneDetail::GroupCheckBoxClick(Platform::TAdvStringGrid &Grid, int Row) {
    const int sub = SubDetailOf(&Grid);
    if (sub < 0)
        return;
    if (Row >= 0 && Row < Grid.RowCount() && !Grid.IsHiddenRow(Row))
        Grid.SetCurrentCell(qMax(0, Grid.Col()), Row);
    NeedRecordSL->clear();
    // The key and the check state of the same row, also while rows are hidden.
    for (int v = 0; v < Grid.VisibleRowCount(); ++v) {
        const int r = Grid.RealRowIndex(v);
        if (r >= 1 && Grid.HasCheckBox(0, r) && Grid.GetCheckBoxState(0, r))
            NeedRecordSL->append(RowKey(Drills[sub].Key, Grid.Cells(1, r)));
    }
    ShowSubDetail(sub, MakeFilter(Drills[sub].Test, *NeedRecordSL, FNDS_FAKTOR));
}

void TfrmPhoneDetail::ShowSubDetail(int SubDetail, const TFilter &Filter) {
    TSubDetail &s = SubDetails[size_t(SubDetail)];
    Platform::TAdvStringGrid &grid = *s.Grid;
    auto showPanel = [&s](bool on) {
        const bool wasHidden = s.Panel->isHidden();
        s.Panel->setVisible(on);
        if (s.Splitter && s.Splitter->handle(1))
            s.Splitter->handle(1)->setVisible(on);
        // A panel opens at its remembered height.
        if (on && wasHidden && s.Splitter) {
            const int total = qMax(s.Splitter->height(), s.Height + 1);
            s.Splitter->setSizes({total - s.Height, s.Height});
        }
    };
    if (NeedRecordSL->isEmpty()) {
        grid.CopyLayoutFrom(*FCustomDetailASG);
        grid.SetRowCount(1);
        showPanel(false);
        return;
    }
    showPanel(true);
    const TBuildScope scope(this);
    QCoreApplication::processEvents();
    grid.BeginUpdate();
    try {
        grid.CopyLayoutFrom(*FCustomDetailASG);
        grid.SetRowCount(1);
        FormMethods::LoadColWidth(FContext.IniFile, &grid, SubDetailsSection, 45);

        TPhoneDetailBuild::TInput in;
        in.MainBuild = false;
        in.Filter = Filter;
        RunBuild(*s.Build, in, [&] { FillFullList(grid, s.Rows); });
        grid.SetFixedRows(1);
        SetGridPresentation(grid);
    } catch (const std::exception &e) {
        grid.EndUpdate();
        throw TxException(QString(), {QStringLiteral("{C9731190-8E88-4314-9AB1-6024D74E3B5D}")},
                          &e);
    }
    grid.EndUpdate();
}

void TfrmPhoneDetail::nUnCheckAllClick() {
    QWidget *page = PageControlMain->currentWidget();
    const QList<QPair<QWidget *, Platform::TAdvStringGrid *>> pages = {
        {tsByAbonents, ASG_ByAbonents},
        {tsByAbonentsAndDirect, ASG_ByAbonentsAndDirect},
        {tsByShortNumbers, ASG_ByShortNumbers},
        {tsByOperator, ASG_ByOperator},
        {tsByRegion, ASG_ByRegion},
        {tsByOperAndReg, ASG_ByOperAndReg},
        {tsByZonePC, ASG_ByZonePC},
        {tsByZoneVTK, ASG_ByZoneVTK},
        {tsByService, ASG_ByService},
        {tsByDay, ASG_ByDays},
        {tsByDaysAndDirect, ASG_ByDaysAndDirect},
        {tsByWeekDays, ASG_ByWeekDays},
        {tsByHours, ASG_ByHours}};
    for (const auto &[sheet, grid] : pages) {
        if (sheet != page)
            continue;
        // Hidden rows too: a row checked before it was hidden would come back checked.
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->HasCheckBox(0, r))
                grid->SetCheckBoxState(0, r, false);
        GroupCheckBoxClick(*grid, 0);
        return;
    }
}

} // namespace Korimo::Forms::PhoneDetail
