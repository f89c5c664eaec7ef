/*
 * Runs a table of small Pascal scripts through the scripting engine and compares what each one
 * prints with a stored string. A table entry pairs a label with a script and its expected output,
 * and one test loop feeds the entries in turn to a newly built host. Before a script runs, the
 * loop gives the host's engine a conditional symbol and a currency formatting function that some
 * scripts rely on. The host hands back printed lines and run-time errors as one string, so a
 * single comparison covers normal and failing scripts. To cover more of the dialect, add a table
 * entry; the loop stays as it is.
 */
#include "scripthost.h"

#include <gtest/gtest.h>

using PascalTest::ScriptHost;

namespace {

// One row of the table, filled by position, so the order of the three fields matters: swapping
// script and expected would still compile, as all are plain C strings. The pointers refer to
// string literals, which live for the whole program, so nothing here is owned or freed. A row that
// leaves out its last field gets a null pointer there, which QString::fromUtf8 turns into an empty
// string, so the row would then demand a script that prints nothing.
struct Case {
    // Label added to the failure message. It is not a GoogleTest test name, so a test filter
    // cannot pick out a single row, and nothing checks that labels are unique; keep them distinct
    // or a failure is hard to trace back to its row.
    const char *name;
    // Complete program source. Most rows use a raw literal, so line breaks reach the engine as
    // written, backslashes are not escapes, and the text must not contain a closing parenthesis
    // directly followed by a double quote, which would end the literal early. The first row is an
    // ordinary literal instead, because it spells out its carriage return and line feed. Codes
    // such as #13#10 inside a script are Pascal character codes, which the engine has to
    // interpret, not C++.
    const char *script;
    // Output of successive WriteLn calls, joined by a vertical bar with none at the end; an empty
    // string means nothing was printed. An unhandled exception adds a last entry, as in
    // "before|RUNTIME: stop here", where the line after the raise leaves no trace. Work values out
    // by hand rather than pasting what the engine printed. The downto loop, for example, skips 8
    // and stops at 3, so it sums 10+9+7+6+5+4 = 41; the operator row adds 30+1+16+16+2+5+4 = 74.
    const char *expected;
};

// Every statement and type of the dialect, one script each, with its expected output.
const Case kCases[] = {
    {"empty report", "begin\r\nend.", ""},
    {"program header, uses, consts", R"(
program Test; uses SysUtils, Classes;
const N = 3; S = 'ab' + 'c'; F = 1.5; Big = $FF;
begin WriteLn(IntToStr(N * 2) + S + FloatToStr(F) + IntToStr(Big)); end.)",
     "6abc1.5255"},
    {"case-insensitive keywords and names", R"(
VAR Counter: INTEGER;
BEGIN counter := 2; COUNTER := Counter + 1; writeln(inttostr(cOUNTER)) END.)",
     "3"},
    {"comments of three kinds", R"(
begin
  { brace } (* paren *) // line
  WriteLn('a{not comment}' + '(*x*)');
end.)",
     "a{not comment}(*x*)"},
    {"strings with quotes and codes", R"(
var s: string;
begin s := 'it''s'#32'ok'#$21; WriteLn(s); WriteLn(IntToStr(Length(#13#10))); end.)",
     "it's ok!|2"},
    {"1-based string indexing and char assignment", R"(
var s: string; c: Char;
begin s := 'hello'; c := s[1]; s[5] := 'O'; WriteLn(c + s + IntToStr(Ord(s[2]))); end.)",
     "hhellO101"},
    {"integer types wrap like their width", R"(
var b: Byte; si: ShortInt; w: Word; sm: SmallInt; i: Integer; l: LongInt; c: Cardinal; i6: Int64;
begin
  b := 255; b := b + 1; si := 127; si := si + 1; w := 65535; w := w + 1; sm := -32768; sm := sm - 1;
  i := 2147483647; i := i + 1; l := 5; c := 0; c := c - 1; i6 := 2147483647; i6 := i6 + 1;
  WriteLn(IntToStr(b) + ' ' + IntToStr(si) + ' ' + IntToStr(w) + ' ' + IntToStr(sm));
  WriteLn(IntToStr(i) + ' ' + IntToStr(l) + ' ' + IntToStr(c) + ' ' + IntToStr(i6));
end.)",
     "0 -128 0 32767|-2147483648 5 4294967295 2147483648"},
    {"floats and widening", R"(
var d: Double; e: Extended; r: Real; s: Single; i: Integer;
begin
  i := 7; d := i; e := i / 2; r := 1 + 0.25; s := 0.1;
  WriteLn(FloatToStr(d) + ' ' + FloatToStr(e) + ' ' + FloatToStr(r));
  if s <> 0.1 then WriteLn('single precision');
end.)",
     "7 3.5 1.25|single precision"},
    {"currency: four decimals, half to even from float", R"(
var c, d: Currency; i: Integer;
begin
  c := 0.03125; WriteLn(CurrToStrX(c));
  c := 0.09375; WriteLn(CurrToStrX(c));
  c := 1.23456; WriteLn(CurrToStrX(c));
  i := 3; d := i; c := d / 3 * 2; WriteLn(CurrToStrX(c));
  c := 10; d := c / 3; WriteLn(CurrToStrX(d));
  WriteLn(IntToStr(Round(c / 4)) + ' ' + IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Trunc(-2.7)));
