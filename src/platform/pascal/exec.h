/*
 * Runs a script by walking a tree: a statement's exec evaluates expressions and returns a Flow
 * code that blocks, loops and routine calls act on, while script errors travel as C++ exceptions.
 * An expression yields a copy through eval or, as a target, the address of its storage through
 * ref, which also leaves in c.owner the heap data that storage lives in. Nodes share the context
 * Ctx: the current frame, the call depth, the position used for errors, the pending goto label and
 * the exceptions being handled. Evaluate whatever can run script code before taking an address
 * with ref, because that code may move or replace the storage.
 */
#pragma once

// Node kinds of the executable tree.

#include "platform/pascal/nodes.h"

#include <cmath>
#include <utility>

namespace Platform::Pascal {

// Has no destructor on purpose of use: restore is called after a normal return, so when an
// exception passes through, c.pos still points at the statement that failed and TryExcept can read
// the position from there.
struct PosGuard {
    Ctx &c;
    const SrcPos *saved;
    explicit PosGuard(Ctx &ctx) : c(ctx), saved(ctx.pos) {}
    void restore() { c.pos = saved; }
};

struct Literal : Expr {
    Value v;
    explicit Literal(Value value) : v(std::move(value)) {}
    Value eval(Ctx &) override { return v; }
    bool isConst() const override { return true; }
};

// A variable: global (level 0), of the running routine, or of an enclosing one (depth frames
// up); by reference for var parameters and with targets.
struct VarExpr : Expr {
    // depth counts only for Outer; Global and Local find their frame directly.
    enum Where : quint8 { Global, Local, Outer } where;
    int depth;
    int slot;
    // The slot then holds a reference, and slotPtr follows it to the variable meant. Without this
    // step an assignment would overwrite the reference instead of the caller's variable.
    bool byRef;
    bool constParam = false;
    VarExpr(Where w, int d, int s, bool r) : where(w), depth(d), slot(s), byRef(r) {}
    Value *slotPtr(Ctx &c) const {
        Value *p;
        switch (where) {
        case Global:
            p = &c.global->vals[slot];
            break;
        case Local:
            p = &c.frame->vals[slot];
            break;
        default: {
            Frame *f = c.frame;
            for (int i = 0; i < depth; ++i)
                f = f->up;
            p = &f->vals[slot];
        }
        }
        return byRef ? p->ref() : p;
    }
    // Sets c.owner on both paths. A plain slot belongs to its frame and needs no owner, so one
    // left by an earlier ref is cleared; otherwise the next MakeRef would take heap data that has
    // nothing to do with this variable.
    Value *ref(Ctx &c) override {
        Value *p = slotPtr(c);
        if (byRef)
            c.owner = slotOwner(c);
        else if (c.owner)
            c.owner.reset();
        return p;
    }
    // Reads the slot itself, not what it refers to, because the heap data to keep alive is
    // attached to the reference. A nested routine that passes its var parameter on thereby passes
    // the owner on too.
    std::shared_ptr<HeapData> slotOwner(Ctx &c) const {
        Frame *f = where == Global ? c.global : c.frame;
        for (int i = 0; where == Outer && i < depth; ++i)
            f = f->up;
        return f->vals[slot].heap();
    }
    Value eval(Ctx &c) override { return *slotPtr(c); }
    bool isLValue() const override { return true; }
};

struct FieldExpr : Expr {
    ExprP base;
    int index;
    FieldExpr(ExprP b, int i) : base(std::move(b)), index(i) {}
    Value eval(Ctx &c) override {
        Value b = base->eval(c);
        return b.fieldAt(index);
    }
    // A null from the base is handed up, so nested fields and indices give null as a whole.
    Value *ref(Ctx &c) override {
        Value *b = base->ref(c);
        if (!b)
            return nullptr;
        // Detaching comes before heap() and field(), so that the owner and the returned address
        // both belong to the storage the record has afterwards.
        b->detach();
        c.owner = b->heap();
        return &b->field(index);
    }
    bool isLValue() const override { return base->isLValue(); }
};

[[noreturn]] inline void indexError(qint64 i) {
    ThrowRun(QStringLiteral("Index %1 out of range").arg(i), QStringLiteral("ERangeError"));
}

struct IndexExpr : Expr {
    ExprP base;
    ExprP index;
    IndexExpr(ExprP b, ExprP i) : base(std::move(b)), index(std::move(i)) {}
    // Turns a script index into a position in items by taking off the low bound: with low 5 and
    // three items, index 7 gives k = 2, while 4 gives -1 and 8 gives 3, which both raise
    // ERangeError. A value without array data raises for any index.
    static Value *at(const Value &arr, qint64 i) {
        ArrayData *a = arr.array();
        if (!a)
            indexError(i);
        qint64 k = i - a->low;
        if (k < 0 || k >= qint64(a->items.size()))
            indexError(i);
        return &a->items[size_t(k)];
    }
    Value eval(Ctx &c) override {
        // The local copy keeps the array data alive until the item has been copied into the
        // result.
        Value b = base->eval(c);
        qint64 i = index->eval(c).toInt();
        return *at(b, i);
    }
    Value *ref(Ctx &c) override {
        // The index is evaluated before the base's address is taken: it may call a routine that
        // changes the array or sets c.owner, and either would spoil an address fetched earlier.
        // For a[i][j] this means j is evaluated before i.
        qint64 i = index->eval(c).toInt();
        Value *b = base->ref(c);
        if (!b)
            return nullptr;
        b->detach();
        c.owner = b->heap();
        return at(*b, i);
    }
    bool isLValue() const override { return base->isLValue(); }
};

// Reads one character, counting from 1: index 3 of 'abc' reads s[2]. A Char value acts as a string
// of length one, so index 1 returns it unchanged. Writing a character is the work of
// StrCharAssign.
struct StrIndexExpr : Expr {
    ExprP base;
    ExprP index;
    StrIndexExpr(ExprP b, ExprP i) : base(std::move(b)), index(std::move(i)) {}
    Value eval(Ctx &c) override {
        Value b = base->eval(c);
        qint64 i = index->eval(c).toInt();
        const QString &s = b.asStr();
        if (b.kind() == VKind::Char && i == 1)
            return b;
        if (i < 1 || i > s.size())
            indexError(i);
        return Value::Char(s[int(i - 1)]);
    }
};

struct Binary : Expr {
    Op op;
    ExprP a, b;
    Binary(Op o, ExprP x, ExprP y) : op(o), a(std::move(x)), b(std::move(y)) {}
    Value eval(Ctx &c) override {
        Value x = a->eval(c);
        Value y = b->eval(c);
        // Short path for two integers; other kinds, and operators the switch does not list, go on
        // to BinaryOp.
        if (x.kind() == VKind::Int && y.kind() == VKind::Int) {
            qint64 p = x.asInt(), q = y.asInt();
            switch (op) {
            case Op::Add:
                // Add, Sub and Mul go through unsigned numbers because signed overflow is
                // undefined in C++. The result wraps: 9223372036854775807 + 1 gives
                // -9223372036854775808.
                return Value::Int(qint64(quint64(p) + quint64(q)));
            case Op::Sub:
                return Value::Int(qint64(quint64(p) - quint64(q)));
            case Op::Mul:
                return Value::Int(qint64(quint64(p) * quint64(q)));
            case Op::Lt:
                return Value::Bool(p < q);
            case Op::Le:
                return Value::Bool(p <= q);
            case Op::Gt:
                return Value::Bool(p > q);
            case Op::Ge:
                return Value::Bool(p >= q);
            case Op::Eq:
                return Value::Bool(p == q);
            case Op::Ne:
                return Value::Bool(p != q);
            default:
                break;
            }
        }
        return BinaryOp(op, x, y);
    }
    bool isConst() const override { return a->isConst() && b->isConst(); }
};

// and / or of booleans, evaluated left to right with a short cut.
struct ShortCircuit : Expr {
    bool isAnd;
    ExprP a, b;
    ShortCircuit(bool andOp, ExprP x, ExprP y) : isAnd(andOp), a(std::move(x)), b(std::move(y)) {}
    Value eval(Ctx &c) override {
        bool x = a->eval(c).toBool();
        // The left side decides alone when it is False for and, True for or. The right side is
        // then not evaluated, so a test such as a nil check can guard what follows it.
        if (isAnd ? !x : x)
            return Value::Bool(x);
        return Value::Bool(b->eval(c).toBool());
    }
    bool isConst() const override { return a->isConst() && b->isConst(); }
};

struct Unary : Expr {
    enum Kind { Neg, Not } kind;
    ExprP a;
    Unary(Kind k, ExprP x) : kind(k), a(std::move(x)) {}
    Value eval(Ctx &c) override {
        Value x = a->eval(c);
        if (kind == Not) {
            if (x.kind() == VKind::Bool)
                return Value::Bool(!x.asBool());
            // On anything but a Bool, not flips the bits of the integer: not 5 gives -6.
            return Value::Int(~x.toInt());
        }
        // Negation keeps Int, Float and Curr in their own kind, so currency does not pass through
        // floating point; other kinds are converted to Float first.
        switch (x.kind()) {
        case VKind::Int:
            return Value::Int(-x.asInt());
        case VKind::Float:
            return Value::Float(-x.asFloat());
        case VKind::Curr:
            return Value::Curr(-x.asCurr());
        default:
            return Value::Float(-x.toFloat());
        }
    }
    bool isConst() const override { return a->isConst(); }
};

struct SetCons : Expr {
    std::vector<std::pair<ExprP, ExprP>> items; // second is the end of a range or null
    Value eval(Ctx &c) override {
        std::bitset<256> bits;
        for (auto &it : items) {
            qint64 lo = it.first->eval(c).toInt();
            qint64 hi = it.second ? it.second->eval(c).toInt() : lo;
            // Both ends are included, and a reversed range such as 5..3 adds nothing. The check
            // sits inside the loop, so 250..100000 stops with an error at 256 instead of running
            // through the whole range.
            for (qint64 k = lo; k <= hi; ++k) {
                if (k < 0 || k > 255)
                    ThrowRun(QStringLiteral("Set element %1 out of range").arg(k),
                             QStringLiteral("ERangeError"));
                bits.set(size_t(k));
            }
        }
        return MakeSet(bits);
    }
    bool isConst() const override {
        for (auto &it : items)
            if (!it.first->isConst() || (it.second && !it.second->isConst()))
                return false;
        return true;
    }
};

struct ArrayCons : Expr {
    std::vector<ExprP> items;
    const Type *elem = nullptr; // nullptr: array of const (values kept as they are)
    Value eval(Ctx &c) override {
        std::vector<Value> v;
        v.reserve(items.size());
        for (auto &e : items) {
            Value x = e->eval(c);
            // With an element type each item is converted before it is stored; MakeArray receives
            // the items in their written order.
            if (elem)
                elem->coerce(x);
            v.push_back(std::move(x));
        }
        return MakeArray(std::move(v));
    }
};

// Static arrays passed to open array parameters become dynamic ones.
struct ToOpenArray : Expr {
    ExprP a;
    explicit ToOpenArray(ExprP x) : a(std::move(x)) {}
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        ArrayData *d = v.array();
        // Copies the items into a new array, so the routine's changes to its elements do not reach
        // the caller's array. The low bound is not handed on, and a value without array data
        // becomes an empty array.
        return MakeArray(d ? d->items : std::vector<Value>{});
    }
};

