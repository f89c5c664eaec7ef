// The web engine module: looked for, loaded once, refused with its reason, and started without
// its sandbox when the program runs as root.

#include "testkit/browser_kit.h"
#include "testkit/children.h"

#include "core/globals.h"
#include "platform/browser/webbrowser.h"
#include "platform/browser/webengine.h"
#include "platform/ini/memini.h"
#include "shell/innerbrowser.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace WebEngine = Platform::WebEngine;

namespace {

// The log's lines while it lives.
class TLogCapture {
public:
    // Qt takes a plain function as message handler, with no room for an object, so the handler
    // finds its object through FSelf. FSelf is set before the handler is installed, since a
    // message may come at once.
    TLogCapture() {
        FSelf = this;
        FPrevious = qInstallMessageHandler(&TLogCapture::Handle);
    }
    // The reverse of the constructor: the previous handler is put back first, so that Handle is
    // not called with FSelf already null.
    ~TLogCapture() {
        qInstallMessageHandler(FPrevious);
        FSelf = nullptr;
    }
    QStringList Lines;

private:
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        FSelf->Lines << text;
        // Lines are passed on, so they still appear in the test's output. FPrevious stays null
        // until the installing call has returned, and a message that comes in between is only
        // collected.
        if (FSelf->FPrevious)
            FSelf->FPrevious(type, context, text);
    }
    // There is one slot for the whole process, so only one capture may live at a time.
    static inline TLogCapture *FSelf = nullptr;
    QtMessageHandler FPrevious = nullptr;
};

} // namespace

// The answer is true only for root, with the environment variable unset and no "--no-sandbox"
// among the flags. The flag is compared as a whole word: "--no-sandboxing" merely begins with it,
// so the answer stays true.
TEST(WebEngineSandbox, TurnedOffOnlyAsRootAndOnlyWhenTheEnvironmentLeavesItOn) {
    const struct {
        bool root, disableSet;
        const char *flags;
        bool expected;
    } cases[] = {
        {false, false, "", false},
        {false, false, "--disable-gpu", false},
        {true, false, "", true},
        {true, false, "--disable-gpu --no-proxy-server", true},
        {true, true, "", false},
        {true, false, "--disable-gpu --no-sandbox", false},
        {true, false, "--no-sandbox", false},
        {true, false, "--no-sandboxing", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebEngine::NeedsNoSandbox(c.root, c.disableSet, QByteArray(c.flags)), c.expected)
            << c.root << " " << c.disableSet << " \"" << c.flags << "\"";
}

// One path serves two refusals. At first no file is there and the reason says it was not found,
// then a text file is there and the reason says it was not loaded. Both reasons must name the
// path.
TEST(WebEngineModule, MissingOrForeignModuleIsRefusedWithItsReasonAndTheViewStaysEmpty) {
    QTemporaryDir dir;
    const QString file = dir.filePath(WebEngine::ModuleFileName());
    // This replaces the places where Load looks for the module, and the empty list further down
    // brings back the usual search.
    WebEngine::SetModuleCandidates({file});
    QString error;
    EXPECT_FALSE(WebEngine::Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("не найден")) && error.contains(file))
        << error.toStdString();
    EXPECT_EQ(WebEngine::CreateWebView(), nullptr);
    {
        // Without the engine the browser widget shows nothing and loads nothing.
        Platform::TWebBrowser browser;
        EXPECT_FALSE(browser.HasView());
        // With no view behind the widget, Navigate and Stop must simply return and leave it idle
        // and without a title.
        browser.Navigate(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        browser.Stop();
        EXPECT_FALSE(browser.Busy());
        EXPECT_TRUE(browser.Title().isEmpty());
    }

    QFile foreign(file);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a shared module\n");
    // Closing the file writes its buffered text to disk before Load tries to open it.
    foreign.close();
    error.clear();
    EXPECT_FALSE(WebEngine::Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("не загружен")) && error.contains(file))
        << error.toStdString();

    // The module of the build is found where the program looks.
    WebEngine::SetModuleCandidates({});
    error.clear();
    // The earlier refusals must not be remembered: once the candidates are reset, Load has to try
    // again and succeed in the same process.
    EXPECT_TRUE(WebEngine::Load(&error)) << error.toStdString();
    EXPECT_NE(WebEngine::CreateWebView(), nullptr);
}

TEST(WebEngineSandbox, AsRootTheLookupWindowOpensWithoutTheSandboxAndTheLogSaysSoOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the engine refuses its sandbox only to root";
    BrowserKit::PrepareWebEngine();
    // Nothing outside the program turns the sandbox off.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    WebEngine::SetModuleCandidates({});

    // The capture has to start before the first Load, because the line counted at the end is
    // written during loading.
    TLogCapture log;
    ASSERT_TRUE(WebEngine::Load());
    // The second Load must succeed without repeating the log line, which is why the count at the
    // end is 1 and not 2.
    ASSERT_TRUE(WebEngine::Load());
    // The variable was cleared above, so finding it set shows that Load set it itself.
    EXPECT_TRUE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));

    // The engine starts (refusing root it would end this process) and shows the page.
    QTemporaryDir tmp;
    Platform::TMemIniFile ini(tmp.filePath(QStringLiteral("t.ini")));
    Platform::TMemIniFile *savedIni = Korimo::IniFile;
    Korimo::IniFile = &ini;
    BrowserKit::TPageServer server;
    QPointer<Korimo::Forms::InnerBrowser::TfrmInnerBrowser> w =
        new Korimo::Forms::InnerBrowser::TfrmInnerBrowser(nullptr, QStringLiteral("AbcdefBrowser"));
    w->Navigate(server.Url(QStringLiteral("/?txc=1")), QStringLiteral("Номер"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w && TestKit::Child<Platform::TWebBrowser>(w, "WebBrowser1")->Title() ==
                            BrowserKit::TPageServer::Title();
        },
        30000));
    // The window goes before the settings pointer is put back, because it still writes its place
    // to ini on destruction.
    delete w.data();
    Korimo::IniFile = savedIni;

    const QStringList said = log.Lines.filter(QStringLiteral("без песочницы"));
    EXPECT_EQ(said.size(), 1) << log.Lines.join('\n').toStdString();
}
