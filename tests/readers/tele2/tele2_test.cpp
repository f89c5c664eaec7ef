/*
 * Tests two readers of Tele2 bills, one for the corporate XML bill and one for the one-phone HTML
 * page. Field routines are called directly with texts at the edge of what they accept, while whole
 * files go through LoadDetail, with a receiver collecting records and percentages and a dialog
 * recorder collecting the message boxes that report load errors. Expected results come from
 * numbers worked out in a test, from stored texts, or, for generated one-phone pages, from a
 * second reading that runs the reader's own expressions over the full text. The receiver has to be
 * attached before LoadDetail, because records are delivered while it runs.
 */
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/utf16text.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"
#include "readers/tele2/corporate_xml.h"
#include "readers/tele2/onephone_html.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <functional>
#include <optional>

namespace Corporate = Korimo::Loaders::Tele2::Corporate_XML;
namespace OnePhone = Korimo::Loaders::Tele2::OnePhone_HTML;
namespace CC = Korimo::CommonConst;

namespace {

// TARVEXA_FIXTURES has to expand to a string literal: it is joined with the path after it at
// compile time, inside QStringLiteral.
const QString CorporateDir = QStringLiteral(TARVEXA_FIXTURES "/readers/tele2/corporate_xml/");
const QString OnePhoneDir = QStringLiteral(TARVEXA_FIXTURES "/readers/tele2/onephone_html/");

// The message f raises, or nothing.
std::optional<QString> Raised(const std::function<void()> &f) {
    // Anything thrown that does not derive from std::exception passes through and fails the
    // calling test, so an unexpected kind of error is not mistaken for "no message".
    try {
        f();
    } catch (const std::exception &e) {
        return Rtl::ExceptionMessage(e);
    }
    return std::nullopt;
}

// A file that cannot be opened gives a null string, so a missing expected file shows up in the
// caller as a text difference.
QString Tele2ReadUtf8(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Loads a file with a receiver that turns the flag false at the stop-th record.
QList<TestKit::RecordingReceiver::Delivery> LoadUntil(Korimo::Loaders::ILoader &loader,
                                                      const QString &path, int stop) {
    // The loader belongs to the caller, who can still question it after the load, as the
    // LoadPercent check does; the receiver and the recorder live for this one load. A stop of -1
    // lets the whole file through.
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    rx.StopAfter(stop);
    loader.LoadDetail(path);
    // Load errors arrive as message boxes, so a box here fails the test even when the delivered
    // records look right. The check does not end the helper: the caller still gets its deliveries.
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << path.toStdString();
    return rx.Deliveries();
}

} // namespace

TEST(Tele2Corporate, FieldRoutines) {
    // The date parts are turned round and the two-digit year is completed: 05.06.14 18:45:10
    // becomes 2014 06 05 18 45 10 without separators.
    EXPECT_EQ(Corporate::TLoader::ParseCallDateTime(QStringLiteral("05.06.14 18:45:10")),
              QStringLiteral("20140605184510"));
    // Three ways to miss the form: a year of four digits, seconds of one digit, and a letter in
    // the last place. The message has to carry the offending text itself, directly before the
    // fixed wording.
    for (const char *bad : {"05.06.2014 18:45:10", "05.06.14 18:45:1", "05.06.14 18:45:1x"})
        EXPECT_TRUE(Raised([&] {
                        Corporate::TLoader::ParseCallDateTime(QString::fromUtf8(bad));
                    })->endsWith(QString::fromUtf8(bad) + QStringLiteral(" неверная дата и время")))
            << bad;

    // 4294967295 is 2^32 - 1, the largest value a quint32 holds. The next number has to raise an
    // error; wrapped round to 32 bits it would read as a call of 0 seconds.
    EXPECT_EQ(Corporate::TLoader::ParseDuration(QStringLiteral("4294967295")), 4294967295u);
    for (const char *bad : {"4294967296", "-1", "1.5", ""})
        EXPECT_TRUE(Raised([&] {
                        Corporate::TLoader::ParseDuration(QString::fromUtf8(bad));
                    })->contains(QStringLiteral("неправильное значение")))
            << bad;
    // A long text from the file is cut in the message.
    const QString longText(5000, QLatin1Char('9'));
    // 5000 digits must give a message shorter than 500 characters, so the text cannot have been
    // copied into it whole.
    EXPECT_LT(Raised([&] { Corporate::TLoader::ParseDuration(longText); })->size(), 500);

    struct Case {
        const char *volIn, *volOut, *service, *prep;
    };
    // The volumes are looked at before the service name: a volume of "1" makes even an SMS row
    // INTERNET. An empty volume and "0" both count as none, but the comparison is by text, so
    // "0.0" is a volume too. With no volume, SMS and MMS are recognised in Latin and Cyrillic
    // letters of either case, and the rest of these rows are calls.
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
    // A text with both words, "ИСХОДЯЩИЙ входящему", counts as outgoing, and "на" marks an
    // outgoing call when a blank follows it, which is why "наМТС" gives I. The cost decides for
    // forwarding: a positive one gives O, zero or a negative one gives I. A plain "Входящий" stays
    // incoming although it costs something.
    for (const Dir &d :
         {Dir{"Входящий", 10000, "I"}, Dir{"ИСХОДЯЩИЙ входящему", 0, "O"},
          Dir{"Звонок на МТС", 0, "O"}, Dir{"Звонок наМТС", 0, "I"}, Dir{"Переадресация", 0, "I"},
          Dir{"Переадресация", 100, "O"}, Dir{"Переадресация", -100, "I"}})
        EXPECT_EQ(Corporate::TLoader::ServiceToDirection(QString::fromUtf8(d.service),
                                                         Rtl::Currency::FromRaw(d.raw)),
                  QString::fromUtf8(d.dir))
            << d.service << " " << d.raw;
}

// The number lists order their texts as QString::compare without letter case, numbers and
// letters alike.
TEST(Tele2Corporate, NumberListsIgnoreLetterCase) {
    // "[" and "_" lie between the capital and the small Latin letters, so their place against "a"
    // shows which way the letters are folded: folding to small letters puts "9041[" before
    // "9041A", folding to capitals puts it after. The é and Ж pairs check folding outside ASCII,
    // and the numbers that begin alike check that a shorter text comes before its continuation.
    const QStringList texts = {"9041111111", "904111111",  "90411111110", "+79041111111", "",
                               "9041a",      "9041A",      "9041b",       "9041[",        "9041_",
                               "9041\u00e9", "9041\u00c9", "9041\u0416",  "9041\u0436",   "9041 ",
                               "Z",          "z",          "\u00e0"};
    const Corporate::TLoader::TCaseInsensitiveLess less;
    // Both orders of a pair are compared, and each text with itself, so the test also shows that
    // equal texts, such as "Z" and "z", are not less than one another in either direction. An
    // ordered container needs that to treat them as one key.
    for (const QString &a : texts)
        for (const QString &b : texts)
            EXPECT_EQ(less(a, b), a.compare(b, Qt::CaseInsensitive) < 0)
                << a.toStdString() << " " << b.toStdString();
}

TEST(Tele2Corporate, PercentagesFollowTheSubscribers) {
    Corporate::TLoader loader;
    const auto deliveries = LoadUntil(loader, CorporateDir + QStringLiteral("bill.xml"), -1);
    // Number, service and percentage are joined into one text per record, so a failure of the
    // count below prints the whole sequence.
    QStringList seen;
    for (const auto &d : deliveries)
        seen << d.record->PhoneNum + QLatin1Char(':') + d.record->ServicePrep + QLatin1Char(':') +
                    QString::number(d.percent);
    // Seven subscribers: 1/7 is 14 %, 3/7 42 %, 5/7 71 %, 7/7 100 %; zero charges at 100.
    ASSERT_EQ(seen.size(), 17) << seen.join(QLatin1Char(' ')).toStdString();
    // The percentage is cut, not rounded: 3 * 100 / 7 is 42.86 and must come out as 42.
    EXPECT_EQ(seen.first(), QStringLiteral("9041111111:ABON_PLATA:14"));
    // Indexes 0 to 11 are the first subscriber's fee and eleven calls, so index 12 is the first
    // record after them. Its 42 % is 3/7: the second subscriber moved the percentage on without
    // giving a record.
    EXPECT_EQ(seen[12], QStringLiteral("9043333333:TOTAL_PLATA:42"));
    EXPECT_EQ(seen[13], QStringLiteral("9040000001:TOTAL_PLATA:71"));
    EXPECT_EQ(seen[14], QStringLiteral("9041111111:TOTAL_PLATA:100"));
    EXPECT_EQ(seen[15], QStringLiteral("9040000002:OTHER_PLATA:100"));
}

TEST(Tele2Corporate, StopEndsTheFileWithoutZeroCharges) {
    // bill.xml: the first subscriber gives its fee and eleven calls; the zero charges come last.
    for (const int stop : {1, 5, 12, 13}) {
        // A new loader for each stop keeps one interrupted load from affecting the next. The stops
        // fall after the fee (1), among the calls (5), on the first subscriber's last call (12)
        // and on the first record of a later subscriber (13).
        Corporate::TLoader loader;
        const auto deliveries = LoadUntil(loader, CorporateDir + QStringLiteral("bill.xml"), stop);
        EXPECT_EQ(deliveries.size(), stop) << stop;
        // The charges of zero are added at the end of a bill. After a stop the rest of the
        // subscribers were not read, so such records would claim something about a bill that is
        // known in part.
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
    // The first run is there to leave a subscriber's number behind in the loader. Without records
    // from it the second run would prove nothing, hence an assertion that ends the test.
    ASSERT_FALSE(first.records.isEmpty());
    const QString next = folder + QStringLiteral("next.xml");
    // The same loader object has to be used again here; a new one would hold no earlier number to
    // carry over.
    const TestKit::ReaderRun second = TestKit::RunReader(loader, next);
    const QString expected = Tele2ReadUtf8(folder + QStringLiteral("next.expected"));
    EXPECT_EQ(TestKit::ReaderRunText(second, next), expected)
        << TestKit::LineDiff(expected, TestKit::ReaderRunText(second, next)).toStdString();
}

TEST(Tele2OnePhone, FieldRoutines) {
    // This page writes the year with four digits, unlike the corporate bill, so the two
    // ParseCallDateTime routines are not interchangeable.
    EXPECT_EQ(OnePhone::TLoader::ParseCallDateTime(QStringLiteral("01.06.2014 10:15:07")),
              QStringLiteral("20140601101507"));
    // The second text is as long as a good one, 19 characters, because a blank at its end makes up
    // for the missing digit; checking the length alone would let it pass. The others are one
    // character too short and one too long.
    for (const char *bad : {"1.06.2014 10:15:07", "01.06.2014 10:15:7 ", "01.06.2014  10:15:07"})
        EXPECT_TRUE(Raised([&] {
                        OnePhone::TLoader::ParseCallDateTime(QString::fromUtf8(bad));
                    })->endsWith(QStringLiteral(" неверная дата и время")))
            << bad;

    struct Case {
        const char *text;
        qint64 seconds; // -1: an error naming the text
    };
    // Two parts are minutes and seconds, three are hours, minutes and seconds: 12:05 is 12 * 60 +
    // 5 = 725, and 1:02:03 is 3600 + 120 + 3 = 3723. The limit is that of quint32 in both forms:
    // 71582788 * 60 + 15 and 1193046 * 3600 + 28 * 60 + 15 are both 4294967295, and one second
    // more is an error. One part, four parts, an empty part and a fraction are errors as well.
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
            // The assertion comes before the message is read, because an optional without a value
            // must not be dereferenced. It ends the test at the first text that is wrongly
            // accepted.
            ASSERT_TRUE(raised) << c.text;
            EXPECT_TRUE(raised->endsWith(
                text + QStringLiteral(" - неправильное значение \"Продолжительность звонка\"")))
                << raised->toStdString();
        }
    }
    // The word is matched without letter case but from the very start of the text: one leading
    // blank is enough to make the call outgoing.
    EXPECT_EQ(OnePhone::TLoader::ServiceToDirection(QStringLiteral("вХоДяЩиЙ")), CC::DIR_IN);
    EXPECT_EQ(OnePhone::TLoader::ServiceToDirection(QStringLiteral(" входящий")), CC::DIR_OUT);
    // The full stop after "п.адр" belongs to what is searched for: with it the service is OTHER,
    // without it a plain call.
    EXPECT_EQ(OnePhone::TLoader::ServiceToServicePrep(QStringLiteral("на П.АДР.")), CC::SP_OTHER);
    EXPECT_EQ(OnePhone::TLoader::ServiceToServicePrep(QStringLiteral("п.адр")), CC::SP_CALL);
}