// Enters a routine's frame for the length of a scope. The destructor also runs when an exception
// leaves the body, so a handler further out finds its own frame and depth again.
struct FrameGuard {
    Ctx &c;
    Frame *saved;
    FrameGuard(Ctx &ctx, Frame *f) : c(ctx), saved(ctx.frame) {
        c.frame = f;
        ++c.depth;
    }
    ~FrameGuard() {
        c.frame = saved;
        --c.depth;
    }
};

// Calls a routine of the script: the arguments are evaluated in the caller's frame; up is the
// frame of the routine's enclosing routine (its static link).
inline Value CallRoutine(Ctx &c, UserRoutine *r, std::vector<ExprP> &args, Frame *up) {
    // The test comes before the depth is raised: with a limit of 3, a call made at depth 3 is
    // refused. ScriptFatal passes TryExcept, so a script cannot catch this and go on recursing.
    if (c.depth >= c.maxDepth)
        throw ScriptFatal{
            QStringLiteral("Recursion too deep (more than %1 nested calls)").arg(c.maxDepth)};
    c.tick();
    // Each call starts from its own copy of the initial slots, which keeps recursive calls apart.
    // The vector must not grow afterwards: the frame and references to local variables point into
    // it.
    std::vector<Value> vals(r->init);
    for (size_t i = 0; i < args.size(); ++i) {
        const Param &p = r->sig.params[i];
        int s = r->paramSlots[i];
        if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
            Value *target = args[i]->ref(c);
            // The reference takes over the owner that ref just left in c.owner, so the heap data
            // holding the target stays alive while the routine runs, even if the routine replaces
            // the array or record it came from.
            vals[size_t(s)] = Value::MakeRef(target, std::move(c.owner));
        } else {
            Value v = args[i]->eval(c);
            p.type->coerce(v);
            vals[size_t(s)] = std::move(v);
        }
    }
    Frame f;
    f.vals = vals.data();
    f.up = up;
    PosGuard pg(c);
    {
        FrameGuard g(c, &f);
        // The Flow code is dropped here, so an exit ends the routine and does not reach the
        // caller's statements.
        r->body->exec(c);
    }
    pg.restore();
    // Slot 0 holds a function's result; a procedure gives an empty Value.
    return r->sig.result ? std::move(vals[0]) : Value();
}

