/*
 * Edits, imports and exports the subscription fee and the other payments of phones, and wires
 * these commands into the summary window. A single entry goes from a cell of the full report
 * through a dialog to the database and back into the cell. Import and export move rows of a phone
 * and two amounts between a three-column sheet and the table of the one chosen detail, in the same
 * layout. Install connects the buttons, menu items and grid signals to them, and the header's
 * export to the summary workbook.
 */
#include "reports/svodfees.h"
#include "reports/svodheader.h"
#include "reports/svodnavigation.h"

#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/editbox.h"
#include "forms/gridcells.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/exception.h"
#include "reports/exportfiles.h"
#include "reports/svodexport.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "shell/windowcontext.h"
#include "storage/datbaseconnections.h"
#include "storage/fees.h"
#include "storage/tbase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace Korimo::Forms::SvodReport {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;
using Rtl::Currency;
using Storage::TFeeRow;
using Storage::TFees;

namespace {

// The connection still belongs to the data module; callers only borrow the reference.
Platform::TADOConnection &Reestr(const TSvodPageHost &h) {
    if (!h.Context().DM || !h.Context().Base)
        throw TxException(QStringLiteral("Нет базы для абонентской платы"),
                          {QStringLiteral("{7D3A9E14-B6C2-4F58-8E01-A4C9F2D76B35}")});
    return *h.Context().DM->ADOConnectionReestr;
}

// The table of the one chosen detail, for the import and the export.
QString SingleDetailTable(const TSvodPageHost &h) {
    const Classes::TBase &base = *h.Context().Base;
    // No chosen detail is refused just like several: the fees go to one table, and index 0 names
    // it only when the list has one entry.
    if (base.CurrentDetailNames().size() != 1)
        throw TxException(QStringLiteral("Выберите одну детализацию"),
                          {QStringLiteral("{E6B14C09-3A7F-4D92-B5E8-0C2D9F61A7B3}")});
    return base.DetailTableOnReestr(0);
}

QPixmap KeyGlyph() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    // The ring spans x 1.5 to 7.5 around y 7.5, so the shaft drawn next starts at its right edge;
    // the last two lines are the teeth.
    g.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    g.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 7.5));
    g.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 11));
    g.drawLine(QPointF(14.5, 7.5), QPointF(14.5, 10));
    return p;
}

// An amount as the fee workbook writes it: "," or "." before the decimals, blanks between the
// thousands; empty is 0.
Currency ReadAmount(const QString &text) {
    QString s = text;
    // "1 234,50" becomes "1 234.50" here and "1234.50" once the blanks are gone. A comma is taken
    // as the decimal mark, not as a separator of thousands.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s.remove(QLatin1Char(' '));
    // The no-break space, which often separates thousands in formatted numbers, is a character of
    // its own that the line above doesn't remove.
    s.remove(QChar(0x00A0));
    s = s.trimmed();
    if (s.isEmpty())
        return Currency();
    return CommonMethods::MyStrToCurr(s);
}

} // namespace

bool TSvodFees::IsFeeCell(const TSvodTablePages &Tables, int Col, int Row) {
    return (Col == AbonCol || Col == OtherCol) && Tables.IsDataRow(TSvodGridKind::Polniy, Row);
}

// Returns false when the dialog is cancelled, with nothing stored or changed. The dialog comes
// before any database access, and the grid is changed last, so a failed write leaves the old
// amount on screen.
bool TSvodFees::EnterFee(TSvodReport &Report, TSvodTablePages &Tables, TSvodPageHost &Host, int Col,
                         int Row) {
    constexpr TSvodGridKind Full = TSvodGridKind::Polniy;
    QString prompt;
    QString category;
    if (Col == AbonCol) {
        prompt = QStringLiteral("Введите сумму абонентской платы без НДС");
        // The category tells the storage which of the two amounts to write. It has to match the
        // column, since the same call stores both kinds.
        category = QStringLiteral("ABON_PLATA");
    } else if (Col == OtherCol) {
        prompt = QStringLiteral("Введите сумму прочих платежий без НДС");
        category = QStringLiteral("OTHER_PLATA");
    } else {
        throw TxException(QStringLiteral("Невозможно определить какой параметр запрошен!"),
                          {QStringLiteral("{0F5B8C27-6D1E-4A93-B4C0-8E2A7D5F9163}")});
    }
    // The phone of the row's summary, as the detail writes it.
    const QString shown = Tables.CellAt(Full, 1, Row);
    const Classes::CalcPhoneSvod::TPhoneSvod *svod =
        Report.PhoneSvods().GetSvodByID(TSvodReport::PhoneToSvodID(shown));
    if (!svod)
        throw TxException(QStringLiteral("Не найдены сводные данные для номера: %1").arg(shown),
                          {QStringLiteral("{9A4E1D63-C8B7-4F20-A5D9-3B6E0C7F2814}")});
    // The fee is stored under the summary's own number; the cell's text serves only to look the
    // summary up.
    const QString phone = svod->PhoneNum;
    QString cell = Tables.CellAt(Full, Col, Row).trimmed();
    // A dash in the cell stands for no amount. Cleared, it lets the dialog start from 0, the
    // default passed to the conversion.
    if (cell == QLatin1String("-"))
        cell.clear();
    double value = CommonMethods::MyStrToCurrDef(cell, Currency()).ToDouble();
    if (!Editors::EditBox::TfrmEditBox::InputQueryDbl(QStringLiteral("Редактор"), prompt, value))
        return false;
    // The dialog edits a double in place; the amount goes back to Currency before it is stored or
    // shown.
    const Currency amount = Currency::FromDouble(value);
    // Taken outside the try block, so a missing database is reported with its own text and not as
    // an amount that wasn't written.
    Platform::TADOConnection &reestr = Reestr(Host);
    try {
        const QString table = TFees::TableForPhone(reestr, *Host.Context().Base, phone);
        TFees::EnterFee(reestr, table, phone, category, amount);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Сумма не записана.\r\n") + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{C18F5A02-7E3D-4B69-9A27-D4E0B8C3F561}")}, e);
    }
    Tables.SetCell(Full, Col, Row, GridCells::FloatToCell(amount, Korimo::RoundCost));
    return true;
}

