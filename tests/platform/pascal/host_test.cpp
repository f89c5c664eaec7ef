/*
 * Tests the border between the Pascal engine and the program that hosts it. Routines, types,
 * classes and variables are registered from Pascal declaration texts and backed by C++ callbacks,
 * which read their arguments from CallArgs and write var parameters back into it. Scripts then run
 * through ScriptHost, whose run returns the output lines joined by bars, with a final RUNTIME or
 * COMPILE part on failure. Registration has to come before the compile that uses the names, while
 * variables can be set and members bound later. Further tests cover stopping, limits on depth and
 * memory, and errors that cross the border in either direction.
 */
#include "scripthost.h"

#include "platform/pascal/stringlist.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <stdexcept>

using namespace Platform::Pascal;
using PascalTest::ScriptHost;

namespace {

// A record of 14 fields on one line, with runs of spaces and a trailing semicolon. The parser must
// accept the text as it stands, and the test below reads the fields by their index in it: 0
// PhoneNum, 4 Duration, 8 ServicePrep, 13 Cost.
const char *kCallRecText =
    "  record     PhoneNum: string;     CallDateTime: string;     Abonent: string;     "
    "AbonentPrep: string;     Duration: cardinal;     Direction: string;     CallType: string;     "
    "Service: string;     ServicePrep: string;     SubService: string;     ZonePC: string;     "
    "ZoneVTK: string;     local_MG_roum: string;     Cost: currency;   end; ";

} // namespace