TEST(Tele2OnePhone, PercentageIsTheRowPositionInTheText) {
    const QString path = OnePhoneDir + QStringLiteral("calls.html");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Positions are counted in the decoded UTF-16 text, which is also what the percentage refers
    // to, and not in bytes of the file.
    const QString text = Korimo::Loaders::Utf16TextFromBytes(f.readAll());
    const qsizetype marker = text.indexOf(OnePhone::TLoader::TableMarker);
    ASSERT_GT(marker, 0);
    // The first match begins at the table's caption row, each later one at its own row.
    QList<qsizetype> starts;
    for (qsizetype at = text.indexOf(QStringLiteral("<tr class"), marker); at >= 0;
         at = text.indexOf(QStringLiteral("<tr class"), at + 1))
        starts << at;
    ASSERT_EQ(starts.size(), 5);
    // The row expression is searched from the marker on and can begin at any "<tr", so its first
    // match takes in the caption row, which has no class. The first start found above is therefore
    // moved back to that row.
    starts[0] = text.indexOf(QStringLiteral("<tr"), marker);
    QList<int> expected;
    // Match positions count from 1, hence at + 1, and one is added to the quotient. In a text of
    // 2000 characters a row at index 499 gives 500 * 100 / 2000 + 1 = 26.
    for (const qsizetype at : starts)
        expected << int((at + 1) * 100 / text.size()) + 1;

    OnePhone::TLoader loader;
    QList<int> percents;
    for (const auto &d : LoadUntil(loader, path, -1))
        percents << d.percent;
    EXPECT_EQ(percents, expected);
    // The loader keeps the last row's percentage after the load; it does not go to 100 at the end.
    EXPECT_EQ(loader.LoadPercent(), expected.last());
}