// The whole sheet is read and converted before the database is touched, so an unreadable amount in
// row 50 stops the import with nothing stored. Returns the number of rows read; a phone listed
// twice counts twice.
int TSvodFees::ImportFees(TSvodTablePages &Tables, TSvodPageHost &Host, const QString &FileName) {
    Progress::TProgressForm progress(Tables.ProgressParent(), QStringLiteral("Импорт"),
                                     QStringLiteral("Импорт абон.платы и пр.платежей"), nullptr);
    // Gives both kinds of failure, a bad amount and a refused row, the same message with the file
    // and the sheet's row number.
    const auto fail = [&](int row, const std::exception &e) {
        return TxException(QStringLiteral("Файл: %1\r\nСтрока: %2\r\n\r\nОшибка:\r\n%3")
                               .arg(FileName)
                               .arg(row)
                               .arg(Rtl::ExceptionMessage(e)),
                           {QStringLiteral("{4B7C0E95-1D2A-4F63-8E5B-A9C3D6F2E078}")}, e);
    };
    const Platform::TSheetData sheet = Platform::TExcelReader(FileName).ReadSheet(1);
    const Platform::TValueMatrix m = sheet.Matrix(3);
    QVector<TFeeRow> rows;
    // Rows count from 1 and the first holds the captions. The first row without a phone ends the
    // list, so rows below a gap are not read. As no row is skipped, rows[i] is always sheet row i
    // + 2.
    for (int r = 2; r <= m.Rows(); ++r) {
        const QString phone = m.Text(r, 1).trimmed();
        if (phone.isEmpty())
            break;
        try {
            rows.append({phone, ReadAmount(m.Text(r, 2)), ReadAmount(m.Text(r, 3))});
        } catch (const std::exception &e) {
            throw fail(r, e);
        }
    }
    int pos = 0;
    // The callback's argument isn't used. The position climbs to 100, where the step turns to -1,
    // then falls to 0, where it turns back to 1, so it stays within the bar's range however many
    // calls come.
    int step = 1;
    const TFees::TImportFailure f =
        TFees::TryImportFees(Reestr(Host), SingleDetailTable(Host), rows, [&](int) {
            // The bar swings between 0 and 100.
            pos += step;
            if (pos > 99 || pos < 1)
                step = -step;
            progress.Progress(pos, 100);
        });
    // A negative index means no row failed. Index 0 is the first data row, row 2 of the sheet.
    if (f.Index >= 0)
        throw fail(f.Index + 2, TxException(f.Message, {}));
    return int(rows.size());
}

void TSvodFees::bnImportAPClick(TSvodTablePages &Tables, TSvodPageHost &Host) {
    const QString file = Platform::Dialogs::OpenFile(
        QString(), QStringLiteral("*.xlsx;*.xls|*.xlsx;*.xls"), QString(), &Host.DialogParent());
    if (file.isEmpty())
        return;
    const int n = ImportFees(Tables, Host, file);
    CommonMethods::wait(300);
    CommonMethods::wait(100);
    // The import changes the table but not the grids on screen, hence the request to create the
    // report again.
    Platform::Dialogs::Information(QStringLiteral("Импорт абонентской платы успешно завершен!\r\n"
                                                  "Телефонов: ") +
                                       QString::number(n) + QStringLiteral("\r\n\r\n") +
                                       QStringLiteral("Пересоздайте сводный отчет!"),
                                   QStringLiteral("Импорт успешно завершен!"),
                                   &Host.DialogParent());
}

