/*
 * Works out a phone's cost memo for client 139, shows it as a page of the call-detail window and
 * writes the same page into the workbook. The page's constructor loads the layout into a grid,
 * then has Client139Values compute the figures and FillClient139Grid put them over the
 * placeholders. ExportToExcel later reads that filled grid, not the summary. It loads the layout
 * again, because the filled grid no longer tells which cells were amounts. The resource has to be
 * registered before the first layout load on either path.
 */
#include "reports/client139.h"

#include "analysis/phonedetailbuild.h"
#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/sysutils.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

// Outside any namespace, as the resource macro needs.
static void InitClient139Resources() {
    Q_INIT_RESOURCE(client139);
}

namespace Korimo::Forms::PhoneDetail {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Common::TAdvGridExcelIO;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;
namespace PD = Classes::PhoneDetail;

namespace {

// The placeholders that receive amounts: written into the sheet as numbers.
const char *const AmountKeys[] = {"EfirCost",  "AbonPlata",   "Rouming",
                                  "TotalCost", "NotWorkTime", "NotWorkDays"};

// The match is exact and case-sensitive: a layout cell counts as an amount when the key is its
// whole text, so a key with words around it is exported as text.
bool IsAmountKey(const QString &text) {
    for (const char *k : AmountKeys)
        if (text == QLatin1String(k))
            return true;
    return false;
}

// Keys are padded with zeros to Width before the lookup, because the groups are keyed by text:
// hour 6 with Width 2 asks for "06", weekday 6 with Width 1 for "6".
Currency CostOf(Types::TStrKeyArray &Group, std::initializer_list<int> Keys, int Width) {
    Currency sum;
    for (const int k : Keys)
        sum += Group.GetCurrValue(QStringLiteral("%1").arg(k, Width, 10, QLatin1Char('0')),
                                  QStringLiteral("Cost_T"));
    return sum;
}

QString Caption() {
    return QString::fromUtf8(Client139Caption);
}

} // namespace

QString Client139LayoutName() {
    return QStringLiteral("asg_139_noviy_list_detalizacii_asg");
}

QString FormatPhone10(const QString &Phone) {
    if (Phone.size() != 10)
        return Phone;
    // Compares with the ASCII digits, so ten characters with a space, a plus or a letter among
    // them come back unformatted; "9161234567" becomes "916-123-4567".
    for (const QChar ch : Phone)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return Phone;
    return Phone.left(3) + QLatin1Char('-') + Phone.mid(3, 3) + QLatin1Char('-') + Phone.mid(6);
}

TClient139Values Client139Values(const TPhoneSvod *S, PD::TPhoneDetailGroups &Groups) {
    TClient139Values v;
    // These two come from the groups alone and are worked out before the null check, so the page
    // has them even without a summary.
    v.NotWorkDays = CostOf(Groups.Table(PD::gkWeekDays), {6, 7}, 1);
    v.NotWorkTime =
        CostOf(Groups.Table(PD::gkHoursWorkDays), {20, 21, 22, 23, 0, 1, 2, 3, 4, 5, 6}, 2);
    if (!S)
        return v;
    v.HasSvod = true;
    v.DepName = S->Department();
    v.SotrudName = S->SotrudName();
    v.PhoneNum = FormatPhone10(S->PhoneNum);
    // A phone without dated calls has no period end: the heading stays empty rather than
    // failing the whole report.
    if (!S->DateEnd.isEmpty())
        v.DetailPeriod = QStringLiteral("Анализ использования средств мобильной связи за ") +
                         Rtl::FormatDateTime(QStringLiteral("mmmm yyyy"),
                                             CommonMethods::SQLDateTimeToDateTime(
                                                 S->DateEnd + QStringLiteral("235959")));
    // Roaming is taken out of the calls' sum here and added back in TotalCost, so it is counted
    // once: calls of 300 with 80 of roaming, and fees of 150, give 220 + 80 + 150 = 450.
    v.EfirCost = S->TotalMoney_only_calls() - S->Rouming_Total_Money();
    v.AbonPlata = S->abon_plata() + S->other_plata();
    v.Rouming = S->Rouming_Total_Money();
    v.TotalCost = v.Rouming + v.EfirCost + v.AbonPlata;
    return v;
}

void FillClient139Grid(Platform::TAdvStringGrid &Grid, const TClient139Values &Values) {
    auto text = [&](const char *key, const QString &value) {
        GridCells::FillASGCell(Grid, QLatin1String(key), value);
    };
    // Stores the number as cell data beside the shown text; ExportToExcel passes both to CellValue
    // for the amount cells.
    auto money = [&](const char *key, Currency value) {
        GridCells::FillASGCell(Grid, QLatin1String(key), GridCells::FloatToCell(value, -1),
                               GridCells::FloatToData(value, -1));
    };
    if (Values.HasSvod) {
        text("DepName", Values.DepName);
        text("SotrudName", Values.SotrudName);
        text("PhoneNum", Values.PhoneNum);
        text("DetailPeriod", Values.DetailPeriod);
        money("EfirCost", Values.EfirCost);
        money("AbonPlata", Values.AbonPlata);
        money("Rouming", Values.Rouming);
        money("TotalCost", Values.TotalCost);
    }
    money("NotWorkDays", Values.NotWorkDays);
    money("NotWorkTime", Values.NotWorkTime);
}

namespace {

// The client pages' image: a written sheet.
QIcon ClientPageImage() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(3, 1, 10, 13);
    painter.setPen(QColor(40, 90, 170));
    for (int y = 4; y <= 11; y += 2)
        painter.drawLine(5, y, 11, y);
    return QIcon(p);
}

} // namespace

