/*
 * Spreads the difference between the sum due in the source call details and the program's own
 * total over the phones, in proportion to their limits. The simple report is corrected first, and
 * this changes the phone summaries themselves; the full report, the limits and the departments are
 * then rewritten from those summaries. Row numbers and footers collected on the simple report
 * carry over to the other sheets, so that order has to stay.
 */
#include "reports/svodcostcorrection.h"

#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "reports/svodtotals.h"
#include "reports/vat.h"
#include "shell/windowcontext.h"
#include "storage/datbaseconnections.h"
#include "storage/svodcommands.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;
using Rtl::Currency;

const char *const TSvodCostCorrection::ColumnCaption = "Dobrasta: Корректировка";

namespace {

const QString ErrorCaption = QStringLiteral("Ошибка");

// A money cell rewritten: its text and, when it has one, its value object.
void SetMoney(TAdvStringGrid &ASG, int col, int row, Currency value) {
    // A cell outside the grid is passed over, so callers may use fixed column numbers on a sheet
    // that lacks some of them.
    if (col >= ASG.ColCount() || row >= ASG.RowCount())
        return;
    if (auto *v = dynamic_cast<Types::TFloatCellValue *>(ASG.Objects(col, row)))
        v->Value = value;
    ASG.SetCells(col, row, GridCells::FloatToCell(value), GridCells::FloatToData(value));
}

// A sheet too narrow to have the column is left as it is.
void NullIfMinus(TAdvStringGrid &ASG, int col) {
    if (col < ASG.ColCount())
        GridCells::SetNullIfMinusToAsgColumn(ASG, col);
}

} // namespace

