#include "reports/svodgrids.h"

#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "reports/svodtextsums.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <vector>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Exceptions::TxException;
using Rtl::Currency;
using TGrid = Platform::TAdvStringGrid;

namespace {

// Chooses the writer in WriteCell. Money and Plain both read an amount: Money goes through
// SetFloatValue, while Plain sets the cell's text and data itself.
enum class TKind { Text, Int, Sec, Money, Plain };

// One column of a grid: its captions (one per caption row) and the cell written from a
// summary.
struct TColumn {
    // Top caption row first. A row past the end of the list reads as an empty caption.
    QStringList Captions;
    TKind Kind = TKind::Text;
    // The pointer that belongs to Kind is set and the others stay null; Int serves both TKind::Int
    // and TKind::Sec. A Text column may have none at all, and its cell is then left alone.
    QString (*Text)(const TPhoneSvod &) = nullptr;
    qint64 (*Int)(const TPhoneSvod &) = nullptr;
    Currency (*Money)(const TPhoneSvod &) = nullptr;
};

using TColumns = std::vector<TColumn>;

// The makers Txt, Int, Sec, Mon and Plain pair a kind with the pointer it needs, so WriteCell can
// call that pointer unchecked. The readers are plain functions without state, which lets one table
// serve every row.
TColumn Txt(QStringList c, QString (*f)(const TPhoneSvod &)) {
    return {std::move(c), TKind::Text, f, nullptr, nullptr};
}
TColumn Int(QStringList c, qint64 (*f)(const TPhoneSvod &)) {
    return {std::move(c), TKind::Int, nullptr, f, nullptr};
}
TColumn Sec(QStringList c, qint64 (*f)(const TPhoneSvod &)) {
    return {std::move(c), TKind::Sec, nullptr, f, nullptr};
}
TColumn Mon(QStringList c, Currency (*f)(const TPhoneSvod &)) {
    return {std::move(c), TKind::Money, nullptr, nullptr, f};
}
TColumn Plain(QStringList c, Currency (*f)(const TPhoneSvod &)) {
    return {std::move(c), TKind::Plain, nullptr, nullptr, f};
}
// A column that has captions but is not written from the table: the row number, or a cell that a
// Fill method writes itself.
TColumn Nothing(QStringList c) {
    return {std::move(c), TKind::Text, nullptr, nullptr, nullptr};
}

// The same caption in every one of N caption rows.
QStringList All(const QString &c, int n) {
    // Repeating the caption in each row is what makes CaptionMerges join the rows into one tall
    // cell.
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << c;
    return l;
}

// Whole kilobytes, the rest cut off: 2047 bytes give 1. Traffic of 600 bytes out and 600 in shows
// 1 in the simple report, which adds before dividing, but 0 and 0 in the two columns of the full
// report.
qint64 Kb(quint64 bytes) {
    return qint64(bytes / 1024);
}

// Each macro makes a lambda without captures, which converts to the function pointer of a TColumn.
// S_TEXT takes the name of a method, the other two an expression on the summary s.
#define S_TEXT(f) [](const TPhoneSvod &s) -> QString { return s.f(); }
#define S_INT(e) [](const TPhoneSvod &s) -> qint64 { return qint64(e); }
#define S_MON(e) [](const TPhoneSvod &s) -> Currency { return e; }

// Columns 1.. of the text head every report starts with.
void Head(TColumns &c, int rows, bool tabelShort, bool posit) {
    // Fills columns 1 to 5, and 6 with the position, so the first column after the head is 6 in
    // the simple report and 7 in the grids that show the position.
    c.push_back(Txt(All(QStringLiteral("Телефон"), rows), S_TEXT(PhoneNumAsInReestr)));
    c.push_back(Txt(All(QStringLiteral("Сотрудник"), rows), S_TEXT(SotrudName)));
    c.push_back(Txt(
        All(tabelShort ? QStringLiteral("Таб. номер") : QStringLiteral("Табельный номер"), rows),
        S_TEXT(TabelNum)));
    c.push_back(Txt(All(QStringLiteral("Комментарий"), rows), S_TEXT(SvodComment)));
    c.push_back(Txt(All(QStringLiteral("Подразделение"), rows), S_TEXT(Department)));
    if (posit)
        c.push_back(Txt(All(QStringLiteral("Должность"), rows), S_TEXT(Posit)));
}

// The table is built on first use and then shared. Its order is relied on elsewhere: the column
// filters name columns 3 to 21 by number, and the difference stands in column 19.
const TColumns &ProstoyColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing(All(QStringLiteral("NN"), 2)));
        Head(c, 2, true, false);
        c.push_back(Int(All(QStringLiteral("Количество"), 2), S_INT(s.TotalCallsCount())));
        // The caption speaks of minutes, but the value handed on is in seconds, as in the other
        // Sec columns.
        c.push_back(
            Sec(All(QStringLiteral("Минут"), 2), S_INT(s.Total_Inp_Sec() + s.Total_Out_Sec())));
        c.push_back(
            Int(All(QStringLiteral("SMS"), 2), S_INT(s.SMS_Inp_Count() + s.SMS_Out_Count())));
        c.push_back(Int(All(QStringLiteral("Internet (Кб)"), 2),
                        S_INT(Kb(s.Internet_Inp_Bytes() + s.Internet_Out_Bytes()))));
        c.push_back(Mon(All(QStringLiteral("Короткие/сервисные номера (руб.)"), 2),
                        S_MON(s.ShortNumbers_Cost())));
        const QString r = QStringLiteral("Расход");
        // The five columns share their upper caption, so it becomes one cell above columns 11 to
        // 15, with the lower captions beneath.
        c.push_back(Mon({r, QStringLiteral("На сотрудников")}, S_MON(s.Sotrud_Total_Money())));
        c.push_back(Mon({r, QStringLiteral("На партнеров")}, S_MON(s.Partner_Total_Money())));
        c.push_back(Mon({r, QStringLiteral("На известные")}, S_MON(s.Known_Total_Money())));
        c.push_back(Mon({r, QStringLiteral("Остальные")}, S_MON(s.Personal_Total_Money())));
        c.push_back(Mon({r, QStringLiteral("Всего без аб/пл")}, S_MON(s.TotalMoney_only_calls())));
        const QString ri = QStringLiteral("Расход итоговый");
        c.push_back(
            Mon({ri, QStringLiteral("Аб/пл, пр/плат.")}, S_MON(s.abon_plata() + s.other_plata())));
        c.push_back(Mon({ri, QStringLiteral("Всего с аб/пл")},
                        S_MON(s.TotalMoneyCalculated_with_abon_and_other())));
        const QString sn = QStringLiteral("Суммарные начисления из детализации");
        c.push_back(Mon({sn, QStringLiteral("Начисления")}, S_MON(s.total_plata())));
        c.push_back(Mon({sn, QStringLiteral("Разница")}, S_MON(TSvodGrids::Difference(s))));
        const QString rz = QStringLiteral("Распределение затрат");
        c.push_back(Mon({rz, QStringLiteral("На сотрудника")},
                        S_MON(s.na_sotrudnika_with_abon_and_other())));
        c.push_back(Mon({rz, QStringLiteral("На организацию")},
                        S_MON(s.na_organizaciyu_with_abon_and_other())));
        return c;
    }();
    return cols;
}

