// The mailing window over a folder of generated workbooks, sending to an SMTP sink of the
// test's own on 127.0.0.1.

#include "platform/mail/mailsink_kit.h"

#include "core/encodedecode.h"
#include "core/settings.h"
#include "forms/editbox.h"
#include "forms/formmethods.h"
#include "platform/codepage/codepage.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/ini/memini.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "platform/zip/zip.h"
#include "shell/maildetails.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Korimo::Forms::MailDetails::TfrmMailDetails;
using TestKit::Child;
namespace EditBox = Korimo::Forms::Editors::EditBox;

namespace {

// The ini section the window reads its settings from and writes them back to. The string must
// equal the window's own letter for letter, or the values prepared here would not reach it.
const QString kMaildetailsSection = QStringLiteral("Mail Deails");

// Runs the event loop in passes of about 10 ms until the condition holds or the time is up. A
// condition that already holds returns at once with no events run, and the last call of done()
// counts a change made by the final pass.
template <typename F> bool MaildetailsWaitFor(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        // processEvents called outside a running event loop leaves deferred deletions pending, so
        // they are sent by hand. A wait for a window to vanish after deleteLater would otherwise
        // run out of time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Each test first adds its settings to ini and its workbooks to the folder, then calls Open, and
// then presses the window's own buttons. Results are read from three places: the boxes logged by
// dialogs, the lines of the status list, and the messages the sink has received. The window holds
// raw pointers to ini and settings, so it has to go before they do.
struct MailFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString folder;
    std::unique_ptr<Platform::TMemIniFile> ini;
    Korimo::Classes::Common::TSettings settings;
    TestKit::ScriptedDialogs dialogs;
    // Created by Open and not by SetUp, because the sink's arguments differ from test to test.
    std::unique_ptr<MailKit::TSmtpSink> sink;
    // The window may delete itself when closed. The pointer then becomes null, and the delete in
    // TearDown does nothing.
    QPointer<TfrmMailDetails> w;
    // The length in milliseconds of each pause the mailing asked for. Pauses are recorded and not
    // slept, so a mailing runs through without delay.
    QList<unsigned> waits;
    // Counted from 1, since the pause is added to waits before the call. Pause n falls between
    // message n and message n + 1.
    std::function<void(int)> onWait; // the number of the pause

    void SetUp() override {
        // A subfolder keeps the workbooks apart from the files that tests write into tmp itself,
        // such as an attachment saved for a closer look.
        folder = tmp.filePath(QStringLiteral("prepared"));
        QDir().mkpath(folder);
        ini = std::make_unique<Platform::TMemIniFile>(tmp.filePath(QStringLiteral("t.ini")));
        // Defaults for a mailing that succeeds. They are written before the window exists, so a
        // test can replace any of them ahead of Open.
        ini->WriteString(kMaildetailsSection, QStringLiteral("SMTP"), QStringLiteral("127.0.0.1"));
        ini->WriteString(kMaildetailsSection, QStringLiteral("FromMail"),
                         QStringLiteral("billing@korimo.example"));
        ini->WriteString(kMaildetailsSection, QStringLiteral("FromName"),
                         QStringLiteral("Отдел связи"));
        ini->WriteString(kMaildetailsSection, QStringLiteral("Subject"),
                         QStringLiteral("Детализация за июнь"));
        ini->WriteString(kMaildetailsSection, QStringLiteral("Path"), folder);
        // The sink offers no encryption: plain transport is chosen for it.
        ini->WriteString(kMaildetailsSection, QStringLiteral("PlainTransportServer"),
                         QStringLiteral("127.0.0.1"));
    }
    // Runs before the fixture's members are destroyed, while the ini file and the settings the
    // window points to are still there.
    void TearDown() override { delete w.data(); }

    // Starts the sink and opens the window on the settings so far.
    void Open(const QStringList &sinkArgs = {}) {
        sink = std::make_unique<MailKit::TSmtpSink>(sinkArgs);
        // A fatal failure here leaves only Open, not the test that called it. That is why the
        // tests wrap the call in ASSERT_NO_FATAL_FAILURE: they would otherwise go on with a null
        // window.
        ASSERT_GT(sink->Port(), 0);
        // The port is known only once the sink runs, and the window takes it from the ini file, so
        // this stands between the two.
        ini->WriteInteger(kMaildetailsSection, QStringLiteral("Port"), sink->Port());
        Korimo::Forms::TWindowContext c;
        c.IniFile = ini.get();
        c.Settings = &settings;
        // The window has no parent, so nothing but the fixture deletes it, unless it closes
        // itself.
        w = new TfrmMailDetails(nullptr, c);
        // Takes the place of the real pause. The hook runs inside the mailing, between two
        // messages, which lets a test press a button or close the window midway.
        w->SetWait([this](unsigned ms) {
            waits << ms;
            if (onWait)
                onWait(int(waits.size()));
        });
        w->show();
    }
    // A prepared workbook whose info sheet's B6 is the text.
    QString Book(const QString &name, const QString &b6, bool infoSheet = true) {
        Platform::TWorkbook wb;
        // Without the info sheet the same cells go to a sheet of another name, so the sheet's name
        // is the only thing that makes such a workbook unreadable to the check.
        Platform::TWorksheet &s =
            wb.AddSheet(infoSheet ? TfrmMailDetails::InfoSheetName() : QStringLiteral("Лист1"));
        s.SetText(1, 1, QStringLiteral("Информация о телефоне"));
        s.SetText(2, 1, QStringLiteral("Телефон"));
        s.SetText(2, 2, QStringLiteral("9161234567"));
        s.SetText(6, 1, QStringLiteral("e-mail"));
        // An empty text leaves B6 unwritten, which stands for a subscriber who gave no address.
        if (!b6.isEmpty())
            s.SetText(6, 2, b6);
        wb.AddSheet(QStringLiteral("Звонки")).SetText(1, 1, QStringLiteral("Дата"));
        // The returned path is compared as a string with the entries of MailList, so it is built
        // from the same folder string that the ini file holds under "Path".
        const QString path = QDir(folder).filePath(name);
        wb.SaveToFile(path);
        return path;
    }
    // The mailing of the listed workbooks and the test message each end at the box, the first
    // message not sent and the second not tried.
    void ExpectMailingAndTestStopAt(const QString &box) {
        // The caller must have prepared at least two workbooks, or the absence of a pause below
        // would prove nothing. The check reports in a box of its own, so the log is cleared before
        // the mailing starts.
        Child<QPushButton>(w, "bnChectDetAndMail")->click();
        dialogs.Clear();
        Child<QPushButton>(w, "bnSendDetails")->click();
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{box});
        EXPECT_EQ(waits.size(), 0) << "the second message is not tried";
        // The box is the only line: the mailing has dropped the check's line with the number of
        // messages prepared, and adds no closing line after such a stop.
        EXPECT_EQ(Lines(), QStringList{box});
        dialogs.Clear();
        // The test message asks for its address first, so the answer has to be in place before the
        // click. MessageTexts leaves that input box out and gives just the message box.
        dialogs.AnswerInput(QStringLiteral("tester@korimo.example"));
        Child<QPushButton>(w, "bnTestMail")->click();
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{box});
        EXPECT_TRUE(sink->Messages().isEmpty());
    }
    // The status list's texts from top to bottom, which is the order they were reported in.
    QStringList Lines() const {
        QStringList out;
        const QListWidget *status = Child<QListWidget>(w, "lbStatus");
        for (int i = 0; i < status->count(); ++i)
            out << status->item(i)->text();
        return out;
    }
    // A file that cannot be opened gives an empty array, so a comparison with a real attachment
    // fails instead of passing unnoticed.
    static QByteArray FileBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The first envelope recipient, in the angle brackets it was sent with. With no recipient the
    // result is an empty string, because QJsonArray gives an undefined value past its end.
    static QString Recipient(const QJsonObject &m) { return m["rcpt"].toArray().at(0).toString(); }
    // The first attachment, or an empty object when the message has none; its fields then read as
    // empty strings.
    static QJsonObject Attachment(const QJsonObject &m) {
        return m["attachments"].toArray().at(0).toObject();
    }
};

} // namespace

