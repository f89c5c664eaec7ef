#include "core/txexception.h"
#include "core/version.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <stdexcept>

using Korimo::Classes::Exceptions::TxException;

namespace {

const QString G1 = QStringLiteral("{3FEB8567-76C3-499F-8EB9-E56BE503261A}");
const QString G2 = QStringLiteral("{0C9D3A4E-2B7F-4E51-9A0D-6F1E2C3B4A59}");
const QString G3 = QStringLiteral("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}");
const QString CRLF = QStringLiteral("\r\n");
// The separator line of the error box; its length is part of the expected text.
const QString Rule(42, QLatin1Char('='));

TxException Inner() {
    return TxException("B", {G1});
}

} // namespace

TEST(TxException, MessageComposition) {
    // level2 wraps level1, so wrapping level2 once more gives three levels, and the collected
    // GUIDs must come out as G1, G2, G3.
    const TxException level1("C", {G1});
    const TxException level2("B", {G2}, level1);
    const Rtl::EConvertError convert("X");
    const std::runtime_error foreign("disk full");
    struct Case {
        const char *name;
        TxException e;
        QString message;
        QStringList guids;
    };
    // A wrapped TxException adds its message as it stands, while another exception gets a line
    // "Internal", its type and a colon first. An empty own text leaves just the line break after
    // the GUID, and no blank line before an inner part. CreateFmt does not fail on "13" given for
    // %d: it keeps the unformatted text and appends the formatting error.
    const Case cases[] = {
        {"plain", TxException("A", {G1}), G1 + CRLF + "A", {G1}},
        {"empty text", TxException("", {G1}), G1 + CRLF, {G1}},
        {"wrapped TxException",
         TxException("A", {G2}, Inner()),
         G2 + CRLF + "A" + CRLF + G1 + CRLF + "B",
         {G1, G2}},
        {"wrapped conversion error, empty text",
         TxException("", {G1}, convert),
         G1 + CRLF + "Internal EConvertError:" + CRLF + "X",
         {G1}},
        {"wrapped conversion error",
         TxException("CommonMethods.HtmlToStr -- > X", {G1}, &convert),
         G1 + CRLF + "CommonMethods.HtmlToStr -- > X" + CRLF + "Internal EConvertError:" + CRLF +
             "X",
         {G1}},
        {"wrapped foreign exception",
         TxException("Save", {G1}, foreign),
         G1 + CRLF + "Save" + CRLF + "Internal std::runtime_error:" + CRLF + "disk full",
         {G1}},
        {"three levels",
         TxException("A", {G3}, level2),
         G3 + CRLF + "A" + CRLF + G2 + CRLF + "B" + CRLF + G1 + CRLF + "C",
         {G1, G2, G3}},
        {"CreateFmt",
         TxException::CreateFmt("День %d не является днем недели!", {8}, {G1}),
         G1 + CRLF + "День 8 не является днем недели!",
         {G1}},
        {"CreateFmt wrapping",
         TxException::CreateFmt("%s: %.2f", {"x", 1.5}, {G2}, &level1),
         G2 + CRLF + "x: 1.50" + CRLF + G1 + CRLF + "C",
         {G1, G2}},
        // A text of the program's own (here an inner message) goes in whole; callers cut
        // only what comes from outside.
        {"CreateFmt with a long text",
         TxException::CreateFmt("Ошибка:\r\n%s", {QString(1000, QLatin1Char('c'))}, {G1}),
         G1 + CRLF + "Ошибка:" + CRLF + QString(1000, QLatin1Char('c')),
         {G1}},
        {"CreateFmt with a format that does not fit",
         TxException::CreateFmt("Месяц %d неправильный!", {"13"}, {G1}),
         G1 + CRLF + "Месяц %d неправильный!" + CRLF +
             "Format 'Месяц %d неправильный!' invalid or incompatible with argument",
         {G1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.e.Message(), c.message) << c.name;
        EXPECT_EQ(c.e.GUIDs(), c.guids) << c.name;
        EXPECT_EQ(c.e.ClassName(), "TxException") << c.name;
        // what() hands out the same message in UTF-8, which matters for the Cyrillic texts.
        EXPECT_STREQ(c.e.what(), c.message.toUtf8().constData()) << c.name;
    }
}

TEST(TxException, BadGuidStillRaisesWithTheCheckMessage) {
    const QString bad = TxException::BadGuidMessage();
    EXPECT_EQ(bad, QStringLiteral("Ошибка при создании исключени¤ TxException: некорректный GUID"));
    struct Case {
        QStringList guids;
        QString message;
    };
    // Besides plain nonsense these are a GUID without braces, one whose last group has 11 digits
    // instead of 12, two GUIDs where one is expected, and none. The GUID given is still printed,
    // of two just the first, and with none the message starts with the line break.
    const Case cases[] = {
        {{"not a guid"}, "not a guid" + CRLF + "A" + CRLF + bad},
        {{"3FEB8567-76C3-499F-8EB9-E56BE503261A"},
         "3FEB8567-76C3-499F-8EB9-E56BE503261A" + CRLF + "A" + CRLF + bad},
        {{"{3FEB8567-76C3-499F-8EB9-E56BE503261}"},
         "{3FEB8567-76C3-499F-8EB9-E56BE503261}" + CRLF + "A" + CRLF + bad},
        {{G1, G2}, G1 + CRLF + "A" + CRLF + bad},
        {{}, CRLF + "A" + CRLF + bad},
    };
    for (const Case &c : cases) {
        const TxException e("A", c.guids);
        EXPECT_EQ(e.Message(), c.message) << c.guids.join(',').toStdString();
    }
    // The check message goes after the inner message.
    const TxException wrapped("A", {"x"}, Inner());
    EXPECT_EQ(wrapped.Message(), "x" + CRLF + "A" + CRLF + G1 + CRLF + "B" + CRLF + bad);
    // The GUID that failed the check is still listed, after those of the inner exception.
    EXPECT_EQ(wrapped.GUIDs(), QStringList({G1, "x"}));
    // Lower-case hexadecimal digits pass the check as well.
    EXPECT_TRUE(
        TxException::CheckGUIDs({QStringLiteral("{3feb8567-76c3-499f-8eb9-e56be503261a}")}));
}

// Nothing is thrown here, so the trace must already be there once the object is constructed. At
// least two line breaks mean that more than the first frame was recorded.
TEST(TxException, CarriesAStackTrace) {
    const TxException e("A", {G1});
    const QString trace = e.StackTrace();
    EXPECT_GE(trace.count(QLatin1Char('\n')), 2) << trace.toStdString();
    EXPECT_TRUE(trace.startsWith("#0 ")) << trace.toStdString();
}

namespace {

// The part common to every box, ending with a rule but no line break, so the callers add CRLF
// before their first section. Program name, version and date are spelled out, so they must follow
// a change of the program's version.
QString Header() {
    return "Неожиданная ошибка!" + CRLF + "Программа: \"Tarvexa\"  v.18.05 [07.09.2018]" + CRLF +
           Rule + CRLF + "Пришлите, пожалуйста, копию этого окна на адрес" + CRLF +
           TxException::ErrorReportAddress() + CRLF +
           "С описанием действий, которые привели к ошибке" + CRLF + Rule + CRLF +
           "Описание и путь до ошибки: " + CRLF + Rule;
}

} // namespace

TEST(ErrorBox, Text) {
    EXPECT_FALSE(TxException::ErrorReportAddress().isEmpty());
    EXPECT_EQ(Rule.size(), 42);

    // An exception wrapped through the constructor is already part of the message, so the box
    // shows both levels in one section.
    const TxException tx("A", {G2}, Inner());
    EXPECT_EQ(TxException::ErrorBoxText(std::make_exception_ptr(tx)),
              Header() + CRLF + G2 + CRLF + "A" + CRLF + G1 + CRLF + "B" + CRLF + Rule);

    // One section per exception of the run-time chain, each closed by the rule.
    Rtl::EConvertError outer("outer", std::make_exception_ptr(std::runtime_error("first")));
    const QString chain = Header() + CRLF + "Internal EConvertError:" + CRLF + "outer" + CRLF +
                          Rule + CRLF + "Internal std::runtime_error:" + CRLF + "first" + CRLF +
                          Rule;
    EXPECT_EQ(TxException::ErrorBoxText(std::make_exception_ptr(outer)), chain);
    // The overload that takes the exception itself must give the same box as the one that takes a
    // pointer to it.
    EXPECT_EQ(TxException::ErrorBoxText(outer), chain);

    // SetInnerException links the inner exception without merging it into the message, so here the
    // box walks the chain and prints a second section.
    TxException top("top", {G3});
    top.SetInnerException(std::make_exception_ptr(Inner()));
    EXPECT_EQ(TxException::ErrorBoxText(top), Header() + CRLF + G3 + CRLF + "top" + CRLF + Rule +
                                                  CRLF + G1 + CRLF + "B" + CRLF + Rule);
    // A thrown int has neither a type name nor a text to show, so the header line is followed by
    // an empty line.
    EXPECT_EQ(TxException::ErrorBoxText(std::make_exception_ptr(42)),
              Header() + CRLF + "Internal unknown exception:" + CRLF + CRLF + Rule);
}

TEST(ErrorBox, ShownThroughTheDialogService) {
    // The display name becomes the caption of the box and belongs to the whole process, so it is
    // kept here and put back at the end.
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarvexa v.18.05"));
    // Has to exist before the two calls below, since it answers and logs the boxes in place of
    // real ones that would wait for a user.
    TestKit::ScriptedDialogs dialogs;
    const TxException e("A", {G1});
    TxException::ApplicationException(nullptr, std::make_exception_ptr(e));
    TxException::ApplicationException(nullptr, e);
    ASSERT_EQ(dialogs.Log().size(), 2);
    for (const auto &entry : dialogs.Log()) {
        EXPECT_EQ(entry.text, Header() + CRLF + G1 + CRLF + "A" + CRLF + Rule);
        EXPECT_EQ(entry.caption, "Tarvexa v.18.05");
        EXPECT_EQ(entry.icon, Platform::MsgIcon::Error);
        EXPECT_EQ(entry.buttons, Platform::MsgButtons::Ok);
    }
    QGuiApplication::setApplicationDisplayName(savedName);
}
