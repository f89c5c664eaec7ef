#pragma once

#include "platform/pascal/value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Platform::Pascal {

enum class TKind : quint8 {
    Void,
    Integer,
    Float,
    Currency,
    Boolean,
    Char,
    String,
    Enum,
    Set,
    Record,
    Array,
    DynArray,
    Variant,
    Class,
    Nil,
    ArrayOfConst,
    Proc // a procedural type: a routine of the script, called through a variable
};

struct Signature;

// A type of the dialect. Types live as long as the engine or the compiled program.
class Type {
public:
    struct Field {
        QString name;
        const Type *type;
    };

    Type(TKind kind, const QString &name) : kind(kind), name(name) {}

    TKind kind;
    QString name;
    // Integer: width in bits (8, 16, 32, 64) and signedness.
    int bits = 64;
    bool isSigned = true;
    bool single = false; // Float: stored as single precision
    // Enum: names of the values (ordinal = position).
    QStringList enumNames;
    // Set, array, dynamic array: the element type; Array: the index range.
    const Type *elem = nullptr;
    qint64 low = 0;
    qint64 high = -1;
    const Type *indexType = nullptr; // Array: the ordinal type of the index (for Low/High)
    // Record.
    std::vector<Field> fields;
    // Class.
    const HostClass *cls = nullptr;
    // Procedural type: the routine's heading.
    const Signature *procSig = nullptr;

    bool isOrdinal() const {
        return kind == TKind::Integer || kind == TKind::Boolean || kind == TKind::Char ||
               kind == TKind::Enum;
    }
    bool isNumeric() const {
        return kind == TKind::Integer || kind == TKind::Float || kind == TKind::Currency;
    }
    bool isText() const { return kind == TKind::String || kind == TKind::Char; }
    int fieldIndex(const QString &fieldName) const;
    // Smallest and largest ordinal value.
    qint64 ordLow() const;
    qint64 ordHigh() const;
    // The zero value of the type (records and static arrays filled in).
    Value defaultValue() const;
    // The value converted to this type (integer width, float to currency half to even...).
    void coerce(Value &v) const;
};

} // namespace Platform::Pascal
