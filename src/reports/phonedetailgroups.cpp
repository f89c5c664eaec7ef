#include "reports/phonedetailgroups.h"

#include "analysis/abcdefdecoder.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

enum class TVal { Count, Seconds, KBytes, Money };

struct TValueCol {
    int Col;
    const char *Name;
    TVal Kind;
};

void SetCaptions(TGrid &Grid, int Row, const QStringList &Captions) {
    if (Grid.ColCount() < Captions.size())
        Grid.SetColCount(int(Captions.size()));
    for (int c = 0; c < Captions.size(); ++c)
        Grid.SetCells(c, Row, Captions[c]);
}

// The value column of each value name met so far (-1 for none): the names repeat from key to
// key, so each is matched against the columns once per grid.
class TColumnOfName {
public:
    explicit TColumnOfName(const QList<TValueCol> &Cols) : FCols(Cols) {}
    int operator()(const QString &Name) {
        const auto it = FSeen.constFind(Name);
        if (it != FSeen.constEnd())
            return *it;
        int found = -1;
        for (qsizetype k = 0; k < FCols.size(); ++k)
            if (Name.size() == qsizetype(qstrlen(FCols[k].Name)) &&
                Name.compare(QLatin1String(FCols[k].Name), Qt::CaseInsensitive) == 0)
                found = int(k); // the last column of the name, as one pass over them gives
        FSeen.insert(Name, found);
        return found;
    }

private:
    const QList<TValueCol> &FCols;
    QHash<QString, int> FSeen;
};

// The texts of the value columns of one key, found in one pass over its values.
QStringList ValueTexts(const Types::TNameValueList &Values, const QList<TValueCol> &Cols,
                       TColumnOfName &ColumnOf) {
    QStringList out;
    out.reserve(Cols.size());
    for (qsizetype k = 0; k < Cols.size(); ++k)
        out << QString();
    for (int j = 0; j < Values.Count(); ++j) {
        const int k = ColumnOf(Values.Name(j));
        if (k >= 0)
            out[k] = Values.ValueFromIndex(j);
    }
    return out;
}

void PutValue(TGrid &Grid, int Row, const TValueCol &v, const QString &t) {
    const qint64 n = v.Kind == TVal::Money || t.isEmpty() ? 0 : Rtl::StrToInt64(t);
    switch (v.Kind) {
    case TVal::Count:
        GridCells::SetIntValue(Grid, v.Col, Row, int(n));
        break;
    case TVal::Seconds:
        GridCells::SetSecValue(Grid, v.Col, Row, int(n));
        break;
    case TVal::KBytes:
        GridCells::SetFloatValue(Grid, v.Col, Row, Currency::FromDouble(double(n) / 1024.0), 0);
        break;
    case TVal::Money: {
        static const Rtl::TFormatSettings invariant = Rtl::TFormatSettings::Invariant();
        GridCells::SetFloatValue(Grid, v.Col, Row,
                                 t.isEmpty() ? Currency() : Rtl::StrToCurr(t, invariant), -1);
        break;
    }
    }
}

void PutValues(TGrid &Grid, int Row, const QList<TValueCol> &Cols,
               const Types::TNameValueList &Values, TColumnOfName &ColumnOf) {
    const QStringList texts = ValueTexts(Values, Cols, ColumnOf);
    for (qsizetype k = 0; k < Cols.size(); ++k)
        PutValue(Grid, Row, Cols[k], texts[k]);
}

