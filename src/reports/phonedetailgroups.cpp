/*
 * Fills the group grids of a call-detail report and sets their captions, header merges, zero
 * filter and icons. A fill attaches to the grid a source that works out the body cells from a
 * shared table of group rows when they are asked for, while the total row, the holiday colours and
 * the captions are stored in the grid itself. Caption functions fix the column layout, and the
 * fill functions rely on the same column numbers, so the two must change together. Captions come
 * first, then the merged direction headers, which use rows 0 and 1, and then the spacer row that
 * pushes the headers down.
 */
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

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::PhoneDetail::TGroupRow;
using Classes::PhoneDetail::TGroupRows;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;
namespace PD = Classes::PhoneDetail;

namespace {

// The kind of a value picks its cell text, its typed data and the way its total is stored. A new
// kind needs a branch in ValueText, ValueData and PutTotalValue, and IsInt must place it among the
// whole or the fractional values.
enum class TVal { Count, Seconds, KBytes, Money };

// The sums of a group row a value column shows.
enum class TField {
    CallsO,
    CallsI,
    CallsT,
    SecondsO,
    SecondsRound,
    SecondsI,
    SecondsT,
    BytesO,
    BytesI,
    BytesT,
    SmsO,
    SmsI,
    SmsT,
    CostO,
    CostI,
    CostT
};

// Ties a grid column to a sum and its format. The position in the list matters as well: it is the
// index used for the column's largest value.
struct TValueCol {
    int Col;
    TField Field;
    TVal Kind;
};

// Widens the grid when the captions need more columns but does not narrow it, so columns beyond
// the captions keep what they have in this row.
void SetCaptions(TGrid &Grid, int Row, const QStringList &Captions) {
    if (Grid.ColCount() < Captions.size())
        Grid.SetColCount(int(Captions.size()));
    for (int c = 0; c < Captions.size(); ++c)
        Grid.SetCells(c, Row, Captions[c]);
}

// Reads the whole-number sums: calls, seconds, bytes and SMS. A cost field falls to the default
// and gives 0, so a column that pairs a cost field with a kind other than Money would show zeros
// without an error.
qint64 IntOf(const TGroupRow &R, TField F) {
    switch (F) {
    case TField::CallsO:
        return R.Calls[1];
    case TField::CallsI:
        return R.Calls[0];
    case TField::CallsT:
        return R.CallsT();
    case TField::SecondsO:
        return R.Seconds[1];
    case TField::SecondsRound:
        return R.Round;
    case TField::SecondsI:
        return R.Seconds[0];
    case TField::SecondsT:
        return R.SecondsT();
    case TField::BytesO:
        return R.Bytes[1];
    case TField::BytesI:
        return R.Bytes[0];
    case TField::BytesT:
        return R.BytesT();
    case TField::SmsO:
        return R.Sms[1];
    case TField::SmsI:
        return R.Sms[0];
    case TField::SmsT:
        return R.SmsT();
    default:
        return 0;
    }
}

// The counterpart of IntOf for the cost fields; a field that is not a cost gives a default
// Currency.
Currency MoneyOf(const TGroupRow &R, TField F) {
    switch (F) {
    case TField::CostO:
        return R.Cost[1];
    case TField::CostI:
        return R.Cost[0];
    case TField::CostT:
        return R.CostT();
    default:
        return Currency();
    }
}

// The text of a value cell, as the cell routines write it.
QString ValueText(const TValueCol &V, const TGroupRow &R) {
    switch (V.Kind) {
    case TVal::Count:
        return GridCells::IntToCell(IntOf(R, V.Field));
    case TVal::Seconds:
        // The cell routine takes an unsigned number, so a negative sum is raised to 0 first;
        // without that, -5 would wrap round to a huge duration. ValueData passes the signed value
        // on unchanged.
        return GridCells::SecToCell(quint64(qMax<qint64>(0, IntOf(R, V.Field))));
    case TVal::KBytes:
        return GridCells::KbToCell(IntOf(R, V.Field));
    case TVal::Money:
        return GridCells::FloatToCell(MoneyOf(R, V.Field), -1);
    }
    return QString();
}

// The typed value beside ValueText.
Platform::TCellData ValueData(const TValueCol &V, const TGroupRow &R) {
    switch (V.Kind) {
    case TVal::Count:
        return GridCells::IntToData(IntOf(R, V.Field));
    case TVal::Seconds:
        return GridCells::SecToData(IntOf(R, V.Field));
    case TVal::KBytes:
        return GridCells::KbToData(IntOf(R, V.Field));
    case TVal::Money:
        return GridCells::FloatToData(MoneyOf(R, V.Field), -1);
    }
    return {};
}

// The value cells of the total row, stored.
void PutTotalValue(TGrid &Grid, int Row, const TValueCol &V, const TGroupRow &R) {
    switch (V.Kind) {
    case TVal::Count:
        GridCells::SetIntValue(Grid, V.Col, Row, IntOf(R, V.Field));
        break;
    case TVal::Seconds:
        GridCells::SetSecValue(Grid, V.Col, Row, IntOf(R, V.Field));
        break;
    case TVal::KBytes:
        // The sum is in bytes, so it is converted to kilobytes before it is stored, as ValueOf
        // does for the body rows.
        GridCells::SetFloatValue(Grid, V.Col, Row, GridCells::BytesToKb(IntOf(R, V.Field)), 0);
        break;
    case TVal::Money:
        GridCells::SetFloatValue(Grid, V.Col, Row, MoneyOf(R, V.Field), -1);
        break;
    }
}

// The colour of a counterpart's directory as the group rows keep it (opaque).
QColor LetterColor(char Letter) {
    // Going through rgb() drops the alpha of the directory colour, which makes the result opaque
    // whatever transparency SpravColor returns.
    return QColor(PD::TPhoneDetailBuild::SpravColor(Letter).rgb());
}

using TAdorn =
    std::function<const Platform::TCellAdornment *(int Col, int Index, const TGroupRow &Row)>;

// What a group grid reads from its rows: by physical grid row the row of the table, the
// captions, the value columns, the texts of the columns between them, the check boxes of
// column 0 and the icons and buttons of other columns.
struct TGroupSource {
    std::shared_ptr<const TGroupRows> Rows;
    // Holds -1 for physical rows that are not group rows, such as the headers and the total. It is
    // built once per fill from the grid's own mapping, so a change in the number of rows needs a
    // new fill.
    std::vector<int> PhysToRow;
    // Sized to the highest value column plus one, so readers check the bounds before they index
    // it; a column past the end counts as having no value.
    std::vector<int> ValueOfCol; // by column: the index into Values, -1 for none
    QList<TValueCol> Values;
    std::function<QString(const QString &Key)> Caption;
    // The text of another column of row Index; empty when not set.
    std::function<QString(int Col, int Index, const TGroupRow &Row)> Text;
    bool RowColors = false;
    // One record serves the check boxes of all group rows, so Adornment can hand out its address
    // without building anything per cell.
    Platform::TCellAdornment CheckBox;
    // Called for columns other than 0 of group rows. It returns a pointer, so the record behind it
    // has to live as long as the closure; the fillers capture shared pointers for this.
    TAdorn Adorn;
    // The value objects of the value columns (sorting, bars) are made when asked for, from the
    // row and the column's largest value (by the column's index into Values), into a few
    // objects used in turn: a reader keeps a cell's object only while it reads it.
    std::vector<Currency> Max;
    std::array<Types::TIntCellValue, 8> Ints;
    std::array<Types::TFloatCellValue, 8> Floats;
    size_t NextObject = 0;