end.)",
     "0.0312|0.0938|1.2346|2|3.3333|2 2 4 -2"},
    {"booleans, operators and short circuit", R"(
var a, b: Boolean; i: Integer;
function Boom: Boolean; begin WriteLn('evaluated'); Result := True; end;
begin
  a := True; b := not a;
  if (a and not b) and (a or Boom) then WriteLn('ok');
  if b and Boom then WriteLn('never');
  i := (7 div 2) * 10 + 7 mod 2 + (1 shl 4) + (256 shr 4) + (6 and 3) + (4 or 1) + (5 xor 1);
  WriteLn(IntToStr(i));
  if a xor b then WriteLn('xor');
end.)",
     "ok|74|xor"},
    {"comparisons", R"(
begin
  if ('abc' < 'abd') and ('b' > 'a') and (2 <= 2) and (3 >= 2) and (1 <> 2) and (1.5 = 1.5) then
    WriteLn('all true');
  if 2 = 2.0 then WriteLn('int equals float');
end.)",
     "all true|int equals float"},
    {"if else, nested", R"(
var i: Integer;
begin
  for i := 1 to 3 do
    if i = 1 then WriteLn('one') else if i = 2 then WriteLn('two') else WriteLn('many');
end.)",
     "one|two|many"},
    {"case with lists, ranges, chars and else", R"(
var i: Integer; c: Char;
begin
  for i := 0 to 6 do
    case i of
      0: WriteLn('zero');
      1, 2: WriteLn('small');
      3..4: WriteLn('mid');
    else
      WriteLn('big');
    end;
  c := 'x';
  case c of 'a'..'m': WriteLn('first'); 'n'..'z': WriteLn('second'); end;
end.)",
     "zero|small|small|mid|mid|big|big|second"},
    {"for to and downto, break and continue", R"(
var i, s: Integer;
begin
  s := 0;
  for i := 10 downto 1 do begin if i = 8 then Continue; if i = 3 then Break; s := s + i; end;
  WriteLn(IntToStr(s));
  for i := 5 to 1 do WriteLn('never');
end.)",
     "41"},
    {"while and repeat", R"(
var i: Integer;
begin
  i := 0; while i < 5 do Inc(i, 2); WriteLn(IntToStr(i));
  repeat Dec(i) until i <= 0; WriteLn(IntToStr(i));
  repeat i := i + 1; if i = 3 then Break; until False; WriteLn(IntToStr(i));
end.)",
     "6|0|3"},
    {"procedures, functions, Result and the name assignment", R"(
function Twice(x: Integer): Integer; begin Result := x * 2; end;
function Thrice(x: Integer): Integer; begin Thrice := x * 3; end;
procedure Show(const s: string); begin WriteLn('[' + s + ']'); end;
begin Show(IntToStr(Twice(4) + Thrice(2))); end.)",
     "[14]"},
    {"recursion and forward", R"(
function IsOdd(n: Integer): Boolean; forward;
function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;
function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;
function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;
begin if IsEven(10) and IsOdd(7) then WriteLn(IntToStr(Fact(20))); end.)",
     "2432902008176640000"},
    {"nested routines see outer locals", R"(
procedure Outer;
var total: Integer;
  procedure Add(n: Integer); begin total := total + n; end;
  function Get: Integer; begin Result := total; end;
begin total := 1; Add(2); Add(3); WriteLn(IntToStr(Get)); end;
begin Outer; end.)",
     "6"},
    {"exit leaves the routine", R"(
function Find(n: Integer): string;
var i: Integer;
begin
  Result := 'none';
  for i := 1 to 10 do if i = n then begin Result := 'found ' + IntToStr(i); Exit; end;
end;
begin WriteLn(Find(4)); WriteLn(Find(40)); end.)",
     "found 4|none"},
    {"var, const and value parameters, grouped", R"(
procedure Swap(var A, B: string); var t: string; begin t := A; A := B; B := t; end;
procedure Bump(x: Integer); begin x := x + 1; end;
procedure Fill(var n: Integer; const s: string); begin n := Length(s); end;
var x, y: string; n: Integer;
begin
  x := 'left'; y := 'right'; Swap(x, y); n := 1; Bump(n); WriteLn(x + ' ' + y + ' ' + IntToStr(n));
  Fill(n, 'four'); WriteLn(IntToStr(n));
end.)",
     "right left 1|4"},
    {"a parameter named like its routine", R"(
function Format2(const Format2: string): string; begin Result := Format2 + '!'; end;
begin WriteLn(Format2('x')); end.)",
     "x!"},
    {"records: fields, copies, nesting, var parameters", R"(
type TPoint = record X, Y: Integer; end;
     TLine = record A, B: TPoint; Name: string; end;
var p, q: TPoint; l: TLine;
procedure Move(var p: TPoint; d: Integer); begin p.X := p.X + d; end;
begin
  p.X := 1; p.Y := 2; q := p; q.X := 10; Move(p, 5);
  l.A := p; l.B.Y := 7; l.Name := 'ln';
  WriteLn(IntToStr(p.X) + ' ' + IntToStr(q.X) + ' ' + IntToStr(l.A.X) + ' ' + IntToStr(l.B.Y) + l.Name);
end.)",
     "6 10 6 7ln"},
    {"with on records", R"(
type TRec = record Name: string; Count: Integer; end;
var r: TRec;
begin
  with r do begin Name := 'w'; Count := 3; end;
  WriteLn(r.Name + IntToStr(r.Count));
end.)",
     "w3"},
    {"static arrays copy by value", R"(
var a, b: array[1..3] of Integer; i: Integer;
begin
  for i := 1 to 3 do a[i] := i;
  b := a; b[1] := 100;
  WriteLn(IntToStr(a[1]) + ' ' + IntToStr(b[1]) + ' ' + IntToStr(Low(a)) + IntToStr(High(b)));
end.)",
     "1 100 13"},
    {"multi-dimensional arrays", R"(
var m: array[0..1, 0..2] of string;
begin m[1, 2] := 'corner'; m[0][0] := 'origin'; WriteLn(m[1, 2] + m[0, 0] + IntToStr(Length(m)) + IntToStr(High(m[0]))); end.)",
     "cornerorigin22"},
    {"dynamic arrays: SetLength keeps items, shared references", R"(
type TInts = array of Integer;
var a, b: TInts; i: Integer;
function Sum(const v: array of Integer): Integer; var k: Integer; begin Result := 0; for k := Low(v) to High(v) do Result := Result + v[k]; end;
begin
  SetLength(a, 3); for i := 0 to High(a) do a[i] := i + 1;
  SetLength(a, 5); a[4] := 10;
  b := a; b[0] := 7;
  WriteLn(IntToStr(Length(a)) + ' ' + IntToStr(a[0]) + ' ' + IntToStr(a[3]) + ' ' + IntToStr(Sum(a)));
  WriteLn(IntToStr(Sum([1, 2, 3])));
  SetLength(a, 0); WriteLn(IntToStr(Length(a)) + IntToStr(High(a)));
end.)",
     "5 7 0 22|6|0-1"},
    {"enumerations and sets", R"(
type TColor = (Red, Green, Blue); TColors = set of TColor;
var c: TColor; s: TColors; cs: set of Char;
begin
  s := [Red, Blue]; Include(s, Green); Exclude(s, Red);
  for c := Low(TColor) to High(TColor) do if c in s then WriteLn(IntToStr(Ord(c)));
  cs := ['a'..'c', 'x'];
  if ('b' in cs) and not ('d' in cs) then WriteLn('chars');
  if [Green] <= s then WriteLn('subset');
  if 3 in [1, 3, 5] then WriteLn('in');
end.)",
     "1|2|chars|subset|in"},
    {"variants hold the values a field gives", R"(
var v: Variant; s: string; i: Integer; d: Double;
begin
  v := 5; i := v + 1; v := 'text'; s := v; v := 2.5; d := v * 2;
  WriteLn(IntToStr(i) + s + FloatToStr(d));
end.)",
     "6text5"},
    {"try finally runs on exit and on exceptions", R"(
procedure P; begin try WriteLn('body'); Exit; finally WriteLn('finally'); end; end;
begin
  P;
  try
    try raise Exception.Create('boom'); finally WriteLn('cleanup'); end;
  except
    on E: Exception do WriteLn('caught ' + E.Message);
  end;
end.)",
     "body|finally|cleanup|caught boom"},
    {"try except with plain handler and re-raise", R"(
var n: Integer;
begin
  try n := StrToInt('x1'); except WriteLn('bad number'); end;
  try
    try n := 0; n := 10 div n; except on E: Exception do begin WriteLn(E.ClassName); raise; end; end;
  except
    WriteLn('outer');
  end;
end.)",
     "bad number|EDivByZero|outer"},
    {"unhandled raise ends the run with its message", R"(
begin WriteLn('before'); raise Exception.Create('stop here'); WriteLn('after'); end.)",
     "before|RUNTIME: stop here"},
    {"integer to float and currency widening in arithmetic", R"(
var c: Currency; d: Double; i: Integer;
begin i := 3; c := i * 1.5; d := i + c; WriteLn(CurrToStrX(c) + ' ' + FloatToStr(d)); end.)",
     "4.5 7.5"},
    {"typecasts of ordinals", R"(
type TColor = (Red, Green, Blue);
begin WriteLn(IntToStr(Integer('A')) + Char(66) + IntToStr(Ord(TColor(2)))); end.)",
     "65B2"},
    {"typed constants and initialised variables", R"(
const Limit: Integer = 4; Names: array[1..3] of string = ('a', 'b', 'c');
var Start: Integer = 2;
begin WriteLn(IntToStr(Limit + Start) + Names[2] + Names[3]); end.)",
     "6bc"},
    {"with on objects, Free inside", R"(
begin
  with TStringList.Create do
    try Add('x'); Add('y'); WriteLn(IntToStr(Count) + Strings[1]); finally Free; end;
end.)",
     "2y"},
    {"sets of subranges and constant sets", R"(
const Digits = ['0'..'9'];
type TSmall = set of 0..31;
var s: TSmall; b: set of Byte; c: Char;
begin
  s := [1, 5..7]; b := [200]; c := '7';
  if (6 in s) and not (8 in s) and (200 in b) and (c in Digits) then WriteLn('sets');
end.)",
     "sets"},
    {"functions returning records and arrays, outer Result", R"(
type TPair = record A, B: Integer; end; TList = array of string;
function MakePair(x: Integer): TPair; begin Result.A := x; Result.B := x * 2; end;
function Words: TList; begin SetLength(Result, 2); Result[0] := 'w0'; Result[1] := 'w1'; end;
function Outer: Integer;
  procedure SetIt; begin Result := 42; end;
begin SetIt; end;
var c: Char;
begin
  c := 'a'; Inc(c, 2);
  WriteLn(IntToStr(MakePair(3).B) + Words[1] + IntToStr(Outer) + c + IntToStr(Length(Words)));
end.)",
     "6w142c2"},
    {"a var parameter outlives the array it points into", R"(
type TRec = record X: Integer; end;
var a: array of Integer; r: array of TRec;
procedure P(var x: Integer); begin SetLength(a, 0); x := 5; WriteLn(IntToStr(x)); end;
begin
  SetLength(a, 3); P(a[1]); WriteLn(IntToStr(Length(a)));
  SetLength(r, 2);
  with r[1] do begin SetLength(r, 0); X := 3; WriteLn(IntToStr(X)); end;
end.)",
     "5|0|3"},
    {"conditional directives", R"(
{$DEFINE FEATURE}
begin
  {$IFDEF FEATURE} WriteLn('on'); {$ELSE} WriteLn('off'); {$ENDIF}
  {$IFNDEF FEATURE} WriteLn('not'); {$ENDIF}
  {$UNDEF FEATURE}
  {$IFDEF FEATURE} WriteLn('still'); {$ELSE} WriteLn('gone'); {$ENDIF}
  {$IFDEF HOSTSYM} WriteLn('host'); {$ENDIF}
end.)",
     "on|gone|host"},
};

} // namespace