// The family of fillers: rows for the keys, the total row from "summ", sort reset, bars.
void FillGroup(TStrKeyArray &Group, TStrKeyArray *Summ, TGrid &Grid, const QList<TValueCol> &Values,
               const std::function<QString(const QString &Key)> &Caption,
               const std::function<void(int Row, const QString &Key)> &Extra = {}) {
    try {
        Grid.BeginUpdate();
        const int fixed = Grid.FixedRows();
        const int n = Group.Count();
        Grid.SetFixedFooters(0);
        Grid.SetRowCount(fixed);
        Grid.SetRowCount(n + fixed + 1);
        Grid.SetFixedFooters(1);
        TColumnOfName columnOf(Values);
        for (int i = 0; i < n; ++i) {
            const int row = fixed + i;
            const QString key = Group.Key(i);
            Grid.SetCells(0, row, QString::number(i + 1));
            Grid.SetCells(1, row, Caption(key));
            Grid.AddCheckBox(0, row, false);
            PutValues(Grid, row, Values, Group.Values(i), columnOf);
            if (Extra)
                Extra(row, key);
        }
        const int total = n + fixed;
        if (Summ) {
            PutValues(Grid, total, Values, Summ->Add(QStringLiteral("summ")), columnOf);
        }
        Grid.SetCells(1, total, QStringLiteral("ИТОГО: "));
        Grid.SetSortColumn(1, Platform::TSortDirection::sdAscending);
        for (const TValueCol &v : Values)
            GridCells::FillPercentValues(Grid, v.Col);
        Grid.EndUpdate();
    } catch (const std::exception &e) {
        Grid.EndUpdate();
        throw TxException(QStringLiteral("Ошибка при заполнении группы"),
                          {QStringLiteral("{3C1A7E52-9B0D-4F6A-8E21-5D4B7C9A0E13}")}, &e);
    }
}

const QList<TValueCol> &ZoneValues() {
    static const QList<TValueCol> v = {{2, "CallsCount_T", TVal::Count},
                                       {3, "CallSeconds_T", TVal::Seconds},
                                       {4, "InternetBytes_T", TVal::KBytes},
                                       {5, "SmsCount_T", TVal::Count},
                                       {6, "Cost_T", TVal::Money}};
    return v;
}

const QList<TValueCol> &OperatorValues() {
    static const QList<TValueCol> v = {{2, "CallsCount_T", TVal::Count},
                                       {3, "CallSeconds_T", TVal::Seconds},
                                       {4, "SmsCount_T", TVal::Count},
                                       {5, "Cost_T", TVal::Money}};
    return v;
}

// The direction columns from First: counts O, I, T; seconds O; billed; seconds I, T;
// kilobytes O, I, T; SMS O, I, T; cost O, I, T.
QList<TValueCol> DirectionValues(int First) {
    const char *names[] = {
        "CallsCount_O",      "CallsCount_I",    "CallsCount_T",  "CallSeconds_O",
        "CallSeconds_Round", "CallSeconds_I",   "CallSeconds_T", "InternetBytes_O",
        "InternetBytes_I",   "InternetBytes_T", "SmsCount_O",    "SmsCount_I",
        "SmsCount_T",        "Cost_O",          "Cost_I",        "Cost_T"};
    const TVal kinds[] = {TVal::Count,   TVal::Count,   TVal::Count,   TVal::Seconds,
                          TVal::Seconds, TVal::Seconds, TVal::Seconds, TVal::KBytes,
                          TVal::KBytes,  TVal::KBytes,  TVal::Count,   TVal::Count,
                          TVal::Count,   TVal::Money,   TVal::Money,   TVal::Money};
    QList<TValueCol> out;
    for (int i = 0; i < 16; ++i)
        out.append({First + i, names[i], kinds[i]});
    return out;
}

QString DayCaption(const QString &Key) {
    return Rtl::FormatDateTime(QStringLiteral("dd.mm.yyyy"), CommonMethods::SQLDateTimeToDateTime(
                                                                 Key + QStringLiteral("010101")));
}

void DayExtra(TGrid &Grid, int Row, const QString &Key) {
    const Rtl::TDateTime dt = CommonMethods::SQLDateTimeToDateTime(Key + QStringLiteral("010101"));
    Grid.SetCells(2, Row, CommonMethods::DtToStrDayOfWeek(dt));
    if (CommonMethods::IsItHolyday(dt)) {
        Grid.SetFontColor(1, Row, Qt::red);
        Grid.SetFontColor(2, Row, Qt::red);
    }
}

