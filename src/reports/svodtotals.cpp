/*
 * Lays out and fills the totals grids of the summary report: by operator and region, by service,
 * by phone and service or short number, and by department. A Prepare method gives a grid its
 * captions, fixed rows and footer; the matching Fill method relies on that layout, sizes the grid
 * to its data and writes it. Two fills read the summaries by position, the last one being the sum
 * of all phones, while the department fill finds the total by its id and skips it. Both totals
 * tables finish by sorting on cost and drawing bars from the checked rows. The results stay in the
 * grids and, for departments, in the list the caller hands in.
 */
#include "reports/svodtotals.h"

#include "analysis/phonesvodcollection.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodgrids.h"
#include "reports/svodpresentation.h"
#include "reports/svodtextsums.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::EmptySvodId;
using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using Rtl::Currency;
using TGrid = Platform::TAdvStringGrid;

namespace {

// Runs f and rethrows a std::exception as a TxException that carries the method name, the guid of
// the place and the original error. Anything not derived from std::exception passes through
// unchanged. Whatever f wrote to the grid before it failed stays there.
template <class F> void Guarded(const char *name, const char *guid, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        throw TxException(QString::fromLatin1(name), {QString::fromLatin1(guid)}, e);
    }
}

// Filter row 0 (19 pixels), the caption rows, RowsBeforeFilter - captions more rows, one
// footer and the fixed column 0.
void PrepareCommon(TGrid &ASG, const QList<QStringList> &captions, int rowsBeforeFilter) {
    // The caption rows start at row 1, below the filter row, and the first of them sets the number
    // of columns.
    const int captionRows = int(captions.size());
    ASG.BeginUpdate();
    ASG.Clear();
    ASG.SetDefaultRowHeight(20);
    ASG.SetFixedFooters(0);
    // The fixed counts drop to 0 before the size changes and are set again at the end, so the
    // counts of an earlier layout never apply to the new size.
    ASG.SetFixedRows(0);
    ASG.SetFixedCols(0);
    ASG.SetColCount(int(captions.first().size()));
    // The footer is one of these rows. A totals table passes 2 and gets 3 rows: filter, caption,
    // footer. A list for 10 phones passes 12 and gets 13: filter, caption, 10 data rows, footer.
    ASG.SetRowCount(1 + rowsBeforeFilter);
    // value(c) gives an empty text past the end of a row, so a caption row shorter than the first
    // one is allowed.
    for (int r = 0; r < captionRows; ++r)
        for (int c = 0; c < ASG.ColCount(); ++c)
            ASG.SetCells(c, r + 1, captions[r].value(c));
    ASG.SetFixedRows(1 + captionRows);
    ASG.SetFixedCols(1);
    ASG.SetFixedFooters(1);
    ASG.SetRowHeights(0, 19);
    ASG.EndUpdate();
}

// Layout shared by the operator and the service table, which differ only in the caption of column
// 1. There are no data rows yet: the fill methods add them together with their check boxes and
// bars.
void PrepareTotalsTable(TGrid &ASG, const QString &caption1) {
    PrepareCommon(ASG,
                  {{QStringLiteral("NN"), caption1, QStringLiteral("Кол-во соединений"),
                    QStringLiteral("Стоимость"), QStringLiteral("График")}},
                  2);
    // The box in the caption row starts checked, as do the boxes the fill methods put on the data
    // rows.
    ASG.AddCheckBox(0, 1, true);
    ASG.SetColWidths(4, 200);
    ASG.setSelectionMode(QAbstractItemView::NoSelection);
    // Same column and direction as SortByCost, so the sort mark agrees with the order the fill
    // leaves.
    ASG.SetSortColumn(3, Platform::TSortDirection::sdDescending);
    // Both totals tables share the sort styles.
    TSvodPresentation::ApplySortStyles(ASG, TSvodGridKind::OperAndReg);
}

// Layout shared by the two per-phone lists, which differ only in the caption of column 4. N only
// gives the starting size, one row per phone; FillPerPhoneList grows or trims it to the real
// number of keys.
void PrepareList(TGrid &ASG, int N, const QString &caption4) {
    PrepareCommon(ASG,
                  {{QStringLiteral("NN"), QStringLiteral("Телефон"), QStringLiteral("Сотрудник"),
                    QStringLiteral("Таб. номер"), caption4, QStringLiteral("Всего (шт.)"),
                    QStringLiteral("Платных (шт.)"), QStringLiteral("Затраты (руб.)")}},
                  N + 2);
    ASG.SetSortColumn(1, Platform::TSortDirection::sdAscending);
}