// Four columns "group / out-in / measure" of a call kind of the full report.
void OutInp(TColumns &c, const QString &group, const QString &measure,
            TColumn (*kind)(QStringList, qint64 (*)(const TPhoneSvod &)),
            qint64 (*out)(const TPhoneSvod &), Currency (*outMoney)(const TPhoneSvod &),
            qint64 (*inp)(const TPhoneSvod &), Currency (*inpMoney)(const TPhoneSvod &)) {
    // Adds four columns in the order out, its cost, in, its cost. The kind parameter is the maker
    // of the two measure columns: Sec for calls, Int for messages and kilobytes.
    const QString o = QStringLiteral("Исход"), i = QStringLiteral("Вход"),
                  z = QStringLiteral("Затраты");
    c.push_back(kind({group, o, measure}, out));
    c.push_back(Mon({group, o, z}, outMoney));
    c.push_back(kind({group, i, measure}, inp));
    c.push_back(Mon({group, i, z}, inpMoney));
}

// The full report's rounded outgoing minutes column is written apart (it follows a setting).
constexpr int PolniyRoundedColumn = 10;
// Position of the difference in the table below; it has to move with any column put in before it.
constexpr int PolniyDifferenceColumn = 52;
constexpr int ProstoyDifferenceColumn = 19;

// Several numbers elsewhere depend on this order: the rounded minutes in column 10, the fee and
// other charges in 48 and 49 (TSvodFees), the filters of columns 3 to 6, and the blocks in
// PreparePolniyGrid that start at 7, 18, 44, 51 and 53.
const TColumns &PolniyColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing(All(QStringLiteral("NN"), 3)));
        Head(c, 3, false, true);
        const QString k = QStringLiteral("Кол-во соединений");
        // The middle caption is empty where a group has no split into out and in;
        // PreparePolniyGrid stretches the group's caption over that row.
        c.push_back(Int({k, QString(), QStringLiteral("Исход")}, S_INT(s.OutCallsCount())));
        c.push_back(Int({k, QString(), QStringLiteral("Вход")}, S_INT(s.InpCallsCount())));
        const QString m = QStringLiteral("Минут всего"), o = QStringLiteral("Исход"),
                      in = QStringLiteral("Вход"), z = QStringLiteral("Затраты"),
                      min = QStringLiteral("Мин");
        c.push_back(Sec({m, o, min}, S_INT(s.Total_Out_Sec())));
        c.push_back(Nothing({m, o, QStringLiteral("Мин (окр)")})); // PolniyRoundedColumn
        c.push_back(Mon({m, o, z}, S_MON(s.Total_Out_Sec_Money())));
        c.push_back(Sec({m, in, min}, S_INT(s.Total_Inp_Sec())));
        c.push_back(Mon({m, in, z}, S_MON(s.Total_Inp_Sec_Money())));
        OutInp(c, QStringLiteral("Местные звонки"), min, Sec, S_INT(s.Local_Out_Sec()),
               S_MON(s.Local_Out_Money()), S_INT(s.Local_Inp_Sec()), S_MON(s.Local_Inp_Money()));
        const QString mg = QStringLiteral("Междугородние звонки");
        c.push_back(Sec({mg, QString(), min}, S_INT(s.MG_Out_Sec())));
        c.push_back(Mon({mg, QString(), z}, S_MON(s.MG_Out_Money())));
        OutInp(c, QStringLiteral("Роуминговые звонки"), min, Sec, S_INT(s.Rouming_Out_Sec()),
               S_MON(s.Rouming_Out_Sec_Money()), S_INT(s.Rouming_Inp_Sec()),
               S_MON(s.Rouming_Inp_Sec_Money()));
        OutInp(c, QStringLiteral("Звонки сотрудникам"), min, Sec, S_INT(s.Sotrud_Out_Sec()),
               S_MON(s.Sotrud_Out_Money()), S_INT(s.Sotrud_Inp_Sec()), S_MON(s.Sotrud_Inp_Money()));
        OutInp(c, QStringLiteral("Звонки партнерам"), min, Sec, S_INT(s.Partner_Out_Sec()),
               S_MON(s.Partner_Out_Money()), S_INT(s.Partner_Inp_Sec()),
               S_MON(s.Partner_Inp_Money()));
        OutInp(c, QStringLiteral("Звонки на известные"), min, Sec, S_INT(s.Known_Out_Sec()),
               S_MON(s.Known_Out_Money()), S_INT(s.Known_Inp_Sec()), S_MON(s.Known_Inp_Money()));
        OutInp(c, QStringLiteral("SMS"), QStringLiteral("Кол-во"), Int, S_INT(s.SMS_Out_Count()),
               S_MON(s.SMS_Out_Money()), S_INT(s.SMS_Inp_Count()), S_MON(s.SMS_Inp_Money()));
        OutInp(c, QStringLiteral("Internet"), QStringLiteral("Кб"), Int,
               S_INT(Kb(s.Internet_Out_Bytes())), S_MON(s.Internet_Out_Money()),
               S_INT(Kb(s.Internet_Inp_Bytes())), S_MON(s.Internet_Inp_Money()));
        // The group's caption stands over the first of three columns; the next two have it empty,
        // and the explicit block at column 44 spreads it across them.
        c.push_back(Int(
            {QStringLiteral("Короткие/сервисные номера"), QString(), QStringLiteral("Всего (шт.)")},
            S_INT(s.ShortNumbers_Count())));
        c.push_back(Int({QString(), QString(), QStringLiteral("Платных (шт.)")},
                        S_INT(s.ShortNumbers_Count_Payed())));
        c.push_back(Mon({QString(), QString(), QStringLiteral("Затраты (руб.)")},
                        S_MON(s.ShortNumbers_Cost())));
        c.push_back(Mon(All(QStringLiteral("Неизвестный сервис, затраты"), 3),
                        S_MON(s.UnknownService_Money())));
        c.push_back(Mon(All(QStringLiteral("Абон. плата"), 3), S_MON(s.abon_plata())));
        c.push_back(Mon(All(QStringLiteral("Прочие платежи"), 3), S_MON(s.other_plata())));
        c.push_back(Mon(All(QStringLiteral("Всего с аб/пл"), 3),
                        S_MON(s.TotalMoneyCalculated_with_abon_and_other())));
        const QString sn = QStringLiteral("Суммарные начисления из детализации");
        c.push_back(Mon({sn, QString(), QStringLiteral("Начисления")}, S_MON(s.total_plata())));
        c.push_back(
            Mon({sn, QString(), QStringLiteral("Разница")}, S_MON(TSvodGrids::Difference(s))));
        const QString rz = QStringLiteral("Распределение затрат");
        c.push_back(Mon({rz, QString(), QStringLiteral("На сотрудника")},
                        S_MON(s.na_sotrudnika_with_abon_and_other())));
        c.push_back(Mon({rz, QString(), QStringLiteral("На организацию")},
                        S_MON(s.na_organizaciyu_with_abon_and_other())));
        return c;
    }();
    return cols;
}

