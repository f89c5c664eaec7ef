#include "core/commonconst.h"
#include "import/utf16text.h"
#include "platform/rtl/exception.h"
#include "readers/tele2/corporate_xml.h"
#include "readers/tele2/onephone_html.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <optional>

namespace Corporate = Korimo::Loaders::Tele2::Corporate_XML;
namespace OnePhone = Korimo::Loaders::Tele2::OnePhone_HTML;
namespace CC = Korimo::CommonConst;

namespace {

const QString CorporateDir = QStringLiteral(TARVEXA_FIXTURES "/readers/tele2/corporate_xml/");
const QString OnePhoneDir = QStringLiteral(TARVEXA_FIXTURES "/readers/tele2/onephone_html/");

// The message f raises, or nothing.
std::optional<QString> Raised(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return Rtl::ExceptionMessage(e);
    }
    return std::nullopt;
}

QString ReadUtf8(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Loads a file with a receiver that turns the flag false at the stop-th record.
QList<TestKit::RecordingReceiver::Delivery> LoadUntil(Korimo::Loaders::ILoader &loader,
                                                      const QString &path, int stop) {
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    rx.StopAfter(stop);
    loader.LoadDetail(path);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << path.toStdString();
    return rx.Deliveries();
}

} // namespace

TEST(Tele2Corporate, FieldRoutines) {
    EXPECT_EQ(Corporate::TLoader::ParseCallDateTime(QStringLiteral("05.06.14 18:45:10")),
              QStringLiteral("20140605184510"));
    for (const char *bad : {"05.06.2014 18:45:10", "05.06.14 18:45:1", "05.06.14 18:45:1x"})
        EXPECT_TRUE(Raised([&] {
                        Corporate::TLoader::ParseCallDateTime(QString::fromUtf8(bad));
                    })->endsWith(QString::fromUtf8(bad) + QStringLiteral(" неверная дата и время")))
            << bad;

    EXPECT_EQ(Corporate::TLoader::ParseDuration(QStringLiteral("4294967295")), 4294967295u);
    for (const char *bad : {"4294967296", "-1", "1.5", ""})
        EXPECT_TRUE(Raised([&] {
                        Corporate::TLoader::ParseDuration(QString::fromUtf8(bad));
                    })->contains(QStringLiteral("неправильное значение")))
            << bad;
    // A long text from the file is cut in the message.
    const QString longText(5000, QLatin1Char('9'));
    EXPECT_LT(Raised([&] { Corporate::TLoader::ParseDuration(longText); })->size(), 500);

    struct Case {
        const char *volIn, *volOut, *service, *prep;
    };
    for (const Case &c :
         {Case{"0", "0", "Исходящий", "CALL"}, Case{"0", "", "Исходящий", "CALL"},
          Case{"", "", "SMS", "SMS"}, Case{"1", "0", "SMS", "INTERNET"},
          Case{"", "0.0", "Вызов", "INTERNET"}, Case{"0", "0", "Отправка ММС", "SMS"},
          Case{"0", "0", "mms", "SMS"}, Case{"0", "0", "СМС", "SMS"}})
        EXPECT_EQ(Corporate::TLoader::ServiceToServicePrep(QString::fromUtf8(c.volIn),
                                                           QString::fromUtf8(c.volOut),
                                                           QString::fromUtf8(c.service)),
                  QString::fromUtf8(c.prep))
            << c.volIn << "|" << c.volOut << "|" << c.service;

    struct Dir {
        const char *service;
        qint64 raw;
        const char *dir;
    };
    for (const Dir &d :
         {Dir{"Входящий", 10000, "I"}, Dir{"ИСХОДЯЩИЙ входящему", 0, "O"},
          Dir{"Звонок на МТС", 0, "O"}, Dir{"Звонок наМТС", 0, "I"}, Dir{"Переадресация", 0, "I"},
          Dir{"Переадресация", 100, "O"}, Dir{"Переадресация", -100, "I"}})
        EXPECT_EQ(Corporate::TLoader::ServiceToDirection(QString::fromUtf8(d.service),
                                                         Rtl::Currency::FromRaw(d.raw)),
                  QString::fromUtf8(d.dir))
            << d.service << " " << d.raw;
}