TEST(Tele2OnePhone, StopBetweenRows) {
    OnePhone::TLoader loader;
    // The page has five rows, as the percentage test asserts, so two deliveries mean the load
    // ended between rows and not at the end of the file.
    EXPECT_EQ(LoadUntil(loader, OnePhoneDir + QStringLiteral("calls.html"), 2).size(), 2);
}

// Rows that never close must not make the row expression try every way through the page.
TEST(Tele2OnePhone, UnclosedRowsOfALargePageAreReadInSeconds) {
    // All five cells are complete and just the "</tr>" is absent, so the expression gets far into
    // each row before it fails. That is the costly case for a search that goes back and tries
    // again.
    const QString row = QStringLiteral("<tr><td>01.06.2014 10:15:00</td><td>79262223344</td>"
                                       "<td>Исходящий</td><td>1:00</td><td>1.00</td>\r\n");
    // The number and the marker, with its two blanks, have to be there: without the marker the
    // load would end with a message box before a row is looked for.
    QString text = QStringLiteral("Номер: +79161234567 Вызовы  за период\r\n<table>");
    const qsizetype chars = 25 * 1024 * 1024; // 50 MB of UTF-16
    text.reserve(chars + row.size());
    // A row is 98 characters long, which makes about 267 thousand rows.
    while (text.size() < chars)
        text += row;
    TestKit::FixtureDir dir;
    const QString path =
        dir.WriteText(QStringLiteral("unclosed.html"), text, Platform::TextEncoding::Utf16LE);
    // The page is on disk by now, and its 50 MB need not stay in memory beside what the load
    // takes.
    text.clear();
    text.squeeze();

    OnePhone::TLoader loader;
    QElapsedTimer clock;
    clock.start();
    const auto deliveries = LoadUntil(loader, path, -1);
    // A minute is a wide bound: it tells a search whose time grows with the square of the page
    // from one that goes through it once, and leaves room for slow machines.
    EXPECT_LT(clock.elapsed(), 60000);
    // Without a closed row there is nothing to deliver, and LoadUntil has already checked that
    // this does not count as an error.
    EXPECT_TRUE(deliveries.isEmpty());
}

