#pragma once

#include "platform/rtl/currency.h"

#include <QString>
#include <QtGlobal>

#include <bitset>
#include <memory>
#include <vector>

namespace Platform::Pascal {

class HostClass;
class Type;

// Run-time kinds of a script value.
enum class VKind : quint8 {
    Empty,
    Null,
    Int,
    Float,
    Curr,
    Bool,
    Char,
    Str,
    Record,
    Array,
    Set,
    Object,
    Ref
};

struct HeapData {
    virtual ~HeapData() = default;
};

class Value;

// A record's fields (shared and copied on write).
struct RecordData;
// An array's elements; static arrays are copied on write, dynamic ones are shared.
struct ArrayData;
// A set of ordinals 0..255.
struct SetData;
// A host object handle: the class and the object, owned or borrowed.
struct ObjectBox;

// A compact tagged script value.
class Value {
public:
    Value() : FKind(VKind::Empty) { FInt = 0; }
    static Value Int(qint64 v);
    static Value Float(double v);
    static Value Curr(Rtl::Currency v);
    static Value Bool(bool v);
    static Value Char(QChar c);
    static Value Str(const QString &s);
    static Value Null();
    static Value Nil();
    // A reference to a variable; owner keeps the storage holding it alive.
    static Value MakeRef(Value *target, std::shared_ptr<HeapData> owner = nullptr);
    static Value Heap(VKind kind, std::shared_ptr<HeapData> data);

    VKind kind() const { return FKind; }
    bool isEmpty() const { return FKind == VKind::Empty; }
    bool isNumber() const {
        return FKind == VKind::Int || FKind == VKind::Float || FKind == VKind::Curr;
    }

    qint64 asInt() const { return FInt; }
    double asFloat() const { return FDouble; }
    Rtl::Currency asCurr() const { return Rtl::Currency::FromRaw(FInt); }
    bool asBool() const { return FInt != 0; }
    QChar asChar() const { return QChar(char16_t(FInt)); }
    const QString &asStr() const { return FStr; }
    QString &strRef() { return FStr; }
    Value *ref() const { return FRef; }

    // Conversions as the dialect's variants do them; a text that is no number raises.
    qint64 toInt() const;
    double toFloat() const;
    Rtl::Currency toCurr() const;
    bool toBool() const;
    QString toString() const;

    RecordData *record() const;
    ArrayData *array() const;
    SetData *set() const;
    ObjectBox *object() const;
    const std::shared_ptr<HeapData> &heap() const { return FHeap; }
    // The record or static array made unique before a write.
    void detach();

    // Fields of records; elements of arrays (0-based storage).
    Value &field(int index);
    const Value &fieldAt(int index) const;

    // Host object access: the object of class cls (or a subclass), nullptr for nil or freed.
    void *objectPtr() const;
    const HostClass *objectClass() const;
    template <typename T> T *as() const { return static_cast<T *>(objectPtr()); }

private:
    VKind FKind;
    union {
        qint64 FInt;
        double FDouble;
        Value *FRef;
    };
    QString FStr;
    std::shared_ptr<HeapData> FHeap;
};

struct RecordData : HeapData {
    std::vector<Value> fields;
};

struct ArrayData : HeapData {
    std::vector<Value> items;
    qint64 low = 0;
    bool dynamic = true;
    std::shared_ptr<qint64> meter; // bytes counted against the engine's limit
    ~ArrayData() override;
};

struct SetData : HeapData {
    std::bitset<256> bits;
};

struct ObjectBox : HeapData {
    const HostClass *cls = nullptr;
    std::shared_ptr<void> ptr;
    bool owned = false; // Free releases it
    bool freed = false;
};

// A host object handed to the script: owned (the script may Free it) or borrowed (the host
// keeps it alive; Free does nothing).
Value MakeObject(const HostClass *cls, std::shared_ptr<void> object, bool owned = true);
Value BorrowObject(const HostClass *cls, void *object);
template <typename T> Value OwnObject(const HostClass *cls, std::shared_ptr<T> object) {
    return MakeObject(cls, std::static_pointer_cast<void>(std::move(object)), true);
}

// A new dynamic array value of the given items.
Value MakeArray(std::vector<Value> items, qint64 low = 0, bool dynamic = true);
Value MakeRecord(std::vector<Value> fields);
Value MakeSet(const std::bitset<256> &bits);

} // namespace Platform::Pascal