// Seven workbooks give five messages and five error lines. B6 is split at commas, semicolons and
// line breaks, and the spaces around each part are cut. A bad part is reported by itself, and the
// good addresses in the same cell are kept.
TEST_F(MailFixture, CheckListsOneMessagePerAddressAndReportsEveryBadCell) {
    const QString ivanov = Book(QStringLiteral("01 Иванов.xlsx"),
                                QStringLiteral("ivanov@korimo.example, petrov@korimo.example"));
    // The two semicolons enclose an empty part. It is reported as a missing address, while the
    // addresses on either side of it are still listed.
    const QString sidorov =
        Book(QStringLiteral("02 Сидоров.xlsx"),
             QStringLiteral(" sidorov@korimo.example;;kuznetsov@korimo.example "));
    // An empty B6 gives neither a message nor an error line, unlike the empty part in the cell
    // above.
    Book(QStringLiteral("03 Пустой.xlsx"), QString());
    Book(QStringLiteral("04 Плохой.xlsx"), QStringLiteral("не адрес"));
    // The line break ends the first address, so the text after it is judged as an address of its
    // own and refused. It does not become part of a recipient.
    const QString smirnov = Book(QStringLiteral("05 Смирнов.xlsx"),
                                 QStringLiteral("smirnov@korimo.example\nBcc: spy@evil.example"));
    Book(QStringLiteral("06 Без листа.xlsx"), QStringLiteral("x@korimo.example"), false);
    // The .xls extension makes this file a candidate, so it is reported as unreadable. The .txt
    // file below is passed over without a line.
    QFile junk(QDir(folder).filePath(QStringLiteral("07 Мусор.xls")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook at all");
    junk.close();
    QFile other(QDir(folder).filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_NO_FATAL_FAILURE(Open());

    // Sending is possible only after a check that found something to send.
    EXPECT_FALSE(Child<QPushButton>(w, "bnSendDetails")->isEnabled());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();

    // Each entry is "address=path", in the order of the file names and then of the addresses in
    // the cell. A workbook with two addresses appears twice.
    EXPECT_EQ(w->MailList(), QStringList({QStringLiteral("ivanov@korimo.example=") + ivanov,
                                          QStringLiteral("petrov@korimo.example=") + ivanov,
                                          QStringLiteral("sidorov@korimo.example=") + sidorov,
                                          QStringLiteral("kuznetsov@korimo.example=") + sidorov,
                                          QStringLiteral("smirnov@korimo.example=") + smirnov}));
    const QString unreadable = QStringLiteral("{E6394BB0-4D1D-4DE5-977D-CF09B80DFD1A}\r\n"
                                              "Нераспознанный формат детализации");
    // Three address errors, two unreadable files and the closing count make six lines, so the
    // count is item 5 below.
    EXPECT_EQ(Lines(),
              QStringList({QStringLiteral("02 Сидоров.xlsx: Не указан E-Mail адрес"),
                           QStringLiteral("04 Плохой.xlsx: Неправильный E-Mail адрес: не адрес"),
                           QStringLiteral("05 Смирнов.xlsx: Неправильный E-Mail адрес: Bcc: "
                                          "spy@evil.example"),
                           unreadable, unreadable,
                           QStringLiteral("Для отправки подготовлено писем: 5")}));
    EXPECT_EQ(Child<QListWidget>(w, "lbStatus")->item(0)->data(Qt::UserRole).toInt(),
              TfrmMailDetails::msError);
    EXPECT_EQ(Child<QListWidget>(w, "lbStatus")->item(0)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(Child<QListWidget>(w, "lbStatus")->item(5)->data(Qt::UserRole).toInt(),
              TfrmMailDetails::msInfo);
    // One box sums up the whole check, however many errors there were; the details are in the
    // list.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).text,
              QStringLiteral("Найдены ошибки!\r\nПодробности смотри в окне сообщений"));
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Найдены ошибки"));
    EXPECT_EQ(Child<QLabel>(w, "lblProgress")->text(), QStringLiteral("0/5"));
    // Errors in some workbooks do not hold back the messages prepared from the others.
    EXPECT_TRUE(Child<QPushButton>(w, "bnSendDetails")->isEnabled());

    // A new folder asks for a new check.
    Child<QLineEdit>(w, "edPath")->setText(tmp.path());
    EXPECT_FALSE(w->DetAndMailChecked());
    EXPECT_FALSE(Child<QPushButton>(w, "bnSendDetails")->isEnabled());
}

TEST_F(MailFixture, AFolderWithoutWorkbooksLeavesNothingToSend) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("Не найдено ни одной детализации для отсылки "
                                                  "(не заполнены e-mail адреса)")});
    // Finding nothing to send counts as an error even though no file was bad, so the caption is
    // the same as for bad cells.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Найдены ошибки"));
    EXPECT_FALSE(Child<QPushButton>(w, "bnSendDetails")->isEnabled());
}

