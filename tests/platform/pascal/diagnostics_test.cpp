/*
 * Checks what the Pascal compiler reports for faulty or doubtful scripts: text, line, column,
 * offset and file of its messages. A table of short scripts drives the error test, and a fresh
 * ScriptHost compiles each of them. The other tests look at offsets, at hints and warnings beside
 * errors, and at include files. The result is read from the engine after compile, through
 * firstError for the first real error or messages for the whole list.
 */
#include "scripthost.h"

#include <gtest/gtest.h>

using namespace Platform::Pascal;
using PascalTest::ScriptHost;

namespace {
struct ErrorCase {
    const char *script;
    int line;
    int column;
    const char *text;
};

// Seeded syntax and type errors: the first error's position and text.
const ErrorCase kErrors[] = {
    {"begin\n  x := 1;\nend.", 2, 3, "Unknown identifier 'x'"},
    {"var i: Integer;\nbegin\n  i := 'a' + 1;\nend.", 3, 12,
     "Incompatible types: 'Char' and 'Integer'"},
    {"begin\n  WriteLn('a')\n  WriteLn('b');\nend.", 3, 3, "';' expected but 'WriteLn' found"},
    {"var s: string;\nbegin\n  s := 5;\nend.", 3, 8, "Incompatible types: 'String' and 'Integer'"},
    {"begin\n  WriteLn('abc);\nend.", 2, 11, "Unterminated string"},
    {"begin\n  if 1 then ;\nend.", 2, 6, "Type of expression must be BOOLEAN"},
    {"begin\n  WriteLn('a', 'b');\nend.", 2, 3, "Too many actual parameters"},
    {"procedure P(var x: Integer); begin end;\nbegin\n  P(5);\nend.", 3, 5, "Variable required"},
    {"begin\n  WriteLn('a');\n", 3, 1, "'END' expected but end of file found"},
    {"begin\nend", 2, 4, "'.' expected but end of file found"},
    {"var x: TFoo;\nbegin end.", 1, 8, "Unknown type 'TFoo'"},
    {"var a: Integer;\n    a: string;\nbegin end.", 2, 5, "Duplicate identifier 'a'"},
    {"{$IFDEF X}\nbegin end.", 2, 11, "Missing $ENDIF"},
    {"begin\n  Break;\nend.", 2, 3, "BREAK or CONTINUE outside of loop"},
    {"var L: TStringList;\nbegin\n  L.Names[0] := 'x';\nend.", 3, 14,
     "Property 'Names' is read-only"},
    {"procedure P(const s: string);\nbegin\n  s := 'x';\nend;\nbegin end.", 3, 3,
     "Left side cannot be assigned to"},
    {"var d: Double;\nbegin\n  d := 7 div 2.0;\nend.", 3, 10,
     "Incompatible types: 'Integer' and 'Double'"},
    {"var r: record a: Integer; end;\nbegin\n  r.b := 1;\nend.", 3, 5, "Unknown identifier 'b'"},
    {"begin\n  WriteLn(IntToStr(1, 2));\nend.", 2, 11, "Too many actual parameters"},
    {"function F(x: Integer): Integer; forward;\nbegin\nend.", 1, 10,
     "Unsatisfied forward or external declaration: 'F'"},
    {"var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend.", 3, 5,
     "Constant expression violates subrange bounds"},
    {"begin\n  case 1 of 1: ; 1: ; end;\nend.", 2, 18, "Duplicate case label"},
    {"begin\n  WriteLn(IntToStr(Succ(1.5)));\nend.", 2, 25, "Ordinal type required"},
    {"begin\n  case 'ab' of 'x': ; 'y', 'x': ; end;\nend.", 2, 28, "Duplicate case label"},
    {"procedure P(var X: Integer = 1);\nbegin end;\nbegin\nend.", 1, 28,
     "Default values are only allowed for value and const parameters"},
    {"function F(a: Integer): Integer; begin Result := a; end;\nvar x: Integer;\nbegin\n  x := "
     "F;\nend.",
     4, 8, "Incompatible types: 'Integer' and 'function'"},
    {"var a: array of array of Integer;\nbegin\n  SetLength(a, 1, 2, 3);\nend.", 3, 22,
     "Too many dimensions for SetLength"},
    {"label L;\nbegin\n  goto L;\n  while True do\n  begin\nL:\n  end;\nend.", 3, 3,
     "GOTO 'L' leads into a statement it is not in"},
    {"begin\n  goto X;\nend.", 2, 8, "Label 'X' is not declared"},
    {"label L;\nbegin\n  goto L;\nend.", 3, 3, "Label 'L' is declared and used but not set"},
    {"label L;\nbegin\nL: ;\nL: ;\nend.", 4, 1, "Label 'L' is already set"},
    {"label L;\nprocedure P;\nbegin\n  goto L;\nend;\nbegin\nL:\nend.", 4, 8,
     "Label 'L' belongs to another routine"},
    {"procedure P(a: Integer); overload;\nbegin end;\nbegin end.", 1, 26,
     "Overloaded routines are not supported: give 'P' another name"},
    {"type T = class end;\nbegin end.", 1, 10,
     "Classes cannot be declared in a script; only the classes the program offers exist"},
    {"procedure TObject.Run;\nbegin end;\nbegin end.", 1, 11,
     "Classes cannot be declared in a script; only the classes the program offers exist"},
};
} // namespace

