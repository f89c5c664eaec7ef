/*
 * Gives scripts the TField and TDataSet classes over the platform's ADO query. SIRegister_DB
 * declares types and members for the compiler, with placeholders that throw when called;
 * RIRegister_DB then finds those classes and binds the real routines by member name. So the two
 * run in that order and the names in both must agree. Field values cross between script and
 * database through FromVariant and ToVariant. The object behind a script's TDataSet has to be a
 * TADOQuery, as the bound routines take it as one.
 */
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
    // Tested before the type, since a null may still carry one: a null integer has to reach the
    // script as Null and not as 0.
    if (v.isNull() || !v.isValid())
        return Value::Null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value::Bool(v.toBool());
    // Integers of these widths all become the script's one integer kind, through a 64-bit value.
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
    // Types without a case of their own, dates for example, reach the script as the text that
    // QVariant makes of them.
    default:
        return Value::Str(v.toString());
    }
}

QVariant ToVariant(const Value &v) {
    switch (v.kind()) {
    // An unset variant and Null both become an invalid QVariant, which FromVariant would turn back
    // into Null.
    case VKind::Empty:
    case VKind::Null:
        return QVariant();
    case VKind::Int:
        return QVariant(qlonglong(v.asInt()));
    case VKind::Float:
        return QVariant(v.asFloat());
    // QVariant has no currency type of its own, so the amount goes out as a double.
    case VKind::Curr:
        return QVariant(v.asCurr().ToDouble());
    case VKind::Bool:
        return QVariant(v.asBool());
    default:
        return QVariant(v.toString());
    }
}

} // namespace

