/*
 * Runs small Pascal scripts through the engine and compares what they print with one expected
 * string, so the classes offered to scripts are checked as a script sees them. The regular
 * expression tests need just an engine; the query tests first store three calls in a detail, then
 * lend a C++ query object to the engine under the name Query. Host::Run folds printed lines,
 * compile errors and run-time errors into one text. Where a script changes data, the table is read
 * again from C++ to see what was stored.
 */
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/pascal/engine.h"
#include "scripting/reportclasses.h"
#include "scripting/troadoquery.h"
#include "scripting/upsi_db.h"
#include "scripting/upsi_tregexp.h"
#include "scripting/upsi_troadoquery.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"
#include "testkit/backends.h"
#include "testkit/printers.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Platform::Pascal;
using Korimo::Classes::TBase;
using Korimo::Classes::Plugins::TROADOQuery::TROADOQuery;
using Korimo::DataModules::DatBaseConnections::TfrmDM;
using Korimo::Storage::TSchema;

namespace {

// An engine with WriteLn collecting its output.
struct Host {
    Engine engine;
    QStringList output;
    Host() {
        // The lambda keeps the address of this Host, so a Host must stay where it was built: the
        // engine of a copy would still append to the first one's output.
        engine.registerFunction(QStringLiteral("procedure WriteLn(const S: string);"),
                                [this](CallArgs &a) {
                                    output << a.str(0);
                                    return Value();
                                });
    }
    // The output joined by "|", or the compile error / "|RUNTIME: message" after it.
    QString Run(const QString &source) {
        // Cleared on each call, so one Host can run several scripts and each result holds just its
        // own lines.
        output.clear();
        if (!engine.compile(source))
            return QStringLiteral("COMPILE: ") + engine.firstError()->toString();
        // Lines printed before the failure are kept in front of the message. With nothing printed
        // the result starts with the bar itself.
        if (!engine.execute())
            return output.join(QLatin1Char('|')) + QStringLiteral("|RUNTIME: ") +
                   engine.runtimeError().message;
        return output.join(QLatin1Char('|'));
    }
};

// Registration has two halves: SIRegister declares the class to the compiler, RIRegister attaches
// the routines behind the declarations. A script that uses the class needs both.
void RegisterRegExp(Engine &e) {
    Korimo::Classes::Plugins::uPSI_TRegExp::SIRegister_TRegExp(e);
    Korimo::Classes::Plugins::uPSI_TRegExp::RIRegister_TRegExp(e);
}

// '10-20' holds one match, so ExecNext finds nothing and "no more" is printed. 'a 1-2 b 33-44 c'
// holds two: Exec gives "2" as the second group, ExecNext moves on to "33". After the next
// ExecNext fails, Match[1] reads as an empty string, hence "[]".
TEST(ScriptClasses, RegExpGroupsAndTheNextMatch) {
    Host h;
    RegisterRegExp(h.engine);
    EXPECT_EQ(h.Run(QStringLiteral(R"(
var R: TRegExp;
begin
  R := TRegExp.Create;
  R.Expression := '(\d+)-(\d+)';
  if R.Exec('10-20') then WriteLn(R.Match[1] + ' ' + R.Match[2] + ' ' + R.Match[0]);
  if not R.ExecNext then WriteLn('no more');
  if R.Exec('a 1-2 b 33-44 c') then WriteLn(R.Match[2]);
  if R.ExecNext then WriteLn(R.Match[1] + ' ' + R.Expression);
  if not R.ExecNext then WriteLn('[' + R.Match[1] + ']');
  R.Free;
end.)")),
              QStringLiteral("10 20 10-20|no more|2|33 (\\d+)-(\\d+)|[]"));
}

TEST(ScriptClasses, RegExpOffersOnlyItsOwnMembers) {
    Host h;
    RegisterRegExp(h.engine);
    // The parent's members (ExecPos, InputString, MatchPos ...) are not there for scripts.
    for (const char *member : {"ExecPos(1)", "InputString", "MatchPos[0]", "SubExprMatchCount"}) {
        const QString r = h.Run(QStringLiteral("var R: TRegExp; b: Variant; begin R := "
                                               "TRegExp.Create; b := R.%1; end.")
                                    .arg(QLatin1String(member)));
        // Both parts are needed: the prefix tells a compile error from a run-time one, and
        // "Unknown" tells a missing name from some other compile error.
        EXPECT_TRUE(r.startsWith(QStringLiteral("COMPILE: ")) &&
                    r.contains(QLatin1String("Unknown")))
            << member << ": " << r.toStdString();
    }
    EXPECT_TRUE(h.Run(QStringLiteral("var R: TRegExp; begin R := TRegExp.Create; R.Match[1] := "
                                     "'x'; end."))
                    .contains(QLatin1String("read-only")));
    // A pattern that does not compile is a run-time error of the script; Free frees.
    EXPECT_EQ(h.Run(QStringLiteral(R"(
var R: TRegExp;
begin
  R := TRegExp.Create;
  R.Expression := '(a';
  try R.Exec('a') except on E: Exception do WriteLn(E.ClassName) end;
  R.Free;
  R.Exec('a');
end.)")),
              QStringLiteral("ERegExpr|RUNTIME: Access to a freed object"));
}

// The declarations alone let the script compile, so the error appears only when Create is called.
// The expected text begins with the bar because nothing was printed before it.
TEST(ScriptClasses, CompileTimeDeclarationsWithoutRunTimeRoutinesFailWhenCalled) {
    Host h;
    Korimo::Classes::Plugins::uPSI_TRegExp::SIRegister_TRegExp(h.engine);
    EXPECT_EQ(h.Run(QStringLiteral("var R: TRegExp; begin R := TRegExp.Create; end.")),
              QStringLiteral("|RUNTIME: TRegExp.Create has no run-time routine"));
    // The missing half can be added to the same engine later: Run compiles the source anew and
    // Create and Free now find their routines.
    Korimo::Classes::Plugins::uPSI_TRegExp::RIRegister_TRegExp(h.engine);
    EXPECT_EQ(h.Run(QStringLiteral("var R: TRegExp; begin R := TRegExp.Create; R.Free; "
                                   "WriteLn('ok'); end.")),
              QStringLiteral("ok"));
}

// The macro is replaced wherever its letters occur, with no check for a word end:
// "$Detail$Details" becomes "TTs", the last s being left over. "$Deta il" is broken by a space, so
// that text comes back unchanged.
TEST(ScriptClasses, DetailMacroIsReplacedWithoutRegardToCase) {
    const QString from = QStringLiteral("(\r\nselect 1 as TableNN, * from Detail\r\n)");
    EXPECT_EQ(TROADOQuery::ReplaceDetailMacro(
                  QStringLiteral("select * from $detail where x in (select y from $DETAIL) -- "
                                 "$Detail$Details"),
                  QStringLiteral("T")),
              QStringLiteral("select * from T where x in (select y from T) -- TTs"));
    EXPECT_EQ(TROADOQuery::ReplaceDetailMacro(QStringLiteral("$Deta il"), from),
              QStringLiteral("$Deta il"));
}

// One chosen detail with three calls, on each backend; a report host's engine with the
// query classes and a query variable Query over the detail connection.
class ScriptQueryTest : public TestKit::TBackendTest {
protected:
    void SetUp() override {
        TBackendTest::SetUp();
        // A return inside the base SetUp ends just that function, so a skip or fatal failure there
        // must be looked for here before Db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString name = QStringLiteral("Май");
        // The detail is filled over a connection of its own, which is closed before Base chooses
        // the detail for the connection under test.
        Platform::TADOConnection c(QStringLiteral("make_detail"));
        // On a server the detail is a table in the database and the base folder is left empty;
        // locally it is a file of its own under Base/ holding a table called Detail. The
        // appender's table name below follows the same split.
        if (IsServer()) {
            Base.SetCurrentBaseDir(QString());
            Base.SetServerConnectionString(Db->ConnectionString());
            c.SetServerConnectionString(Db->ConnectionString());
            TSchema::CreateDetailTable(c, name);
        } else {
            const QString dir = Db->Dir() + QStringLiteral("/Base/");
            ASSERT_TRUE(TSchema::EnsureBaseFiles(dir));
            DM.SetLocalReestr(TBase::ReestrFileName(dir));
            Base.SetCurrentBaseDir(dir);
            TSchema::CreateDetailDatabase(TBase::DetailFileName(dir, name));
            c.SetDatabaseFile(TBase::DetailFileName(dir, name));
        }
        {
            Platform::TTableAppender a(
                &c, IsServer() ? TBase::DetailTable(name) : QStringLiteral("Detail"),
                {QStringLiteral("PhoneNum"), QStringLiteral("ServicePrep"),
                 QStringLiteral("Cost")});
            const char *phones[] = {"9160000101", "9160000102", "9160000101"};
            // Costs come out as 1.25, 2.5 and 3.75, together 7.5. The first and third call share a
            // number, so a search by number alone has two candidates and the tests can tell which
            // one was taken. NN is not supplied; later expectations rely on the rows being
            // numbered 1 to 3.
            for (int i = 0; i < 3; ++i) {
                a.SetText(0, QLatin1String(phones[i]));
                a.SetText(1, QStringLiteral("CALL"));
                a.SetFloat(2, 1.25 * (i + 1));
                a.Append();
            }
            // Finish comes before the end of the scope, and the scope ends before c.Close(), so
            // the appender is gone while its connection is still open.
            a.Finish();
        }
        c.Close();
        Base.SetConnectionString({name});
        // The classes go in first, because the variable below is declared with the type
        // TROADOQuery and findClass looks that class up.
        Korimo::Classes::Plugins::RegisterReportClasses(h.engine, {});
        h.engine.registerVariable(QStringLiteral("Query"), QStringLiteral("TROADOQuery"));
        Query = std::make_unique<TROADOQuery>(DM.ADOConnectionDetail, &Base);
        // The engine gets a bare pointer while the fixture's unique_ptr stays the owner, so a
        // script here must not free Query.
        h.engine.setVariable(
            QStringLiteral("Query"),
            BorrowObject(h.engine.findClass(QStringLiteral("TROADOQuery")), Query.get()));
    }
    void TearDown() override {
        // The query goes before the connection it works on is closed. The engine's variable still
        // holds the old pointer, so no script may run after this.
        Query.reset();
        DM.ADOConnectionDetail->Close();
        DM.ADOConnectionReestr->Close();
        TBackendTest::TearDown();
    }

    // The order of these members matters: Base is built over DM, and destruction runs backwards,
    // so Query and the engine go before Base and Base before DM.
    TfrmDM DM;
    TBase Base{&DM};
    Host h;
    std::unique_ptr<TROADOQuery> Query;
};
TARVEXA_BACKENDS(ScriptQueryTest);

// Opening the query leaves the replaced macro in SQL, so the script reads back the real source in
// place of $detail. Text ends every line with CR LF, the last one too, hence the closing "\r\n" in
// the expected string.
TEST_P(ScriptQueryTest, OpenCountsTheRowsOfTheChosenDetail) {
    const QString from = Base.OneOrManyDetailTablesForSelect();
    EXPECT_EQ(h.Run(QStringLiteral(R"(
begin
  Query.SQL.Text := 'select count(*) as N' + #13#10 + 'from $detail';
  Query.Open;
  WriteLn(Query.FieldByName('N').AsString);
  WriteLn(Query.SQL.Text);
end.)")),
              QStringLiteral("3|select count(*) as N\r\nfrom ") + from + QStringLiteral("\r\n"));
    EXPECT_EQ(Query->SQL().Strings(1), QStringLiteral("from ") + from);
}

TEST_P(ScriptQueryTest, DataSetWalksTheRecords) {
    // Only the part before the error is compared, which keeps the wording of the backend's SQL
    // error out of the expectation. The field name is upper-cased in the script for a like reason:
    // the case of a returned column name may differ between backends.
    EXPECT_EQ(h.Run(QStringLiteral(R"(
var n: Integer; total: Currency; s: string;
begin
  Query.SQL.Clear;
  Query.SQL.Add('select PhoneNum, Cost from $Detail order by Cost');
  Query.Open;
  WriteLn(IntToStr(Query.DataSet.RecordCount) + ' ' + IntToStr(Query.DataSet.FieldCount));
  n := 0; total := 0;
  while not Query.DataSet.Eof do begin
    total := total + Query.FieldByName('Cost').AsCurrency;
    s := s + Query.DataSet.Fields[0].AsString + ';';
    n := n + 1;
    Query.DataSet.Next;
  end;
  WriteLn(IntToStr(n) + ' ' + FloatToStr(total) + ' ' + s);
  Query.DataSet.First;
  WriteLn(UpperCase(Query.DataSet.Fields[1].FieldName) + '=' + FloatToStr(Query.DataSet.Fields[1].AsFloat));
  try WriteLn(Query.FieldByName('NoSuchField').AsString) except on E: Exception do WriteLn('no field') end;
  Query.SQL.Text := 'select nonsense from $Detail';
  Query.Open;
end.)"))
                  .section(QStringLiteral("|RUNTIME: "), 0, 0),
              QStringLiteral("3 2|3 7.5 9160000101;9160000102;9160000101;|COST=1.25|no field"));
    EXPECT_FALSE(h.engine.runtimeError().message.isEmpty()); // the SQL error reaches the script
    EXPECT_EQ(h.engine.runtimeError().line, 20);
}

TEST_P(ScriptQueryTest, LocateFindsARecordWithItsOptions) {
    // By cost the records are 1.25, 2.5 and 3.75. The shortened number matches only with
    // loPartialKey, and a failed search leaves the current record alone ("none at 2"). After
    // D.Last the search for 'call' gives 1, so it looks from the first record and not from the
    // current one.
    EXPECT_EQ(h.Run(QStringLiteral(R"(
var D: TDataSet;
procedure Find(const V: string; O: TLocateOptions);
begin
  if D.Locate('PhoneNum', V, O) then
    WriteLn(IntToStr(D.RecNo) + ':' + D.FieldByName('Cost').AsString)
  else
    WriteLn('none at ' + IntToStr(D.RecNo));
end;
begin
  Query.SQL.Text := 'select PhoneNum, Cost, ServicePrep from $Detail order by Cost';
  Query.Open;
  D := Query.DataSet;
  Find('9160000102', []);
  Find('916000010', []);
  Find('916000010', [loPartialKey]);
  D.Last;
  if D.Locate('ServicePrep', 'call', [loCaseInsensitive]) then WriteLn(IntToStr(D.RecNo));
  Find('X', [loPartialKey, loCaseInsensitive]);
end.)")),
              QStringLiteral("2:2.5|none at 2|1:1.25|1|none at 1"));
}

// The data set's write-back and filter through the script: edits of the filtered rows, a
// record added and one removed reach the detail's call table.
TEST_P(ScriptQueryTest, ScriptsEditFilterAndLocateTheDataSet) {
    // The filter leaves 2.5 and 3.75, doubled to 5 and 7.5, so number and cost together pick
    // record 3. The appended row gets NN 4. Deleting the first row makes NN 2 current, and Cancel
    // brings its 5 back in place of 1. D still serves after the second Open: its Edit is refused
    // because the grouped query cannot be written back.
    EXPECT_EQ(h.Run(QStringLiteral(R"(
var D: TDataSet;
begin
  Query.SQL.Text := 'select NN, PhoneNum, Cost, ServicePrep from $Detail order by NN';
  Query.Open;
  D := Query.DataSet;
  D.Filter := 'Cost > 2';
  D.Filtered := True;
  WriteLn(IntToStr(D.RecordCount) + ' ' + D.Filter);
  while not D.Eof do begin
    D.Edit;
    Query.FieldByName('Cost').AsFloat := D.FieldByName('Cost').AsFloat * 2;
    D.Post;
    D.Next;
  end;
  D.Filtered := False;
  if D.Locate('PhoneNum;Cost', VarArrayOf(['9160000101', 7.5]), []) then
    WriteLn('found ' + IntToStr(D.RecNo));
  if not D.Locate('PhoneNum;Cost', VarArrayOf(['9160000102', 7.5]), []) then
    WriteLn('still ' + IntToStr(D.RecNo));
  D.Append;
  D.FieldByName('PhoneNum').AsString := '9160000199';
  D.FieldByName('ServicePrep').Value := 'SMS';
  D.Post;
  WriteLn(IntToStr(D.FieldByName('NN').AsInteger) + ' ' + IntToStr(D.RecordCount));
  D.First;
  D.Delete;
  D.Edit;
  D.FieldByName('Cost').AsCurrency := 1;
  if D.State = dsEdit then D.Cancel;
  if D.State = dsBrowse then WriteLn(D.FieldByName('Cost').AsString);
  try
    D.FieldByName('Cost').AsFloat := 0;
  except
    on E: Exception do WriteLn(E.Message);
  end;
  Query.SQL.Text := 'select PhoneNum, count(*) as N from $Detail group by PhoneNum';
  Query.Open;
  D.Edit;
end.)")),
              QStringLiteral("2 Cost > 2|found 3|still 3|4 4|5|Dataset not in edit or insert "
                             "mode|RUNTIME: Набор данных нельзя изменить: запрос читает не одну "
                             "таблицу"));
    // A separate query reads the table itself, so the rows prove that the edits were stored and
    // not just held in the script's data set. The cost of the added row was not set and reads as
    // empty text.
    Platform::TADOQuery q(DM.ADOConnectionDetail);
    q.SetSQL(QStringLiteral("select NN, PhoneNum, Cost, ServicePrep from %1 order by NN")
                 .arg(Base.OneOrManyDetailTablesForSelect()));
    QStringList rows;
    for (q.Open(); !q.Eof(); q.Next())
        rows << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                            q.Fields(3).AsString()}
                    .join(QLatin1Char(':'));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2:9160000102:5:CALL"),
                                 QStringLiteral("3:9160000101:7.5:CALL"),
                                 QStringLiteral("4:9160000199::SMS")}));
}

} // namespace
