#include "scripting/upsi_db.h"

#include "scripting/scriptbinding.h"

#include "platform/db/query.h"
#include "platform/pascal/engine.h"

#include <QMetaType>

namespace Korimo::Classes::Plugins::uPSI_DB {

using namespace Platform::Pascal;
using Platform::TADOQuery;
using Platform::TField;

namespace {

const QString FieldClass = QStringLiteral("TField");
const QString DataSetClass = QStringLiteral("TDataSet");

Value FromVariant(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return Value::Null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value::Bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Value::Int(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value::Float(v.toDouble());
    default:
        return Value::Str(v.toString());
    }
}

} // namespace

void SIRegister_DB(Engine &CL) {
    HostClass &f = CL.registerClass(FieldClass);
    const auto uf = [](const char *m) { return UnboundRoutine(FieldClass, QLatin1String(m)); };
    f.property(QStringLiteral("property FieldName: string;"), uf("FieldName"));
    f.property(QStringLiteral("property Value: Variant;"), uf("Value"));
    f.property(QStringLiteral("property IsNull: Boolean;"), uf("IsNull"));
    f.property(QStringLiteral("property AsString: string;"), uf("AsString"));
    f.property(QStringLiteral("property AsInteger: Integer;"), uf("AsInteger"));
    f.property(QStringLiteral("property AsFloat: Double;"), uf("AsFloat"));
    f.property(QStringLiteral("property AsCurrency: Currency;"), uf("AsCurrency"));
    f.property(QStringLiteral("property AsBoolean: Boolean;"), uf("AsBoolean"));

    CL.registerType(QStringLiteral("TLocateOption"),
                    QStringLiteral("(loCaseInsensitive, loPartialKey)"));
    CL.registerType(QStringLiteral("TLocateOptions"), QStringLiteral("set of TLocateOption"));
    HostClass &d = CL.registerClass(DataSetClass);
    const auto ud = [](const char *m) { return UnboundRoutine(DataSetClass, QLatin1String(m)); };
    d.method(QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant; "
                            "Options: TLocateOptions): Boolean;"),
             ud("Locate"));
    d.property(QStringLiteral("property RecNo: Integer;"), ud("RecNo"), ud("RecNo"));
    d.method(QStringLiteral("procedure First;"), ud("First"));
    d.method(QStringLiteral("procedure Next;"), ud("Next"));
    d.method(QStringLiteral("procedure Prior;"), ud("Prior"));
    d.method(QStringLiteral("procedure Last;"), ud("Last"));
    d.method(QStringLiteral("procedure Close;"), ud("Close"));
    d.method(QStringLiteral("function FieldByName(const FieldName: string): TField;"),
             ud("FieldByName"));
    d.property(QStringLiteral("property Eof: Boolean;"), ud("Eof"));
    d.property(QStringLiteral("property Bof: Boolean;"), ud("Bof"));
    d.property(QStringLiteral("property Active: Boolean;"), ud("Active"));
    d.property(QStringLiteral("property RecordCount: Integer;"), ud("RecordCount"));
    d.property(QStringLiteral("property FieldCount: Integer;"), ud("FieldCount"));
    d.property(QStringLiteral("property Fields[Index: Integer]: TField;"), ud("Fields"));
}