// After the head, column 7 holds the total cost, which the column filters use as a numeric column.
// The groups at 12 and 18 have an empty middle caption and need the explicit blocks of
// PrepareRoumingGrid.
const TColumns &RoumingColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing(All(QStringLiteral("NN"), 3)));
        Head(c, 3, false, true);
        c.push_back(
            Mon(All(QStringLiteral("Итоговые затраты"), 3), S_MON(s.Rouming_Total_Money())));
        OutInp(c, QStringLiteral("Голосовые вызовы"), QStringLiteral("Мин"), Sec,
               S_INT(s.Rouming_Out_Sec()), S_MON(s.Rouming_Out_Sec_Money()),
               S_INT(s.Rouming_Inp_Sec()), S_MON(s.Rouming_Inp_Sec_Money()));
        const QString in = QStringLiteral("Интернет");
        c.push_back(Int({in, QString(), QStringLiteral("Кб")}, S_INT(Kb(s.Rouming_Bytes()))));
        c.push_back(
            Mon({in, QString(), QStringLiteral("Затраты")}, S_MON(s.Rouming_Bytes_Money())));
        OutInp(c, QStringLiteral("SMS"), QStringLiteral("Кол-во"), Int,
               S_INT(s.Rouming_Out_SMS_Count()), S_MON(s.Rouming_Out_SMS_Money()),
               S_INT(s.Rouming_Inp_SMS_Count()), S_MON(s.Rouming_Inp_SMS_Money()));
        const QString un = QStringLiteral("Неопределенный сервис");
        c.push_back(Mon({un, QString(), QStringLiteral("Исход. затраты")},
                        S_MON(s.Rouming_Out_UnknownService_Money())));
        c.push_back(Mon({un, QString(), QStringLiteral("Вход. затраты")},
                        S_MON(s.Rouming_Inp_UnknownService_Money())));
        return c;
    }();
    return cols;
}

// Week-day and hour cells read their index from the column.
constexpr int WeekHourFirstDay = 3;
// Follows the seven day columns: 3 + 7 = 10, so the hours take columns 10 to 33.
constexpr int WeekHourFirstHour = 10;

// The days and hours have captions here but no reader, since a reader gets the summary without its
// column; FillWeekHourRow writes them by index.
const TColumns &WeekHourColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing(All(QStringLiteral("NN"), 2)));
        c.push_back(Txt(All(QStringLiteral("Телефон"), 2), S_TEXT(PhoneNumAsInReestr)));
        c.push_back(Txt(All(QStringLiteral("Сотрудник"), 2), S_TEXT(SotrudName)));
        const char *days[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
        for (const char *d : days)
            c.push_back(Nothing({QStringLiteral("Расход по дням недели"), QString::fromUtf8(d)}));
        // The captions run from "00-01" to "23-24".
        for (int h = 0; h < 24; ++h)
            c.push_back(Nothing({QStringLiteral("Расход по времени суток"),
                                 QString::asprintf("%02d-%02d", h, h + 1)}));
        const QString wd = QStringLiteral("Дни недели");
        c.push_back(Mon({wd, QStringLiteral("Рабочие")}, S_MON(s.WeekDays_Work())));
        c.push_back(Mon({wd, QStringLiteral("Выходные")}, S_MON(s.WeekDays_Rest())));
        const QString wt = QStringLiteral("С учетом дней недели и времени");
        c.push_back(Mon({wt, QStringLiteral("Рабочее время")}, S_MON(s.Hours_Work())));
        c.push_back(Mon({wt, QStringLiteral("Нерабочее время")}, S_MON(s.Hours_Rest())));
        c.push_back(
            Mon(All(QStringLiteral("Всего без аб/пл"), 2), S_MON(s.TotalMoney_only_calls())));
        return c;
    }();
    return cols;
}