TEST(Tele2Corporate, PercentagesFollowTheSubscribers) {
    Corporate::TLoader loader;
    const auto deliveries = LoadUntil(loader, CorporateDir + QStringLiteral("bill.xml"), -1);
    QStringList seen;
    for (const auto &d : deliveries)
        seen << d.record->PhoneNum + QLatin1Char(':') + d.record->ServicePrep + QLatin1Char(':') +
                    QString::number(d.percent);
    // Seven subscribers: 1/7 is 14 %, 3/7 42 %, 5/7 71 %, 7/7 100 %; zero charges at 100.
    ASSERT_EQ(seen.size(), 17) << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(seen.first(), QStringLiteral("9041111111:ABON_PLATA:14"));
    EXPECT_EQ(seen[12], QStringLiteral("9043333333:TOTAL_PLATA:42"));
    EXPECT_EQ(seen[13], QStringLiteral("9040000001:TOTAL_PLATA:71"));
    EXPECT_EQ(seen[14], QStringLiteral("9041111111:TOTAL_PLATA:100"));
    EXPECT_EQ(seen[15], QStringLiteral("9040000002:OTHER_PLATA:100"));
}

TEST(Tele2Corporate, StopEndsTheFileWithoutZeroCharges) {
    // bill.xml: the first subscriber gives its fee and eleven calls; the zero charges come last.
    for (const int stop : {1, 5, 12, 13}) {
        Corporate::TLoader loader;
        const auto deliveries = LoadUntil(loader, CorporateDir + QStringLiteral("bill.xml"), stop);
        EXPECT_EQ(deliveries.size(), stop) << stop;
        for (const auto &d : deliveries)
            EXPECT_NE(d.record->ServicePrep, CC::SP_OTHER_PLATA) << stop;
    }
}

// One reader object reads many files: the second file's first subscriber, which has no
// number, must not take the last number of the first file.
TEST(Tele2Corporate, NumberIsNotCarriedIntoTheNextFile) {
    const QString folder = CorporateDir + QStringLiteral("two_files/");
    Corporate::TLoader loader;
    const TestKit::ReaderRun first =
        TestKit::RunReader(loader, folder + QStringLiteral("two_files.xml"));
    ASSERT_FALSE(first.records.isEmpty());
    const QString next = folder + QStringLiteral("next.xml");
    const TestKit::ReaderRun second = TestKit::RunReader(loader, next);
    const QString expected = ReadUtf8(folder + QStringLiteral("next.expected"));
    EXPECT_EQ(TestKit::ReaderRunText(second, next), expected)
        << TestKit::LineDiff(expected, TestKit::ReaderRunText(second, next)).toStdString();
}

