/*
 * Lets Pascal scripts run a query object and read its results. The first function declares the
 * members with placeholders; the second binds them to a TROADOQuery and wraps what they return as
 * the script classes for fields, data sets and string lists. Those classes must already be
 * declared on the engine.
 */
#include "scripting/upsi_troadoquery.h"

#include "scripting/scriptbinding.h"
#include "scripting/troadoquery.h"

#include "platform/pascal/engine.h"

namespace Korimo::Classes::Plugins::uPSI_TROADOQuery {

using namespace Platform::Pascal;
using Korimo::Classes::Plugins::TROADOQuery::TROADOQuery;

namespace {
const QString ClassName = QStringLiteral("TROADOQuery");
}

void SIRegister_TROADOQuery(Engine &CL) {
    // The parent is looked up by name; no import registers it, so scripts see only these and
    // reach the data-set operations through DataSet.
    HostClass &c = CL.registerClass(ClassName, QStringLiteral("TADOQuery"));
    const auto unbound = [](const char *member) {
        return UnboundRoutine(ClassName, QLatin1String(member));
    };
    c.method(QStringLiteral("Procedure Open"), unbound("Open"));
    c.method(QStringLiteral("Function FieldByName( const FieldName : string) : TField"),
             unbound("FieldByName"));
    c.property(QStringLiteral("property SQL: TStringList;"), unbound("SQL"), unbound("SQL"));
    c.property(QStringLiteral("property DataSet: TDataSet;"), unbound("DataSet"));
}

void RIRegister_TROADOQuery(Engine &CL) {
    HostClass &c = DeclaredClass(CL, ClassName);
    const HostClass *fieldCls = &DeclaredClass(CL, QStringLiteral("TField"));
    const HostClass *dataSetCls = &DeclaredClass(CL, QStringLiteral("TDataSet"));
    const HostClass *listCls = CL.stringListClass();
    const auto Q = [](CallArgs &a) { return a.selfAs<TROADOQuery>(); };
    c.bind(QStringLiteral("Open"), [Q](CallArgs &a) {
        Q(a)->Open();
        return Value();
    });
    c.bind(QStringLiteral("FieldByName"), [Q, fieldCls](CallArgs &a) {
        // Each call wraps the returned field in a new object of its own, which the script side
        // owns.
        return OwnObject(fieldCls, std::make_shared<Platform::TField>(Q(a)->FieldByName(a.str(0))));
    });
    c.bind(
        QStringLiteral("SQL"),
        [Q, listCls](CallArgs &a) { return BorrowObject(listCls, &Q(a)->SQL()); },
        [Q](CallArgs &a) {
            // Assignment copies the text and leaves the source list independent; nil sets an empty
            // text.
            const TStringList *from = a[0].as<TStringList>();
            Q(a)->SQL().SetText(from ? from->Text() : QString());
            return Value();
        });
    c.bind(QStringLiteral("DataSet"), [Q, dataSetCls](CallArgs &a) {
        // Converted to the base class because TADOQuery is the type behind TDataSet. The result is
        // the same query, borrowed, so moving through it moves the query's own cursor.
        return BorrowObject(dataSetCls, static_cast<Platform::TADOQuery *>(Q(a)));
    });
}

} // namespace Korimo::Classes::Plugins::uPSI_TROADOQuery
