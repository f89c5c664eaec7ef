/*
 * Fills a TAdvStringGrid from a query, sizes its columns and reads its cells as numbers, and
 * offers the same to scripts. The functions of the first namespace do the work on a grid passed
 * in; the second namespace translates between them and the script engine.
 * SIRegister_TROMyAdvStringGrid declares the members by signature, then
 * RIRegister_TROMyAdvStringGrid looks the declared class up and binds code to the same names, so
 * it has to run second and the names in both must agree. Nothing is kept between calls except in
 * the grid itself.
 */
#include "reports/upsi_tromyadvstringgrid.h"

#include "core/txexception.h"
#include "platform/db/query.h"
#include "platform/grid/advstringgrid.h"
#include "platform/pascal/engine.h"
#include "platform/rtl/sysutils.h"
#include "scripting/scriptbinding.h"
#include "scripting/troadoquery.h"

namespace Korimo::Classes::Plugins::TROMyAdvStringGrid {

using Platform::TAdvStringGrid;

namespace {

// The trimmed text of a cell that should hold a number; empty when it reads 0.
QString NumberText(const TAdvStringGrid &Grid, int Col, int Row) {
    // Only a lone dash counts as zero: " - " becomes empty, while "-5" stays as it is and is
    // parsed as a negative number.
    const QString t = Grid.Cells(Col, Row).trimmed();
    return t == QLatin1String("-") ? QString() : t;
}

// Quotes the cell text untrimmed, and gives the column before the row. Being noreturn, it lets
// Ints and Floats call it without a return of their own after a failed parse.
[[noreturn]] void NotANumber(const TAdvStringGrid &Grid, int Col, int Row) {
    throw Platform::TGridError(QStringLiteral("'%1' is not a valid number (cell %2, %3)")
                                   .arg(Grid.Cells(Col, Row))
                                   .arg(Col)
                                   .arg(Row));
}

} // namespace

void LoadFromQuery(TAdvStringGrid &Grid, Platform::TADOQuery &Query) {
    // Checked before the grid is touched, because the lines below throw its old content away.
    if (!Query.Active())
        throw Exceptions::TxException(QStringLiteral("Query не содержит данных (закрыт)"),
                                      {QStringLiteral("{C59733AB-F63A-4B53-963C-7BF75424507B}")});
    // The fixed parts drop to 0 before the counts do, so no step asks for fewer rows or columns
    // than are fixed.
    Grid.Clear();
    Grid.SetFixedFooters(0);
    Grid.SetFixedRows(0);
    Grid.SetFixedCols(0);
    Grid.SetRowCount(0);
    Grid.SetColCount(0);
    Grid.BeginUpdate();
    // The destructor pairs EndUpdate with BeginUpdate on every way out, also when reading a field
    // throws.
    struct TResume {
        TAdvStringGrid &G;
        ~TResume() { G.EndUpdate(); }
    } resume{Grid};
    // The query may have been read before, so it is rewound. One row is added for the headings: 3
    // records give 4 rows, 0 to 3. The heading row is made fixed only once the rows exist.
    Query.First();
    Grid.SetRowCount(Query.RecordCount() + 1);
    Grid.SetColCount(Query.FieldCount());
    Grid.SetFixedRows(1);
    for (int i = 0; i < Query.FieldCount(); ++i)
        Grid.SetCells(i, 0, Query.Fields(i).FieldName().trimmed());
    // Ends at Eof and not at the row count; without records only the heading row remains.
    for (int row = 1; !Query.Eof(); ++row, Query.Next())
        for (int i = 0; i < Query.FieldCount(); ++i)
            Grid.SetCells(i, row, Query.Fields(i).AsString().trimmed());
}

void AutoSizeColumns(TAdvStringGrid &Grid) {
    // After LoadFromQuery no column is fixed, so all of them are sized. AutoSizeCol has to come
    // first, as the extra pixel is added to the width it sets.
    for (int c = Grid.FixedCols(); c < Grid.ColCount(); ++c) {
        Grid.AutoSizeCol(c);
        Grid.SetColWidths(c, Grid.ColWidths(c) + 1);
    }
}

// Text that TryStrToInt refuses throws instead of giving 0, so a caller cannot mistake bad data
// for an empty cell.
int Ints(const TAdvStringGrid &Grid, int Col, int Row) {
    const QString t = NumberText(Grid, Col, Row);
    if (t.isEmpty())
        return 0;
    int v = 0;
    if (!Rtl::TryStrToInt(t, v))
        NotANumber(Grid, Col, Row);
    return v;
}

double Floats(const TAdvStringGrid &Grid, int Col, int Row) {
    const QString t = NumberText(Grid, Col, Row);
    if (t.isEmpty())
        return 0;
    double v = 0;
    if (!Rtl::TryStrToFloat(t, v))
        NotANumber(Grid, Col, Row);
    return v;
}

} // namespace Korimo::Classes::Plugins::TROMyAdvStringGrid