TClient139Page::TClient139Page(TPhoneDetailPageHost &Host, const TPhoneSvod *S,
                               PD::TPhoneDetailGroups &Groups) {
    try {
        InitClient139Resources();
        QWidget &sheet = Host.InsertPage(0, QString::fromLatin1(Client139PageName), Caption(),
                                         ClientPageImage());
        // Both items go in at row 0, so the later one ends up on top: the captioned item is row 0
        // and the blank one separates it from the items below. ShowListRow(0) relies on this
        // order.
        Host.InsertListItem(0, QString(), nullptr);
        Host.InsertListItem(0, Caption(), &sheet);

        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        // Owned by sheet as its Qt parent. FGrid is a plain pointer, so Grid and ExportToExcel may
        // be used only while the host's page exists.
        FGrid = new Platform::TAdvStringGrid(&sheet);
        FGrid->setObjectName(QString::fromLatin1(Client139GridName));
        FGrid->setSelectionMode(QAbstractItemView::NoSelection);
        FGrid->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(FGrid);
        GridCells::LoadASGFromResource(*FGrid, Client139LayoutName());
        FillClient139Grid(*FGrid, Client139Values(S, Groups));

        Host.ShowListRow(0);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("TClient139Page"),
                          {QStringLiteral("{7C3E91A4-52D8-4B6F-9E07-A1D4F6B28C35}")}, &e);
    }
}

void InsertClient139TemplateSheet(Platform::TWorkbook &Book) {
    try {
        InitClient139Resources();
        const QString name = Caption();
        // IndexOf counts sheets from 1 and gives 0 for an absent name, so the position doubles as
        // the found test.
        if (const int old = Book.IndexOf(name))
            Book.RemoveSheet(old);
        // The template carries the layout's texts at their places, with the client's look.
        Platform::TAdvStringGrid layout;
        GridCells::LoadASGFromResource(layout, Client139LayoutName());
        TAdvGridExcelIO io(&layout);
        // ExportToExcel writes grid cell (c, r) to sheet cell (r + 1, c + 1). The template
        // therefore starts at the grid's row and column 0 and keeps hidden columns; dropping one
        // would shift the formats away from their values.
        io.GridStartRow = 0;
        io.GridStartCol = 0;
        io.Options.ExportHiddenColumns = true;
        io.OnCellFormat = [](int col, int row, int, int, const QString &,
                             Platform::TCellFormat &f) {
            f.FontName = QStringLiteral("Arial");
            f.FontSize = 10;
            if ((row == 2 || row == 3 || row == 7) && col <= 5)
                f.Border = true;
        };
        io.XLSExport(Book, name, 0, 0, Classes::Common::TInsertInSheet::InsertInSheet_Clear);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("InsertClient139TemplateSheet"),
                          {QStringLiteral("{2A8F6D13-C94E-4E71-B5A0-3D7E19C6F482}")}, &e);
    }
}

void TClient139Page::ExportToExcel(Platform::TWorkbook &Book,
                                   Classes::Common::IProgress *Progress) const {
    const Platform::TAdvStringGrid *grid = FGrid;
    try {
        if (Progress)
            Progress->Progress(1, 13, QStringLiteral("0/13: ") + Caption());
        InsertClient139TemplateSheet(Book);
        Platform::TWorksheet *sheet = Book.SheetByName(Caption());
        if (!sheet)
            throw TxException(QStringLiteral("Нет листа \"%1\"").arg(Caption()),
                              {QStringLiteral("{E5B2047C-8A3D-4F19-A6C8-70D1B3E9F25A}")});
        // Only the values: the template's formats, merges and widths stay.
        Platform::TAdvStringGrid layout;
        // The placeholder names, read at the same positions as the grid's cells, mark the amounts:
        // where the layout says TotalCost, the grid's cell is written through CellValue.
        GridCells::LoadASGFromResource(layout, Client139LayoutName());
        for (int r = 0; r < grid->RowCount(); ++r) {
            for (int c = 0; c < grid->ColCount(); ++c) {
                const QString text = grid->Cells(c, r);
                const bool amount = r < layout.RowCount() && c < layout.ColCount() &&
                                    IsAmountKey(layout.Cells(c, r));
                // An empty text outside the amounts is written as an empty value, which replaces
                // the placeholder name the template put in that cell; skipping it would leave,
                // say, "DepName" on the sheet.
                sheet->SetValue(r + 1, c + 1,
                                amount ? TAdvGridExcelIO::CellValue(text, grid->CellData(c, r))
                                : text.isEmpty() ? Platform::TExcelValue()
                                                 : Platform::TExcelValue::FromText(text));
            }
        }
        Book.SetActiveSheet(1);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("TClient139Page::ExportToExcel"),
                          {QStringLiteral("{0D94B7E2-3F61-4C8A-92B5-E6A71C0F3D48}")}, &e);
    }
}

} // namespace Korimo::Forms::PhoneDetail
