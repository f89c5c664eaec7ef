/*
 * Runs small Pascal scripts through a ScriptHost and compares what they write, joined by "|", with
 * one expected string. A table holds short statement lists that get a fresh host apiece, while
 * longer scripts cover string lists, streams, conversions, resources and COM calls. Scripts that
 * touch files take their folder from a host variable Dir, which has to be registered before the
 * run because the script does not declare it. File access starts switched off, so a test turns on
 * reading or writing before the run that needs it. A failure at run time shows up in the same
 * string, after the lines already written.
 */
#include "scripthost.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace Platform::Pascal;
using PascalTest::ScriptHost;

namespace {
// One row of the table. The body can use s (string) and c (Currency), the two variables the test
// declares around it.
struct LibraryCase {
    const char *name;
    const char *body; // statements between begin and end.
    // Output lines joined by "|". A bar written by the script looks the same as a line break: the
    // Copy row is a single WriteLn.
    const char *expected;
};

// Edge results the rows pin down: Copy from 0 starts at the first character and Copy past the end
// is empty; Pos of an empty string is 0; Delete past the end does nothing and Insert at 99
// appends. Round takes halves to the even neighbour, so 1.5 gives 2 and -2.5 gives -2, which with
// 3 and 9 reads 2-239. UpperCase leaves ж alone, AnsiUpperCase changes it.
const LibraryCase kLibrary[] = {
    {"Copy",
     "WriteLn(Copy('abcdef', 2, 3) + '|' + Copy('abc', 0, 2) + '|' + Copy('abc', 5, 1) + '|' + "
     "Copy('abc', 2, 100));",
     "bcd|ab||bc"},
    {"Pos",
     "WriteLn(IntToStr(Pos('cd', 'abcdef')) + IntToStr(Pos('x', 'abc')) + IntToStr(Pos('', "
     "'abc')));",
     "300"},
    {"Delete and Insert",
     "s := 'abcdef'; Delete(s, 2, 2); WriteLn(s); Insert('XY', s, 2); WriteLn(s); Delete(s, 10, "
     "1); Insert('!', s, 99); WriteLn(s);",
     "adef|aXYdef|aXYdef!"},
    {"Trim family",
     "WriteLn('[' + Trim('  a b '#9) + '][' + TrimLeft('  a ') + '][' + TrimRight('  a ') + ']');",
     "[a b][a ][  a]"},
    {"case conversion: ASCII and Ansi",
     "WriteLn(UpperCase('abcж') + LowerCase('ABCЖ') + AnsiUpperCase('abcж') + "
     "AnsiLowerCase('ABCЖ'));",
     "ABCжabcЖABCЖabcж"},
    {"integer conversions",
     "WriteLn(IntToStr(-5) + ' ' + IntToStr(StrToInt('123') + 1) + ' ' + IntToStr(StrToIntDef('x', "
     "7)) + ' ' + IntToHex(255, 4));",
     "-5 124 7 00FF"},
    {"float conversions",
     "WriteLn(FloatToStr(0.1) + ' ' + FloatToStr(StrToFloat('2.5') * 2) + ' ' + "
     "FloatToStr(Int(2.7)) + ' ' + FloatToStr(Frac(2.75)) + ' ' + FloatToStr(Abs(-2.5)) + "
     "IntToStr(Abs(-3)));",
     "0.1 5 2 0.75 2.53"},
    {"Ord, Chr, StringOfChar",
     "WriteLn(IntToStr(Ord('A')) + Chr(66) + StringOfChar('-', 3) + StringOfChar('x', 0));",
     "65B---"},
    {"Round and Trunc",
     "WriteLn(IntToStr(Round(1.5)) + IntToStr(Round(-2.5)) + IntToStr(Round(2.6)) + "
     "IntToStr(Trunc(9.99)));",
     "2-239"},
    {"dates",
     "WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', 45000.5) + ' ' + DateToStr(45000)); if "
     "(Frac(Date) = 0) and (Date <= Now) "
     "then WriteLn('today');",
     "2023-03-15 12:00 15.03.2023|today"},
    {"Sleep", "Sleep(1); WriteLn('slept');", "slept"},
    {"Format: widths, precision, index, types",
     "WriteLn(Format('%d|%5d|%-4d|%s|%.2f|%x|%%', [42, 7, 3, 'str', 3.14159, 255]));"
     "WriteLn(Format('%1:s %0:s', ['a', 'b']));"
     "c := 2.5; WriteLn(Format('%.1f %s%s', [c, 'x', #65]));",
     "42|    7|3   |str|3.14|FF|%|b a|2.5 xA"},
    {"Format errors are catchable",
     "try WriteLn(Format('%d', ['x'])); except on E: Exception do WriteLn(E.ClassName); end;",
     "EConvertError"},
    {"string concatenation of chars",
     "s := 'a' + 'b'; s := s + #65 + s[1]; WriteLn(s + IntToStr(Length(s)));", "abAa4"},
};
} // namespace