namespace Korimo::Classes::Plugins::uPSI_TROMyAdvStringGrid {

using namespace Platform::Pascal;
using Platform::TAdvStringGrid;
namespace Grid = Korimo::Classes::Plugins::TROMyAdvStringGrid;

namespace {
const QString ClassName = QStringLiteral("TROMyAdvStringGrid");
const QString QueryClassName = QStringLiteral("TROADOQuery");
} // namespace

void SIRegister_TROMyAdvStringGrid(Engine &CL) {
    // The parent is looked up by name; no import registers it, so scripts see only these.
    HostClass &c = CL.registerClass(ClassName, QStringLiteral("TAdvStringGrid"));
    // Each member is declared with an UnboundRoutine that carries its class and member name, until
    // RIRegister_TROMyAdvStringGrid binds the real code.
    const auto unbound = [](const char *member) {
        return UnboundRoutine(ClassName, QLatin1String(member));
    };
    c.method(QStringLiteral("Procedure LoadFromQuery( Query : TROADOQuery)"),
             unbound("LoadFromQuery"));
    c.method(QStringLiteral("Procedure AutoSizeColumns"), unbound("AutoSizeColumns"));
    c.method(QStringLiteral("Procedure Clear"), unbound("Clear"));
    // These names must match the count calls in RIRegister_TROMyAdvStringGrid; a size property
    // added here needs a call there too.
    for (const char *name : {"FixedFooters", "FixedRows", "FixedCols", "RowCount", "ColCount"})
        c.property(QStringLiteral("property %1: integer;").arg(QLatin1String(name)), unbound(name),
                   unbound(name));
    c.property(QStringLiteral("property Cells[ACol, ARow: integer]: string;"), unbound("Cells"),
               unbound("Cells"));
    c.property(QStringLiteral("property Ints[ACol, ARow: integer]: integer;"), unbound("Ints"),
               unbound("Ints"));
    c.property(QStringLiteral("property Floats[ACol, ARow: integer]: double;"), unbound("Floats"),
               unbound("Floats"));
}

void RIRegister_TROMyAdvStringGrid(Engine &CL) {
    HostClass &c = DeclaredClass(CL, ClassName);
    // The lambda below keeps this pointer and uses it on each call, so the declared class has to
    // live as long as the binding.
    const HostClass *queryCls = &DeclaredClass(CL, QueryClassName);
    const auto G = [](CallArgs &a) { return a.selfAs<TAdvStringGrid>(); };
    c.bind(QStringLiteral("LoadFromQuery"), [G, queryCls](CallArgs &a) {
        // Refuses a missing object, one without a class and one whose class does not descend from
        // TROADOQuery, all before the pointer is dereferenced.
        const HostClass *cls = a[0].objectClass();
        auto *query = a[0].as<Korimo::Classes::Plugins::TROADOQuery::TROADOQuery>();
        if (!query || !cls || !cls->inheritsFrom(queryCls))
            throw Rtl::Exception(QStringLiteral("LoadFromQuery needs a query"));
        Grid::LoadFromQuery(*G(a), *query);
        return Value();
    });
    c.bind(QStringLiteral("AutoSizeColumns"), [G](CallArgs &a) {
        Grid::AutoSizeColumns(*G(a));
        return Value();
    });
    c.bind(QStringLiteral("Clear"), [G](CallArgs &a) {
        G(a)->Clear();
        return Value();
    });
    // Binds one integer property to a getter and setter pair. The inner lambdas copy G and the
    // member pointers because they outlive this function; c is held by reference, as it is used
    // only while binding.
    const auto count = [&c, G](const char *name, int (TAdvStringGrid::*get)() const,
                               void (TAdvStringGrid::*set)(int)) {
        c.bind(
            QLatin1String(name), [G, get](CallArgs &a) { return Value::Int((G(a)->*get)()); },
            [G, set](CallArgs &a) {
                (G(a)->*set)(int(a.integer(0)));
                return Value();
            });
    };
    count("FixedFooters", &TAdvStringGrid::FixedFooters, &TAdvStringGrid::SetFixedFooters);
    count("FixedRows", &TAdvStringGrid::FixedRows, &TAdvStringGrid::SetFixedRows);
    count("FixedCols", &TAdvStringGrid::FixedCols, &TAdvStringGrid::SetFixedCols);
    count("RowCount", &TAdvStringGrid::RowCount, &TAdvStringGrid::SetRowCount);
    count("ColCount", &TAdvStringGrid::ColCount, &TAdvStringGrid::SetColCount);
    // The indices of Cells, Ints and Floats arrive as arguments 0 and 1, column first; a setter
    // finds the new value in argument 2.
    const auto cr = [](CallArgs &a) { return std::pair{int(a.integer(0)), int(a.integer(1))}; };
    c.bind(
        QStringLiteral("Cells"),
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            return Value::Str(G(a)->Cells(col, row));
        },
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            G(a)->SetCells(col, row, a.str(2));
            return Value();
        });
    c.bind(
        QStringLiteral("Ints"),
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            return Value::Int(Grid::Ints(*G(a), col, row));
        },
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            // Writing 0 stores the text "0", not an empty cell or a dash, though all three read
            // back as 0.
            G(a)->SetCells(col, row, QString::number(a.integer(2)));
            return Value();
        });
    c.bind(
        QStringLiteral("Floats"),
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            return Value::Float(Grid::Floats(*G(a), col, row));
        },
        [G, cr](CallArgs &a) {
            const auto [col, row] = cr(a);
            // FloatToStr is the counterpart of the TryStrToFloat used by Floats, so writing and
            // reading go through the same library's number format.
            G(a)->SetCells(col, row, Rtl::FloatToStr(a.real(2)));
            return Value();
        });
}

} // namespace Korimo::Classes::Plugins::uPSI_TROMyAdvStringGrid