// Sorted by column 3 descending, column 0 numbered again from 1.
void SortByCost(TGrid &ASG) {
    // The numbers are written after the sort, so 1 is the most expensive row. The footer lies
    // outside the range and keeps its column 0.
    ASG.SortByColumn(3, Platform::TSortDirection::sdDescending);
    int n = 1;
    for (int r = TSvodTotals::FirstDataRow(ASG); r < TSvodTotals::EndDataRow(ASG); ++r)
        ASG.SetCells(0, r, QString::number(n++));
}

// Running sums of one key. Texts that differ only in case share one entry, and Key keeps the
// spelling that came first.
struct TKeySums {
    QString Key;
    int Count = 0;
    int Payed = 0;
    Currency Cost;
};

// The per-phone lists: one row per phone and key (keys sorted without regard to case).
template <class List, class KeyText>
void FillPerPhoneList(TGrid &ASG, const TSvodTotals::TSvods &Svods, List TPhoneSvod::*list,
                      KeyText keyText) {
    // The rows grow phone by phone: the grid is rebuilt once, before the shading.
    ASG.BeginUpdate();
    // Acts as a scope guard: EndUpdate also runs when an exception leaves the function, so the
    // grid is not left in the update state.
    std::unique_ptr<TGrid, void (*)(TGrid *)> update(&ASG, [](TGrid *g) { g->EndUpdate(); });
    // Row 0 is the filter and row 1 the caption, so data starts at row 2. From here on next is the
    // first unwritten row and number runs on across phones.
    int next = 2;
    int number = 1;
    for (int i = 0; i < Svods.Count(); ++i) {
        const TPhoneSvod &s = *Svods.Items(i);
        std::vector<TKeySums> keys;
        // The first pass sums by the address of the text, which is cheap; the loop below then
        // joins different texts that are equal without regard to case. The sums point into the
        // list, so it must not change while they are in use.
        TTextSumming texts;
        texts.Add(s.*list);
        for (const TTextSums &t : texts.Sums()) {
            const QString &key = *t.Text;
            // lower_bound gives either the equal key or the place where a new one keeps the vector
            // sorted. With "abc" and "xyz" present, "ABC" finds "abc" and adds to it, while "mno"
            // is inserted between them.
            const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                             [](const TKeySums &a, const QString &k) {
                                                 return a.Key.compare(k, Qt::CaseInsensitive) < 0;
                                             });
            // Valid only until the next insertion into keys, which may move the entries; it is not
            // used beyond this pass of the loop.
            TKeySums *sums;
            if (it != keys.end() && it->Key.compare(key, Qt::CaseInsensitive) == 0)
                sums = &*it;
            else
                sums = &*keys.insert(it, TKeySums{key, 0, 0, Currency()});
            sums->Count += t.Count;
            sums->Payed += t.Payed;
            sums->Cost += t.Cost;
        }
        // RowCount is never below next, so adding the number of keys is always enough. With 5
        // rows, next at 4 and 3 keys, 7 rows are needed and the grid grows to 8; the surplus is
        // cut after the loop.
        if (ASG.RowCount() < next + int(keys.size()))
            ASG.SetRowCount(ASG.RowCount() + int(keys.size()));
        // The last summary is taken as the sum of all phones purely by its position, so the order
        // of Svods matters. Its rows get fixed captions instead of a phone, a name and a personnel
        // number.
        const bool total = i == Svods.Count() - 1;
        for (const TKeySums &k : keys) {
            ASG.SetCells(0, next, QString::number(number++));
            ASG.SetCells(1, next,
                         total ? QStringLiteral("По всем номерам") : s.PhoneNumAsInReestr());
            ASG.SetCells(2, next, total ? QStringLiteral("Суммарные данные") : s.SotrudName());
            ASG.SetCells(3, next, total ? QString() : s.TabelNum());
            // Keys are merged and sorted by their raw text; keyText changes only what is shown, so
            // the shown names need not be in alphabetical order.
            ASG.SetCells(4, next, keyText(k.Key));
            ASG.SetCells(5, next, GridCells::IntToCell(k.Count), GridCells::IntToData(k.Count));
            ASG.SetCells(6, next, GridCells::IntToCell(k.Payed), GridCells::IntToData(k.Payed));
            ASG.SetCells(7, next, GridCells::FloatToCell(k.Cost), GridCells::FloatToData(k.Cost));
            ++next;
        }
    }
    // Trims or extends the grid to the rows written plus one footer at row next, which is then
    // blanked because it may hold text from an earlier size.
    ASG.SetRowCount(next + 1);
    for (int c = 0; c < ASG.ColCount(); ++c)
        ASG.SetCells(c, next, QString());
    // Ends the update now and empties the pointer, so EndUpdate is not called a second time on
    // leaving.
    update.reset();
    TSvodPresentation::ShadeGroupRows(ASG, 1);
}

