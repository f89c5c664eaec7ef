/*
 * Implements the script's values: building them, converting between kinds, fitting them to a
 * declared type and applying operators. Simple kinds sit inside Value itself, while records,
 * arrays, sets and objects sit in a shared heap block that copies of the value point to until
 * detach separates them. Type::defaultValue creates a variable's first value and Type::coerce
 * adapts later ones through the to... conversions. BinaryOp sorts its operands into number
 * classes, converts both to one common kind and returns a new Value, and comparisons go through
 * EqualValues and CompareValues. Failures leave as RunError through ThrowRun, except an oversized
 * string, which throws ScriptFatal.
 */
#include "platform/pascal/internal.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace Platform::Pascal {

// The arguments are swapped on the way: RunError takes the class name first.
void ThrowRun(const QString &msg, const QString &cls) {
    throw RunError(cls, msg);
}

namespace {
// One limit per thread, so SetMaxStringLength affects only the thread that calls it and must run
// on the one that executes the script.
thread_local qint64 tMaxStringLength = 0x7FFFFFF0;
}
qint64 MaxStringLength() {
    return tMaxStringLength;
}
void SetMaxStringLength(qint64 chars) {
    tMaxStringLength = chars;
}

Value Value::Int(qint64 v) {
    Value r;
    r.FKind = VKind::Int;
    r.FInt = v;
    return r;
}
Value Value::Float(double v) {
    Value r;
    r.FKind = VKind::Float;
    r.FDouble = v;
    return r;
}
// FInt holds the raw scaled amount, not whole units, so it has to be read through asCurr.
Value Value::Curr(Rtl::Currency v) {
    Value r;
    r.FKind = VKind::Curr;
    r.FInt = v.Raw();
    return r;
}
Value Value::Bool(bool v) {
    Value r;
    r.FKind = VKind::Bool;
    r.FInt = v ? 1 : 0;
    return r;
}
// The UTF-16 code unit goes into FInt, which lets toInt and comparisons use it directly.
Value Value::Char(QChar c) {
    Value r;
    r.FKind = VKind::Char;
    r.FInt = c.unicode();
    return r;
}
Value Value::Str(const QString &s) {
    Value r;
    r.FKind = VKind::Str;
    r.FStr = s;
    return r;
}
Value Value::Null() {
    Value r;
    r.FKind = VKind::Null;
    return r;
}
// Nil is an Object value without a heap block, so object(), objectPtr() and objectClass() all
// return null for it.
Value Value::Nil() {
    Value r;
    r.FKind = VKind::Object;
    return r;
}
// The target is a raw pointer. Storing owner in FHeap keeps that heap block alive for as long as
// the reference exists.
Value Value::MakeRef(Value *target, std::shared_ptr<HeapData> owner) {
    Value r;
    r.FKind = VKind::Ref;
    r.FRef = target;
    r.FHeap = std::move(owner);
    return r;
}
Value Value::Heap(VKind kind, std::shared_ptr<HeapData> data) {
    Value r;
    r.FKind = kind;
    r.FHeap = std::move(data);
    return r;
}

// This cast and the next two do not check the kind, so callers must do it first. The result is
// null when there is no heap block, as with a fresh dynamic array.
RecordData *Value::record() const {
    return static_cast<RecordData *>(FHeap.get());
}
ArrayData *Value::array() const {
    return static_cast<ArrayData *>(FHeap.get());
}
SetData *Value::set() const {
    return static_cast<SetData *>(FHeap.get());
}
// Unlike the casts above, this one checks the kind and can be called on any value.
ObjectBox *Value::object() const {
    return FKind == VKind::Object ? static_cast<ObjectBox *>(FHeap.get()) : nullptr;
}

// Gives this value its own copy before a write, so that records and static arrays behave as values
// although assignment shares the block. Dynamic arrays, sets and objects stay shared. The copy is
// one level deep: a record inside a record is still shared and needs its own detach. Pointers
// taken from the old block do not follow.
void Value::detach() {
    if (!FHeap || FHeap.use_count() == 1)
        return;
    if (FKind == VKind::Record) {
        auto copy = std::make_shared<RecordData>(*record());
        FHeap = copy;
    } else if (FKind == VKind::Array && !array()->dynamic) {
        // The members are copied one by one to leave out meter; with it, the copy's destructor
        // would subtract from the same counter as the original's.
        auto copy = std::make_shared<ArrayData>();
        copy->items = array()->items;
        copy->low = array()->low;
        copy->dynamic = false;
        FHeap = copy;
    }
}

