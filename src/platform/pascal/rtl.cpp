/*
 * Registers the built-in routines a script can call. Each one pairs a Pascal declaration text with
 * a lambda that reads its arguments from CallArgs, writes var parameters back through a[i] and
 * returns a Value, empty for procedures. Number and date texts are mostly left to the Rtl
 * functions, while string positions, rounding, ranges and length limits are handled here. Errors
 * found here are raised through ThrowRun with a Pascal exception class name. Routines that build
 * long strings or wait also use the engine data, for the string limit and for polling.
 */
#include "platform/pascal/internal.h"

#include "platform/rtl/format.h"
#include "platform/rtl/sysutils.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Platform::Pascal {

namespace {

// Cuts everything up to and including the space character, so tabs, line ends and other control
// characters go too. Wider Unicode blanks such as the no-break space stay, unlike with
// QString::trimmed().
QString trimLeft(const QString &s) {
    int i = 0;
    while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
    return s.mid(i);
}

// Uses the same cut-off as trimLeft; a text of nothing but blanks ends up empty.
QString trimRight(const QString &s) {
    int i = int(s.size());
    while (i > 0 && s[i - 1].unicode() <= ' ')
        --i;
    return s.left(i);
}

// Changes only the letters A to Z, whose two cases lie 32 apart: 'a' is 97 and 'A' is 65. An "é"
// stays as it is. AnsiUpperCase and AnsiLowerCase below use Qt's Unicode conversion instead.
// CompareText and SameText fold case through here, so they treat "É" and "é" as different.
QString asciiCase(const QString &s, bool upper) {
    QString r = s;
    for (QChar &c : r) {
        char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + 32));
    }
    return r;
}

// Wraps a script value for Rtl::Format. Empty and Null become an empty text, so they can be passed
// where a string is expected; a kind without a case here raises EConvertError. No return follows
// because ThrowRun does not come back.
Rtl::TVarRec toVarRec(const Value &v) {
    switch (v.kind()) {
    case VKind::Int:
        return Rtl::TVarRec(static_cast<long long>(v.asInt()));
    case VKind::Float:
        return Rtl::TVarRec(v.asFloat());
    case VKind::Curr:
        return Rtl::TVarRec(v.asCurr());
    case VKind::Bool:
        return Rtl::TVarRec(v.asBool());
    case VKind::Char:
        return Rtl::TVarRec(v.asChar());
    case VKind::Str:
        return Rtl::TVarRec(v.asStr());
    case VKind::Empty:
    case VKind::Null:
        return Rtl::TVarRec(QString());
    default:
        ThrowRun(QStringLiteral("Invalid argument for Format"), QStringLiteral("EConvertError"));
    }
}

// Guards the casts to qint64 below, as converting a double outside the target's range is undefined
// in C++. The bound is 2^63, the first value above the highest Int64; comparing the absolute value
// refuses -2^63 as well. NaN and the infinities fail the isfinite test.
double checkedFloat(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= 9.2233720368547758e18)
        ThrowRun(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return x;
}

} // namespace

// Converts the elements in order. A value that holds no array data gives an empty list instead of
// an error.
QList<Rtl::TVarRec> ToVarRecList(const Value &array) {
    QList<Rtl::TVarRec> list;
    if (ArrayData *a = array.array())
        for (const Value &v : a->items)
            list.append(toVarRec(v));
    return list;
}