QColor IntToColor(qint64 v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void AbonentsExtra(TStrKeyArray &Group, TGrid &Grid, int Row, const QString &Key, bool AddButtons) {
    Grid.SetCells(2, Row, Group.GetValue(Key, QStringLiteral("AbonAlias")));
    Grid.SetCells(3, Row, Group.GetValue(Key, QStringLiteral("AbonType")));
    const auto op = Classes::AbcDefDecoder::TAbcDefDecoder::GetOperator(
        Key, QString(), Group.GetCurrValue(Key, QStringLiteral("Cost_T")));
    Grid.SetCells(4, Row, CommonMethods::PrepareRegionToHtml(op.Region));
    Grid.SetCells(5, Row, CommonMethods::PrepareOperatorToHtml(op.OperName));
    if (!op.icon.isEmpty()) {
        const QPixmap icon = OperatorIcon(op.icon);
        if (!icon.isNull())
            Grid.AddBitmap(5, Row, icon);
    }
    const QString color = Group.GetValue(Key, QStringLiteral("AbonColor"));
    if (!color.isEmpty())
        Grid.SetRowColor(Row, IntToColor(color.toLongLong()));
    if (AddButtons)
        Grid.AddBitmapButton(1, Row, 17, 17, InfoGlyph(), Qt::AlignRight);
}

void IconExtra(TStrKeyArray &Group, TGrid &Grid, int Row, const QString &Key) {
    const QString name = Group.GetValue(Key, QStringLiteral("Icon"));
    if (name.isEmpty())
        return;
    const QPixmap icon = OperatorIcon(name);
    if (!icon.isNull())
        Grid.AddBitmap(1, Row, icon);
}

QString Same(const QString &Key) {
    return Key;
}

} // namespace

QPixmap InfoGlyph() {
    try {
        return CommonMethods::GetBmpFromResource(QStringLiteral("icon_info"));
    } catch (const std::exception &) {
    }
    static const QPixmap glyph = [] {
        QPixmap p(15, 15);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0, 102, 204));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(0, 0, 14, 14);
        painter.setPen(Qt::white);
        QFont f = painter.font();
        f.setBold(true);
        f.setPixelSize(11);
        painter.setFont(f);
        painter.drawText(QRect(0, 0, 15, 15), Qt::AlignCenter, QStringLiteral("i"));
        return p;
    }();
    return glyph;
}

QPixmap OperatorIcon(const QString &Name) {
    if (Name.isEmpty())
        return {};
    try {
        return CommonMethods::GetBmpFromResource(Name);
    } catch (const std::exception &) {
        return {};
    }
}

void SetFullListCaptions(TGrid &Grid, bool OnePhone) {
    QStringList c = {QStringLiteral("NN"), QStringLiteral("Дата/время"), QStringLiteral("Д.н.")};
    if (!OnePhone)
        c << QStringLiteral("Сотрудник") << QStringLiteral("ФИО/Псевдоним");
    c << QStringLiteral("Исх./Вх.") << QStringLiteral("Абонент") << QStringLiteral("ФИО/Псевдоним")
      << QStringLiteral("Тип абонента") << QStringLiteral("Регион/Город")
      << QStringLiteral("Оператор") << QStringLiteral("Предприятие связи")
      << QStringLiteral("Внешняя тел.компания") << QStringLiteral("Услуга")
      << QStringLiteral("Длительность") << QStringLiteral("Мин (окр)")
      << QStringLiteral("Стоимость");
    if (OnePhone)
        c << QStringLiteral("На сотрудника") << QStringLiteral("На организацию")
          << QStringLiteral("Нарастающий итог (на сотр./на орг.)") << QStringLiteral("Пояснение");
    Grid.SetColCount(int(c.size()));
    Grid.SetRowCount(2);
    Grid.SetFixedRows(1);
    Grid.SetFixedCols(1);
    Grid.SetFixedFooters(1);
    SetCaptions(Grid, 0, c);
}

