#pragma once

// The executable tree: the compiler builds resolved nodes, the run time walks them.

#include "platform/pascal/internal.h"

namespace Platform::Pascal {

// How a statement ended. Goto carries its label in Ctx::gotoLabel up to the statement list
// that holds the label.
enum class Flow : quint8 { Normal, Break, Continue, Exit, Goto };

struct Expr {
    SrcPos pos;
    const Type *type = nullptr;
    virtual ~Expr() = default;
    virtual Value eval(Ctx &c) = 0;
    // The storage of an assignable expression (nullptr when it has none).
    virtual Value *ref(Ctx &) { return nullptr; }
    virtual bool isLValue() const { return false; }
    virtual bool isConst() const { return false; }
    virtual bool isCall() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

struct Stmt {
    SrcPos pos;
    virtual ~Stmt() = default;
    virtual Flow exec(Ctx &c) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct UserRoutine {
    QString name;
    Signature sig;
    int level = 1;
    int frameSize = 0;
    std::vector<int> paramSlots;
    std::vector<Value> init; // the frame's initial values
    StmtP body;
    bool defined = false;
    bool resultAssigned = false;
    SrcPos pos;
};

struct Program {
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<UserRoutine>> routines;
    UserRoutine main; // level 0: its frame holds the globals
    std::vector<int> hostVarSlots;
    std::vector<StmtP> initStmts; // typed constants and initialised variables
    std::vector<Value> globals;
    QStringList files; // include files by number (0 the main text)
    std::vector<std::shared_ptr<HostRoutine>> hostRoutines; // kept alive for the calls
    std::vector<std::unique_ptr<Signature>> sigs;           // of procedural types
};

} // namespace Platform::Pascal