// Columns 1 to 6 and 18 to 20 have readers. Columns 7 to 17 depend on the kind of limit and are
// written by FillLimitsRow, which counts on their positions here.
const TColumns &LimitsColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing(All(QStringLiteral("NN"), 2)));
        Head(c, 2, true, true);
        c.push_back(Nothing(All(QStringLiteral("Сотрудник оплачивает (лимиты)"), 2)));
        c.push_back(Nothing(All(QStringLiteral("Превышение суммарно (руб.)"), 2)));
        // The order of these five services is also the order of the value arrays in FillLimitsRow;
        // both must change together.
        for (const char *s : {"Местные", "Меж.гор.", "Роуминг", "SMS", "Internet"})
            c.push_back(
                Nothing({QStringLiteral("Превышение на разные услуги"), QString::fromUtf8(s)}));
        for (const char *s :
             {"Звонки сотрудникам", "Звонки партнерам", "Абонентскую плату", "Прочие платежи"})
            c.push_back(Nothing({QStringLiteral("Организация оплачивает"), QString::fromUtf8(s)}));
        const QString rz = QStringLiteral("Распределение затрат");
        c.push_back(Plain({rz, QStringLiteral("На сотрудника")},
                          S_MON(s.na_sotrudnika_with_abon_and_other())));
        c.push_back(Plain({rz, QStringLiteral("На организацию")},
                          S_MON(s.na_organizaciyu_with_abon_and_other())));
        c.push_back(Plain({rz, QStringLiteral("Всего")},
                          S_MON(s.TotalMoneyCalculated_with_abon_and_other())));
        return c;
    }();
    return cols;
}

// Just the fixed head, columns 0 to 3. The months or services follow from column 4, appended by
// ListColumn as rows bring them.
const TColumns &ListColumns() {
    static const TColumns cols = [] {
        TColumns c;
        c.push_back(Nothing({QStringLiteral("NN")}));
        c.push_back(Txt({QStringLiteral("Телефон")}, S_TEXT(PhoneNumAsInReestr)));
        c.push_back(Txt({QStringLiteral("Сотрудник")}, S_TEXT(SotrudName)));
        c.push_back(Txt({QStringLiteral("Таб. номер")}, S_TEXT(TabelNum)));
        return c;
    }();
    return cols;
}

#undef S_TEXT
#undef S_INT
#undef S_MON

// A block of cells by its top left corner and size. CaptionMerges counts Row from 0 at the first
// caption row, while the blocks handed to Prepare count it from 1.
struct TMerge {
    int Col, Row, W, H;
};

// Equal neighbouring captions merged: across each row, then down over the runs that repeat
// in the rows below; the explicit blocks replace whatever they overlap.
std::vector<TMerge> CaptionMerges(const TColumns &cols, int rows,
                                  const std::vector<TMerge> &explicitMerges) {
    // A stretch of equal captions in one row, both end columns included. Used marks a run that is
    // already part of a merge.
    struct TRun {
        int C0, C1;
        bool Used;
    };
    // In the simple report the phone caption fills both rows of column 1 and becomes one block, 1
    // wide and 2 high. The caption over columns 11 to 15 stands above five different ones and
    // stays a block 5 wide and 1 high.
    std::vector<std::vector<TRun>> runs(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < int(cols.size());) {
            const QString &t = cols[size_t(c)].Captions.value(r);
            int e = c;
            // An empty caption neither grows nor starts a run, so neighbouring empty cells are not
            // joined to each other.
            while (!t.isEmpty() && e + 1 < int(cols.size()) &&
                   cols[size_t(e + 1)].Captions.value(r) == t)
                ++e;
            if (!t.isEmpty())
                runs[size_t(r)].push_back({c, e, false});
            c = e + 1;
        }
    }
    std::vector<TMerge> merges;
    for (int r = 0; r < rows; ++r)
        for (TRun &run : runs[size_t(r)]) {
            if (run.Used)
                continue;
            run.Used = true;
            const QString &t = cols[size_t(run.C0)].Captions.value(r);
            int h = 1;
            for (int below = r + 1; below < rows; ++below) {
                // A run below joins when it covers the same columns with the same text; a wider,
                // narrower or different one ends the block, so the merges stay rectangles.
                auto hit = std::find_if(runs[size_t(below)].begin(), runs[size_t(below)].end(),
                                        [&](const TRun &b) {
                                            return !b.Used && b.C0 == run.C0 && b.C1 == run.C1 &&
                                                   cols[size_t(b.C0)].Captions.value(below) == t;
                                        });
                if (hit == runs[size_t(below)].end())
                    break;
                // Marked so that the row below does not yield the same cells again as a merge of
                // its own.
                hit->Used = true;
                ++h;
            }
            merges.push_back({run.C0, r, run.C1 - run.C0 + 1, h});
        }
    // Blocks that touch at an edge do not overlap: columns 7 to 8 and 9 to 10 share no cell.
    const auto overlaps = [](const TMerge &a, const TMerge &b) {
        return a.Col < b.Col + b.W && b.Col < a.Col + a.W && a.Row < b.Row + b.H &&
               b.Row < a.Row + a.H;
    };
    // An automatic merge is dropped whole even when an explicit block covers just part of it. In
    // the full report the block at column 7, 2 wide and 2 high, replaces the 2 by 1 run of the
    // group's caption, while the captions in the third row stay.
    for (const TMerge &x : explicitMerges) {
        merges.erase(std::remove_if(merges.begin(), merges.end(),
                                    [&](const TMerge &m) { return overlaps(m, x); }),
                     merges.end());
        merges.push_back(x);
    }
    return merges;
}