    // Decides between Ints and Floats for a value's object. Kilobytes count as fractional although
    // the sum behind them is a whole number of bytes.
    static bool IsInt(const TValueCol &V) {
        return V.Kind == TVal::Count || V.Kind == TVal::Seconds;
    }
    // Brings counts, seconds, kilobytes and money to one type, so the largest value and the bar
    // share are worked out by the same code. Kilobyte columns are measured after conversion, in
    // the unit they are shown in.
    static Currency ValueOf(const TValueCol &V, const TGroupRow &R) {
        if (IsInt(V))
            return Currency::FromUnits(IntOf(R, V.Field));
        return V.Kind == TVal::KBytes ? GridCells::BytesToKb(IntOf(R, V.Field))
                                      : MoneyOf(R, V.Field);
    }
    // The bars' measure: the largest value of each value column over the rows.
    void MeasureBars() {
        // The maxima start from zero, so a column without positive values keeps 0 as its measure.
        // Object indexes this vector without a check, which is why FillGroup measures before it
        // attaches the source.
        Max.assign(size_t(Values.size()), Currency());
        for (const TGroupRow &r : *Rows)
            for (qsizetype k = 0; k < Values.size(); ++k)
                Max[size_t(k)] = std::max(Max[size_t(k)], ValueOf(Values[k], r));
    }
    // Gives null for headers, the total row and columns without a value. Otherwise it fills one of
    // the reusable objects with the value and its bar share.
    Platform::TCellObject *Object(int Col, int Phys) {
        const int i = IndexOf(Phys);
        if (i < 0 || Col < 0 || Col >= int(ValueOfCol.size()) || ValueOfCol[size_t(Col)] < 0)
            return nullptr;
        const int k = ValueOfCol[size_t(Col)];
        const TGroupRow &r = (*Rows)[size_t(i)];
        // The counter runs on over both arrays, which must therefore have the same size. With 8
        // slots, call 0 and call 8 both get slot 0, so a returned object may be overwritten by the
        // eighth call after it.
        const size_t slot = NextObject++ % Ints.size();
        Types::TCommonCellValue *o;
        if (IsInt(Values[k])) {
            Ints[slot].Value = IntOf(r, Values[k].Field);
            o = &Ints[slot];
        } else {
            Floats[slot].Value = ValueOf(Values[k], r);
            o = &Floats[slot];
        }
        // The share is taken against the largest value of the same column, so bars can be compared
        // within a column but not between columns.
        o->GraphPercent = quint8(GridCells::GraphPercentOf(ValueOf(Values[k], r), Max[size_t(k)]));
        return o;
    }