// The engine data must have its self pointer set before this call. Some of the lambdas keep a
// reference to it, so it has to stay at the same address for as long as the routines can be
// called.
void RegisterRuntimeLibrary(EngineData &eng) {
    Engine &e = *eng.self;
    auto S = [](const QString &s) { return Value::Str(s); };
    e.registerFunction(
        QStringLiteral("function Copy(const S: string; Index, Count: Integer): string;"),
        [](CallArgs &a) {
            QString s = a.str(0);
            qint64 i = a.integer(1), n = a.integer(2);
            // An index below 1 is moved to 1 without shortening the count: Copy('abcdef', -1, 2)
            // gives 'ab'.
            if (i < 1)
                i = 1;
            if (n <= 0 || i > s.size())
                return Value::Str(QString());
            // The count is capped at the string's length so that a huge one survives the cast to
            // int; mid() itself stops at the end. Copy('abc', 2, 100) asks for 3 characters from
            // the second on and gives 'bc'.
            return Value::Str(s.mid(int(i - 1), int(std::min<qint64>(n, s.size()))));
        });
    e.registerFunction(QStringLiteral("function Pos(const SubStr, S: string): Integer;"),
                       [](CallArgs &a) {
                           QString sub = a.str(0);
                           // Qt finds an empty text at index 0, which would be reported as
                           // position 1; here it counts as not found.
                           if (sub.isEmpty())
                               return Value::Int(0);
                           // indexOf() counts from 0 and gives -1 for no match, so adding 1 yields
                           // both the Pascal position and 0 for a miss. The search is
                           // case-sensitive.
                           return Value::Int(a.str(1).indexOf(sub) + 1);
                       });
    e.registerFunction(QStringLiteral("procedure Delete(var S: string; Index, Count: Integer);"),
                       [](CallArgs &a) {
                           QString s = a.str(0);
                           qint64 i = a.integer(1), n = a.integer(2);
                           // Unlike Copy, an index below 1 leaves the string untouched, as does
                           // one past the end. Delete(S, 3, 2) on 'abcdef' leaves 'abef'.
                           if (i >= 1 && i <= s.size() && n > 0) {
                               s.remove(int(i - 1), int(std::min<qint64>(n, s.size())));
                               a[0] = Value::Str(s);
                           }
                           return Value();
                       });
    e.registerFunction(
        QStringLiteral("procedure Insert(const Source: string; var S: string; Index: Integer);"),
        [&eng](CallArgs &a) {
            QString s = a.str(1);
            qint64 i = a.integer(2);
            QString src = a.str(0);
            // Checked before the insertion, so a string over the limit is never built.
            eng.checkStringLength(qint64(s.size()) + src.size());
            // An index outside the string is moved to the nearest end: 0 inserts at the front, and
            // 10 on 'abc' becomes 4, which appends.
            i = std::clamp<qint64>(i, 1, s.size() + 1);
            s.insert(int(i - 1), src);
            a[1] = Value::Str(s);
            return Value();
        });
    e.registerFunction(QStringLiteral("function Trim(const S: string): string;"),
                       [=](CallArgs &a) { return S(trimRight(trimLeft(a.str(0)))); });
    e.registerFunction(QStringLiteral("function TrimLeft(const S: string): string;"),
                       [=](CallArgs &a) { return S(trimLeft(a.str(0))); });
    e.registerFunction(QStringLiteral("function TrimRight(const S: string): string;"),
                       [=](CallArgs &a) { return S(trimRight(a.str(0))); });
    e.registerFunction(QStringLiteral("function UpperCase(const S: string): string;"),
                       [=](CallArgs &a) { return S(asciiCase(a.str(0), true)); });
    e.registerFunction(QStringLiteral("function LowerCase(const S: string): string;"),
                       [=](CallArgs &a) { return S(asciiCase(a.str(0), false)); });
    e.registerFunction(QStringLiteral("function AnsiUpperCase(const S: string): string;"),
                       [=](CallArgs &a) { return S(a.str(0).toUpper()); });
    e.registerFunction(QStringLiteral("function AnsiLowerCase(const S: string): string;"),
                       [=](CallArgs &a) { return S(a.str(0).toLower()); });
    e.registerFunction(QStringLiteral("function IntToStr(Value: Int64): string;"),
                       [=](CallArgs &a) { return S(Rtl::IntToStr(a.integer(0))); });
    e.registerFunction(QStringLiteral("function StrToInt(const S: string): Integer;"),
                       [](CallArgs &a) { return Value::Int(Rtl::StrToInt(a.str(0))); });
    e.registerFunction(
        QStringLiteral("function StrToIntDef(const S: string; Default: Integer): Integer;"),
        [](CallArgs &a) { return Value::Int(Rtl::StrToIntDef(a.str(0), int(a.integer(1)))); });
    e.registerFunction(QStringLiteral("function FloatToStr(Value: Extended): string;"),
                       [=](CallArgs &a) { return S(Rtl::FloatToStr(a.real(0))); });
    e.registerFunction(QStringLiteral("function StrToFloat(const S: string): Extended;"),
                       [](CallArgs &a) { return Value::Float(Rtl::StrToFloat(a.str(0))); });
    e.registerFunction(QStringLiteral("function Chr(X: Integer): Char;"), [](CallArgs &a) {
        qint64 x = a.integer(0);
        // A Char is one UTF-16 unit, so the cast below would silently cut off larger codes.
        if (x < 0 || x > 0xFFFF)
            ThrowRun(QStringLiteral("Character code %1 out of range").arg(x),
                     QStringLiteral("ERangeError"));
        return Value::Char(QChar(char16_t(x)));
    });
    e.registerFunction(QStringLiteral("function Round(X: Extended): Int64;"), [](CallArgs &a) {
        // The raw value counts ten-thousandths, so integer arithmetic suffices and no double is
        // involved. 2.5 is 25000, giving q = 2 and r = 5000; q is even and stays 2. 3.5 gives q =
        // 3, which is odd and goes up to 4. Division truncates towards zero, so negative values
        // have a negative remainder and need the second branch: -3.5 gives q = -3 and r = -5000,
        // and becomes -4.
        if (a[0].kind() == VKind::Curr) {
            // Currency rounds exactly, half to even.
            qint64 raw = a[0].asCurr().Raw();
            qint64 q = raw / 10000, r = raw % 10000;
            if (r > 5000 || (r == 5000 && (q & 1)))
                ++q;
            else if (r < -5000 || (r == -5000 && (q & 1)))
                --q;
            return Value::Int(q);
        }
        // nearbyint() follows the current rounding mode, which by default sends halves to the even
        // neighbour, matching the Currency branch: 2.5 gives 2 and 3.5 gives 4.
        return Value::Int(qint64(std::nearbyint(checkedFloat(a.real(0)))));
    });
    // Cuts towards zero, so -2.7 gives -2. The range check has to come before the cast.
    e.registerFunction(QStringLiteral("function Trunc(X: Extended): Int64;"), [](CallArgs &a) {
        return Value::Int(qint64(std::trunc(checkedFloat(a.real(0)))));
    });
    // The result stays a floating point number, so unlike Trunc it needs no range check.
    e.registerFunction(QStringLiteral("function Int(X: Extended): Extended;"),
                       [](CallArgs &a) { return Value::Float(std::trunc(a.real(0))); });
    // The fraction keeps the sign of X: -2.75 gives -0.75, and Int(X) + Frac(X) gives X again.
    e.registerFunction(QStringLiteral("function Frac(X: Extended): Extended;"), [](CallArgs &a) {
        double x = a.real(0);
        return Value::Float(x - std::trunc(x));
    });
    e.registerFunction(QStringLiteral("function Now: TDateTime;"),
                       [](CallArgs &) { return Value::Float(Rtl::Now()); });
    e.registerFunction(QStringLiteral("function Date: TDateTime;"),
                       [](CallArgs &) { return Value::Float(Rtl::Date()); });
    e.registerFunction(
        QStringLiteral(
            "function FormatDateTime(const Format: string; DateTime: TDateTime): string;"),
        [=](CallArgs &a) { return S(Rtl::FormatDateTime(a.str(0), a.real(1))); });
    e.registerFunction(QStringLiteral("function DateToStr(const DateTime: TDateTime): string;"),
                       [=](CallArgs &a) { return S(Rtl::DateToStr(a.real(0))); });
    e.registerFunction(QStringLiteral("function StringOfChar(Ch: Char; Count: Integer): string;"),
                       [&eng](CallArgs &a) {
                           qint64 n = a.integer(1);
                           if (n <= 0)
                               return Value::Str(QString());
                           // Comes before the string is created, so an oversized count fails
                           // without first taking the memory.
                           eng.checkStringLength(n);
                           return Value::Str(QString(int(n), a[0].asChar()));
                       });
    e.registerFunction(
        QStringLiteral("function IntToHex(Value: Int64; Digits: Integer): string;"),
        [=](CallArgs &a) { return S(Rtl::IntToHex(a.integer(0), int(a.integer(1)))); });
    e.registerFunction(
        QStringLiteral("procedure Sleep(Milliseconds: Cardinal);"), [&eng](CallArgs &a) {
            // Waits in naps of 1 to 10 ms and polls before each, so host events are still pumped
            // and a stop request is noticed during a long sleep; poll() then throws and leaves the
            // loop. With 25 ms to go the naps are about 10, 10 and 5 ms. The lower bound covers a
            // deadline that passes during the poll. Sleep(0) returns without polling.
            QDeadlineTimer deadline(a.integer(0));
            while (!deadline.hasExpired()) {
                eng.poll();
                QThread::msleep(
                    quint64(std::min<qint64>(10, std::max<qint64>(1, deadline.remainingTime()))));
            }
            return Value();
        });
    // Conversions and texts that bill parsers use.
    e.registerFunction(
        QStringLiteral("function CompareText(const S1, S2: string): Integer;"), [](CallArgs &a) {
            // compare() promises only the sign of its result, so it is reduced to -1, 0 or 1 for
            // scripts that test for exact values.
            const int c = asciiCase(a.str(0), false).compare(asciiCase(a.str(1), false));
            return Value::Int(c < 0 ? -1 : c > 0 ? 1 : 0);
        });
    e.registerFunction(
        QStringLiteral("function SameText(const S1, S2: string): Boolean;"), [](CallArgs &a) {
            return Value::Bool(asciiCase(a.str(0), false) == asciiCase(a.str(1), false));
        });
    e.registerFunction(QStringLiteral("function QuotedStr(const S: string): string;"),
                       [=](CallArgs &a) {
                           QString q = a.str(0);
                           // Inner quotes are doubled before the outer ones are added, which would
                           // otherwise be doubled too. It's becomes 'It''s', a literal the lexer
                           // reads back as the same text.
                           q.replace(QLatin1Char('\''), QStringLiteral("''"));
                           return S(QLatin1Char('\'') + q + QLatin1Char('\''));
                       });
    e.registerFunction(QStringLiteral("function StrToInt64(const S: string): Int64;"),
                       [](CallArgs &a) { return Value::Int(Rtl::StrToInt64(a.str(0))); });
    e.registerFunction(
        QStringLiteral("function StrToInt64Def(const S: string; const Default: Int64): Int64;"),
        [](CallArgs &a) { return Value::Int(Rtl::StrToInt64Def(a.str(0), a.integer(1))); });
    e.registerFunction(
        QStringLiteral("function FormatFloat(const Format: string; Value: Extended): string;"),
        [=](CallArgs &a) { return S(Rtl::FormatFloat(a.str(0), a.real(1))); });
    e.registerFunction(QStringLiteral("function CurrToStr(Value: Currency): string;"),
                       [=](CallArgs &a) { return S(Rtl::CurrToStr(a[0].toCurr())); });
    e.registerFunction(QStringLiteral("function StrToCurr(const S: string): Currency;"),
                       [](CallArgs &a) { return Value::Curr(Rtl::StrToCurr(a.str(0))); });
    e.registerFunction(
        QStringLiteral(
            "function StrToCurrDef(const S: string; const Default: Currency): Currency;"),
        [](CallArgs &a) { return Value::Curr(Rtl::StrToCurrDef(a.str(0), a[1].toCurr())); });
    e.registerFunction(QStringLiteral("function EncodeDate(Year, Month, Day: Word): TDateTime;"),
                       [](CallArgs &a) {
                           return Value::Float(Rtl::EncodeDate(int(a.integer(0)), int(a.integer(1)),
                                                               int(a.integer(2))));
                       });
    e.registerFunction(
        QStringLiteral("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;"),
        [](CallArgs &a) {
            return Value::Float(Rtl::EncodeTime(int(a.integer(0)), int(a.integer(1)),
                                                int(a.integer(2)), int(a.integer(3))));
        });
    e.registerFunction(
        QStringLiteral(
            "procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);"),
        [](CallArgs &a) {
            int y = 0, m = 0, d = 0;
            // Decodes into locals first, so when checkedFloat refuses the value the script's
            // variables keep what they held.
            Rtl::DecodeDate(checkedFloat(a.real(0)), y, m, d);
            a[1] = Value::Int(y);
            a[2] = Value::Int(m);
            a[3] = Value::Int(d);
            return Value();
        });
    e.registerFunction(
        QStringLiteral(
            "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);"),
        [](CallArgs &a) {
            int h = 0, m = 0, sec = 0, ms = 0;
            // Works like DecodeDate: the four var parameters are written once the decoding has
            // succeeded.
            Rtl::DecodeTime(checkedFloat(a.real(0)), h, m, sec, ms);
            a[1] = Value::Int(h);
            a[2] = Value::Int(m);
            a[3] = Value::Int(sec);
            a[4] = Value::Int(ms);
            return Value();
        });
    e.registerFunction(QStringLiteral("function StrToDate(const S: string): TDateTime;"),
                       [](CallArgs &a) { return Value::Float(Rtl::StrToDate(a.str(0))); });
    e.registerFunction(QStringLiteral("function StrToDateTime(const S: string): TDateTime;"),
                       [](CallArgs &a) { return Value::Float(Rtl::StrToDateTime(a.str(0))); });
    e.registerFunction(QStringLiteral("function DateTimeToStr(const DateTime: TDateTime): string;"),
                       [=](CallArgs &a) { return S(Rtl::DateTimeToStr(a.real(0))); });
    e.registerFunction(QStringLiteral("function TimeToStr(const DateTime: TDateTime): string;"),
                       [=](CallArgs &a) { return S(Rtl::TimeToStr(a.real(0))); });
    // File names as texts (nothing is read): the part after the last "/" or "\", and its
    // extension with the dot.
    e.registerFunction(QStringLiteral("function ExtractFileName(const FileName: string): string;"),
                       [=](CallArgs &a) {
                           const QString f = a.str(0);
                           // Whichever separator comes last wins, so Windows and Unix paths both
                           // work on any system. Without one the cut is -1 and the whole text is
                           // the file name.
                           const qsizetype cut = std::max(f.lastIndexOf(QLatin1Char('/')),
                                                          f.lastIndexOf(QLatin1Char('\\')));
                           return S(f.mid(cut + 1));
                       });
    e.registerFunction(QStringLiteral("function ExtractFileExt(const FileName: string): string;"),
                       [=](CallArgs &a) {
                           const QString f = a.str(0);
                           const qsizetype cut = std::max(f.lastIndexOf(QLatin1Char('/')),
                                                          f.lastIndexOf(QLatin1Char('\\')));
                           const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
                           // A dot before the last separator belongs to a folder: 'dir.d/file' has
                           // its cut at 5 and its dot at 3, so there is no extension. Only the
                           // last dot counts, so 'a.tar.gz' gives '.gz'.
                           return S(dot > cut ? f.mid(dot) : QString());
                       });
    // StringReplace with the flags of its set type.
    e.registerType(QStringLiteral("TReplaceFlag"), QStringLiteral("(rfReplaceAll, rfIgnoreCase)"));
    // The set type names TReplaceFlag, and the declaration of StringReplace names the set, so the
    // three registrations have to keep this order.
    e.registerType(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    e.registerFunction(
        QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: string; "
                       "Flags: TReplaceFlags): string;"),
        [&eng](CallArgs &a) {
            const QString s = a.str(0), from = a.str(1), to = a.str(2);
            const SetData *flags = a[3].set();
            // The bits follow the order of the names in TReplaceFlag: bit 0 is rfReplaceAll and
            // bit 1 is rfIgnoreCase. Reordering the enumeration would swap their meaning here.
            // Without set data both flags count as off.
            const bool all = flags && flags->bits.test(0);
            const Qt::CaseSensitivity cs =
                flags && flags->bits.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // An empty pattern would match at every position without moving the search forward, so
            // the loop below could not finish by itself.
            if (from.isEmpty())
                return Value::Str(s);
            QString r;
            qsizetype at = 0;
            // Each round copies the text before the hit and then the replacement. The search goes
            // on in the original string behind the hit, so inserted text is not searched again:
            // replacing all 'a' in 'aa' with 'aa' gives 'aaaa' and ends.
            for (;;) {
                const qsizetype hit = s.indexOf(from, at, cs);
                if (hit < 0)
                    break;
                r += QStringView(s).mid(at, hit - at);
                r += to;
                // Checked after each replacement, so a result that grows too long is stopped on
                // the way and not after it has been built in full.
                eng.checkStringLength(r.size());
                at = hit + from.size();
                if (!all)
                    break;
            }
            // Adds what follows the last hit. If there was none, at is still 0 and this copies the
            // whole string.
            r += QStringView(s).mid(at);
            return Value::Str(r);
        });
    // COM automation does not exist here: a script that uses it compiles, and the call fails
    // when it runs.
    for (const char *decl : {"function CreateOleObject(const ClassName: string): Variant;",
                             "function GetActiveOleObject(const ClassName: string): Variant;"}) {
        // The return type is spelled out because the body only throws; without it the lambda would
        // be deduced to return void and would not produce the Value a host function gives.
        e.registerFunction(QLatin1String(decl), [](CallArgs &a) -> Value {
            ThrowRun(QStringLiteral("COM objects are not available on this system (\"%1\" "
                                    "cannot be created)")
                         .arg(a.str(0)),
                     QStringLiteral("EOleSysError"));
        });
    }
    // The open array arrives as one script value in a[1]. ToVarRecList unpacks it, so an element
    // of an unsupported kind raises EConvertError before any formatting starts.
    e.registerFunction(
        QStringLiteral(
            "function Format(const Format: string; const Args: array of const): string;"),
        [=](CallArgs &a) { return S(Rtl::Format(a.str(0), ToVarRecList(a[1]))); });
}

} // namespace Platform::Pascal