TEST(PascalLibrary, RuntimeRoutines) {
    for (const LibraryCase &c : kLibrary) {
        // A new host per row keeps variables and engine state of one row out of the next.
        ScriptHost h;
        // The bodies hold UTF-8 text such as ж, hence fromUtf8 here; toStdString below turns the
        // output back into UTF-8 for the comparison.
        QString src = QStringLiteral("var s: string; c: Currency;\nbegin\n") +
                      QString::fromUtf8(c.body) + QStringLiteral("\nend.");
        EXPECT_EQ(h.run(src).toStdString(), std::string(c.expected)) << c.name;
    }
}

TEST(PascalLibrary, StringList) {
    ScriptHost h;
    // The list starts as first, b, a=1, c d. IndexOf and Values ignore case, so 'A=1' is found at
    // 2. Setting Values['new'] to text appends a line, setting it to an empty string removes that
    // line, which takes the count from 4 to 3. Text accepts both CR LF and a lone LF but is
    // written with CR LF after every line. Setting Sorted reorders the lines already there; 'FOUR'
    // is then dropped as a duplicate of 'four', leaving five lines with the empty one first.
    // Insert is refused on a sorted list, and using the freed list raises an error the script can
    // catch.
    EXPECT_EQ(
        h.run(QStringLiteral(R"(
var L: TStringList; i: Integer;
begin
  L := TStringList.Create;
  try
    L.Add('b'); L.Add('a=1'); L.Insert(0, 'first'); L.Append('c d');
    WriteLn(IntToStr(L.Count) + ' ' + L[0] + ' ' + L.Strings[1] + ' ' + IntToStr(L.IndexOf('A=1')) + IntToStr(L.IndexOf('zz')));
    WriteLn(L.Names[2] + ' ' + L.Values['A'] + '[' + L.Names[0] + ']');
    L.Values['a'] := '2'; L.Values['new'] := 'v';
    WriteLn(L.CommaText);
    L.Delete(1); L[0] := 'First';
    L.Delimiter := ';'; WriteLn(L.DelimitedText);
    L.Values['new'] := ''; WriteLn(IntToStr(L.Count));
    L.Text := 'x' + #13#10 + 'y' + #10 + 'z'; WriteLn(IntToStr(L.Count) + L[2]);
    L.Clear; L.Add('p'); L.Add('q'); if L.Text = 'p'#13#10'q'#13#10 then WriteLn('text');
    L.CommaText := 'one, "two ""3""",,four'; WriteLn(IntToStr(L.Count) + L[1] + '[' + L[2] + ']');
    L.Sorted := True; L.Add('Alpha'); L.Add('FOUR');
    for i := 0 to L.Count - 1 do WriteLn('>' + L[i]);
    try L.Insert(0, 'x') except on E: Exception do WriteLn(E.Message) end;
    try WriteLn(L[99]) except on E: Exception do WriteLn(E.ClassName + ': ' + E.Message) end;
  finally
    L.Free;
  end;
  try L.Add('after free') except on E: Exception do WriteLn(E.Message) end;
end.)")),
        QStringLiteral(
            "4 first b 2-1|a 1[]|first,b,a=2,\"c d\",new=v|First;a=2;\"c d\";new=v|3|3z|text|"
            "4two \"3\"[]|>|>Alpha|>four|>one|>two \"3\"|Operation not allowed on sorted list|"
            "EStringListError: List index out of bounds (99)|Access to a freed object"));
}

TEST(PascalLibrary, StringListReadsFilesOnlyWhenTheHostAllows) {
    // The same script runs twice, so the two results differ just by the host's permission. The
    // first LoadFromFile stands outside a try, which lets a refusal end the whole script.
    const QString script = QStringLiteral(R"(
var L: TStringList;
begin
  L := TStringList.Create;
  L.LoadFromFile(Dir + 'cp1251.txt');
  WriteLn(L[0] + '|' + L.Values['Цена'] + '|' + L[2] + '|' + IntToStr(L.Count));
  L.LoadFromFile(Dir + 'utf8bom.txt');
  WriteLn(L.CommaText);
  try L.LoadFromFile(Dir + 'missing.txt') except on E: Exception do WriteLn(E.ClassName) end;
end.)");
    ScriptHost h;
    // The type is given by its Pascal name; the value set next must fit it.
    h.engine->registerVariable(QStringLiteral("Dir"), QStringLiteral("string"));
    h.engine->setVariable(QStringLiteral("Dir"),
                          Value::Str(QStringLiteral(TARVEXA_FIXTURES "/pascal/")));
    // Nothing was written before the refusal, so the joined output is empty and the text begins
    // with "|".
    EXPECT_EQ(h.run(script),
              QStringLiteral("|RUNTIME: Reading files is not allowed for this script"));
    // Permission can change between runs on the same engine. The variable Dir keeps its value, and
    // run() clears the earlier output.
    h.engine->setFileReading(true);
    EXPECT_EQ(h.run(script), QStringLiteral("Привет, мир|12,50|Конец|3|Ёлка,зима|EFOpenError"));
}

TEST(PascalLibrary, FileReadingFollowsTheHostsFilter) {
    // The filter below captures this string by reference. It is declared before the host, so it
    // outlives the engine that holds the filter.
    const QString allowed = QStringLiteral(TARVEXA_FIXTURES "/pascal/utf8bom.txt");
    ScriptHost h;
    h.engine->registerVariable(QStringLiteral("Dir"), QStringLiteral("string"));
    h.engine->setVariable(QStringLiteral("Dir"),
                          Value::Str(QStringLiteral(TARVEXA_FIXTURES "/pascal/")));
    h.engine->setFileReading(true);
    // The filter narrows the permission given above; it does not replace it. It compares the whole
    // name, so Dir plus the file name must spell exactly the string in allowed.
    h.engine->setFileFilter([&](const QString &name) { return name == allowed; });
    // String lists and file streams both have to ask the filter. One refusal is checked by its
    // class and the other by its message, and both can be caught by the script.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var L: TStringList; F: TFileStream;
begin
  L := TStringList.Create;
  L.LoadFromFile(Dir + 'utf8bom.txt'); WriteLn(L.CommaText);
  try L.LoadFromFile(Dir + 'cp1251.txt') except on E: Exception do WriteLn(E.ClassName) end;
  try F := TFileStream.Create(Dir + 'cp1251.txt', fmOpenRead) except on E: Exception do WriteLn(E.Message) end;
end.)")),
              QStringLiteral("Ёлка,зима|EScriptSecurity|Reading files is not allowed for this "
                             "script"));
}