// The check mark shown over the check boxes of column 0.
QPixmap CheckedBoxBitmap() {
    // Painted once, in the style the application has at that moment, and kept. It needs a running
    // QApplication.
    static const QPixmap pix = [] {
        QPixmap p(13, 13);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        QStyleOptionButton o;
        o.rect = QRect(0, 0, 13, 13);
        o.state = QStyle::State_On | QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &painter);
        return p;
    }();
    return pix;
}

// The shared layout: filter row 0, caption rows, N phone rows, the footer.
void Prepare(TGrid &ASG, int N, const TColumns &cols, int captionRows, bool checkBoxes, bool bitmap,
             const std::vector<TMerge> &explicitMerges = {}) {
    // Sets up an empty grid for N phones. With 3 caption rows and 100 phones there are 1 + 3 + 100
    // + 1 = 105 rows: the filter row 0, captions in 1 to 3, phones in 4 to 103 and the footer in
    // 104.
    ASG.BeginUpdate();
    ASG.Clear();
    // Also the frozen rows and columns take the grid's row height.
    ASG.SetDefaultRowHeight(20);
    // The frozen rows, columns and footer are taken off before the size changes and put back once
    // the captions are in, so the counts of the former layout cannot exceed a smaller new grid.
    ASG.SetFixedFooters(0);
    ASG.SetFixedRows(0);
    ASG.SetFixedCols(0);
    ASG.SetColCount(int(cols.size()));
    ASG.SetRowCount(1 + captionRows + N + 1);
    for (int c = 0; c < int(cols.size()); ++c)
        for (int r = 0; r < captionRows; ++r)
            ASG.SetCells(c, r + 1, cols[size_t(c)].Captions.value(r));
    // Explicit blocks are given in caption rows counted from 1.
    std::vector<TMerge> shifted;
    // Turns the row of an explicit block into CaptionMerges' count from 0; the + 1 in MergeCells
    // leads back to the grid row, since row 0 belongs to the filters.
    for (TMerge m : explicitMerges) {
        m.Row -= 1;
        shifted.push_back(m);
    }
    // CaptionMerges also returns single cells, which need no merging.
    for (const TMerge &m : CaptionMerges(cols, captionRows, shifted))
        if (m.W > 1 || m.H > 1)
            ASG.MergeCells(m.Col, m.Row + 1, m.W, m.H);
    // The filter row is frozen together with the captions, so FixedRows is the first phone row, as
    // RowOf expects.
    ASG.SetFixedRows(captionRows + 1);
    ASG.SetFixedCols(1);
    ASG.SetFixedFooters(1);
    if (checkBoxes)
        for (int r = 2; r < ASG.RowCount() - 1; ++r)
            ASG.AddCheckBox(0, r, false);
    ASG.SetRowHeights(0, 19);
    ASG.SetSortColumn(1, Platform::TSortDirection::sdAscending);
    if (bitmap)
        ASG.AddBitmap(0, 1, CheckedBoxBitmap(), Qt::AlignCenter);
    ASG.EndUpdate();
}

// Writes one cell by the column's kind. A Text column without a reader is skipped, so what a Fill
// method puts there is not overwritten by the table.
void WriteCell(TGrid &ASG, int col, int row, const TColumn &c, const TPhoneSvod &s) {
    switch (c.Kind) {
    case TKind::Text:
        if (c.Text)
            GridCells::SetStrValue(ASG, col, row, c.Text(s));
        break;
    case TKind::Int:
        GridCells::SetIntValue(ASG, col, row, c.Int(s));
        break;
    case TKind::Sec:
        GridCells::SetSecValue(ASG, col, row, c.Int(s));
        break;
    case TKind::Money:
        GridCells::SetFloatValue(ASG, col, row, c.Money(s));
        break;
    case TKind::Plain:
        // Text and data are both derived from the same amount, so the number behind the cell
        // agrees with what it shows.
        ASG.SetCells(col, row, GridCells::FloatToCell(c.Money(s)),
                     GridCells::FloatToData(c.Money(s)));
        break;
    }
}

// Column 0 and every column of the table; the footer's column 1 reads "ИТОГО: ".
int FillRow(TGrid &ASG, int I, const TPhoneSvod &s, const TColumns &cols) {
    // Returns the grid row, so that callers can add the cells the table does not cover.
    const int row = TSvodGrids::RowOf(ASG, I);
    if (I != TOTAL_ROW)
        ASG.SetCells(0, row, QString::number(I + 1));
    for (int c = 1; c < int(cols.size()); ++c)
        WriteCell(ASG, c, row, cols[size_t(c)], s);
    return row;
}

// A limit's text and, but for no limit, its number.
void SetLimit(TGrid &ASG, int col, int row, int Limit) {
    // A negative limit means no limit: it gets the text of LimitToText and empty data. Zero is a
    // real limit and is stored as the number 0.
    ASG.SetCells(col, row, TSvodGrids::LimitToText(Limit),
                 Limit < 0 ? Platform::TCellData() : Platform::TCellData::Integer(Limit));
}

// Has to run after FillRow, which writes the summary's phone into column 1 of the footer as well;
// the label replaces it.
void Total(TGrid &ASG, int I, int row) {
    if (I == TOTAL_ROW)
        ASG.SetCells(1, row, QStringLiteral("ИТОГО: "));
}