struct UserCall : Expr {
    UserRoutine *r;
    std::vector<ExprP> args;
    // 0 makes the caller's own frame the enclosing one, as for a routine nested directly in the
    // caller; 1 fits a routine declared beside the caller in the same enclosing routine.
    int upFrames;      // static link: frames to walk up from the caller
    bool bare = false; // written without parentheses (may stand for the routine itself)
    explicit UserCall(UserRoutine *routine, int up) : r(routine), upFrames(up) {}
    bool isCall() const override { return true; }
    Value eval(Ctx &c) override {
        Frame *up = c.frame;
        for (int i = 0; i < upFrames; ++i)
            up = up->up;
        return CallRoutine(c, r, args, up);
    }
};

// A routine of the script as a procedural value (routines of the program's level only).
struct RoutineRef : Expr {
    UserRoutine *r;
    explicit RoutineRef(UserRoutine *routine) : r(routine) {}
    // The routine travels as an object pointer without a class, borrowed from the program.
    // ProcCall casts the pointer back, so a procedural value must hold nothing but a UserRoutine.
    Value eval(Ctx &) override { return BorrowObject(nullptr, r); }
};

// A call through a procedural value.
struct ProcCall : Expr {
    ExprP callee;
    std::vector<ExprP> args;
    bool isCall() const override { return true; }
    Value eval(Ctx &c) override {
        Value f = callee->eval(c);
        auto *r = static_cast<UserRoutine *>(f.objectPtr());
        if (!r)
            ThrowRun(QStringLiteral("Call of a procedural variable that is nil"),
                     QStringLiteral("EAccessViolation"));
        // The global frame serves as static link, which is right only because procedural values
        // are limited to routines of the program's level.
        return CallRoutine(c, r, args, c.global);
    }
};

