/*
 * Turns Pascal source into a tree of executable nodes held by a Program, and reads single host
 * declarations with the same parser. The text is lexed in full first; then recursive descent
 * functions consume the tokens, look names up in a chain of scopes, check types and return typed
 * nodes, folding constant parts on the way. Variables become numbered slots in the frame of the
 * routine being compiled, so the parser keeps the current routine and its slot types as shared
 * state. The first error throws CompileError, which the entry points turn into a message or an
 * exception.
 */
#include "platform/pascal/exec.h"

#include "platform/rtl/exception.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Platform::Pascal {

namespace {

// ---- nodes of the intrinsic routines

struct FreeCall : Expr {
    ExprP obj;
    bool isCall() const override { return true; }
    Value eval(Ctx &c) override {
        Value v = obj->eval(c);
        ObjectBox *b = v.object();
        // The freed flag lives in the box, so a second Free through another reference to the same
        // box does nothing. Nil gives no box, and a box not marked as owned is left alone.
        if (b && b->owned && !b->freed) {
            b->freed = true;
            b->ptr.reset();
        }
        return Value();
    }
};

// Serves both the casts written in a script and the narrowing that narrowed() puts around integer
// operations. The node's own type does the conversion, so type must be set before eval runs.
struct TypeCast : Expr {
    ExprP a;
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        type->coerce(v);
        return v;
    }
    bool isConst() const override { return a->isConst(); }
};

struct LengthExpr : Expr {
    ExprP a;
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        if (v.kind() == VKind::Str)
            return Value::Int(v.asStr().size());
        if (v.kind() == VKind::Char)
            return Value::Int(1);
        if (v.kind() == VKind::Array)
            return Value::Int(v.array() ? qint64(v.array()->items.size()) : 0);
        // What is neither text nor array, such as a number inside a Variant, is measured by the
        // text it converts to.
        return Value::Int(v.toString().size());
    }
    bool isConst() const override { return a->isConst(); }
};

struct HighExpr : Expr { // dynamic arrays and strings
    ExprP a;
    bool high = true;
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        // Strings count from 1: Low is 1 and High is the length, so an empty string gives High 0
        // and a loop from Low to High makes no pass.
        if (v.kind() == VKind::Str)
            return Value::Int(high ? v.asStr().size() : 1);
        // An array without data counts as low 0 with no items, which gives Low 0 and High 0 + 0 -
        // 1 = -1. With low 0 and 3 items High is 2.
        ArrayData *d = v.array();
        qint64 lo = d ? d->low : 0;
        return Value::Int(high ? lo + (d ? qint64(d->items.size()) : 0) - 1 : lo);
    }
};

struct OrdExpr : Expr {
    ExprP a;
    Value eval(Ctx &c) override { return Value::Int(a->eval(c).toInt()); }
    bool isConst() const override { return a->isConst(); }
};

struct AbsExpr : Expr {
    ExprP a;
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        switch (v.kind()) {
        case VKind::Int:
            return Value::Int(v.asInt() < 0 ? -v.asInt() : v.asInt());
        case VKind::Curr:
            return Value::Curr(v.asCurr().Raw() < 0 ? -v.asCurr() : v.asCurr());
        default:
            return Value::Float(std::fabs(v.toFloat()));
        }
    }
    bool isConst() const override { return a->isConst(); }
};

// Succ and Pred: the next or previous value of an ordinal type.
struct SuccExpr : Expr {
    ExprP a;
    qint64 delta = 1;
    Value eval(Ctx &c) override {
        const qint64 k = a->eval(c).toInt() + delta;
        Value v;
        // The Value kind has to match the type: Succ('A') must come back as the Char 'B', not as
        // the number 66.
        if (type->kind == TKind::Char)
            v = Value::Char(QChar(char16_t(k)));
        else if (type->kind == TKind::Boolean)
            v = Value::Bool(k != 0);
        else
            v = Value::Int(k);
        type->coerce(v);
        return v;
    }
    bool isConst() const override { return a->isConst(); }
};

// Copy(A, Index, Count) of a dynamic array: a new array of the Count items from Index
// (0-based); Index and Count are limited to the array.
struct CopyArrayExpr : Expr {
    ExprP a, index, count;
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        qint64 i = index ? index->eval(c).toInt() : 0;
        // A missing Count becomes the largest qint64 and is cut to the rest of the array below.
        qint64 n = count ? count->eval(c).toInt() : std::numeric_limits<qint64>::max();
        ArrayData *d = v.array();
        const qint64 size = d ? qint64(d->items.size()) : 0;
        // Index is limited first because the bound of Count depends on it. With 5 items, Index 3
        // and Count 10 give i = 3 and n = min(10, 5 - 3) = 2; Index 9 gives i = 5 and an empty
        // result.
        i = std::clamp<qint64>(i, 0, size);
        n = std::clamp<qint64>(n, 0, size - i);
        // Checked before the copy is made, with n already limited, so the product stays as small
        // as the source array.
        c.eng->checkMemory(n * qint64(sizeof(Value)));
        auto r = std::make_shared<ArrayData>();
        // The new array carries the engine's meter; the capacity really reserved, not the item
        // count, is added to it below.
        r->meter = c.eng->meter;
        if (n > 0)
            r->items.assign(d->items.begin() + i, d->items.begin() + i + n);
        *r->meter += qint64(r->items.capacity() * sizeof(Value));
        return Value::Heap(VKind::Array, r);
    }
};

// A record constant "(X: 1; Y: 2)": the fields not named keep their zero value.
struct RecordCons : Expr {
    std::vector<std::pair<int, ExprP>> fields;
    Value eval(Ctx &c) override {
        Value r = type->defaultValue();
        for (auto &f : fields) {
            Value v = f.second->eval(c);
            // The value takes the field's own type before it is stored, so an Integer constant
            // given for a floating point field does not stay an Integer in the record.
            type->fields[size_t(f.first)].type->coerce(v);
            r.field(f.first) = std::move(v);
        }
        return r;
    }
    bool isConst() const override {
        for (auto &f : fields)
            if (!f.second->isConst())
                return false;
        return true;
    }
};

// A member of a Variant (late binding of automation objects). No Variant can hold such an
// object here, so it fails when it runs.
struct LateBound : Expr {
    ExprP base;
    QString name;
    std::vector<ExprP> args;
    bool isCall() const override { return true; }
    Value eval(Ctx &c) override {
        // Base and arguments are evaluated before the failure, so their side effects happen and an
        // error of their own comes first.
        base->eval(c);
        for (auto &x : args)
            x->eval(c);
        ThrowRun(QStringLiteral("Variant does not reference an automation object ('%1')").arg(name),
                 QStringLiteral("EOleError"));
    }
};

// An assignment to a member of a Variant: the value, then the member, which fails.
struct LateBoundSet : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        value->eval(c);
        // This runs LateBound::eval, which throws, so the return below is there for the signature.
        target->eval(c);
        return Flow::Normal;
    }
};

struct AssignedExpr : Expr {
    ExprP a;
    Value eval(Ctx &c) override { return Value::Bool(a->eval(c).objectPtr() != nullptr); }
};

struct IncDecStmt : Stmt {
    ExprP target, delta;
    const Type *type;
    bool dec;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        // The delta is evaluated before ref() is taken. Script code must not run while the pointer
        // is held: in "Inc(A[0], F)" the function F might resize A and move the item.
        qint64 d = delta ? delta->eval(c).toInt() : 1;
        Value *t = target->ref(c);
        // Added as quint64, where overflow wraps by definition instead of being undefined as it is
        // for qint64. coerce then fits the sum to the target's type.
        Value v = Value::Int(qint64(quint64(t->toInt()) + quint64(dec ? -d : d)));
        type->coerce(v);
        *t = v;
        return Flow::Normal;
    }
};

struct SetLengthStmt : Stmt {
    ExprP target;
    std::vector<ExprP> lengths; // one per dimension of a dynamic array
    const Type *type;
    // The array v resized to lengths[dim..] (its items kept where they fit).
    static Value resized(Ctx &c, const Value &v, const Type *ty, const std::vector<qint64> &n,
                         size_t dim) {
        // Builds a new array instead of changing the old one. SetLength(A, 2, 3) comes here with n
        // = {2, 3}: the outer call makes 2 items and passes each on with dim 1 to receive 3 items.
        // Items beyond the old length start from the element type's default value.
        ArrayData *old = v.array();
        const size_t have = old ? old->items.size() : 0;
        const qint64 want = n[dim];
        // The difference to the old length is what counts; when the array shrinks it is negative
        // and no memory is asked for.
        qint64 grow = (want - qint64(have)) * qint64(sizeof(Value));
        if (grow > 0)
            c.eng->checkMemory(grow);
        auto a = std::make_shared<ArrayData>();
        a->meter = c.eng->meter;
        a->items.reserve(size_t(want));
        for (size_t i = 0; i < size_t(want); ++i) {
            Value item = i < have ? old->items[i] : ty->elem->defaultValue();
            if (dim + 1 < n.size())
                item = resized(c, item, ty->elem, n, dim + 1);
            a->items.push_back(std::move(item));
        }
        *a->meter += qint64(a->items.capacity() * sizeof(Value));
        return Value::Heap(VKind::Array, a);
    }
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        std::vector<qint64> n;
        // Negative lengths count as 0. The lengths are evaluated before ref() is taken, so no
        // script code runs while that pointer is held.
        for (auto &l : lengths)
            n.push_back(std::max<qint64>(0, l->eval(c).toInt()));
        Value *t = target->ref(c);
        // A string uses n[0] alone, the parser having refused further lengths. Growing pads with
        // #0: 'abc' set to length 5 gains two #0 characters.
        if (type->kind == TKind::String) {
            c.eng->checkStringLength(n[0]);
            QString s = t->toString();
            if (n[0] < s.size())
                s.truncate(int(n[0]));
            else
                s.append(QString(int(n[0] - s.size()), QChar(0)));
            *t = Value::Str(s);
            return Flow::Normal;
        }
        // The product is taken in double because it can exceed qint64: four lengths of 1000000
        // make 1e24 cells. Testing the total here catches a request whose single levels would look
        // small one by one.
        double cells = 1;
        for (qint64 k : n)
            cells *= double(k);
        if (cells * double(sizeof(Value)) > double(c.eng->maxMemory))
            c.eng->checkMemory(c.eng->maxMemory);
        *t = resized(c, *t, type, n, 0);
        return Flow::Normal;
    }
};

struct IncludeStmt : Stmt {
    ExprP target, item;
    bool exclude;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        qint64 k = item->eval(c).toInt();
        Value *t = target->ref(c);
        // The parser checks that the item is ordinal but not its value, so the range of the
        // 256-bit set is enforced here at run time.
        if (k < 0 || k > 255)
            ThrowRun(QStringLiteral("Set element %1 out of range").arg(k),
                     QStringLiteral("ERangeError"));
        // The bits are copied, changed and stored as a new set value. A target without set data
        // counts as the empty set.
        std::bitset<256> bits = t->set() ? t->set()->bits : std::bitset<256>();
        bits.set(size_t(k), !exclude);
        *t = MakeSet(bits);
        return Flow::Normal;
    }
};

// "Exit(Value)": stores the value in the function's result slot, then leaves the routine through
// Flow::Exit. The value is computed before the slot is touched, so "Exit(Result + 1)" reads the
// old result.
struct ExitValueStmt : Stmt {
    ExprP target, value;
    const Type *type;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        Value v = value->eval(c);
        type->coerce(v);
        *target->ref(c) = std::move(v);
        return Flow::Exit;
    }
};

// ---- symbols

enum class SK { Var, Const, Type, Routine, Host, Intrinsic, Label };
// Built-ins that get their own parsing, since an ordinary signature cannot describe them: High
// accepts a type name, SetLength a varying number of lengths, Exit an optional value. Inc, Dec,
// SetLength, Include, Exclude, Exit, Break and Continue are statements; the others are
// expressions.
enum class In {
    Length,
    SetLength,
    High,
    Low,
    Inc,
    Dec,
    Ord,
    Abs,
    Assigned,
    Include,
    Exclude,
    Exit,
    Break,
    Continue,
    Succ,
    Pred
};

// One record for the different kinds of name. kind decides which fields count: level, slot and
// byRef for a variable, value for a constant, routine for a script routine, host for a library
// one, intrinsic for a built-in. type is the type of the variable or constant, the named type
// itself, or the result type of a script function.
struct Symbol {
    SK kind = SK::Var;
    QString name;
    const Type *type = nullptr;
    int level = 0;
    int slot = 0; // Label: the number of the label
    // Set for var and out parameters: the slot then leads to the caller's variable instead of
    // holding a value of its own.
    bool byRef = false;
    bool constParam = false;
    // Marks the variables that can earn the "never used" hint: those from the var sections of
    // routines, not parameters, Result, typed constants or globals.
    bool isLocal = false;
    bool used = false;
    // Mentioning this symbol counts as setting the function's result, which silences the warning
    // in compileBody().
    bool isResult = false;
    Value value;
    UserRoutine *routine = nullptr;
    std::shared_ptr<HostRoutine> host;
    In intrinsic = In::Length;
    SrcPos pos;
};

// The table is keyed by the lower case name. level tells which frame a variable lives in, parent
// where lookup goes next. Scopes can share a level: the script's globals sit in a second level 0
// scope over the library names, and an exception handler opens a scope at the level of its
// routine.
struct Scope {
    QHash<QString, Symbol *> syms;
    Scope *parent = nullptr;
    UserRoutine *routine = nullptr;
    int level = 0;
};

// One open "with" target: the type in which members are searched, and the hidden slot that holds
// the target while the program runs. byRef is set for a record that can be assigned to, so that
// writing a field reaches the original record.
struct WithEntry {
    const Type *type;
    int level;
    int slot;
    bool byRef;
};

// Names a type for messages. A type without a name is spelled out from its parts by recursion.
// Null is possible: the constructor "[]" has no element type and is shown as "set of untyped".
QString typeName(const Type *t) {
    if (!t)
        return QStringLiteral("untyped");
    if (!t->name.isEmpty())
        return t->name;
    switch (t->kind) {
    case TKind::Array:
        return QStringLiteral("array[%1..%2] of %3")
            .arg(t->low)
            .arg(t->high)
            .arg(typeName(t->elem));
    case TKind::DynArray:
        return QStringLiteral("array of %1").arg(typeName(t->elem));
    case TKind::Set:
        return QStringLiteral("set of %1").arg(typeName(t->elem));
    case TKind::Record:
        return QStringLiteral("record");
    case TKind::Enum:
        return QStringLiteral("(%1)").arg(t->enumNames.join(QStringLiteral(", ")));
    case TKind::Proc:
        return t->procSig && t->procSig->result ? QStringLiteral("function")
                                                : QStringLiteral("procedure");
    default:
        return QStringLiteral("?");
    }
}

// One instance compiles one text, as its position, counters and scopes are not reset. Nodes and
// types go to the Program behind P, while scopes and symbols belong to the compiler and die with
// it, so nothing stored in the Program may point to a Symbol.
class Compiler {
public:
    Compiler(EngineData &eng, QList<Message> &messages) : E(eng), Msgs(messages) {}

    EngineData &E;
    QList<Message> &Msgs;
    // Not owned. P, cur and slotTypes must be set before a parse function that makes types or
    // slots is called.
    Program *P = nullptr;
    // The complete token list, closed by an Eof token; ti is the index of the current one.
    std::vector<Token> toks;
    size_t ti = 0;
    std::vector<std::unique_ptr<Scope>> scopeStore;
    std::vector<std::unique_ptr<Symbol>> symStore;
    Scope *scope = nullptr;
    // The routine whose frame newSlot() extends. slotTypes is the matching list of slot types, so
    // the two have to change together.
    UserRoutine *cur = nullptr;
    std::vector<const Type *> *slotTypes = nullptr;
    std::vector<WithEntry> withs;
    // The number of loops around the current statement; Break and Continue need it above 0.
    int loops = 0;
    // The routines being compiled, outermost first. It lets a nested routine set the result of an
    // enclosing function by that function's name.
    std::vector<UserRoutine *> routineStack;

