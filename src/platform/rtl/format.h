/*
 * Holds one formatting argument of a fixed set of kinds and declares the formatting functions. The
 * constructors are implicit, so plain values in a braced list become TVarRec objects, each
 * recording its kind and filling the field that kind uses. Format tests isInteger, isFloat or
 * isText before reading, since the accessors don't refuse a wrong kind.
 */
#pragma once

#include "platform/rtl/currency.h"
#include "platform/rtl/formatsettings.h"

#include <QChar>
#include <QList>
#include <QString>

#include <initializer_list>

namespace Rtl {

// One argument of Format, as the run-time library's "array of const" holds it.
class TVarRec {
public:
    enum class Kind { Integer, Int64, UInt64, Double, Currency, String, Char, Boolean };

    TVarRec(int v) : FKind(Kind::Integer), FInt(v) {}
    TVarRec(short v) : FKind(Kind::Integer), FInt(v) {}
    TVarRec(unsigned short v) : FKind(Kind::Integer), FInt(v) {}
    // Widened to Int64, so 4294967295 stays positive and prints as such with d.
    TVarRec(unsigned v) : FKind(Kind::Int64), FInt(qint64(v)) {}
    TVarRec(long v) : FKind(Kind::Int64), FInt(v) {}
    TVarRec(long long v) : FKind(Kind::Int64), FInt(v) {}
    TVarRec(unsigned long v) : FKind(Kind::UInt64), FUInt(v) {}
    TVarRec(unsigned long long v) : FKind(Kind::UInt64), FUInt(v) {}
    TVarRec(double v) : FKind(Kind::Double), FDouble(v) {}
    TVarRec(float v) : FKind(Kind::Double), FDouble(v) {}
    // Holds the raw count of ten-thousandths, so no precision is lost; toCurrency rebuilds the
    // value from it.
    TVarRec(Rtl::Currency v) : FKind(Kind::Currency), FInt(v.Raw()) {}
    TVarRec(const QString &v) : FKind(Kind::String), FString(v) {}
    TVarRec(QStringView v) : FKind(Kind::String), FString(v.toString()) {}
    TVarRec(const char *v) : FKind(Kind::String), FString(QString::fromUtf8(v)) {}
    TVarRec(QLatin1String v) : FKind(Kind::String), FString(v) {}
    TVarRec(QChar v) : FKind(Kind::Char), FString(v) {}
    TVarRec(char v) : FKind(Kind::Char), FString(QChar::fromLatin1(v)) {}
    // None of isInteger, isFloat and isText accepts this kind, so Format refuses a bool as a
    // value.
    TVarRec(bool v) : FKind(Kind::Boolean), FInt(v ? 1 : 0) {}

    Kind kind() const { return FKind; }
    bool isInteger() const {
        return FKind == Kind::Integer || FKind == Kind::Int64 || FKind == Kind::UInt64;
    }
    bool isFloat() const { return FKind == Kind::Double || FKind == Kind::Currency; }
    bool isText() const { return FKind == Kind::String || FKind == Kind::Char; }

    // UInt64 values above the qint64 range come out negative; Format checks kind() before testing
    // the sign.
    qint64 toInt64() const { return FKind == Kind::UInt64 ? qint64(FUInt) : FInt; }
    quint64 toUInt64() const { return FKind == Kind::UInt64 ? FUInt : quint64(FInt); }
    // Raw 12345 gives 1.2345.
    double toDouble() const { return FKind == Kind::Currency ? double(FInt) / 10000.0 : FDouble; }
    Rtl::Currency toCurrency() const { return Rtl::Currency::FromRaw(FInt); }
    const QString &toString() const { return FString; }
    bool toBool() const { return FInt != 0; }

private:
    Kind FKind;
    // Integers, bool and raw Currency share FInt; only UInt64 uses FUInt.
    qint64 FInt = 0;
    quint64 FUInt = 0;
    double FDouble = 0;
    QString FString;
};

// Pascal-style formatting: %[index:][-][width][.precision]type with the types
// d u x e f g n m s and %%, "*" for width, precision or index taken from the arguments.
// A missing or unfit argument or a bad specifier raises EConvertError.
QString Format(const QString &fmt, const QList<TVarRec> &args);
QString Format(const QString &fmt, const QList<TVarRec> &args, const TFormatSettings &settings);

// Packs the arguments into a list, each through the constructor its type selects, and formats with
// the process-wide settings.
template <typename... Args> QString Fmt(const QString &fmt, const Args &...args) {
    return Format(fmt, QList<TVarRec>{TVarRec(args)...});
}

} // namespace Rtl