    // Turns a physical row into an index into Rows. A row outside the map gives -1, the same
    // answer as a header or the total, so callers need one test.
    int IndexOf(int Phys) const {
        return Phys >= 0 && Phys < int(PhysToRow.size()) ? PhysToRow[size_t(Phys)] : -1;
    }
    QString CellText(int Col, int Phys) const {
        const int i = IndexOf(Phys);
        if (i < 0)
            return QString();
        const TGroupRow &r = (*Rows)[size_t(i)];
        // The number is the row's place in the table plus one, so table row 0 shows "1". It does
        // not depend on where the grid currently displays the row.
        if (Col == 0)
            return QString::number(i + 1);
        if (Col == 1)
            return Caption(r.Key);
        // Value columns are tested before the Text callback, so a column listed in Values does not
        // reach Text even if the callback has a case for it.
        if (Col >= 0 && Col < int(ValueOfCol.size()) && ValueOfCol[size_t(Col)] >= 0)
            return ValueText(Values[ValueOfCol[size_t(Col)]], r);
        return Text ? Text(Col, i, r) : QString();
    }
    // The typed values of the value columns; the other columns are read from their texts.
    Platform::TCellData CellData(int Col, int Phys) const {
        const int i = IndexOf(Phys);
        if (i < 0 || Col < 0 || Col >= int(ValueOfCol.size()) || ValueOfCol[size_t(Col)] < 0)
            return {};
        return ValueData(Values[ValueOfCol[size_t(Col)]], (*Rows)[size_t(i)]);
    }
    const Platform::TCellAdornment *Adornment(int Col, int Phys) const {
        const int i = IndexOf(Phys);
        if (i < 0)
            return nullptr;
        if (Col == 0)
            return &CheckBox;
        return Adorn ? Adorn(Col, i, (*Rows)[size_t(i)]) : nullptr;
    }
    QColor RowColor(int Phys) const {
        const int i = IndexOf(Phys);
        if (!RowColors || i < 0)
            return QColor();
        const TGroupRow &r = (*Rows)[size_t(i)];
        // A row without a directory gives an invalid colour, as do headers and the total.
        return r.Used ? LetterColor(r.Letter) : QColor();
    }
};

// The family of fillers: rows for the keys read from the table's rows, the total row from
// "summ" stored, sort reset, bars.
void FillGroup(const PD::TPhoneDetailGroups &Groups, PD::TGroupKind Kind, bool WithSumm,
               TGrid &Grid, const QList<TValueCol> &Values,
               const std::function<QString(const QString &Key)> &Caption,
               const std::function<void(int Row, int Index, const TGroupRow &R)> &Extra = {},
               std::function<QString(int Col, int Index, const TGroupRow &R)> Text = {},
               bool RowColors = false, TAdorn Adorn = {}) {
    try {
        Grid.BeginUpdate();
        // The closures given to the grid share this object, and it in turn shares the table of
        // rows. Both therefore stay alive as long as the grid holds the source, even after the
        // caller's own references are gone.
        auto src = std::make_shared<TGroupSource>();
        src->Rows = Groups.SharedRows(Kind);
        src->Values = Values;
        src->Caption = Caption;
        src->Text = std::move(Text);
        src->RowColors = RowColors;
        src->CheckBox.CheckBox = true;
        src->Adorn = std::move(Adorn);
        // Builds the reverse lookup from column to value. For values in columns 2 and 3 the result
        // is {-1, -1, 0, 1}; if two values named the same column, the later one would win.
        for (qsizetype k = 0; k < Values.size(); ++k) {
            const int c = Values[k].Col;
            if (c >= int(src->ValueOfCol.size()))
                src->ValueOfCol.resize(size_t(c) + 1, -1);
            src->ValueOfCol[size_t(c)] = int(k);
        }
        const TGroupRows &rows = *src->Rows;
        const int fixed = Grid.FixedRows();
        const int n = int(rows.size());
        // The footer is lifted while the rows are rebuilt. Cutting down to the header rows drops
        // the previous body before the new one is added. With 2 header rows and 3 groups there are
        // 6 rows: 0 and 1 headers, 2 to 4 groups, 5 the total. Without groups just the headers and
        // the total remain.
        Grid.SetFixedFooters(0);
        Grid.SetRowCount(fixed);
        Grid.SetRowCount(n + fixed + 1);
        Grid.SetFixedFooters(1);
        src->PhysToRow.assign(size_t(n + fixed + 8), -1);
        for (int i = 0; i < n; ++i) {
            // The source is asked by physical row, while the groups are laid out by grid row, so
            // the mapping is taken from the grid itself. The 8 spare entries are a margin; a
            // larger physical number makes the vector grow.
            const int phys = Grid.PhysRow(fixed + i);
            if (phys >= int(src->PhysToRow.size()))
                src->PhysToRow.resize(size_t(phys) + 1, -1);
            src->PhysToRow[size_t(phys)] = i;
        }
        src->MeasureBars();
        Grid.SetCellSource([src](int col, int phys) { return src->CellText(col, phys); },
                           [src](int phys) { return src->RowColor(phys); },
                           [src](int col, int phys) { return src->Object(col, phys); },
                           [src](int col, int phys) { return src->Adornment(col, phys); },
                           [src](int col, int phys) { return src->CellData(col, phys); });
        // Runs after the row count is final, because it writes attributes such as font colours to
        // grid rows that must already exist. It gets the grid row, not the physical one.
        if (Extra)
            for (int i = 0; i < n; ++i)
                Extra(fixed + i, i, rows[size_t(i)]);
        const int total = n + fixed;
        if (WithSumm) {
            // The grand total is taken from its own group instead of being added up from the rows
            // shown. If that group is missing, a default row is used and the total cells are still
            // written.
            const TGroupRow *summ = Groups.Find(PD::gkSumm, QStringLiteral("summ"));
            const TGroupRow none;
            for (const TValueCol &v : Values)
                PutTotalValue(Grid, total, v, summ ? *summ : none);
        }
        Grid.SetCells(1, total, QStringLiteral("ИТОГО: "));
        Grid.SetSortColumn(1, Platform::TSortDirection::sdAscending);
        for (const TValueCol &v : Values)
            GridCells::FillPercentValues(Grid, v.Col);
        Grid.EndUpdate();
    } catch (const std::exception &e) {
        // Balances BeginUpdate when a step fails, since otherwise the grid would stay locked for
        // updates. The cause is then passed on inside the application's own exception.
        Grid.EndUpdate();
        throw TxException(QStringLiteral("Ошибка при заполнении группы"),
                          {QStringLiteral("{3C1A7E52-9B0D-4F6A-8E21-5D4B7C9A0E13}")}, &e);
    }
}

// Columns of the grids with one text column: calls 2, duration 3, kilobytes 4, SMS 5, cost 6. The
// order must match the "zone" captions in SetGroupGridCaptions.
const QList<TValueCol> &ZoneValues() {
    static const QList<TValueCol> v = {{2, TField::CallsT, TVal::Count},
                                       {3, TField::SecondsT, TVal::Seconds},
                                       {4, TField::BytesT, TVal::KBytes},
                                       {5, TField::SmsT, TVal::Count},
                                       {6, TField::CostT, TVal::Money}};
    return v;
}

// The same layout without kilobytes, so SMS moves to column 4 and cost to column 5, matching the
// "oper" captions.
const QList<TValueCol> &OperatorValues() {
    static const QList<TValueCol> v = {{2, TField::CallsT, TVal::Count},
                                       {3, TField::SecondsT, TVal::Seconds},
                                       {4, TField::SmsT, TVal::Count},
                                       {5, TField::CostT, TVal::Money}};
    return v;
}

// The direction columns from First: counts O, I, T; seconds O; billed; seconds I, T;
// kilobytes O, I, T; SMS O, I, T; cost O, I, T.
QList<TValueCol> DirectionValues(int First) {
    const TField fields[] = {
        TField::CallsO,       TField::CallsI,   TField::CallsT,   TField::SecondsO,
        TField::SecondsRound, TField::SecondsI, TField::SecondsT, TField::BytesO,
        TField::BytesI,       TField::BytesT,   TField::SmsO,     TField::SmsI,
        TField::SmsT,         TField::CostO,    TField::CostI,    TField::CostT};
    const TVal kinds[] = {TVal::Count,   TVal::Count,   TVal::Count,   TVal::Seconds,
                          TVal::Seconds, TVal::Seconds, TVal::Seconds, TVal::KBytes,
                          TVal::KBytes,  TVal::KBytes,  TVal::Count,   TVal::Count,
                          TVal::Count,   TVal::Money,   TVal::Money,   TVal::Money};
    QList<TValueCol> out;
    for (int i = 0; i < 16; ++i)
        out.append({First + i, fields[i], kinds[i]});
    return out;
}

} // namespace