Value &Value::field(int index) {
    return record()->fields[size_t(index)];
}
const Value &Value::fieldAt(int index) const {
    return record()->fields[size_t(index)];
}

// A freed object's box can still be held by other values; they get null here, while objectClass
// still reports the class.
void *Value::objectPtr() const {
    ObjectBox *b = object();
    return b && !b->freed ? b->ptr.get() : nullptr;
}
const HostClass *Value::objectClass() const {
    ObjectBox *b = object();
    return b ? b->cls : nullptr;
}

// Empty counts as 0 and a reference is followed, but Null, records, arrays, sets and objects raise
// a cast error.
qint64 Value::toInt() const {
    switch (FKind) {
    case VKind::Int:
    case VKind::Bool:
    case VKind::Char:
        return FInt;
    case VKind::Float:
        // The bound lies just below the qint64 maximum of about 9.22e18, so the cast after it
        // cannot overflow. NaN and infinities are refused too.
        if (!std::isfinite(FDouble) || std::fabs(FDouble) > 9.2e18)
            ThrowRun(QStringLiteral("Invalid floating point operation"),
                     QStringLiteral("EInvalidOp"));
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        return qint64(std::nearbyint(FDouble));
    case VKind::Curr: {
        Rtl::Currency c = asCurr();
        return qint64(std::nearbyint(c.ToDouble()));
    }
    case VKind::Str:
        return Rtl::StrToInt64(FStr.trimmed());
    case VKind::Empty:
        return 0;
    case VKind::Ref:
        return FRef->toInt();
    default:
        ThrowRun(QStringLiteral("Could not convert variant to an integer"),
                 QStringLiteral("EVariantTypeCastError"));
    }
}

// Char has no case here and raises, although toInt accepts it.
double Value::toFloat() const {
    switch (FKind) {
    case VKind::Int:
    case VKind::Bool:
        return double(FInt);
    case VKind::Float:
        return FDouble;
    case VKind::Curr:
        return asCurr().ToDouble();
    case VKind::Str:
        return Rtl::StrToFloat(FStr.trimmed());
    case VKind::Empty:
        return 0;
    case VKind::Ref:
        return FRef->toFloat();
    default:
        ThrowRun(QStringLiteral("Could not convert variant to a number"),
                 QStringLiteral("EVariantTypeCastError"));
    }
}

Rtl::Currency Value::toCurr() const {
    switch (FKind) {
    case VKind::Int:
    case VKind::Bool:
        // FInt is a count of whole units here, so it must be scaled; for a Curr value it is
        // already the raw amount.
        return Rtl::Currency::FromUnits(FInt);
    case VKind::Float:
        return Rtl::Currency::FromDouble(FDouble);
    case VKind::Curr:
        return asCurr();
    case VKind::Str:
        return Rtl::StrToCurr(FStr.trimmed());
    case VKind::Empty:
        return Rtl::Currency();
    case VKind::Ref:
        return FRef->toCurr();
    default:
        ThrowRun(QStringLiteral("Could not convert variant to a number"),
                 QStringLiteral("EVariantTypeCastError"));
    }
}

bool Value::toBool() const {
    switch (FKind) {
    case VKind::Bool:
    case VKind::Int:
    case VKind::Char:
    case VKind::Curr:
        // For Curr this tests the raw amount, so a fraction below one unit is still true.
        return FInt != 0;
    case VKind::Float:
        return FDouble != 0;
    // The words true and false are taken in any letter case; other text is read as an integer, so
    // "2" is true and "0" is false.
    case VKind::Str: {
        QString t = FStr.trimmed().toLower();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        return toInt() != 0;
    }
    case VKind::Empty:
        return false;
    case VKind::Ref:
        return FRef->toBool();
    default:
        ThrowRun(QStringLiteral("Could not convert variant to a boolean"),
                 QStringLiteral("EVariantTypeCastError"));
    }
}

