#pragma once

#include "platform/pascal/types.h"
#include "platform/pascal/value.h"
#include "platform/rtl/format.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace Platform::Pascal {

class Engine;
struct EngineData;

enum class ParamMode : quint8 { Value, Const, Var, Out };

struct Param {
    Param() = default;
    Param(const QString &n, const Type *t, ParamMode m) : name(n), type(t), mode(m) {}
    QString name;
    const Type *type = nullptr;
    ParamMode mode = ParamMode::Value;
    // "Count: Integer = 1": the value a call that leaves the parameter out passes.
    bool hasDefault = false;
    Value defaultValue;
};

// A routine's heading: name (possibly qualified, "CommonMethods.wait"), parameters, result.
struct Signature {
    QString name;
    std::vector<Param> params;
    const Type *result = nullptr; // nullptr for a procedure
};

// The arguments of a host call: var parameters refer to the caller's variables (writable).
class CallArgs {
public:
    CallArgs(Engine &engine, const Value *self, Value *const *args, int count)
        : FEngine(engine), FSelf(self), FArgs(args), FCount(count) {}
    int count() const { return FCount; }
    Value &operator[](int i) const { return *FArgs[i]; }
    QString str(int i) const { return FArgs[i]->toString(); }
    qint64 integer(int i) const { return FArgs[i]->toInt(); }
    double real(int i) const { return FArgs[i]->toFloat(); }
    bool boolean(int i) const { return FArgs[i]->toBool(); }
    // The object a method or property is called on (Empty for plain functions).
    const Value &self() const { return *FSelf; }
    template <typename T> T *selfAs() const { return FSelf->as<T>(); }
    Engine &engine() const { return FEngine; }

private:
    Engine &FEngine;
    const Value *FSelf;
    Value *const *FArgs;
    int FCount;
};

// A host routine: gets the arguments, returns the result (ignored for procedures). Any
// exception it throws becomes a run-time error of the script with the exception's message.
using HostFunction = std::function<Value(CallArgs &)>;

// A class the host offers to scripts.
class HostClass {
public:
    enum class MemberKind { Constructor, Method, Property };
    struct Member {
        MemberKind kind;
        Signature sig;       // property: the indices as params, the type as result
        HostFunction fn;     // constructor, method, property getter
        HostFunction setter; // property: indices..., value
        bool isDefault = false;
    };

    HostClass(Engine &engine, const QString &name, const HostClass *parent);
    const QString &name() const { return FName; }
    const HostClass *parent() const { return FParent; }
    const Type *type() const { return FType.get(); }
    bool inheritsFrom(const HostClass *other) const;

    // "constructor Create;" "constructor Create(const Msg: string);": fn returns the object.
    HostClass &constructor(const QString &decl, HostFunction fn);
    // "function Exec(const AInputString: string): boolean;", "procedure Clear;".
    HostClass &method(const QString &decl, HostFunction fn);
    // "property Cells[ACol, ARow: Integer]: string;" with "default;" after it for the default
    // property. No setter means read-only.
    HostClass &property(const QString &decl, HostFunction getter, HostFunction setter = {});

    // Sets the native routines of a member this class declared (its compile-time declaration
    // and its run-time routines may be registered apart: declare with placeholders, then bind).
    // A setter is bound only to a member declared writable. Raises std::invalid_argument when
    // the class declares no member of that name.
    HostClass &bind(const QString &name, HostFunction fn, HostFunction setter = {});

    // Member by name, searched up the parents.
    const Member *find(const QString &name) const;
    const Member *defaultProperty() const;

private:
    Engine &FEngine;
    QString FName;
    const HostClass *FParent;
    std::unique_ptr<Type> FType;
    std::vector<std::unique_ptr<Member>> FMembers;
};

// A message of the compiler, with its position in the compiled text (line and column from 1,
// offset in characters from 0); file is empty for the main text and names an include.
struct Message {
    enum class Kind { Error, Warning, Hint };
    Kind kind = Kind::Error;
    QString text;
    QString file;
    int line = 0;
    int column = 0;
    int offset = -1;
    bool isError() const { return kind == Kind::Error; }
    // "[Error] (3:5): Unknown identifier 'X'".
    QString toString() const;
};

// Why a run ended without success.
struct RuntimeError {
    QString message;
    QString className; // the exception class ("Exception", "EConvertError", ...)
    QString file;
    int line = 0;
    int column = 0;
    int offset = -1;
    bool stopped = false; // the stop check asked to end the run
    // "Runtime error (12:3): Division by zero".
    QString toString() const;
};