// A day key holds just the date, so a fixed time is added to complete the fourteen digits:
// "20240305" becomes "20240305010101". The callers use the date part.
Rtl::TDateTime DayOf(const QString &Key) {
    return CommonMethods::SQLDateTimeToDateTime(Key + QStringLiteral("010101"));
}

QString DayCaption(const QString &Key) {
    return Rtl::FormatDateTime(QStringLiteral("dd.mm.yyyy"), DayOf(Key));
}

namespace {

// The weekday column of the day grids; holidays in red.
void DayExtra(TGrid &Grid, int Row, const QString &Key) {
    // The colours are stored in the grid for the date and weekday cells, so they are set anew at
    // each fill. The weekday text itself comes from DayText.
    if (CommonMethods::IsItHolyday(DayOf(Key))) {
        Grid.SetFontColor(1, Row, Qt::red);
        Grid.SetFontColor(2, Row, Qt::red);
    }
}

QString DayText(int Col, const TGroupRow &R) {
    return Col == 2 ? CommonMethods::DtToStrDayOfWeek(DayOf(R.Key)) : QString();
}

// The caption function for groups whose key is already the text to show.
QString Same(const QString &Key) {
    return Key;
}

// The counterparts' region and operator texts (the decoder asked once per row) and icons.
struct TAbonentTexts {
    // The three columns share one numbering, so a text that occurs in thousands of rows is stored
    // once and costs four bytes per use.
    std::vector<quint32> Region, Operator, Icon; // by row: numbers of Texts
    QStringList Texts;
};

std::shared_ptr<const TAbonentTexts> AbonentTexts(const TGroupRows &Rows) {
    auto t = std::make_shared<TAbonentTexts>();
    t->Region.resize(Rows.size());
    t->Operator.resize(Rows.size());
    t->Icon.resize(Rows.size());
    QHash<QString, quint32> ids;
    auto idOf = [&](const QString &text) {
        auto it = ids.constFind(text);
        if (it == ids.constEnd()) {
            // The number is the list's size before the text is appended, which is the index it is
            // about to get. For "", "A", "B", "A" the numbers are 0, 1, 2, 1.
            it = ids.insert(text, quint32(t->Texts.size()));
            t->Texts << text;
        }
        return *it;
    };
    // Registers the empty text first so that it gets number 0. FillAbonents relies on this when it
    // treats icon number 0 as no icon.
    idOf(QString());
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TGroupRow &r = Rows[i];
        const auto op =
            Classes::AbcDefDecoder::TAbcDefDecoder::GetOperator(r.Key, QString(), r.CostT());
        t->Region[i] = idOf(CommonMethods::PrepareRegionToHtml(op.Region));
        t->Operator[i] = idOf(CommonMethods::PrepareOperatorToHtml(op.OperName));
        t->Icon[i] = idOf(op.icon);
    }
    return t;
}