TEST(PascalLibrary, StreamsReadButNeverWrite) {
    ScriptHost h;
    h.engine->registerVariable(QStringLiteral("Dir"), QStringLiteral("string"));
    h.engine->setVariable(QStringLiteral("Dir"),
                          Value::Str(QStringLiteral(TARVEXA_FIXTURES "/pascal/")));
    // Reading alone is enabled here; the refusals of fmCreate and fmOpenReadWrite below depend on
    // writing staying off.
    h.engine->setFileReading(true);
    // Read returns the number of bytes it got and resizes b to fit: the first 3 bytes begin with
    // 239, the start of a UTF-8 byte order mark, and move Position to 3. LoadFromStream reads from
    // the current position to the end, so Position is set to 0 first and is 20 afterwards. From 2
    // bytes before the end, asking for 10 returns 2. ReadString(4) advances the string stream to 4
    // while DataString still gives the whole text.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var F: TFileStream; L: TStringList; S: TStringStream; b: string; n: Integer;
begin
  F := TFileStream.Create(Dir + 'utf8bom.txt', fmOpenRead or fmShareDenyWrite);
  L := TStringList.Create;
  try
    WriteLn(IntToStr(F.Size));
    n := F.Read(b, 3);
    WriteLn(IntToStr(n) + ' ' + IntToStr(Ord(b[1])) + ' ' + IntToStr(F.Position));
    F.Position := 0;
    L.LoadFromStream(F);
    WriteLn(L.CommaText + ' ' + IntToStr(F.Position));
    F.Seek(-2, soFromEnd); n := F.Read(b, 10); WriteLn(IntToStr(n));
  finally
    F.Free; L.Free;
  end;
  S := TStringStream.Create('abc;где');
  WriteLn(S.ReadString(4) + '|' + S.DataString + '|' + IntToStr(S.Position));
  S.Free;
  try F := TFileStream.Create(Dir + 'new.txt', fmCreate) except on E: Exception do WriteLn(E.Message) end;
  try F := TFileStream.Create(Dir + 'utf8bom.txt', fmOpenReadWrite) except on E: Exception do WriteLn(E.ClassName) end;
  try F := TFileStream.Create(Dir + 'missing.txt', fmOpenRead) except on E: Exception do WriteLn(E.ClassName) end;
end.)")),
              QStringLiteral("20|3 239 3|Ёлка,зима 20|2|abc;|abc;где|4|Writing files is not "
                             "allowed for this script|EScriptSecurity|EFOpenError"));
    // Checks the disk as well as the message: a refusal that came after the file was created would
    // leave new.txt behind. The folder is not temporary, so such a file would also fail later
    // runs.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(TARVEXA_FIXTURES "/pascal/new.txt")));
}