void SIRegister_DB(Engine &CL) {
    HostClass &f = CL.registerClass(FieldClass);
    // Builds the placeholder of a member; the name passed here appears in the error raised if the
    // member is used before RIRegister_DB has bound it.
    const auto uf = [](const char *m) { return UnboundRoutine(FieldClass, QLatin1String(m)); };
    // One routine makes a property read-only; a second one, as for Value below, makes it writable
    // too.
    f.property(QStringLiteral("property FieldName: string;"), uf("FieldName"));
    f.property(QStringLiteral("property Value: Variant;"), uf("Value"), uf("Value"));
    f.property(QStringLiteral("property IsNull: Boolean;"), uf("IsNull"));
    f.property(QStringLiteral("property AsString: string;"), uf("AsString"), uf("AsString"));
    f.property(QStringLiteral("property AsInteger: Integer;"), uf("AsInteger"), uf("AsInteger"));
    f.property(QStringLiteral("property AsFloat: Double;"), uf("AsFloat"), uf("AsFloat"));
    f.property(QStringLiteral("property AsCurrency: Currency;"), uf("AsCurrency"),
               uf("AsCurrency"));
    f.property(QStringLiteral("property AsBoolean: Boolean;"), uf("AsBoolean"), uf("AsBoolean"));

    // The order fixes the bits that Locate tests: loCaseInsensitive is bit 0 and loPartialKey bit
    // 1. The set type after it needs this name.
    CL.registerType(QStringLiteral("TLocateOption"),
                    QStringLiteral("(loCaseInsensitive, loPartialKey)"));
    CL.registerType(QStringLiteral("TLocateOptions"), QStringLiteral("set of TLocateOption"));
    // Key values for Locate by several fields.
    CL.registerFunction(
        QStringLiteral("function VarArrayOf(const Values: array of const): Variant;"),
        [](CallArgs &a) {
            // Bound at once with its real routine, since it needs no object. The items of the open
            // array are copied into a variant array; an argument that holds no array gives an
            // empty one.
            const ArrayData *arr = a[0].array();
            return MakeArray(arr ? arr->items : std::vector<Value>{});
        });
    // State hands the script the number of the platform's state, which is read as a position in
    // this list: 0 is dsInactive, 1 dsBrowse, 2 dsEdit. The order must therefore follow the
    // platform's enumeration.
    CL.registerType(QStringLiteral("TDataSetState"),
                    QStringLiteral("(dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, "
                                   "dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue, "
                                   "dsBlockRead, dsInternalCalc, dsOpening)"));
    // Comes after TField and the Locate types, because the members below name them in their
    // declarations.
    HostClass &d = CL.registerClass(DataSetClass);
    const auto ud = [](const char *m) { return UnboundRoutine(DataSetClass, QLatin1String(m)); };
    // Builds one declaration per name, e.g. "procedure Edit;".
    for (const char *m : {"Edit", "Post", "Append", "Insert", "Cancel", "Delete"})
        d.method(QStringLiteral("procedure %1;").arg(QLatin1String(m)), ud(m));
    d.property(QStringLiteral("property State: TDataSetState;"), ud("State"));
    d.property(QStringLiteral("property Filter: string;"), ud("Filter"), ud("Filter"));
    d.property(QStringLiteral("property Filtered: Boolean;"), ud("Filtered"), ud("Filtered"));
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
    // Every setter writes the value of the row being edited or inserted.
    const auto set = [F](auto convert) {
        // For a plain property the assigned value arrives as argument 0. F and convert are
        // captured by copy, because the bound routine is called long after this function has
        // returned.
        return [F, convert](CallArgs &a) {
            F(a)->SetValue(convert(a[0]));
            return Value();
        };
    };
    f.bind(QStringLiteral("FieldName"), [F](CallArgs &a) { return Value::Str(F(a)->FieldName()); });
    f.bind(
        QStringLiteral("Value"), [F](CallArgs &a) { return FromVariant(F(a)->Value()); },
        set([](const Value &v) { return ToVariant(v); }));
    f.bind(QStringLiteral("IsNull"), [F](CallArgs &a) { return Value::Bool(F(a)->IsNull()); });
    f.bind(
        QStringLiteral("AsString"), [F](CallArgs &a) { return Value::Str(F(a)->AsString()); },
        set([](const Value &v) { return QVariant(v.toString()); }));
    // Reads and writes convert separately: the getter uses the field's own AsInteger, the setter
    // converts the script's value first and stores it as a 64-bit integer.
    f.bind(
        QStringLiteral("AsInteger"), [F](CallArgs &a) { return Value::Int(F(a)->AsInteger()); },
        set([](const Value &v) { return QVariant(qlonglong(v.toInt())); }));
    f.bind(
        QStringLiteral("AsFloat"), [F](CallArgs &a) { return Value::Float(F(a)->AsFloat()); },
        set([](const Value &v) { return QVariant(v.toFloat()); }));
    f.bind(
        QStringLiteral("AsCurrency"), [F](CallArgs &a) { return Value::Curr(F(a)->AsCurrency()); },
        set([](const Value &v) { return QVariant(v.toCurr().ToDouble()); }));
    f.bind(
        QStringLiteral("AsBoolean"), [F](CallArgs &a) { return Value::Bool(F(a)->AsBoolean()); },
        set([](const Value &v) { return QVariant(v.toBool()); }));

    HostClass &d = DeclaredClass(CL, DataSetClass);
    // The address is kept by the routines below, so the engine's TField class must stay in place
    // while scripts run.
    const HostClass *fieldCls = &f;
    const auto Q = [](CallArgs &a) { return a.selfAs<TADOQuery>(); };
    // Each access wraps a copy of the TField in a new object that the script side owns, so freeing
    // it in a script does not touch the query's own field.
    const auto field = [fieldCls](const TField &fld) {
        return OwnObject(fieldCls, std::make_shared<TField>(fld));
    };
    // One wrapper for the query's methods that take no argument and answer nothing; op selects the
    // method, and the script gets an empty value back.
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
    d.bind(QStringLiteral("Edit"), move(&TADOQuery::Edit));
    d.bind(QStringLiteral("Post"), move(&TADOQuery::Post));
    d.bind(QStringLiteral("Append"), move(&TADOQuery::Append));
    d.bind(QStringLiteral("Insert"), move(&TADOQuery::Insert));
    d.bind(QStringLiteral("Cancel"), move(&TADOQuery::Cancel));
    d.bind(QStringLiteral("Delete"), move(&TADOQuery::Delete));
    d.bind(QStringLiteral("State"), [Q](CallArgs &a) { return Value::Int(int(Q(a)->State())); });
    d.bind(
        QStringLiteral("Filter"), [Q](CallArgs &a) { return Value::Str(Q(a)->Filter()); },
        [Q](CallArgs &a) {
            Q(a)->SetFilter(a.str(0));
            return Value();
        });
    d.bind(
        QStringLiteral("Filtered"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Filtered()); },
        [Q](CallArgs &a) {
            Q(a)->SetFiltered(a[0].toBool());
            return Value();
        });
    d.bind(QStringLiteral("FieldByName"),
           [Q, field](CallArgs &a) { return field(Q(a)->FieldByName(a.str(0))); });
    d.bind(QStringLiteral("Eof"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Eof()); });
    d.bind(QStringLiteral("Bof"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Bof()); });
    d.bind(QStringLiteral("Active"), [Q](CallArgs &a) { return Value::Bool(Q(a)->Active()); });
    d.bind(QStringLiteral("RecordCount"),
           [Q](CallArgs &a) { return Value::Int(Q(a)->RecordCount()); });
    d.bind(QStringLiteral("FieldCount"),
           [Q](CallArgs &a) { return Value::Int(Q(a)->FieldCount()); });
    // Moves to the first record whose key fields ("A;B") hold the key values (one value, or
    // VarArrayOf of one per field): the same text (with loPartialKey: beginning with it; with
    // loCaseInsensitive: letter case ignored), Null for an empty field. Not found: the
    // current record stays.
    d.bind(QStringLiteral("Locate"), [Q](CallArgs &a) {
        TADOQuery *q = Q(a);
        // "A;B" gives two names. Spaces around a name are dropped below, so "A; B" works as well.
        const QStringList names = a.str(0).split(QLatin1Char(';'));
        std::vector<Value> values;
        // An array is taken as one value per field, anything else as the single value for a single
        // field. "A;B" with VarArrayOf(['x', 1]) gives two names and two values; with just 'x' it
        // gives two and one, which is an error.
        if (const ArrayData *arr = a[1].array())
            values = arr->items;
        else
            values.push_back(a[1]);
        // Checked before the loop below, which uses the index of the names for the values too.
        if (values.size() != size_t(names.size()))
            RaiseScriptError(QStringLiteral("Locate: %1 key fields but %2 key values")
                                 .arg(names.size())
                                 .arg(values.size()),
                             QStringLiteral("EDatabaseError"));
        // Three lists in step with the key fields: column, wanted text and whether the wanted
        // value is null. They are worked out once, so that the scan only has to read the columns
        // of each record.
        std::vector<int> cols;
        std::vector<QString> wants;
        std::vector<bool> nulls;
        for (qsizetype i = 0; i < names.size(); ++i) {
            cols.push_back(q->FieldByName(names[i].trimmed()).Index());
            const Value &v = values[size_t(i)];
            // An unset variant counts as Null and looks for an empty field.
            nulls.push_back(v.kind() == VKind::Null || v.kind() == VKind::Empty);
            wants.push_back(v.toString());
        }
        // Without a set both options are off, which means whole text and exact letter case.
        const SetData *o = a[2].set();
        const bool caseless = o && o->bits.test(0), partial = o && o->bits.test(1);
        const Qt::CaseSensitivity cs = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Tests the current record only, so the caller has to move first. All key fields must
        // agree; the first that differs ends the test.
        const auto matches = [&] {
            for (size_t k = 0; k < cols.size(); ++k) {
                const QVariant v = q->ValueAt(cols[k]);
                // Nulls are settled before any text is compared: null against null agrees and goes
                // on to the next field, null against a value rejects the record. Otherwise a null
                // field could pass for an empty text.
                if (v.isNull() || nulls[k]) {
                    if (v.isNull() != nulls[k])
                        return false;
                    continue;
                }
                const QString have = v.toString();
                // With loPartialKey the key "Mos" finds "Moscow"; without it only "Mos" itself.
                // "mos" needs loCaseInsensitive in both cases. An empty key with loPartialKey fits
                // every text, as each begins with it.
                if (!(partial ? have.startsWith(wants[k], cs) : have.compare(wants[k], cs) == 0))
                    return false;
            }
            return true;
        };
        // The current record is noted before the scan, because the scan itself moves the query.
        const int n = q->RecordCount(), keep = q->RecNo();
        // Records count from 1, and the scan starts at the first one wherever the query stands, so
        // the same call made twice finds the same record. On a match the query simply stays there.
        for (int r = 1; r <= n; ++r) {
            q->SetRecNo(r);
            if (matches())
                return Value::Bool(true);
        }
        // Zero or less means that there was no current record to return to.
        if (keep > 0)
            q->SetRecNo(keep);
        return Value::Bool(false);
    });
    d.bind(
        QStringLiteral("RecNo"), [Q](CallArgs &a) { return Value::Int(Q(a)->RecNo()); },
        [Q](CallArgs &a) {
            // Assigning RecNo moves the query to that record, the same call that Locate scans
            // with.
            Q(a)->SetRecNo(int(a.integer(0)));
            return Value();
        });
    // For an indexed property the index arrives as argument 0. The field is handed out as a copy,
    // like that of FieldByName.
    d.bind(QStringLiteral("Fields"),
           [Q, field](CallArgs &a) { return field(Q(a)->Fields(int(a.integer(0)))); });
}

} // namespace Korimo::Classes::Plugins::uPSI_DB