void SetGroupGridCaptions(TGrid &ByAbonents, TGrid &ByAbonentsAndDirect, TGrid &ByShortNumbers,
                          TGrid &ByOperator, TGrid &ByRegion, TGrid &ByOperAndReg, TGrid &ByZonePC,
                          TGrid &ByZoneVTK, TGrid &ByService, TGrid &ByDays, TGrid &ByDaysAndDirect,
                          TGrid &ByWeekDays, TGrid &ByHours) {
    auto plain = [](TGrid &g, const QStringList &c, int fixedRows = 1) {
        g.SetColCount(int(c.size()));
        g.SetRowCount(fixedRows + 1);
        g.SetFixedRows(fixedRows);
        g.SetFixedCols(1);
        g.SetFixedFooters(1);
        SetCaptions(g, 0, c);
    };
    const QString nn = QStringLiteral("NN");
    const QStringList abonText = {nn,
                                  QStringLiteral("Абонент"),
                                  QStringLiteral("ФИО/Псевдоним"),
                                  QStringLiteral("Тип абонента"),
                                  QStringLiteral("Регион/Город"),
                                  QStringLiteral("Оператор")};
    plain(ByAbonents, abonText + QStringList{QStringLiteral("Количество"), QStringLiteral("Минут"),
                                             QStringLiteral("Килобайт"), QStringLiteral("SMS"),
                                             QStringLiteral("Стоимость")});
    QStringList groups;
    for (const char *g :
         {"Количество", "Количество", "Количество", "Минут", "Минут", "Минут", "Минут", "Килобайт",
          "Килобайт", "Килобайт", "SMS", "SMS", "SMS", "Затраты", "Затраты", "Затраты"})
        groups << QString::fromUtf8(g);
    plain(ByAbonentsAndDirect, abonText + groups, 2);
    plain(ByShortNumbers, {nn, QStringLiteral("Короткий/сервисный номер"),
                           QStringLiteral("Количество"), QStringLiteral("Стоимость")});
    const QStringList oper = {QStringLiteral("Количество вызовов"), QStringLiteral("Минут"),
                              QStringLiteral("SMS"), QStringLiteral("Стоимость")};
    plain(ByOperator, QStringList{nn, QStringLiteral("Оператор")} + oper);
    plain(ByRegion, QStringList{nn, QStringLiteral("Регион, город")} + oper);
    plain(ByOperAndReg, QStringList{nn, QStringLiteral("Оператор: регион")} + oper);
    const QStringList zone = {QStringLiteral("Количество вызовов"), QStringLiteral("Минут"),
                              QStringLiteral("Килобайт"), QStringLiteral("SMS"),
                              QStringLiteral("Стоимость")};
    plain(ByZonePC, QStringList{nn, QStringLiteral("Предприятие связи")} + zone);
    plain(ByZoneVTK, QStringList{nn, QStringLiteral("Внешняя телефонная компания")} + zone);
    plain(ByService, QStringList{nn, QStringLiteral("Сервис")} + zone);
    plain(ByDays, QStringList{nn, QStringLiteral("Дата"), QStringLiteral("Д.н.")} + zone);
    plain(ByDaysAndDirect, QStringList{nn, QStringLiteral("Дата"), QString()} + groups, 2);
    plain(ByWeekDays, QStringList{nn, QStringLiteral("День недели")} + zone);
    plain(ByHours, QStringList{nn, QStringLiteral("Время")} + zone);
}

void MakeDirectionHeaders(TGrid &ByAbonentsAndDirect, TGrid &ByDaysAndDirect) {
    auto make = [](TGrid &g, const QStringList &row1, int textCols) {
        if (g.ColCount() < row1.size())
            g.SetColCount(int(row1.size()));
        // Equal neighbouring captions of row 0 become one cell.
        int c = textCols;
        while (c < g.ColCount()) {
            int e = c + 1;
            while (e < g.ColCount() && g.Cells(e, 0) == g.Cells(c, 0))
                ++e;
            if (e - c > 1)
                g.MergeCells(c, 0, e - c, 1);
            c = e;
        }
        SetCaptions(g, 1, row1);
        for (int t = 0; t < textCols; ++t) {
            g.SetCells(t, 0, row1[t].isEmpty() ? g.Cells(t, 0) : row1[t]);
            g.MergeCells(t, 0, 1, 2);
        }
    };
    const QStringList dir = {
        QStringLiteral("Исх"),   QStringLiteral("Вх"),        QStringLiteral("Всего"),
        QStringLiteral("Исх"),   QStringLiteral("Исх (окр)"), QStringLiteral("Вх"),
        QStringLiteral("Всего"), QStringLiteral("Исх"),       QStringLiteral("Вх"),
        QStringLiteral("Всего"), QStringLiteral("Исх"),       QStringLiteral("Вх"),
        QStringLiteral("Всего"), QStringLiteral("Исх"),       QStringLiteral("Вх"),
        QStringLiteral("Всего")};
    make(ByAbonentsAndDirect,
         QStringList{QStringLiteral("NN"), QStringLiteral("Абонент"),
                     QStringLiteral("ФИО/Псевдоним"), QStringLiteral("Тип абонента"),
                     QStringLiteral("Регион/Город"), QStringLiteral("Оператор")} +
             dir,
         6);
    make(ByDaysAndDirect,
         QStringList{QStringLiteral("NN"), QStringLiteral("Дата"), QString()} + dir, 3);
}

void FillByAbonentsGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid, bool AddButtons) {
    FillGroup(Group, &Summ, Grid,
              {{6, "CallsCount_T", TVal::Count},
               {7, "CallSeconds_T", TVal::Seconds},
               {8, "InternetBytes_T", TVal::KBytes},
               {9, "SmsCount_T", TVal::Count},
               {10, "Cost_T", TVal::Money}},
              Same, [&](int Row, const QString &Key) {
                  AbonentsExtra(Group, Grid, Row, Key, AddButtons);
              });
}

void FillByAbonentsAndDirectGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid,
                                 bool AddButtons) {
    FillGroup(Group, &Summ, Grid, DirectionValues(6), Same, [&](int Row, const QString &Key) {
        AbonentsExtra(Group, Grid, Row, Key, AddButtons);
    });
}

void FillByShortNumbersGrid(TStrKeyArray &Group, TGrid &Grid) {
    FillGroup(Group, nullptr, Grid, {{2, "CallsCount_T", TVal::Count}, {3, "Cost_T", TVal::Money}},
              Same, [&](int Row, const QString &Key) { IconExtra(Group, Grid, Row, Key); });
    // The total row: the sums of its own rows.
    qint64 count = 0;
    Currency cost;
    for (int i = 0; i < Group.Count(); ++i) {
        count += Group.GetIntValue(Group.Key(i), QStringLiteral("CallsCount_T"));
        cost += Group.GetCurrValue(Group.Key(i), QStringLiteral("Cost_T"));
    }
    const int total = Grid.RowCount() - 1;
    GridCells::SetIntValue(Grid, 2, total, int(count));
    GridCells::SetFloatValue(Grid, 3, total, cost, -1);
}

void FillByOperatorGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, OperatorValues(), Same,
              [&](int Row, const QString &Key) { IconExtra(Group, Grid, Row, Key); });
}

void FillByRegionGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, OperatorValues(), Same);
}

void FillByOperAndRegGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, OperatorValues(), Same,
              [&](int Row, const QString &Key) { IconExtra(Group, Grid, Row, Key); });
}

void FillByZonePCGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, ZoneValues(), Same);
}

void FillByZoneVTKGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, ZoneValues(), Same);
}

void FillByServiceGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, ZoneValues(), Same);
}

void FillByDaysGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    QList<TValueCol> v = ZoneValues();
    for (TValueCol &c : v)
        ++c.Col;
    FillGroup(Group, &Summ, Grid, v, DayCaption,
              [&](int Row, const QString &Key) { DayExtra(Grid, Row, Key); });
}

void FillByDaysAndDirectGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, DirectionValues(3), DayCaption,
              [&](int Row, const QString &Key) { DayExtra(Grid, Row, Key); });
}

void FillByWeekDaysGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, ZoneValues(),
              [](const QString &Key) { return CommonMethods::IntToDayOfWeekFull(Key.toInt()); });
}

void FillByHoursGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid) {
    FillGroup(Group, &Summ, Grid, ZoneValues(),
              [](const QString &Key) { return CommonMethods::HoursDiapasonByNum(Key.toInt()); });
}

} // namespace Korimo::Forms::PhoneDetail