// Keeps the layout that ImportFees reads: captions in row 1, then phone, subscription fee and
// other payments from row 2. The workbook is built in memory and reaches the file only in the last
// call.
void TSvodFees::WriteFeeWorkbook(TSvodTablePages &Tables, TSvodPageHost &Host,
                                 const QString &FileName) {
    Progress::TProgressForm progress(Tables.ProgressParent(), QStringLiteral("Запись в Excel"),
                                     QStringLiteral("Запись платежей в Excel"), nullptr);
    const QVector<TFeeRow> fees = TFees::ReadFees(Reestr(Host), SingleDetailTable(Host));
    Platform::TWorkbook book;
    Platform::TWorksheet &s = book.AddSheet(QStringLiteral("Лист1"));
    Platform::TCellFormat bold;
    bold.Bold = true;
    Platform::TCellFormat text;
    // "@" is the text format of Excel: it keeps a phone number from being treated as a number,
    // which could drop leading zeros or show a long one in exponent form.
    text.NumFormat = QStringLiteral("@");
    const QStringList captions = {QStringLiteral("Номер"), QStringLiteral("Абон.плата"),
                                  QStringLiteral("Прочие платежи")};
    // The longest text of each column in characters, starting from the caption: "Номер" gives 5,
    // and a phone of 11 digits raises it to 11, so the column becomes 13 wide.
    int widths[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        s.SetCell(1, c + 1, Platform::TExcelValue::FromText(captions[c]), bold);
        widths[c] = int(captions[c].size());
    }
    const auto number = [&](int row, int col, Currency v) {
        // A zero amount leaves its cell empty; ReadAmount turns an empty text back into zero on
        // import.
        if (v == Currency())
            return;
        s.SetNumber(row, col, v.ToDouble());
        // Sheet columns count from 1 and the widths from 0, hence col - 1.
        widths[col - 1] = qMax(widths[col - 1], int(GridCells::FloatToCell(v).size()));
    };
    for (int i = 0; i < fees.size(); ++i) {
        const int row = i + 2;
        s.SetCell(row, 1, Platform::TExcelValue::FromText(fees[i].PhoneNum), text);
        widths[0] = qMax(widths[0], int(fees[i].PhoneNum.size()));
        number(row, 2, fees[i].Abon);
        number(row, 3, fees[i].Other);
        progress.Progress(i + 1, int(fees.size()));
    }
    // Columns fitted to their texts; the caption row stays in view.
    for (int c = 0; c < 3; ++c)
        s.SetColumnWidth(c + 1, widths[c] + 2);
    s.FreezePanes(1, 0);
    book.SaveToFile(FileName);
}

void TSvodFees::bnExportAPClick(TSvodTablePages &Tables, TSvodPageHost &Host) {
    QWidget *parent = &Host.DialogParent();
    const std::optional<QString> chosen =
        ExportFiles::AskSaveName(parent, QStringLiteral("Абонентская плата и прочие платежи"));
    if (!chosen || !ExportFiles::MayReplace(*chosen, parent))
        return;
    WriteFeeWorkbook(Tables, Host, *chosen);
    ExportFiles::OfferToOpen(*chosen, parent);
}