// Errors leave a routine as TxException with its own identity around the cause.
template <class F> void Guarded(const char *name, const char *guid, F &&f) {
    // Standard exceptions, a TxException among them if it derives from one, are wrapped with the
    // routine's name and identifier; anything else passes through unchanged.
    try {
        f();
    } catch (const std::exception &e) {
        throw TxException(QString::fromLatin1(name), {QString::fromLatin1(guid)}, e);
    }
}

// The column of the list grids (from column 4) whose caption row 1 equals Caption, appended
// when there is none.
int ListColumn(TGrid &ASG, const QString &Caption, Qt::CaseSensitivity cs) {
    // Compares with the captions in row 1, the one caption row of these grids. A miss widens the
    // grid by a column, so ColCount can grow with each row written and callers must read it
    // afresh.
    for (int c = 4; c < ASG.ColCount(); ++c)
        if (ASG.Cells(c, 1).compare(Caption, cs) == 0)
            return c;
    const int c = ASG.ColCount();
    ASG.SetColCount(c + 1);
    ASG.SetCells(c, 1, Caption);
    return c;
}

} // namespace

int TSvodGrids::RowOf(const TGrid &ASG, int I) {
    // The footer is the last row; phone 0 stands right under the frozen rows, in row 4 of the full
    // report with its three caption rows.
    return I == TOTAL_ROW ? ASG.RowCount() - 1 : I + ASG.FixedRows();
}

Currency TSvodGrids::Difference(const TPhoneSvod &s) {
    // No charges in the detail means there is nothing to compare with, so the result is 0 and not
    // the whole calculated sum with a minus.
    if (s.total_plata() == Currency())
        return Currency();
    const Currency d = s.total_plata() - s.TotalMoneyCalculated_with_abon_and_other();
    // Differences smaller than a hundredth either way count as rounding and become 0: 0.0099 is
    // dropped, while 0.01 is kept.
    const Currency cent = Currency::FromRaw(100); // 0.01
    if (d < cent && d > Currency() - cent)
        return Currency();
    return d;
}

QString TSvodGrids::LimitToText(int Limit) {
    return Limit < 0 ? QStringLiteral("Б/Л") : QString::number(Limit);
}