TEST(PascalLibrary, ConversionsForBillTexts) {
    ScriptHost h;
    // CompareText gives -1, 1 and 0, printed together as -110. SameText folds ASCII letters but
    // not Ц and ц. StrToInt64Def falls back to -1 for '7x', and StrToCurrDef to 1, so the Currency
    // sum is 12.3456 + 1 = 13.3456. DateToStr drops the time, which is why its round trip equals
    // the bare date; the date and time round trip is allowed to differ by less than 1 / 86400 of a
    // day, one second. A dot in a folder name is no extension, and both slash kinds end a folder.
    // February 30 raises EConvertError.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var d: TDateTime; y, m, dd, hh, mm, ss, ms: Word; c: Currency;
begin
  WriteLn(IntToStr(CompareText('abc', 'ABD')) + IntToStr(CompareText('B', 'a')) + IntToStr(CompareText('x', 'X')));
  if SameText('Cost', 'COST') and not SameText('Ц', 'ц') then WriteLn('same');
  WriteLn(QuotedStr('it''s'));
  WriteLn(IntToStr(StrToInt64('79161234567') + 1) + ' ' + IntToStr(StrToInt64Def('7x', -1)));
  WriteLn(FormatFloat('0.00', 2.5) + ' ' + FormatFloat('0.0', 1234.56));
  c := StrToCurr('12.3456') + StrToCurrDef('abc', 1);
  WriteLn(CurrToStr(c));
  d := EncodeDate(2014, 3, 5) + EncodeTime(23, 59, 58, 0);
  WriteLn(FormatDateTime('yyyymmddhhnnss', d));
  DecodeDate(d, y, m, dd); DecodeTime(d, hh, mm, ss, ms);
  WriteLn(Format('%d-%d-%d %d:%d:%d', [y, m, dd, hh, mm, ss]));
  if StrToDate(DateToStr(d)) = EncodeDate(2014, 3, 5) then WriteLn('date');
  if Abs(StrToDateTime(DateTimeToStr(d)) - d) < 1 / 86400 then WriteLn('datetime ' + TimeToStr(d));
  WriteLn(ExtractFileName('/data/bills/may.2014.txt') + ' ' + ExtractFileExt('/data/bills/may.2014.txt') +
          '[' + ExtractFileExt('/data/v.1/bill') + ']' + ExtractFileName('C:\bills\a.txt'));
  try d := EncodeDate(2014, 2, 30) except on E: Exception do WriteLn(E.ClassName) end;
end.)")),
              QStringLiteral("-110|same|'it''s'|79161234568 -1|2.50 1234.6|13.3456|"
                             "20140305235958|2014-3-5 23:59:58|date|datetime 23:59:58|"
                             "may.2014.txt .txt[]a.txt|EConvertError"));
}