// "Obj is TClass" and "Obj as TClass".
struct ClassTest : Expr {
    // For nil, "is" gives False while "as" passes the nil through without an error. An object of a
    // class that does not inherit from cls gives False or raises EInvalidCast.
    ExprP a;
    const HostClass *cls;
    bool cast;
    ClassTest(ExprP x, const HostClass *k, bool asCast) : a(std::move(x)), cls(k), cast(asCast) {}
    Value eval(Ctx &c) override {
        Value v = a->eval(c);
        const bool isNil = v.objectPtr() == nullptr;
        const HostClass *oc = v.objectClass();
        const bool match = !isNil && oc && oc->inheritsFrom(cls);
        if (!cast)
            return Value::Bool(match);
        if (!isNil && !match)
            ThrowRun(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
        return v;
    }
};

// A host routine, method or property getter: self (when a member) and the arguments.
struct HostCall : Expr {
    const HostFunction *fn;
    const Signature *sig;
    ExprP self;
    std::vector<ExprP> args;
    bool call = true;
    const HostClass::Member *member = nullptr; // properties: for assignments
    HostCall(const HostFunction *f, const Signature *s) : fn(f), sig(s) {}
    bool isCall() const override { return call; }
    // Tells nil from freed: the box outlives the object it stands for, so a variable that still
    // refers to a freed object is noticed before the host routine sees its pointer.
    static void checkObject(const Value &v) {
        ObjectBox *b = v.object();
        if (!b)
            ThrowRun(QStringLiteral("Access to a nil object"), QStringLiteral("EAccessViolation"));
        if (b->freed)
            ThrowRun(QStringLiteral("Access to a freed object"),
                     QStringLiteral("EAccessViolation"));
    }
    // Builds the pointer list for CallArgs. The caller must size tmp to the arguments plus extra
    // and fill the extra items at its end; tmp must not be resized here, as the pointers lead into
    // it.
    Value invoke(Ctx &c, const Value &selfValue, std::vector<Value> &tmp, size_t extra) {
        size_t n = args.size();
        Value *ptrs[16];
        std::vector<Value *> big;
        Value **pp = ptrs;
        // Up to 16 pointers fit on the stack, which spares an allocation for usual calls; 17 or
        // more use the vector.
        if (n + extra > 16) {
            big.resize(n + extra);
            pp = big.data();
        }
        for (size_t i = 0; i < n; ++i) {
            const Param &p = sig->params[i];
            if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
                // The host routine gets the variable's own address, so what it writes is in the
                // script's variable at once, with no copying back.
                pp[i] = args[i]->ref(c);
            } else {
                tmp[i] = args[i]->eval(c);
                p.type->coerce(tmp[i]);
                pp[i] = &tmp[i];
            }
        }
        for (size_t i = 0; i < extra; ++i)
            pp[n + i] = &tmp[n + i];
        CallArgs a(*c.engine, &selfValue, pp, int(n + extra));
        Value r = (*fn)(a);
        // The exchange clears the pending error before raising it, so it is raised once and does
        // not strike again at the next host call.
        if (c.eng->pendingError) // raised by an event routine the host ran meanwhile
            std::rethrow_exception(std::exchange(c.eng->pendingError, nullptr));
        if (sig->result)
            sig->result->coerce(r);
        return r;
    }
    Value eval(Ctx &c) override {
        Value s;
        if (self) {
            s = self->eval(c);
            checkObject(s);
        }
        std::vector<Value> tmp(args.size());
        return invoke(c, s, tmp, 0);
    }
};