TEST_F(MailFixture, SendsEachWorkbookToEachOfItsAddresses) {
    const QString body = QStringLiteral("Здравствуйте!\r\nДетализация во вложении.\r\n");
    ini->WriteString(kMaildetailsSection, QStringLiteral("Code"), QStringLiteral("KOI8"));
    // The ini file holds the body as hex digits of its ANSI bytes, whatever charset is chosen for
    // sending. Here it is read from that form, sent as koi8-r, and must reach the sink as the same
    // text.
    ini->WriteString(kMaildetailsSection, QStringLiteral("Body"),
                     QString::fromLatin1(Platform::CodePage::EncodeAnsi(body).toHex().toUpper()));
    const QString ivanov = Book(QStringLiteral("Иванов Иван - 9161234567.xlsx"),
                                QStringLiteral("ivanov@korimo.example;petrov@korimo.example"));
    const QString sidorov =
        Book(QStringLiteral("Сидоров - 9161234568.xlsx"), QStringLiteral("sidorov@korimo.example"));
    ASSERT_NO_FATAL_FAILURE(Open());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).text,
              QStringLiteral("Детализации и E-mail адреса успешно проверены."));
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Ошибок нет"));

    // The click returns only when the mailing has ended, so the messages, the list and the labels
    // can be read right after it.
    Child<QPushButton>(w, "bnSendDetails")->click();

    const QList<QJsonObject> got = sink->Messages();
    ASSERT_EQ(got.size(), 3);
    const QString to[] = {QStringLiteral("ivanov@korimo.example"),
                          QStringLiteral("petrov@korimo.example"),
                          QStringLiteral("sidorov@korimo.example")};
    // The first workbook names two addresses, so it is expected twice and the two workbooks make
    // three messages.
    const QString files[] = {ivanov, ivanov, sidorov};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject &m = got.at(i);
        EXPECT_EQ(Recipient(m), QLatin1Char('<') + to[i] + QLatin1Char('>'));
        EXPECT_EQ(m["subject"].toString(), QStringLiteral("Детализация за июнь"));
        EXPECT_EQ(m["from"].toString(), QStringLiteral("Отдел связи <billing@korimo.example>"));
        EXPECT_EQ(m["x_mailer"].toString(), QStringLiteral("Tarvexa 18.05"));
        EXPECT_EQ(m["body_charset"].toString(), QStringLiteral("koi8-r"));
        EXPECT_EQ(m["body"].toString(), body);
        EXPECT_EQ(Attachment(m)["filename"].toString(), QFileInfo(files[i]).fileName());
        EXPECT_EQ(QByteArray::fromBase64(Attachment(m)["data"].toString().toLatin1()),
                  FileBytes(files[i]));
    }
    // A pause comes between messages and not after the last: three messages give two pauses of
    // 1000 ms.
    EXPECT_EQ(waits, QList<unsigned>({1000, 1000}));
    // The mailing starts with an empty list, so the check's count is gone and there are three sent
    // lines plus the closing one.
    EXPECT_EQ(Lines(), QStringList({QStringLiteral("Детализация \"Иванов Иван - 9161234567.xlsx\" "
                                                   "отправлена на: ivanov@korimo.example"),
                                    QStringLiteral("Детализация \"Иванов Иван - 9161234567.xlsx\" "
                                                   "отправлена на: petrov@korimo.example"),
                                    QStringLiteral("Детализация \"Сидоров - 9161234568.xlsx\" "
                                                   "отправлена на: sidorov@korimo.example"),
                                    QStringLiteral("Рассылка детализаций по e-mail окончена")}));
    EXPECT_EQ(Child<QLabel>(w, "lblProgress")->text(), QStringLiteral("3/3"));
    EXPECT_EQ(Child<QLabel>(w, "lblCurrentMail")->text(), QStringLiteral("sidorov@korimo.example"));
    EXPECT_EQ(Child<QPushButton>(w, "bnSendDetails")->text(),
              QStringLiteral("Отправить детализации абонентам"));
    EXPECT_FALSE(w->Running());
    // The list stays for another mailing.
    EXPECT_EQ(w->MailList().size(), 3);
}