// To be called once per window, since a second call would add another bar and run each command
// twice. The connections keep pointers to the report, tables and host, so these must stay alive as
// long as the signals can arrive; the window as context object ends the connections when it is
// destroyed.
void TSvodFees::Install(TSvodReport &Report, TSvodTablePages &Tables, TSvodHeader &Header,
                        TSvodNavigation &Navigation, TSvodPageHost &Host) {
    TSvodReport *report = &Report;
    TSvodTablePages *tables = &Tables;
    TSvodPageHost *host = &Host;
    QWidget *win = &Host.DialogParent();
    // Wraps a handler so that its exception is shown over the window. Qt doesn't support
    // exceptions thrown out of a slot into its signal code, so a command that can throw should be
    // connected through this.
    const auto guarded = [win](auto f) {
        return [win, f](auto &&...args) {
            try {
                f(args...);
            } catch (...) {
                TxException::ApplicationException(win, std::current_exception());
            }
        };
    };
    QObject::connect(&Header, &TSvodHeader::ExportClicked, win, guarded([report, tables, host]() {
        TSvodExport::bnExportSvodReportsClick(*report, *tables, *host);
    }));

    auto *bar = new QWidget;
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto *bnImportAP = new QPushButton(QStringLiteral("Импорт АП"), bar);
    bnImportAP->setObjectName(QStringLiteral("bnImportAP"));
    auto *bnExportAP = new QPushButton(QStringLiteral("Экспорт АП"), bar);
    bnExportAP->setObjectName(QStringLiteral("bnExportAP"));
    bnImportAP->setToolTip(QStringLiteral("Импорт абон.платы и прочих расходов"));
    bnExportAP->setToolTip(QStringLiteral("Экспорт абон.платы и прочих расходов"));
    barLayout->addWidget(bnImportAP);
    barLayout->addWidget(bnExportAP);
    barLayout->addStretch(1);
    Tables.AddSheetBar(TSvodGridKind::Polniy, bar);
    // Both clicked and triggered pass a bool, so one handler serves the button and the menu item.
    const auto importFees = guarded([tables, host](bool) { bnImportAPClick(*tables, *host); });
    const auto exportFees = guarded([tables, host](bool) { bnExportAPClick(*tables, *host); });
    QObject::connect(bnImportAP, &QPushButton::clicked, win, importFees);
    QObject::connect(bnExportAP, &QPushButton::clicked, win, exportFees);
    // The buttons show on the full report's tab, usable with one chosen detail.
    const auto showButtons = [tables, host, bnImportAP, bnExportAP] {
        TSvodGridKind kind;
        // ActiveKind must come first: kind has no value of its own, and it is read only after the
        // call returned true.
        const bool full = tables->ActiveKind(kind) && kind == TSvodGridKind::Polniy;
        // The same condition as in SingleDetailTable, so the buttons are disabled where the
        // command would throw. Without a base they are disabled too.
        const bool oneDetail =
            host->Context().Base && host->Context().Base->CurrentDetailNames().size() == 1;
        for (QPushButton *b : {bnImportAP, bnExportAP}) {
            b->setVisible(full);
            b->setEnabled(oneDetail);
        }
    };
    // Sets the first state; afterwards it is worked out again only when the active sheet changes.
    showButtons();
    QObject::connect(&Tables, &TSvodTablePages::ActiveSheetChanged, win, showButtons);
    // The context menu's items run the buttons' commands; shown on the full report's tab.
    QAction *imp = Navigation.AddSheetCommand(QStringLiteral("Импорт абон.платы и прочих расходов"),
                                              QStringLiteral("nImportAP"), TSvodGridKind::Polniy);
    QAction *exp =
        Navigation.AddSheetCommand(QStringLiteral("Экспорт абон.платы и прочих расходов"),
                                   QStringLiteral("nExportAP"), TSvodGridKind::Polniy);
    QObject::connect(imp, &QAction::triggered, win, importFees);
    QObject::connect(exp, &QAction::triggered, win, exportFees);

    // The signals may name any cell, so the column and row are checked here before EnterFee, which
    // throws for a column that is neither of the two.
    const auto enterFee = [report, tables, host](int col, int row) {
        if (IsFeeCell(*tables, col, row))
            EnterFee(*report, *tables, *host, col, row);
    };
    QObject::connect(&Tables, &TSvodTablePages::CellButtonClicked, win,
                     guarded([enterFee](TSvodGridKind kind, int col, int row) {
                         if (kind == TSvodGridKind::Polniy && row > 0)
                             enterFee(col, row);
                     }));
    // Double click and Enter on a fee cell come through the navigation, which opens no call
    // detail there.
    QObject::connect(&Navigation, &TSvodNavigation::FeeEntry, win, guarded(enterFee));
    // The key button follows the current cell in the fee columns.
    auto keyAt = std::make_shared<QPoint>(-1, -1);
    QObject::connect(&Tables, &TSvodTablePages::CurrentCellChanged, win,
                     [tables, keyAt](TSvodGridKind kind, int col, int row) {
                         if (kind != TSvodGridKind::Polniy)
                             return;
                         // The old key goes before a new one is placed, so at most one is tracked.
                         // The grid may have been refilled since, with fewer rows or without the
                         // button, so the remembered cell is checked before the removal; the y > 0
                         // test also rejects the empty mark.
                         tables->EditSheet(kind, [&](TAdvStringGrid &g) {
                             if (keyAt->y() > 0 && keyAt->y() < g.RowCount() &&
                                 g.HasButton(keyAt->x(), keyAt->y()))
                                 g.RemoveButton(keyAt->x(), keyAt->y());
                             *keyAt = QPoint(-1, -1);
                             // Moving to a cell outside the fee columns or data rows leaves the
                             // grid without a key.
                             if (IsFeeCell(*tables, col, row)) {
                                 g.AddBitmapButton(col, row, 20, 20, KeyGlyph(),
                                                   Qt::AlignRight | Qt::AlignVCenter);
                                 *keyAt = QPoint(col, row);
                             }
                         });
                     });
}

} // namespace Korimo::Forms::SvodReport
