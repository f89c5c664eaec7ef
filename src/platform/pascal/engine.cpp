/*
 * Keeps what a host registers with a Pascal script engine (types, classes, routines, variables,
 * limits) and compiles and runs scripts against it. The registration calls fill EngineData under
 * lower-cased names; compile() builds a program from that data, and execute() hands it to
 * RunProgram. A run copies the host variables into the program's globals, executes the statements,
 * turns whatever was thrown into a RuntimeError and copies the variables back. While it runs,
 * poll() serves the event pump, deferred errors and stop requests, and callEvent() lets the host
 * call back into script routines. Register before compiling, and set variables before executing.
 */
#include "platform/pascal/exec.h"

#include "platform/rtl/exception.h"

#include <algorithm>
#include <stdexcept>

namespace Platform::Pascal {

// ---- messages

QString Message::toString() const {
    // With a file the text reads "[Error] main.pas (3:7): text"; without one the name and its
    // blank vanish together, giving "[Error] (3:7): text".
    const char *k = kind == Kind::Error ? "Error" : kind == Kind::Warning ? "Warning" : "Hint";
    QString where = file.isEmpty() ? QString() : file + QLatin1Char(' ');
    return QStringLiteral("[%1] %2(%3:%4): %5")
        .arg(QLatin1String(k), where)
        .arg(line)
        .arg(column)
        .arg(text);
}

QString RuntimeError::toString() const {
    QString where = file.isEmpty() ? QString() : file + QLatin1Char(' ');
    // Lines count from 1 here, so zero or less means that no position was recorded and only the
    // message is shown.
    if (line <= 0)
        return QStringLiteral("Runtime error: %1").arg(message);
    return QStringLiteral("Runtime error %1(%2:%3): %4")
        .arg(where)
        .arg(line)
        .arg(column)
        .arg(message);
}

void RaiseScriptError(const QString &message, const QString &className) {
    ThrowRun(message, className);
}

// ---- engine data

Type *EngineData::newType(TKind kind, const QString &name) {
    // The container holds pointers rather than Type objects, so the address returned stays valid
    // while further types are added; typeMap, the classes and signatures rely on that.
    types.push_back(std::make_unique<Type>(kind, name));
    return types.back().get();
}

void EngineData::addType(const QString &name, const Type *type) {
    // Keys are lower-cased here and in findType(), which makes type names case-insensitive.
    // Several names may lead to the same Type.
    typeMap.insert(name.toLower(), type);
}

// Only tests whether moreBytes would still fit and leaves the meter as it is. Reaching the limit
// exactly is allowed; one byte more ends the script.
void EngineData::checkMemory(qint64 moreBytes) {
    if (*meter + moreBytes > maxMemory)
        throw ScriptFatal{
            QStringLiteral("Out of script memory (the limit is %1 bytes)").arg(maxMemory)};
}

void EngineData::checkStringLength(qint64 chars) {
    // A character takes two bytes. With a limit of 1000 bytes, 500 characters pass and 501 fail,
    // since 1002 is above 1000. The second bound applies however large the memory limit is, and is
    // the same cap RunProgram puts on string length.
    if (chars * 2 > maxMemory || chars > 0x7FFFFFF0)
        throw ScriptFatal{QStringLiteral("Out of script memory (string too long)")};
}

void Ctx::pollStop() {
    eng->poll();
}

// The order matters: the pump goes first because it may call deferError() or change what the stop
// check answers, and both are then noticed in the same poll. This can throw, so callers must be
// ready to unwind.
void EngineData::poll() {
    const auto now = std::chrono::steady_clock::now();
    // The pumping flag keeps a poll made from inside the pump from starting the pump again.
    if (pump && !pumping && now - lastPump >= pumpInterval) {
        // Set before the call, so the interval runs from start to start and a slow pump does not
        // push the next one further back.
        lastPump = now;
        pumping = true;
        // A destructor clears the flag, so it is also cleared when the pump throws; otherwise the
        // pump would stay blocked.
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{pumping};
        pump();
    }
    if (pendingError)
        std::rethrow_exception(std::exchange(pendingError, nullptr));
    if (stopping) {
        // After the first stop, polls stay quiet for one second so that code still running during
        // the unwinding can finish. With a stop at 0 s, a poll at 0.4 s returns and one at 1.0 s
        // or later throws again, which bounds code that does not end by itself.
        if (std::chrono::steady_clock::now() >= graceEnd)
            throw ScriptFatal{QStringLiteral("Script stopped"), true};
        return;
    }
    if (stop && stop()) {
        stopping = true;
        graceEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        throw ScriptFatal{QStringLiteral("Script stopped"), true};
    }
}

// Builds the script object for an error. The requested class name is kept in the data even when no
// such class is registered, so ClassName still reports it while the object itself is a plain
// Exception.
Value MakeException(EngineData &eng, const QString &className, const QString &message) {
    auto d = std::make_shared<ExceptionData>();
    d->className = className.isEmpty() ? QStringLiteral("Exception") : className;
    d->message = message;
    const HostClass *cls = eng.exception;
    // A registered class is used only if it descends from Exception. A name that belongs to some
    // unrelated class falls back to the base, since the object carries ExceptionData.
    if (HostClass *c = eng.classes.value(d->className.toLower());
        c && c->inheritsFrom(eng.exception))
        cls = c;
    return OwnObject(cls, d);
}

// Must be called while an exception is being handled: the bare throw raises the current one again
// to sort it by type, and without one the process terminates.
Value CurrentExceptionObject(EngineData &eng) {
    try {
        throw;
    } catch (const ScriptException &e) {
        // An exception raised with a script object hands back that object instead of a new one
        // built from its name and message.
        return e.object;
    } catch (const RunError &e) {
        return MakeException(eng, e.className, e.message);
    } catch (const std::exception &e) {
        return MakeException(eng, Rtl::ExceptionClassName(e), Rtl::ExceptionMessage(e));
    } catch (...) {
        return MakeException(eng, QStringLiteral("Exception"),
                             QStringLiteral("Unknown host exception"));
    }
}

// ---- host classes

HostClass::HostClass(Engine &engine, const QString &name, const HostClass *parent)
    : FEngine(engine), FName(name), FParent(parent) {
    FType = std::make_unique<Type>(TKind::Class, name);
    // The type points back at this object, so a HostClass must keep its address. The engine's
    // classStore ensures this by holding each one through a unique_ptr.
    FType->cls = this;
}

// A class counts as inheriting from itself. A null argument yields false, because the walk ends
// before comparing with null.
bool HostClass::inheritsFrom(const HostClass *other) const {
    for (const HostClass *c = this; c; c = c->FParent)
        if (c == other)
            return true;
    return false;
}

HostClass &HostClass::constructor(const QString &decl, HostFunction fn) {
    DeclKind kind;
    bool def = false;
    Signature sig = ParseDeclaration(FEngine.data(), decl, &kind, &def);
    if (kind != DeclKind::Constructor)
        throw std::invalid_argument("constructor declaration expected");
    // The declaration names no result, so the class's own type is filled in and a constructor call
    // has that type.
    sig.result = FType.get();
    FMembers.push_back(
        std::make_unique<Member>(Member{MemberKind::Constructor, sig, std::move(fn), {}, false}));
    return *this;
}

HostClass &HostClass::method(const QString &decl, HostFunction fn) {
    DeclKind kind;
    bool def = false;
    Signature sig = ParseDeclaration(FEngine.data(), decl, &kind, &def);
    if (kind != DeclKind::Function && kind != DeclKind::Procedure)
        throw std::invalid_argument("method declaration expected");
    FMembers.push_back(
        std::make_unique<Member>(Member{MemberKind::Method, sig, std::move(fn), {}, false}));
    return *this;
}

HostClass &HostClass::property(const QString &decl, HostFunction getter, HostFunction setter) {
    DeclKind kind;
    bool def = false;
    Signature sig = ParseDeclaration(FEngine.data(), decl, &kind, &def);
    if (kind != DeclKind::Property)
        throw std::invalid_argument("property declaration expected");
    // A default property is reached by indexing the object itself, so one without an index
    // parameter could not be used.
    if (def && sig.params.empty())
        throw std::invalid_argument("a default property needs an index");
    FMembers.push_back(std::make_unique<Member>(
        Member{MemberKind::Property, sig, std::move(getter), std::move(setter), def}));
    return *this;
}

// Replaces the functions of a member already declared in this class. Inherited members are not
// searched, so binding one through a descendant throws.
HostClass &HostClass::bind(const QString &name, HostFunction fn, HostFunction setter) {
    for (auto &m : FMembers) {
        if (m->sig.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Checked before anything is assigned, so a refused bind leaves the member untouched. A
        // property declared without a setter cannot gain one here, while leaving out the setter
        // argument keeps the existing one.
        if (setter && !m->setter)
            throw std::invalid_argument(("member is read-only: " + name).toStdString());
        m->fn = std::move(fn);
        if (setter)
            m->setter = std::move(setter);
        return *this;
    }
    throw std::invalid_argument(("no member " + name + " in " + FName).toStdString());
}

// Searches this class first and then its ancestors, so a member redeclared in a descendant hides
// the inherited one. Within one class the member registered first wins.
const HostClass::Member *HostClass::find(const QString &name) const {
    for (const HostClass *c = this; c; c = c->FParent)
        for (auto &m : c->FMembers)
            if (m->sig.name.compare(name, Qt::CaseInsensitive) == 0)
                return m.get();
    return nullptr;
}

const HostClass::Member *HostClass::defaultProperty() const {
    for (const HostClass *c = this; c; c = c->FParent)
        for (auto &m : c->FMembers)
            if (m->isDefault)
                return m.get();
    return nullptr;
}

// ---- engine

Engine::Engine() : FData(std::make_unique<EngineData>()) {
    EngineData &d = *FData;
    d.self = this;
    // Creates an integer type and registers it under its own name. The basic types have to exist
    // before the first declaration is parsed further down, as those declarations mention string.
    auto integer = [&](const char *name, int bits, bool isSigned) {
        Type *t = d.newType(TKind::Integer, QLatin1String(name));
        t->bits = bits;
        t->isSigned = isSigned;
        d.addType(t->name, t);
        return t;
    };
    d.tByte = integer("Byte", 8, false);
    integer("ShortInt", 8, true);
    integer("Word", 16, false);
    integer("SmallInt", 16, true);
    d.tInteger = integer("Integer", 32, true);
    // LongInt is a second name for the same Type object, so comparing type pointers sees no
    // difference from Integer. LongWord, Extended and Real are handled the same way.
    d.addType(QStringLiteral("LongInt"), d.tInteger);
    d.tCardinal = integer("Cardinal", 32, false);
    d.addType(QStringLiteral("LongWord"), d.tCardinal);
    d.tInt64 = integer("Int64", 64, true);
    Type *dbl = d.newType(TKind::Float, QStringLiteral("Double"));
    d.tDouble = dbl;
    d.addType(QStringLiteral("Double"), dbl);
    d.addType(QStringLiteral("Extended"), dbl);
    d.addType(QStringLiteral("Real"), dbl);
    Type *sgl = d.newType(TKind::Float, QStringLiteral("Single"));
    sgl->single = true;
    d.addType(sgl->name, sgl);
    // TDateTime gets a Type of its own, although its kind is Float like Double, so the two can
    // still be told apart by pointer.
    Type *dt = d.newType(TKind::Float, QStringLiteral("TDateTime"));
    d.addType(dt->name, dt);
    d.tCurrency = d.newType(TKind::Currency, QStringLiteral("Currency"));
    d.addType(d.tCurrency->name, d.tCurrency);
    d.tBoolean = d.newType(TKind::Boolean, QStringLiteral("Boolean"));
    d.addType(d.tBoolean->name, d.tBoolean);
    d.tChar = d.newType(TKind::Char, QStringLiteral("Char"));
    for (const char *n : {"Char", "AnsiChar", "WideChar"})
        d.addType(QLatin1String(n), d.tChar);
    d.tString = d.newType(TKind::String, QStringLiteral("String"));
    for (const char *n : {"String", "AnsiString", "WideString", "UnicodeString", "ShortString"})
        d.addType(QLatin1String(n), d.tString);
    d.tVariant = d.newType(TKind::Variant, QStringLiteral("Variant"));
    d.addType(d.tVariant->name, d.tVariant);
    // The procedure, Nil and array of const types are not passed to addType(), so findType() does
    // not find them; they are reached through their EngineData fields.
    d.tVoid = d.newType(TKind::Void, QStringLiteral("procedure"));
    d.tNil = d.newType(TKind::Nil, QStringLiteral("Nil"));
    Type *aoc = d.newType(TKind::ArrayOfConst, QStringLiteral("array of const"));
    aoc->elem = d.tVariant;
    d.tArrayOfConst = aoc;

    // The root of every class: no members of its own (Free is the engine's).
    registerClass(QStringLiteral("TObject"));
    HostClass &exc = registerClass(QStringLiteral("Exception"));
    // MakeException() uses this both as the fallback class and as the ancestor to test against, so
    // it must be set before any exception object is built.
    d.exception = &exc;
    exc.constructor(QStringLiteral("constructor Create(const Msg: string);"), [this](CallArgs &a) {
        return MakeException(*FData, QStringLiteral("Exception"), a.str(0));
    });
    exc.property(
        QStringLiteral("property Message: string;"),
        [](CallArgs &a) { return Value::Str(a.selfAs<ExceptionData>()->message); },
        [](CallArgs &a) {
            a.selfAs<ExceptionData>()->message = a.str(0);
            return Value();
        });
    exc.method(QStringLiteral("function ClassName: string;"),
               [](CallArgs &a) { return Value::Str(a.selfAs<ExceptionData>()->className); });
    RegisterStringList(d);
    RegisterStreamClasses(d);
    RegisterRuntimeLibrary(d);
}

Engine::~Engine() {
    // The program is torn down while the types, classes and routines in EngineData still exist.
    if (FData->program)
        DestroyProgram(FData->program.release());
}

void Engine::registerFunction(const QString &decl, HostFunction fn) {
    DeclKind kind;
    bool def = false;
    Signature sig = ParseDeclaration(*FData, decl, &kind, &def);
    if (kind != DeclKind::Function && kind != DeclKind::Procedure)
        throw std::invalid_argument("function or procedure declaration expected");
    QString key = sig.name.toLower();
    int dot = key.lastIndexOf(QLatin1Char('.'));
    // For "Math.Max" the key is "math.max" and the qualifier "math". The last dot is taken, so
    // "A.B.C" yields "a.b"; a leading dot yields no qualifier.
    if (dot > 0)
        FData->qualifiers.insert(key.left(dot));
    auto r = std::make_shared<HostRoutine>();
    r->sig = sig;
    r->fn = std::move(fn);
    FData->routines.insert(key, r);
}

void Engine::registerType(const QString &name, const QString &typeText) {
    const Type *t = ParseTypeText(*FData, typeText);
    for (auto &own : FData->types)
        if (own.get() == t && own->name.isEmpty())
            own->name = name;
    FData->addType(name, t);
    // The names of an enumeration (also one a set is made of) become constants.
    const Type *en = t->kind == TKind::Set ? t->elem : t;
    if (en && en->kind == TKind::Enum)
        for (int i = 0; i < en->enumNames.size(); ++i)
            FData->consts.insert(en->enumNames[i].toLower(), {Value::Int(i), en});
}

HostClass &Engine::registerClass(const QString &name, const QString &parentName) {
    HostClass *parent = nullptr;
    // A parent nobody registered is looked up by name and found missing: the class then
    // offers only its own members.
    if (!parentName.isEmpty())
        parent = findClass(parentName);
    // Registering a known name returns the existing class, so more members can be added to it. Its
    // parent stays as it was, whatever parentName says.
    if (HostClass *old = findClass(name))
        return *old;
    if (parentName.isEmpty() && name.compare(QLatin1String("TObject"), Qt::CaseInsensitive) != 0)
        parent = findClass(QStringLiteral("TObject"));
    FData->classStore.push_back(std::make_unique<HostClass>(*this, name, parent));
    HostClass *c = FData->classStore.back().get();
    FData->classes.insert(name.toLower(), c);
    FData->addType(name, c->type());
    return *c;
}

void Engine::registerVariable(const QString &name, const QString &typeName) {
    const Type *t = findType(typeName);
    if (!t)
        throw std::invalid_argument(("unknown type " + typeName).toStdString());
    QString key = name.toLower();
    // A repeated name keeps the first type and the current value, though an unknown type name
    // still throws.
    if (FData->varIndex.contains(key))
        return;
    // The index is the position in vars. RunProgram pairs vars[i] with hostVarSlots[i], so entries
    // must keep their order.
    FData->varIndex.insert(key, int(FData->vars.size()));
    FData->vars.push_back({name, t, t->defaultValue()});
}

const Type *Engine::findType(const QString &name) const {
    return FData->typeMap.value(name.toLower());
}
HostClass *Engine::findClass(const QString &name) const {
    return FData->classes.value(name.toLower());
}
const HostClass *Engine::stringListClass() const {
    return FData->stringList;
}
const HostClass *Engine::exceptionClass() const {
    return FData->exception;
}

void Engine::define(const QString &symbol) {
    FData->defines.insert(symbol.toLower());
}
void Engine::setScriptFile(const QString &path) {
    FData->scriptFile = path;
}

bool Engine::compile(const QString &source) {
    // Compiling would destroy the program whose statements are executing now, so a callback gets a
    // message and the program survives.
    if (FData->running) {
        FData->messages.clear();
        Message m;
        m.text = QStringLiteral("The script is running and cannot be compiled now");
        FData->messages.append(m);
        return false;
    }
    // The old program goes before the new source is compiled, so after a failed compile nothing is
    // left to execute.
    if (FData->program)
        DestroyProgram(FData->program.release());
    FData->messages.clear();
    FData->program = CompileProgram(*FData, source, FData->messages);
    return FData->program != nullptr;
}

const QList<Message> &Engine::messages() const {
    return FData->messages;
}

const Message *Engine::firstError() const {
    for (const Message &m : FData->messages)
        if (m.isError())
            return &m;
    return nullptr;
}

bool Engine::isCompiled() const {
    return FData->program != nullptr;
}

// A run works on its own copies, taken at the start and written back at the end, so set inputs
// before execute() and read results after it.
void Engine::setVariable(const QString &name, const Value &value) {
    auto it = FData->varIndex.find(name.toLower());
    if (it == FData->varIndex.end())
        throw std::invalid_argument(("unknown variable " + name).toStdString());
    HostVar &v = FData->vars[size_t(*it)];
    v.value = value;
    v.type->coerce(v.value);
}

Value Engine::variable(const QString &name) const {
    auto it = FData->varIndex.find(name.toLower());
    // An unknown name gives an empty Value here, whereas setVariable() throws for it.
    return it == FData->varIndex.end() ? Value() : FData->vars[size_t(*it)].value;
}

bool Engine::execute() {
    // Returns before the error is reset, so a nested call leaves the outer run's error record
    // alone.
    if (FData->running)
        return false; // a host callback cannot run the script again
    FData->error = RuntimeError();
    if (!FData->program) {
        FData->error.message = QStringLiteral("The script is not compiled");
        return false;
    }
    FData->running = true;
    FData->stopping = false;
    FData->pendingError = nullptr;
    // Starting the clock here makes the first pump wait a full interval, so short scripts may end
    // without any.
    FData->lastPump = std::chrono::steady_clock::now();
    RunProgram(*FData, *FData->program);
    FData->running = false;
    // Success is judged by the message alone, which is why RunProgram must not leave it empty
    // after a failure.
    return FData->error.message.isEmpty();
}

const RuntimeError &Engine::runtimeError() const {
    return FData->error;
}
void Engine::setStopCheck(std::function<bool()> check) {
    FData->stop = std::move(check);
}
// Works on a copy of the arguments, so what the routine assigns to var parameters is lost. Use
// callEvent() to get those values back.
std::exception_ptr Engine::callRoutine(const Value &routine, const std::vector<Value> &args) {
    std::vector<Value> copy(args);
    return callEvent(routine, copy);
}

namespace {
// A var argument of an event: the host's own storage.
struct HostSlot : Expr {
    Value *p;
    explicit HostSlot(Value *v) : p(v) {}
    Value eval(Ctx &) override { return *p; }
    Value *ref(Ctx &c) override {
        // The storage belongs to the host, so no owner has to be kept alive for the pointer. The
        // host must keep it in place until the call returns.
        c.owner.reset();
        return p;
    }
    bool isLValue() const override { return true; }
};
} // namespace

// Errors come back as an exception_ptr instead of being thrown, so they need not unwind through
// host code that invoked the event; null means success. A callback can pass the result to
// deferError() to fail the script later.
std::exception_ptr Engine::callEvent(const Value &routine, std::vector<Value> &args) {
    try {
        Ctx *c = FData->ctx;
        // The cast is unchecked: the caller must pass a value that holds a script routine.
        auto *r = static_cast<UserRoutine *>(routine.objectPtr());
        if (!c || !r)
            ThrowRun(QStringLiteral("No routine of a running script to call"));
        if (args.size() != r->sig.params.size())
            ThrowRun(QStringLiteral("Wrong number of arguments for '%1'").arg(r->name));
        std::vector<ExprP> exprs;
        for (size_t i = 0; i < args.size(); ++i) {
            const ParamMode m = r->sig.params[i].mode;
            if (m == ParamMode::Var || m == ParamMode::Out) {
                // The routine works directly on this storage, so it must already have the
                // parameter's declared type. The slots point into args, which therefore must not
                // be resized during the call.
                r->sig.params[i].type->coerce(args[i]);
                exprs.push_back(std::make_unique<HostSlot>(&args[i]));
            } else {
                exprs.push_back(std::make_unique<Literal>(args[i]));
            }
        }
        const SrcPos *pos = c->pos;
        CallRoutine(*c, r, exprs, c->global);
        // The call moved the current position into the routine; putting it back lets later errors
        // be reported at the statement that was running before.
        c->pos = pos;
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void Engine::deferError(std::exception_ptr error) {
    // The first error is kept, since later ones are often its consequences. It surfaces at the
    // next poll, or at the end of the main body if no poll follows.
    if (FData->running && error && !FData->pendingError)
        FData->pendingError = std::move(error);
}

bool Engine::isRunning() const {
    return FData->running;
}

void Engine::setEventPump(std::function<void()> pump, int intervalMs) {
    FData->pump = std::move(pump);
    // An interval of zero or less becomes 1 ms.
    FData->pumpInterval = std::chrono::milliseconds(std::max(1, intervalMs));
}
void Engine::pollStop() {
    if (FData->running)
        FData->poll();
}
void Engine::setFileReading(bool allowed) {
    FData->fileReading = allowed;
}
bool Engine::fileReading() const {
    return FData->fileReading;
}
void Engine::setFileWriting(bool allowed) {
    FData->fileWriting = allowed;
}
bool Engine::fileWriting() const {
    return FData->fileWriting;
}
// Both the switch and the filter must agree; without a filter the switch alone decides. The same
// filter serves reading, and it is not told which of the two is asked for.
void Engine::checkFileWriting(const QString &fileName) const {
    if (!FData->fileWriting || (FData->fileFilter && !FData->fileFilter(fileName)))
        ThrowRun(QStringLiteral("Writing files is not allowed for this script"),
                 QStringLiteral("EScriptSecurity"));
}
void Engine::setFileFilter(std::function<bool(const QString &)> filter) {
    FData->fileFilter = std::move(filter);
}
void Engine::checkFileReading(const QString &fileName) const {
    if (!FData->fileReading || (FData->fileFilter && !FData->fileFilter(fileName)))
        ThrowRun(QStringLiteral("Reading files is not allowed for this script"),
                 QStringLiteral("EScriptSecurity"));
}
void Engine::setMaxDepth(int depth) {
    FData->maxDepth = depth;
}
// checkMemory() sees a new limit at once, but the string length cap is computed at the start of a
// run and changes with the next one.
void Engine::setMaxMemory(qint64 bytes) {
    FData->maxMemory = bytes;
}

// ---- running

void RunProgram(EngineData &eng, Program &program) {
    Ctx c;
    c.eng = &eng;
    c.engine = eng.self;
    c.maxDepth = eng.maxDepth;
    // Each run starts from the initial values, so nothing a script left in its globals carries
    // over except through the host variables copied next.
    program.globals = program.main.init;
    for (size_t i = 0; i < eng.vars.size() && i < program.hostVarSlots.size(); ++i)
        program.globals[size_t(program.hostVarSlots[i])] = eng.vars[i].value;
    // The string length limit is set outside this engine's data, so the previous value is saved
    // and put back at the end.
    qint64 savedMax = MaxStringLength();
    SetMaxStringLength(std::min<qint64>(eng.maxMemory / 2, 0x7FFFFFF0));
    Frame g;
    // The frame points straight into globals, so that container must not be resized until the run
    // is over.
    g.vals = program.globals.data();
    c.frame = c.global = &g;
    eng.ctx = &c;
    // The context lives on this stack frame. Clearing the pointer on exit makes callEvent() refuse
    // calls once the run is over.
    struct ResetCtx {
        EngineData &e;
        ~ResetCtx() { e.ctx = nullptr; }
    } resetCtx{eng};
    RuntimeError &err = eng.error;
    auto setPos = [&](const SrcPos &p) {
        // File index 0, or one outside the list, leaves the name empty, and the error is then
        // shown with line and column only.
        err.file = p.file > 0 && p.file < program.files.size() ? program.files[p.file] : QString();
        err.line = p.line;
        err.column = p.column;
        err.offset = p.offset;
    };
    try {
        // The inner handlers build objects and strings and may throw themselves; the outer try
        // turns that into "Unknown error" so that execute() can still reset its running flag.
        try {
            for (auto &s : program.initStmts)
                s->exec(c);
            program.main.body->exec(c);
            // An error deferred after the last poll would otherwise be dropped, and the run would
            // count as a success.
            if (eng.pendingError)
                std::rethrow_exception(std::exchange(eng.pendingError, nullptr));
        } catch (const ScriptException &e) {
            auto *d = e.object.as<ExceptionData>();
            err.message = d ? d->message : QStringLiteral("Exception");
            err.className = d ? d->className : QStringLiteral("Exception");
            setPos(e.pos);
        } catch (const ScriptFatal &f) {
            err.message = f.message;
            err.className = f.stopped ? QStringLiteral("EAbort") : QStringLiteral("EScriptLimit");
            err.stopped = f.stopped;
            if (c.pos)
                setPos(*c.pos);
        } catch (...) {
            Value v = CurrentExceptionObject(eng);
            auto *d = v.as<ExceptionData>();
            err.message = d->message;
            err.className = d->className;
            if (c.pos)
                setPos(*c.pos);
        }
    } catch (...) {
        err.message = QStringLiteral("Unknown error");
    }
    if (!err.message.isEmpty() && err.message.isNull())
        err.message = QStringLiteral("Error");
    // A script may raise an exception with an empty message. The class name stands in for it,
    // because execute() takes an empty message as success.
    if (err.className.size() && err.message.isEmpty())
        err.message = err.className;
    eng.pendingError = nullptr;
    SetMaxStringLength(savedMax);
    // Runs after a failure too, so the host sees the values the variables had when the script
    // ended. It has to come before the globals are cleared.
    for (size_t i = 0; i < eng.vars.size() && i < program.hostVarSlots.size(); ++i)
        eng.vars[i].value = program.globals[size_t(program.hostVarSlots[i])];
    program.globals.clear();
}

} // namespace Platform::Pascal
