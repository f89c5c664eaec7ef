/*
 * Keeps a flat list of the report's pages and answers which page a row stands for. Fill stores a
 * page's pointer in its item under Qt::UserRole and leaves separators without one; CurrentSheet
 * and both Select calls go by that pointer alone, so texts and order can change without touching
 * them. The list does not own the pages, which must outlive its use of them. LoadWidth and
 * SaveWidth keep the list's width in an ini file.
 */
#include "reports/svodreportlist.h"

#include "forms/formmethods.h"
#include "platform/ini/memini.h"
#include "reports/svodchartpages.h"
#include "reports/svodtablepages.h"

#include <QSignalBlocker>

namespace Korimo::Forms::SvodReport {

using Classes::Common::FormMethods;

namespace {

const QString SvodSection = QStringLiteral("SvodReport");
const QString WidthKey = QStringLiteral("List Width");

// The role holds a QObject pointer, so it is cast back to a widget here; an item without data
// gives null.
QWidget *SheetOf(const QListWidgetItem *Item) {
    return qobject_cast<QWidget *>(Item->data(Qt::UserRole).value<QObject *>());
}

} // namespace

TSvodReportList::TSvodReportList(QWidget *Parent) : QListWidget(Parent) {
    setObjectName(QStringLiteral("lbReportList"));
}

TSvodReportList::~TSvodReportList() = default;

void TSvodReportList::Fill(const TSvodTablePages &Tables, const TSvodChartPages &Charts) {
    clear();
    using K = TSvodGridKind;
    const auto sheet = [&](K Kind) { return Tables.Sheet(Kind); };
    const QList<QPair<const char *, QWidget *>> items = {
        {"Простой сводный отчет", sheet(K::Prostoy)},
        {"Полный сводный отчет", sheet(K::Polniy)},
        {"Роуминг", sheet(K::Rouming)},
        {"", nullptr},
        {"Короткие и сервисные номера", sheet(K::ShortNumbers)},
        {"По оператору и региону", sheet(K::OperAndReg)},
        {"", nullptr},
        {"По сервисам: суммарный", sheet(K::ServicesSummar)},
        {"По сервисам: телефоны (вар.1)", sheet(K::ServicesPhones)},
        {"По сервисам: телефоны (вар.2)", sheet(K::ServicesPhones2)},
        {"", nullptr},
        {"По месяцам (без учета АП.)", sheet(K::ByMonth)},
        {"По дням недели и времени суток", sheet(K::WeekHour)},
        {"", nullptr},
        {"Лимиты", sheet(K::Limits)},
        {"", nullptr},
        {"По подразделениям", sheet(K::Department)},
        {"", nullptr},
        {"График: Расход по телефонам", Charts.PhonesSheet()},
        {"График: Расход по дням", Charts.DaysSheet()},
        {"", nullptr}};
    for (const auto &[text, page] : items) {
        auto *item = new QListWidgetItem(QString::fromUtf8(text), this);
        // An item without flags can be neither selected nor enabled, which makes the empty row a
        // mere gap.
        if (page)
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(page)));
        else
            item->setFlags(Qt::NoItemFlags);
    }
    FormMethods::FitListWidth(this);
    setCurrentRow(0);
}

QWidget *TSvodReportList::CurrentSheet() {
    int row = currentRow();
    if (row < 0)
        return nullptr;
    // Row 3, the gap after the roaming item, moves on to row 4; the closing gap at row 20 has
    // nothing after it and gives null.
    while (row < count() && !item(row)->data(Qt::UserRole).value<QObject *>())
        ++row;
    if (row >= count())
        return nullptr;
    if (row != currentRow()) {
        const QSignalBlocker block(this);
        setCurrentRow(row);
    }
    return SheetOf(item(row));
}

void TSvodReportList::Select(const QWidget *Sheet) {
    // A page that has no item, such as the custom sheet, leaves the current row as it was.
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole).value<QObject *>() == Sheet) {
            const QSignalBlocker block(this);
            setCurrentRow(i);
            break;
        }
}

void TSvodReportList::Select(const TSvodTablePages &Tables, TSvodGridKind Kind) {
    Select(Tables.Sheet(Kind));
}

void TSvodReportList::LoadWidth(Platform::TMemIniFile *Ini) {
    const int width = Ini ? Ini->ReadInteger(SvodSection, WidthKey, 200) : 200;
    setMinimumWidth(0);
    // A stored width of 0 or 1 would leave the list practically invisible, so it becomes 200; a
    // stored 150 stays.
    setFixedWidth(width <= 1 ? 200 : width);
}

void TSvodReportList::SaveWidth(Platform::TMemIniFile *Ini) const {
    if (Ini)
        Ini->WriteInteger(SvodSection, WidthKey, FormMethods::ListWidthToSave(this));
}

} // namespace Korimo::Forms::SvodReport