// Registers a set of host routines in varied declaration styles and calls them from one script.
// The output checks the values the script got back, the captured locals check what the host
// received.
TEST(PascalHost, DeclarationTextsOfThePluginHost) {
    ScriptHost h;
    Engine &e = *h.engine;
    QString asked;
    e.registerFunction(
        QStringLiteral(
            "function InputQueryStr(ACaption, APrompt: string; var Value: string): boolean;"),
        [&](CallArgs &a) {
            // The var parameter is read before it is overwritten, which shows that the old value
            // of the script's variable reaches the host.
            asked = a.str(0) + QLatin1Char('/') + a.str(1) + QLatin1Char('/') + a.str(2);
            // Storing into the argument list is what changes the script's variable after the call.
            a[2] = Value::Str(QStringLiteral("typed"));
            return Value::Bool(true);
        });
    e.registerFunction(
        QStringLiteral(
            "function InputQueryDbl(ACaption, APrompt: string; var Value: double): boolean;"),
        [](CallArgs &a) {
            a[2] = Value::Float(a.real(2) * 2);
            return Value::Bool(true);
        });
    e.registerFunction(
        QStringLiteral(
            "function InputQueryInt(ACaption, APrompt: string; var Value: integer): boolean;"),
        [](CallArgs &a) {
            // The function returns False but still changes its var parameter. The script prints n
            // in the "not" branch and must show 42, so the write does not depend on the result.
            a[2] = Value::Int(a.integer(2) + 1);
            return Value::Bool(false);
        });
    QStringList shown;
    e.registerFunction(QStringLiteral("procedure ShowMessage(const Msg: string);"),
                       [&](CallArgs &a) {
                           shown << a.str(0);
                           return Value();
                       });
    e.registerFunction(
        QStringLiteral("function RightStr(const AText: String; const ACount: Integer): String;"),
        [](CallArgs &a) { return Value::Str(a.str(0).right(int(a.integer(1)))); });
    e.registerFunction(
        QStringLiteral("function LeftStr(const AText: String; const ACount: Integer): String;"),
        [](CallArgs &a) { return Value::Str(a.str(0).left(int(a.integer(1)))); });
    // Starts at -1, a value the script does not pass, so a call that did not happen cannot be
    // mistaken for one.
    qint64 waited = -1;
    // The dot is part of the registered name, and the space before the bracket must be accepted
    // too.
    e.registerFunction(QStringLiteral("procedure CommonMethods.wait (msec: cardinal);"),
                       [&](CallArgs &a) {
                           waited = a.integer(0);
                           return Value();
                       });
    e.registerFunction(
        QStringLiteral(
            "function StrToFloatDef(const S: string; const Default: Extended): Extended;"),
        [](CallArgs &a) {
            bool ok = false;
            // A comma is accepted as decimal separator: "12,5" is read as 12.5, while "abc" does
            // not convert and gives the default of 7.
            double d = a.str(0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            return Value::Float(ok ? d : a.real(1));
        });
    // Always true, so the while loop in the script ends only through its Break.
    e.registerFunction(QStringLiteral("function Processing: boolean;"),
                       [](CallArgs &) { return Value::Bool(true); });
    e.registerFunction(QStringLiteral("function DetailFileName: string;"),
                       [](CallArgs &) { return Value::Str(QStringLiteral("/data/detail.txt")); });
    // The type has to be known before a declaration mentions it, so this comes ahead of
    // LoadCallBack and EmptyCallRec.
    e.registerType(QStringLiteral("TCallRec"), QString::fromLatin1(kCallRecText));
    std::vector<Value> delivered;
    e.registerFunction(
        QStringLiteral("procedure LoadCallBack (const CallRec: TCallRec; LoadPercent: integer)"),
        [&](CallArgs &a) {
            // The script clears R right after this call, yet the checks at the end expect the old
            // contents. The value kept here must therefore be independent of the script's
            // variable.
            delivered.push_back(a[0]);
            delivered.push_back(a[1]);
            return Value();
        });
    const Type *rec = e.findType(QStringLiteral("TCallRec"));
    ASSERT_TRUE(rec);
    // Ends the test if the record was parsed wrongly, since fields up to index 13 are read next.
    ASSERT_EQ(rec->fields.size(), 14u);
    EXPECT_EQ(rec->fields[4].name, QStringLiteral("Duration"));
    EXPECT_EQ(rec->fields[13].type->kind, TKind::Currency);
    e.registerFunction(QStringLiteral("procedure EmptyCallRec(var CallRec: TCallRec);"),
                       [rec](CallArgs &a) {
                           // Replaces the whole record through the var parameter with the default
                           // of its type: empty strings and zeros, as the script then verifies.
                           a[0] = rec->defaultValue();
                           return Value();
                       });
    e.registerVariable(QStringLiteral("Application"), QStringLiteral("TStringList"));

    QString out = h.run(QStringLiteral(R"(
var s: string; d: double; n: integer; R: TCallRec;
begin
  s := 'old';
  if InputQueryStr('Cap', 'Prompt', s) then WriteLn(s);
  d := 1.25; InputQueryDbl('a', 'b', d); WriteLn(FloatToStr(d));
  n := 41; if not InputQueryInt('a', 'b', n) then WriteLn(IntToStr(n));
  ShowMessage('hello');
  WriteLn(LeftStr('abcdef', 2) + RightStr('abcdef', 3));
  CommonMethods.wait(250);
  WriteLn(FloatToStr(StrToFloatDef('12,5', 0)) + ' ' + FloatToStr(StrToFloatDef('abc', 7)));
  while Processing do begin WriteLn(DetailFileName); Break; end;
  R.PhoneNum := '4951234567'; R.ServicePrep := 'CALL'; R.Duration := 60; R.Cost := 1.5;
  LoadCallBack(R, 50);
  EmptyCallRec(R);
  if (R.PhoneNum = '') and (R.Duration = 0) and (R.Cost = 0) and (R.ServicePrep = '') then WriteLn('empty');
end.)"));
    // The parts in order: the text from InputQueryStr, 1.25 doubled, 41 plus 1, "ab" joined with
    // "def", the two conversions, the file name, and the check of the cleared record.
    EXPECT_EQ(out, QStringLiteral("typed|2.5|42|abdef|12.5 7|/data/detail.txt|empty"));
    EXPECT_EQ(asked, QStringLiteral("Cap/Prompt/old"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("hello")});
    EXPECT_EQ(waited, 250);
    ASSERT_EQ(delivered.size(), 2u);
    const Value &r = delivered[0];
    EXPECT_EQ(r.fieldAt(0).asStr(), QStringLiteral("4951234567"));
    EXPECT_EQ(r.fieldAt(8).asStr(), QStringLiteral("CALL"));
    EXPECT_EQ(r.fieldAt(4).asInt(), 60);
    // Currency is held as a whole number of ten-thousandths, so 1.5 is 15000.
    EXPECT_EQ(r.fieldAt(13).asCurr().Raw(), 15000);
    EXPECT_EQ(delivered[1].asInt(), 50);
}

// A fault in a declaration is a mistake of the host program, so it is thrown at registration and
// not left for the first script: a parameter without a name, an unknown type, and a record without
// its end.
TEST(PascalHost, BadDeclarationTextsAreRefused) {
    Engine e;
    EXPECT_THROW(e.registerFunction(QStringLiteral("function F(: integer;"), {}),
                 std::invalid_argument);
    EXPECT_THROW(e.registerFunction(QStringLiteral("function F(x: TNoSuchType): integer;"), {}),
                 std::invalid_argument);
    EXPECT_THROW(e.registerType(QStringLiteral("T"), QStringLiteral("record a: string")),
                 std::invalid_argument);
}

namespace {

// A fake grid and query for the class bindings.
struct FakeGrid {
    int cols = 3, rows = 2;
    // The key is column first, then row, the same order as the indices of the Cells property. A
    // cell that was not written reads as an empty string.
    std::map<std::pair<qint64, qint64>, QString> cells;
};
struct FakeQuery {
    std::shared_ptr<TStringList> sql = std::make_shared<TStringList>();
    QStringList names{QStringLiteral("Name"), QStringLiteral("Cost")};
    QList<QStringList> rows{{QStringLiteral("a"), QStringLiteral("1")},
                            {QStringLiteral("b"), QStringLiteral("2")}};
    // The current row, moved by First and Next. It may equal the number of rows, which is what Eof
    // reports.
    int at = 0;
    bool open = false;
};
// A column of the query without a row of its own: the row is taken from the query at the moment a
// property is read. It does not own the query, which must outlive it.
struct FakeField {
    FakeQuery *q;
    int col;
};

// Registers the classes in the order in which they refer to each other: TField and TDataSet before
// the query that returns them, and the query before the grid method that takes one. The callbacks
// hold no data of their own and find the C++ object through selfAs, so the type named there must
// match the pointer given to BorrowObject or OwnObject.
void registerFakes(Engine &e) {
    HostClass &field = e.registerClass(QStringLiteral("TField"));
    field.property(QStringLiteral("property AsString: string;"), [](CallArgs &a) {
        auto *f = a.selfAs<FakeField>();
        // Uses the current row without a check, so a script has to test Eof before it reads a
        // field.
        return Value::Str(f->q->rows[f->q->at][f->col]);
    });
    field.property(QStringLiteral("property AsInteger: Integer;"), [](CallArgs &a) {
        auto *f = a.selfAs<FakeField>();
        return Value::Int(f->q->rows[f->q->at][f->col].toInt());
    });
    // Declared as Variant but filled with a string, so the script can join it to text without a
    // conversion.
    field.property(QStringLiteral("property Value: Variant;"), [](CallArgs &a) {
        auto *f = a.selfAs<FakeField>();
        return Value::Str(f->q->rows[f->q->at][f->col]);
    });
    HostClass &ds = e.registerClass(QStringLiteral("TDataSet"));
    ds.method(QStringLiteral("procedure Next;"), [](CallArgs &a) {
        a.selfAs<FakeQuery>()->at++;
        return Value();
    });
    ds.method(QStringLiteral("procedure First;"), [](CallArgs &a) {
        a.selfAs<FakeQuery>()->at = 0;
        return Value();
    });
    ds.property(QStringLiteral("property Eof: Boolean;"), [](CallArgs &a) {
        auto *q = a.selfAs<FakeQuery>();
        return Value::Bool(q->at >= q->rows.size());
    });
    HostClass &query = e.registerClass(QStringLiteral("TROADOQuery"));
    // The lambdas below keep these pointers and use them when a script runs, long after this
    // function has returned. They rely on the class objects staying at the same address in the
    // engine.
    const HostClass *fieldCls = &field, *dsCls = &ds;
    query.method(QStringLiteral("Procedure Open"), [](CallArgs &a) {
        auto *q = a.selfAs<FakeQuery>();
        // Uses the exception class of the runtime library, while FieldByName throws a standard C++
        // one. The exception test needs both kinds.
        if (q->sql->Text().trimmed().isEmpty())
            throw Rtl::Exception(QStringLiteral("SQL text is empty"));
        q->open = true;
        q->at = 0;
        return Value();
    });
    query.method(QStringLiteral("Function FieldByName( const FieldName : string) : TField"),
                 [fieldCls](CallArgs &a) {
                     auto *q = a.selfAs<FakeQuery>();
                     // The position is -1 for an unknown name and has to be refused before it is
                     // used as an index.
                     int col = int(q->names.indexOf(a.str(0)));
                     if (col < 0)
                         throw std::runtime_error("Field not found");
                     // The field is created for this call and has no other owner, so its lifetime
                     // is handed over with the shared pointer.
                     return OwnObject(fieldCls, std::make_shared<FakeField>(FakeField{q, col}));
                 });
    const HostClass *sl = e.stringListClass();
    query.property(QStringLiteral("property SQL: TStringList;"), [sl](CallArgs &a) {
        // The list belongs to the query, so the script gets a borrowed object. Changes made
        // through it, such as SQL.Add, act on the query's own list.
        return BorrowObject(sl, a.selfAs<FakeQuery>()->sql.get());
    });
    // Hands out the same FakeQuery under another class, which is why the callbacks of TDataSet
    // also cast to FakeQuery and why Next moves the row that FieldByName reads.
    query.property(QStringLiteral("property DataSet: TDataSet;"),
                   [dsCls](CallArgs &a) { return BorrowObject(dsCls, a.selfAs<FakeQuery>()); });
    HostClass &grid = e.registerClass(QStringLiteral("TROMyAdvStringGrid"));
    // The word default lets a script write Grid[1, 1] for Grid.Cells[1, 1]. The setter receives
    // the indices first and the new value after them, here as argument 2.
    grid.property(
        QStringLiteral("property Cells[ACol, ARow: Integer]: string; default;"),
        [](CallArgs &a) {
            auto *g = a.selfAs<FakeGrid>();
            auto key = std::make_pair(a.integer(0), a.integer(1));
            if (a.integer(0) >= g->cols || a.integer(1) >= g->rows)
                throw Rtl::Exception(QStringLiteral("Cell outside the grid"));
            return Value::Str(g->cells[key]);
        },
        [](CallArgs &a) {
            a.selfAs<FakeGrid>()->cells[{a.integer(0), a.integer(1)}] = a.str(2);
            return Value();
        });
    // A second view of the same cells: numbers are stored as text, so a value written through Ints
    // can be read through Cells. Text that is not a number reads as 0.
    grid.property(
        QStringLiteral("property Ints[ACol, ARow: Integer]: Integer;"),
        [](CallArgs &a) {
            return Value::Int(
                a.selfAs<FakeGrid>()->cells[{a.integer(0), a.integer(1)}].trimmed().toInt());
        },
        [](CallArgs &a) {
            a.selfAs<FakeGrid>()->cells[{a.integer(0), a.integer(1)}] =
                QString::number(a.integer(2));
            return Value();
        });
    grid.property(
        QStringLiteral("property RowCount: Integer;"),
        [](CallArgs &a) { return Value::Int(a.selfAs<FakeGrid>()->rows); },
        [](CallArgs &a) {
            // Without indices the new value is argument 0.
            a.selfAs<FakeGrid>()->rows = int(a.integer(0));
            return Value();
        });
    grid.method(QStringLiteral("Procedure LoadFromQuery( Query : TROADOQuery)"), [](CallArgs &a) {
        auto *g = a.selfAs<FakeGrid>();
        auto *q = a[0].as<FakeQuery>();
        // Covers both a missing object and a query that was not opened, since reading a closed
        // query is an error the script must see.
        if (!q || !q->open)
            throw Rtl::Exception(QStringLiteral("Query не содержит данных (закрыт)"));
        // One row more than the query has, for the column names in row 0. Only these names are
        // copied; the data rows stay empty for the script to fill.
        g->rows = int(q->rows.size()) + 1;
        for (int c = 0; c < q->names.size(); ++c)
            g->cells[{c, 0}] = q->names[c];
        return Value();
    });
    e.registerVariable(QStringLiteral("Grid"), QStringLiteral("TROMyAdvStringGrid"));
    e.registerVariable(QStringLiteral("Query"), QStringLiteral("TROADOQuery"));
}

} // namespace

// Follows a script through chains such as Query.SQL.Add and Query.FieldByName('Cost').Value, where
// each step returns another host object.
TEST(PascalHost, HostClassesWithIndexedPropertiesAndChains) {
    ScriptHost h;
    registerFakes(*h.engine);
    FakeGrid grid;
    FakeQuery query;
    h.engine->setVariable(
        QStringLiteral("Grid"),
        BorrowObject(h.engine->findClass(QStringLiteral("TROMyAdvStringGrid")), &grid));
    h.engine->setVariable(QStringLiteral("Query"),
                          BorrowObject(h.engine->findClass(QStringLiteral("TROADOQuery")), &query));
    QString out = h.run(QStringLiteral(R"(
var total, r: Integer;
begin
  Query.SQL.Text := 'select Name, Cost from $Detail';
  Query.SQL.Add('where 1 = 1');
  Query.Open;
  total := 0;
  while not Query.DataSet.Eof do begin
    WriteLn(Query.FieldByName('Name').AsString + '=' + Query.FieldByName('Cost').Value);
    total := total + Query.FieldByName('Cost').AsInteger;
    Query.DataSet.Next;
  end;
  Grid.LoadFromQuery(Query);
  Grid.Cells[2, 1] := 'x'; Grid[1, 1] := 'y';
  Grid.Ints[0, 1] := total;
  r := Grid.RowCount; Grid.RowCount := r + 1;
  with Grid do WriteLn(Cells[0, 0] + Cells[1, 0] + Grid[1, 1] + Cells[2, 1] + IntToStr(Ints[0, 1]));
  WriteLn(IntToStr(Query.SQL.Count));
end.)"));
    // The loop prints a=1 and b=2 and adds up to 3. The next line is made of the two column names,
    // y from column 1, x from column 2 and the total from column 0. The last 2 is the number of
    // SQL lines, one from Text and one from Add.
    EXPECT_EQ(out, QStringLiteral("a=1|b=2|NameCostyx3|2"));
    // Two data rows and the header give 3, and the script raises RowCount by one.
    EXPECT_EQ(grid.rows, 4);
    // Reads the list on the C++ side, which shows that the script worked on the query's own list
    // and not on a copy.
    EXPECT_EQ(query.sql->Strings(0), QStringLiteral("select Name, Cost from $Detail"));
}

// C++ exceptions from callbacks must arrive in the script as exceptions it can catch, with the
// message kept. One that is not caught ends the run as a run-time error, after the finally block
// has run.
TEST(PascalHost, HostExceptionsBecomeScriptErrors) {
    ScriptHost h;
    registerFakes(*h.engine);
    FakeGrid grid;
    FakeQuery query;
    h.engine->setVariable(
        QStringLiteral("Grid"),
        BorrowObject(h.engine->findClass(QStringLiteral("TROMyAdvStringGrid")), &grid));
    h.engine->setVariable(QStringLiteral("Query"),
                          BorrowObject(h.engine->findClass(QStringLiteral("TROADOQuery")), &query));
    // Caught by the script: message and class of the host's exception.
    EXPECT_EQ(h.run(QStringLiteral(R"(
begin
  try Query.Open; except on E: Exception do WriteLn(E.ClassName + ': ' + E.Message); end;
  try WriteLn(Query.FieldByName('Nope').AsString); except on E: Exception do WriteLn(E.Message); end;
  try Grid.LoadFromQuery(Query) finally WriteLn('finally') end;
end.)")),
              QStringLiteral("Exception: SQL text is empty|Field not found|finally|RUNTIME: "
                             "Query не содержит данных (закрыт)"));
    const RuntimeError &err = h.engine->runtimeError();
    EXPECT_EQ(err.line, 5);
    EXPECT_EQ(err.column, 7);
    EXPECT_FALSE(err.stopped);
    // A nil object is a run-time error with its position, not a crash.
    h.engine->setVariable(QStringLiteral("Grid"), Value::Nil());
    // The output written before the error is kept in front of it.
    EXPECT_EQ(h.run(QStringLiteral("begin\n  WriteLn('a');\n  Grid.Cells[0, 0] := 'x';\nend.")),
              QStringLiteral("a|RUNTIME: Access to a nil object"));
    EXPECT_EQ(h.engine->runtimeError().line, 3);
}

// Covers an empty while loop, an empty repeat loop and a loop that calls Sleep. None of them ends
// by itself, so the test finishes only if the engine asks the stop check while it runs them.
TEST(PascalHost, StopCheckEndsARunawayScript) {
    for (const char *script : {"begin while true do ; end.", "begin repeat until false; end.",
                               "procedure P; begin P; end; begin while true do Sleep(5); end."}) {
        ScriptHost h;
        int polls = 0;
        // Answers yes from the 21st question on, so each script has to be polled repeatedly and
        // not just once at its start.
        h.engine->setStopCheck([&] { return ++polls > 20; });
        ASSERT_TRUE(h.engine->compile(QString::fromLatin1(script)))
            << h.compileErrors().toStdString();
        EXPECT_FALSE(h.engine->execute());
        EXPECT_TRUE(h.engine->runtimeError().stopped) << script;
        // try/except in the script cannot swallow the stop.
    }
    ScriptHost h;
    int polls = 0;
    h.engine->setStopCheck([&] { return ++polls > 5; });
    EXPECT_EQ(
        h.run(QStringLiteral("begin try while true do ; except WriteLn('swallowed'); end; end.")),
        QStringLiteral("|RUNTIME: Script stopped"));
    EXPECT_TRUE(h.engine->runtimeError().stopped);
}

// Scripts that would exhaust the stack or the memory of the host must end with an error of their
// own, at run time or already while compiling.
TEST(PascalHost, RecursionAndMemoryAreBounded) {
    ScriptHost h;
    h.engine->setMaxDepth(200);
    // The script wraps the call in try and except, but the limit must end the run all the same: no
    // "no" in the output.
    EXPECT_EQ(h.run(QStringLiteral("procedure P(n: Integer); begin P(n + 1); end; begin try P(0); "
                                   "except WriteLn('no'); end; end.")),
              QStringLiteral("|RUNTIME: Recursion too deep (more than 200 nested calls)"));
    // A second host with the default limit, because the first now stops at 200. D(990) needs 991
    // nested calls and must still succeed, so the default cannot be lowered below that.
    ScriptHost deep;
    EXPECT_EQ(deep.run(QStringLiteral("function D(n: Integer): Integer; begin if n = 0 then Result "
                                      ":= 0 else Result := D(n - 1) + 1; end;"
                                      " begin WriteLn(IntToStr(D(990))); end.")),
              QStringLiteral("990"));
    // One megabyte, which stays in force for the remaining scripts of this host.
    h.engine->setMaxMemory(1024 * 1024);
    QString r =
        h.run(QStringLiteral("var a: array of Integer; begin SetLength(a, 10000000); end."));
    EXPECT_TRUE(r.contains(QLatin1String("Out of script memory"))) << r.toStdString();
    r = h.run(QStringLiteral("var s: string; begin s := StringOfChar('x', 100000000); end."));
    EXPECT_TRUE(r.contains(QLatin1String("Out of script memory"))) << r.toStdString();
    // Grows in small steps where the cases before ask for one huge block. Two characters doubled
    // 20 times are 2,097,152, so the limit is passed after few rounds.
    r = h.run(QStringLiteral("var s: string; begin s := 'ab'; while true do s := s + s; end."));
    EXPECT_TRUE(r.contains(QLatin1String("Out of script memory"))) << r.toStdString();
    // The size of a fixed array is known from its declaration, so it is refused by the compiler,
    // at the column where the type begins.
    r = h.run(QStringLiteral("var a: array[1..100000000] of Integer; begin end."));
    EXPECT_EQ(r, QStringLiteral("COMPILE: [Error] (1:8): Array too large"));
    // Deep nesting in the text is a compile error, not a crash.
    r = h.run(QStringLiteral("var i: Integer; begin i := ") + QString(5000, QLatin1Char('(')) +
              QStringLiteral("1") + QString(5000, QLatin1Char(')')) + QStringLiteral("; end."));
    // 5000 nested brackets would otherwise take the parser as many levels deep into its own
    // recursion.
    EXPECT_TRUE(r.contains(QLatin1String("nested too deeply"))) << r.left(80).toStdString();
    // Within the limit, memory freed by SetLength is counted back.
    r = h.run(
        QStringLiteral("var a: array of Integer; i: Integer; begin for i := 1 to 100 do begin "
                       "SetLength(a, 10000); SetLength(a, 0); end; WriteLn('ok'); end."));
    // The loop allocates 1,000,000 elements in total but holds at most 10,000 at a time. If freed
    // memory were not subtracted, the budget would run out before the end.
    EXPECT_EQ(r, QStringLiteral("ok"));
}

// A run-time error gives the place of the failing statement and a Pascal class name, so a script's
// author can find and handle it.
TEST(PascalHost, RunTimeErrorsCarryTheirPosition) {
    ScriptHost h;
    EXPECT_EQ(h.run(QStringLiteral(
                  "var a: array of Integer; i: Integer;\nbegin\n  i := 3;\n  a[i] := 1;\nend.")),
              QStringLiteral("|RUNTIME: Index 3 out of range"));
    EXPECT_EQ(h.engine->runtimeError().line, 4);
    EXPECT_EQ(h.engine->runtimeError().column, 3);
    EXPECT_EQ(h.engine->runtimeError().className, QStringLiteral("ERangeError"));
    // Just the prefix is compared, which leaves the wording of the conversion error open; class
    // and line are checked below.
    EXPECT_EQ(
        h.run(QStringLiteral("var i: Integer;\nbegin\n  i := StrToInt('abc');\nend.")).left(9),
        QStringLiteral("|RUNTIME:"));
    EXPECT_EQ(h.engine->runtimeError().className, QStringLiteral("EConvertError"));
    EXPECT_EQ(h.engine->runtimeError().line, 3);
}

TEST(PascalHost, AHostCallbackCannotRestartTheRunningScript) {
    ScriptHost h;
    // Starts as true so that the last check also fails if the callback was not called at all.
    bool nested = true;
    h.engine->registerFunction(QStringLiteral("procedure Again;"), [&](CallArgs &a) {
        // Both calls must be refused by returning false. A compile accepted here would replace the
        // program that is being executed, and the outer script must go on to print "done".
        nested = a.engine().execute();
        EXPECT_FALSE(a.engine().compile(QStringLiteral("begin end.")));
        return Value();
    });
    EXPECT_EQ(h.run(QStringLiteral("begin Again; WriteLn('done'); end.")), QStringLiteral("done"));
    EXPECT_FALSE(nested);
}

// An event routine the host runs gets its var arguments back to the host; an error it raises
// where the host cannot raise it is the script's error as the host routine returns.
TEST(PascalHost, EventRoutinesReturnVarArgumentsAndDeferTheirErrors) {
    ScriptHost h;
    // A routine type, which lets a script pass one of its own procedures to the host.
    h.engine->registerType(QStringLiteral("TKeyEvent"),
                           QStringLiteral("procedure(Tag: Integer; var Key: Char)"));
    h.engine->registerFunction(
        QStringLiteral("function Press(Handler: TKeyEvent; Key: Char): Char;"), [](CallArgs &a) {
            // The arguments are built by hand in the order of the event type: Tag is 7 and Key is
            // the character given to Press.
            std::vector<Value> args{Value::Int(7), a[1]};
            // The error comes back from callEvent as a value and is not thrown through the host's
            // code. Passing it to deferError makes it the script's error once this callback has
            // returned.
            if (std::exception_ptr e = a.engine().callEvent(a[0], args))
                a.engine().deferError(e);
            // The event may have changed its var parameter, and the new value is found in the same
            // place of the list.
            return args[1];
        });
    const QString script = QStringLiteral(R"(
procedure Upper(Tag: Integer; var Key: Char);
begin
  if Key = 'x' then raise Exception.Create('no x');
  Key := UpperCase(Key)[1];
  WriteLn(IntToStr(Tag));
end;
begin
  WriteLn(Press(Upper, 'a'));
  try
    WriteLn(Press(Upper, 'x'));
  except
    on E: Exception do WriteLn('caught ' + E.Message);
  end;
  Press(Upper, 'x');
  WriteLn('not reached');
end.)");
    // For 'a' the handler prints the tag 7 before Press returns and A is printed. For 'x' it
    // raises before printing, so the first such call is caught and the second ends the script.
    EXPECT_EQ(h.run(script), QStringLiteral("7|A|caught no x|RUNTIME: no x"));
    EXPECT_EQ(h.engine->runtimeError().line, 4); // the raise
}

// Compiled once and run twice: 5 becomes 6 and then 7. Neither compile nor the start of a run may
// reset a variable that belongs to the host.
TEST(PascalHost, HostVariablesKeepTheirValuesAcrossRuns) {
    ScriptHost h;
    h.engine->registerVariable(QStringLiteral("Counter"), QStringLiteral("Integer"));
    h.engine->setVariable(QStringLiteral("Counter"), Value::Int(5));
    ASSERT_TRUE(h.engine->compile(QStringLiteral("begin Counter := Counter + 1; end.")));
    ASSERT_TRUE(h.engine->execute());
    ASSERT_TRUE(h.engine->execute());
    EXPECT_EQ(h.engine->variable(QStringLiteral("Counter")).asInt(), 7);
}

// A host can declare the members of a class first and supply the code later. Until then the
// placeholder callbacks run, and their error is what the script sees.
TEST(PascalHost, MembersDeclaredFirstAreBoundLater) {
    ScriptHost h;
    Engine &e = *h.engine;
    const auto unbound = [](CallArgs &) -> Value {
        throw Rtl::Exception(QStringLiteral("not bound"));
    };
    // The parent is unknown, which is not an error here: the class is registered without one.
    HostClass &c = e.registerClass(QStringLiteral("TCounter"), QStringLiteral("TNoSuchParent"));
    EXPECT_EQ(c.parent(), nullptr);
    c.method(QStringLiteral("function Next: integer;"), unbound);
    c.property(QStringLiteral("property Step: integer;"), unbound, unbound);
    c.property(QStringLiteral("property Name: string;"), unbound);
    e.registerVariable(QStringLiteral("C"), QStringLiteral("TCounter"));
    struct Counter {
        qint64 value = 0, step = 1;
    } counter;
    e.setVariable(QStringLiteral("C"), BorrowObject(&c, &counter));
    const QString script = QStringLiteral("begin C.Step := 5; WriteLn(IntToStr(C.Next)); end.");
    ASSERT_TRUE(e.compile(script)) << h.compileErrors().toStdString();
    EXPECT_FALSE(e.execute());
    // The first statement assigns Step, so the placeholder of the setter fails before Next is
    // called.
    EXPECT_EQ(e.runtimeError().message, QStringLiteral("not bound"));

    // The member was declared as Next. Names are matched without regard to case, as in Pascal.
    c.bind(QStringLiteral("next"), [](CallArgs &a) {
        auto *k = a.selfAs<Counter>();
        // Adds the step and returns the new value: with Step set to 5 and value at 0 the script
        // prints 5.
        return Value::Int(k->value += k->step);
    });
    c.bind(
        QStringLiteral("Step"), [](CallArgs &a) { return Value::Int(a.selfAs<Counter>()->step); },
        [](CallArgs &a) {
            a.selfAs<Counter>()->step = a.integer(0);
            return Value();
        });
    // Bound after compiling: the compiled program calls the bound routines.
    h.output.clear();
    // No compile in between: the program must look up the callback when it calls a member and not
    // keep the one it was compiled with.
    EXPECT_TRUE(e.execute()) << e.runtimeError().message.toStdString();
    EXPECT_EQ(h.output, QStringList{QStringLiteral("5")});
    // Binding can fill in declared members but cannot add any: an unknown name is refused, and so
    // is a setter for Name, which was declared with a getter alone.
    EXPECT_THROW(c.bind(QStringLiteral("Missing"), unbound), std::invalid_argument);
    EXPECT_THROW(c.bind(QStringLiteral("Name"), unbound, unbound), std::invalid_argument);
    // The failed attempt to bind a setter must leave Name read-only. Column 14 is the position of
    // the assignment sign.
    EXPECT_EQ(h.run(QStringLiteral("begin C.Name := 'x'; end.")),
              QStringLiteral("COMPILE: [Error] (1:14): Property 'Name' is read-only"));
}

// A callback that notices a stop can end the run from inside itself through pollStop, without
// waiting for the engine's next check.
TEST(PascalHost, AHostRoutineMayEndTheRunAsStopped) {
    ScriptHost h;
    bool stop = false;
    int calls = 0;
    h.engine->setStopCheck([&] { return stop; });
    h.engine->registerFunction(QStringLiteral("procedure Deliver;"), [&](CallArgs &a) {
        // True on the second call only, so the first record passes normally.
        stop = ++calls == 2; // the user pressed stop while the second record was handled
        a.engine().pollStop();
        return Value();
    });
    // Each call sits in a try with an empty except, which must not swallow the stop.
    EXPECT_EQ(h.run(QStringLiteral(
                  "var i: Integer; begin for i := 1 to 5 do try Deliver; except end; end.")),
              QStringLiteral("|RUNTIME: Script stopped"));
    EXPECT_TRUE(h.engine->runtimeError().stopped);
    // The loop would make five calls; two show that the script did not continue after the stop.
    EXPECT_EQ(calls, 2);
    h.engine->pollStop(); // outside a run: nothing to stop
}

// An endless loop that calls nothing of the host: the event pump runs meanwhile (the host's
// stop button can be pressed there), the stop ends the run, and the finally blocks still run,
// a loop in them included; a finally block that never ends is cut off after its grace time.
TEST(PascalHost, StopPumpsEventsAndRunsFinallyBlocks) {
    ScriptHost h;
    bool stop = false;
    int pumps = 0;
    // The third pump sets the flag and a fourth would clear it again, so the engine has to
    // remember a stop it has seen while the finally blocks run.
    h.engine->setEventPump([&] { stop = ++pumps == 3; }, 1);
    h.engine->setStopCheck([&] { return stop; });
    EXPECT_EQ(h.run(QStringLiteral(R"(
var i, n: Integer;
begin
  try
    try
      while True do Inc(n);
    finally
      for i := 1 to 100000 do Inc(n);
      WriteLn('inner finally');
    end;
  finally
    WriteLn('outer finally');
  end;
  WriteLn('not reached');
end.)")),
              QStringLiteral("inner finally|outer finally|RUNTIME: Script stopped"));
    // The error must be marked as a stop, so the host can tell a cancelled run from a failed one.
    EXPECT_TRUE(h.engine->runtimeError().stopped);
    EXPECT_GE(pumps, 3);

    // Both are reset because the pump sets the flag on exactly its third call; with the old count
    // the second script would not be stopped.
    stop = false;
    pumps = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(h.run(QStringLiteral("begin try while True do ; finally while True do ; end; end.")),
              QStringLiteral("|RUNTIME: Script stopped"));
    EXPECT_LT(t.elapsed(), 20000); // guards against an endless run only
}