// Writes one summary into the 16 columns laid out by PrepareDepartmentGrid. It serves both the
// department rows and the grand total in the footer.
void WriteDepartment(TGrid &ASG, int row, int number, const TPhoneSvod &d) {
    ASG.SetCells(0, row, QString::number(number));
    GridCells::SetStrValue(ASG, 1, row, d.Department());
    GridCells::SetIntValue(ASG, 2, row, d.SotrCount());
    GridCells::SetIntValue(ASG, 3, row, d.TotalCallsCount());
    GridCells::SetSecValue(ASG, 4, row, qint64(d.Total_Inp_Sec() + d.Total_Out_Sec()));
    GridCells::SetIntValue(ASG, 5, row, qint64(d.SMS_Inp_Count() + d.SMS_Out_Count()));
    // The kilobytes as money: bytes / 1024, which the cell of 0 decimals rounds.
    GridCells::SetFloatValue(
        ASG, 6, row, GridCells::BytesToKb(qint64(d.Internet_Inp_Bytes() + d.Internet_Out_Bytes())),
        0);
    // The order must match the captions of columns 7 to 15. With calls of 100, subscription fees
    // of 20 and other payments of 5, columns 11 to 13 show 100, 25 and 125.
    const Currency money[] = {d.Sotrud_Total_Money(),
                              d.Partner_Total_Money(),
                              d.Known_Total_Money(),
                              d.Personal_Total_Money(),
                              d.TotalMoney_only_calls(),
                              d.abon_plata() + d.other_plata(),
                              d.TotalMoney_only_calls() + d.abon_plata() + d.other_plata(),
                              d.na_sotrudnika_with_abon_and_other(),
                              d.na_organizaciyu_with_abon_and_other()};
    for (int c = 0; c < 9; ++c)
        GridCells::SetFloatValue(ASG, 7 + c, row, money[c]);
}

} // namespace

// An empty department name gets the id of the empty summary. Lookup and creation both go through
// here, so they agree on the id.
QString TSvodTotals::DepartmentToSvodID(const QString &Department) {
    return Department.isEmpty() ? EmptySvodId() : Department;
}

int TSvodTotals::FirstDataRow(const TGrid &ASG) {
    return ASG.FixedRows();
}

int TSvodTotals::EndDataRow(const TGrid &ASG) {
    // The end is exclusive. With 2 fixed rows, 7 rows and 1 footer the data rows are 2 to 5 and
    // the end is 6. qMax keeps the end from falling below the first data row, so a grid too small
    // for data gives an empty range.
    return qMax(ASG.FixedRows(), ASG.RowCount() - ASG.FixedFooters());
}

void TSvodTotals::PrepareOperAndRegGrid(TGrid &ASG) {
    Guarded("PrepareOperAndRegGrid", "{2B7D5E90-4C1A-4F36-8E2B-91A0D6C3F571}",
            [&] { PrepareTotalsTable(ASG, QStringLiteral("Оператор: регион")); });
}

void TSvodTotals::PrepareServicesSummaryGrid(TGrid &ASG) {
    Guarded("PrepareServicesSummaryGrid", "{6E1A3C08-D2B7-4A95-B4F0-3C8E71D9A2B6}",
            [&] { PrepareTotalsTable(ASG, QStringLiteral("Сервис")); });
}

void TSvodTotals::PrepareServicesByPhone2Grid(TGrid &ASG, int N) {
    Guarded("PrepareServicesByPhone2Grid", "{A4C92F17-5E08-4B6D-9C31-D7E2B8F0A463}",
            [&] { PrepareList(ASG, N, QStringLiteral("Сервис")); });
    TSvodPresentation::ApplySortStyles(ASG, TSvodGridKind::ServicesPhones2);
}