TEST_F(MailFixture, ZippedWorkbookTravelsAsItsOwnArchive) {
    ini->WriteBool(kMaildetailsSection, QStringLiteral("ZipBeforeSend"), true);
    ini->WriteString(kMaildetailsSection, QStringLiteral("Code"), QStringLiteral("UTF8"));
    const QString book =
        Book(QStringLiteral("Петров - 9161234569.xlsx"), QStringLiteral("petrov@korimo.example"));
    ASSERT_NO_FATAL_FAILURE(Open());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    Child<QPushButton>(w, "bnSendDetails")->click();
    const QList<QJsonObject> got = sink->Messages();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject a = Attachment(got.at(0));
    // The archive takes the workbook's name with .zip in place of .xlsx, while the entry inside it
    // keeps the full name, as checked below.
    EXPECT_EQ(a["filename"].toString(), QStringLiteral("Петров - 9161234569.zip"));
    EXPECT_EQ(a["content_type"].toString(), QStringLiteral("application/zip"));
    EXPECT_EQ(got.at(0)["body_charset"].toString(), QStringLiteral("utf-8"));
    // The zip functions take a path, so the attachment is written to disk first. The file must be
    // closed before it is read back, or some of its bytes might still be in the buffer.
    const QString zip = tmp.filePath(QStringLiteral("got.zip"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromBase64(a["data"].toString().toLatin1()));
    f.close();
    EXPECT_EQ(Platform::Zip::FirstEntryName(zip), QStringLiteral("Петров - 9161234569.xlsx"));
    EXPECT_EQ(Platform::Zip::ExtractFirstEntry(zip), FileBytes(book));
}

// A stop takes effect only after the next message. Pressed in pause 3 of a mailing of five, it
// lets message 4 go out and leaves message 5 unsent.
TEST_F(MailFixture, StopDuringThePauseEndsAfterTheMessageThenUnderWay) {
    for (int i = 1; i <= 5; ++i)
        Book(QStringLiteral("%1.xlsx").arg(i), QStringLiteral("user%1@korimo.example").arg(i));
    ASSERT_NO_FATAL_FAILURE(Open());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    // The pause before the fourth message.
    onWait = [this](int pause) {
        if (pause == 3) {
            // While a mailing runs, the send button is the stop button, so the same click that
            // starts a mailing ends it.
            EXPECT_EQ(Child<QPushButton>(w, "bnSendDetails")->text(),
                      QStringLiteral("Остановить!"));
            Child<QPushButton>(w, "bnSendDetails")->click();
        }
    };
    Child<QPushButton>(w, "bnSendDetails")->click();
    const QList<QJsonObject> got = sink->Messages();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(Recipient(got.at(3)), QStringLiteral("<user4@korimo.example>"));
    const QStringList lines = Lines();
    // Four sent lines and the line about the interruption, which takes the place of the usual
    // closing line.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.last(), QStringLiteral("Рассылка прервана пользователем"));
    EXPECT_FALSE(lines.contains(QStringLiteral("Рассылка детализаций по e-mail окончена")));
    EXPECT_FALSE(w->Running());
    EXPECT_EQ(Child<QPushButton>(w, "bnSendDetails")->text(),
              QStringLiteral("Отправить детализации абонентам"));
}

TEST_F(MailFixture, OnlyErrorsShownAndAFailedSendDoesNotStopTheMailing) {
    ini->WriteBool(kMaildetailsSection, QStringLiteral("ShowInLogOnlyErrors"), true);
    Book(QStringLiteral("1.xlsx"), QStringLiteral("first@korimo.example"));
    Book(QStringLiteral("2.xlsx"), QStringLiteral("nobody@korimo.example"));
    Book(QStringLiteral("3.xlsx"), QStringLiteral("third@korimo.example"));
    // The sink refuses the recipient of the second workbook with a 550 reply, so that the message
    // after the refused one shows whether the mailing went on.
    ASSERT_NO_FATAL_FAILURE(Open({QStringLiteral("--reject-rcpt"), QStringLiteral("nobody")}));
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    // Only the information line of the check, which is dropped.
    EXPECT_TRUE(Lines().isEmpty());
    Child<QPushButton>(w, "bnSendDetails")->click();
    const QStringList lines = Lines();
    // The two messages that went out leave no line in this mode; the single line is the server's
    // refusal.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("550"))) << lines.at(0).toStdString();
    const QList<QJsonObject> got = sink->Messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(Recipient(got.at(1)), QStringLiteral("<third@korimo.example>"));
    // A failed message is followed by a pause just like a sent one, so three attempts give two
    // pauses.
    EXPECT_EQ(waits.size(), 2);

    // All good: nothing at all in the list.
    QFile::remove(QDir(folder).filePath(QStringLiteral("2.xlsx")));
    // The list from the first check still names the removed workbook, so the folder has to be
    // checked again before the second mailing.
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    Child<QPushButton>(w, "bnSendDetails")->click();
    EXPECT_TRUE(Lines().isEmpty());
    // The sink keeps the messages of both mailings: two from the first and two from the second.
    EXPECT_EQ(sink->Messages().size(), 4);
}

TEST_F(MailFixture, SettingsKeepTheirStoredForms) {
    // The password is encoded with this key, so it is set before the window is opened.
    settings.MailPasswordKey = 1234;
    ini->WriteString(kMaildetailsSection, QStringLiteral("Body"),
                     QStringLiteral("CFF0E8E2E5F20D0AECE8F00D0A")); // "Привет\r\nмир\r\n"
    ASSERT_NO_FATAL_FAILURE(Open());
    // The editor shows line ends as \n and drops the one at the end of the body. Saving puts it
    // back: the 13 bytes of the stored text return as the same 26 hex digits below.
    EXPECT_EQ(Child<QPlainTextEdit>(w, "memBody")->toPlainText(), QStringLiteral("Привет\nмир"));
    w->SetPassword(QStringLiteral("Пароль"));
    w->SaveMailSettings();
    const QString stored =
        ini->ReadString(kMaildetailsSection, QStringLiteral("Password"), QString());
    EXPECT_NE(stored, QStringLiteral("Пароль"));
    // The stored password decodes to ANSI bytes and not to a QString, so the expected text is
    // encoded before the comparison.
    EXPECT_EQ(Korimo::EncodeDecode::DecodeString(stored, 1234),
              Platform::CodePage::EncodeAnsi(QStringLiteral("Пароль")));
    // Decoding without the key gives something else, which shows that the key from the settings
    // took part in the encoding.
    EXPECT_NE(Korimo::EncodeDecode::DecodeString(stored),
              Korimo::EncodeDecode::DecodeString(stored, 1234));
    EXPECT_EQ(ini->ReadString(kMaildetailsSection, QStringLiteral("Body"), QString()),
              QStringLiteral("CFF0E8E2E5F20D0AECE8F00D0A"));
    // No charset was set in this test, so saving writes the default one.
    EXPECT_EQ(ini->ReadString(kMaildetailsSection, QStringLiteral("Code"), QString()),
              QStringLiteral("Win1251"));
    EXPECT_EQ(Child<QLabel>(w, "stPassword")->text(), QStringLiteral("******"));
    // An empty login sends without authentication, whatever password is stored.
    EXPECT_TRUE(w->SmtpSettings().UserName.isEmpty());
    EXPECT_TRUE(w->SmtpSettings().Password.isEmpty());
    // The first window goes before others are opened on the same ini file. The pointer becomes
    // null, so TearDown has nothing left to delete.
    delete w.data();

    // The window of the next run reads what this one wrote; "Code" by its exact spelling.
    const struct {
        // Only "KOI8" and "UTF8" in capitals select their own button. A spelling such as "koi8"
        // and an empty value both fall back to Win1251.
        const char *code;
        const char *radio;
    } codes[] = {{"KOI8", "rbCode_KOI8"},
                 {"koi8", "rbCode_Win1251"},
                 {"UTF8", "rbCode_UTF8"},
                 {"Utf8", "rbCode_Win1251"},
                 {"", "rbCode_Win1251"}};
    for (const auto &c : codes) {
        SCOPED_TRACE(c.code);
        ini->WriteString(kMaildetailsSection, QStringLiteral("Code"), QString::fromLatin1(c.code));
        Korimo::Forms::TWindowContext ctx;
        ctx.IniFile = ini.get();
        ctx.Settings = &settings;
        // A fresh window for each pass, since the settings are read when it is created. It lives
        // on the stack and is gone before the next value is written.
        TfrmMailDetails again(nullptr, ctx);
        EXPECT_EQ(again.Password(), QStringLiteral("Пароль"));
        EXPECT_TRUE(Child<QRadioButton>(again, c.radio)->isChecked());
        EXPECT_EQ(again.SmtpSettings().Port, sink->Port());
    }
}

// The folder is empty and no check is run: the test message depends on neither, as its workbook
// comes with the program.
TEST_F(MailFixture, TestMessageCarriesTheBuiltInWorkbook) {
    ASSERT_NO_FATAL_FAILURE(Open());
    dialogs.AnswerInput(QStringLiteral("tester@korimo.example"));
    Child<QPushButton>(w, "bnTestMail")->click();
    const QList<QJsonObject> got = sink->Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(Recipient(got.at(0)), QStringLiteral("<tester@korimo.example>"));
    const QJsonObject a = Attachment(got.at(0));
    EXPECT_EQ(a["filename"].toString(), QStringLiteral("Имя сотрудника - 5551234001.xlsx"));
    const QString copy = tmp.filePath(QStringLiteral("test.xlsx"));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromBase64(a["data"].toString().toLatin1()));
    f.close();
    Platform::TExcelReader reader(copy);
    const int sheet = reader.IndexOf(TfrmMailDetails::InfoSheetName());
    ASSERT_GT(sheet, 0);
    // B2 holds the same phone number as the attachment's name.
    EXPECT_EQ(reader.ReadSheet(sheet).Value(2, 2).ToString(), QStringLiteral("5551234001"));
    // The input box for the address comes first, then the box with the result.
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Тестовый E-mail"));
    EXPECT_EQ(dialogs.Log().at(0).text, QStringLiteral("E-Mail для тестового письма"));
    EXPECT_EQ(dialogs.Log().at(1).text, QStringLiteral("Тестовое письмо успешно отправлено!"));
    EXPECT_EQ(dialogs.Log().at(1).caption, QStringLiteral("Проверка настроек E-Mail"));
    EXPECT_EQ(ini->ReadString(kMaildetailsSection, QStringLiteral("TestMail"), QString()),
              QStringLiteral("tester@korimo.example"));

    // The next test starts from the last address; a bad one is refused before any send.
    dialogs.Clear();
    // The answer is taken as one address and is not split at the line break as a cell of a
    // workbook is, so all of it is refused, including the good address at its start.
    dialogs.AnswerInput(QStringLiteral("tester@korimo.example\r\nBcc: spy@evil.example"));
    Child<QPushButton>(w, "bnTestMail")->click();
    ASSERT_EQ(dialogs.Log().size(), 2);
    // The input box opens with the address saved by the first test message.
    EXPECT_EQ(dialogs.Log().at(0).value, QStringLiteral("tester@korimo.example"));
    EXPECT_EQ(dialogs.Log().at(1).text,
              QStringLiteral("\"tester@korimo.example\r\nBcc: spy@evil.example\" - неправильный "
                             "E-Mail адрес!"));
    EXPECT_EQ(dialogs.Log().at(1).caption, QStringLiteral("Ошибка"));
    // Still the one message from the first test: nothing was sent for the refused address.
    EXPECT_EQ(sink->Messages().size(), 1);
}