// COM automation cannot exist here: a script using it compiles (late-bound members of a
// Variant included) and fails when it runs, saying so.
TEST(PascalLibrary, ComObjectsCompileAndFailWhenRun) {
    ScriptHost h;
    // The line 'before' in the result proves that the script compiled and started. The creation
    // call raises the error, so the member calls after it are just compiled, not run.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var Excel: Variant;
begin
  WriteLn('before');
  Excel := CreateOleObject('Excel.Application');
  Excel.Visible := True;
  Excel.Workbooks.Add;
  Excel.Cells[1, 2] := 'x';
end.)")),
              QStringLiteral("before|RUNTIME: COM objects are not available on this system "
                             "(\"Excel.Application\" cannot be created)"));
    // The engine keeps the error of the failed run, so its class is read here, before the next
    // run() on this host.
    EXPECT_EQ(h.engine->runtimeError().className, QStringLiteral("EOleSysError"));
    // A Variant holding a plain number accepts a member call when compiled, and fails when the
    // call is carried out.
    EXPECT_EQ(h.run(QStringLiteral("var V: Variant; begin V := 1; V.Quit; end.")),
              QStringLiteral("|RUNTIME: Variant does not reference an automation object ('Quit')"));
}

// A host that allows writing gets files written by streams and string lists, each read back.
TEST(PascalLibrary, StreamsAndStringListsWriteWhenTheHostAllows) {
    QTemporaryDir dir;
    // Without a valid folder the script paths would point elsewhere, so the test stops here.
    ASSERT_TRUE(dir.isValid());
    ScriptHost h;
    h.engine->registerVariable(QStringLiteral("Dir"), QStringLiteral("string"));
    // The script joins Dir and a file name directly, so the slash has to be part of the value.
    h.engine->setVariable(QStringLiteral("Dir"), Value::Str(dir.path() + QLatin1Char('/')));
    h.engine->setFileReading(true);
    h.engine->setFileWriting(true);
    // The first write puts down the 5 bytes of a;b and CR LF, the second just the first byte of b,
    // giving size and position 6. Reopening with fmOpenReadWrite keeps the content, so the z lands
    // after it. The saved list takes 20 bytes: 3 for a byte order mark, 8 for Ёлка, 5 for Grün and
    // 2 for each CR LF. Position goes back to 0 before LoadFromStream, which reads from where the
    // stream stands. CopyFrom with a count of 0 copies the whole source. Unlike fmCreate,
    // fmOpenWrite needs an existing file.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var F: TFileStream; M: TMemoryStream; L: TStringList; b: string;
begin
  F := TFileStream.Create(Dir + 'out.csv', fmCreate);
  try
    b := 'a;b' + #13#10;
    F.Write(b, Length(b));
    F.Write(b, 1);
    WriteLn(IntToStr(F.Size) + ' ' + IntToStr(F.Position));
  finally
    F.Free;
  end;
  F := TFileStream.Create(Dir + 'out.csv', fmOpenReadWrite);
  F.Seek(0, soFromEnd); b := 'z'; F.Write(b, 1);
  F.Position := 0; F.Read(b, 100); F.Free;
  WriteLn(StringReplace(b, #13#10, '/', [rfReplaceAll]));
  L := TStringList.Create;
  L.Add('Ёлка'); L.Add('Grün');
  L.SaveToFile(Dir + 'list.txt');
  L.Clear; L.LoadFromFile(Dir + 'list.txt'); WriteLn(L.CommaText);
  M := TMemoryStream.Create;
  L.SaveToStream(M); WriteLn(IntToStr(M.Size));
  M.Position := 0; L.Clear; L.LoadFromStream(M); WriteLn(L[1]);
  M.SaveToFile(Dir + 'copy.txt'); M.Clear; M.LoadFromFile(Dir + 'copy.txt');
  F := TFileStream.Create(Dir + 'copy2.txt', fmCreate); F.CopyFrom(M, 0);
  WriteLn(IntToStr(F.Size) + ' ' + IntToStr(M.Size)); F.Free; M.Free; L.Free;
  try F := TFileStream.Create(Dir + 'none.txt', fmOpenWrite) except on E: Exception do WriteLn(E.ClassName) end;
end.)")),
              QStringLiteral("6 6|a;b/az|Ёлка,Grün|20|Grün|20 20|EFOpenError"));
    // The failed open must not leave an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.txt"))));
}

