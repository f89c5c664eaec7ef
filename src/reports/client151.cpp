/*
 * Gathers the figures of the limit overrun report and writes them as the first sheet of a
 * call-detail workbook. Client151Values reads them from the phone's summary and from a name/value
 * table in the call-detail database; it touches no workbook. MergeClient151Workbook then puts the
 * sheets in order and fills the new one in three passes: template, values, formulas. The formulas
 * refer to the value cells by address, so a row moved in the template has to be moved in the other
 * two passes as well.
 */
#include "reports/client151.h"

#include "analysis/phonesvod.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/excel/workbook.h"
#include "reports/vat.h"
#include "storage/customertables.h"

#include <QDate>

namespace Korimo::Forms::PhoneDetail {

using Rtl::Currency;

namespace {

const Currency Vat = Korimo::Reports::VatFactor();

void Label(Platform::TWorksheet &s, int row, int col, const QString &text, bool bold = false) {
    Platform::TCellFormat f;
    f.FontName = QStringLiteral("Arial");
    f.FontSize = 10;
    f.Bold = bold;
    s.SetCell(row, col, Platform::TExcelValue::FromText(text), f);
}

// The client's template: labels, headings and the value cells still reading "<%VALUE%>".
void BuildTemplate(Platform::TWorksheet &s) {
    Label(s, 1, 1, QStringLiteral("ЗАО \"Kestrin\""), true);
    Label(s, 3, 1, QStringLiteral("Отчет / Report"), true);
    Label(s, 4, 1, QStringLiteral("overriding limit of mobile communication "));
    Label(s, 5, 1, QStringLiteral("о превышении лимита на мобильную связь"));
    Label(s, 10, 1, QStringLiteral("NAME / Имя :"));
    Label(s, 12, 1, QStringLiteral("TELEPHONE # / Номер телефона: "));
    Label(s, 14, 1, QStringLiteral("Report date / Дата отчета:"));
    Label(s, 16, 1, QStringLiteral("Invoice # / Счет №:"));
    Label(s, 17, 1, QStringLiteral("Invoice date / Дата счета :"));
    Label(s, 19, 1, QStringLiteral("Nbr."), true);
    Label(s, 19, 2, QStringLiteral("DETAILS"), true);
    Label(s, 19, 4, QStringLiteral("AMOUNT, RUB"), true);
    Label(s, 20, 1, QStringLiteral("№п/п"), true);
    Label(s, 20, 2, QStringLiteral("Описание, детализация"), true);
    Label(s, 20, 4, QStringLiteral("Сумма, руб"), true);
    Label(s, 21, 1, QStringLiteral("1"));
    Label(s, 21, 2,
          QStringLiteral("Business calls, user charge, additional payments w/o VAT / служебные "
                         "звонки, абонентская плата, доп. услуги, сумма без НДС"));
    Label(s, 22, 1, QStringLiteral("2"));
    Label(s, 22, 2, QStringLiteral("Private calls w/o VAT / личные звонки  без НДС"));
    Label(s, 23, 1, QStringLiteral("3"));
    Label(s, 23, 2, QStringLiteral("Total w/o VAT / итого без НДС"));
    Label(s, 27, 2, QStringLiteral("For inforamtion / для информации:"));
    Label(s, 28, 2, QStringLiteral("Limit  w/o VAT/ лимит без НДС"));
    Label(s, 29, 2, QStringLiteral("Total with VAT/ Итого с НДС"));
    Label(s, 32, 1, QStringLiteral("________________________"));
    s.SetColumnWidth(1, 32);
    s.SetColumnWidth(2, 60);
    s.SetColumnWidth(3, 30);
    s.SetColumnWidth(4, 16);
    // The same seven cells that MergeClient151Workbook overwrites; a cell added here and not there
    // would go out still reading the marker.
    for (const auto &[row, col] :
         {std::pair{10, 3}, {12, 3}, {16, 3}, {17, 3}, {22, 4}, {28, 4}, {29, 4}})
        s.SetText(row, col, QStringLiteral("<%VALUE%>"));
}

// The template's formulas with the values they give for the written cells: the report date,
// the total without VAT from the total with it, the business part as the rest after the
// private calls.
void WriteFormulas(Platform::TWorksheet &s, const TClient151Values &Values) {
    Platform::TCellFormat date;
    date.NumFormat = QStringLiteral("dd.mm.yyyy");
    date.Align = Qt::AlignLeft;
    s.SetFormat(14, 3, date);
    // Excel recomputes TODAY() on opening, so the date follows the day of viewing. The stored
    // result is the day's serial number counted from 30 December 1899: 1 January 2024 is 45292.
    s.SetFormula(14, 3, QStringLiteral("=TODAY()"),
                 double(QDate(1899, 12, 30).daysTo(QDate::currentDate())), true);
    const Currency withoutVat = Values.Total / Vat;
    s.SetFormula(23, 4, QStringLiteral("=D29/1.18"), withoutVat.ToDouble());
    s.SetFormula(21, 4, QStringLiteral("=D23-D22"), (withoutVat - Values.Private).ToDouble());
}

} // namespace

TClient151Values Client151Values(const Classes::CalcPhoneSvod::TPhoneSvod &S, bool AddNds,
                                 Platform::TADOConnection *Detail) {
    TClient151Values v;
    v.SotrudName = S.SotrudName();
    v.PhoneNum = S.PhoneNum;
    // Without the client table (no bill read by its readers) the invoice cells stay empty.
    const QString table =
        Storage::TCustomerWriter::TableName(Storage::TCustomerTable::Customer_151_152);
    if (Detail && Detail->TableNames().contains(table, Qt::CaseInsensitive)) {
        Platform::TADOQuery q(Detail);
        Storage::TCustomerWriter::SelectRows(q, Storage::TCustomerTable::Customer_151_152,
                                             QStringLiteral("id, FieldName, FieldValue"));
        q.Open();
        // The flags make the first row of each name win, even when its value is empty; later
        // duplicates are passed over.
        bool num = false, date = false;
        for (; !q.Eof(); q.Next()) {
            const QString name = q.FieldByName(QStringLiteral("FieldName")).AsString();
            const QString value = q.FieldByName(QStringLiteral("FieldValue")).AsString();
            if (!num && name == QStringLiteral("Номер счета")) {
                v.InvoiceNum = value;
                num = true;
            } else if (!date && name == QStringLiteral("Дата счета")) {
                v.InvoiceDate = value;
                date = true;
            }
        }
    }
    // Types other than "T" and "F" leave Limit empty, and the sheet's limit cell then gets an
    // empty text.
    const auto &l = S.Limits();
    if (l.limit_type == QStringLiteral("T"))
        v.Limit = QString::number(l.limit_money_Total);
    else if (l.limit_type == QStringLiteral("F"))
        v.Limit = QString::number(l.limit_money_Full);
    const Currency total = S.UseTotalPlataFromDetail()
                               ? S.total_plata()
                               : S.TotalMoneyCalculated_with_abon_and_other();
    // The report's amounts carry VAT already when it adds it.
    v.Total = AddNds ? total : total * Vat;
    // Total ends up with VAT and Private without it, whatever AddNds says. With a factor of 1.18
    // and AddNds set, 1180 and 236 give Total 1180 and Private 200; the sheet then shows 1000
    // without VAT and 800 for the business part.
    v.Private = AddNds ? S.na_sotrudnika_with_abon_and_other() / Vat
                       : S.na_sotrudnika_with_abon_and_other();
    return v;
}

void MergeClient151Workbook(Platform::TWorkbook &Book, const TClient151Values &Values) {
    const QString name = QString::fromUtf8(Client151SheetName);
    // An earlier client sheet is removed first, since the count and the position 3 below are meant
    // for the workbook without it.
    if (const int old = Book.IndexOf(name))
        Book.RemoveSheet(old);
    // The sheet is chosen by position, not by name: A, B, C become C, A, B, and the insert below
    // puts the client sheet before them. With fewer than three sheets the order and the tab
    // colours stay as they are.
    if (Book.SheetCount() >= 3) {
        Book.MoveSheet(3, 1);
        Book.Sheet(1).SetTabColor(Platform::ExcelColorIndex(14));
    }
    Platform::TWorksheet &s = Book.AddSheet(name, 1);
    BuildTemplate(s);
    s.SetText(10, 3, Values.SotrudName);
    s.SetText(12, 3, Values.PhoneNum);
    s.SetText(16, 3, Values.InvoiceNum);
    s.SetText(17, 3, Values.InvoiceDate);
    // The private sum and the total are written as numbers because the formulas calculate with
    // them; the phone, the invoice fields and the limit go in as text.
    s.SetNumber(22, 4, Values.Private.ToDouble());
    s.SetText(28, 4, Values.Limit);
    s.SetNumber(29, 4, Values.Total.ToDouble());
    WriteFormulas(s, Values);
}

} // namespace Korimo::Forms::PhoneDetail