// The operator icons of column Col, one record per icon.
struct TIconAdornments {
    // The cells receive pointers to these records. A map keeps its elements in place, and nothing
    // is added once the grid has started to read.
    std::map<quint32, Platform::TCellAdornment> Icons;
    Platform::TCellAdornment Button; // the lookup button of column 1, when asked for
};

Platform::TCellAdornment IconAdornment(const QString &Name) {
    Platform::TCellAdornment a;
    a.Bitmap = OperatorIcon(Name);
    // A name without a picture still gets a record, but with the flag off, so it is not looked up
    // again for later rows and the readers return null for it.
    a.HasBitmap = !a.Bitmap.isNull();
    return a;
}

// The icons of the rows that name one (IconExtra's rows), in column Col.
TAdorn IconAdornments(const TGroupRows &Rows, int Col) {
    // Loads a picture once per distinct name, however many rows use it. The map is shared with the
    // returned closure, which keeps the records alive for the grid.
    auto icons = std::make_shared<std::map<QString, Platform::TCellAdornment>>();
    for (const TGroupRow &r : Rows)
        if (r.HasIcon && !r.Icon.isEmpty() && !icons->count(r.Icon))
            icons->emplace(r.Icon, IconAdornment(r.Icon));
    return [icons, Col](int C, int, const TGroupRow &R) -> const Platform::TCellAdornment * {
        // Rows without an icon are turned away before the search; a name that was found but has no
        // bitmap is filtered out below.
        if (C != Col || !R.HasIcon)
            return nullptr;
        const auto it = icons->find(R.Icon);
        return it != icons->end() && it->second.HasBitmap ? &it->second : nullptr;
    };
}