TEST(Tele2OnePhone, FieldRoutines) {
    EXPECT_EQ(OnePhone::TLoader::ParseCallDateTime(QStringLiteral("01.06.2014 10:15:07")),
              QStringLiteral("20140601101507"));
    for (const char *bad : {"1.06.2014 10:15:07", "01.06.2014 10:15:7 ", "01.06.2014  10:15:07"})
        EXPECT_TRUE(Raised([&] {
                        OnePhone::TLoader::ParseCallDateTime(QString::fromUtf8(bad));
                    })->endsWith(QStringLiteral(" неверная дата и время")))
            << bad;

    struct Case {
        const char *text;
        qint64 seconds; // -1: an error naming the text
    };
    for (const Case &c : {Case{"12:05", 725}, Case{"1:02:03", 3723}, Case{"0:00", 0},
                          Case{"71582788:15", 4294967295}, Case{"71582788:16", -1},
                          Case{"1193046:28:15", 4294967295}, Case{"1193046:28:16", -1},
                          Case{"5", -1}, Case{"", -1}, Case{"1:2:3:4", -1}, Case{"1:", -1},
                          Case{"1.5:00", -1}, Case{"99999999999999999999:00", -1}}) {
        const QString text = QString::fromUtf8(c.text);
        if (c.seconds >= 0) {
            EXPECT_EQ(OnePhone::TLoader::ParseDuration(text), quint32(c.seconds)) << c.text;
        } else {
            const auto raised = Raised([&] { OnePhone::TLoader::ParseDuration(text); });
            ASSERT_TRUE(raised) << c.text;
            EXPECT_TRUE(raised->endsWith(
                text + QStringLiteral(" - неправильное значение \"Продолжительность звонка\"")))
                << raised->toStdString();
        }
    }
    EXPECT_EQ(OnePhone::TLoader::ServiceToDirection(QStringLiteral("вХоДяЩиЙ")), CC::DIR_IN);
    EXPECT_EQ(OnePhone::TLoader::ServiceToDirection(QStringLiteral(" входящий")), CC::DIR_OUT);
    EXPECT_EQ(OnePhone::TLoader::ServiceToServicePrep(QStringLiteral("на П.АДР.")), CC::SP_OTHER);
    EXPECT_EQ(OnePhone::TLoader::ServiceToServicePrep(QStringLiteral("п.адр")), CC::SP_CALL);
}

TEST(Tele2OnePhone, PercentageIsTheRowPositionInTheText) {
    const QString path = OnePhoneDir + QStringLiteral("calls.html");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = Korimo::Loaders::Utf16TextFromBytes(f.readAll());
    const qsizetype marker = text.indexOf(OnePhone::TLoader::TableMarker);
    ASSERT_GT(marker, 0);
    // The first match begins at the table's caption row, each later one at its own row.
    QList<qsizetype> starts;
    for (qsizetype at = text.indexOf(QStringLiteral("<tr class"), marker); at >= 0;
         at = text.indexOf(QStringLiteral("<tr class"), at + 1))
        starts << at;
    ASSERT_EQ(starts.size(), 5);
    starts[0] = text.indexOf(QStringLiteral("<tr"), marker);
    QList<int> expected;
    for (const qsizetype at : starts)
        expected << int((at + 1) * 100 / text.size()) + 1;

    OnePhone::TLoader loader;
    QList<int> percents;
    for (const auto &d : LoadUntil(loader, path, -1))
        percents << d.percent;
    EXPECT_EQ(percents, expected);
    EXPECT_EQ(loader.LoadPercent(), expected.last());
}

TEST(Tele2OnePhone, StopBetweenRows) {
    OnePhone::TLoader loader;
    EXPECT_EQ(LoadUntil(loader, OnePhoneDir + QStringLiteral("calls.html"), 2).size(), 2);
}

// Rows that never close must not make the row expression try every way through the page.
TEST(Tele2OnePhone, UnclosedRowsOfALargePageAreReadInSeconds) {
    const QString row = QStringLiteral("<tr><td>01.06.2014 10:15:00</td><td>79262223344</td>"
                                       "<td>Исходящий</td><td>1:00</td><td>1.00</td>\r\n");
    QString text = QStringLiteral("Номер: +79161234567 Вызовы  за период\r\n<table>");
    const qsizetype chars = 25 * 1024 * 1024; // 50 MB of UTF-16
    text.reserve(chars + row.size());
    while (text.size() < chars)
        text += row;
    TestKit::FixtureDir dir;
    const QString path =
        dir.WriteText(QStringLiteral("unclosed.html"), text, Platform::TextEncoding::Utf16LE);
    text.clear();
    text.squeeze();

    OnePhone::TLoader loader;
    QElapsedTimer clock;
    clock.start();
    const auto deliveries = LoadUntil(loader, path, -1);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_TRUE(deliveries.isEmpty());
}