struct EmptyStmt : Stmt {
    Flow exec(Ctx &) override { return Flow::Normal; }
};

struct Block : Stmt {
    std::vector<StmtP> list;
    Flow exec(Ctx &c) override {
        for (auto &s : list) {
            Flow f = s->exec(c);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};

// A statement list holding labels: a goto to one of them, coming up from any statement of the
// list, goes on at the label's statement.
struct LabelBlock : Block {
    std::vector<std::pair<int, size_t>> labels; // label, index in list
    Flow exec(Ctx &c) override {
        size_t i = 0;
        while (i < list.size()) {
            Flow f = list[i]->exec(c);
            if (f == Flow::Normal) {
                ++i;
                continue;
            }
            if (f != Flow::Goto || !jump(c, i))
                return f;
        }
        return Flow::Normal;
    }
    bool jump(Ctx &c, size_t &i) const {
        for (const auto &l : labels)
            if (l.first == c.gotoLabel) {
                i = l.second;
                c.tick(); // a loop made of gotos still polls the stop check
                return true;
            }
        return false;
    }
};

// "L: statement": a goto to L from inside the statement runs it again.
struct LabeledStmt : Stmt {
    int label;
    StmtP body;
    Flow exec(Ctx &c) override {
        for (;;) {
            Flow f = body->exec(c);
            if (f != Flow::Goto || c.gotoLabel != label)
                return f;
            c.tick();
        }
    }
};

struct GotoStmt : Stmt {
    int label;
    explicit GotoStmt(int l) : label(l) {}
    Flow exec(Ctx &c) override {
        c.gotoLabel = label;
        return Flow::Goto;
    }
};

struct Assign : Stmt {
    ExprP target, value;
    const Type *type;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        Value v = value->eval(c);
        type->coerce(v);
        Value *t = target->ref(c);
        *t = std::move(v);
        return Flow::Normal;
    }
};

struct PropSet : Stmt {
    const HostFunction *setter;
    HostCall *getter; // owns self and index arguments
    ExprP holder;
    ExprP value;
    const Type *type;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        Value s;
        if (getter->self) {
            s = getter->self->eval(c);
            HostCall::checkObject(s);
        }
        size_t n = getter->args.size();
        // One item more than the indices, for the new value: Cells[2, 3] := 'x' calls the setter
        // with 2, 3 and 'x'. The value is evaluated here, before invoke evaluates the indices.
        std::vector<Value> tmp(n + 1);
        tmp[n] = value->eval(c);
        type->coerce(tmp[n]);
        const HostFunction *saved = getter->fn;
        // Borrows the getter's node for the call, as it holds the signature and index arguments.
        // Its own function is put back on both ways out, or a later use of the node would call the
        // setter.
        getter->fn = setter;
        try {
            getter->invoke(c, s, tmp, 1);
        } catch (...) {
            getter->fn = saved;
            throw;
        }
        getter->fn = saved;
        return Flow::Normal;
    }
};