// A handle stream works on the file of a file stream of the script, named by its Handle: the
// two share the position; a number that is no such handle, or the handle of a freed file
// stream, is an error.
TEST(PascalLibrary, HandleStreamsShareTheFileOfAFileStream) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptHost h;
    h.engine->registerVariable(QStringLiteral("Dir"), QStringLiteral("string"));
    h.engine->setVariable(QStringLiteral("Dir"), Value::Str(dir.path() + QLatin1Char('/')));
    h.engine->setFileReading(true);
    h.engine->setFileWriting(true);
    // Writing 3 bytes through H moves F to 3, and setting F to 1 makes H read bc. A file stream
    // also passes the test for THandleStream, as its descendant. The handle is saved in n before F
    // is freed, since F cannot be asked afterwards. H itself is still alive then, but its file is
    // gone, so Read raises EReadError. The message with "1" fixes the number given to the first
    // file stream of a run.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var F: TFileStream; H: THandleStream; S: TStream; b: string; n: Integer;
begin
  F := TFileStream.Create(Dir + 'h.txt', fmCreate);
  H := THandleStream.Create(F.Handle);
  b := 'abc'; H.Write(b, 3);
  WriteLn(IntToStr(F.Position) + ' ' + IntToStr(F.Size) + ' ' + IntToStr(Ord(H.Handle = F.Handle)));
  F.Position := 1; H.Read(b, 10); WriteLn(b);
  S := F;
  if S is THandleStream then WriteLn('a handle stream');
  n := F.Handle;
  F.Free;
  try H.Read(b, 1) except on E: Exception do WriteLn(E.ClassName) end;
  H.Free;
  try THandleStream.Create(n) except on E: Exception do WriteLn(E.Message) end;
  try THandleStream.Create(0) except on E: Exception do WriteLn(E.ClassName) end;
end.)")),
              QStringLiteral("3 3 1|bc|a handle stream|EReadError|Invalid handle 1|EStreamError"));
}

TEST(PascalLibrary, ResourceStreamsReadTheProgramsResources) {
    ScriptHost h;
    // No file permission is switched on, so resources are readable without it. Reading 100 bytes
    // from position 30 of 41 gives the remaining 11. Writing raises an error, and a name with path
    // parts is looked up as a plain name, so it is not found.
    EXPECT_EQ(h.run(QStringLiteral(R"(
var R: TResourceStream; b: string;
begin
  R := TResourceStream.Create(HInstance, 'sample_text', 'files');
  WriteLn(IntToStr(R.Size));
  R.Position := 30; R.Read(b, 100); WriteLn(IntToStr(Length(b)));
  try R.Write(b, 1) except on E: Exception do WriteLn(E.ClassName) end;
  R.Free;
  try TResourceStream.Create(HInstance, 'NO_SUCH', RT_RCDATA) except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message) end;
  try TResourceStream.Create(HInstance, '../FILES/SAMPLE_TEXT', 'FILES') except
    on E: Exception do WriteLn(E.ClassName) end;
end.)")),
              QStringLiteral("41|11|EStreamError|EResNotFound: Resource NO_SUCH not found|"
                             "EResNotFound"));
}

TEST(PascalLibrary, StringReplaceFlags) {
    ScriptHost h;
    // Without rfReplaceAll just the first match changes, and without rfIgnoreCase A is not a match
    // for a. An empty search text leaves the string as it is, even with rfReplaceAll.
    EXPECT_EQ(h.run(QStringLiteral(R"(
begin
  WriteLn(StringReplace('a-A-a', 'a', 'x', []));
  WriteLn(StringReplace('a-A-a', 'a', 'x', [rfReplaceAll]));
  WriteLn(StringReplace('a-A-a', 'a', 'x', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(StringReplace('a-A-a', 'A', '', [rfIgnoreCase]));
  WriteLn(StringReplace('abc', '', 'x', [rfReplaceAll]));
end.)")),
              QStringLiteral("x-A-a|x-A-x|x-x-x|-A-a|abc"));
}