QString Value::toString() const {
    switch (FKind) {
    case VKind::Str:
        return FStr;
    case VKind::Char:
        return QString(asChar());
    case VKind::Int:
        return QString::number(FInt);
    case VKind::Float:
        return Rtl::FloatToStr(FDouble);
    case VKind::Curr:
        return Rtl::CurrToStr(asCurr());
    case VKind::Bool:
        return FInt ? QStringLiteral("True") : QStringLiteral("False");
    // Null turns into an empty string here, although the numeric and boolean conversions raise on
    // it.
    case VKind::Empty:
    case VKind::Null:
        return QString();
    case VKind::Ref:
        return FRef->toString();
    default:
        ThrowRun(QStringLiteral("Could not convert variant to a string"),
                 QStringLiteral("EVariantTypeCastError"));
    }
}

// Gives back the capacity, not the size, so the memory must also be charged by capacity for the
// counter to balance. The counter must outlive the array.
ArrayData::~ArrayData() {
    if (meter)
        *meter -= qint64(items.capacity() * sizeof(Value));
}

// A null object becomes Nil, so the boxes made here start out with a real pointer.
Value MakeObject(const HostClass *cls, std::shared_ptr<void> object, bool owned) {
    if (!object)
        return Value::Nil();
    auto box = std::make_shared<ObjectBox>();
    box->cls = cls;
    box->ptr = std::move(object);
    box->owned = owned;
    return Value::Heap(VKind::Object, box);
}

// The empty deleter means that the script's last reference does not destroy the object. Its owner
// must keep it alive while script values still point to it.
Value BorrowObject(const HostClass *cls, void *object) {
    if (!object)
        return Value::Nil();
    return MakeObject(cls, std::shared_ptr<void>(object, [](void *) {}), false);
}

Value MakeArray(std::vector<Value> items, qint64 low, bool dynamic) {
    auto a = std::make_shared<ArrayData>();
    a->items = std::move(items);
    a->low = low;
    a->dynamic = dynamic;
    return Value::Heap(VKind::Array, a);
}

Value MakeRecord(std::vector<Value> fields) {
    auto r = std::make_shared<RecordData>();
    r->fields = std::move(fields);
    return Value::Heap(VKind::Record, r);
}

Value MakeSet(const std::bitset<256> &bits) {
    auto s = std::make_shared<SetData>();
    s->bits = bits;
    return Value::Heap(VKind::Set, s);
}

// ---- types

int Type::fieldIndex(const QString &fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A signed 8-bit type gives -(1 << 7) = -128. The 64-bit minimum is taken from numeric_limits
// because its positive counterpart does not fit in qint64. Kinds that are not ordinal return the
// index range's low bound.
qint64 Type::ordLow() const {
    switch (kind) {
    case TKind::Boolean:
    case TKind::Char:
    case TKind::Enum:
        return 0;
    case TKind::Integer:
        if (!isSigned)
            return 0;
        return bits == 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (bits - 1));
    default:
        return low;
    }
}

qint64 Type::ordHigh() const {
    switch (kind) {
    case TKind::Boolean:
        return 1;
    case TKind::Char:
        return 0xFFFF;
    case TKind::Enum:
        // An enum without names gives -1, which is below ordLow and so describes an empty range.
        return enumNames.size() - 1;
    case TKind::Integer:
        // Tested before signedness: integers are held in qint64, so an unsigned 64-bit type ends
        // at the same maximum, and a shift by 64 would be undefined. For 8 bits the results are
        // 127 signed and 255 unsigned.
        if (bits == 64)
            return std::numeric_limits<qint64>::max();
        return isSigned ? (qint64(1) << (bits - 1)) - 1 : (qint64(1) << bits) - 1;
    default:
        return high;
    }
}

Value Type::defaultValue() const {
    switch (kind) {
    case TKind::Integer:
    case TKind::Enum:
        return Value::Int(0);
    case TKind::Float:
        return Value::Float(0);
    case TKind::Currency:
        return Value::Curr(Rtl::Currency());
    case TKind::Boolean:
        return Value::Bool(false);
    case TKind::Char:
        return Value::Char(QChar(0));
    case TKind::String:
        return Value::Str(QString());
    case TKind::Set:
        return MakeSet({});
    case TKind::Record: {
        std::vector<Value> f;
        f.reserve(fields.size());
        // Recursion fills nested records and static arrays, in the order fieldIndex counts the
        // fields.
        for (const Field &fd : fields)
            f.push_back(fd.type->defaultValue());
        return MakeRecord(std::move(f));
    }
    case TKind::Array: {
        std::vector<Value> items;
        // Both bounds are included, so 1..3 gives 3 items; the initial bounds 0 and -1 give none.
        qint64 n = high - low + 1;
        Value d = elem->defaultValue();
        // The items are copies of one value, so record elements share a single heap block at
        // first. Code that writes to one has to detach it.
        items.assign(size_t(n > 0 ? n : 0), d);
        return MakeArray(std::move(items), low, false);
    }
    case TKind::DynArray:
    case TKind::ArrayOfConst: {
        // An empty dynamic array has no ArrayData at all: array() returns null, and users of the
        // value must expect that.
        Value v = Value::Heap(VKind::Array, nullptr);
        return v;
    }
    case TKind::Class:
    case TKind::Nil:
    case TKind::Proc:
        return Value::Nil();
    default:
        return Value();
    }
}