// Each check that fails shows its own message and returns normally, so the caller's build goes on
// without the correction. Only unexpected exceptions are wrapped and thrown.
void TSvodCostCorrection::ApplyClientCostCorrection(TSvodReport &Report, TSvodTablePages &Tables,
                                                    TSvodPageHost &Host) {
    try {
        if (!Platform::Dialogs::Question(
                QStringLiteral("Скорректировать распределение затрат (\"На сотрудника\", \"На "
                               "организацию\") по сумме \"К оплате\" из исходной детализации?"),
                QStringLiteral("Продолжить"), &Host.DialogParent()))
            return;
        using K = TSvodGridKind;
        TSvodTablePages &tables = Tables;
        // The count before the insertion is the index of the new last column. Adding it at the end
        // keeps the fixed numbers 16, 17, 20 and 21 used below valid.
        const int col = tables.ColCount(K::Prostoy);
        tables.EditSheet(K::Prostoy, [col](TAdvStringGrid &prostoy) {
            prostoy.InsertCols(col, 1);
            prostoy.SetCells(col, 0, QString::fromUtf8(ColumnCaption));
            if (prostoy.FixedRows() > 1)
                prostoy.MergeCells(col, 0, 1, prostoy.FixedRows());
            prostoy.SetColWidths(col, 110);
        });

        // Unlimited phones (a negative limit) take no part in the weights.
        const auto weight = [](const TPhoneSvod &s) {
            // Limits of -1, 300 and 700 give weights 0, 300 and 700, a sum of 1000.
            return qMax(0, s.Limits().limit_money_Full);
        };
        qint64 limits = 0;
        Currency calculated;
        const auto &svods = Report.PhoneSvods();
        for (int i = 0; i < svods.Count(); ++i) {
            const TPhoneSvod &s = *svods.Items(i);
            // The "TOTAL" summary supplies the calculated sum and is kept out of the weights, or
            // the phones' shares would no longer add up to the difference.
            if (s.SvodID() == QLatin1String("TOTAL"))
                calculated = s.TotalMoneyCalculated_with_abon_and_other();
            else
                limits += weight(s);
        }

        std::optional<QString> dueText;
        try {
            dueText = Storage::Customer213Value(Host.Context().DM->ADOConnectionDetail,
                                                QStringLiteral("К оплате"));
        } catch (const std::exception &) {
            Platform::Dialogs::Error(
                QStringLiteral("В базе данных не найдена таблица Customer_213. "
                               "Dobrasta:Корректировка невозможна. Загрузите детализацию заново!"),
                ErrorCaption, &Host.DialogParent());
            return;
        }
        if (!dueText) {
            Platform::Dialogs::Error(
                QStringLiteral("В таблице Customer_213 не найден показатель \"К оплате\". "
                               "Возможно, изменился формат детализаций. "
                               "Dobrasta:Корректировка невозможна!"),
                ErrorCaption, &Host.DialogParent());
            return;
        }
        Currency due = CommonMethods::MyStrToCurrDef(*dueText, Currency());
        // The first reason that applies is the one shown. The test of the limits also protects the
        // division by their sum below.
        const QString failure =
            due == Currency()
                ? QStringLiteral("Значение \"К оплате\" в исходной детализации равно нулю. "
                                 "Возможно, изменился формат детализаций. "
                                 "Dobrasta:Корректировка невозможна!")
            : calculated == Currency()
                ? QStringLiteral("Сумма всех затрат по мнению программы равна нулю. Возможно, "
                                 "изменился формат детализаций. Dobrasta:Корректировка невозможна!")
            : limits == 0 ? QStringLiteral("Сумма лимитов на сотрудников равна нулю. Возможно, что "
                                           "неправильны установлены лимиты. Dobrasta:Корректировка "
                                           "невозможна!")
                          : QString();
        if (!failure.isEmpty()) {
            Platform::Dialogs::Error(failure, ErrorCaption, &Host.DialogParent());
            return;
        }
        // The VAT factor is applied before the subtraction, so it enters the difference and
        // through it every share.
        if (Report.AddNDS())
            due = due * Korimo::Reports::VatFactor();
        // Negative when the program counted more than is due; the shares then lower the phones'
        // sums.
        const Currency difference = due - calculated;

        // The simple report's rows first; the full report and the limits follow its rows.
        QList<QPair<int, const TPhoneSvod *>> corrected;
        // Keyed by the simple report's column numbers, which copyFooter translates to those of the
        // other sheets.
        QHash<int, QPair<QString, Platform::TCellData>> footer;
        tables.EditSheet(K::Prostoy, [&](TAdvStringGrid &prostoy) {
            QSet<const TPhoneSvod *> done;
            for (int r = prostoy.FixedRows(); r < prostoy.RowCount() - prostoy.FixedFooters();
                 ++r) {
                TPhoneSvod *s = svods.GetSvodByID(TSvodReport::PhoneToSvodID(prostoy.Cells(1, r)));
                // Rows without a summary are skipped. A phone shown in several rows is corrected
                // at the first only, since the sums are changed with += and a second pass would
                // add its share again.
                if (!s || done.contains(s))
                    continue;
                done.insert(s);
                if (s->Limits().limit_money_Full < 0)
                    continue;
                // With 1200 due and 1000 calculated the difference is 200; a phone with limit 300
                // out of 1000 gets 200 * 300 / 1000 = 60. Multiplying first keeps the fraction
                // from being lost early.
                const Currency share = difference * qint64(weight(*s)) / limits;
                SetMoney(prostoy, col, r, share);
                s->other_plata_Ref() += share;
                s->TotalMoneyCalculated_with_abon_and_other_Ref() += share;
                s->na_sotrudnika_with_abon_and_other_Ref() += share;
                // A negative employee part is carried over to the organization. With 50 on the
                // employee, 100 on the organization and a share of -80, the employee part becomes
                // -30 and the organization's 70, which equals the new total of 150 - 80. The
                // negative cell itself is dealt with at the end.
                if (s->na_sotrudnika_with_abon_and_other() < Currency())
                    s->na_organizaciyu_with_abon_and_other_Ref() +=
                        s->na_sotrudnika_with_abon_and_other();
                s->PackSums();
                SetMoney(prostoy, 16, r, s->abon_plata() + s->other_plata());
                SetMoney(prostoy, 17, r, s->TotalMoneyCalculated_with_abon_and_other());
                SetMoney(prostoy, 20, r, s->na_sotrudnika_with_abon_and_other());
                SetMoney(prostoy, 21, r, s->na_organizaciyu_with_abon_and_other());
                // Remembers the row with the summary, so the other sheets need no search of their
                // own and skip the same phones.
                corrected.append({r, s});
            }
            // The footer takes the whole difference instead of adding up the shares, so rounding
            // in the division does not show in it.
            prostoy.SetCells(col, prostoy.RowCount() - 1, GridCells::FloatToCell(difference),
                             GridCells::FloatToData(difference));
            // The totals are taken again only after the loop, when all rows hold corrected sums;
            // the copies for the other sheets must follow this.
            for (int c : {16, 17, 20, 21})
                GridCells::SetSummToAsgColumn(prostoy, c);
            for (int c : {17, 20, 21})
                footer[c] = {prostoy.Cells(c, prostoy.RowCount() - 1),
                             prostoy.CellData(c, prostoy.RowCount() - 1)};
        });
        const auto copyFooter = [&footer](TAdvStringGrid &to, int toCol, int fromCol) {
            if (toCol < to.ColCount() && to.RowCount() > 0) {
                const auto cell = footer.value(fromCol);
                to.SetCells(toCol, to.RowCount() - 1, cell.first, cell.second);
            }
        };
        tables.EditSheet(K::Polniy, [&](TAdvStringGrid &polniy) {
            for (const auto &[r, s] : corrected) {
                // A phone's row in the full report is one below its row in the simple one: row 5
                // there is row 6 here.
                SetMoney(polniy, 50, r + 1, s->TotalMoneyCalculated_with_abon_and_other());
                SetMoney(polniy, 53, r + 1, s->na_sotrudnika_with_abon_and_other());
                SetMoney(polniy, 54, r + 1, s->na_organizaciyu_with_abon_and_other());
            }
            copyFooter(polniy, 50, 17);
            copyFooter(polniy, 53, 20);
            copyFooter(polniy, 54, 21);
        });
        tables.EditSheet(K::Limits, [&](TAdvStringGrid &limitsGrid) {
            for (const auto &[r, s] : corrected) {
                SetMoney(limitsGrid, 18, r, s->na_sotrudnika_with_abon_and_other());
                SetMoney(limitsGrid, 19, r, s->na_organizaciyu_with_abon_and_other());
                SetMoney(limitsGrid, 20, r, s->TotalMoneyCalculated_with_abon_and_other());
            }
            // The columns stand in another order on this sheet: the total is in 20 here but in 17
            // on the simple report, while 20 there is the employee part.
            copyFooter(limitsGrid, 20, 17);
            copyFooter(limitsGrid, 18, 20);
            copyFooter(limitsGrid, 19, 21);
        });

        // The department table (and the department summaries) again from the corrected ones;
        // its new cells get their in-cell bars as after the build.
        tables.RefillDepartments();

        // Comes last because the sheets and the refilled department table have been written by
        // now; an earlier pass would be undone by those writes.
        const QList<QPair<K, int>> nullIfMinus = {
            {K::Prostoy, 20}, {K::Polniy, 53}, {K::Limits, 18}, {K::Department, 14}};
        for (const auto &[kind, c] : nullIfMinus)
            tables.EditSheet(kind, [c = c](TAdvStringGrid &g) { NullIfMinus(g, c); });
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ApplyClientCostCorrection"),
                          {QStringLiteral("{6D8B4173-3478-438D-94B2-A99E8E83F808}")}, e);
    }
}

} // namespace Korimo::Forms::SvodReport