void TSvodTotals::PrepareShortNumbersGrid(TGrid &ASG, int N) {
    Guarded("PrepareShortNumbersGrid", "{D05B7E3A-91C4-4F28-A6E3-0B5C9D1F7E82}",
            [&] { PrepareList(ASG, N, QStringLiteral("Короткий/сервисный номер")); });
    TSvodPresentation::ApplySortStyles(ASG, TSvodGridKind::ShortNumbers);
}

void TSvodTotals::PrepareDepartmentGrid(TGrid &ASG) {
    Guarded("PrepareDepartmentGrid", "{3F8C1D62-A7E5-4B09-8D4C-E2A6B1F07D95}", [&] {
        QStringList upper = {QStringLiteral("NN"),
                             QStringLiteral("Подразделение"),
                             QStringLiteral("Кол-во сотрудников"),
                             QStringLiteral("Кол-во соединений"),
                             QStringLiteral("Минут"),
                             QStringLiteral("SMS"),
                             QStringLiteral("Internet (Кб)")};
        // The lower row starts as a copy, so the first seven columns have the same text in both
        // caption rows, which are merged downwards below.
        QStringList lower = upper;
        const QString r = QStringLiteral("Расход (по справочникам)");
        const QString ri = QStringLiteral("Расход итоговый");
        const QString rz = QStringLiteral("Распределение затрат");
        // The group caption is repeated for each column it spans: five, two and two. These counts
        // must match the MergeCells spans below and the nine texts added to lower.
        upper << r << r << r << r << r << ri << ri << rz << rz;
        lower << QStringLiteral("На сотрудников") << QStringLiteral("На партнеров")
              << QStringLiteral("На известные") << QStringLiteral("Остальные")
              << QStringLiteral("Всего без аб/пл") << QStringLiteral("Аб/пл и пр/плат.")
              << QStringLiteral("Всего с аб/пл") << QStringLiteral("На сотрудников")
              << QStringLiteral("На организацию");
        PrepareCommon(ASG, {upper, lower}, 3);
        ASG.BeginUpdate();
        for (int c = 0; c < 7; ++c)
            ASG.MergeCells(c, 1, 1, 2);
        ASG.MergeCells(7, 1, 5, 1);
        ASG.MergeCells(12, 1, 2, 1);
        ASG.MergeCells(14, 1, 2, 1);
        ASG.AddCheckBox(0, 2, false);
        ASG.SetSortColumn(1, Platform::TSortDirection::sdAscending);
        ASG.EndUpdate();
    });
    TSvodPresentation::ApplySortStyles(ASG, TSvodGridKind::Department);
}

void TSvodTotals::FillOperAndRegTable(TGrid &ASG, int I, const TSvod &Total) {
    // The table is written once, from the total summary; calls for single phones do nothing.
    if (I != TOTAL_ROW)
        return;
    Guarded("FillOperAndRegTable", "{8B3E6A14-0F7C-4D52-93A8-C5E1D4B07F26}", [&] {
        const auto &list = Total.OperAndReg;
        // Three rows beyond the items: filter, caption and footer. Four items give 7 rows, with
        // data in rows 2 to 5 and the footer in row 6.
        ASG.SetRowCount(list.Count() + 3);
        Currency sum;
        for (int j = 0; j < list.Count(); ++j) {
            const int row = j + 2;
            const auto &o = list.Objects(j);
            ASG.AddProgress(4, row, QColor(0, 0, 255), Qt::white);
            ASG.AddCheckBox(0, row, true);
            GridCells::SetStrValue(ASG, 1, row, list.Strings(j));
            if (!o.icon.isEmpty()) {
                QPixmap icon;
                // Caught here and not left to Guarded, which would end the filling of the whole
                // table over one picture.
                try {
                    icon = CommonMethods::GetBmpFromResource(o.icon);
                } catch (const std::exception &) {
                    // A missing icon leaves the text alone.
                }
                if (!icon.isNull())
                    ASG.AddBitmap(1, row, icon, Qt::AlignLeft | Qt::AlignVCenter);
            }
            GridCells::SetIntValue(ASG, 2, row, o.count);
            GridCells::SetFloatValue(ASG, 3, row, o.cost);
            sum += o.cost;
        }
        const int footer = ASG.RowCount() - 1;
        for (int c = 0; c < ASG.ColCount(); ++c)
            ASG.SetCells(c, footer, QString());
        ASG.SetCells(1, footer, QStringLiteral("ИТОГО: "));
        ASG.SetCells(3, footer, GridCells::FloatToCell(sum), GridCells::FloatToData(sum));
        // The bars come last because they are computed from the boxes and costs already in the
        // rows.
        SortByCost(ASG);
        FillGraphColumn(ASG, 0, 3, 4, true, true);
    });
}

