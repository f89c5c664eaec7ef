#pragma once

// Engine internals shared by the compiler, the run time and the library.

#include "platform/pascal/engine.h"
#include "platform/pascal/lexer.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Platform::Pascal {

struct Frame {
    Value *vals = nullptr;
    Frame *up = nullptr; // the frame of the enclosing routine
};

struct Program;

// State of one run.
struct Ctx {
    EngineData *eng = nullptr;
    Engine *engine = nullptr;
    Frame *frame = nullptr;
    Frame *global = nullptr;
    const SrcPos *pos = nullptr;
    int depth = 0;
    int maxDepth = 1000;
    unsigned ticks = 0;
    std::vector<Value> handling; // exceptions whose handlers run (for a bare raise)
    int gotoLabel = -1;          // the label a goto on its way up jumps to
    // The heap block holding the storage the last ref() returned (null for frame slots).
    std::shared_ptr<HeapData> owner;
    void tick() {
        if ((++ticks & 255u) == 0)
            pollStop();
    }
    void pollStop();
};

// A script exception (catchable by try/except): an Exception object.
struct ScriptException {
    Value object;
    SrcPos pos;
};

// An error that ends the run whatever the script does (stop check, limits).
struct ScriptFatal {
    QString message;
    bool stopped = false;
};

// A run-time error of the engine's own (range, conversion, nil object...).
struct RunError : std::exception {
    RunError(const QString &cls, const QString &msg) : className(cls), message(msg) {}
    const char *what() const noexcept override { return "script run-time error"; }
    QString className;
    QString message;
};

// The longest string a run may build (set for the running thread by the run).
qint64 MaxStringLength();
void SetMaxStringLength(qint64 chars);

[[noreturn]] void ThrowRun(const QString &msg, const QString &cls = QStringLiteral("Exception"));

// The data behind a script's Exception object.
struct ExceptionData {
    QString className;
    QString message;
};
Value MakeException(EngineData &eng, const QString &className, const QString &message);
// The Exception object for the exception being handled (inside a catch block).
Value CurrentExceptionObject(EngineData &eng);

enum class Op : quint8 {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    In
};
Value BinaryOp(Op op, const Value &a, const Value &b);
int CompareValues(const Value &a, const Value &b); // -1, 0, 1
bool EqualValues(const Value &a, const Value &b);

struct HostRoutine {
    Signature sig;
    HostFunction fn;
};

struct HostVar {
    QString name;
    const Type *type;
    Value value;
};

struct EngineData {
    Engine *self = nullptr;
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Signature>> sigs; // of procedural types in host declarations
    QHash<QString, const Type *> typeMap;         // lower-case name
    std::vector<std::unique_ptr<HostClass>> classStore;
    QHash<QString, HostClass *> classes;
    QHash<QString, std::shared_ptr<HostRoutine>> routines; // lower-case, possibly qualified
    QSet<QString> qualifiers;                              // "commonmethods"
    // Constants of host types (the names of registered enumerations), by lower-case name.
    QHash<QString, std::pair<Value, const Type *>> consts;
    std::vector<HostVar> vars;
    QHash<QString, int> varIndex;
    QSet<QString> defines;
    QString scriptFile;
    std::unique_ptr<Program> program;
    QList<Message> messages;
    RuntimeError error;
    std::function<bool()> stop;
    // Host events pumped at polling points, at most every pumpInterval.
    std::function<void()> pump;
    std::chrono::milliseconds pumpInterval{50};
    std::chrono::steady_clock::time_point lastPump;
    bool pumping = false;
    // Set when the stop check asked to end the run: finally blocks then run for a grace time
    // before the stop ends them too.
    bool stopping = false;
    std::chrono::steady_clock::time_point graceEnd;
    bool fileReading = false;
    bool fileWriting = false;
    std::function<bool(const QString &)> fileFilter;
    bool running = false;
    Ctx *ctx = nullptr;              // of the running script
    std::exception_ptr pendingError; // Engine::deferError
    int maxDepth = 1000;
    qint64 maxMemory = qint64(256) * 1024 * 1024;
    std::shared_ptr<qint64> meter = std::make_shared<qint64>(0);
    HostClass *stringList = nullptr;
    HostClass *exception = nullptr;
    // The files of the script's file streams by their Handle (numbers of this engine, not the
    // system's), for THandleStream; shared with the streams, which may outlive the engine.
    using FileHandles = std::map<qint64, std::weak_ptr<QFile>>;
    std::shared_ptr<FileHandles> fileHandles = std::make_shared<FileHandles>();
    qint64 lastFileHandle = 0;

    const Type *tVoid, *tInteger, *tInt64, *tCardinal, *tByte, *tDouble, *tCurrency, *tBoolean,
        *tChar, *tString, *tVariant, *tNil, *tArrayOfConst;

    Type *newType(TKind kind, const QString &name);
    void addType(const QString &name, const Type *type);
    void checkMemory(qint64 moreBytes);
    // A polling point: pumps the host's events when due, then ends the run (ScriptFatal) when
    // the stop check asks to.
    void poll();
    void checkStringLength(qint64 chars);
};

// Reading host declaration texts (std::invalid_argument when they cannot be read).
enum class DeclKind { Procedure, Function, Constructor, Property };
Signature ParseDeclaration(EngineData &eng, const QString &text, DeclKind *kind, bool *isDefault);
const Type *ParseTypeText(EngineData &eng, const QString &text);

struct Program;
std::unique_ptr<Program> CompileProgram(EngineData &eng, const QString &source,
                                        QList<Message> &messages);
void RunProgram(EngineData &eng, Program &program);
void DestroyProgram(Program *program);
int ProgramVarSlot(const Program &program, int hostVar);
Value *ProgramGlobals(Program &program);

void RegisterRuntimeLibrary(EngineData &eng);
void RegisterStringList(EngineData &eng);
void RegisterStreamClasses(EngineData &eng);

} // namespace Platform::Pascal