// A server without STARTTLS and no plain transport chosen for it: the mailing and the test
// message stop at a box naming the server, before the login; the choice made for one server
// does not hold for another.
TEST_F(MailFixture, AServerWithoutEncryptionGetsNothingUnlessPlainIsChosenForIt) {
    // Replaces the fixture's choice with one made for another server name, which must not count
    // for the sink.
    ini->WriteString(kMaildetailsSection, QStringLiteral("PlainTransportServer"),
                     QStringLiteral("mail.korimo.example"));
    ini->WriteString(kMaildetailsSection, QStringLiteral("Login"), QStringLiteral("mailer"));
    Book(QStringLiteral("Иванов - 9161234567.xlsx"), QStringLiteral("ivanov@korimo.example"));
    Book(QStringLiteral("Петров - 9161234568.xlsx"), QStringLiteral("petrov@korimo.example"));
    ASSERT_NO_FATAL_FAILURE(Open({QStringLiteral("--auth"), QStringLiteral("--user"),
                                  QStringLiteral("mailer"), QStringLiteral("--password"),
                                  QStringLiteral("s3cret")}));
    w->SetPassword(QStringLiteral("s3cret"));
    EXPECT_FALSE(Child<QCheckBox>(w, "cbPlainTransport")->isChecked());
    const QString box =
        TfrmMailDetails::NoEncryptionMessage(QStringLiteral("127.0.0.1"), sink->Port());
    EXPECT_TRUE(box.startsWith(QStringLiteral("SMTP-сервер \"127.0.0.1:%1\" не предлагает "
                                              "шифрования соединения (STARTTLS).")
                                   .arg(sink->Port())));

    ExpectMailingAndTestStopAt(box);
    // EHLO shows that STARTTLS is not offered, and QUIT ends the session. With no other command,
    // neither the login nor a sender or recipient has been sent.
    for (const QString &c : sink->Commands())
        EXPECT_TRUE(c.startsWith(QStringLiteral("EHLO")) || c == QStringLiteral("QUIT"))
            << c.toStdString();

    // Chosen for this server, plain transport sends and logs in.
    Child<QCheckBox>(w, "cbPlainTransport")->setChecked(true);
    // Ticking the box stores the name of the current server at once, with no separate save.
    EXPECT_EQ(ini->ReadString(kMaildetailsSection, QStringLiteral("PlainTransportServer"), QString()),
              QStringLiteral("127.0.0.1"));
    dialogs.Clear();
    dialogs.AnswerInput(QStringLiteral("tester@korimo.example"));
    Child<QPushButton>(w, "bnTestMail")->click();
    ASSERT_EQ(sink->Messages().size(), 1);
    // The sink has recorded the login, so the password set above was used once plain transport was
    // allowed.
    EXPECT_EQ(sink->Messages().at(0)["auth"].toString(), QStringLiteral("mailer"));

    // Another server name drops the choice.
    dialogs.AnswerInput(QStringLiteral("smtp.korimo.example"));
    w->EditMailField(QStringLiteral("SMTP"));
    EXPECT_FALSE(Child<QCheckBox>(w, "cbPlainTransport")->isChecked());
    // With the choice dropped, the connection asks for STARTTLS again, and the stored name is
    // emptied too, so going back to the old server would need a new choice.
    EXPECT_EQ(w->SmtpSettings().Security, Platform::TSmtpSecurity::StartTls);
    EXPECT_TRUE(
        ini->ReadString(kMaildetailsSection, QStringLiteral("PlainTransportServer"), QString())
            .isEmpty());
}