void RIRegister_DB(Engine &CL) {
    HostClass &f = DeclaredClass(CL, FieldClass);
    const auto F = [](CallArgs &a) { return a.selfAs<TField>(); };
    f.bind(QStringLiteral("FieldName"), [F](CallArgs &a) { return Value::Str(F(a)->FieldName()); });
    f.bind(QStringLiteral("Value"), [F](CallArgs &a) { return FromVariant(F(a)->Value()); });
    f.bind(QStringLiteral("IsNull"), [F](CallArgs &a) { return Value::Bool(F(a)->IsNull()); });
    f.bind(QStringLiteral("AsString"), [F](CallArgs &a) { return Value::Str(F(a)->AsString()); });
    f.bind(QStringLiteral("AsInteger"), [F](CallArgs &a) { return Value::Int(F(a)->AsInteger()); });
    f.bind(QStringLiteral("AsFloat"), [F](CallArgs &a) { return Value::Float(F(a)->AsFloat()); });
    f.bind(QStringLiteral("AsCurrency"),
           [F](CallArgs &a) { return Value::Curr(F(a)->AsCurrency()); });
    f.bind(QStringLiteral("AsBoolean"),
           [F](CallArgs &a) { return Value::Bool(F(a)->AsBoolean()); });

    HostClass &d = DeclaredClass(CL, DataSetClass);
    const HostClass *fieldCls = &f;
    const auto Q = [](CallArgs &a) { return a.selfAs<TADOQuery>(); };
    const auto field = [fieldCls](const TField &fld) {
        return OwnObject(fieldCls, std::make_shared<TField>(fld));
    };
    const auto move = [Q](void (TADOQuery::*op)()) {
        return [Q, op](CallArgs &a) {
            (Q(a)->*op)();
            return Value();
        };
    };
    d.bind(QStringLiteral("First"), move(&TADOQuery::First));
    d.bind(QStringLiteral("Next"), move(&TADOQuery::Next));
    d.bind(QStringLiteral("Prior"), move(&TADOQuery::Prior));
    d.bind(QStringLiteral("Last"), move(&TADOQuery::Last));
    d.bind(QStringLiteral("Close"), move(&TADOQuery::Close));
    d.bind(QStringLiteral("FieldByName"),
           [Q, field](CallArgs &a) { return field(Q(a)->FieldByName(a.str(0))); });
    d.bind(QStringLiteral("Eof"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Eof()); });
    d.bind(QStringLiteral("Bof"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Bof()); });
    d.bind(QStringLiteral("Active"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Active()); });
    d.bind(QStringLiteral("RecordCount"),
           [Q](CallArgs &a) { return Value::Int(Q(a)->RecordCount()); });
    d.bind(QStringLiteral("FieldCount"),
           [Q](CallArgs &a) { return Value::Int(Q(a)->FieldCount()); });
    // Moves to the first record whose field's text is the value (with loPartialKey: begins
    // with it; with loCaseInsensitive: letter case ignored). Not found: the current record
    // stays. One key field.
    d.bind(QStringLiteral("Locate"), [Q](CallArgs &a) {
        TADOQuery *q = Q(a);
        const QString fieldName = a.str(0).trimmed();
        if (fieldName.contains(QLatin1Char(';')))
            RaiseScriptError(QStringLiteral("Locate by several fields is not supported"),
                             QStringLiteral("EDatabaseError"));
        const int col = q->FieldByName(fieldName).Index();
        const SetData *o = a[2].set();
        const bool caseless = o && o->bits.test(0), partial = o && o->bits.test(1);
        const QString want = a[1].toString();
        const Qt::CaseSensitivity cs = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const int n = q->RecordCount(), keep = q->RecNo();
        for (int r = 1; r <= n; ++r) {
            q->SetRecNo(r);
            const QVariant v = q->ValueAt(col);
            if (v.isNull())
                continue;
            const QString have = v.toString();
            if (partial ? have.startsWith(want, cs) : have.compare(want, cs) == 0)
                return Value::Bool(true);
        }
        if (keep > 0)
            q->SetRecNo(keep);
        return Value::Bool(false);
    });
    d.bind(
        QStringLiteral("RecNo"), [Q](CallArgs &a) { return Value::Int(Q(a)->RecNo()); },
        [Q](CallArgs &a) {
            Q(a)->SetRecNo(int(a.integer(0)));
            return Value();
        });
    d.bind(QStringLiteral("Fields"),
           [Q, field](CallArgs &a) { return field(Q(a)->Fields(int(a.integer(0)))); });
}

} // namespace Korimo::Classes::Plugins::uPSI_DB