struct StrCharAssign : Stmt {
    ExprP target, index, value;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        Value v = value->eval(c);
        qint64 i = index->eval(c).toInt();
        Value *t = target->ref(c);
        // A target of another kind, such as a Char, is first turned into a string, since strRef
        // needs one to change in place.
        if (t->kind() != VKind::Str)
            *t = Value::Str(t->toString());
        QString &s = t->strRef();
        if (i < 1 || i > s.size())
            indexError(i);
        // A value that is not a Char gives its first character, or the null character when its
        // text is empty. Setting index 2 of 'abc' to 'x' changes s[1] and gives 'axc'.
        s[int(i - 1)] = v.kind() == VKind::Char
                            ? v.asChar()
                            : (v.toString().isEmpty() ? QChar() : v.toString()[0]);
        return Flow::Normal;
    }
};

struct ExprStmt : Stmt {
    ExprP e;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        e->eval(c);
        return Flow::Normal;
    }
};

struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, els;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        if (cond->eval(c).toBool())
            return then->exec(c);
        return els ? els->exec(c) : Flow::Normal;
    }
};

struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx &c) override {
        for (;;) {
            // Set again in each round because the body's statements have moved it; an error in the
            // condition would otherwise be reported at the body's last statement.
            c.pos = &pos;
            // Stands before the condition, so a loop with an empty body still polls the stop
            // check.
            c.tick();
            if (!cond->eval(c).toBool())
                return Flow::Normal;
            Flow f = body->exec(c);
            if (f == Flow::Break)
                return Flow::Normal;
            // Codes from Flow::Exit upward leave the loop and go to the enclosing statement;
            // others that are not Break start the next round.
            if (f >= Flow::Exit)
                return f;
        }
    }
};