    // Labels and gotos. Every statement list and labelled statement is a context; a goto may
    // reach a label whose context encloses the goto (it leaves statements, never enters one).
    struct LabelInfo {
        QString name;
        UserRoutine *routine = nullptr;
        bool defined = false;
        // The context a goto has to be inside to reach this label; -1 until the label is set.
        int context = -1;
    };
    struct PendingGoto {
        int label;
        SrcPos pos;
        // A copy of the contexts open at the goto. The label may be set further down, so the jump
        // can be judged no sooner than at the end of the routine.
        std::vector<int> contexts;
    };
    std::vector<LabelInfo> labels;
    std::vector<PendingGoto> gotos;
    std::vector<int> contexts;
    // Context numbers are not reused, so two separate blocks cannot be taken for the same one.
    int nextContext = 0;
    bool listItem = false; // the statement being parsed is an item of a statement list

    // ---- tokens

    void lexAll(const QString &text, const QString &folder) {
        Lexer lx(text, E.defines, folder);
        for (;;) {
            Token t = lx.next();
            toks.push_back(t);
            if (t.type == Tok::Eof)
                break;
        }
        files = lx.files();
    }
    // Indexed by SrcPos::file. Index 0 is the text itself, for which warn() leaves the file name
    // empty.
    QStringList files;

