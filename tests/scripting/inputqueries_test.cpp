// A script's number inputs ask the dialog service for a number box and read its answer as the
// box does: "," as ".", False for an empty or unreadable text, the value kept then.

#include "platform/dialogs/dialogs.h"
#include "platform/pascal/engine.h"
#include "scripting/scriptbinding.h"
#include "testkit/printers.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Platform::Pascal;

namespace {

// Answers every input with one text (nullopt: cancelled) and keeps the request.
struct OneAnswer final : Platform::IDialogHandler {
    // SetHandler returns the handler it replaces. It is kept in Previous and put back by the
    // destructor, so nested objects have to go in reverse order of creation. Answer is declared
    // before Previous and is therefore already set when the object becomes the handler.
    explicit OneAnswer(std::optional<QString> answer)
        : Answer(std::move(answer)), Previous(Platform::Dialogs::SetHandler(this)) {}
    ~OneAnswer() override { Platform::Dialogs::SetHandler(Previous); }
    Platform::MsgResult Message(const Platform::MessageRequest &) override {
        return Platform::MsgResult::Ok;
    }
    // The request is stored before the answer goes back, so a cancelled input counts in Seen as
    // well.
    std::optional<QString> Input(const Platform::InputRequest &request) override {
        Seen.append(request);
        return Answer;
    }
    QStringList OpenFiles(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SaveFile(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &) override { return {}; }
    std::optional<QString> Answer;
    Platform::IDialogHandler *Previous;
    QList<Platform::InputRequest> Seen;
};

// Each call has an engine of its own, so no variable or registration carries over between cases. A
// compile or run-time failure comes back as prefixed text and then shows as a plain mismatch in
// the caller's comparison. Output lines are joined with "|": "yes" followed by "1.5" gives
// "yes|1.5".
QString RunScript(const QString &source) {
    Engine e;
    QStringList out;
    e.registerFunction(QStringLiteral("procedure WriteLn(const S: string);"), [&out](CallArgs &a) {
        out << a.str(0);
        return Value();
    });
    // Like WriteLn above, the input routines have to be registered before compile, which resolves
    // the names the script uses.
    Korimo::Classes::Plugins::RegisterInputQueries(e, nullptr);
    if (!e.compile(source))
        return QStringLiteral("COMPILE: ") + e.firstError()->toString();
    if (!e.execute())
        return QStringLiteral("RUNTIME: ") + e.runtimeError().message;
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(ScriptInputQueries, NumberInputsAskANumberBoxAndReadItsAnswer) {
    const QString dbl = QStringLiteral(R"(var d: double;
begin
  d := 2.5;
  if InputQueryDbl('Цена', 'Введите цену', d) then WriteLn('yes') else WriteLn('no');
  WriteLn(FloatToStr(d));
end.)");
    const QString whole = QStringLiteral(R"(var n: integer;
begin
  n := 7;
  if InputQueryInt('Число', 'Введите число', n) then WriteLn('yes') else WriteLn('no');
  WriteLn(IntToStr(n));
end.)");
    struct Case {
        const QString *script;
        Platform::InputFormat format;
        std::optional<QString> answer;
        const char *result;
    };
    // With "1,5" the comma is read as a point, so the script prints yes and 1.5. "1,2,3" is no
    // number even then, so d keeps 2.5. "4.5" is refused for an integer rather than rounded, and n
    // keeps 7.
    const Case cases[] = {
        {&dbl, Platform::InputFormat::Decimal, QStringLiteral("1,5"), "yes|1.5"},
        {&dbl, Platform::InputFormat::Decimal, QStringLiteral("-0.25"), "yes|-0.25"},
        {&dbl, Platform::InputFormat::Decimal, QStringLiteral(""), "no|2.5"},
        {&dbl, Platform::InputFormat::Decimal, QStringLiteral("1,2,3"), "no|2.5"},
        {&dbl, Platform::InputFormat::Decimal, std::nullopt, "no|2.5"},
        {&whole, Platform::InputFormat::Integer, QStringLiteral("42"), "yes|42"},
        {&whole, Platform::InputFormat::Integer, QStringLiteral(""), "no|7"},
        {&whole, Platform::InputFormat::Integer, QStringLiteral("4.5"), "no|7"},
        {&whole, Platform::InputFormat::Integer, std::nullopt, "no|7"},
    };
    for (const Case &c : cases) {
        OneAnswer dialogs(c.answer);
        EXPECT_EQ(RunScript(*c.script), QLatin1String(c.result))
            << c.answer.value_or(QStringLiteral("(cancel)")).toStdString();
        // An assertion that ends the test, because Seen[0] is read next.
        ASSERT_EQ(dialogs.Seen.size(), 1);
        const Platform::InputRequest &r = dialogs.Seen[0];
        EXPECT_EQ(r.format, c.format);
        // The box opens with the variable's current value, and a double is written with a point
        // although the answer may use a comma.
        EXPECT_EQ(r.value, c.script == &dbl ? QStringLiteral("2.5") : QStringLiteral("7"));
        EXPECT_EQ(r.lines, 1);
        EXPECT_EQ(r.maxLength, 0);
        EXPECT_TRUE(r.values.isEmpty());
    }
}

// Letters and the comma come back untouched, so the number reading is not applied to text inputs.
TEST(ScriptInputQueries, TextInputStaysATextBox) {
    OneAnswer dialogs(QStringLiteral("1a,b"));
    EXPECT_EQ(RunScript(QStringLiteral(
                  "var s: string; begin s := 'x'; if InputQueryStr('c', 'p', s) then WriteLn(s); "
                  "end.")),
              QStringLiteral("1a,b"));
    ASSERT_EQ(dialogs.Seen.size(), 1);
    EXPECT_EQ(dialogs.Seen[0].format, Platform::InputFormat::Text);
    EXPECT_EQ(dialogs.Seen[0].value, QStringLiteral("x"));
}