// The counterparts' grids: alias, directory, region and operator read from the rows, the
// operator icon, the lookup button and the directory colour of the row.
void FillAbonents(const PD::TPhoneDetailGroups &Groups, TGrid &Grid, bool AddButtons,
                  const QList<TValueCol> &Values) {
    // The texts are stored by row index and read back with the Index that FillGroup takes from
    // SharedRows, so Rows and SharedRows must give this group in the same order.
    const std::shared_ptr<const TAbonentTexts> texts = AbonentTexts(Groups.Rows(PD::gkAbon));
    auto adorn = std::make_shared<TIconAdornments>();
    for (const quint32 icon : texts->Icon)
        if (icon != 0 && !adorn->Icons.count(icon))
            adorn->Icons.emplace(icon, IconAdornment(texts->Texts[icon]));
    // Without this the record keeps its default, and the closure below tests its Button flag to
    // return no adornment for column 1.
    if (AddButtons)
        adorn->Button = LookUpButton();
    FillGroup(
        Groups, PD::gkAbon, true, Grid, Values, Same, {},
        [texts](int Col, int Index, const TGroupRow &R) {
            switch (Col) {
            case 2:
                return R.Alias;
            case 3:
                return R.Used ? PD::TPhoneDetailBuild::SpravName(R.Letter) : QString();
            // Region and operator were worked out before the fill, so painting a cell costs two
            // array reads and does not ask the decoder again.
            case 4:
                return texts->Texts[texts->Region[size_t(Index)]];
            case 5:
                return texts->Texts[texts->Operator[size_t(Index)]];
            default:
                return QString();
            }
        },
        true,
        [texts, adorn](int Col, int Index, const TGroupRow &) -> const Platform::TCellAdornment * {
            if (Col == 1)
                return adorn->Button.Button ? &adorn->Button : nullptr;
            if (Col != 5)
                return nullptr;
            const auto it = adorn->Icons.find(texts->Icon[size_t(Index)]);
            return it != adorn->Icons.end() && it->second.HasBitmap ? &it->second : nullptr;
        });
}

} // namespace