// All rows share this one test. The checks are EXPECT and not ASSERT, so a row that fails is
// recorded and the loop goes on to the next, and one run lists all mismatches. A crash or an
// endless loop inside a script would still keep the later rows from running.
TEST(PascalLanguage, CorpusRunsWithExpectedOutput) {
    for (const Case &c : kCases) {
        // Built inside the loop so that each row gets its own host, destroyed at the end of the
        // iteration. Variables, types or symbols left in one host object therefore cannot help or
        // disturb the next row, and rows can be reordered freely. The price is that the setup
        // below has to be repeated for each row.
        ScriptHost h;
        // Has to happen before run, since conditional directives are resolved while the source is
        // being read. The mixed case is deliberate in effect: the script asks for HOSTSYM and
        // expects "host", so the row also checks that symbol names match regardless of case.
        h.engine->define(QStringLiteral("HostSym"));
        // CurrToStrX: currency as text through the script's own Format of a currency.
        h.engine->registerFunction(QStringLiteral("function CurrToStrX(C: Currency): string;"),
                                   [](Platform::Pascal::CallArgs &a) {
                                       // Reads the argument as a currency, so the text shows the
                                       // value after rounding to four decimals, with no trailing
                                       // zeros. The inputs 0.03125 and 0.09375 are exact in binary
                                       // and thus true ties: scaled by 10000 they are 312.5 and
                                       // 937.5, which go to the even neighbours 312 and 938,
                                       // giving 0.0312 and 0.0938. Rounding half up would give
                                       // 0.0313 for the first.
                                       return Platform::Pascal::Value::Str(
                                           a[0].asCurr().ToString());
                                   });
        // The symbol and the function must already be in place here, because the script is
        // compiled and executed within this call. Script failures come back as text in the result,
        // so no exception handling is needed around it.
        QString got = h.run(QString::fromUtf8(c.script));
        QString want = QString::fromUtf8(c.expected);
        // The bare word COMPILE selects a prefix match, which leaves the wording of the compiler's
        // message out of the comparison; any longer text is compared in full. The branches can do
        // without braces because the GoogleTest macros are written to keep a following else
        // attached to this if. Both sides of the equality check become std::string so that a
        // mismatch prints as readable text.
        if (want == QLatin1String("COMPILE"))
            EXPECT_TRUE(got.startsWith(QLatin1String("COMPILE")))
                << c.name << ": " << got.toStdString();
        else
            EXPECT_EQ(got.toStdString(), want.toStdString()) << c.name;
    }
}