struct RepeatStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx &c) override {
        for (;;) {
            c.tick();
            Flow f = body->exec(c);
            if (f == Flow::Break)
                return Flow::Normal;
            if (f >= Flow::Exit)
                return f;
            // The condition comes after the body, so the position is set only now.
            c.pos = &pos;
            if (cond->eval(c).toBool())
                return Flow::Normal;
        }
    }
};

struct ForStmt : Stmt {
    ExprP var, from, to;
    bool down = false;
    VKind kind = VKind::Int; // of the control variable
    StmtP body;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        // Both bounds are evaluated once, so changing their variables in the body does not alter
        // the number of rounds.
        qint64 a = from->eval(c).toInt();
        qint64 b = to->eval(c).toInt();
        if (down ? a < b : a > b)
            return Flow::Normal;
        // k does the counting and the script's variable only receives it, so an assignment to that
        // variable in the body lasts until the next round.
        for (qint64 k = a;; down ? --k : ++k) {
            Value *v = var->ref(c);
            if (kind == VKind::Char)
                *v = Value::Char(QChar(char16_t(k)));
            else if (kind == VKind::Bool)
                *v = Value::Bool(k != 0);
            else
                *v = Value::Int(k);
            c.tick();
            Flow f = body->exec(c);
            if (f == Flow::Break)
                return Flow::Normal;
            if (f >= Flow::Exit)
                return f;
            // Compared before stepping, so a loop up to the largest integer ends without
            // overflowing k. After a full run the variable keeps the last value unless the body
            // changed it: 1 to 3 leaves 3.
            if (k == b)
                break;
        }
        return Flow::Normal;
    }
};

struct CaseStmt : Stmt {
    struct Branch {
        std::vector<std::pair<qint64, qint64>> ranges;
        StmtP body;
    };
    ExprP selector;
    std::vector<Branch> branches;
    StmtP els;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        qint64 v = selector->eval(c).toInt();
        // Branches are tried in order and both ends of a range count, so with 1..5 before 5..9 the
        // value 5 takes the first. Without a match or an else part nothing happens.
        for (auto &b : branches)
            for (auto &r : b.ranges)
                if (v >= r.first && v <= r.second)
                    return b.body->exec(c);
        return els ? els->exec(c) : Flow::Normal;
    }
};

struct StrCaseStmt : Stmt {
    struct Branch {
        QStringList labels;
        StmtP body;
    };
    ExprP selector;
    std::vector<Branch> branches;
    StmtP els;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        const QString v = selector->eval(c).toString();
        // Labels must match exactly, including upper and lower case: 'abc' does not select 'ABC'.
        for (auto &b : branches)
            for (const QString &l : b.labels)
                if (l == v)
                    return b.body->exec(c);
        return els ? els->exec(c) : Flow::Normal;
    }
};

struct FlowStmt : Stmt {
    Flow flow;
    explicit FlowStmt(Flow f) : flow(f) {}
    Flow exec(Ctx &) override { return flow; }
};

struct RaiseStmt : Stmt {
    ExprP object; // null: raise the exception being handled again
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        if (!object) {
            if (c.handling.empty())
                ThrowRun(QStringLiteral("Re-raising an exception outside an exception handler"));
            // Raises the innermost exception being handled, with the position of this raise
            // statement.
            throw ScriptException{c.handling.back(), pos};
        }
        Value v = object->eval(c);
        HostCall::checkObject(v);
        throw ScriptException{v, pos};
    }
};