    const Token &t() const { return toks[ti]; }
    // Looking past the end yields the last token, which is Eof, so callers need no bounds check.
    const Token &ahead(size_t k) const { return toks[std::min(ti + k, toks.size() - 1)]; }
    // Stays on Eof instead of passing it, so t() remains valid. A loop over tokens therefore has
    // to stop at Eof by its own test or through an error.
    void next() {
        if (ti + 1 < toks.size())
            ++ti;
    }
    bool isSym(const char *s) const { return t().type == Tok::Sym && t().text == QLatin1String(s); }
    // Keywords arrive as Ident tokens and are compared in lower case, so "BEGIN" matches too; w
    // itself must be written in lower case.
    bool isKw(const char *w) const {
        return t().type == Tok::Ident && t().lower == QLatin1String(w);
    }
    bool aheadSym(size_t k, const char *s) const {
        return ahead(k).type == Tok::Sym && ahead(k).text == QLatin1String(s);
    }
    bool acceptSym(const char *s) {
        if (!isSym(s))
            return false;
        next();
        return true;
    }
    bool acceptKw(const char *w) {
        if (!isKw(w))
            return false;
        next();
        return true;
    }
    // There is no recovery after an error: the throw ends the whole parse, and the scope, "with"
    // and loop state is left as it was.
    [[noreturn]] void error(const QString &msg, const SrcPos &p) { throw CompileError{msg, p}; }
    [[noreturn]] void error(const QString &msg) { error(msg, t().pos); }
    QString shown() const {
        switch (t().type) {
        case Tok::Eof:
            return QStringLiteral("end of file");
        case Tok::Str:
            return QStringLiteral("'%1'").arg(t().sval);
        case Tok::Int:
        case Tok::Float:
            return t().text;
        default:
            return QStringLiteral("'%1'").arg(t().text);
        }
    }
    void expectSym(const char *s) {
        if (!acceptSym(s))
            error(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), shown()));
    }
    void expectKw(const char *w) {
        if (!acceptKw(w))
            error(QStringLiteral("'%1' expected but %2 found")
                      .arg(QString(QLatin1String(w)).toUpper(), shown()));
    }
    // False for reserved words, which is what ends loops such as the one in parseVars() at
    // "begin".
    bool isIdent() const { return t().type == Tok::Ident && !Lexer::isReserved(t().lower); }
    QString ident() {
        // "string" is let through although it is reserved, because it is also used as a name.
        if (t().type != Tok::Ident ||
            (Lexer::isReserved(t().lower) && t().lower != QLatin1String("string")))
            error(QStringLiteral("Identifier expected but %1 found").arg(shown()));
        QString s = t().text;
        next();
        return s;
    }

    void warn(Message::Kind k, const QString &text, const SrcPos &p) {
        Message m;
        m.kind = k;
        m.text = text;
        m.line = p.line;
        m.column = p.column;
        m.offset = p.offset;
        // An error positioned in a file other than the first gets the offset -1, because an offset
        // into that file does not fit the main text; its line, column and file name are kept.
        m.file = p.file > 0 && p.file < files.size() ? files[p.file] : QString();
        if (m.kind == Message::Kind::Error && p.file > 0)
            m.offset = -1;
        Msgs.append(m);
    }

    // ---- scopes

    Scope *pushScope(UserRoutine *r, int level) {
        // scopeStore keeps the scope after popScope(), which merely moves the pointer back, so
        // Scope and Symbol pointers stay valid as long as the compiler.
        auto s = std::make_unique<Scope>();
        s->parent = scope;
        s->routine = r;
        s->level = level;
        scope = s.get();
        scopeStore.push_back(std::move(s));
        return scope;
    }
    void popScope() { scope = scope->parent; }
    int level() const { return scope->level; }

    Symbol *declare(const QString &name, SK kind, const SrcPos &p) {
        // Names are compared without regard to case, while the symbol keeps the spelling of its
        // declaration for messages.
        QString key = name.toLower();
        // The outermost scope has no parent and accepts a repeated name: there the later symbol
        // replaces the earlier one in the table. In the other scopes a repeated name is an error.
        if (scope->syms.contains(key) && scope->parent)
            error(QStringLiteral("Duplicate identifier '%1'").arg(name), p);
        auto s = std::make_unique<Symbol>();
        s->kind = kind;
        s->name = name;
        s->pos = p;
        Symbol *r = s.get();
        symStore.push_back(std::move(s));
        scope->syms.insert(key, r);
        return r;
    }
    Symbol *lookup(const QString &lower) const {
        // Goes from the inner scope outwards, so a local name hides a global one and a script's
        // global hides a library name. The key must already be in lower case.
        for (Scope *s = scope; s; s = s->parent) {
            auto it = s->syms.find(lower);
            if (it != s->syms.end())
                return *it;
        }
        return nullptr;
    }

    int newSlot(const Type *type) {
        // The slot number must equal the index in slotTypes, because the start values of the frame
        // are built from that list in order. A null type gives the slot an empty Value.
        int s = cur->frameSize++;
        slotTypes->push_back(type);
        return s;
    }

    Symbol *declareVar(const QString &name, const Type *type, const SrcPos &p, bool local) {
        Symbol *s = declare(name, SK::Var, p);
        s->type = type;
        s->level = level();
        s->slot = newSlot(type);
        s->isLocal = local;
        return s;
    }

    ExprP varNode(int symLevel, int slot, bool byRef, const Type *type, const SrcPos &p) {
        ExprP e;
        // Picks the way to the frame. Seen from a routine of level 3, a variable of level 0 is
        // Global, one of level 3 is Local, and one of level 1 is Outer with distance 3 - 1 = 2.
        if (symLevel == 0)
            e = std::make_unique<VarExpr>(VarExpr::Global, 0, slot, byRef);
        else if (symLevel == level())
            e = std::make_unique<VarExpr>(VarExpr::Local, 0, slot, byRef);
        else
            e = std::make_unique<VarExpr>(VarExpr::Outer, level() - symLevel, slot, byRef);
        e->type = type;
        e->pos = p;
        return e;
    }

    Type *newType(TKind kind, const QString &name = QString()) {
        // The Program owns the type, and the rest passes plain pointers around, so equal pointers
        // mean the same type.
        P->types.push_back(std::make_unique<Type>(kind, name));
        return P->types.back().get();
    }

    // ---- root scope: the engine's types, routines, variables and the intrinsics

    void buildRoot() {
        pushScope(&P->main, 0);
        SrcPos none;
        for (auto it = E.typeMap.begin(); it != E.typeMap.end(); ++it) {
            Symbol *s = declare(it.key(), SK::Type, none);
            s->type = it.value();
        }
        for (auto it = E.routines.begin(); it != E.routines.end(); ++it) {
            // Names with a dot are left out here; parseDesignator() finds them in E.routines when
            // a script writes the qualified form.
            if (it.key().contains(QLatin1Char('.')))
                continue;
            Symbol *s = declare(it.key(), SK::Host, none);
            s->host = it.value();
            // HostCall nodes keep plain pointers into the host routine, so the Program shares its
            // ownership to keep it alive.
            P->hostRoutines.push_back(it.value());
        }
        auto constant = [&](const char *n, Value v, const Type *ty) {
            Symbol *s = declare(QLatin1String(n), SK::Const, none);
            s->value = std::move(v);
            s->type = ty;
        };
        // An engine constant gives way to a type or routine already declared under its name; the
        // intrinsics below do the same.
        for (auto it = E.consts.begin(); it != E.consts.end(); ++it)
            if (!scope->syms.contains(it.key())) {
                Symbol *s = declare(it.key(), SK::Const, none);
                s->value = it.value().first;
                s->type = it.value().second;
            }
        constant("true", Value::Bool(true), E.tBoolean);
        constant("false", Value::Bool(false), E.tBoolean);
        constant("maxint", Value::Int(2147483647), E.tInteger);
        const std::pair<const char *, In> intr[] = {
            {"length", In::Length},     {"setlength", In::SetLength},
            {"high", In::High},         {"low", In::Low},
            {"inc", In::Inc},           {"dec", In::Dec},
            {"ord", In::Ord},           {"abs", In::Abs},
            {"assigned", In::Assigned}, {"include", In::Include},
            {"exclude", In::Exclude},   {"exit", In::Exit},
            {"break", In::Break},       {"continue", In::Continue},
            {"succ", In::Succ},         {"pred", In::Pred}};
        for (auto &p : intr) {
            if (scope->syms.contains(QLatin1String(p.first)))
                continue;
            Symbol *s = declare(QLatin1String(p.first), SK::Intrinsic, none);
            s->intrinsic = p.second;
        }
        // Host variables take the first global vals.
        for (size_t i = 0; i < E.vars.size(); ++i) {
            Symbol *s = declareVar(E.vars[i].name, E.vars[i].type, none, false);
            s->used = true;
            // The slots are listed in the order of E.vars, so entry i belongs to host variable i.
            P->hostVarSlots.push_back(s->slot);
        }
        // A nested scope for the script's own globals, so they may hide library names.
        pushScope(&P->main, 0);
    }

    // ---- types

    qint64 constInt(const SrcPos &p, const Value &v) {
        // Constants of enumerations pass as well, because they are stored as Int.
        if (v.kind() != VKind::Int && v.kind() != VKind::Char && v.kind() != VKind::Bool)
            error(QStringLiteral("Ordinal constant expected"), p);
        return v.asInt();
    }

    Value constValue(Expr *e) {
        if (!e->isConst())
            error(QStringLiteral("Constant expression expected"), e->pos);
        // A context without a frame is enough, since a constant expression reads no variable. A
        // failure while evaluating is reported as a compile error at the expression.
        Ctx c;
        c.eng = &E;
        c.engine = E.self;
        try {
            return e->eval(c);
        } catch (const RunError &r) {
            error(r.message, e->pos);
        } catch (const std::exception &x) {
            error(Rtl::ExceptionMessage(x), e->pos);
        } catch (const ScriptFatal &f) {
            error(f.message, e->pos);
        }
    }

    // Reads one type and returns a shared engine type, a type declared earlier or a new one owned
    // by the Program. A record, enumeration or static array written out here makes a new Type that
    // matches nothing but itself; sameType() holds the rules for the other kinds.
    const Type *parseType() {
        SrcPos p = t().pos;
        acceptKw("packed");
        if (acceptKw("array")) {
            if (acceptKw("of")) {
                if (acceptKw("const"))
                    return E.tArrayOfConst;
                Type *d = newType(TKind::DynArray);
                d->elem = parseType();
                return d;
            }
            expectSym("[");
            std::vector<std::pair<qint64, qint64>> dims;
            std::vector<const Type *> idxTypes;
            do {
                const Type *it = nullptr;
                qint64 lo, hi;
                parseOrdinalRange(lo, hi, it);
                dims.push_back({lo, hi});
                idxTypes.push_back(it);
            } while (acceptSym(","));
            expectSym("]");
            expectKw("of");
            const Type *elem = parseType();
            // Counted in double so that large ranges cannot overflow the product. array[1..1000,
            // 1..1000] has 1e6 cells, each costing sizeof(Value).
            double cells = 1;
            for (auto &d : dims)
                cells *= double(d.second - d.first + 1);
            if (cells * double(sizeof(Value)) > double(E.maxMemory))
                error(QStringLiteral("Array too large"), p);
            // Built from the last dimension to the first: array[1..2, 0..3] of T becomes "0..3 of
            // T" and then "1..2" of that, so A[I, J] means A[I][J].
            for (size_t k = dims.size(); k-- > 0;) {
                Type *a = newType(TKind::Array);
                a->low = dims[k].first;
                a->high = dims[k].second;
                if (a->high < a->low)
                    error(QStringLiteral("Low bound exceeds high bound"), p);
                a->indexType = idxTypes[k];
                a->elem = elem;
                elem = a;
            }
            return elem;
        }
        if (acceptKw("record")) {
            Type *r = newType(TKind::Record);
            while (!isKw("end")) {
                QStringList names;
                std::vector<SrcPos> poss;
                do {
                    poss.push_back(t().pos);
                    names << ident();
                } while (acceptSym(","));
                expectSym(":");
                const Type *ft = parseType();
                for (int k = 0; k < names.size(); ++k) {
                    // Each field is added right after its check, so a repeat inside one group, as
                    // in "A, A: Integer", is found too.
                    if (r->fieldIndex(names[k]) >= 0)
                        error(QStringLiteral("Duplicate identifier '%1'").arg(names[k]),
                              poss[size_t(k)]);
                    r->fields.push_back({names[k], ft});
                }
                // The ";" before "end" may be left out; without one the record has to end here.
                if (!acceptSym(";"))
                    break;
            }
            expectKw("end");
            return r;
        }
        if (acceptKw("set")) {
            expectKw("of");
            SrcPos ep = t().pos;
            const Type *el = nullptr;
            qint64 lo = 0, hi = -1;
            if (t().type == Tok::Ident && !aheadSym(1, "..") && lookup(t().lower) &&
                lookup(t().lower)->kind == SK::Type) {
                el = parseType();
                if (el->isOrdinal()) {
                    lo = el->ordLow();
                    // Char is cut to the codes a 256-bit set can hold, so that "set of Char" is
                    // accepted.
                    hi = el->kind == TKind::Char ? 255 : el->ordHigh();
                }
            } else if (isSym("(")) {
                el = parseType();
                lo = el->ordLow();
                hi = el->ordHigh();
            } else {
                parseOrdinalRange(lo, hi, el);
            }
            // Byte passes with 0..255, "set of 0..300" fails on the upper bound, and a signed
            // integer type fails on its negative lower bound.
            if (!el->isOrdinal() || lo < 0 || hi > 255)
                error(QStringLiteral("Sets may only have at most 256 elements"), ep);
            Type *st = newType(TKind::Set);
            // The base type is what is kept: "set of 1..10" remembers the integer type and not the
            // bounds.
            st->elem = el;
            return st;
        }
        if (isSym("(")) {
            next();
            Type *en = newType(TKind::Enum);
            do {
                SrcPos np = t().pos;
                QString n = ident();
                Symbol *s = declare(n, SK::Const, np);
                // The value is the position in the list, read before the name is added: (Red,
                // Green, Blue) gives 0, 1 and 2. The names become ordinary constants of the
                // current scope.
                s->value = Value::Int(en->enumNames.size());
                s->type = en;
                en->enumNames << n;
            } while (acceptSym(","));
            expectSym(")");
            return en;
        }
        if (isKw("class") || isKw("object") || isKw("interface"))
            error(noClassesMessage());
        if (isKw("procedure") || isKw("function")) {
            const bool fn = isKw("function");
            next();
            auto sig = std::make_unique<Signature>();
            parseParams(*sig);
            if (fn) {
                expectSym(":");
                sig->result = parseType();
            }
            if (isKw("of"))
                error(QStringLiteral("Method pointers are not supported"));
            Type *pt = newType(TKind::Proc);
            // The type holds a plain pointer, so the signature has to go into P->sigs, which owns
            // it. Moving the unique_ptr does not move the signature itself.
            pt->procSig = sig.get();
            P->sigs.push_back(std::move(sig));
            return pt;
        }
        if (isKw("string")) {
            next();
            if (acceptSym("[")) {
                // The length in "string[20]" is read and dropped; the result is the ordinary
                // string type.
                parseExpression();
                expectSym("]");
            }
            return E.tString;
        }
        if (t().type == Tok::Ident && !aheadSym(1, "..")) {
            Symbol *s = lookup(t().lower);
            if (s && s->kind == SK::Type) {
                next();
                return s->type;
            }
            // A constant is let through because it may open a subrange whose first bound is longer
            // than one token, as in "First + 1..Last".
            if (!s || s->kind != SK::Const)
                error(QStringLiteral("Unknown type '%1'").arg(t().text));
        }
        // A subrange: stored as its base type.
        qint64 lo, hi;
        const Type *it = nullptr;
        parseOrdinalRange(lo, hi, it);
        return it;
    }

    void parseOrdinalRange(qint64 &lo, qint64 &hi, const Type *&type) {
        SrcPos p = t().pos;
        if (t().type == Tok::Ident && !aheadSym(1, "..")) {
            Symbol *s = lookup(t().lower);
            if (s && s->kind == SK::Type && s->type->isOrdinal()) {
                next();
                type = s->type;
                lo = type->ordLow();
                hi = type->ordHigh();
                // A named index type may span up to 65537 values: Word passes with 65535 - 0, a
                // 32-bit integer does not.
                if (hi - lo > 65536)
                    error(QStringLiteral("Array too large"), p);
                return;
            }
        }
        // parseSimple() stops in front of "=". With parseExpression() the declaration "const N:
        // 1..3 = 2" would read "3 = 2" as a comparison.
        ExprP a = parseSimple();
        expectSym("..");
        ExprP b = parseSimple();
        lo = constInt(p, constValue(a.get()));
        hi = constInt(p, constValue(b.get()));
        // The first bound decides the type. Integer bounds share the plain Integer type whatever
        // the type of their constants, while a Char or enumeration bound keeps its own.
        type = a->type->kind == TKind::Integer ? E.tInteger : a->type;
    }

    // ---- declarations

    void parseDeclarations() {
        // Sections may come in varying order and repeat. The first token that opens none of them,
        // normally "begin", ends the loop and is left for the caller.
        for (;;) {
            if (acceptKw("const"))
                parseConsts();
            else if (acceptKw("type"))
                parseTypes();
            else if (acceptKw("var"))
                parseVars();
            else if (isKw("procedure") || isKw("function"))
                parseRoutine();
            else if (acceptKw("label"))
                parseLabels();
            else
                return;
        }
    }

    static QString noClassesMessage() {
        return QStringLiteral(
            "Classes cannot be declared in a script; only the classes the program offers exist");
    }

    // A label's name: an identifier or a number.
    QString labelName() {
        if (t().type != Tok::Int)
            return ident();
        // A numeric label is named by its value, so "007" and "7" are the same label.
        QString n = QString::number(t().ival);
        next();
        return n;
    }

    // "label Done, 10;": labels of the routine being compiled.
    void parseLabels() {
        do {
            SrcPos p = t().pos;
            const QString n = labelName();
            Symbol *s = declare(n, SK::Label, p);
            // The index in labels serves as the label's number. That list grows through the whole
            // program, so labels of different routines get different numbers.
            s->slot = int(labels.size());
            labels.push_back({n, cur});
        } while (acceptSym(","));
        expectSym(";");
    }

    // The label a statement starts with ("Done:"), or null.
    Symbol *labelAt() const {
        // ":=" is a token of its own, so the assignment "X := 1" is not taken for a label X.
        if ((t().type != Tok::Ident && t().type != Tok::Int) || !aheadSym(1, ":"))
            return nullptr;
        const QString key = t().type == Tok::Int ? QString::number(t().ival) : t().lower;
        Symbol *s = lookup(key);
        return s && s->kind == SK::Label ? s : nullptr;
    }

    // The label a goto names, declared in the routine being compiled.
    Symbol *labelOf(const SrcPos &p) {
        const QString n = labelName();
        Symbol *s = lookup(n.toLower());
        if (!s || s->kind != SK::Label)
            error(QStringLiteral("Label '%1' is not declared").arg(n), p);
        // lookup() also finds labels of enclosing routines, which a goto cannot reach because it
        // stays inside its own routine.
        if (labels[size_t(s->slot)].routine != cur)
            error(QStringLiteral("Label '%1' belongs to another routine").arg(n), p);
        return s;
    }

    // At the end of a routine: every goto since `from` has its label set where it can jump.
    void checkGotos(size_t from) {
        // Suppose a goto in a loop body has the contexts {0, 4}: it may reach a label of context
        // 0, in the outer list. A goto with just {0} cannot reach a label of context 4, which
        // would lead into the body.
        for (size_t k = from; k < gotos.size(); ++k) {
            const PendingGoto &g = gotos[k];
            const LabelInfo &l = labels[size_t(g.label)];
            if (!l.defined)
                error(QStringLiteral("Label '%1' is declared and used but not set").arg(l.name),
                      g.pos);
            if (std::find(g.contexts.begin(), g.contexts.end(), l.context) == g.contexts.end())
                error(QStringLiteral("GOTO '%1' leads into a statement it is not in").arg(l.name),
                      g.pos);
        }
        // Drops the entries just checked, so they are not judged again by a later call.
        gotos.resize(from);
    }

    void parseConsts() {
        while (isIdent()) {
            SrcPos p = t().pos;
            QString n = ident();
            if (acceptSym(":")) {
                const Type *ty = parseType();
                expectSym("=");
                // A typed constant is a variable with a start value and takes a slot. Its name is
                // declared after the value has been parsed, so the value cannot refer to it. In a
                // routine the value is assigned anew on each call.
                ExprP e = parseTypedConst(ty);
                Symbol *s = declareVar(n, ty, p, false);
                s->used = true;
                addInit(s, std::move(e), ty, p);
            } else {
                expectSym("=");
                ExprP e = parseExpression();
                Symbol *s = declare(n, SK::Const, p);
                // The value is fixed here, and places that use the name receive it as a literal.
                s->value = constValue(e.get());
                s->type = e->type;
            }
            expectSym(";");
        }
    }

    // Follows the type: a record in parentheses goes by field name, a static array by position,
    // and anything else is an ordinary expression. The caller checks the result with
    // checkAssign(), as the nested calls below and addInit() do.
    ExprP parseTypedConst(const Type *ty) {
        if (ty->kind == TKind::Record && isSym("(")) {
            SrcPos p = t().pos;
            next();
            auto cons = std::make_unique<RecordCons>();
            while (!isSym(")")) {
                SrcPos fp = t().pos;
                QString fn = ident();
                int idx = ty->fieldIndex(fn);
                if (idx < 0)
                    error(QStringLiteral("Unknown identifier '%1'").arg(fn), fp);
                for (auto &f : cons->fields)
                    if (f.first == idx)
                        error(QStringLiteral("Duplicate identifier '%1'").arg(fn), fp);
                expectSym(":");
                const Type *ft = ty->fields[size_t(idx)].type;
                ExprP e = parseTypedConst(ft);
                checkAssign(ft, e, fp);
                cons->fields.push_back({idx, std::move(e)});
                // Fields may come in their own order and some may be missing; RecordCons gives
                // those their default value.
                if (!acceptSym(";"))
                    break;
            }
            expectSym(")");
            cons->type = ty;
            cons->pos = p;
            return cons;
        }
        if (ty->kind == TKind::Array && isSym("(")) {
            SrcPos p = t().pos;
            next();
            auto cons = std::make_unique<ArrayCons>();
            cons->elem = ty->elem;
            do {
                ExprP e = parseTypedConst(ty->elem);
                checkAssign(ty->elem, e, p);
                cons->items.push_back(std::move(e));
            } while (acceptSym(","));
            expectSym(")");
            // Each position needs a value: array[1..3] wants 3 - 1 + 1 = 3 elements.
            if (qint64(cons->items.size()) != ty->high - ty->low + 1)
                error(QStringLiteral("Number of elements differs from declaration"), p);
            // The type has to be set before the node is wrapped, because StaticFromDyn copies it
            // in its constructor.
            cons->type = ty;
            cons->pos = p;
            return std::make_unique<StaticFromDyn>(std::move(cons), ty->low);
        }
        return parseExpression();
    }

    // Gives the items of an array constructor the low bound of the declared static array. For
    // array[1..3] with (10, 20, 30), index 2 then finds 20.
    struct StaticFromDyn : Expr {
        ExprP a;
        qint64 low;
        StaticFromDyn(ExprP x, qint64 l) : a(std::move(x)), low(l) { type = a->type; }
        Value eval(Ctx &c) override {
            Value v = a->eval(c);
            return MakeArray(v.array()->items, low, false);
        }
    };

    void addInit(Symbol *s, ExprP e, const Type *ty, const SrcPos &p) {
        checkAssign(ty, e, p);
        auto as = std::make_unique<Assign>();
        as->pos = p;
        as->target = varNode(s->level, s->slot, false, ty, p);
        as->value = std::move(e);
        as->type = ty;
        // Assignments of globals go to P->initStmts. Those of a routine wait in pendingInits until
        // compileBody() puts them in front of its body.
        if (level() == 0)
            P->initStmts.push_back(std::move(as));
        else
            pendingInits.push_back(std::move(as));
    }
    std::vector<StmtP> pendingInits;

    void parseTypes() {
        while (isIdent()) {
            SrcPos p = t().pos;
            QString n = ident();
            expectSym("=");
            const Type *ty = parseType();
            // The first name given to a type sticks. "TId = Integer" leaves Integer its name and
            // makes TId the same Type, so the two can be mixed freely. The name is declared after
            // the type has been read, so a type cannot mention itself.
            if (ty->name.isEmpty())
                const_cast<Type *>(ty)->name = n;
            Symbol *s = declare(n, SK::Type, p);
            s->type = ty;
            expectSym(";");
        }
    }

    void parseVars() {
        while (isIdent()) {
            QStringList names;
            std::vector<SrcPos> poss;
            do {
                poss.push_back(t().pos);
                names << ident();
            } while (acceptSym(","));
            expectSym(":");
            const Type *ty = parseType();
            ExprP init;
            if (acceptSym("=")) {
                if (names.size() != 1)
                    error(QStringLiteral("Only one variable can be initialized"));
                init = parseTypedConst(ty);
            }
            for (int k = 0; k < names.size(); ++k) {
                Symbol *s = declareVar(names[k], ty, poss[size_t(k)], level() > 0);
                if (init) {
                    s->used = true;
                    // Moving init inside the loop is fine: an initialiser is allowed with a single
                    // name, so the loop makes one pass then.
                    addInit(s, std::move(init), ty, poss[size_t(k)]);
                }
            }
            expectSym(";");
        }
    }

    // Parameters "(const A, B: string; var C: integer)".
    void parseParams(Signature &sig) {
        if (!acceptSym("("))
            return;
        if (acceptSym(")"))
            return;
        do {
            ParamMode mode = ParamMode::Value;
            if (acceptKw("const"))
                mode = ParamMode::Const;
            else if (acceptKw("var"))
                mode = ParamMode::Var;
            else if (acceptKw("out"))
                mode = ParamMode::Out;
            QStringList names;
            do {
                names << ident();
            } while (acceptSym(","));
            // A parameter group must state its type.
            if (!isSym(":"))
                error(QStringLiteral("Untyped parameters are not supported"));
            next();
            const Type *ty = parseType();
            Param pm{QString(), ty, mode};
            if (isSym("=")) {
                SrcPos dp = t().pos;
                next();
                if (mode == ParamMode::Var || mode == ParamMode::Out)
                    error(QStringLiteral("Default values are only allowed for value and const "
                                         "parameters"),
                          dp);
                ExprP d = parseExpression();
                checkAssign(ty, d, dp);
                pm.defaultValue = constValue(d.get());
                // Converted once here, so that a call which omits the argument can insert the
                // value as it is.
                ty->coerce(pm.defaultValue);
                pm.hasDefault = true;
            } else if (!sig.params.empty() && sig.params.back().hasDefault) {
                // Once a parameter has a default, those after it need one too, because parseArgs()
                // can leave out arguments at the end of the list and nowhere else.
                error(QStringLiteral("Default value required for '%1'").arg(names.first()));
            }
            // The names of a group share type, mode and default: "A, B: Integer = 5" gives the
            // default to both.
            for (const QString &n : names) {
                pm.name = n;
                sig.params.push_back(pm);
            }
        } while (acceptSym(";"));
        expectSym(")");
    }

    Signature parseHeading(bool function, bool allowQualified) {
        Signature sig;
        sig.name = ident();
        // Dotted names are for the function and procedure declarations of the host; a routine of
        // the script is read with allowQualified false.
        while (allowQualified && acceptSym("."))
            sig.name += QLatin1Char('.') + ident();
        parseParams(sig);
        if (function) {
            expectSym(":");
            sig.result = parseType();
        }
        return sig;
    }

    // Strict equality, needed where no conversion can take place, as for var parameters. Simple
    // kinds compare by what they store; dynamic arrays, sets and procedural types by their parts.
    // Records, enumerations, static arrays and classes match when they are one and the same Type,
    // so two records with equal fields still differ.
    static bool sameType(const Type *a, const Type *b) {
        if (a == b)
            return true;
        if (!a || !b || a->kind != b->kind)
            return false;
        switch (a->kind) {
        case TKind::Integer:
            return a->bits == b->bits && a->isSigned == b->isSigned;
        case TKind::Float:
            return a->single == b->single;
        case TKind::Currency:
        case TKind::Boolean:
        case TKind::Char:
        case TKind::String:
        case TKind::Variant:
        case TKind::ArrayOfConst:
            return true;
        case TKind::DynArray:
        case TKind::Set:
            return sameType(a->elem, b->elem);
        case TKind::Proc:
            return sameSignature(*a->procSig, *b->procSig);
        default:
            return false;
        }
    }

    static bool sameSignature(const Signature &a, const Signature &b) {
        if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr))
            return false;
        if (a.result && !sameType(a.result, b.result))
            return false;
        // Var and out parameters form one group, value and const parameters the other, because the
        // two groups are passed differently. Parameter names and default values do not count.
        for (size_t i = 0; i < a.params.size(); ++i) {
            const bool ra =
                a.params[i].mode == ParamMode::Var || a.params[i].mode == ParamMode::Out;
            const bool rb =
                b.params[i].mode == ParamMode::Var || b.params[i].mode == ParamMode::Out;
            if (ra != rb || !sameType(a.params[i].type, b.params[i].type))
                return false;
        }
        return true;
    }

    void parseRoutine() {
        bool function = isKw("function");
        SrcPos p = t().pos;
        next();
        SrcPos np = t().pos;
        if (t().type == Tok::Ident && aheadSym(1, "."))
            error(noClassesMessage());
        Signature sig = parseHeading(function, false);
        expectSym(";");
        // Directives.
        bool forward = false;
        // The calling conventions are accepted without effect. Words such as "begin" and "var" are
        // Ident tokens as well, and the first one that is no directive ends the loop.
        while (t().type == Tok::Ident) {
            QString d = t().lower;
            if (d == QLatin1String("forward"))
                forward = true;
            else if (d == QLatin1String("overload"))
                error(QStringLiteral("Overloaded routines are not supported: give '%1' "
                                     "another name")
                          .arg(sig.name));
            else if (d != QLatin1String("register") && d != QLatin1String("stdcall") &&
                     d != QLatin1String("cdecl") && d != QLatin1String("pascal"))
                break;
            next();
            expectSym(";");
        }
        UserRoutine *r = nullptr;
        // Looks in the current scope alone, so a nested routine may reuse the name of an outer
        // one. A routine found here without a body was announced with "forward".
        Symbol *existing = scope->syms.value(sig.name.toLower());
        if (existing && existing->kind == SK::Routine && !existing->routine->defined && !forward) {
            r = existing->routine;
            // The body of a forward routine may leave out its parameters, and then the first
            // heading counts, result type included. If they are repeated, their number and the
            // presence of a result are compared.
            if (sig.params.empty() && !r->sig.params.empty())
                sig = r->sig;
            else if (sig.params.size() != r->sig.params.size() ||
                     (sig.result == nullptr) != (r->sig.result == nullptr))
                error(QStringLiteral("Declaration of '%1' differs from previous declaration")
                          .arg(sig.name),
                      np);
            // Assigned in place, because procedural types made by routineRef() point to this
            // signature.
            r->sig = sig;
        } else {
            P->routines.push_back(std::make_unique<UserRoutine>());
            r = P->routines.back().get();
            r->name = sig.name;
            r->sig = sig;
            // One deeper than the place of declaration: 1 for a routine of the program, 2 for a
            // routine inside that one.
            r->level = level() + 1;
            r->pos = np;
            if (existing && existing->kind == SK::Routine && scope->parent)
                error(QStringLiteral("Overloaded routines are not supported: '%1' is declared "
                                     "twice")
                          .arg(sig.name),
                      np);
            // Declared before the body is compiled, so the routine can call itself.
            Symbol *s = declare(sig.name, SK::Routine, np);
            s->routine = r;
            s->type = sig.result;
        }
        if (forward)
            return;
        compileBody(r, p);
        expectSym(";");
    }

    // Compiles the parameters, declarations and body of r into a fresh frame. It runs inside
    // itself when parseDeclarations() meets a nested routine, which is why the outer routine's
    // slot list, open "with" targets and waiting initialisers are set aside first and put back at
    // the end.
    void compileBody(UserRoutine *r, const SrcPos &) {
        UserRoutine *savedCur = cur;
        auto *savedSlots = slotTypes;
        auto savedWiths = std::move(withs);
        withs.clear();
        auto savedInits = std::move(pendingInits);
        pendingInits.clear();
        std::vector<const Type *> types;
        cur = r;
        slotTypes = &types;
        r->frameSize = 0;
        pushScope(r, r->level);
        routineStack.push_back(r);
        // Result has to take slot 0, because Exit(Value) and an assignment to the function's name
        // address slot 0 directly. Parameters follow, then the locals.
        if (r->sig.result) {
            Symbol *res = declareVar(QStringLiteral("Result"), r->sig.result, r->pos, false);
            res->isResult = true;
            res->used = true;
        }
        r->paramSlots.clear();
        for (const Param &pm : r->sig.params) {
            Symbol *s = declare(pm.name, SK::Var, r->pos);
            s->type = pm.type;
            s->level = level();
            s->slot = newSlot(pm.type);
            s->byRef = pm.mode == ParamMode::Var || pm.mode == ParamMode::Out;
            s->constParam = pm.mode == ParamMode::Const;
            s->used = true;
            // With two parameters this becomes {1, 2} in a function, where Result holds slot 0,
            // and {0, 1} in a procedure.
            r->paramSlots.push_back(s->slot);
        }
        parseDeclarations();
        auto block = std::make_unique<Block>();
        // Start values of locals are assigned before the first statement, so they apply anew on
        // each call.
        for (auto &s : pendingInits)
            block->list.push_back(std::move(s));
        pendingInits.clear();
        const size_t firstGoto = gotos.size();
        block->list.push_back(parseCompound());
        checkGotos(firstGoto);
        r->body = std::move(block);
        r->defined = true;
        // Hints and warnings.
        for (auto it = scope->syms.begin(); it != scope->syms.end(); ++it) {
            Symbol *s = *it;
            if (s->kind == SK::Var && s->isLocal && !s->used)
                warn(Message::Kind::Hint, QStringLiteral("Variable '%1' never used").arg(s->name),
                     s->pos);
        }
        // The flag is set by a mention of Result, an assignment to the function's name or
        // Exit(Value). Whether each path through the body gets there is not examined.
        if (r->sig.result && !r->resultAssigned)
            warn(Message::Kind::Warning,
                 QStringLiteral("Return value of function '%1' might be undefined").arg(r->name),
                 r->pos);
        // Built after the body, because "with" targets and exception variables add slots while it
        // is parsed.
        r->init.clear();
        for (const Type *ty : types)
            r->init.push_back(ty ? ty->defaultValue() : Value());
        routineStack.pop_back();
        popScope();
        cur = savedCur;
        // slotTypes has pointed to a vector local to this call, so it must be put back before the
        // return.
        slotTypes = savedSlots;
        withs = std::move(savedWiths);
        pendingInits = std::move(savedInits);
    }

    // ---- type checks

    bool assignable(const Type *dst, const Type *src) const {
        // The order of the tests matters: identical types pass first, then null and void are
        // refused, so the code below can read both types.
        if (dst == src || sameType(dst, src))
            return true;
        if (!dst || !src || src->kind == TKind::Void)
            return false;
        // A Variant takes a dynamic array but not a record or a static array.
        if (dst->kind == TKind::Variant)
            return src->kind != TKind::Record && src->kind != TKind::Array &&
                   src->kind != TKind::Void;
        // Whether the content of the Variant fits the target shows when the program runs, on
        // conversion.
        if (src->kind == TKind::Variant)
            return dst->isNumeric() || dst->isText() || dst->kind == TKind::Boolean ||
                   dst->kind == TKind::Enum;
        switch (dst->kind) {
        case TKind::Integer:
            // Integer widths are not compared here: an Int64 may go to a Byte, and coerce adapts
            // the value at run time. A floating point value is refused.
            return src->kind == TKind::Integer;
        case TKind::Float:
            return src->isNumeric();
        case TKind::Currency:
            return src->isNumeric();
        case TKind::String:
            return src->isText();
        case TKind::Char:
            return src->kind == TKind::Char;
        case TKind::Boolean:
            return src->kind == TKind::Boolean;
        case TKind::Enum:
            return src == dst;
        case TKind::Set:
            // "[]" has no element type and fits a set of whatever kind.
            return src->kind == TKind::Set &&
                   (!src->elem || !dst->elem || src->elem->kind == dst->elem->kind);
        case TKind::Class:
            // An object may go to a variable of its own class or an ancestor; the other direction
            // needs "as" or a cast.
            return src->kind == TKind::Nil ||
                   (src->kind == TKind::Class && src->cls->inheritsFrom(dst->cls));
        case TKind::Proc:
            return src->kind == TKind::Nil ||
                   (src->kind == TKind::Proc && sameSignature(*dst->procSig, *src->procSig));
        case TKind::DynArray:
            return (src->kind == TKind::DynArray || src->kind == TKind::ArrayOfConst) &&
                   sameType(src->elem, dst->elem);
        default:
            return false;
        }
    }

    // Adapts constructors "[...]" to the target and checks the types.
    void checkAssign(const Type *dst, ExprP &e, const SrcPos &p, bool param = false) {
        // A bare routine name was parsed as a call, when the target was not known yet. For a
        // procedural target the call is replaced by a reference to the routine.
        if (auto *uc = dynamic_cast<UserCall *>(e.get());
            uc && uc->bare && dst->kind == TKind::Proc)
            e = routineRef(uc->r, e->pos);
        // "[...]" is parsed as a set first. For an array target its items are moved into an array
        // constructor. An array of const has no element type, so items of mixed types are accepted
        // there.
        if (auto *sc = dynamic_cast<SetCons *>(e.get());
            sc && (dst->kind == TKind::ArrayOfConst || dst->kind == TKind::DynArray)) {
            auto ac = std::make_unique<ArrayCons>();
            ac->pos = sc->pos;
            ac->elem = dst->kind == TKind::DynArray ? dst->elem : nullptr;
            for (auto &it : sc->items) {
                if (it.second)
                    error(QStringLiteral("Ranges are not allowed in an array constructor"),
                          sc->pos);
                if (ac->elem && !assignable(ac->elem, it.first->type))
                    error(incompatible(ac->elem, it.first->type), it.first->pos);
                if (!ac->elem &&
                    (it.first->type->kind == TKind::Record ||
                     it.first->type->kind == TKind::Array || it.first->type->kind == TKind::Void))
                    error(QStringLiteral("Invalid element in an array of const"), it.first->pos);
                ac->items.push_back(std::move(it.first));
            }
            ac->type = dst;
            e = std::move(ac);
            return;
        }
        // This holds for arguments alone: a static array may be passed to an open array parameter,
        // while assigning it to a dynamic array variable is still refused below.
        if (param && dst->kind == TKind::DynArray && e->type->kind == TKind::Array &&
            sameType(dst->elem, e->type->elem)) {
            auto w = std::make_unique<ToOpenArray>(std::move(e));
            w->type = dst;
            e = std::move(w);
            return;
        }
        if (dst->kind == TKind::ArrayOfConst && e->type->kind == TKind::DynArray &&
            e->type->elem->kind == TKind::Variant)
            return;
        // A string constant of exactly one character can stand for a Char; an empty or longer one
        // falls through to the error.
        if (dst->kind == TKind::Char && e->type->kind == TKind::String && e->isConst()) {
            Value v = constValue(e.get());
            if (v.asStr().size() == 1)
                return;
        }
        if (!assignable(dst, e->type))
            error(incompatible(dst, e->type), p);
    }

    QString incompatible(const Type *a, const Type *b) const {
        return QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(a), typeName(b));
    }

    // ---- statements

    StmtP parseCompound() {
        SrcPos p = t().pos;
        expectKw("begin");
        auto b = parseStatementList();
        expectKw("end");
        b->pos = p;
        return b;
    }

    // Reads statements up to a closing word and leaves that word for the caller, which knows
    // whether "end", "until", "except" or "finally" is due.
    std::unique_ptr<Block> parseStatementList() {
        std::vector<StmtP> list;
        std::vector<std::pair<int, size_t>> labelled;
        contexts.push_back(nextContext++);
        for (;;) {
            // Set again for each statement, because parseStatement() clears it on entry.
            listItem = true;
            StmtP st = parseStatement();
            // Pairs the label with the index its statement is about to get in the list, so the
            // block knows where a goto continues.
            if (auto *ls = dynamic_cast<LabeledStmt *>(st.get()))
                labelled.push_back({ls->label, list.size()});
            list.push_back(std::move(st));
            // After the last ";" the loop runs once more and adds an EmptyStmt, so "begin A; end"
            // holds two statements.
            if (acceptSym(";"))
                continue;
            if (isKw("end") || isKw("until") || isKw("except") || isKw("finally"))
                break;
            if (t().type == Tok::Eof)
                error(QStringLiteral("'END' expected but end of file found"));
            error(QStringLiteral("';' expected but %1 found").arg(shown()));
        }
        contexts.pop_back();
        std::unique_ptr<Block> b;
        // A list without labels stays a plain Block.
        if (labelled.empty()) {
            b = std::make_unique<Block>();
        } else {
            auto lb = std::make_unique<LabelBlock>();
            lb->labels = std::move(labelled);
            b = std::move(lb);
        }
        b->list = std::move(list);
        return b;
    }

    bool atStatementEnd() const {
        // "else" counts as an end so that the branch in "if A then else B" can be empty.
        return isSym(";") || isKw("end") || isKw("until") || isKw("else") || isKw("except") ||
               isKw("finally") || t().type == Tok::Eof;
    }

    ExprP parseBoolean() {
        SrcPos p = t().pos;
        ExprP e = parseExpression();
        // A Variant is accepted as a condition; its content is looked at when the program runs.
        if (e->type->kind != TKind::Boolean && e->type->kind != TKind::Variant)
            error(QStringLiteral("Type of expression must be BOOLEAN"), p);
        return e;
    }

    StmtP parseStatement() {
        Nest guard(*this);
        // Cleared at once, so the statements nested in this one are not taken for items of the
        // list.
        const bool item = std::exchange(listItem, false);
        SrcPos p = t().pos;
        if (Symbol *ls = labelAt()) {
            LabelInfo &l = labels[size_t(ls->slot)];
            if (l.routine != cur)
                error(QStringLiteral("Label '%1' belongs to another routine").arg(l.name), p);
            if (l.defined)
                error(QStringLiteral("Label '%1' is already set").arg(l.name), p);
            // Skips the label and its ":".
            next();
            next();
            const int own = nextContext++;
            l.defined = true;
            // A label on a list item can be reached from the whole list. One in another place, as
            // in "if A then L: B", can be reached from inside B alone, so it gets the context
            // opened for its own body.
            l.context = item ? contexts.back() : own;
            auto s = std::make_unique<LabeledStmt>();
            s->pos = p;
            s->label = ls->slot;
            contexts.push_back(own);
            s->body = parseStatement();
            contexts.pop_back();
            return s;
        }
        if (acceptKw("goto")) {
            Symbol *ls = labelOf(t().pos);
            // The label must be declared by now but may be set further down, so the jump itself is
            // checked at the end of the routine.
            gotos.push_back({ls->slot, p, contexts});
            auto s = std::make_unique<GotoStmt>(ls->slot);
            s->pos = p;
            return s;
        }
        if (atStatementEnd()) {
            auto e = std::make_unique<EmptyStmt>();
            e->pos = p;
            return e;
        }
        if (isKw("begin"))
            return parseCompound();
        if (acceptKw("if")) {
            auto s = std::make_unique<IfStmt>();
            s->pos = p;
            s->cond = parseBoolean();
            expectKw("then");
            s->then = parseStatement();
            // The inner parseStatement() has already taken an "else" that follows it, so "else"
            // belongs to the nearest "if".
            if (acceptKw("else"))
                s->els = parseStatement();
            return s;
        }
        if (acceptKw("while")) {
            auto s = std::make_unique<WhileStmt>();
            s->pos = p;
            s->cond = parseBoolean();
            expectKw("do");
            ++loops;
            s->body = parseStatement();
            --loops;
            return s;
        }
        if (acceptKw("repeat")) {
            auto s = std::make_unique<RepeatStmt>();
            s->pos = p;
            ++loops;
            s->body = parseStatementList();
            --loops;
            expectKw("until");
            s->pos = t().pos;
            s->cond = parseBoolean();
            return s;
        }
        if (acceptKw("for"))
            return parseFor(p);
        if (acceptKw("case"))
            return parseCase(p);
        if (acceptKw("with"))
            return parseWith(p);
        if (acceptKw("try"))
            return parseTry(p);
        if (acceptKw("raise")) {
            auto s = std::make_unique<RaiseStmt>();
            s->pos = p;
            // A bare "raise" leaves the object null.
            if (!atStatementEnd()) {
                SrcPos ep = t().pos;
                s->object = parseExpression();
                if (s->object->type->kind != TKind::Class ||
                    !s->object->type->cls->inheritsFrom(E.exception))
                    error(QStringLiteral("Exception object expected"), ep);
            }
            return s;
        }
        // A member of an open "with" target hides an intrinsic of the same name, and so does a
        // name the script declares, because lookup() finds that first.
        if (t().type == Tok::Ident && !withMember(t().lower)) {
            Symbol *s = lookup(t().lower);
            if (s && s->kind == SK::Intrinsic) {
                switch (s->intrinsic) {
                case In::Inc:
                case In::Dec:
                case In::SetLength:
                case In::Include:
                case In::Exclude:
                case In::Exit:
                case In::Break:
                case In::Continue:
                    return parseIntrinsicStatement(s->intrinsic, p);
                default:
                    break;
                }
            }
            // Assignment to the function's name sets its result.
            if (s && s->kind == SK::Routine && aheadSym(1, ":=")) {
                // Must come before parseDesignator(), which would read the name as a call. The
                // search covers enclosing functions as well, so a nested routine can set the
                // result of the outer one: varNode() then addresses slot 0 at the level of that
                // function.
                for (auto it = routineStack.rbegin(); it != routineStack.rend(); ++it) {
                    if (*it == s->routine && s->routine->sig.result) {
                        next();
                        next();
                        auto a = std::make_unique<Assign>();
                        a->pos = p;
                        a->type = s->routine->sig.result;
                        a->target = varNode(s->routine->level, 0, false, a->type, p);
                        a->value = parseExpression();
                        checkAssign(a->type, a->value, p);
                        s->routine->resultAssigned = true;
                        return a;
                    }
                }
            }
        }
        // "(Obj as TClass).Method" begins with a parenthesis.
        ExprP d = isSym("(") ? parseFactor() : parseDesignator();
        if (isSym(":=")) {
            SrcPos ap = t().pos;
            next();
            ExprP v = parseExpression();
            return makeAssign(std::move(d), std::move(v), p, ap);
        }
        // A procedural variable without parameters is called by its name alone, as in "Callback;".
        // With parentheses parsePostfix() has made the call already.
        if (!d->isCall() && d->type->kind == TKind::Proc && d->type->procSig->params.empty() &&
            !dynamic_cast<RoutineRef *>(d.get()))
            d = procCall(std::move(d), p);
        if (!d->isCall())
            error(QStringLiteral("Statement expected but expression found"), p);
        auto s = std::make_unique<ExprStmt>();
        s->pos = p;
        s->e = std::move(d);
        return s;
    }

    // The node of the left side decides the kind of assignment: a Variant's member, a property, a
    // character of a string, and last the plain variable, field or item.
    StmtP makeAssign(ExprP target, ExprP value, const SrcPos &p, const SrcPos &ap) {
        if (dynamic_cast<LateBound *>(target.get())) {
            auto s = std::make_unique<LateBoundSet>();
            s->pos = p;
            s->target = std::move(target);
            s->value = std::move(value);
            return s;
        }
        if (auto *hc = dynamic_cast<HostCall *>(target.get()); hc && hc->member) {
            if (!hc->member->setter)
                error(QStringLiteral("Property '%1' is read-only").arg(hc->member->sig.name), ap);
            checkAssign(hc->member->sig.result, value, value->pos);
            auto s = std::make_unique<PropSet>();
            s->pos = p;
            s->setter = &hc->member->setter;
            s->type = hc->member->sig.result;
            // getter points to the node that holder takes over; moving the unique_ptr leaves the
            // node where it is.
            s->getter = hc;
            s->holder = std::move(target);
            s->value = std::move(value);
            return s;
        }
        // "S[I] := C" has no variable for the character, so the index node is taken apart and the
        // string itself is passed on together with the index.
        if (auto *si = dynamic_cast<StrIndexExpr *>(target.get())) {
            if (!si->base->isLValue())
                error(QStringLiteral("Left side cannot be assigned to"), p);
            checkAssign(E.tChar, value, value->pos);
            auto s = std::make_unique<StrCharAssign>();
            s->pos = p;
            s->target = std::move(si->base);
            s->index = std::move(si->index);
            s->value = std::move(value);
            return s;
        }
        if (!target->isLValue() || readOnlyTarget(target.get()))
            error(QStringLiteral("Left side cannot be assigned to"), p);
        checkAssign(target->type, value, value->pos);
        auto s = std::make_unique<Assign>();
        s->pos = p;
        s->type = target->type;
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }

    // Const parameters (and what lies inside them) cannot be assigned.
    static bool readOnlyTarget(const Expr *e) {
        // Walks from the outside to the variable at the root: for "P.Items[2].X" the answer is
        // whether P is a const parameter. A path that ends at some other node counts as writable
        // here.
        while (e) {
            if (auto *v = dynamic_cast<const VarExpr *>(e))
                return v->constParam;
            if (auto *f = dynamic_cast<const FieldExpr *>(e))
                e = f->base.get();
            else if (auto *i = dynamic_cast<const IndexExpr *>(e))
                e = i->base.get();
            else
                break;
        }
        return false;
    }

    ExprP parseLValue(const char *what) {
        SrcPos p = t().pos;
        ExprP e = parseDesignator();
        if (!e->isLValue() || readOnlyTarget(e.get()))
            error(QStringLiteral("Variable required%1").arg(QLatin1String(what)), p);
        return e;
    }

    StmtP parseIntrinsicStatement(In which, const SrcPos &p) {
        next();
        switch (which) {
        case In::Break:
        case In::Continue:
            // loops counts the loops parsed around this point, so a Break in a plain block outside
            // them is refused at compile time.
            if (loops == 0)
                error(QStringLiteral("BREAK or CONTINUE outside of loop"), p);
            {
                auto s =
                    std::make_unique<FlowStmt>(which == In::Break ? Flow::Break : Flow::Continue);
                s->pos = p;
                return s;
            }
        case In::Exit: {
            if (acceptSym("(")) {
                if (!cur->sig.result)
                    error(QStringLiteral("Procedure cannot return a value"), p);
                auto s = std::make_unique<ExitValueStmt>();
                s->pos = p;
                s->type = cur->sig.result;
                // Slot 0 holds the result of a function, as laid out in compileBody().
                s->target = varNode(cur->level, 0, false, s->type, p);
                s->value = parseExpression();
                checkAssign(s->type, s->value, p);
                cur->resultAssigned = true;
                expectSym(")");
                return s;
            }
            auto s = std::make_unique<FlowStmt>(Flow::Exit);
            s->pos = p;
            return s;
        }
        case In::Inc:
        case In::Dec: {
            expectSym("(");
            auto s = std::make_unique<IncDecStmt>();
            s->pos = p;
            s->dec = which == In::Dec;
            s->target = parseLValue("");
            // Boolean is an ordinal type but cannot be counted up or down here.
            if (!s->target->type->isOrdinal() || s->target->type->kind == TKind::Boolean)
                error(QStringLiteral("Ordinal type required"), p);
            s->type = s->target->type;
            if (acceptSym(",")) {
                s->delta = parseExpression();
                if (s->delta->type->kind != TKind::Integer)
                    error(incompatible(E.tInteger, s->delta->type), s->delta->pos);
            }
            expectSym(")");
            return s;
        }
        case In::SetLength: {
            expectSym("(");
            auto s = std::make_unique<SetLengthStmt>();
            s->pos = p;
            s->target = parseLValue("");
            s->type = s->target->type;
            if (s->type->kind != TKind::String && s->type->kind != TKind::DynArray)
                error(QStringLiteral("SetLength needs a string or a dynamic array"), p);
            expectSym(",");
            do {
                ExprP len = parseExpression();
                if (len->type->kind != TKind::Integer)
                    error(incompatible(E.tInteger, len->type), len->pos);
                s->lengths.push_back(std::move(len));
            } while (acceptSym(","));
            const Type *dim = s->type;
            // Each further length needs one more level of dynamic array. For an "array of array of
            // Integer", SetLength(A, 2, 3) passes, while a third length meets Integer and fails. A
            // string accepts a single length.
            for (size_t k = 1; k < s->lengths.size(); ++k) {
                dim = dim->kind == TKind::DynArray ? dim->elem : nullptr;
                if (!dim || dim->kind != TKind::DynArray)
                    error(QStringLiteral("Too many dimensions for SetLength"), s->lengths[k]->pos);
            }
            expectSym(")");
            return s;
        }
        default: { // Include, Exclude
            expectSym("(");
            auto s = std::make_unique<IncludeStmt>();
            s->pos = p;
            s->exclude = which == In::Exclude;
            s->target = parseLValue("");
            if (s->target->type->kind != TKind::Set)
                error(QStringLiteral("Set type required"), p);
            expectSym(",");
            s->item = parseExpression();
            if (!s->item->type->isOrdinal())
                error(QStringLiteral("Ordinal type required"), s->item->pos);
            expectSym(")");
            return s;
        }
        }
    }

    StmtP parseFor(const SrcPos &p) {
        auto s = std::make_unique<ForStmt>();
        s->pos = p;
        SrcPos vp = t().pos;
        s->var = parseDesignator();
        // A field, an array item or a property gives another kind of node and is refused, as is a
        // const parameter.
        if (!dynamic_cast<VarExpr *>(s->var.get()) || readOnlyTarget(s->var.get()))
            error(QStringLiteral("Simple variable required as the loop control variable"), vp);
        const Type *vt = s->var->type;
        if (!vt->isOrdinal())
            error(QStringLiteral("Ordinal type required"), vp);
        // The Value kind in which the counter is stored; enumerations count as Int.
        s->kind = vt->kind == TKind::Char      ? VKind::Char
                  : vt->kind == TKind::Boolean ? VKind::Bool
                                               : VKind::Int;
        expectSym(":=");
        s->from = parseExpression();
        checkAssign(vt, s->from, s->from->pos);
        if (acceptKw("downto"))
            s->down = true;
        else
            expectKw("to");
        s->to = parseExpression();
        checkAssign(vt, s->to, s->to->pos);
        expectKw("do");
        ++loops;
        s->body = parseStatement();
        --loops;
        return s;
    }

    StmtP parseCase(const SrcPos &p) {
        auto s = std::make_unique<CaseStmt>();
        s->pos = p;
        SrcPos sp = t().pos;
        s->selector = parseExpression();
        const Type *st = s->selector->type;
        // Text labels need exact comparison instead of ranges, so strings go their own way with
        // the selector already parsed.
        if (st->kind == TKind::String)
            return parseStringCase(p, std::move(s->selector));
        if (!st->isOrdinal() && st->kind != TKind::Variant)
            error(QStringLiteral("Ordinal type required"), sp);
        expectKw("of");
        while (!isKw("else") && !isKw("end")) {
            CaseStmt::Branch b;
            do {
                SrcPos lp = t().pos;
                ExprP lo = parseExpression();
                if (!assignable(st, lo->type) && !(st->kind == TKind::Char && lo->isConst()))
                    error(incompatible(st, lo->type), lp);
                // A single label is the range a..a. toOrdinal() lets a constant string of one
                // character serve as a Char label.
                qint64 a = constInt(lp, toOrdinal(constValue(lo.get())));
                qint64 z = a;
                if (acceptSym(".."))
                    z = constInt(lp, toOrdinal(constValue(parseExpression().get())));
                // Ranges include both ends and overlap unless one stops before the other starts:
                // 5..8 against 1..5 meets at 5 and is refused. The current branch is not in
                // s->branches yet, so its own ranges are tested separately.
                for (auto &ob : s->branches)
                    for (auto &r : ob.ranges)
                        if (!(z < r.first || a > r.second))
                            error(QStringLiteral("Duplicate case label"), lp);
                for (auto &r : b.ranges)
                    if (!(z < r.first || a > r.second))
                        error(QStringLiteral("Duplicate case label"), lp);
                b.ranges.push_back({a, z});
            } while (acceptSym(","));
            expectSym(":");
            b.body = parseStatement();
            s->branches.push_back(std::move(b));
            if (!acceptSym(";"))
                break;
        }
        if (acceptKw("else")) {
            s->els = parseStatementList();
        }
        expectKw("end");
        return s;
    }

    StmtP parseStringCase(const SrcPos &p, ExprP selector) {
        auto s = std::make_unique<StrCaseStmt>();
        s->pos = p;
        s->selector = std::move(selector);
        expectKw("of");
        QSet<QString> seen;
        while (!isKw("else") && !isKw("end")) {
            StrCaseStmt::Branch b;
            do {
                SrcPos lp = t().pos;
                ExprP l = parseExpression();
                if (!l->type->isText())
                    error(incompatible(E.tString, l->type), lp);
                // Labels are compared as text, so a Char constant and a string with the same
                // character are duplicates, while 'A' and 'a' are different labels.
                const QString text = constValue(l.get()).toString();
                if (seen.contains(text))
                    error(QStringLiteral("Duplicate case label"), lp);
                seen.insert(text);
                b.labels << text;
            } while (acceptSym(","));
            expectSym(":");
            b.body = parseStatement();
            s->branches.push_back(std::move(b));
            if (!acceptSym(";"))
                break;
        }
        if (acceptKw("else"))
            s->els = parseStatementList();
        expectKw("end");
        return s;
    }

    static Value toOrdinal(const Value &v) {
        if (v.kind() == VKind::Str && v.asStr().size() == 1)
            return Value::Char(v.asStr()[0]);
        return v;
    }

    // Each target gets a hidden slot, so its expression is evaluated once and not at each use of a
    // member. The target is open as soon as it has been read, so in "with A, B do" the name B may
    // be a member of A.
    StmtP parseWith(const SrcPos &p) {
        size_t count = withs.size();
        std::vector<std::unique_ptr<WithStmt>> chain;
        do {
            SrcPos ep = t().pos;
            ExprP target = parseDesignator();
            const Type *ty = target->type;
            if (ty->kind != TKind::Record && ty->kind != TKind::Class)
                error(QStringLiteral("Record or object type required"), ep);
            auto w = std::make_unique<WithStmt>();
            w->pos = p;
            // A record in a variable is held by reference, so that changes reach it. An object, or
            // a record that is just a computed value, is held as a value.
            w->byRef = ty->kind == TKind::Record && target->isLValue();
            int slot = newSlot(nullptr);
            w->slot = varNode(level(), slot, false, ty, ep);
            w->target = std::move(target);
            withs.push_back({ty, level(), slot, w->byRef});
            chain.push_back(std::move(w));
        } while (acceptSym(","));
        expectKw("do");
        StmtP body = parseStatement();
        // Nests the targets from the last to the first: the last one holds the body, and the first
        // becomes the outer statement that is returned.
        for (size_t k = chain.size(); k-- > 0;) {
            chain[k]->body = std::move(body);
            body = std::move(chain[k]);
        }
        // Closes the targets opened here and leaves those of an enclosing "with" in place.
        withs.resize(count);
        return body;
    }

    StmtP parseTry(const SrcPos &p) {
        auto body = parseStatementList();
        // A "try" has either "finally" or "except", not both; combining them takes two nested
        // statements.
        if (acceptKw("finally")) {
            auto s = std::make_unique<TryFinally>();
            s->pos = p;
            s->body = std::move(body);
            s->fin = parseStatementList();
            expectKw("end");
            return s;
        }
        expectKw("except");
        auto s = std::make_unique<TryExcept>();
        s->pos = p;
        s->body = std::move(body);
        if (isKw("on")) {
            while (acceptKw("on")) {
                TryExcept::Handler h;
                SrcPos hp = t().pos;
                QString first = ident();
                QString varName;
                QString clsName = first;
                // In "on E: EMyError do" the first name is the variable and the class follows; in
                // "on EMyError do" the first name is the class.
                if (acceptSym(":")) {
                    varName = first;
                    hp = t().pos;
                    clsName = ident();
                }
                Symbol *cs = lookup(clsName.toLower());
                if (!cs || cs->kind != SK::Type || cs->type->kind != TKind::Class ||
                    !cs->type->cls->inheritsFrom(E.exception))
                    error(QStringLiteral("Exception class expected"), hp);
                h.cls = cs->type->cls;
                expectKw("do");
                // The variable is visible in its handler alone, so several handlers can use the
                // same name. The scope keeps the level of the routine, which makes the variable an
                // ordinary slot of that frame.
                pushScope(cur, level());
                if (!varName.isEmpty()) {
                    Symbol *v = declare(varName, SK::Var, hp);
                    v->type = cs->type;
                    v->level = level();
                    v->slot = newSlot(cs->type);
                    v->used = true;
                    h.var = varNode(v->level, v->slot, false, cs->type, hp);
                }
                h.body = parseStatement();
                popScope();
                s->handlers.push_back(std::move(h));
                if (!acceptSym(";"))
                    break;
            }
            if (acceptKw("else"))
                s->els = parseStatementList();
        } else {
            // An "except" without "on" is stored as the else part of a statement that has no
            // handlers.
            s->els = parseStatementList();
        }
        expectKw("end");
        return s;
    }

    // ---- expressions

    static bool isRel(const Token &k) {
        if (k.type == Tok::Sym)
            return k.text == QLatin1String("=") || k.text == QLatin1String("<>") ||
                   k.text == QLatin1String("<") || k.text == QLatin1String(">") ||
                   k.text == QLatin1String("<=") || k.text == QLatin1String(">=");
        return k.type == Tok::Ident && k.lower == QLatin1String("in");
    }

    static Op relOp(const Token &k) {
        // Called for tokens that isRel() has accepted, so an identifier must be "in", and the
        // symbol left over at the end is ">=".
        if (k.type == Tok::Ident)
            return Op::In;
        if (k.text == QLatin1String("="))
            return Op::Eq;
        if (k.text == QLatin1String("<>"))
            return Op::Ne;
        if (k.text == QLatin1String("<"))
            return Op::Lt;
        if (k.text == QLatin1String(">"))
            return Op::Gt;
        if (k.text == QLatin1String("<="))
            return Op::Le;
        return Op::Ge;
    }

    ExprP fold(ExprP e) {
        // A constant subtree is evaluated once and replaced by its value, so 2 * 3 becomes the
        // literal 6. Set constructors stay as they are, because checkAssign() may still have to
        // turn them into arrays.
        if (e->isConst() && !dynamic_cast<Literal *>(e.get()) &&
            !dynamic_cast<SetCons *>(e.get())) {
            auto l = std::make_unique<Literal>(constValue(e.get()));
            l->pos = e->pos;
            l->type = e->type;
            return l;
        }
        return e;
    }

    int nesting = 0;
    struct Nest {
        Compiler &c;
        explicit Nest(Compiler &cc) : c(cc) {
            // Statements, expressions and the prefix operators share this count. The parser calls
            // itself for each level, so the limit keeps deeply nested source from using up the
            // stack.
            if (++c.nesting > 400)
                c.error(QStringLiteral("Program nested too deeply"));
        }
        ~Nest() { --c.nesting; }
    };

    ExprP routineRef(UserRoutine *r, const SrcPos &p) {
        // The reference carries the routine alone and no frame, so a nested routine, which could
        // need the variables of its enclosing one, is refused.
        if (r->level != 1)
            error(QStringLiteral("A local routine cannot be used as a procedural value"), p);
        auto e = std::make_unique<RoutineRef>(r);
        Type *pt = newType(TKind::Proc);
        // Points into the routine, which the Program owns and whose address does not change.
        pt->procSig = &r->sig;
        e->type = pt;
        e->pos = p;
        return e;
    }

    // "is" and "as": the object on the left, a class name on the right.
    ExprP classTest(ExprP a, bool cast) {
        SrcPos p = t().pos;
        next();
        // nil is accepted on the left, as it has no class of its own but is a possible value of an
        // object.
        if (a->type->kind != TKind::Class && a->type->kind != TKind::Nil)
            error(QStringLiteral("Object expected"), p);
        SrcPos np = t().pos;
        QString n = ident();
        Symbol *s = lookup(n.toLower());
        if (!s || s->kind != SK::Type || s->type->kind != TKind::Class)
            error(QStringLiteral("Class type expected"), np);
        auto e = std::make_unique<ClassTest>(std::move(a), s->type->cls, cast);
        e->type = cast ? s->type : E.tBoolean;
        e->pos = p;
        return e;
    }

    ExprP parseExpression() {
        Nest guard(*this);
        // Comparisons bind weakest, and "and" and "or" bind stronger. "A > 0 and B > 0" therefore
        // groups as "A > (0 and B) > 0", and the usual meaning needs parentheses.
        ExprP a = parseSimple();
        while (isRel(t()) || isKw("is")) {
            if (isKw("is")) {
                a = classTest(std::move(a), false);
                continue;
            }
            Token opTok = t();
            next();
            ExprP b = parseSimple();
            a = makeBinary(relOp(opTok), std::move(a), std::move(b), opTok.pos);
        }
        return a;
    }

    ExprP parseSimple() {
        ExprP a = parseTerm();
        for (;;) {
            Op op;
            if (isSym("+"))
                op = Op::Add;
            else if (isSym("-"))
                op = Op::Sub;
            else if (isKw("or"))
                op = Op::Or;
            else if (isKw("xor"))
                op = Op::Xor;
            else
                return a;
            SrcPos p = t().pos;
            next();
            ExprP b = parseTerm();
            // The result becomes the new left operand, so operators of equal rank group from the
            // left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
            a = makeBinary(op, std::move(a), std::move(b), p);
        }
    }

    ExprP parseTerm() {
        ExprP a = parseFactor();
        for (;;) {
            Op op;
            if (isSym("*"))
                op = Op::Mul;
            else if (isSym("/"))
                op = Op::Div;
            else if (isKw("div"))
                op = Op::IntDiv;
            else if (isKw("mod"))
                op = Op::Mod;
            else if (isKw("and"))
                op = Op::And;
            else if (isKw("shl"))
                op = Op::Shl;
            else if (isKw("shr"))
                op = Op::Shr;
            else if (isKw("as")) {
                // "as" ranks with "*", takes a class name instead of an operand, and can be
                // followed by further operators.
                a = classTest(std::move(a), true);
                continue;
            } else
                return a;
            SrcPos p = t().pos;
            next();
            ExprP b = parseFactor();
            a = makeBinary(op, std::move(a), std::move(b), p);
        }
    }

    const Type *numericResult(Op op, const Type *a, const Type *b) const {
        // The strongest kind wins, in the order Variant, floating point, Currency, integer. "/" on
        // two integers gives a Double.
        if (a->kind == TKind::Variant || b->kind == TKind::Variant)
            return E.tVariant;
        bool fa = a->kind == TKind::Float, fb = b->kind == TKind::Float;
        bool ca = a->kind == TKind::Currency, cb = b->kind == TKind::Currency;
        if (fa || fb)
            return E.tDouble;
        if (ca || cb)
            return E.tCurrency;
        if (op == Op::Div)
            return E.tDouble;
        // An unsigned 32-bit operand asks for Int64, since Integer cannot hold its upper half.
        if ((a->bits == 64) || (b->bits == 64) || (!a->isSigned && a->bits == 32) ||
            (!b->isSigned && b->bits == 32))
            return E.tInt64;
        return E.tInteger;
    }

    ExprP makeBinary(Op op, ExprP a, ExprP b, const SrcPos &p) {
        const Type *ta = a->type, *tb = b->type;
        // Throws through error(), so the "break" after a call to it is not reached. The types were
        // read before a and b are moved away.
        auto fail = [&]() {
            error(
                QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(ta), typeName(tb)),
                p);
        };
        bool va = ta->kind == TKind::Variant, vb = tb->kind == TKind::Variant;
        const Type *rt = nullptr;
        switch (op) {
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            // Sets can be compared for equality and inclusion but not with "<" or ">". Objects,
            // nil and procedural values can be tested for equality alone, and two enumeration
            // values must be of the same type.
            bool ok =
                va || vb || (ta->isNumeric() && tb->isNumeric()) ||
                (ta->isText() && tb->isText()) ||
                (ta->kind == TKind::Boolean && tb->kind == TKind::Boolean) ||
                (ta->kind == TKind::Enum && ta == tb) ||
                (ta->kind == TKind::Set && tb->kind == TKind::Set && op != Op::Lt &&
                 op != Op::Gt) ||
                ((op == Op::Eq || op == Op::Ne) &&
                 (ta->kind == TKind::Class || ta->kind == TKind::Nil || ta->kind == TKind::Proc) &&
                 (tb->kind == TKind::Class || tb->kind == TKind::Nil || tb->kind == TKind::Proc));
            if (!ok)
                fail();
            rt = E.tBoolean;
            break;
        }
        case Op::In:
            if (tb->kind != TKind::Set || !(ta->isOrdinal() || va))
                fail();
            // A set built from "[]" has no element type, so the kind of the left operand is not
            // compared.
            if (tb->elem && ta->kind != tb->elem->kind && !va &&
                !(ta->kind == TKind::Integer && tb->elem->kind == TKind::Integer))
                fail();
            rt = E.tBoolean;
            break;
        case Op::Add:
            // Two Chars pass this test as well and join to a String.
            if (ta->isText() && tb->isText()) {
                rt = E.tString;
                break;
            }
            [[fallthrough]];
        case Op::Sub:
        case Op::Mul:
            if (ta->kind == TKind::Set && tb->kind == TKind::Set) {
                // "[]" has no element type, so the other operand's type describes the result.
                rt = ta->elem ? ta : tb;
                break;
            }
            [[fallthrough]];
        case Op::Div:
            if ((ta->isNumeric() || va) && (tb->isNumeric() || vb)) {
                rt = numericResult(op, ta, tb);
                break;
            }
            // A Variant with text may turn out as joining or as adding, so the result stays a
            // Variant until the program runs.
            if (op == Op::Add && ((va && tb->isText()) || (vb && ta->isText()))) {
                rt = E.tVariant;
                break;
            }
            fail();
            break;
        case Op::IntDiv:
        case Op::Mod:
        case Op::Shl:
        case Op::Shr:
            if ((ta->kind == TKind::Integer || va) && (tb->kind == TKind::Integer || vb)) {
                rt = va || vb ? E.tVariant : numericResult(op, ta, tb);
                break;
            }
            fail();
            break;
        case Op::And:
        case Op::Or:
        case Op::Xor:
            if (ta->kind == TKind::Boolean && tb->kind == TKind::Boolean) {
                rt = E.tBoolean;
                // "and" and "or" on Booleans get a node of their own that can skip the right side.
                // "xor" needs both sides and goes on to the plain Binary.
                if (op != Op::Xor) {
                    auto e =
                        std::make_unique<ShortCircuit>(op == Op::And, std::move(a), std::move(b));
                    e->type = rt;
                    e->pos = p;
                    return fold(std::move(e));
                }
                break;
            }
            if ((ta->kind == TKind::Integer || va) && (tb->kind == TKind::Integer || vb)) {
                rt = va || vb ? E.tVariant : numericResult(op, ta, tb);
                break;
            }
            if ((va && tb->kind == TKind::Boolean) || (vb && ta->kind == TKind::Boolean)) {
                rt = E.tVariant;
                break;
            }
            fail();
            break;
        }
        // Two integers with an integer result take the path that gives the result its width;
        // comparisons have a Boolean result and stay here.
        if (ta->kind == TKind::Integer && tb->kind == TKind::Integer && rt->kind == TKind::Integer)
            return integerBinary(op, std::move(a), std::move(b), p);
        auto e = std::make_unique<Binary>(op, std::move(a), std::move(b));
        e->type = rt;
        e->pos = p;
        return fold(std::move(e));
    }

    // The type of an integer operation, whose result wraps in its width: the wider operand's
    // type; of two as wide the left one's, or the signed type twice as wide when one is signed
    // and the other not; a constant that fits the other operand's type takes that type
    // ("b + 1" stays a Byte, "i * 2" an Integer).
    const Type *integerResult(const Expr *a, const Expr *b) const {
        // A constant gives way when its value lies in the other operand's range: 1 fits a Byte,
        // 300 does not and keeps its own type.
        auto fits = [](const Expr *e, const Type *ty) {
            auto *l = dynamic_cast<const Literal *>(e);
            return l && l->v.kind() == VKind::Int && l->v.asInt() >= ty->ordLow() &&
                   l->v.asInt() <= ty->ordHigh();
        };
        const Type *ta = a->type, *tb = b->type;
        if (a->isConst() && fits(a, tb))
            return tb;
        if (b->isConst() && fits(b, ta))
            return ta;
        if (tb->bits != ta->bits)
            return tb->bits > ta->bits ? tb : ta;
        // Byte with ShortInt gives SmallInt, Word with SmallInt gives Integer, and Cardinal with
        // Integer gives Int64. For 64 bits there is nothing wider, so the choice falls to the last
        // line.
        if (ta->isSigned != tb->isSigned && ta->bits < 64)
            return E.typeMap.value(ta->bits == 8    ? QStringLiteral("smallint")
                                   : ta->bits == 16 ? QStringLiteral("integer")
                                                    : QStringLiteral("int64"));
        // A constant on the left that did not fit still leaves the choice to the right operand
        // when both have the same width.
        return a->isConst() ? tb : ta;
    }

    // The unsigned type of the same width (shr shifts the bits of the operand's own width).
    const Type *unsignedOf(const Type *ty) const {
        for (const Type *u : {E.tByte, E.typeMap.value(QStringLiteral("word")), E.tCardinal})
            if (u && u->bits == ty->bits)
                return u;
        return ty;
    }

    ExprP narrowed(ExprP e, const Type *ty) {
        // Puts a conversion to ty around the node. It is what makes results wrap: with two Byte
        // operands 200 + 100 is computed as 300 and brought back to 300 - 256 = 44.
        auto c = std::make_unique<TypeCast>();
        c->pos = e->pos;
        c->a = std::move(e);
        c->type = ty;
        return c;
    }

    // "-x" and "not x" of an integer: a signed result wraps in its width, a negated unsigned
    // one is signed (Byte and Word give an Integer, Cardinal an Int64), a constant follows its
    // value.
    ExprP integerUnary(std::unique_ptr<Unary> e) {
        const Type *ty = e->type;
        // A 64-bit result is already as wide as the values in which the program calculates, so
        // there is nothing to wrap.
        if (ty->kind != TKind::Integer || ty->bits == 64)
            return fold(std::move(e));
        if (e->a->isConst()) {
            ExprP f = fold(std::move(e));
            // fold() turns a constant operation into a Literal, which the cast relies on. When the
            // value leaves the range of its type the type changes: -High(Byte) is -255 and becomes
            // an Integer.
            const qint64 v = static_cast<Literal *>(f.get())->v.asInt();
            if (v < ty->ordLow() || v > ty->ordHigh())
                f->type = v >= -2147483648LL && v <= 2147483647LL ? E.tInteger : E.tInt64;
            return f;
        }
        // The wider signed type holds each possible result: a Byte 200 gives -200 and needs no
        // wrapping.
        if (e->kind == Unary::Neg && !ty->isSigned) {
            e->type = ty->bits < 32 ? E.tInteger : E.tInt64;
            return e;
        }
        // "not" on a signed value stays within its width, since not X is -X - 1: for 8 bits, not
        // 127 is -128.
        if (e->kind == Unary::Not && ty->isSigned)
            return e;
        // Two cases remain. The negative of the lowest signed value does not fit and wraps:
        // -(-128) in a ShortInt is -128 again. "not" on an unsigned value gives a negative number
        // first: not 0 in a Byte is -1 and becomes 255.
        return narrowed(std::move(e), ty);
    }

    ExprP integerBinary(Op op, ExprP a, ExprP b, const SrcPos &p) {
        // Two constants are combined in 64 bits and typed afterwards, so 100000 * 100000 is
        // 10000000000 of type Int64 instead of a wrapped Integer.
        if (a->isConst() && b->isConst()) {
            // Constant expressions are exact; their type follows the value.
            auto e = std::make_unique<Binary>(op, std::move(a), std::move(b));
            e->type = E.tInt64;
            e->pos = p;
            ExprP f = fold(std::move(e));
            const qint64 v = static_cast<Literal *>(f.get())->v.asInt();
            f->type = v >= -2147483648LL && v <= 2147483647LL ? E.tInteger : E.tInt64;
            return f;
        }
        const Type *rt = integerResult(a.get(), b.get());
        const bool narrow = rt->bits < 64;
        // Values are held in 64 bits, where a negative number has its upper bits set, and these
        // would move into the result. Made unsigned first, an Integer -1 is 4294967295, and shr 28
        // gives 15.
        if (narrow && op == Op::Shr && a->type->isSigned)
            a = narrowed(std::move(a), unsignedOf(rt));
        auto e = std::make_unique<Binary>(op, std::move(a), std::move(b));
        e->type = rt;
        e->pos = p;
        if (!narrow)
            return e;
        return narrowed(std::move(e), rt);
    }

    ExprP literal(Value v, const Type *ty, const SrcPos &p) {
        auto l = std::make_unique<Literal>(std::move(v));
        l->type = ty;
        l->pos = p;
        return l;
    }

    ExprP parseFactor() {
        SrcPos p = t().pos;
        switch (t().type) {
        case Tok::Int: {
            qint64 v = t().ival;
            next();
            // The literal takes Integer when its value fits 32 signed bits and Int64 otherwise.
            return literal(Value::Int(v),
                           v >= -2147483648LL && v <= 2147483647LL ? E.tInteger : E.tInt64, p);
        }
        case Tok::Float: {
            double v = t().fval;
            next();
            return literal(Value::Float(v), E.tDouble, p);
        }
        case Tok::Str: {
            QString s = t().sval;
            next();
            // One character in quotes is a Char. Where a string is wanted it is still accepted,
            // because assignable() takes text of either kind.
            if (s.size() == 1)
                return literal(Value::Char(s[0]), E.tChar, p);
            return literal(Value::Str(s), E.tString, p);
        }
        default:
            break;
        }
        if (acceptSym("(")) {
            ExprP e = parseExpression();
            expectSym(")");
            // A parenthesised value can be followed by a member, index or call, as in "(Obj as
            // TThing).Name".
            return parsePostfix(std::move(e));
        }
        if (acceptKw("not")) {
            Nest guard(*this);
            ExprP a = parseFactor();
            if (a->type->kind != TKind::Boolean && a->type->kind != TKind::Integer &&
                a->type->kind != TKind::Variant)
                error(QStringLiteral("Incompatible types: 'not' of '%1'").arg(typeName(a->type)),
                      p);
            auto e = std::make_unique<Unary>(Unary::Not, std::move(a));
            e->type = e->a->type;
            e->pos = p;
            // Unary operators take a single factor, so "-A * B" is (-A) * B and "not A = B"
            // compares "not A" with B.
            return integerUnary(std::move(e));
        }
        if (isSym("-") || isSym("+")) {
            Nest guard(*this);
            bool neg = isSym("-");
            next();
            ExprP a = parseFactor();
            if (!a->type->isNumeric() && a->type->kind != TKind::Variant)
                error(QStringLiteral("Number expected"), p);
            if (!neg)
                return a;
            auto e = std::make_unique<Unary>(Unary::Neg, std::move(a));
            e->type = e->a->type;
            e->pos = p;
            return integerUnary(std::move(e));
        }
        if (acceptSym("[")) {
            auto s = std::make_unique<SetCons>();
            s->pos = p;
            const Type *elem = nullptr;
            if (!isSym("]")) {
                do {
                    ExprP a = parseExpression();
                    ExprP b;
                    if (acceptSym(".."))
                        b = parseExpression();
                    // The first element gives the constructor its element type; "[]" is left
                    // without one.
                    if (!elem)
                        elem = a->type;
                    s->items.push_back({std::move(a), std::move(b)});
                } while (acceptSym(","));
            }
            expectSym("]");
            Type *st = newType(TKind::Set);
            st->elem = elem && elem->isOrdinal() ? elem : nullptr;
            if (elem && !elem->isOrdinal()) {
                // Only usable as an open array constructor; checked where it is used.
                st->elem = elem;
                st->name = QStringLiteral("array constructor");
            }
            s->type = st;
            return s;
        }
        if (acceptKw("nil"))
            return literal(Value::Nil(), E.tNil, p);
        if (acceptSym("@")) {
            SrcPos np = t().pos;
            QString n = ident();
            Symbol *s = lookup(n.toLower());
            // "@" takes the routines of the script; a host routine or a variable is refused.
            if (!s || s->kind != SK::Routine)
                error(QStringLiteral("Routine of the script expected"), np);
            s->used = true;
            return routineRef(s->routine, np);
        }
        // Stops a reserved word here with a clear message, before it is looked up as a name.
        // "string" passes because it can begin a typecast.
        if (t().type == Tok::Ident && Lexer::isReserved(t().lower) &&
            t().lower != QLatin1String("string"))
            error(QStringLiteral("Expression expected but %1 found").arg(shown()));
        ExprP d = parseDesignator();
        if (d->type->kind == TKind::Void) {
            // A procedure's bare name may still stand for the procedure itself.
            auto *uc = dynamic_cast<UserCall *>(d.get());
            if (!uc || !uc->bare)
                error(QStringLiteral("Procedure call has no value"), p);
        }
        return d;
    }

    const WithEntry *withMember(const QString &lower) const {
        // The innermost target comes first, so in nested "with" statements the inner one hides the
        // outer. "free" counts as a member of each class, because memberAccess() supplies it where
        // the class has none.
        for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
            if (it->type->kind == TKind::Record && it->type->fieldIndex(lower) >= 0)
                return &*it;
            if (it->type->kind == TKind::Class &&
                (it->type->cls->find(lower) || lower == QLatin1String("free")))
                return &*it;
        }
        return nullptr;
    }

    std::vector<ExprP> parseArgs(const Signature &sig, const SrcPos &p) {
        std::vector<ExprP> args;
        if (acceptSym("(")) {
            if (!isSym(")")) {
                do {
                    args.push_back(parseExpression());
                } while (acceptSym(","));
            }
            expectSym(")");
        }
        // Omitted arguments are filled in from the defaults, as literals of the parameter's type.
        // The loop stops at a parameter without a default, and the count check below then reports
        // it.
        while (args.size() < sig.params.size() && sig.params[args.size()].hasDefault) {
            const Param &pm = sig.params[args.size()];
            args.push_back(literal(pm.defaultValue, pm.type, p));
        }
        if (args.size() != sig.params.size())
            error(args.size() < sig.params.size() ? QStringLiteral("Not enough actual parameters")
                                                  : QStringLiteral("Too many actual parameters"),
                  p);
        for (size_t i = 0; i < args.size(); ++i) {
            const Param &pm = sig.params[i];
            if (pm.mode == ParamMode::Var || pm.mode == ParamMode::Out) {
                if (!args[i]->isLValue() || readOnlyTarget(args[i].get()))
                    error(QStringLiteral("Variable required"), args[i]->pos);
                // A var or out argument is written through directly, with no place for a
                // conversion, so the types must be the same. A SmallInt variable cannot go to an
                // Integer var parameter.
                if (!sameType(pm.type, args[i]->type))
                    error(QStringLiteral(
                              "Types of actual and formal var parameters must be identical"),
                          args[i]->pos);
            } else {
                // Marked as a parameter, so that a static array is also accepted for an open
                // array.
                checkAssign(pm.type, args[i], args[i]->pos, true);
            }
        }
        return args;
    }

    ExprP hostCall(const HostFunction *fn, const Signature *sig, ExprP self, const SrcPos &p) {
        auto c = std::make_unique<HostCall>(fn, sig);
        c->pos = p;
        // Null for plain library routines and for constructors, which are called without an
        // object.
        c->self = std::move(self);
        c->args = parseArgs(*sig, p);
        c->type = sig->result ? sig->result : E.tVoid;
        return c;
    }

    ExprP memberAccess(ExprP base, const QString &name, const SrcPos &p) {
        const Type *bt = base->type;
        if (bt->kind == TKind::Record) {
            int idx = bt->fieldIndex(name);
            if (idx < 0)
                error(QStringLiteral("Unknown identifier '%1'").arg(name), p);
            auto f = std::make_unique<FieldExpr>(std::move(base), idx);
            f->type = bt->fields[size_t(idx)].type;
            f->pos = p;
            return f;
        }
        if (bt->kind == TKind::Class) {
            const HostClass::Member *m = bt->cls->find(name);
            // Free works on objects whose class declares no such member; a member of that name in
            // the class goes first. Empty parentheses after it are allowed.
            if (!m) {
                if (name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) {
                    auto f = std::make_unique<FreeCall>();
                    f->obj = std::move(base);
                    f->type = E.tVoid;
                    f->pos = p;
                    if (acceptSym("("))
                        expectSym(")");
                    return f;
                }
                error(QStringLiteral("Unknown identifier '%1'").arg(name), p);
            }
            // A constructor is called on the class name, which parseDesignator() handles, and not
            // on an existing object.
            if (m->kind == HostClass::MemberKind::Constructor)
                error(QStringLiteral("Constructor called on an object"), p);
            if (m->kind == HostClass::MemberKind::Property)
                return propertyAccess(std::move(base), m, p);
            return hostCall(&m->fn, &m->sig, std::move(base), p);
        }
        if (bt->kind == TKind::Variant) {
            // What the Variant holds is unknown here, so the name and its arguments are stored as
            // they stand and the failure is left to run time.
            auto l = std::make_unique<LateBound>();
            l->base = std::move(base);
            l->name = name;
            if (acceptSym("(")) {
                if (!isSym(")"))
                    do {
                        l->args.push_back(parseExpression());
                    } while (acceptSym(","));
                expectSym(")");
            }
            l->type = E.tVariant;
            l->pos = p;
            return l;
        }
        error(QStringLiteral("Record, object or class type required"), p);
    }

    // Makes the node for reading a property. The same node is the left side of an assignment:
    // makeAssign() recognises it by the member pointer and uses the setter instead.
    ExprP propertyAccess(ExprP base, const HostClass::Member *m, const SrcPos &p) {
        auto c = std::make_unique<HostCall>(&m->fn, &m->sig);
        c->pos = p;
        c->self = std::move(base);
        c->member = m;
        c->call = false;
        c->type = m->sig.result;
        // An indexed property needs its brackets. This function reads the "[" itself, so callers
        // leave that token in place.
        if (!m->sig.params.empty()) {
            expectSym("[");
            do {
                c->args.push_back(parseExpression());
            } while (acceptSym(","));
            expectSym("]");
            if (c->args.size() != m->sig.params.size())
                error(QStringLiteral("Wrong number of indices for property '%1'").arg(m->sig.name),
                      p);
            for (size_t i = 0; i < c->args.size(); ++i)
                checkAssign(m->sig.params[i].type, c->args[i], c->args[i]->pos);
        }
        if (!m->fn)
            error(QStringLiteral("Property '%1' is write-only").arg(m->sig.name), p);
        return c;
    }

    ExprP procCall(ExprP callee, const SrcPos &p) {
        auto c = std::make_unique<ProcCall>();
        // Taken before callee is moved away; the signature belongs to the type and stays valid.
        const Signature *sig = callee->type->procSig;
        c->args = parseArgs(*sig, p);
        c->callee = std::move(callee);
        c->type = sig->result ? sig->result : E.tVoid;
        c->pos = p;
        return c;
    }

    // Applies suffixes to a value until none follows, each wrapping the node so far:
    // "List[2].Name" becomes an index and then a member. Node types change on the way, so they are
    // read anew in each round.
    ExprP parsePostfix(ExprP e) {
        for (;;) {
            SrcPos p = t().pos;
            // A reference made from a routine's bare name is left out: a direct call with
            // parentheses has been handled before this point.
            if (e->type->kind == TKind::Proc && isSym("(") &&
                !dynamic_cast<RoutineRef *>(e.get())) {
                e = procCall(std::move(e), p);
                continue;
            }
            if (acceptSym(".")) {
                SrcPos np = t().pos;
                QString name = ident();
                e = memberAccess(std::move(e), name, np);
                continue;
            }
            if (isSym("[")) {
                const Type *bt = e->type;
                // "V.Items[1]" adds the index to the arguments of the member just read instead of
                // indexing its result.
                if (auto *l = dynamic_cast<LateBound *>(e.get())) {
                    next();
                    do {
                        l->args.push_back(parseExpression());
                    } while (acceptSym(","));
                    expectSym("]");
                    continue;
                }
                if (bt->kind == TKind::Class) {
                    // "List[2]" on an object stands for its default property.
                    const HostClass::Member *m = bt->cls->defaultProperty();
                    if (!m)
                        error(QStringLiteral("Class '%1' has no default property").arg(bt->name),
                              p);
                    e = propertyAccess(std::move(e), m, p);
                    continue;
                }
                next();
                do {
                    SrcPos ip = t().pos;
                    ExprP idx = parseExpression();
                    // Read again for each index, because "A[I, J]" indexes the result of A[I] with
                    // J.
                    const Type *ct = e->type;
                    if (ct->kind == TKind::String || ct->kind == TKind::Char ||
                        ct->kind == TKind::Variant) {
                        if (idx->type->kind != TKind::Integer)
                            error(incompatible(E.tInteger, idx->type), ip);
                        auto s = std::make_unique<StrIndexExpr>(std::move(e), std::move(idx));
                        s->type = E.tChar;
                        s->pos = p;
                        e = std::move(s);
                    } else if (ct->kind == TKind::Array || ct->kind == TKind::DynArray ||
                               ct->kind == TKind::ArrayOfConst) {
                        if (!idx->type->isOrdinal() && idx->type->kind != TKind::Variant)
                            error(QStringLiteral("Ordinal type required"), ip);
                        // A constant index into a static array can be checked now: 5 in an
                        // array[1..3] is a compile error. Others are known when the program runs.
                        if (ct->kind == TKind::Array && idx->isConst()) {
                            qint64 k = toOrdinal(constValue(idx.get())).toInt();
                            if (k < ct->low || k > ct->high)
                                error(
                                    QStringLiteral("Constant expression violates subrange bounds"),
                                    ip);
                        }
                        auto s = std::make_unique<IndexExpr>(std::move(e), std::move(idx));
                        s->type = ct->kind == TKind::ArrayOfConst ? E.tVariant : ct->elem;
                        s->pos = p;
                        e = std::move(s);
                    } else {
                        error(QStringLiteral("Array type required"), p);
                    }
                } while (acceptSym(","));
                expectSym("]");
                continue;
            }
            return e;
        }
    }

    ExprP parseDesignator() {
        SrcPos p = t().pos;
        if (t().type != Tok::Ident)
            error(QStringLiteral("Identifier expected but %1 found").arg(shown()));
        QString name = t().text;
        QString lower = t().lower;
        // Members of open "with" targets come before variables and routines of the same name. The
        // hidden slot becomes the base, as if the target had been written in front.
        if (const WithEntry *w = withMember(lower)) {
            next();
            ExprP base = varNode(w->level, w->slot, w->byRef, w->type, p);
            return parsePostfix(memberAccess(std::move(base), name, p));
        }
        Symbol *s = lookup(lower);
        if (!s) {
            // A unit prefix is tried when no symbol has that name, so a script variable called
            // like the unit wins. The tokens are the prefix, the dot and the name.
            if (E.qualifiers.contains(lower) && aheadSym(1, ".") && ahead(2).type == Tok::Ident) {
                QString q = lower + QLatin1Char('.') + ahead(2).lower;
                auto it = E.routines.find(q);
                if (it != E.routines.end()) {
                    // Keeps the routine alive for the node made below, which holds plain pointers
                    // into it.
                    P->hostRoutines.push_back(*it);
                    next();
                    next();
                    SrcPos np = t().pos;
                    next();
                    return parsePostfix(hostCall(&(*it)->fn, &(*it)->sig, nullptr, np));
                }
            }
            if (lower == QLatin1String("string")) {
                s = lookup(QStringLiteral("string"));
            }
            if (!s)
                error(QStringLiteral("Unknown identifier '%1'").arg(name), p);
        }
        next();
        s->used = true;
        switch (s->kind) {
        case SK::Var: {
            // Reading Result counts like writing it, because at this point it is not known on
            // which side of ":=" the name stands.
            if (s->isResult)
                cur->resultAssigned = true;
            ExprP v = varNode(s->level, s->slot, s->byRef, s->type, p);
            // varNode() makes a VarExpr in each of its cases, so the cast holds. The flag is what
            // readOnlyTarget() looks for.
            static_cast<VarExpr *>(v.get())->constParam = s->constParam;
            return parsePostfix(std::move(v));
        }
        case SK::Const:
            return parsePostfix(literal(s->value, s->type, p));
        case SK::Type: {
            const Type *ty = s->type;
            if (ty->kind == TKind::Class && isSym(".")) {
                next();
                SrcPos np = t().pos;
                QString mn = ident();
                const HostClass::Member *m = ty->cls->find(mn);
                // On a class name constructors are the one kind of member that can be called.
                if (!m || m->kind != HostClass::MemberKind::Constructor)
                    error(QStringLiteral("Unknown constructor '%1.%2'").arg(ty->name, mn), np);
                return parsePostfix(hostCall(&m->fn, &m->sig, nullptr, np));
            }
            if (acceptSym("(")) {
                ExprP a = parseExpression();
                expectSym(")");
                // Ordinal types convert among each other, as do numbers, text to String, and one
                // object type to another; a Variant can be the source for ordinals, numbers and
                // String, and accepts a value of whatever type.
                bool ok = (ty->isOrdinal() &&
                           (a->type->isOrdinal() || a->type->kind == TKind::Variant)) ||
                          (ty->isNumeric() &&
                           (a->type->isNumeric() || a->type->kind == TKind::Variant)) ||
                          ty->kind == TKind::Variant ||
                          (ty->kind == TKind::String &&
                           (a->type->isText() || a->type->kind == TKind::Variant)) ||
                          (ty->kind == TKind::Class && a->type->kind == TKind::Class);
                if (!ok)
                    error(QStringLiteral("Invalid typecast"), p);
                auto c = std::make_unique<TypeCast>();
                c->a = std::move(a);
                c->type = ty;
                c->pos = p;
                // A cast of a constant becomes a constant, so it can be used in const declarations
                // and case labels.
                return parsePostfix(fold(std::move(c)));
            }
            error(QStringLiteral("Type '%1' is not a value").arg(name), p);
        }
        case SK::Routine: {
            UserRoutine *r = s->routine;
            const bool bare = !isSym("(");
            bool allDefault = true;
            for (const Param &pm : r->sig.params)
                allDefault = allDefault && pm.hasDefault;
            // Without parentheses a routine that needs arguments can be meant as a value alone, so
            // it becomes a reference. One that needs none is taken as a call marked bare, which
            // checkAssign() can still turn into a reference.
            if (bare && !allDefault && r->level == 1)
                return parsePostfix(routineRef(r, p));
            // The distance to the frame that encloses r: 0 - (1 - 1) = 0 from the main program to
            // a routine of level 1, 1 when that routine calls itself, and 0 when it calls its own
            // nested routine of level 2.
            auto c = std::make_unique<UserCall>(r, level() - (r->level - 1));
            c->pos = p;
            c->bare = bare;
            c->args = parseArgs(r->sig, p);
            c->type = r->sig.result ? r->sig.result : E.tVoid;
            return parsePostfix(std::move(c));
        }
        case SK::Host:
            // Copy gets its own parsing because its first argument may be a dynamic array, which
            // the host routine's signature does not describe.
            if (lower == QLatin1String("copy") && isSym("("))
                return parsePostfix(parseCopy(s, p));
            return parsePostfix(hostCall(&s->host->fn, &s->host->sig, nullptr, p));
        case SK::Intrinsic:
            return parsePostfix(parseIntrinsicFunction(s->intrinsic, name, p));
        case SK::Label:
            error(QStringLiteral("Label '%1' is not a value").arg(name), p);
        }
        error(QStringLiteral("Unknown identifier '%1'").arg(name), p);
    }

    // Copy of a text (the host routine) or of a dynamic array.
    ExprP parseCopy(Symbol *s, const SrcPos &p) {
        expectSym("(");
        std::vector<ExprP> args;
        do {
            args.push_back(parseExpression());
        } while (acceptSym(","));
        expectSym(")");
        // The arguments are parsed before the choice, since the type of the first one decides. For
        // an array, Index and Count may be missing.
        if (args[0]->type->kind == TKind::DynArray) {
            if (args.size() > 3)
                error(QStringLiteral("Too many actual parameters"), p);
            auto e = std::make_unique<CopyArrayExpr>();
            for (size_t i = 1; i < args.size(); ++i)
                if (args[i]->type->kind != TKind::Integer)
                    error(incompatible(E.tInteger, args[i]->type), args[i]->pos);
            e->type = args[0]->type;
            e->a = std::move(args[0]);
            if (args.size() > 1)
                e->index = std::move(args[1]);
            if (args.size() > 2)
                e->count = std::move(args[2]);
            e->pos = p;
            return e;
        }
        const Signature *sig = &s->host->sig;
        // The text version needs each argument of the host signature.
        if (args.size() != sig->params.size())
            error(args.size() < sig->params.size() ? QStringLiteral("Not enough actual parameters")
                                                   : QStringLiteral("Too many actual parameters"),
                  p);
        for (size_t i = 0; i < args.size(); ++i)
            checkAssign(sig->params[i].type, args[i], args[i]->pos, true);
        auto c = std::make_unique<HostCall>(&s->host->fn, sig);
        c->pos = p;
        c->args = std::move(args);
        c->type = sig->result;
        return c;
    }

    ExprP parseIntrinsicFunction(In which, const QString &name, const SrcPos &p) {
        // Names that are statements, such as Inc or Exit, are stopped here; the second switch can
        // then treat its default case as Assigned.
        switch (which) {
        case In::Length:
        case In::High:
        case In::Low:
        case In::Ord:
        case In::Abs:
        case In::Assigned:
        case In::Succ:
        case In::Pred:
            break;
        default:
            error(QStringLiteral("'%1' cannot be used in an expression").arg(name), p);
        }
        expectSym("(");
        SrcPos ap = t().pos;
        ExprP a;
        const Type *typeArg = nullptr;
        // A type name followed by ")" is taken before parseExpression(), which would refuse it as
        // a value. High and Low are the intrinsics that accept one.
        if ((which == In::High || which == In::Low) && t().type == Tok::Ident && aheadSym(1, ")")) {
            Symbol *s = lookup(t().lower);
            if (s && s->kind == SK::Type) {
                typeArg = s->type;
                next();
            }
        }
        if (!typeArg)
            a = parseExpression();
        expectSym(")");
        const Type *at = typeArg ? typeArg : a->type;
        switch (which) {
        case In::Length: {
            if (!at->isText() && at->kind != TKind::Array && at->kind != TKind::DynArray &&
                at->kind != TKind::ArrayOfConst && at->kind != TKind::Variant)
                error(QStringLiteral("Invalid argument for Length"), ap);
            // The type tells the length, so the argument is checked but not evaluated when the
            // program runs: array[5..9] gives 9 - 5 + 1 = 5.
            if (at->kind == TKind::Array)
                return literal(Value::Int(at->high - at->low + 1), E.tInteger, p);
            auto e = std::make_unique<LengthExpr>();
            e->a = std::move(a);
            e->type = E.tInteger;
            e->pos = p;
            return fold(std::move(e));
        }
        case In::High:
        case In::Low: {
            bool high = which == In::High;
            // The answer has the type of the index: for array['a'..'c'] High is the Char 'c',
            // which can be assigned to a loop variable of type Char.
            if (at->kind == TKind::Array)
                return literal(ordValue(at->indexType, high ? at->high : at->low),
                               at->indexType ? at->indexType : E.tInteger, p);
            if (at->isOrdinal() &&
                (typeArg || a->isConst() || at->kind != TKind::Integer || true) &&
                at->kind != TKind::String) {
                // For an ordinal variable the answer comes from its type and not from its value:
                // High(B) for a Byte B is 255.
                if (at->isOrdinal())
                    return literal(ordValue(at, high ? at->ordHigh() : at->ordLow()), at, p);
            }
            if (typeArg || (at->kind != TKind::DynArray && at->kind != TKind::String &&
                            at->kind != TKind::ArrayOfConst))
                error(QStringLiteral("Invalid argument for %1").arg(name), ap);
            auto e = std::make_unique<HighExpr>();
            e->a = std::move(a);
            e->high = high;
            e->type = E.tInteger;
            e->pos = p;
            return e;
        }
        case In::Ord: {
            if (!at->isOrdinal() && at->kind != TKind::Variant)
                error(QStringLiteral("Ordinal type required"), ap);
            auto e = std::make_unique<OrdExpr>();
            e->a = std::move(a);
            e->type = E.tInteger;
            e->pos = p;
            return fold(std::move(e));
        }
        case In::Succ:
        case In::Pred: {
            if (!at->isOrdinal() || typeArg)
                error(QStringLiteral("Ordinal type required"), ap);
            auto e = std::make_unique<SuccExpr>();
            e->a = std::move(a);
            e->delta = which == In::Succ ? 1 : -1;
            e->type = at;
            e->pos = p;
            return fold(std::move(e));
        }
        case In::Abs: {
            if (!at->isNumeric() && at->kind != TKind::Variant)
                error(QStringLiteral("Number expected"), ap);
            auto e = std::make_unique<AbsExpr>();
            // Narrow integers give an Integer, so Abs of the ShortInt -128 is 128 and does not
            // wrap.
            e->type = at->kind == TKind::Integer ? (at->bits == 64 ? E.tInt64 : E.tInteger) : at;
            e->a = std::move(a);
            e->pos = p;
            return fold(std::move(e));
        }
        default: {
            if (at->kind != TKind::Class && at->kind != TKind::Nil && at->kind != TKind::Proc)
                error(QStringLiteral("Object expected"), ap);
            auto e = std::make_unique<AssignedExpr>();
            e->a = std::move(a);
            e->type = E.tBoolean;
            e->pos = p;
            return e;
        }
        }
    }

    static Value ordValue(const Type *t, qint64 v) {
        // Gives the number the Value kind its type calls for; enumerations and integers stay Int,
        // as does a missing type.
        if (t && t->kind == TKind::Char)
            return Value::Char(QChar(char16_t(v)));
        if (t && t->kind == TKind::Boolean)
            return Value::Bool(v != 0);
        return Value::Int(v);
    }

    // ---- the program

    void compileProgram(const QString &source) {
        QString folder;
        if (!E.scriptFile.isEmpty())
            folder = QFileInfo(E.scriptFile).absolutePath();
        // Lexing comes first because the parser looks ahead in the finished list, and the file
        // names collected on the way are needed for messages.
        lexAll(source, folder);
        P->files = files;
        cur = &P->main;
        P->main.level = 0;
        std::vector<const Type *> types;
        // Must be in place before buildRoot(), which gives the host variables their slots.
        slotTypes = &types;
        buildRoot();
        routineStack.push_back(&P->main);
        if (acceptKw("program")) {
            ident();
            expectSym(";");
        }
        if (acceptKw("uses")) {
            // Unit names are read and dropped; the library is available without them.
            do {
                ident();
                while (acceptSym("."))
                    ident();
            } while (acceptSym(","));
            expectSym(";");
        }
        parseDeclarations();
        auto block = std::make_unique<Block>();
        block->list.push_back(parseCompound());
        checkGotos(0);
        // Parsing ends at the final "."; tokens after it are not looked at.
        if (!isSym("."))
            error(QStringLiteral("'.' expected but %1 found").arg(shown()));
        P->main.body = std::move(block);
        P->main.defined = true;
        // A routine announced with "forward" may get its body up to the end of the declarations,
        // so a missing one is found here and reported at its heading.
        for (auto &r : P->routines)
            if (!r->defined)
                error(QStringLiteral("Unsatisfied forward or external declaration: '%1'")
                          .arg(r->name),
                      r->pos);
        P->main.init.clear();
        // Built last, when the number of global slots is known. The order is that of the slots,
        // the host variables coming first.
        for (const Type *ty : types)
            P->main.init.push_back(ty ? ty->defaultValue() : Value());
    }
};

} // namespace