// Changes v in place, and for many kinds leaves it alone when it already fits. Sets, records,
// arrays and objects reach the last case and pass unchanged.
void Type::coerce(Value &v) const {
    // Reads through the reference first, so the conversion affects this value and not the variable
    // it refers to.
    if (v.kind() == VKind::Ref)
        v = *v.ref();
    switch (kind) {
    case TKind::Integer: {
        qint64 x = v.kind() == VKind::Int ? v.asInt() : v.toInt();
        // Values too large for the width wrap instead of raising: 300 stored in an unsigned 8-bit
        // type becomes 44, and 200 in a signed one becomes -56.
        switch (bits) {
        case 8:
            x = isSigned ? qint64(qint8(x)) : qint64(quint8(x));
            break;
        case 16:
            x = isSigned ? qint64(qint16(x)) : qint64(quint16(x));
            break;
        case 32:
            x = isSigned ? qint64(qint32(x)) : qint64(quint32(x));
            break;
        default:
            break;
        }
        if (v.kind() != VKind::Int || v.asInt() != x)
            v = Value::Int(x);
        return;
    }
    case TKind::Enum:
        if (v.kind() != VKind::Int)
            v = Value::Int(v.toInt());
        return;
    case TKind::Float:
        if (v.kind() != VKind::Float)
            v = Value::Float(v.toFloat());
        // The trip through float drops the digits a single cannot hold, so the stored value equals
        // what single precision would give.
        if (single)
            v = Value::Float(double(float(v.asFloat())));
        return;
    case TKind::Currency:
        if (v.kind() != VKind::Curr)
            v = Value::Curr(v.toCurr());
        return;
    case TKind::Boolean:
        if (v.kind() != VKind::Bool)
            v = Value::Bool(v.toBool());
        return;
    case TKind::Char:
        if (v.kind() == VKind::Str) {
            // Only the first character is kept, and an empty string gives character 0.
            v = Value::Char(v.asStr().isEmpty() ? QChar(0) : v.asStr()[0]);
        } else if (v.kind() != VKind::Char) {
            // The number is cut to 16 bits: 65601 becomes 65, the letter A.
            v = Value::Char(QChar(char16_t(v.toInt())));
        }
        return;
    case TKind::String:
        if (v.kind() != VKind::Str)
            v = Value::Str(v.toString());
        return;
    case TKind::Variant:
        // A Char is stored in a variant as a one-letter string, so later operators treat it as
        // Str.
        if (v.kind() == VKind::Char)
            v = Value::Str(QString(v.asChar()));
        return;
    default:
        return;
    }
}

// ---- operators