// For host routines: ends the routine with a script exception of the class (catchable by the
// script as an Exception of that name).
[[noreturn]] void RaiseScriptError(const QString &message,
                                   const QString &className = QStringLiteral("Exception"));

// The items of an "array of const" argument, for Rtl::Format.
QList<Rtl::TVarRec> ToVarRecList(const Value &array);

// The script engine: the host registers its API, compiles a program and runs it.
//
//   Engine e;
//   e.registerFunction("procedure ShowMessage(const Msg: string);", [](CallArgs &a) {...});
//   e.registerType("TCallRec", "record PhoneNum: string; Cost: currency; end;");
//   HostClass &q = e.registerClass("TROADOQuery");
//   q.method("procedure Open;", ...).property("property SQL: TStringList;", getter, setter);
//   e.registerVariable("Query", "TROADOQuery");
//   if (e.compile(text)) { e.setVariable("Query", BorrowObject(&q, query)); e.execute(); }
//
// Compiling stops at the first error; messages() holds the hints and warnings before it and
// the error. A run ends with runtimeError() set: a script exception nobody caught (host
// exceptions included, with their message and class name), an engine limit, or the stop check.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Registration: declaration texts as the dialect writes them. A text that cannot be read
    // raises std::invalid_argument (a fault of the host, not of a script).
    void registerFunction(const QString &decl, HostFunction fn);
    void registerType(const QString &name, const QString &typeText);
    HostClass &registerClass(const QString &name, const QString &parentName = QString());
    void registerVariable(const QString &name, const QString &typeName);
    const Type *findType(const QString &name) const;
    HostClass *findClass(const QString &name) const;
    // The built-in TStringList class (objects are Platform::Pascal::TStringList).
    const HostClass *stringListClass() const;
    const HostClass *exceptionClass() const;

    // Preprocessor symbols for {$IFDEF}; the script's own file, whose folder {$I} may read.
    void define(const QString &symbol);
    void setScriptFile(const QString &path);

    bool compile(const QString &source);
    const QList<Message> &messages() const;
    // The first error message, nullptr when compiling succeeded.
    const Message *firstError() const;
    bool isCompiled() const;

    // Host-registered variables are bound by name before a run; they keep their values
    // across runs of the same program.
    void setVariable(const QString &name, const Value &value);
    Value variable(const QString &name) const;
    bool execute();
    const RuntimeError &runtimeError() const;
    // Runs a routine of the running script (a procedural value: a button's OnClick while a
    // host routine shows a window) from a host callback, with value arguments. Returns what it
    // raised, to be raised again (std::rethrow_exception) once the host routine returns to the
    // script; null when it ended normally.
    std::exception_ptr callRoutine(const Value &routine, const std::vector<Value> &args);
    // The same for an event routine whose var parameters ("var Key: Char") the host reads
    // back: they refer to the items of args, which hold what the routine left in them.
    std::exception_ptr callEvent(const Value &routine, std::vector<Value> &args);
    // An error a routine run from a host event raised where the host cannot raise it (inside
    // a window's signal): raised when the host routine running now returns, at the next
    // polling point, or as the run's error when the script ends first.
    void deferError(std::exception_ptr error);
    bool isRunning() const;

    // Polled in loops and calls; true ends the run. The script cannot catch the stop, but its
    // finally blocks run (for up to a second) before the run ends.
    void setStopCheck(std::function<bool()> check);
    // Called at the same polling points, at most every intervalMs while a script runs, even
    // in a loop that calls no host routine: the host processes its events there, so its
    // windows stay responsive and a stop button can be pressed.
    void setEventPump(std::function<void()> pump, int intervalMs = 50);
    // For host routines that let the user act (deliver a record, process events): a polling
    // point; ends the running script as stopped now when the stop check asks to.
    void pollStop();
    // TStringList.LoadFromFile, TMemoryStream.LoadFromFile and TFileStream read files only
    // when the host allows it; SaveToFile and TFileStream write them only when the host allows
    // that. Either only for the files the filter accepts (all when none is set).
    void setFileReading(bool allowed);
    bool fileReading() const;
    void setFileWriting(bool allowed);
    bool fileWriting() const;
    void setFileFilter(std::function<bool(const QString &fileName)> filter);
    // Raise a script error (EScriptSecurity) unless fileName may be read or written.
    void checkFileReading(const QString &fileName) const;
    void checkFileWriting(const QString &fileName) const;
    void setMaxDepth(int depth);
    void setMaxMemory(qint64 bytes);

    EngineData &data() { return *FData; }

private:
    std::unique_ptr<EngineData> FData;
};

} // namespace Platform::Pascal