std::unique_ptr<Program> CompileProgram(EngineData &eng, const QString &source,
                                        QList<Message> &messages) {
    auto program = std::make_unique<Program>();
    Compiler c(eng, messages);
    c.P = program.get();
    try {
        c.compileProgram(source);
    } catch (const CompileError &e) {
        // Hints and warnings found before the error stay in the list, followed by this message.
        // The unfinished Program is destroyed on return.
        c.warn(Message::Kind::Error, e.text, e.pos);
        return nullptr;
    } catch (const std::exception &e) {
        // The failure may come before the first token exists, and t() would then have nothing to
        // point to.
        c.warn(Message::Kind::Error, Rtl::ExceptionMessage(e),
               c.toks.empty() ? SrcPos() : c.t().pos);
        return nullptr;
    }
    return program;
}

// Takes ownership: a pointer still held by the unique_ptr from CompileProgram() must be released
// first. Null is allowed and does nothing.
void DestroyProgram(Program *program) {
    delete program;
}

namespace {
// Reading a host declaration with the compiler's own parser.
struct DeclReader {
    EngineData &E;
    // scratch and msgs stand before c, which refers to both, so they are destroyed after it.
    Program scratch;
    QList<Message> msgs;
    Compiler c;
    explicit DeclReader(EngineData &eng, const QString &text) : E(eng), c(eng, msgs) {
        c.P = &scratch;
        c.cur = &scratch.main;
        c.slotTypes = &slotTypes;
        // The text is lexed in the constructor, so a bad token makes the construction itself throw
        // invalid_argument.
        try {
            c.lexAll(text, QString());
        } catch (const CompileError &e) {
            throw std::invalid_argument(e.text.toStdString());
        }
        c.pushScope(&scratch.main, 0);
        for (auto it = E.typeMap.begin(); it != E.typeMap.end(); ++it) {
            Symbol *s = c.declare(it.key(), SK::Type, SrcPos());
            s->type = it.value();
        }
        // A second scope, because the outermost one accepts repeated names without an error.
        c.pushScope(&scratch.main, 0);
    }
    std::vector<const Type *> slotTypes;
    // Types made while reading move to the engine.
    void keepTypes() {
        // Types refer to each other and to signatures by plain pointer. Moving the unique_ptrs
        // keeps those addresses valid, also in the signature or type handed to the caller, after
        // the reader is gone.
        for (auto &t : scratch.types)
            E.types.push_back(std::move(t));
        scratch.types.clear();
        for (auto &sg : scratch.sigs)
            E.sigs.push_back(std::move(sg));
        scratch.sigs.clear();
    }
};
} // namespace