// The whole text is compared, so rewording a message of the compiler means changing the table too.
TEST(PascalDiagnostics, SeededErrorsReportLineAndColumn) {
    for (const ErrorCase &c : kErrors) {
        ScriptHost h;
        EXPECT_FALSE(h.engine->compile(QString::fromUtf8(c.script))) << c.script;
        const Message *m = h.engine->firstError();
        // Ends the whole test when there is no error, because the pointer is used right below.
        ASSERT_TRUE(m) << c.script;
        EXPECT_EQ(m->text, QString::fromUtf8(c.text)) << c.script;
        EXPECT_EQ(m->line, c.line) << c.script;
        EXPECT_EQ(m->column, c.column) << c.script;
        // An empty file name marks an error in the script's own text, as opposed to one in an
        // include.
        EXPECT_TRUE(m->file.isEmpty());
    }
}

TEST(PascalDiagnostics, OffsetsCountInTheCompiledText) {
    ScriptHost h;
    EXPECT_FALSE(h.engine->compile(QStringLiteral("begin\r\n  x := 1;\r\nend.")));
    ASSERT_TRUE(h.engine->firstError());
    // The offset counts from 0 and includes both characters of the line break: "begin" and CR LF
    // take 0 to 6, the two spaces 7 and 8, so x is at 9.
    EXPECT_EQ(h.engine->firstError()->offset, 9);
    EXPECT_EQ(h.engine->firstError()->toString(),
              QStringLiteral("[Error] (2:3): Unknown identifier 'x'"));
}

// Hints and warnings must not stop a script from compiling and running, and firstError has to pass
// over them.
TEST(PascalDiagnostics, HintsAndWarningsAreToldApartFromErrors) {
    ScriptHost h;
    ASSERT_TRUE(h.engine->compile(
        QStringLiteral("function F: Integer;\nvar unused: Integer;\nbegin\nend;\nbegin\n  "
                       "WriteLn(IntToStr(F));\nend.")));
    const auto &msgs = h.engine->messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].kind, Message::Kind::Hint);
    EXPECT_EQ(msgs[0].text, QStringLiteral("Variable 'unused' never used"));
    EXPECT_EQ(msgs[0].line, 2);
    EXPECT_EQ(msgs[1].kind, Message::Kind::Warning);
    EXPECT_EQ(msgs[1].line, 1);
    EXPECT_EQ(h.engine->firstError(), nullptr);
    EXPECT_TRUE(h.engine->execute());
    // F assigns no result, and the call yields 0.
    EXPECT_EQ(h.output, QStringList{QStringLiteral("0")});
    // A hint before the error: the first error is still found.
    EXPECT_FALSE(h.engine->compile(
        QStringLiteral("procedure P;\nvar u: Integer;\nbegin\nend;\nbegin\n  y := 2;\nend.")));
    ASSERT_TRUE(h.engine->firstError());
    EXPECT_EQ(h.engine->firstError()->line, 6);
    // The list starts with the hint about u, which is why firstError cannot simply return the
    // first message.
    EXPECT_FALSE(h.engine->messages().first().isError());
    // The failed compile also discards the program compiled earlier on this engine, so execute
    // refuses to run and does not repeat the old script.
    EXPECT_FALSE(h.engine->isCompiled());
    EXPECT_FALSE(h.engine->execute());
}

// An include is looked up relative to the folder of the script file, so the same text fails before
// setScriptFile and works after it.
TEST(PascalDiagnostics, IncludeFilesOnlyFromTheScriptsFolder) {
    const QString folder = QStringLiteral(TARVEXA_FIXTURES "/pascal/include/");
    ScriptHost h;
    // Without a script file there is no folder to search. Only the eight characters of the prefix
    // are compared, so the wording stays free.
    EXPECT_EQ(
        h.run(QStringLiteral("{$I helpers.inc}\nbegin WriteLn(IntToStr(Twice(21))); end.")).left(8),
        QStringLiteral("COMPILE:"));
    h.engine->setScriptFile(folder + QStringLiteral("report.txpas"));
    EXPECT_EQ(h.run(QStringLiteral("{$I helpers.inc}\nbegin WriteLn(IntToStr(Twice(21))); end.")),
              QStringLiteral("42"));
    EXPECT_EQ(
        h.run(QStringLiteral("{$INCLUDE 'helpers.inc'}\nbegin WriteLn(IntToStr(Twice(2))); end.")),
        QStringLiteral("4"));
    // Three ways out of the folder: a parent path, an absolute path and a parent path with a
    // backslash. All three must get the message about the folder, not one about a missing file.
    for (const char *bad : {"{$I ../secret.inc}", "{$I " TARVEXA_FIXTURES "/pascal/secret.inc}",
                            "{$I ..\\secret.inc}"}) {
        EXPECT_FALSE(h.engine->compile(QString::fromUtf8(bad) + QStringLiteral("\nbegin end.")));
        ASSERT_TRUE(h.engine->firstError());
        EXPECT_TRUE(
            h.engine->firstError()->text.contains(QLatin1String("must lie in the script's folder")))
            << h.engine->firstError()->text.toStdString();
    }
    // The directive stands after the final "end." and is still processed, so a missing include
    // there fails the compile.
    EXPECT_FALSE(h.engine->compile(QStringLiteral("begin\nend.\n{$I nothere.inc}")));
    // An error inside an include names the file and its own line.
    EXPECT_FALSE(h.engine->compile(QStringLiteral("{$I broken.inc}\nbegin end.")));
    const Message *m = h.engine->firstError();
    ASSERT_TRUE(m);
    // The name is given as the directive wrote it, without the folder, and line and column count
    // inside the include.
    EXPECT_EQ(m->file, QStringLiteral("broken.inc"));
    EXPECT_EQ(m->line, 3);
    EXPECT_EQ(m->column, 3);
    // Offsets refer to the script's own text, where a place inside an include has no position,
    // hence -1.
    EXPECT_EQ(m->offset, -1);
}
