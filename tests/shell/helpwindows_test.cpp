// The update check against an HTTP server of the test's own on 127.0.0.1, the about box and
// the main window's commands of these windows.

#include "platform/mail/mailsink_kit.h"

#include "core/globals.h"
#include "platform/ini/memini.h"
#include "platform/os/shellopen.h"
#include "shell/aboutbox.h"
#include "shell/checkupdate.h"
#include "shell/helpwindows.h"
#include "shell/mainform.h"
#include "shell/webaddresses.h"
#include "shell/windowtable.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using Korimo::Forms::CheckUpdate::TfrmCheckUpdate;
using Korimo::Forms::CheckUpdate::TVersionAnswer;

namespace {

// Records what the shell would open.
struct OpenedUrls {
    QList<QUrl> Urls;
    Platform::TShellOpen::THandler Previous;
    // Keeps the handler that was set before. The new one holds a pointer to this object, so the
    // object has to stay in place until its destructor takes the handler out again.
    OpenedUrls() {
        Previous = Platform::TShellOpen::SetHandler([this](const QUrl &u) {
            // Addresses are kept in the order they are opened, and the true returned tells the
            // caller that the opening worked.
            Urls << u;
            return true;
        });
    }
    ~OpenedUrls() { Platform::TShellOpen::SetHandler(Previous); }
};

// Runs the event loop in short slices until the condition holds or the time is over. The condition
// is called again for the return value, so it must be repeatable and free of side effects; a
// condition that becomes true in the last slice still counts.
template <typename F> bool WaitFor(F done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Gives each test its own settings file, scripted dialogs and a guarded pointer to the window. The
// pointer turns null when the window deletes itself, so tests can both watch for that and delete
// the window themselves.
struct UpdateFixture : ::testing::Test {
    QTemporaryDir tmp;
    Platform::TMemIniFile ini{tmp.filePath(QStringLiteral("t.ini"))};
    TestKit::ScriptedDialogs dialogs;
    QPointer<TfrmCheckUpdate> w;

    // Runs before the fixture's members are destroyed, so the window is gone before the settings
    // file it was given. After a window has freed itself the pointer is null and the delete does
    // nothing.
    void TearDown() override { delete w.data(); }
    // Opens the check against the server with short delays.
    void Start(int port, int timeoutMs = 180000, int startDelayMs = 10) {
        // The server address is written before the window exists, so the check finds it whenever
        // it reads the setting.
        ini.WriteString(QStringLiteral("Setup"), QStringLiteral("UpdateServer"),
                        QStringLiteral("http://127.0.0.1:%1/").arg(port));
        Korimo::Forms::TWindowContext c;
        c.IniFile = &ini;
        // Overwrites the pointer without deleting what it held, so a test that starts several
        // checks deletes the window after each round.
        w = new TfrmCheckUpdate(nullptr, c);
        // The order here is start delay, then time-out, the reverse of this method's own
        // parameters. Both are set before the check begins to count.
        w->SetDelays(startDelayMs, timeoutMs);
        w->CheckForUpdates();
    }
    // The one result label shown, null while none is.
    QLabel *Result() const {
        QLabel *shown = nullptr;
        for (QLabel *l :
             {TestKit::Child<QLabel>(w, "lblNotFound"), TestKit::Child<QLabel>(w, "lblFound"),
              TestKit::Child<QLabel>(w, "lblError")})
            if (l->isVisible()) {
                // Two labels visible at once count as no result, so a test waiting for one runs
                // into its time limit and fails.
                if (shown)
                    return nullptr;
                shown = l;
            }
        return shown;
    }
};

} // namespace

// The installed version is 18.05. An equal answer means up to date, and another one is offered as
// new. The name is matched in any case and the first matching line wins, so 19.01 is shown and not
// 20.00. A status of 404 is unrecognised even with a well-formed body, and so is an empty value.
TEST_F(UpdateFixture, TheServersAnswerGivesOneOfThreeResults) {
    const struct {
        const char *body;
        int status;
        const char *label;
        const char *text;
    } cases[] = {
        {"version=18.05\r\n", 200, "lblNotFound", "У Вас установлена последняя версия программы!"},
        {"Product=Tarvexa\r\nVERSION=19.01\r\nVersion=20.00\r\n", 200, "lblFound",
         "Обнаружена новая версия: 19.01"},
        {"<html><body>Not here</body></html>", 200, "lblError",
         "От сервера получен нераспознанный ответ"},
        {"Version=19.01\r\n", 404, "lblError", "От сервера получен нераспознанный ответ"},
        {"Version=\r\n", 200, "lblError", "От сервера получен нераспознанный ответ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        MailKit::THttpServer server(QByteArray(c.body), false, c.status);
        ASSERT_GT(server.Port(), 0);
        Start(server.Port());
        ASSERT_TRUE(WaitFor([this] { return Result() != nullptr; }));
        // Compares the widgets themselves, so the right text in the wrong label would fail too.
        EXPECT_EQ(Result(), TestKit::Child<QLabel>(w.data(), c.label));
        EXPECT_EQ(Result()->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(TestKit::Child<QProgressBar>(w, "ProgressBar")->isVisible());
        const QStringList requests = server.Requests();
        ASSERT_EQ(requests.size(), 1);
        // The pattern is anchored at both ends: the fixed path, then a parameter r of one to six
        // digits and nothing after it.
        const QRegularExpression asked(QStringLiteral("^/updates/Tarvexa\\.txt\\?r=(\\d{1,6})$"));
        EXPECT_TRUE(asked.match(requests.at(0)).hasMatch()) << requests.at(0).toStdString();
        // The window goes before this round's server does at the end of the loop body, and the
        // guarded pointer is null again for the next start.
        delete w.data();
    }
}

// Whatever the server writes after "Version=" is shown as plain text, cut short: markup is not
// rendered and a line of a megabyte leaves the window as wide as a short answer.
TEST_F(UpdateFixture, TheServersVersionTextIsShownPlainAndCutShort) {
    // Markup longer than the display limit, so the expected text is its beginning followed by an
    // ellipsis.
    const QByteArray html =
        "<h1 style=\"color:red\">19.01</h1><a href=\"http://example.org/\">x</a>";
    // A line of a megabyte, as much as the check reads of an answer.
    const QByteArray huge((1 << 20) - 16, '9');
    const struct {
        QByteArray value;
        QString shown;
    } cases[] = {
        {html, QString::fromUtf8(html.left(TfrmCheckUpdate::ShownVersionLimit)) + QChar(0x2026)},
        {huge, QString(TfrmCheckUpdate::ShownVersionLimit, QLatin1Char('9')) + QChar(0x2026)},
        {"19.01", QStringLiteral("19.01")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.left(60).toStdString());
        MailKit::THttpServer server("Version=" + c.value + "\r\n");
        ASSERT_GT(server.Port(), 0);
        Start(server.Port());
        ASSERT_TRUE(WaitFor([this] { return Result() != nullptr; }));
        ASSERT_EQ(Result(), TestKit::Child<QLabel>(w, "lblFound"));
        EXPECT_EQ(TestKit::Child<QLabel>(w, "lblFound")->textFormat(), Qt::PlainText);
        // Longer values are cut to the limit and get the ellipsis; 19.01 is within it and appears
        // unchanged.
        EXPECT_EQ(TestKit::Child<QLabel>(w, "lblFound")->text(),
                  QStringLiteral("Обнаружена новая версия: ") + c.shown);
        // The window fits the smaller of the users' screens.
        w->adjustSize();
        EXPECT_LT(w->width(), 1024);
        delete w.data();
    }
}

// The label of a new version works as a link. The page is built from the same server address as
// the check and carries the installed version, 18.05, not the one found. The recorder is set up
// first, so the click lands in its list.
TEST_F(UpdateFixture, NewVersionLinkOpensTheDownloadPage) {
    OpenedUrls opened;
    MailKit::THttpServer server(QByteArray("Version=19.01\r\n"));
    Start(server.Port());
    ASSERT_TRUE(WaitFor([this] { return TestKit::Child<QLabel>(w, "lblFound")->isVisible(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Проверка обновлений - Tarvexa 18.05"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblCurrentVersion")->text(), QStringLiteral("18.05"));
    QTest::mouseClick(TestKit::Child<QLabel>(w, "lblFound"), Qt::LeftButton);
    ASSERT_EQ(opened.Urls.size(), 1);
    EXPECT_EQ(opened.Urls.at(0).toString(),
              QStringLiteral("http://127.0.0.1:%1/tx/new.shtml?update_18.05").arg(server.Port()));
}

TEST_F(UpdateFixture, NoAnswerInTimeEndsWithTheTimeOut) {
    // The second argument makes the server hold back its answer, so the check can end only by its
    // 300 millisecond limit.
    MailKit::THttpServer server(QByteArray("Version=19.01\r\n"), true);
    Start(server.Port(), 300);
    ASSERT_TRUE(WaitFor([this] { return Result() != nullptr; }));
    EXPECT_EQ(Result(), TestKit::Child<QLabel>(w, "lblError"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblError")->text(),
              QStringLiteral("Превышен интервал ожидания ответа !"));
    EXPECT_TRUE(w->Canceled());
    // The request did reach the server, so the error shown comes from the missing answer and not
    // from a failed connection.
    EXPECT_EQ(server.Requests().size(), 1);
}

// With a start delay of 200 milliseconds the window is closed before its timer fires. After the
// window is gone, events run for another 400 milliseconds, twice the delay, so a timer still alive
// would have sent its request by then.
TEST_F(UpdateFixture, ClosingBeforeTheFirstTickSendsNoRequest) {
    MailKit::THttpServer server(QByteArray("Version=18.05\r\n"));
    Start(server.Port(), 180000, 200);
    w->close();
    // The window frees itself.
    EXPECT_TRUE(WaitFor([this] { return w.isNull(); }, 2000));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Checks the static rules without a window or a server. The parameter is joined with a question
// mark, or with an ampersand when the address already has a query.
TEST(UpdateCheck, AddressAndAnswerRules) {
    EXPECT_EQ(TfrmCheckUpdate::NoCacheUrl(QStringLiteral("http://h/u/T.txt"), 42),
              QStringLiteral("http://h/u/T.txt?r=42"));
    EXPECT_EQ(TfrmCheckUpdate::NoCacheUrl(QStringLiteral("http://h/u?a=1"), 999999),
              QStringLiteral("http://h/u?a=1&r=999999"));
    // The comparison is for equality, not order: 17.10 is lower than 18.05 and still counts as a
    // new version, as does 18.05b. The name must stand at the start of a line and be followed by
    // an equals sign.
    const struct {
        const char *text;
        TVersionAnswer answer;
        const char *value;
    } cases[] = {{"version=18.05", TVersionAnswer::UpToDate, "18.05"},
                 {"Version=18.05b", TVersionAnswer::NewVersion, "18.05b"},
                 {"x=1\nVersion=17.10\n", TVersionAnswer::NewVersion, "17.10"},
                 {"", TVersionAnswer::Unrecognised, ""},
                 {"Version 18.05", TVersionAnswer::Unrecognised, ""},
                 {"MyVersion=18.05", TVersionAnswer::Unrecognised, ""}};
    for (const auto &c : cases) {
        // Fresh for each case, so an unrecognised answer is seen to leave it empty.
        QString value;
        EXPECT_EQ(TfrmCheckUpdate::ParseAnswer(QString::fromUtf8(c.text), QStringLiteral("18.05"),
                                               &value),
                  c.answer)
            << c.text;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.text;
    }
    // The addresses are settings with defaults of ours.
    EXPECT_EQ(Korimo::Forms::TWebAddresses::VersionFileUrl(nullptr),
              QStringLiteral("https://www.korimo.example/updates/Tarvexa.txt"));
    EXPECT_EQ(Korimo::Forms::TWebAddresses::LookupPage(nullptr),
              QStringLiteral("https://www.korimo.example/tarvexa/abcdef/"));
}

TEST(AboutBox, ShowsVersionTextsPathsAndOpensItsLinks) {
    OpenedUrls opened;
    TestKit::ScriptedDialogs dialogs;
    const QString oldWorkDir = Korimo::WorkDir;
    // The folder is a global, replaced only while the box is built and restored before the checks.
    // The box therefore has to take its value during construction.
    Korimo::WorkDir = QStringLiteral("/home/user/Tarvexa/");
    Korimo::Forms::About::TAboutBox box(nullptr, Korimo::Forms::TWindowContext());
    Korimo::WorkDir = oldWorkDir;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(TestKit::Child<QLabel>(box, "lblProductName")->text(), QStringLiteral("Tarvexa"));
    EXPECT_EQ(TestKit::Child<QLabel>(box, "lblVersion")->text(), QStringLiteral("18.05"));
    EXPECT_EQ(TestKit::Child<QLabel>(box, "lblVersionDate")->text(), QStringLiteral("07.09.2018"));
    EXPECT_EQ(TestKit::Child<QLineEdit>(box, "edProgramPath")->text(),
              QCoreApplication::applicationFilePath());
    EXPECT_EQ(TestKit::Child<QLineEdit>(box, "edProgramPath")->toolTip(),
              QCoreApplication::applicationFilePath());
    EXPECT_EQ(TestKit::Child<QLineEdit>(box, "edWorkDir")->text(),
              QStringLiteral("/home/user/Tarvexa/"));
    EXPECT_TRUE(TestKit::Child<QLineEdit>(box, "edWorkDir")->isReadOnly());
    box.show();
    QTest::mouseClick(TestKit::Child<QLabel>(box, "lblHomePage"), Qt::LeftButton);
    QTest::mouseClick(TestKit::Child<QLabel>(box, "lblEMail"), Qt::LeftButton);
    // The two clicks are recorded in order, the home page first and the mail address second.
    ASSERT_EQ(opened.Urls.size(), 2);
    EXPECT_EQ(opened.Urls.at(0).toString(), QStringLiteral("https://www.korimo.example/tarvexa/"));
    EXPECT_EQ(opened.Urls.at(1).toString(), QStringLiteral("mailto:support@korimo.example"));
    // "Закрыть" and the window's close only hide the box.
    TestKit::Child<QPushButton>(box, "OKButton")->click();
    // The box lives on the stack, so closing it must not delete it; the same object is shown and
    // closed a second time below.
    EXPECT_FALSE(box.isVisible());
    box.show();
    box.close();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(dialogs.Log().isEmpty());
}

TEST(HelpWindows, MainWindowCommandsComeFromTheWindowTable) {
    using Korimo::Forms::TMenuPlace;
    using Korimo::Forms::TWindowTable;
    // Fills the window table before the look-ups, which go by the window's identifier and need no
    // main window.
    Korimo::Forms::Main::TfrmMain::RegisterShellWindows();
    const struct {
        QString id;
        TMenuPlace place;
        const char *caption;
        bool toolBar;
    } cases[] = {
        {Korimo::Forms::Main::MailDetailsWindowId(), TMenuPlace::Run,
         "Рассылка детализаций по e-mail", true},
        {Korimo::Forms::Main::CheckUpdateWindowId(), TMenuPlace::About,
         "Проверить наличие новой версии", false},
        {Korimo::Forms::Main::AboutBoxWindowId(), TMenuPlace::About, "О программе", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const Korimo::Forms::TWindowKind *k = TWindowTable::Find(c.id);
        // Stops here for an unregistered window, since the next lines read through the pointer.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->MenuPlace, c.place);
        EXPECT_EQ(k->MenuCaption, QString::fromUtf8(c.caption));
        EXPECT_EQ(k->ToolBar, c.toolBar);
        EXPECT_TRUE(k->Single);
        EXPECT_EQ(k->Show, Korimo::Forms::TWindowShow::TopLevel);
    }
    // The mailing window is a window of its own and frees itself when closed.
    QWidget owner;
    QPointer<QWidget> mail = TWindowTable::Create(Korimo::Forms::Main::MailDetailsWindowId(),
                                                  Korimo::Forms::TWindowContext(), &owner);
    ASSERT_FALSE(mail.isNull());
    EXPECT_TRUE(mail->isWindow());
    EXPECT_EQ(mail->windowTitle(), QStringLiteral("Рассылка детализаций по e-mail"));
    mail->show();
    mail->close();
    EXPECT_TRUE(WaitFor([&] { return mail.isNull(); }, 2000));
}