// One condition replaces whatever filter was set: rows stay visible when the value in Col is above
// zero, so negative values are hidden as well. To show the rows again, the filter is switched off
// before its condition is removed.
void SetZeroFilter(TGrid &Grid, int Col, bool Hide) {
    if (Hide) {
        Grid.Filter() = {{Col, QStringLiteral(">0")}};
        Grid.SetFilterActive(true);
    } else {
        Grid.SetFilterActive(false);
        Grid.Filter().clear();
    }
}

// The new row is counted as a fixed one, so the number of body rows does not change and a later
// FillGroup still starts below the headers. Each call adds another row, so it belongs once per
// grid.
void InsertSpacerRow(TGrid &Grid) {
    Grid.InsertRows(0, 1);
    Grid.SetFixedRows(Grid.FixedRows() + 1);
    Grid.SetRowHeights(0, 19);
}

void FitHeaderRowsOf(TGrid &Grid) {
    // Starts at 1 to leave the 19-pixel spacer alone, and so expects InsertSpacerRow to have run;
    // without it the first header row would be skipped.
    for (int r = 1; r < Grid.FixedRows(); ++r)
        Grid.AutoSizeRow(r);
}

QPixmap InfoGlyph() {
    try {
        return CommonMethods::GetBmpFromResource(QStringLiteral("icon_info"));
    } catch (const std::exception &) {
    }
    // Used when the resource cannot be loaded: a white "i" on a blue disc. It is drawn at the
    // first need and then reused, which also puts the painting after the application object
    // exists, as QPixmap requires.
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

Platform::TCellAdornment LookUpButton() {
    Platform::TCellAdornment b;
    b.Button = true;
    b.ButtonGlyph = InfoGlyph();
    // Slightly larger than the 15-pixel glyph drawn above, which leaves a pixel of border on each
    // side.
    b.ButtonSize = QSize(17, 17);
    b.ButtonAlign = Qt::AlignRight;
    return b;
}

// An empty name and a picture that cannot be loaded both give a null pixmap, so a missing icon
// does not interrupt a fill. IconAdornment turns the null into a cleared flag.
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
    // The columns depend on the mode. For one phone there are 19: the two employee columns are
    // left out and four are added at the end; otherwise there are 17. The number "Абонент" is
    // therefore in column 4 for one phone and in column 6 otherwise.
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
    // One header row and one footer row, with no body yet.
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
    // Sizes a grid to its captions and leaves just the header rows and the footer. The direction
    // grids pass 2 header rows; row 1 stays empty here and is filled by MakeDirectionHeaders.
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
    // One caption for each of the 16 direction columns. The repeats are intended:
    // MakeDirectionHeaders joins equal neighbours into one heading, so the runs of 3, 4, 3, 3 and
    // 3 must follow the order in DirectionValues.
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
    // The weekday column has no caption in this grid, unlike the plain day grid, but it must be
    // listed so that the values start at column 3.
    plain(ByDaysAndDirect, QStringList{nn, QStringLiteral("Дата"), QString()} + groups, 2);
    plain(ByWeekDays, QStringList{nn, QStringLiteral("День недели")} + zone);
    plain(ByHours, QStringList{nn, QStringLiteral("Время")} + zone);
}