// A STARTTLS server with a self-signed certificate: the check stays on, the mailing and the
// test message stop at a box naming the server, before the login.
TEST_F(MailFixture, AServerWithAnUntrustedCertificateGetsABoxNamingIt) {
    QTemporaryDir certs;
    // An empty result means no certificate could be made, so the test is skipped and not failed.
    if (MailKit::SelfSignedCertificate(certs).isEmpty())
        GTEST_SKIP() << "openssl is not available";
    // No server is chosen for plain transport, so the window has to use the encryption the sink
    // offers here.
    ini->WriteString(kMaildetailsSection, QStringLiteral("PlainTransportServer"), QString());
    ini->WriteString(kMaildetailsSection, QStringLiteral("Login"), QStringLiteral("mailer"));
    Book(QStringLiteral("Иванов - 9161234567.xlsx"), QStringLiteral("ivanov@korimo.example"));
    Book(QStringLiteral("Петров - 9161234568.xlsx"), QStringLiteral("petrov@korimo.example"));
    ASSERT_NO_FATAL_FAILURE(
        Open({QStringLiteral("--starttls"), QStringLiteral("--cert"),
              certs.filePath(QStringLiteral("both.pem")), QStringLiteral("--auth"),
              QStringLiteral("--user"), QStringLiteral("mailer"), QStringLiteral("--password"),
              QStringLiteral("s3cret")}));
    w->SetPassword(QStringLiteral("s3cret"));
    const QString box =
        TfrmMailDetails::UntrustedCertificateMessage(QStringLiteral("127.0.0.1"), sink->Port());
    EXPECT_TRUE(box.startsWith(
        QStringLiteral("Сертификат SMTP-сервера \"127.0.0.1:%1\" не является доверенным")
            .arg(sink->Port())));

    ExpectMailingAndTestStopAt(box);
    // The session gets further here than without STARTTLS, so other commands are allowed. What
    // matters is that no login is tried before the certificate is accepted.
    for (const QString &c : sink->Commands())
        EXPECT_FALSE(c.startsWith(QStringLiteral("AUTH"))) << c.toStdString();
    // The failure must not switch the check off for later messages.
    EXPECT_TRUE(w->SmtpSettings().VerifyCertificate);
}

