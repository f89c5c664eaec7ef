// The number lookup window over pages of a server of the test's own: title, status text and
// address line, its place in the settings file and the stop on closing.

#include "testkit/browser_kit.h"

#include "core/globals.h"
#include "platform/browser/webbrowser.h"
#include "platform/ini/memini.h"
#include "shell/innerbrowser.h"
#include "testkit/children.h"

#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Korimo::Forms::InnerBrowser::TfrmInnerBrowser;

namespace {

// The window gets this section name in its constructor, and the place test writes and reads the
// same section, so both sides must keep using this one constant.
const QString kSection = QStringLiteral("AbcdefBrowser");
const QString kCaption = QStringLiteral("Определение оператора и региона по номеру телефона");

// Each test gets a fresh settings file and page server, and reaches the window's controls by
// object name through TestKit::Child. Open has to come before Load, because Load works on the
// window that Open creates.
class InnerBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BrowserKit::PrepareWebEngine(); }
    void SetUp() override {
        // The window is not handed a settings file, so the global pointer is turned to the
        // fixture's own file before a window exists.
        FSavedIni = Korimo::IniFile;
        Korimo::IniFile = &Ini;
    }
    void TearDown() override {
        // The window writes its place as it is destroyed, so it must go while IniFile still points
        // to Ini. If the window has already gone, the QPointer holds null and the delete does
        // nothing.
        delete W.data();
        Korimo::IniFile = FSavedIni;
    }
    // The window after its empty document has loaded.
    void Open() {
        W = new TfrmInnerBrowser(nullptr, kSection);
        // W is tested first because the QPointer turns null if the window goes during the wait.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return W && !TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Busy(); },
            30000));
    }
    // Loads a page of the server and waits until it has come.
    void Load(const QString &target) {
        W->Navigate(Server.Url(target), kCaption);
        // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
        // not go on without the page wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Being idle is not enough, since the empty document loaded by Open leaves the
                // browser idle too. The title shows that it is the server's page that has come.
                return !TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Busy() &&
                       TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Title() ==
                           BrowserKit::TPageServer::Title();
            },
            30000));
    }

    // Tmp must stay declared above Ini: members are built in this order, and the path of Ini is
    // taken from Tmp.
    QTemporaryDir Tmp;
    Platform::TMemIniFile Ini{Tmp.filePath(QStringLiteral("t.ini"))};
    BrowserKit::TPageServer Server;
    // A QPointer and not a plain pointer, because the window can free itself after close, and the
    // tests and TearDown need to see that.
    QPointer<TfrmInnerBrowser> W;

private:
    Platform::TMemIniFile *FSavedIni = nullptr;
};

} // namespace