QString TSvodGrids::BoolToYesNo(bool Value) {
    return Value ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// Expects four digits of year followed by two of month: "201305" is split into 2013 and 5. An
// empty key stands for amounts without a date.
QString TSvodGrids::MonthKeyToCaption(const QString &Key) {
    const QString key = Key.trimmed();
    if (key.isEmpty())
        return QStringLiteral("Не привязаны к дате (аб.плата, прочие платежи)");
    bool ok = false;
    int year = key.left(4).toInt(&ok);
    if (!ok)
        year = -1;
    // A key with the year alone, "2013", leaves an empty month, which fails to convert and gives
    // the text for an unknown month followed by 2013.
    int month = key.mid(4, 2).toInt(&ok);
    if (!ok)
        month = -1;
    const QString monthPart =
        month == -1 ? QStringLiteral("Месяц не определен: [-1]") : CommonMethods::MonthByNum(month);
    // An unreadable year replaces the whole caption, whatever the month gave.
    if (year == -1)
        return QStringLiteral("Год не определен: [-1]");
    return monthPart + QLatin1Char(' ') + QString::number(year);
}

// Needs no explicit blocks, because a group's caption is repeated over its columns here and
// CaptionMerges finds it.
void TSvodGrids::PrepareProstoyGrid(TGrid &ASG, int N) {
    Guarded("PrepareProstoyGrid", "{4E0C7D21-8B5A-4F3E-9C61-2D7A0B5E8F14}",
            [&] { Prepare(ASG, N, ProstoyColumns(), 2, true, true); });
}

void TSvodGrids::PreparePolniyGrid(TGrid &ASG, int N) {
    Guarded("PreparePolniyGrid", "{A3F1B862-5C0D-47E9-8B24-6E9D1C3A7F50}", [&] {
        // Each block is column, caption row from 1, width and height. They cover the groups whose
        // second caption row is empty, and the columns are those of PolniyColumns, so a column
        // inserted there shifts them.
        Prepare(ASG, N, PolniyColumns(), 3, true, true,
                {{7, 1, 2, 2}, {18, 1, 2, 2}, {51, 1, 2, 2}, {53, 1, 2, 2}, {44, 1, 3, 2}});
    });
}

void TSvodGrids::PrepareRoumingGrid(TGrid &ASG, int N) {
    Guarded("PrepareRoumingGrid", "{6B2E9A14-D7C3-4A58-B1F0-8E4C2D6A9B37}", [&] {
        // Columns 12 and 18 start the internet and the unknown service groups, two columns each,
        // whose middle caption is empty.
        Prepare(ASG, N, RoumingColumns(), 3, true, true, {{12, 1, 2, 2}, {18, 1, 2, 2}});
    });
}

void TSvodGrids::PrepareWeekHourGrid(TGrid &ASG, int N) {
    Guarded("PrepareWeekHourGrid", "{C81D3F56-2A9E-4B07-A6D4-5F1E8B3C0A92}",
            [&] { Prepare(ASG, N, WeekHourColumns(), 2, true, false); });
}

void TSvodGrids::PrepareLimitsGrid(TGrid &ASG, int N) {
    Guarded("PrepareLimitsGrid", "{2F7A5C98-E1B4-4D63-9A0C-7B8E3D1F6A25}",
            [&] { Prepare(ASG, N, LimitsColumns(), 2, true, false); });
}

void TSvodGrids::PrepareByMonthGrid(TGrid &ASG, int N) {
    // Lays out the four fixed columns; the month columns appear when FillByMonthRow meets their
    // keys.
    Guarded("PrepareByMonthGrid", "{9D4B1E73-6C2F-4A85-B3E9-0A7D5C8F2B16}",
            [&] { Prepare(ASG, N, ListColumns(), 1, false, false); });
}

void TSvodGrids::PrepareServicesByPhoneGrid(TGrid &ASG, int N) {
    // The same start as the month grid; here the appended columns are services.
    Guarded("PrepareServicesByPhoneGrid", "{E56A0C2B-9F3D-4B71-8C4E-1D6B9A3F7E08}",
            [&] { Prepare(ASG, N, ListColumns(), 1, false, false); });
}

void TSvodGrids::FillProstoyRow(TGrid &ASG, int I, const TSvod &Svod) {
    // FillRow hands its row to Total, which labels the footer. The column filters call this with
    // TOTAL_ROW to show the total of the visible phones.
    Guarded("FillProstoyRow", "{3A8C6E10-B4D2-4F97-A5E3-9C0B7D2F1E64}",
            [&] { Total(ASG, I, FillRow(ASG, I, Svod, ProstoyColumns())); });
}

void TSvodGrids::FillPolniyRow(TGrid &ASG, int I, const TSvod &Svod, bool RoundByAfter60) {
    Guarded("FillPolniyRow", "{7C1E4A92-3D5B-4E08-B6F1-2A9C8E5D0B73}", [&] {
        const int row = FillRow(ASG, I, Svod, PolniyColumns());
        // The table has no reader for this column, since a reader cannot see the setting.
        // RoundByAfter60 picks one of the two rounded sums, and the cell is written after FillRow
        // for phones and footer alike.
        GridCells::SetSecValue(ASG, PolniyRoundedColumn, row,
                               qint64(RoundByAfter60 ? Svod.Total_Out_Sec_RoundBySecAfter60()
                                                     : Svod.Total_Out_Sec_RoundByMinutes()));
        Total(ASG, I, row);
    });
    // Fixes the values of the two constants. It does not look into the column tables, so a column
    // moved there has to be followed here by hand.
    static_assert(PolniyDifferenceColumn == 52 && ProstoyDifferenceColumn == 19);
}

void TSvodGrids::FillRoumingRow(TGrid &ASG, int I, const TSvod &Svod) {
    Guarded("FillRoumingRow", "{B0D93F27-8A6C-4E15-9B2D-4F7E1A3C6D58}",
            [&] { Total(ASG, I, FillRow(ASG, I, Svod, RoumingColumns())); });
}

void TSvodGrids::FillWeekHourRow(TGrid &ASG, int I, const TSvod &Svod) {
    Guarded("FillWeekHourRow", "{5E2B7D04-C9A1-4F36-8E7B-0D3A6C9F1B42}", [&] {
        const int row = FillRow(ASG, I, Svod, WeekHourColumns());
        // Days are numbered from 1, so day 1 lands in column 3 and day 7 in column 9; element 0 of
        // the day costs is not read.
        for (int d = 1; d <= 7; ++d)
            GridCells::SetFloatValue(ASG, WeekHourFirstDay + d - 1, row,
                                     Svod.WeekDays_Cost()[size_t(d)]);
        // Hours are numbered from 0: hour 0 goes to column 10 and hour 23 to column 33.
        for (int h = 0; h < 24; ++h)
            GridCells::SetFloatValue(ASG, WeekHourFirstHour + h, row, Svod.Hours_Cost()[size_t(h)]);
        Total(ASG, I, row);
    });
}

void TSvodGrids::FillLimitsRow(TGrid &ASG, int I, const TSvod &Svod) {
    // Writes the row without FillRow, since most of its middle columns depend on the limit type.
    // Column 7 tells the type, 8 the single limit, 9 to 13 the five services, 14 to 17 what the
    // organization pays, and 18 to 20 the costs.
    Guarded("FillLimitsRow", "{D47F2A81-6E3B-4C9D-A0B5-8C1E7F4D2A96}", [&] {
        const int row = RowOf(ASG, I);
        if (I != TOTAL_ROW)
            ASG.SetCells(0, row, QString::number(I + 1));
        const TColumns &cols = LimitsColumns();
        for (int c = 1; c <= 6; ++c)
            ASG.SetCells(c, row, cols[size_t(c)].Text(Svod));
        // Blanked first because each limit type fills just some of these cells; a row written a
        // second time would otherwise keep values of the former type.
        for (int c = 8; c <= 17; ++c)
            ASG.SetCells(c, row, QString());
        const auto &L = Svod.Limits();
        // A phone that is not in the directory has no limits to show, just the note in column 7
        // and its costs.
        if (Svod.InReestr) {
            ASG.SetCells(7, row, L.limit_type_descript);
            // In the order of the captions of columns 14 to 17. The flags are written first, and
            // the types below blank those that do not apply.
            const bool flags[] = {L.call_to_sotrud_pay_org, L.call_to_partner_pay_org,
                                  L.abon_plata_pay_org, L.other_plata_pay_org};
            for (int k = 0; k < 4; ++k)
                ASG.SetCells(14 + k, row, BoolToYesNo(flags[k]));
            const QString &t = L.limit_type;
            // Type N keeps the flags for the fee and the other charges, in 16 and 17.
            if (t == QLatin1String("N")) {
                ASG.SetCells(14, row, QString());
                ASG.SetCells(15, row, QString());
            } else if (t == QLatin1String("T")) {
                // Types T and F both put one limit into column 8; T keeps the four flags, while F
                // blanks them.
                SetLimit(ASG, 8, row, L.limit_money_Total);
            } else if (t == QLatin1String("F")) {
                SetLimit(ASG, 8, row, L.limit_money_Full);
                for (int c = 14; c <= 17; ++c)
                    ASG.SetCells(c, row, QString());
            } else if (t == QLatin1String("M")) {
                // Types M and V fill the same five cells, M with limits of money and V with limits
                // of volume. The order is that of the captions of columns 9 to 13.
                const int v[] = {L.limit_money_Local, L.limit_money_MG, L.limit_money_rouming,
                                 L.limit_money_SMS, L.limit_money_Internet};
                for (int k = 0; k < 5; ++k)
                    SetLimit(ASG, 9 + k, row, v[k]);
            } else if (t == QLatin1String("V")) {
                const int v[] = {L.limit_volume_Local, L.limit_volume_MG, L.limit_volume_rouming,
                                 L.limit_volume_SMS, L.limit_volume_Internet};
                for (int k = 0; k < 5; ++k)
                    SetLimit(ASG, 9 + k, row, v[k]);
            }
        } else {
            ASG.SetCells(7, row, QStringLiteral("Нет в справочнике \"Сотрудники\""));
        }
        // Written for phones inside and outside the directory, as the costs do not depend on the
        // limits.
        for (int c = 18; c <= 20; ++c)
            WriteCell(ASG, c, row, cols[size_t(c)], Svod);
        // The footer went through the same steps as a phone, so what they left in columns 0 to 17
        // is wiped here and the label set after that; the cost totals in 18 to 20 stay.
        if (I == TOTAL_ROW) {
            for (int c = 0; c <= 17; ++c)
                ASG.SetCells(c, row, QString());
            ASG.SetCells(1, row, QStringLiteral("ИТОГО: "));
        }
    });
}

void TSvodGrids::FillByMonthRow(TGrid &ASG, int I, const TSvod &Svod) {
    Guarded("FillByMonthRow", "{1B6E8D35-F2C4-4A97-B0E3-5D9A2C7F4E61}", [&] {
        const int row = FillRow(ASG, I, Svod, ListColumns());
        // While rows are filled, the captions of the month columns are the raw keys, and
        // ListColumn finds a column by exactly that text. A month met for the first time gets a
        // new column at the end.
        for (const auto item : Svod.Monthes.Items())
            GridCells::SetFloatValue(ASG, ListColumn(ASG, item.Text, Qt::CaseSensitive), row,
                                     item.Object.cost);
        // What follows turns the keys into readable captions, so the total row must be the last
        // one: a phone written later would not find its keys and would append the months once
        // more.
        if (I != TOTAL_ROW)
            return;
        ASG.SetCells(1, row, QStringLiteral("ИТОГО: "));
        ASG.BeginUpdate();
        // Month columns in key order (the undated key first), whole columns moved.
        for (int c = 4; c < ASG.ColCount(); ++c) {
            // The smallest remaining key is brought to column c. Year before month makes the order
            // of the texts the order in time: "201212" comes before "201301". It must happen
            // before the captions are rewritten, as month names do not sort that way.
            int least = c;
            for (int k = c + 1; k < ASG.ColCount(); ++k)
                if (ASG.Cells(k, 1) < ASG.Cells(least, 1))
                    least = k;
            // Swapping after the search moves a pair of columns at most once for each position.
            if (least != c)
                ASG.SwapColumns(c, least);
        }
        for (int c = 4; c < ASG.ColCount(); ++c) {
            // The key is read before its caption is replaced, because an empty one also decides
            // the wider column for its longer text.
            const QString key = ASG.Cells(c, 1).trimmed();
            ASG.SetCells(c, 1, MonthKeyToCaption(key));
            ASG.SetColWidths(c, key.isEmpty() ? 120 : 100);
        }
        ASG.EndUpdate();
    });
}

void TSvodGrids::FillServicesByPhoneRow(TGrid &ASG, int I, const TSvod &Svod) {
    Guarded("FillServicesByPhoneRow", "{8F3A1C56-7B9E-4D20-A4C8-E6B1D3F5A079}", [&] {
        const int row = FillRow(ASG, I, Svod, ListColumns());
        // The entries summed per key first (a summary holds one entry per row), then per
        // caption, so that each column is looked up once per key. Entries share their texts:
        // one text, one place.
        TTextSumming byKey;
        byKey.Add(Svod.Services);
        std::vector<std::pair<int, Currency>> cells;
        for (const TTextSums &s : byKey.Sums()) {
            // The column is found by the readable name without regard to letter case, so several
            // keys can lead to one column.
            const int col =
                ListColumn(ASG, CommonMethods::ServicePrepToHumanServiceName(*s.Text, *s.Text),
                           Qt::CaseInsensitive);
            // Costs of keys with the same column are added up before writing. Two keys of 10 and 5
            // under one caption give a cell of 15; written one by one, the second would leave 5.
            auto hit = std::find_if(cells.begin(), cells.end(),
                                    [&](const auto &p) { return p.first == col; });
            if (hit == cells.end())
                cells.push_back({col, s.Cost});
            else
                hit->second += s.Cost;
        }
        for (const auto &[col, cost] : cells)
            GridCells::SetFloatValue(ASG, col, row, cost);
        // The total summary keeps no services: its row sums the phones' rows.
        if (I == TOTAL_ROW)
            for (int c = 4; c < ASG.ColCount(); ++c) {
                Currency sum;
                // Adds the stored amounts of the rows above the footer, hidden ones included, so
                // the phones have to be written before the total. A cell without an amount, as for
                // a phone that did not use the service, is skipped.
                for (int r = ASG.FixedRows(); r < row; ++r)
                    if (const auto *v =
                            dynamic_cast<const Korimo::Types::TFloatCellValue *>(ASG.Objects(c, r)))
                        sum += v->Value;
                // A sum of zero leaves the footer cell unwritten.
                if (sum != Currency())
                    GridCells::SetFloatValue(ASG, c, row, sum);
            }
        Total(ASG, I, row);
    });
}

} // namespace Korimo::Forms::SvodReport