TEST_F(MailFixture, EditorsChangeTheirFieldAndSaveAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        // The field is the name given to EditMailField; caption and prompt are what the box must
        // show; label and key are where the new value must appear, on the window and in the ini
        // file.
        const char *field, *caption, *prompt, *value;
        const char *label;
        const char *key;
    } cases[] = {
        {"SMTP", "SMTP-сервер", "Адрес SMTP-сервера", "smtp.korimo.example", "stSMTP", "SMTP"},
        {"Login", "Лоигин", "Логин для SMTP-сервера", "mailer", "stLogin", "Login"},
        {"FromMail", "От кого (e-mail)", "E-Mail \"От кого\"", "boss@korimo.example", "stFromMail",
         "FromMail"},
        {"FromName", "От кого (Имя)", "Имя \"От кого\"", "Бухгалтерия", "stFromName", "FromName"},
        {"Subject", "Subject", "Заголовок письма (Subject)", "Счета", "stSubject", "Subject"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        dialogs.Clear();
        // Values with Cyrillic letters need fromUtf8, while the field and key names are plain
        // ASCII and are read as Latin-1.
        dialogs.AnswerInput(QString::fromUtf8(c.value));
        w->EditMailField(QString::fromLatin1(c.field));
        ASSERT_EQ(dialogs.Log().size(), 1);
        EXPECT_EQ(dialogs.Log().at(0).caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(dialogs.Log().at(0).text, QString::fromUtf8(c.prompt));
        EXPECT_EQ(Child<QLabel>(w, c.label)->text(), QString::fromUtf8(c.value));
        EXPECT_EQ(ini->ReadString(kMaildetailsSection, QString::fromLatin1(c.key), QString()),
                  QString::fromUtf8(c.value));
    }
    // The password editor edits the password itself; the window shows asterisks only.
    dialogs.Clear();
    dialogs.AnswerInput(QStringLiteral("tайна"));
    w->EditMailField(QStringLiteral("Password"));
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Пароль"));
    // One asterisk for each character: five here, six for the password in the test of the stored
    // forms.
    EXPECT_EQ(Child<QLabel>(w, "stPassword")->text(), QStringLiteral("*****"));
    // The password is given out only because the loop above has set a login; with an empty login
    // SmtpSettings leaves it empty.
    EXPECT_EQ(w->SmtpSettings().Password, QStringLiteral("tайна"));
    EXPECT_FALSE(ini->ReadString(kMaildetailsSection, QStringLiteral("Password"), QString())
                     .contains(QStringLiteral("tайна")));
    // A cancelled editor changes nothing.
    dialogs.Clear();
    // nullopt stands for a cancelled box, as opposed to an empty text that was accepted. The label
    // must still show the value set in the loop.
    dialogs.AnswerInput(std::nullopt);
    w->EditMailField(QStringLiteral("SMTP"));
    EXPECT_EQ(Child<QLabel>(w, "stSMTP")->text(), QStringLiteral("smtp.korimo.example"));
}

// Closing in the first pause acts like a stop: message 2 still goes out, message 3 does not, and
// the window closes by itself afterwards.
TEST_F(MailFixture, ClosingDuringAMailingStopsItAndThenCloses) {
    for (int i = 1; i <= 3; ++i)
        Book(QStringLiteral("%1.xlsx").arg(i), QStringLiteral("user%1@korimo.example").arg(i));
    ASSERT_NO_FATAL_FAILURE(Open());
    Child<QPushButton>(w, "bnChectDetAndMail")->click();
    onWait = [this](int) {
        // The mailing is still running inside the window's own code, so the close is refused and
        // the window stays visible until that code has returned.
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
    };
    Child<QPushButton>(w, "bnSendDetails")->click();
    EXPECT_EQ(sink->Messages().size(), 2);
    // The window deletes itself through the event loop after the click has returned, hence the
    // wait. From here on w is null and must not be used.
    EXPECT_TRUE(MaildetailsWaitFor([this] { return w.isNull(); }));
}

// The window fits a 1366×768 desktop with its panel, its caption stands clear of the toggle
// box, and after a field editor (the program's own, over this window) it is in front again.
TEST_F(MailFixture, FitsASmallScreenAndStaysInFrontAfterAnEditor) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const QMargins frame = Korimo::Classes::Common::FormMethods::WindowFrame(w);
    const int panel = 40;
    // Qt's heights leave out the window frame, so its top and bottom are added. With a panel of 40
    // pixels, 768 - 40 = 728 are left for the window.
    EXPECT_LE(w->minimumSizeHint().height() + frame.top() + frame.bottom(), 768 - panel);
    // The real screen may differ from the small one assumed above, so the present height is held
    // against that screen's free area.
    EXPECT_LE(w->height() + frame.top() + frame.bottom(),
              w->screen()->availableGeometry().height());
    EXPECT_TRUE(Child<QPushButton>(w, "bnClose")->isVisible());
    const QWidget *toggleBox = Child<QToolButton>(w, "bnShowHideSmtpSetup");
    const QWidget *captionLabel = Child<QLabel>(w, "lblSmtpSetup");
    // The two widgets may lie in different parents, so both rectangles are mapped to the window;
    // only in common coordinates does the intersection mean anything.
    const QRect toggle(toggleBox->mapTo(w, QPoint(0, 0)), toggleBox->size());
    const QRect caption(captionLabel->mapTo(w, QPoint(0, 0)), captionLabel->size());
    EXPECT_FALSE(toggle.intersects(caption));
    EXPECT_EQ(Child<QLabel>(w, "lblSmtpSetup")->text(),
              QStringLiteral("Настройки почтового сервера"));

    // Over a main window, as the program opens it.
    QMainWindow main;
    main.show();
    // Passing the window's own flags keeps it a window; setParent without them would make it a
    // plain child inside the main window. Changing the parent also hides it, so it is shown again.
    w->setParent(&main, w->windowFlags());
    w->show();
    // The scripted handler opens no real form, so the widget dialogs take its place for this part.
    // The former handler is kept so that it can be put back.
    Platform::IDialogHandler *scripted =
        Platform::Dialogs::SetHandler(&Platform::WidgetDialogs::Instance());
    EditBox::TfrmEditBox::RegisterAsInputDialog();
    QWidget *editorParent = nullptr;
    {
        // Answers the editor from within its modal loop. The block limits it to the one call that
        // opens the form.
        TestKit::FormAnswerer forms;
        forms.On<EditBox::TfrmEditBox>([&](EditBox::TfrmEditBox &box) {
            editorParent = box.parentWidget();
            // Brings the main window forward while the editor is still open. Without this the
            // mailing window could be in front afterwards merely because nothing had covered it.
            main.activateWindow();
            return int(QDialog::Rejected);
        });
        w->EditMailField(QStringLiteral("Subject"));
    }
    // The input dialog and the handler are shared by the whole program, so both are put back
    // before the test ends; later tests rely on the scripted ones.
    Platform::WidgetDialogs::SetInputImplementation({});
    Platform::Dialogs::SetHandler(scripted);
    // The editor must belong to the mailing window and not to the main window, so that it opens
    // over the window it was called from.
    EXPECT_EQ(editorParent, w.data());
    // Activation is reported by the window system through events, so it may come some time after
    // the editor has closed.
    EXPECT_TRUE(MaildetailsWaitFor([this] { return w->isActiveWindow(); }));
    // The main window is a local and would delete its child w when the test ends. Detached, w is
    // left for TearDown to delete.
    w->setParent(nullptr, w->windowFlags());
}