void TSvodTotals::FillServicesSummaryTable(TGrid &ASG, const TSvods &Svods) {
    Guarded("FillServicesSummaryTable", "{C6A0F3B8-27D9-4E15-A1B7-8F4D2E9C0A53}", [&] {
        TTextSumming texts;
        // Stops before the last summary, the sum of all phones, which would otherwise count every
        // service twice.
        for (int i = 0; i + 1 < Svods.Count(); ++i)
            texts.Add(Svods.Items(i)->Services);
        std::vector<TKeySums> keys;
        for (const TTextSums &t : texts.Sums()) {
            const QString &key = *t.Text;
            // Different texts, from one phone or several, are joined here when they match without
            // regard to case. The entries stay in the order of first appearance, since SortByCost
            // orders the rows afterwards.
            auto it = std::find_if(keys.begin(), keys.end(), [&](const TKeySums &k) {
                return k.Key.compare(key, Qt::CaseInsensitive) == 0;
            });
            if (it == keys.end())
                it = keys.insert(keys.end(), TKeySums{key, 0, 0, Currency()});
            it->Count += t.Count;
            it->Cost += t.Cost;
        }
        ASG.SetRowCount(int(keys.size()) + 3);
        for (size_t j = 0; j < keys.size(); ++j) {
            const int row = int(j) + 2;
            ASG.AddProgress(4, row, QColor(0, 0, 255), Qt::white);
            ASG.AddCheckBox(0, row, true);
            GridCells::SetStrValue(
                ASG, 1, row,
                CommonMethods::ServicePrepToHumanServiceName(keys[j].Key, keys[j].Key));
            GridCells::SetIntValue(ASG, 2, row, keys[j].Count);
            GridCells::SetFloatValue(ASG, 3, row, keys[j].Cost);
        }
        for (int c = 0; c < ASG.ColCount(); ++c)
            ASG.SetCells(c, ASG.RowCount() - 1, QString());
        SortByCost(ASG);
        // Without WriteTotal the footer blanked above stays empty, unlike in the operator table.
        FillGraphColumn(ASG, 0, 3, 4, true, false);
    });
}

void TSvodTotals::FillServicesByPhone2Table(TGrid &ASG, const TSvods &Svods) {
    Guarded("FillServicesByPhone2Table", "{1D9F4B26-E83A-4C70-B5D2-6A0C7E3F9B14}", [&] {
        FillPerPhoneList(ASG, Svods, &TPhoneSvod::Services, [](const QString &key) {
            return CommonMethods::ServicePrepToHumanServiceName(key, key);
        });
    });
}

void TSvodTotals::FillShortNumbersTable(TGrid &ASG, const TSvods &Svods) {
    Guarded("FillShortNumbersTable", "{E7B2084C-3D5F-4A19-9E6B-D1C8F0A2B375}", [&] {
        FillPerPhoneList(ASG, Svods, &TPhoneSvod::ShortNumbers,
                         [](const QString &key) { return key; });
    });
}