void MakeDirectionHeaders(TGrid &ByAbonentsAndDirect, TGrid &ByDaysAndDirect) {
    // The captions of row 0 must already be set, since the merging is decided by comparing them.
    // textCols is the number of leading text columns, which are merged downwards instead of
    // sideways.
    auto make = [](TGrid &g, const QStringList &row1, int textCols) {
        if (g.ColCount() < row1.size())
            g.SetColCount(int(row1.size()));
        // Equal neighbouring captions of row 0 become one cell.
        int c = textCols;
        // Starting from column 6, the runs give merged cells over columns 6-8, 9-12, 13-15, 16-18
        // and 19-21. Setting c to the end of a run makes the loop advance even where nothing is
        // merged.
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
            // The upper cell of the merged pair needs the caption, so it is copied up from the
            // second row; an empty caption leaves what row 0 already has.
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

void FillByAbonentsGrid(const TGroups &Groups, TGrid &Grid, bool AddButtons) {
    FillAbonents(Groups, Grid, AddButtons,
                 {{6, TField::CallsT, TVal::Count},
                  {7, TField::SecondsT, TVal::Seconds},
                  {8, TField::BytesT, TVal::KBytes},
                  {9, TField::SmsT, TVal::Count},
                  {10, TField::CostT, TVal::Money}});
}

void FillByAbonentsAndDirectGrid(const TGroups &Groups, TGrid &Grid, bool AddButtons) {
    // Six text columns come first, so the values start at column 6, as in the plain abonent grid.
    FillAbonents(Groups, Grid, AddButtons, DirectionValues(6));
}

void FillByShortNumbersGrid(const TGroups &Groups, TGrid &Grid) {
    // WithSumm is off because the grand total covers more than the short numbers; FillGroup then
    // writes just the caption of the total row.
    FillGroup(Groups, PD::gkShortNumbers, false, Grid,
              {{2, TField::CallsT, TVal::Count}, {3, TField::CostT, TVal::Money}}, Same, {}, {},
              false, IconAdornments(Groups.Rows(PD::gkShortNumbers), 1));
    // The total row: the sums of its own rows.
    qint64 count = 0;
    Currency cost;
    for (const TGroupRow &r : Groups.Rows(PD::gkShortNumbers)) {
        count += r.CallsT();
        cost += r.CostT();
    }
    // The total is the last row after the fill. The two columns must be the same as in the value
    // list above: calls in 2, cost in 3.
    const int total = Grid.RowCount() - 1;
    GridCells::SetIntValue(Grid, 2, total, count);
    GridCells::SetFloatValue(Grid, 3, total, cost, -1);
}

void FillByOperatorGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkOperator, true, Grid, OperatorValues(), Same, {}, {}, false,
              IconAdornments(Groups.Rows(PD::gkOperator), 1));
}

void FillByRegionGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkRegion, true, Grid, OperatorValues(), Same);
}

void FillByOperAndRegGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkOperAndReg, true, Grid, OperatorValues(), Same, {}, {}, false,
              IconAdornments(Groups.Rows(PD::gkOperAndReg), 1));
}

void FillByZonePCGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkZonePC, true, Grid, ZoneValues(), Same);
}

void FillByZoneVTKGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkZoneVTK, true, Grid, ZoneValues(), Same);
}

void FillByServiceGrid(const TGroups &Groups, TGrid &Grid) {
    FillGroup(Groups, PD::gkService, true, Grid, ZoneValues(), Same);
}

void FillByDaysGrid(const TGroups &Groups, TGrid &Grid) {
    QList<TValueCol> v = ZoneValues();
    // The weekday takes column 2, so the values move one to the right: calls from 2 to 3, cost
    // from 6 to 7. The list is a copy, so the shared ZoneValues stays as it is for the other
    // grids.
    for (TValueCol &c : v)
        ++c.Col;
    FillGroup(
        Groups, PD::gkDays, true, Grid, v, DayCaption,
        [&](int Row, int, const TGroupRow &R) { DayExtra(Grid, Row, R.Key); },
        [](int Col, int, const TGroupRow &R) { return DayText(Col, R); });
}

void FillByDaysAndDirectGrid(const TGroups &Groups, TGrid &Grid) {
    // Uses the same day groups as the plain day grid, but splits the sums by direction; the three
    // leading columns put the first value in column 3.
    FillGroup(
        Groups, PD::gkDays, true, Grid, DirectionValues(3), DayCaption,
        [&](int Row, int, const TGroupRow &R) { DayExtra(Grid, Row, R.Key); },
        [](int Col, int, const TGroupRow &R) { return DayText(Col, R); });
}

void FillByWeekDaysGrid(const TGroups &Groups, TGrid &Grid) {
    // The key is a number stored as text. A key that is not a number would become 0 and take the
    // name given for 0.
    FillGroup(Groups, PD::gkWeekDays, true, Grid, ZoneValues(),
              [](const QString &Key) { return CommonMethods::IntToDayOfWeekFull(Key.toInt()); });
}

void FillByHoursGrid(const TGroups &Groups, TGrid &Grid) {
    // As with the weekdays, the key is a number in text form, and the caption is the time range
    // belonging to it.
    FillGroup(Groups, PD::gkHours, true, Grid, ZoneValues(),
              [](const QString &Key) { return CommonMethods::HoursDiapasonByNum(Key.toInt()); });
}

} // namespace Korimo::Forms::PhoneDetail