// Reads a property, constructor, function or procedure heading. isDefault is written when
// "default" is found and otherwise left alone, so the caller sets it to false beforehand. Errors
// come out as invalid_argument with the declaration quoted.
Signature ParseDeclaration(EngineData &eng, const QString &text, DeclKind *kind, bool *isDefault) {
    DeclReader r(eng, text);
    Compiler &c = r.c;
    Signature sig;
    try {
        if (c.acceptKw("property")) {
            *kind = DeclKind::Property;
            sig.name = c.ident();
            if (c.acceptSym("[")) {
                do {
                    // An index parameter is taken as const whether the word is written or not.
                    c.acceptKw("const");
                    QStringList names;
                    do {
                        names << c.ident();
                    } while (c.acceptSym(","));
                    c.expectSym(":");
                    const Type *ty = c.parseType();
                    for (const QString &n : names)
                        sig.params.push_back({n, ty, ParamMode::Const});
                } while (c.acceptSym(";"));
                c.expectSym("]");
            }
            c.expectSym(":");
            sig.result = c.parseType();
            c.acceptSym(";");
            // The directive follows the ";" of the declaration, as in "property Items[I: Integer]:
            // string; default;".
            if (c.acceptKw("default")) {
                *isDefault = true;
                c.acceptSym(";");
            }
        } else if (c.acceptKw("constructor")) {
            *kind = DeclKind::Constructor;
            sig = c.parseHeading(false, false);
            c.acceptSym(";");
        } else if (c.isKw("function") || c.isKw("procedure")) {
            bool fn = c.isKw("function");
            *kind = fn ? DeclKind::Function : DeclKind::Procedure;
            c.next();
            // Functions and procedures may carry a qualified name such as "Unit.Name";
            // constructors may not.
            sig = c.parseHeading(fn, true);
            c.acceptSym(";");
        } else {
            c.error(QStringLiteral("Declaration expected"));
        }
        // Anything left over means that part of the text was not understood, so it is refused
        // instead of ignored.
        if (c.t().type != Tok::Eof)
            c.error(QStringLiteral("Unexpected text after the declaration"));
    } catch (const CompileError &e) {
        throw std::invalid_argument(QStringLiteral("%1 in \"%2\"").arg(e.text, text).toStdString());
    }
    // Has to happen before r is destroyed, because sig points to types that r still owns. After an
    // error this is skipped and those types go away with the reader.
    r.keepTypes();
    return sig;
}

const Type *ParseTypeText(EngineData &eng, const QString &text) {
    DeclReader r(eng, text);
    const Type *ty = nullptr;
    try {
        ty = r.c.parseType();
        r.c.acceptSym(";");
        if (r.c.t().type != Tok::Eof)
            r.c.error(QStringLiteral("Unexpected text after the type"));
    } catch (const CompileError &e) {
        throw std::invalid_argument(QStringLiteral("%1 in \"%2\"").arg(e.text, text).toStdString());
    }
    // A type made here is returned by pointer and must belong to the engine first; one of the
    // engine's own types needs no move.
    r.keepTypes();
    return ty;
}

} // namespace Platform::Pascal