namespace {

// ---- Near-miss forms of the corporate bill

const QByteArray CallFields =
    "<START_TIME>01.06.14 10:15:00</START_TIME><DIALED>79161112233</DIALED>"
    "<TOTAL_DUR>65</TOTAL_DUR><TOTAL_CNT>1</TOTAL_CNT><VOL_IN>0</VOL_IN>"
    "<VOL_OUT>0</VOL_OUT><CALT_NAME>Исходящий</CALT_NAME>"
    "<TOTAL_PRICE>1.50</TOTAL_PRICE>";

// The fields with the element of that name written as xml instead.
QByteArray With(const QByteArray &fields, const QByteArray &name, const QByteArray &xml) {
    // The element is found by its plain opening tag, without attributes, so it must still be in
    // that form when it is replaced. Calls can be nested as long as they name different elements,
    // as in "empty volumes". The replacement is put in unchecked: an empty one removes the
    // element, and a longer one can double it or leave text around it.
    const qsizetype from = fields.indexOf("<" + name + ">");
    const QByteArray close = "</" + name + ">";
    const qsizetype to = fields.indexOf(close) + close.size();
    return fields.left(from) + xml + fields.mid(to);
}
QByteArray With(const QByteArray &name, const QByteArray &xml) {
    return With(CallFields, name, xml);
}

// descr is the raw text of the attribute, name and quotes included, not just its value. That lets
// a case change the letter case of the name, use single quotes or write the attribute twice.
QByteArray Calls(const QByteArray &rows,
                 const QByteArray &descr = "descr=\"Звонки, платежи и начисления\"") {
    return "<query " + descr + ">" + rows + "</query>";
}
QByteArray Total(const QByteArray &content,
                 const QByteArray &descr = "descr=\"Итог по абоненту\"") {
    return "<query " + descr + ">" + content + "</query>";
}
// The number goes before the children. "fee before the number" turns this round by passing the
// MSISDN element as the children and the fee as the number.
QByteArray Subscriber(const QByteArray &children,
                      const QByteArray &number = "<MSISDN>79041111111</MSISDN>") {
    return "<row>" + number + children + "</row>";
}
QByteArray Block(const QByteArray &subscribers, const QByteArray &descr = "descr=\"Абоненты\"") {
    return "<query " + descr + ">" + subscribers + "</query>";
}
// A bill of one subscriber with one call row of these fields.
QByteArray OneCall(const QByteArray &fields) {
    return Block(Subscriber(Calls("<row>" + fields + "</row>")));
}

// What a load gives: each record (the fields the reader sets, "~" for a null string) with its
// percentage, then the boxes.
QString LoadText(const QString &path) {
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    // A new loader per call, so that no case can see a number or a name left by the one before.
    Corporate::TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    QStringList lines;
    // A null string and an empty one look alike when joined; "~" keeps them apart in the expected
    // texts, so a field never set differs from one read as empty.
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("~") : s; };
    for (const auto &d : rx.Deliveries()) {
        // A delivery can come without a record and then reports progress alone. It gets a line of
        // its own, which makes its place among the records part of the comparison.
        if (!d.record) {
            lines << QStringLiteral("progress %1").arg(d.percent);
            continue;
        }
        const Korimo::Types::TCallRec &r = *d.record;
        lines << QStringList{text(r.PhoneNum),
                             text(r.CallDateTime),
                             text(r.Abonent),
                             text(r.AbonentPrep),
                             QString::number(r.Duration),
                             text(r.Direction),
                             text(r.Service),
                             text(r.ServicePrep),
                             r.Cost.ToString(),
                             QString::number(d.percent)}
                     .join(QLatin1Char('|'));
    }
    // As the fixture cases write them: CR LF as a line break, the file name "{FILE}".
    for (QString box : dialogs.MessageTexts())
        lines << box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                     .replace(path, QStringLiteral("{FILE}"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Call rows, subscribers and blocks in forms near the usual one, each read from the events of a
// plain document and, with a comment in the root, through the library's trees: both give what
// the reader gave when it read every bill through the trees (near_miss_forms.expected: each
// case's name, what it gives, a line "====="; TARVEXA_WRITE_EXPECTED=1 writes it anew from what
// the reader gives now, for a human to review).
TEST(Tele2Corporate, NearMissFormsReadAsBefore) {
    const QByteArray longName = "Исходящий " + QByteArray(1000, 'x');
    const QByteArray blanks(700, ' ');
    QByteArray services;
    // 22 rows go round ten names, so each name comes up at least twice in one bill (the first two
    // three times) and a later row must be classified like the earlier one with the same name.
    for (int k = 0; k < 22; ++k)
        services +=
            "<row>" +
            With("CALT_NAME", "<CALT_NAME>" +
                                  QByteArrayList{"ИСХОДЯЩИЙ НА МТС", "Звонок наМТС", "Отправка ММС",
                                                 "mms", "Входящий", "Переадресация", "Sms", "исх.",
                                                 "На МТС", "вход"}[k % 10] +
                                  "</CALT_NAME>") +
            "</row>";
    const QByteArray fee = "<SUM_PRICE_CHRG>5</SUM_PRICE_CHRG>";
    const QByteArray call = "<row>" + CallFields + "</row>";
    // Wraps the digit in 300 nested elements.
    QByteArray deep = "7";
    for (int k = 0; k < 300; ++k)
        deep = "<n>" + deep + "</n>";
    // One character more than ten million.
    const QByteArray tooLong(10'000'001, '1');
    // The name of a case is its key in the expected file, so it must be unique and stay on one
    // line, and renaming a case means renaming its entry too. The cases go from the fields of one
    // call through the subscriber's number, fee and total to the descr attribute and whole blocks,
    // and end with bills that are broken or too large.
    const std::pair<const char *, QByteArray> cases[] = {
        {"usual", OneCall(CallFields)},
        {"references", OneCall(With("DIALED", "<DIALED>7916&#49;11&#x32;2233</DIALED>"))},
        {"entities", OneCall(With("CALT_NAME", "<CALT_NAME>SMS &amp; &lt;звонок&gt;</CALT_NAME>"))},
        {"empty volumes",
         OneCall(With(With("VOL_IN", "<VOL_IN/>"), "VOL_OUT", "<VOL_OUT></VOL_OUT>"))},
        {"blank volume", OneCall(With("VOL_IN", "<VOL_IN> \n\t\r</VOL_IN>"))},
        {"volume 00", OneCall(With("VOL_IN", "<VOL_IN>00</VOL_IN>"))},
        {"volume led by a blank", OneCall(With("VOL_OUT", "<VOL_OUT> 0</VOL_OUT>"))},
        {"nested duration", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>6<b>5</b></TOTAL_DUR>"))},
        {"nested number", OneCall(With("DIALED", "<DIALED><n>7916</n>1112233<n/></DIALED>"))},
        {"number twice",
         OneCall(With("DIALED", "<DIALED>79160000001</DIALED><DIALED>79160000002</DIALED>"))},
        {"fields reversed",
         OneCall(
             "<TOTAL_PRICE>1.50</TOTAL_PRICE><CALT_NAME>Исходящий</CALT_NAME><VOL_OUT>0</VOL_OUT>"
             "<VOL_IN>0</VOL_IN><TOTAL_CNT>1</TOTAL_CNT><TOTAL_DUR>65</TOTAL_DUR>"
             "<DIALED>79161112233</DIALED><START_TIME>01.06.14 10:15:00</START_TIME>")},
        {"text between fields", OneCall("x" + With("DIALED", " y <DIALED>79161112233</DIALED>z"))},
        {"field attributes",
         OneCall(With("DIALED", "<DIALED kind=\"mobile\" a='&amp;'>79161112233</DIALED>"))},
        {"missing service", OneCall(With("CALT_NAME", ""))},
        {"duration led by a blank", OneCall(With("TOTAL_DUR", "<TOTAL_DUR> 65</TOTAL_DUR>"))},
        {"duration ended by a blank", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>65 </TOTAL_DUR>"))},
        {"largest duration", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>4294967295</TOTAL_DUR>"))},
        {"duration too large", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>4294967296</TOTAL_DUR>"))},
        {"duration signed", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>+0065</TOTAL_DUR>"))},
        {"duration hexadecimal", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>$41</TOTAL_DUR>"))},
        {"duration wide digits", OneCall(With("TOTAL_DUR", "<TOTAL_DUR>６５</TOTAL_DUR>"))},
        {"empty duration", OneCall(With("TOTAL_DUR", "<TOTAL_DUR/>"))},
        {"message count", OneCall(With(With("CALT_NAME", "<CALT_NAME>Входящее SMS</CALT_NAME>"),
                                       "TOTAL_CNT", "<TOTAL_CNT>3</TOTAL_CNT>"))},
        {"start time led by a blank",
         OneCall(With("START_TIME", "<START_TIME> 01.06.14 10:15:00</START_TIME>"))},
        {"start time with another digit",
         OneCall(With("START_TIME", "<START_TIME>01.06.14 10:15:0\u0660</START_TIME>"))},
        {"start time by references",
         OneCall(With("START_TIME", "<START_TIME>01.06.14 10&#58;15:0&#48;</START_TIME>"))},
        {"start time with a letter",
         OneCall(With("START_TIME", "<START_TIME>01.06.14 1O:15:00</START_TIME>"))},
        {"cost with a comma", OneCall(With("TOTAL_PRICE", "<TOTAL_PRICE>1,50</TOTAL_PRICE>"))},
        {"negative cost", OneCall(With(With("CALT_NAME", "<CALT_NAME>Переадресация</CALT_NAME>"),
                                       "TOTAL_PRICE", "<TOTAL_PRICE>-0.01</TOTAL_PRICE>"))},
        {"cost in blanks", OneCall(With("TOTAL_PRICE", "<TOTAL_PRICE> 2 </TOTAL_PRICE>"))},
        {"cost of two points", OneCall(With("TOTAL_PRICE", "<TOTAL_PRICE>1.5.0</TOTAL_PRICE>"))},
        {"cost of five decimals",
         OneCall(With("TOTAL_PRICE", "<TOTAL_PRICE>0.00001</TOTAL_PRICE>"))},
        {"empty cost", OneCall(With("TOTAL_PRICE", "<TOTAL_PRICE/>"))},
        {"services", Block(Subscriber(Calls(services)))},
        {"long texts in pieces",
         OneCall(With(With("CALT_NAME", "<CALT_NAME>" + longName + "</CALT_NAME>" + blanks),
                      "VOL_IN", "<VOL_IN>" + blanks + "0</VOL_IN>"))},
        {"row of text", Block(Subscriber(Calls("stray")))},
        {"empty row", Block(Subscriber(Calls("<row/>")))},
        {"no rows", Block(Subscriber(Calls("")))},
        {"number of mixed content",
         Block(Subscriber(Calls(call), "<MSISDN>7904<x/>1111111</MSISDN>"))},
        {"number by references in blanks",
         Block(Subscriber(fee, "<MSISDN> +7&#57;041111111 </MSISDN>"))},
        {"empty number with a fee", Block(Subscriber(fee, "<MSISDN/>"))},
        {"fee of mixed content", Block(Subscriber("<SUM_PRICE_CHRG>1<b>0</b>.5</SUM_PRICE_CHRG>"))},
        {"fee before the number", Block(Subscriber("<MSISDN>79041111111</MSISDN>", fee))},
        {"two numbers", Block(Subscriber("<MSISDN>79042222222</MSISDN>" + fee))},
        {"total of no rows", Block(Subscriber(Total("")))},
        {"total nested deeper",
         Block(Subscriber(Total("<row><b><ALL_SUM_PRICE>5</ALL_SUM_PRICE></b></row>")))},
        {"total after an empty row",
         Block(Subscriber(Total("<row/><row><ALL_SUM_PRICE>7</ALL_SUM_PRICE></row>")))},
        {"total of mixed content",
         Block(Subscriber(Total("<row><ALL_SUM_PRICE>8<i>0</i></ALL_SUM_PRICE></row>")))},
        {"total after text",
         Block(Subscriber(Total("x<row><ALL_SUM_PRICE>5</ALL_SUM_PRICE></row>")))},
        {"text in a subscriber",
         Block("<row>stray<MSISDN>79041111111</MSISDN>more" + fee + "</row>")},
        {"descr by a reference", Block(Subscriber(Calls(call, "descr=\"Звонки,&#32;платежи\"")))},
        {"descr with a line feed reference",
         Block(Subscriber(Calls(call, "descr=\"Звонки,&#10;платежи\"")))},
        {"descr with a line feed", Block(Subscriber(Calls(call, "descr=\"Звонки,\nплатежи\"")))},
        {"descr with an entity",
         Block(Subscriber(Total("<row><ALL_SUM_PRICE>5</ALL_SUM_PRICE></row>",
                                "descr=\"Итог по абоненту &amp; &lt;всё&gt;\"")))},
        {"descr of another case", Block(Subscriber(Calls(call, "Descr=\"Звонки, платежи\"")))},
        {"descr in single quotes",
         Block(Subscriber(Calls(call, "a=\"1\" descr='Звонки, платежи'")))},
        {"descr twice",
         Block(Subscriber(Calls(call, "descr=\"Звонки, платежи\" descr=\"Итог по абоненту\"")))},
        {"block descr ended by a blank", Block(Subscriber(fee), "descr=\"Абоненты \"")},
        {"block descr by a reference", Block(Subscriber(fee), "descr=\"Абон&#1077;нты\"")},
        {"block of another name", "<list descr=\"Абоненты\">" + Subscriber(fee) + "</list>"},
        {"last of several blocks", Block(Subscriber(fee)) + "<query descr=\"Счет\"/>" +
                                       Block(Subscriber("<SUM_PRICE_CHRG>6</SUM_PRICE_CHRG>",
                                                        "<MSISDN>79042222222</MSISDN>") +
                                             Subscriber("")) +
                                       "<query descr=\"Счет\">text<row/></query>"},
        {"text in a block",
         Block("stray" + Subscriber(fee) + "more" +
               Subscriber("<SUM_PRICE_CHRG>6</SUM_PRICE_CHRG>", "<MSISDN>79042222222</MSISDN>") +
               blanks)},
        {"block below a block", Block(Block(Subscriber(fee)))},
        {"empty block", Block("") + Block(" \n ")},
        {"broken after the block", Block(Subscriber(fee)) + "<a></b>"},
        {"undefined entity", OneCall(With("DIALED", "<DIALED>&x;</DIALED>"))},
        // Past what the library builds into a tree: nesting, a text before the block and one in
        // it after a subscriber.
        {"nested too deep", OneCall(With("DIALED", "<DIALED>" + deep + "</DIALED>"))},
        {"text too long before the block", "<query descr=\"Счет\"><row><BILL_NO>" + tooLong +
                                               "</BILL_NO></row></query>" + OneCall(CallFields)},
        {"text too long in the block",
         Block(Subscriber(fee) + Subscriber("<SUM_PRICE_CHRG>" + tooLong + "</SUM_PRICE_CHRG>",
                                            "<MSISDN>79042222222</MSISDN>"))},
    };

    QFile file(QStringLiteral(TARVEXA_FIXTURES "/readers/tele2/near_miss_forms.expected"));
    // The variable counts as set whatever its value, "0" or nothing included.
    const bool write = qEnvironmentVariableIsSet("TARVEXA_WRITE_EXPECTED");
    // Opening for writing empties the file at once. A writing run that is broken off leaves just
    // the cases written so far.
    ASSERT_TRUE(file.open(write ? QIODevice::WriteOnly : QIODevice::ReadOnly));
    QHash<QString, QString> before;
    for (const QString &entry : QString::fromUtf8(write ? QByteArray() : file.readAll())
                                    .split(QStringLiteral("\n=====\n"), Qt::SkipEmptyParts)) {
        // The first line is the name and the rest is the result. A case that gives nothing is
        // written as its name and an empty line, which yields an empty result; an entry of a name
        // alone is read the same way.
        const qsizetype line = entry.indexOf(QLatin1Char('\n'));
        before.insert(line < 0 ? entry : entry.left(line),
                      line < 0 ? QString() : entry.mid(line + 1));
    }
    TestKit::FixtureDir dir;
    int n = 0;
    for (const auto &[name, xml] : cases) {
        QString expected = before.value(QString::fromUtf8(name));
        // Without this a case missing from the file would be compared with a null string and would
        // pass if the reader gave nothing for it.
        ASSERT_TRUE(write || before.contains(QString::fromUtf8(name))) << name;
        // The plain form has to come first: when writing, its result becomes the text the tree
        // form is compared with. So a writing run still fails if the two ways of reading disagree.
        for (const bool plain : {true, false}) {
            const QByteArray bill = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<querys>" + xml +
                                    QByteArray(plain ? "" : "<!--trees-->") + "</querys>\n";
            const QString path = dir.WriteBytes(QStringLiteral("bill%1.xml").arg(n++), bill);
            const QString text = LoadText(path);
            // One entry per case is written, from the plain reading; a second from the tree form
            // would repeat the name.
            if (write && plain) {
                expected = text;
                file.write(QByteArray(name) + '\n' + text.toUtf8() + "\n=====\n");
            }
            EXPECT_EQ(text.toStdString(), expected.toStdString())
                << name << (plain ? "" : " (trees)");
        }
    }
}

namespace {

// ---- One-phone pages read chunk by chunk against the expressions over the whole text

struct OnePhoneRun {
    // records and percents run in parallel, one entry per record. ReadByLoader fills the struct by
    // position, so the order of the members matters.
    QStringList records;
    QList<int> percents;
    QStringList boxes;
};

// What a page gives when the expressions run over its whole text, row after row.
OnePhoneRun ReadByExpressions(const QString &path) {
    OnePhoneRun run;
    // Any of the field routines can raise an error. The records gathered before it stay in run, as
    // the loader has already delivered its own by the time it fails.
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return run;
        const QString text = Korimo::Loaders::Utf16TextFromBytes(f.readAll());
        Platform::TRegExpr own(OnePhone::TLoader::OwnNumberExpression);
        // The own number is searched in the whole text, so it may also stand after the marker. A
        // page without one gives records with a null number and is no error.
        const QString number = own.Exec(text) ? own.Match(1) : QString();
        Platform::TRegExpr marker(OnePhone::TLoader::TableMarker);
        if (!marker.Exec(text)) {
            run.boxes << QStringLiteral("Список вызовов не найден!");
            return run;
        }
        Platform::TRegExpr row(OnePhone::TLoader::CallRowExpression);
        row.SetInputString(text);
        // Starting at the marker leaves out rows above it; ExecNext then goes on behind the
        // previous match. Both positions count from 1.
        for (bool found = row.ExecPos(marker.MatchPos(0)); found; found = row.ExecNext()) {
            Korimo::Types::TCallRec rec;
            rec.PhoneNum = number;
            // If several cells of a row are bad, the first routine to raise an error decides the
            // text of the box, so the order of these calls shows in the comparison: date, then
            // duration, then cost.
            rec.CallDateTime = OnePhone::TLoader::ParseCallDateTime(row.Match(1));
            rec.Abonent = row.Match(2);
            rec.AbonentPrep = rec.Abonent;
            rec.Direction = OnePhone::TLoader::ServiceToDirection(row.Match(3));
            rec.Service = row.Match(3);
            rec.ServicePrep = OnePhone::TLoader::ServiceToServicePrep(row.Match(3));
            rec.Duration = OnePhone::TLoader::ParseDuration(row.Match(4));
            rec.Cost = Korimo::Classes::Common::CommonMethods::MyStrToCurr(row.Match(5));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            run.records << TestKit::RecordText(rec);
            // The product is formed in 64 bits, since from position 21474837 on, a hundredfold no
            // longer fits an int. The size cannot be zero here, because the marker was found in
            // the text.
            run.percents << int(qint64(row.MatchPos(0)) * 100 / text.size()) + 1;
        }
    } catch (const std::exception &e) {
        // The boxes are compared literally, so this wording has to follow the loader's to the
        // letter. The path may stay in, as both readings open the same file.
        run.boxes << QStringLiteral("Ошибка во время загрузки файла \"") + path +
                         QStringLiteral("\"\r\n") + Rtl::ExceptionMessage(e);
    }
    return run;
}

OnePhoneRun ReadByLoader(const QString &path) {
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    OnePhone::TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    return {rx.RecordTexts(), rx.Percents(), dialogs.MessageTexts()};
}

// The cells stand in the order of the expression's groups 1 to 5: date, number, type, duration,
// cost. Nothing is escaped, so a case can put tags inside a cell.
QString OnePhoneRow(const QString &date, const QString &number, const QString &type,
                    const QString &duration, const QString &cost) {
    return QStringLiteral("<tr class=\"r\"><td>") + date + QStringLiteral("</td><td>") + number +
           QStringLiteral("</td><td>") + type + QStringLiteral("</td><td>") + duration +
           QStringLiteral("</td><td>") + cost + QStringLiteral("</td></tr>\r\n");
}

// All the fields follow from k, so a failing record can be traced back to its row: k = 61 gives
// 06.06.2014 13:01:00, number 79260000061, "ВХОДЯЩИЙ вызов", 61:01 and 3,50. A later from
// continues the series without repeating numbers.
QString OnePhoneRows(int count, int from = 0) {
    // Ё and ё lie outside the run of the other Cyrillic letters in Unicode, so they try the search
    // and the letter case where a plain range from А to я would miss them.
    static const char *const types[] = {"Исходящий вызов",           "ВХОДЯЩИЙ вызов", "Входящий",
                                        "Исходящий на п.адр. номер", "ЁЛКА входящий",  "ёж"};
    QString out;
    for (int k = from; k < from + count; ++k)
        out += OnePhoneRow(QStringLiteral("%1.06.2014 %2:%3:00")
                               .arg(k % 28 + 1, 2, 10, QLatin1Char('0'))
                               .arg(k % 24, 2, 10, QLatin1Char('0'))
                               .arg(k % 60, 2, 10, QLatin1Char('0')),
                           QStringLiteral("7926%1").arg(k, 7, 10, QLatin1Char('0')),
                           QString::fromUtf8(types[k % 6]),
                           QStringLiteral("%1:%2").arg(k % 90).arg(k % 60, 2, 10, QLatin1Char('0')),
                           k % 3 ? QStringLiteral("3,50") : QStringLiteral("1.20"));
    return out;
}

// Several cases below alter this head by replacing exact pieces of it: "Номер:", "+7", "  за",
// "Номер: <b>+79161234567" and the text from "Вызовы" on. If the wording changes here, those
// replacements quietly find nothing and the cases turn into the usual page.
const QString OnePhoneHead = QStringLiteral(
    "<html><body><p>Номер: <b>+79161234567</b></p>\r\n<h2>Вызовы  за период</h2><table>\r\n"
    "<tr><th>Дата</th><th>Номер</th><th>Тип</th><th>Длит.</th><th>Сумма</th></tr>\r\n");
const QString OnePhoneTail = QStringLiteral("</table></body></html>\r\n");

QByteArray Utf16Bytes(const QString &text) {
    // The bytes are in the machine's own order and without a mark in front; two per UTF-16 unit,
    // the terminating zero left out.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

// Pages whose rows the quick search takes, pages whose rows it leaves to the expression and
// pages whose words lie across the chunks the file is read in give what the expressions
// give over the whole text.
TEST(Tele2OnePhone, PagesReadAsTheExpressionsReadThem) {
    const QString row =
        OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QStringLiteral("79262223344"),
                    QStringLiteral("Исходящий"), QStringLiteral("1:00"), QStringLiteral("1.00"));
    const auto padded = [](qsizetype at, const QString &word) {
        // word starts at the text index at; rows follow.
        QString t = QStringLiteral("<html>");
        // at must not be less than the six characters of "<html>". For at = 262124 this adds
        // 262118 letters, and the word begins at index 262124.
        t += QString(at - t.size(), QLatin1Char('x'));
        return t + word;
    };
    struct Case {
        const char *name;
        // Bytes instead of text, because some cases are not whole UTF-16 texts: a lone mark,
        // nothing at all, an odd last byte.
        QByteArray bytes;
    };
    QList<Case> cases;
    const auto page = [&](const char *name, const QString &text) {
        cases.append({name, Utf16Bytes(text)});
    };
    page("usual", OnePhoneHead + OnePhoneRows(40) + OnePhoneTail);
    // The number, the type and the cost are empty, but the duration is filled, since ParseDuration
    // raises an error on an empty text.
    page("empty cells", OnePhoneHead +
                            OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QString(), QString(),
                                        QStringLiteral("0:00"), QString()) +
                            OnePhoneRows(2) + OnePhoneTail);
    page("empty date", OnePhoneHead + OnePhoneRows(2) +
                           OnePhoneRow(QString(), QStringLiteral("1"), QStringLiteral("a"),
                                       QStringLiteral("0:00"), QStringLiteral("1")) +
                           OnePhoneTail);
    // Here "</td>" is followed by something other than the next cell. A search that ends a cell at
    // the first closing tag would cut the number to 7926, so it has to agree with the expression
    // on where the cell really ends.
    page("cell closed inside",
         OnePhoneHead + OnePhoneRows(1) +
             OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QStringLiteral("7926</td> 1"),
                         QStringLiteral("Исх</td>\r\nвызов"), QStringLiteral("1:00"),
                         QStringLiteral("1.00")) +
             OnePhoneRows(1) + OnePhoneTail);
    // Good rows stand on both sides of the odd one, which shows whether both readings skip it,
    // join it with a neighbour or go on behind it in the same way.
    page("duration with a letter",
         OnePhoneHead + OnePhoneRows(1) +
             OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QStringLiteral("1"),
                         QStringLiteral("Исх"), QStringLiteral("1:0a"), QStringLiteral("1")) +
             OnePhoneRows(2, 1) + OnePhoneTail);
    page("cost with a letter",
         OnePhoneHead + OnePhoneRows(1) +
             OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QStringLiteral("1"),
                         QStringLiteral("Исх"), QStringLiteral("1:00"), QStringLiteral("1р")) +
             OnePhoneRows(2, 1) + OnePhoneTail);
    // The first cell has an attribute and two more cells follow the usual five, so several runs of
    // five neighbouring cells could be taken for the row.
    page("cell with attributes",
         OnePhoneHead + OnePhoneRows(1) +
             QStringLiteral("<tr><td class=\"d\">01.06.2014 10:15:00</td><td>1</td><td>Исх</td>"
                            "<td>1:00</td><td>1</td><td>2:00</td><td>2.00</td></tr>\r\n") +
             OnePhoneRows(1, 1) + OnePhoneTail);
    page("rows never closed",
         OnePhoneHead + QString(row).replace(QStringLiteral("</tr>"), QString()).repeated(30) +
             OnePhoneTail);
    page("last row unclosed", OnePhoneHead + OnePhoneRows(3) +
                                  QString(row).replace(QStringLiteral("</tr>"), QString()) +
                                  OnePhoneTail);
    // 300000 characters take the page past index 262144, the place around which later cases set
    // their words, so the search for a next row has to go on into further chunks.
    page("no rows after the table",
         OnePhoneHead + OnePhoneRows(2) + OnePhoneTail + QString(300000, QLatin1Char('y')));
    // As above, but a complete row does follow. Giving up after a long stretch without rows would
    // lose it.
    page("a row far after the table",
         OnePhoneHead + OnePhoneRows(2) + OnePhoneTail + QString(300000, QLatin1Char('y')) + row);
    page("rows before the marker", OnePhoneRows(3) + OnePhoneHead + OnePhoneRows(2) + OnePhoneTail);
    page("no marker", QString(OnePhoneHead).replace(QStringLiteral("  за"), QStringLiteral(" за")) +
                          OnePhoneRows(2));
    page("no own number",
         QString(OnePhoneHead).replace(QStringLiteral("+7"), QStringLiteral("+8")) +
             OnePhoneRows(2));
    // The first number has nine digits after "+7", one too few, and a complete one follows before
    // the head gives its own.
    page("number of nine digits first",
         QStringLiteral("Номер: +7916123456 x +79035554433") + OnePhoneHead + OnePhoneRows(2));
    page("number before its word",
         QStringLiteral("+79035554433 Номер:") +
             QString(OnePhoneHead).replace(QStringLiteral("Номер:"), QString()) + OnePhoneRows(2));
    page("short date",
         OnePhoneHead + OnePhoneRows(2) +
             OnePhoneRow(QStringLiteral("1.06.2014 10:15:00"), QStringLiteral("1"),
                         QStringLiteral("a"), QStringLiteral("0:00"), QStringLiteral("1")) +
             OnePhoneTail);
    // 71582788 * 60 + 16 is 4294967296, one past the range, and ParseDuration raises an error. The
    // two good rows in front make the comparison cover what was delivered before the error as well
    // as the box.
    page("overlong duration",
         OnePhoneHead + OnePhoneRows(2) +
             OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"), QStringLiteral("1"),
                         QStringLiteral("a"), QStringLiteral("71582788:16"), QStringLiteral("1")) +
             OnePhoneTail);
    // Rows whose cells run to about the length a quick search looks through, and beyond.
    for (const qsizetype n : {16200, 16300, 16310, 16320, 16330, 16340, 16350, 16360, 16370, 16380,
                              16390, 16400, 33000})
        cases.append(
            {"long cell", Utf16Bytes(OnePhoneHead + OnePhoneRows(1) +
                                     OnePhoneRow(QStringLiteral("01.06.2014 10:15:00"),
                                                 QString(n, QChar(0x0416)), QStringLiteral("Исх"),
                                                 QStringLiteral("1:00"), QStringLiteral("1")) +
                                     OnePhoneRows(2) + OnePhoneTail)});
    // The words and rows across the places a file is read in chunks.
    for (qsizetype at = (qsizetype(1) << 18) - 20; at <= (qsizetype(1) << 18) + 2; ++at) {
        // The word moves one character at a time from index 262124 to 262146, around 2^18 =
        // 262144. "Номер:" is as long as the "<html>" it replaces, so the number still begins at
        // index at. The head loses its own number so that the one across the boundary is the one
        // to find.
        cases.append({"own number across chunks",
                      Utf16Bytes(padded(at, QStringLiteral("+79161234567 "))
                                     .replace(0, 6, QStringLiteral("Номер:")) +
                                 QString(OnePhoneHead)
                                     .replace(QStringLiteral("Номер: <b>+79161234567"), QString()) +
                                 OnePhoneRows(2))});
        // "Номер: +79161234567 " is 20 characters long: at the first position it ends exactly at
        // 262144, and from there on it is cut at each place inside until it lies wholly behind.
        cases.append(
            {"own word across chunks",
             Utf16Bytes(padded(at, QStringLiteral("Номер: +79161234567 ")) +
                        QString(OnePhoneHead).replace(QStringLiteral("Номер:"), QString()) +
                        OnePhoneRows(2))});
        // The head is taken from "Вызовы" on, so these pages have no own number and their records
        // carry none.
        cases.append({"marker across chunks",
                      Utf16Bytes(padded(at, OnePhoneHead.mid(
                                                OnePhoneHead.indexOf(QStringLiteral("Вызовы")))) +
                                 OnePhoneRows(2))});
    }
    // 7000 rows come to roughly 820000 characters, so several chunk boundaries fall inside the
    // table, at places in a row that are not chosen.
    page("rows across chunks", OnePhoneHead + OnePhoneRows(7000) + OnePhoneTail);
    // Bytes around the text: a mark, a NUL and what follows it, an odd last byte, nothing.
    cases.append({"mark", QByteArray("\xFF\xFE", 2) + Utf16Bytes(OnePhoneHead + OnePhoneRows(3))});
    cases.append({"mark only", QByteArray("\xFF\xFE", 2)});
    cases.append({"empty", QByteArray()});
    cases.append({"NUL", Utf16Bytes(OnePhoneHead + OnePhoneRows(3)) + QByteArray(2, '\0') +
                             Utf16Bytes(OnePhoneRows(3, 3))});
    // 20 bytes are ten characters: the last row keeps just "</" of its closing tags before the
    // NUL, so whether it can still be completed depends on how the text behind the NUL is treated.
    cases.append({"NUL in a row", Utf16Bytes(OnePhoneHead + OnePhoneRows(3)).chopped(20) +
                                      QByteArray(2, '\0') + Utf16Bytes(OnePhoneRows(3, 3))});
    cases.append({"odd byte", Utf16Bytes(OnePhoneHead + OnePhoneRows(3)) + "<"});

    TestKit::FixtureDir dir;
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.WriteBytes(QStringLiteral("page%1.html").arg(n++), c.bytes);
        // The expected result is worked out anew from the same file, not stored, so a change to
        // the expressions themselves changes both sides and is not noticed here.
        const OnePhoneRun expected = ReadByExpressions(path);
        const OnePhoneRun got = ReadByLoader(path);
        // If both readings missed the number across the boundary they would still agree, so these
        // cases also demand that it was found: a record text begins with the number, without "+7".
        // The choice goes by the case's name, so a renamed case loses this check.
        if (QByteArray(c.name).startsWith("own")) {
            EXPECT_TRUE(!expected.records.isEmpty() &&
                        expected.records[0].startsWith(QStringLiteral("9161234567")))
                << c.name;
        }
        EXPECT_EQ(got.records, expected.records) << c.name;
        EXPECT_EQ(got.percents, expected.percents) << c.name;
        EXPECT_EQ(got.boxes, expected.boxes) << c.name;
    }
}