// Rolls the phone summaries up by department into DepSvods, then writes one row per department and
// the grand total. Sums are added to departments already in DepSvods, so a new roll-up has to
// start from an empty list.
void TSvodTotals::FillDepartmentTable(TGrid &ASG, const TSvods &Svods, TSvods &DepSvods) {
    Guarded("FillDepartmentTable", "{5C04E9A7-B1F2-4D83-A06C-7E9B3D2F1A58}", [&] {
        TPhoneSvod total(QStringLiteral("TOTAL"));
        for (int i = 0; i < Svods.Count(); ++i) {
            const TPhoneSvod &s = *Svods.Items(i);
            // The overall summary already contains every phone, so adding it to a department would
            // count them twice.
            if (s.PhoneNum == QLatin1String("TOTAL") || s.SvodID() == QLatin1String("TOTAL"))
                continue;
            const QString dep = s.Department().isEmpty() ? NoDepartment() : s.Department();
            TPhoneSvod *d = DepSvods.GetSvodByID(DepartmentToSvodID(dep));
            if (!d) {
                auto fresh = std::make_unique<TPhoneSvod>(DepartmentToSvodID(dep));
                fresh->SetDepartment(dep);
                fresh->SetSotrCount(0);
                // Starting limits for comparison as text: the first date made of digits that is
                // below the one or above the other replaces it, and the department ends up with
                // the earliest start and the latest end.
                fresh->DateBegin = QStringLiteral("99999999");
                fresh->DateEnd = QStringLiteral("00000000");
                d = fresh.get();
                DepSvods.Add(fresh);
            }
            d->IncPhoneSvod(s);
            if (s.DateBegin < d->DateBegin)
                d->DateBegin = s.DateBegin;
            if (s.DateEnd > d->DateEnd)
                d->DateEnd = s.DateEnd;
            // Adds one per phone summary, so an employee with two phones counts as two.
            d->SetSotrCount(d->SotrCount() + 1);
        }
        // Fixed rows, one row per department and the footer. With 3 fixed rows and 5 departments
        // that is 9 rows: data in 3 to 7, the total in row 8.
        ASG.SetRowCount(ASG.FixedRows() + DepSvods.Count() + 1);
        int row = ASG.FixedRows();
        for (int i = 0; i < DepSvods.Count(); ++i, ++row) {
            const TPhoneSvod &d = *DepSvods.Items(i);
            // The total is built from the departments and not from the phones, so the footer
            // agrees with the rows above it.
            total.IncPhoneSvod(d);
            total.SetSotrCount(total.SotrCount() + d.SotrCount());
            WriteDepartment(ASG, row, i + 1, d);
        }
        total.SetDepartment(QStringLiteral("ИТОГО:"));
        WriteDepartment(ASG, row, DepSvods.Count() + 1, total);
    });
}

// Computes the bars of BarCol from the amounts in ValueCol, as a share of the largest amount or of
// the sum. Only rows with a checked box count; the others get a bar of 0. It reads everything from
// the grid, so it can run again after boxes change.
void TSvodTotals::FillGraphColumn(TGrid &ASG, int CheckCol, int ValueCol, int BarCol,
                                  bool RelativeToMax, bool WriteTotal) {
    Guarded("FillGraphColumn", "{9A6D3B51-0E47-4C2F-8B19-F5E2A7C4D603}", [&] {
        const int first = FirstDataRow(ASG);
        const int end = EndDataRow(ASG);
        const auto value = [&](int r) {
            // The amount is read back from the cell text; a text that is no number counts as zero.
            return CommonMethods::MyStrToCurrDef(ASG.Cells(ValueCol, r), Currency());
        };
        Currency sum, max;
        for (int r = first; r < end; ++r)
            if (ASG.GetCheckBoxState(CheckCol, r)) {
                const Currency v = value(r);
                sum += v;
                if (v > max)
                    max = v;
            }
        for (int r = first; r < end; ++r) {
            int bar = 0;
            if (ASG.GetCheckBoxState(CheckCol, r)) {
                const Currency v = value(r);
                if (RelativeToMax) {
                    // When no checked amount is above zero there is nothing to divide by, and the
                    // checked rows get full bars.
                    if (max == Currency())
                        bar = 100;
                    else if (v == Currency())
                        bar = 0;
                    else {
                        // The whole percent is cut off and then raised by one below 100, so a
                        // small positive cost still shows a bar. With a maximum of 200, a cost of
                        // 50 gives 25 and then 26, and a cost of 1 gives 0 and then 1.
                        bar = int(v.Raw() * 100 / max.Raw());
                        if (bar < 100)
                            bar += 1;
                    }
                } else if (sum != Currency()) {
                    // A share of the sum is only cut off, not raised: three equal amounts give 33
                    // each. With a sum of zero the bar stays 0.
                    bar = int(v.Raw() * 100 / sum.Raw());
                }
            }
            ASG.SetCells(BarCol, r, QString::number(bar), Platform::TCellData::Integer(bar));
        }
        // The footer gets the sum of the checked rows only, so it can be lower than the sum of the
        // rows shown.
        if (WriteTotal && ASG.RowCount() > 0)
            ASG.SetCells(ValueCol, ASG.RowCount() - 1, GridCells::FloatToCell(sum),
                         GridCells::FloatToData(sum));
    });
}

} // namespace Korimo::Forms::SvodReport