namespace {
enum class NumClass { Int, Curr, Float, Other };
// Picks the arithmetic for an operand. Boolean and Empty count as integers. Char is Other, so
// operators must deal with it before they ask, and so is a reference, which has to be read through
// beforehand.
NumClass numClass(const Value &v) {
    switch (v.kind()) {
    case VKind::Int:
    case VKind::Bool:
        return NumClass::Int;
    case VKind::Curr:
        return NumClass::Curr;
    case VKind::Float:
        return NumClass::Float;
    case VKind::Empty:
        return NumClass::Int;
    case VKind::Str: {
        // A variant holding a number's text takes part as a number.
        return NumClass::Float;
    }
    default:
        return NumClass::Other;
    }
}

bool isText(const Value &v) {
    return v.kind() == VKind::Str || v.kind() == VKind::Char;
}

[[noreturn]] void badOperands() {
    ThrowRun(QStringLiteral("Invalid operands for this operator"), QStringLiteral("EInvalidOp"));
}

[[noreturn]] void divByZero() {
    ThrowRun(QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
}
} // namespace

// Handles the kinds that have equality but no order, then leaves the rest to CompareValues.
bool EqualValues(const Value &a, const Value &b) {
    if (a.kind() == VKind::Int && b.kind() == VKind::Int)
        return a.asInt() == b.asInt();
    if (a.kind() == VKind::Set && b.kind() == VKind::Set)
        return a.set()->bits == b.set()->bits;
    // Objects are equal by address. A freed object yields null and therefore equals nil.
    if (a.kind() == VKind::Object && b.kind() == VKind::Object)
        return a.objectPtr() == b.objectPtr();
    // Null equals only Null. Without this test CompareValues would raise, as Null has no number
    // class.
    if (a.kind() == VKind::Null || b.kind() == VKind::Null)
        return a.kind() == b.kind();
    return CompareValues(a, b) == 0;
}

// Returns -1, 0 or 1. The order of the tests matters: text pairs first, then the mixed cases with
// Str or Char, and numbers last.
int CompareValues(const Value &a, const Value &b) {
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (isText(a) && isText(b)) {
        if (a.kind() == VKind::Char && b.kind() == VKind::Char)
            return cmp(a.asInt(), b.asInt());
        // This comparison respects letter case, unlike the one string lists use: "B" comes before
        // "a".
        int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Empty acts as an empty string here. Without this case the text would be converted to a
    // number, which fails for ordinary words.
    if ((a.kind() == VKind::Str && b.kind() == VKind::Empty) ||
        (a.kind() == VKind::Empty && b.kind() == VKind::Str))
        return cmp(a.toString(), b.toString());
    // The other operand is not text at this point, so the character takes part by its code: 'A'
    // equals 65.
    if (a.kind() == VKind::Char || b.kind() == VKind::Char)
        return cmp(a.toInt(), b.toInt());
    NumClass ca = numClass(a), cb = numClass(b);
    if (ca == NumClass::Other || cb == NumClass::Other)
        badOperands();
    if (ca == NumClass::Int && cb == NumClass::Int)
        return cmp(a.toInt(), b.toInt());
    // Compares the raw amounts as integers, which avoids the rounding of a detour through double.
    if ((ca == NumClass::Curr || ca == NumClass::Int) &&
        (cb == NumClass::Curr || cb == NumClass::Int))
        return cmp(a.toCurr().Raw(), b.toCurr().Raw());
    return cmp(a.toFloat(), b.toFloat());
}

// Operators are tried from special to general: comparisons, sets, text, bitwise, integer-only,
// then arithmetic by number class. An earlier group returns or raises, so later ones can rely on
// its operands being gone.
Value BinaryOp(Op op, const Value &a, const Value &b) {
    switch (op) {
    case Op::Eq:
        return Value::Bool(EqualValues(a, b));
    case Op::Ne:
        return Value::Bool(!EqualValues(a, b));
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        if (a.kind() == VKind::Set && b.kind() == VKind::Set) {
            const auto &x = a.set()->bits, &y = b.set()->bits;
            // For sets, <= asks whether x is a subset of y: [1,2] <= [1,2,3] leaves nothing in x
            // outside y and is true. >= is the reverse, and < and > are refused.
            if (op == Op::Le)
                return Value::Bool((x & ~y).none());
            if (op == Op::Ge)
                return Value::Bool((y & ~x).none());
            badOperands();
        }
        int c = CompareValues(a, b);
        bool r = op == Op::Lt ? c < 0 : op == Op::Gt ? c > 0 : op == Op::Le ? c <= 0 : c >= 0;
        return Value::Bool(r);
    }
    case Op::In: {
        if (b.kind() != VKind::Set)
            badOperands();
        qint64 x = a.toInt();
        // The range test must come first because bitset::test throws from 256 up. A number outside
        // 0..255 is simply not in the set.
        return Value::Bool(x >= 0 && x < 256 && b.set()->bits.test(size_t(x)));
    }
    default:
        break;
    }
    if (a.kind() == VKind::Set && b.kind() == VKind::Set) {
        const auto &x = a.set()->bits, &y = b.set()->bits;
        switch (op) {
        case Op::Add:
            return MakeSet(x | y);
        case Op::Sub:
            return MakeSet(x & ~y);
        case Op::Mul:
            return MakeSet(x & y);
        default:
            badOperands();
        }
    }
    // Two texts are joined even when they look like numbers: "2" + "3" is "23", while "2" + 3
    // falls through to floating point and gives 5.
    if (op == Op::Add && isText(a) && isText(b)) {
        // The length is added up before joining, so an oversized string is refused without being
        // built. A Char counts as 1.
        qint64 n = qint64(a.kind() == VKind::Str ? a.asStr().size() : 1) +
                   (b.kind() == VKind::Str ? b.asStr().size() : 1);
        if (n > MaxStringLength())
            throw ScriptFatal{QStringLiteral("Out of script memory (string too long)")};
        return Value::Str(a.toString() + b.toString());
    }
    if (op == Op::And || op == Op::Or || op == Op::Xor) {
        // Two booleans give a boolean. In other pairs the operator works on the bits, so 6 and 3
        // gives 2, and True or 4 gives 5.
        if (a.kind() == VKind::Bool && b.kind() == VKind::Bool) {
            bool x = a.asBool(), y = b.asBool();
            return Value::Bool(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
        }
        qint64 x = a.toInt(), y = b.toInt();
        return Value::Int(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
    }
    if (op == Op::IntDiv || op == Op::Mod || op == Op::Shl || op == Op::Shr) {
        qint64 x = a.toInt(), y = b.toInt();
        switch (op) {
        case Op::IntDiv:
            if (y == 0)
                divByZero();
            // The smallest qint64 divided by -1 does not fit and is undefined in C++, so it
            // returns x, the wrapped result. Otherwise division cuts toward zero: -7 div 2 is -3.
            return Value::Int(x == std::numeric_limits<qint64>::min() && y == -1 ? x : x / y);
        case Op::Mod:
            if (y == 0)
                divByZero();
            // The remainder by -1 is 0 for any x, and answering directly avoids the same overflow.
            // The sign follows x: -7 mod 2 is -1.
            return Value::Int(y == -1 ? 0 : x % y);
        case Op::Shl:
            // C++ leaves shifts outside 0..63 undefined; here they give 0.
            return Value::Int(y >= 64 || y < 0 ? 0 : qint64(quint64(x) << y));
        default:
            // The unsigned shift fills with zeros from the left, so a negative number becomes
            // positive: -1 shr 1 is the largest qint64.
            return Value::Int(y >= 64 || y < 0 ? 0 : qint64(quint64(x) >> y));
        }
    }
    NumClass ca = numClass(a), cb = numClass(b);
    if (ca == NumClass::Other || cb == NumClass::Other)
        badOperands();
    // Division with / is left out because it yields a float even for integers: 7 / 2 is 3.5.
    if (ca == NumClass::Int && cb == NumClass::Int && op != Op::Div) {
        qint64 x = a.toInt(), y = b.toInt();
        switch (op) {
        case Op::Add:
            // Adding as unsigned lets an overflow wrap around, where signed overflow would be
            // undefined: the largest value + 1 gives the smallest. Subtraction and multiplication
            // do the same.
            return Value::Int(qint64(quint64(x) + quint64(y)));
        case Op::Sub:
            return Value::Int(qint64(quint64(x) - quint64(y)));
        case Op::Mul:
            return Value::Int(qint64(quint64(x) * quint64(y)));
        default:
            badOperands();
        }
    }
    // Currency stays currency with currency or integers. A Float operand, or a Str, which counts
    // as Float, moves the whole operation to double.
    if (ca != NumClass::Float && cb != NumClass::Float &&
        (ca == NumClass::Curr || cb == NumClass::Curr)) {
        Rtl::Currency x = a.toCurr(), y = b.toCurr();
        switch (op) {
        case Op::Add:
            return Value::Curr(x + y);
        case Op::Sub:
            return Value::Curr(x - y);
        case Op::Mul:
            return Value::Curr(x * y);
        case Op::Div:
            if (y.Raw() == 0)
                divByZero();
            return Value::Curr(x / y);
        default:
            badOperands();
        }
    }
    double x = a.toFloat(), y = b.toFloat();
    switch (op) {
    case Op::Add:
        return Value::Float(x + y);
    case Op::Sub:
        return Value::Float(x - y);
    case Op::Mul:
        return Value::Float(x * y);
    case Op::Div:
        // Integers divided with / also end up here, so 1 / 0 raises EZeroDivide, while div and
        // currency division raise EDivByZero.
        if (y == 0)
            ThrowRun(QStringLiteral("Floating point division by zero"),
                     QStringLiteral("EZeroDivide"));
        return Value::Float(x / y);
    default:
        badOperands();
    }
}

} // namespace Platform::Pascal