// ShownAddress is static, so this needs neither a window nor the engine. The key counts only
// together with its equals sign: "?a=txc" stays as it is, while "/txc=/" changes even though it
// stands in the path. Each occurrence is replaced, so "?Txc=1&tXc=2" shows as "?q=1&q=2".
TEST(InnerBrowserAddress, EveryLookupKeyShowsAsQInAnyCase) {
    const struct {
        const char *address, *shown;
    } cases[] = {
        {"http://h/?txc=9161234567", "http://h/?q=9161234567"},
        {"http://h/?TXC=916", "http://h/?q=916"},
        {"http://h/?Txc=1&tXc=2", "http://h/?q=1&q=2"},
        {"http://h/?a=txc", "http://h/?a=txc"},
        {"http://h/txc=/?x=1", "http://h/q=/?x=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmInnerBrowser::ShownAddress(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.shown))
            << c.address;
}

// Only the shown address is rewritten. The server must still receive "/?TXC=9161234567" letter for
// letter, while the address line shows "/?q=9161234567".
TEST_F(InnerBrowser, PageArrivesUnchangedAndItsTitleAndStatusReachTheWindow) {
    Open();
    ASSERT_NO_FATAL_FAILURE(Load(QStringLiteral("/?TXC=9161234567")));
    EXPECT_EQ(W->windowTitle(), kCaption);
    EXPECT_TRUE(TestKit::Child<QLineEdit>(W, "edAddress")->isReadOnly());
    EXPECT_EQ(TestKit::Child<QLineEdit>(W, "edAddress")->text(),
              Server.Url(QStringLiteral("/?q=9161234567")));
    EXPECT_TRUE(Server.Requests.contains(QStringLiteral("/?TXC=9161234567")))
        << Server.Requests.join(' ').toStdString();
    EXPECT_EQ(TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Progress(), 100);
    // Load waits for the title and the idle state but not for the status text, so the text gets a
    // wait of its own.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return TestKit::Child<QStatusBar>(W, "StatusBar1")->currentMessage() ==
                   QStringLiteral("Готово");
        },
        10000))
        << TestKit::Child<QStatusBar>(W, "StatusBar1")->currentMessage().toStdString();

    // The link under the mouse shows in the status bar.
    QWidget *view = TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->focusProxy();
    ASSERT_NE(view, nullptr);
    // Focus is passed on twice, from the browser widget to its view and from the view to the inner
    // widget. The mouse events have to be sent to that last one.
    QWidget *surface = view->focusProxy();
    ASSERT_NE(surface, nullptr);
    const QString link = Server.Url(QStringLiteral("/next"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The move is repeated at each poll, because a single one could come before the page
            // is ready to answer it. The page's link has to lie under the point (20, 20).
            QTest::mouseMove(surface, QPoint(20, 20));
            return TestKit::Child<QStatusBar>(W, "StatusBar1")->currentMessage() == link;
        },
        20000))
        << TestKit::Child<QStatusBar>(W, "StatusBar1")->currentMessage().toStdString();
}

TEST_F(InnerBrowser, PlaceIsReadOnCreationAndWrittenOnDestruction) {
    // The four values must be in the file before Open, because the window reads them while it is
    // being created.
    Ini.WriteInteger(kSection, QStringLiteral("Left"), 31);
    Ini.WriteInteger(kSection, QStringLiteral("Top"), 42);
    Ini.WriteInteger(kSection, QStringLiteral("Width"), 640);
    Ini.WriteInteger(kSection, QStringLiteral("Height"), 480);
    Open();
    EXPECT_EQ(W->pos(), QPoint(31, 42));
    EXPECT_EQ(W->size(), QSize(640, 480));
    W->move(55, 66);
    W->resize(700, 500);
    // Deleting the window is what triggers the writing. The QPointer turns null with it, so
    // TearDown does not delete it a second time.
    delete W.data();
    // The default of 0 differs from each expected value, so a key that was not written fails the
    // check.
    EXPECT_EQ(Ini.ReadInteger(kSection, QStringLiteral("Left"), 0), 55);
    EXPECT_EQ(Ini.ReadInteger(kSection, QStringLiteral("Top"), 0), 66);
    EXPECT_EQ(Ini.ReadInteger(kSection, QStringLiteral("Width"), 0), 700);
    EXPECT_EQ(Ini.ReadInteger(kSection, QStringLiteral("Height"), 0), 500);
    EXPECT_FALSE(Ini.ValueExists(kSection, QStringLiteral("Maximized")));
}

// The steps are checked in order: the load is under way, close stops it at once, and the window
// itself goes only later, from the event loop.
TEST_F(InnerBrowser, ClosingMidLoadStopsTheLoadAndFreesTheWindow) {
    Open();
    W->Navigate(Server.Url(QStringLiteral("/hold?txc=1")), kCaption);
    // Once the server holds the request open, the load cannot finish by itself, so a later idle
    // state can come only from the stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.HeldOpen() == 1; }, 30000));
    ASSERT_TRUE(TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Busy());
    W->close();
    // Stopped while the window still exists, before it goes.
    ASSERT_TRUE(W);
    EXPECT_FALSE(TestKit::Child<Platform::TWebBrowser>(W, "WebBrowser1")->Busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !W; }, 10000));
    // The server's own count shows that the stop reached the connection and did not merely change
    // the widget's state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server.HeldDropped == 1; }, 10000));
}