struct TryFinally : Stmt {
    StmtP body, fin;
    Flow exec(Ctx &c) override {
        Flow f;
        try {
            f = body->exec(c);
        } catch (...) {
            // The statements of the finally part move c.pos, so it is put back before the
            // exception goes on; an enclosing TryExcept takes the position of a host exception
            // from it.
            const SrcPos *p = c.pos;
            fin->exec(c);
            c.pos = p;
            throw;
        }
        // A goto inside the finally part may overwrite the shared label. Keeping it here lets a
        // goto that was leaving the body still reach its own target afterwards.
        const int label = c.gotoLabel; // of a goto leaving the body
        Flow g = fin->exec(c);
        // A finally part that itself leaves, for example by exit, replaces the way the body ended.
        if (g != Flow::Normal)
            return g;
        c.gotoLabel = label;
        return f;
    }
};

struct TryExcept : Stmt {
    struct Handler {
        const HostClass *cls;
        ExprP var; // the handler's variable, or null
        StmtP body;
    };
    StmtP body;
    std::vector<Handler> handlers;
    StmtP els; // the plain handler or the else part
    Flow exec(Ctx &c) override {
        Value exc;
        std::exception_ptr ep;
        SrcPos where;
        size_t handling = c.handling.size();
        try {
            // Only the body runs inside this try; handlers run after the catch clauses, so an
            // exception raised by a handler goes to an enclosing try statement.
            return body->exec(c);
        } catch (const ScriptFatal &) {
            throw;
        } catch (const ScriptException &e) {
            exc = e.object;
            where = e.pos;
            ep = std::current_exception();
        } catch (...) {
            // An exception that is not a ScriptException, such as one thrown by a host routine,
            // becomes a script object here, so handlers can test its class like any other.
            exc = CurrentExceptionObject(*c.eng);
            where = c.pos ? *c.pos : SrcPos();
            ep = std::current_exception();
        }
        // Drops entries of handlers within the body that an exception left, as runHandler removes
        // its entry only on a normal return. A later plain raise would otherwise pick up an old
        // exception.
        c.handling.resize(handling);
        const HostClass *cls = exc.objectClass();
        auto *data = exc.as<ExceptionData>();
        for (auto &h : handlers) {
            bool match = cls && cls->inheritsFrom(h.cls);
            // A handler for the base exception class takes any object carrying ExceptionData, even
            // if its class does not lead to that base.
            if (!match && data && h.cls == c.eng->exception)
                match = true;
            if (!match)
                continue;
            if (h.var)
                *h.var->ref(c) = exc;
            return runHandler(c, exc, h.body.get());
        }
        if (els)
            return runHandler(c, exc, els.get());
        // Handlers were given but none fitted, so the exception goes on with its object and the
        // position where it arose. With neither handlers nor an else part it ends here.
        if (!handlers.empty()) {
            c.pos = nullptr;
            throw ScriptException{exc, where};
        }
        return Flow::Normal;
    }
    Flow runHandler(Ctx &c, const Value &exc, Stmt *s) {
        // While the handler runs, its exception is the last entry, which is what a raise without
        // an object uses.
        c.handling.push_back(exc);
        Flow f = s->exec(c);
        c.handling.pop_back();
        return f;
    }
};

// with: the target's storage (records) or value (objects) kept in a frame slot.
struct WithStmt : Stmt {
    ExprP target;
    ExprP slot; // VarExpr of the hidden slot, not by reference
    // True refers to the record's own storage, so changes to its fields reach the original; False
    // keeps the value in the slot. In both cases the target is evaluated once, so with a[i] stays
    // on the same item when i changes in the body.
    bool byRef;
    StmtP body;
    Flow exec(Ctx &c) override {
        c.pos = &pos;
        // The slot comes first because its ref clears c.owner; taken after the target, it would
        // lose the owner that the reference needs.
        Value *s = slot->ref(c);
        if (byRef) {
            Value *t = target->ref(c);
            t->detach();
            *s = Value::MakeRef(t, std::move(c.owner));
        } else {
            *s = target->eval(c);
        }
        return body->exec(c);
    }
};

} // namespace Platform::Pascal
