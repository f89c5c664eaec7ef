/*
 * Checks the loading of MTS XML bills at two levels: single field texts go straight to the static
 * parsers of TSaxLoader, and whole documents go through LoadDetail. For a whole document a
 * RecordingReceiver is attached before the load and keeps the records and percentages delivered,
 * while a DialogRecorder, where one is used, lives through the load and keeps the message boxes.
 * Records, progress and errors are compared once LoadDetail has returned. The last two tests
 * generate their bills and compare records with each other, so they hold no expected record texts.
 */
#include "readers/mts/xml_sax.h"

#include "mts_testkit.h"
#include "platform/rtl/exception.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

using TSaxLoader = Korimo::Loaders::MTS::XML_SAX::TLoader;

namespace {

// TARVEXA_FIXTURES has to be a string literal, because it is joined with the directory at compile
// time; name is appended at run time.
QString XmlSaxFixture(const QString &name) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/mts/xml_sax/") + name;
}

// The text of a failure of one routine call, empty when it did not fail.
template <class F> QString Failure(F f) {
    try {
        f();
    } catch (const std::exception &e) {
        // An exception not derived from std::exception passes through and fails the calling test.
        // Comparing the result with a full message therefore also checks that f did fail.
        return Rtl::ExceptionMessage(e);
    }
    return QString();
}

TEST(MtsXmlFields, CallDateTimeFromDateAndTime) {
    struct Case {
        const char *d, *t, *expected;
    } cases[] = {
        {"01.08.2014", "9:05:07", "20140801090507"},
        {"01.08.2014", "23:59:59", "20140801235959"},
        {"01.08.2014 9:05:07", "", "20140801090507"},
        {"01.08.2014 09:05:07", "", "20140801090507"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSaxLoader::ParseCallDateTime(QString::fromUtf8(c.d), QString::fromUtf8(c.t)),
                  QString::fromUtf8(c.expected))
            << c.d << " " << c.t;

    // The message quotes both texts joined by a space, and an empty time leaves no space behind
    // the date. A missing time and a time without seconds share one identifier.
    EXPECT_EQ(Failure([] { TSaxLoader::ParseCallDateTime("01.08.2014", ""); }),
              QStringLiteral("{1DA4B2F2-28FF-49CB-9865-6E88AA0E168F}\r\n"
                             "01.08.2014 неверная дата и время"));
    EXPECT_EQ(Failure([] { TSaxLoader::ParseCallDateTime("01.08.2014", "9:05"); }),
              QStringLiteral("{1DA4B2F2-28FF-49CB-9865-6E88AA0E168F}\r\n"
                             "01.08.2014 9:05 неверная дата и время"));
    // Both parts have their full length here and a letter stands among the digits, which is
    // reported under a different identifier from that of an incomplete text.
    EXPECT_EQ(Failure([] { TSaxLoader::ParseCallDateTime("01.08.20x4", "09:05:07"); }),
              QStringLiteral("{A24F9301-38F7-44CB-ADC1-29470B541D99}\r\n"
                             "01.08.20x4 09:05:07 неверная дата и время"));
}

// Parts are weighted by sixty from the right: 1:02:03 is 3600 + 120 + 3 = 3723, and a lone 45 is
// seconds. With two parts, values beyond the clock are taken, so 125:30 gives 7530 and 0:61 gives
// 61. With three parts 23:59:59 passes, while 1:75:00 and 24:00:00 in the list below fail.
TEST(MtsXmlFields, DurationsInSeconds) {
    struct Case {
        const char *du;
        quint32 seconds;
    } cases[] = {
        {"2:05", 125}, {"0:61", 61}, {"125:30", 7530}, {"1:02:03", 3723}, {"45", 45},
        {" 45 ", 45},  {"2:5", 125}, {"0: 01", 1},     {"0:01", 1},       {"23:59:59", 86399},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSaxLoader::ParseDuration(QString::fromUtf8(c.du)), c.seconds) << c.du;

    // The empty text is refused by the parser itself, yet calls with du="" in the generated bills
    // below must still give a record and no box.
    for (const char *bad : {"", "x", "1:75:00", "1:2:3:4", "24:00:00", "-5", "1,5"})
        EXPECT_TRUE(Failure([&] {
                        TSaxLoader::ParseDuration(QString::fromUtf8(bad));
                    }).startsWith(QStringLiteral("{BFAECB06-7596-4F97-BC0C-461A28BD74F0}\r\n")))
            << bad;
    // The message quotes the text without its outer spaces.
    EXPECT_EQ(Failure([] { TSaxLoader::ParseDuration(" abc "); }),
              QStringLiteral("{BFAECB06-7596-4F97-BC0C-461A28BD74F0}\r\n"
                             "abc - неправильное значение \"Продолжительность звонка\""));
}

// A kilobyte is 1024 bytes and the fraction of a byte is dropped: 1,5 gives 1536, and 0,001 gives
// 1.024, so 1. A number without a unit counts as kilobytes, so 10 gives 10240.
TEST(MtsXmlFields, VolumesInBytes) {
    struct Case {
        const char *du;
        quint32 bytes;
    } cases[] = {
        {"1,5 кб", 1536}, {"1.5 KB", 1536}, {"2 Кб", 2048}, {"0,001kb", 1}, {"10", 10240},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSaxLoader::ParseTrafficVolume(QString::fromUtf8(c.du)), c.bytes) << c.du;
    // The comma has already become a point when the message is made, so 1,5 is quoted as 1.5.
    EXPECT_EQ(Failure([] { TSaxLoader::ParseTrafficVolume("1,5 мб"); }),
              QStringLiteral("{77CA3BE2-8283-4CD3-8D91-43A3B02529C7}\r\n"
                             "1.5 мб - неправильное значение \"Килобайт\""));
}

TEST(MtsXmlFields, ServicesAndZones) {
    // Letter case does not matter for this mapping, whereas ServiceToZone below gives MG for
    // "Телеф." and OTHER for "телеф." with the same zone texts.
    EXPECT_EQ(TSaxLoader::ServiceToServicePrep("Телеф."), "CALL");
    EXPECT_EQ(TSaxLoader::ServiceToServicePrep("ТЕЛЕФОНИЯ"), "CALL");
    EXPECT_EQ(TSaxLoader::ServiceToServicePrep("SMS исх."), "SMS");
    EXPECT_EQ(TSaxLoader::ServiceToServicePrep("GPRS"), "INTERNET");
    EXPECT_EQ(TSaxLoader::ServiceToServicePrep("MMS"), "OTHER");

    // With zp filled, the known phrases give LOCAL and another place gives ROUM, for a phone call
    // and an SMS alike. With zp empty, zv and the service decide: "Internet" is LOCAL, and another
    // place is MG for "Телеф.".
    struct Case {
        const char *zp, *zv, *s, *zone;
    } cases[] = {
        {"Переадресация", "", "Телеф.", "LOCAL"},
        {"ТЗ Область", "", "Телеф.", "LOCAL"},
        {"Любимый номер", "", "Телеф.", "LOCAL"},
        {"Тверь - Область", "", "Телеф.", "LOCAL"},
        {"Домашний макрорегион Центр", "", "Телеф.", "LOCAL"},
        {"Санкт-Петербург", "", "Телеф.", "ROUM"},
        {"Санкт-Петербург", "", "SMS", "ROUM"},
        {"", "Internet", "Телеф.", "LOCAL"},
        {"", "Москва", "Телеф.", "MG"},
        {"", "", "Телеф.", "LOCAL"},
        {"", "", "SMS", "OTHER"},
        {"", "Москва", "телеф.", "OTHER"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSaxLoader::ServiceToZone(QString::fromUtf8(c.zp), QString::fromUtf8(c.zv),
                                            QString::fromUtf8(c.s)),
                  QString::fromUtf8(c.zone))
            << c.zp << "|" << c.zv << "|" << c.s;
}

TEST(MtsXmlFields, AttributesAreFoundWithoutRegardToCase) {
    // The name ends at the first "=", so the value of n keeps its own "=" and reads a=b. An absent
    // attribute reads as an empty text, not as an error.
    const QStringList attrs{"d=01.08.2014", "DU=2:05", "n=a=b", "nn=x"};
    EXPECT_EQ(TSaxLoader::AttributeValue(attrs, "du"), "2:05");
    EXPECT_EQ(TSaxLoader::AttributeValue(attrs, "n"), "a=b");
    EXPECT_EQ(TSaxLoader::AttributeValue(attrs, "zp"), "");
}

TEST(MtsXmlReader, AStopEndsTheParseQuietly) {
    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    // Three is a real cut: the same bill gives 23 records when read to its end, as the client
    // table test below checks. The stop has to be set before LoadDetail runs.
    rx.StopAfter(3);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(XmlSaxFixture("bill_utf8.xml"));
    EXPECT_EQ(rx.Records().size(), 3);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST(MtsXmlReader, ReportsProgressAtEveryEventFromTheStreamPosition) {
    // Large enough for the parser to read it in several pieces.
    QByteArray xml = "<Report><ds n=\"79161234567\">\n";
    // A call line takes 69 bytes, so the bill is about 345,000 bytes long.
    const int calls = 5000;
    for (int i = 0; i < calls; ++i)
        xml += "<i d=\"01.08.2014\" t=\"10:00:00\" n=\"79163334455\" s=\"SMS\" c=\"1\" "
               "du=\"\"/>\n";
    xml += "</ds></Report>\n";
    TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("big.xml"), xml);

    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(path);
    EXPECT_EQ(rx.Records().size(), calls);
    // Each call: its start, its end and the line break after it.
    EXPECT_GE(rx.ProgressOnlyCount(), 3 * calls);
    // Deliveries that carry a record are left out, so the order is checked among the plain
    // progress reports.
    QList<int> progress;
    for (const auto &d : rx.Deliveries())
        if (!d.record)
            progress.append(d.percent);
    // If the whole file were read before the first event, the stream position would already be at
    // the end and the first report would be near 100.
    EXPECT_LT(progress.first(), 50);
    EXPECT_EQ(progress.last(), 100);
    // ASSERT ends the test at the first step back instead of reporting thousands of them.
    for (int i = 1; i < progress.size(); ++i)
        ASSERT_LE(progress[i - 1], progress[i]) << i;
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

// One loader reads both files on purpose: the error kept from the bad duration must not appear in
// the box for the broken document that follows.
TEST(MtsXmlReader, APlainXmlErrorAfterAFailedFileShowsTheStandardBox) {
    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(XmlSaxFixture("bad_duration.xml"));
    loader.LoadDetail(XmlSaxFixture("truncated.xml"));
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    for (const auto &box : dialogs.Boxes()) {
        EXPECT_EQ(box.caption, QStringLiteral("Ошибка парсинга"));
        EXPECT_EQ(box.icon, Platform::MsgIcon::Error);
    }
    EXPECT_TRUE(dialogs.Boxes()[0].text.startsWith(QStringLiteral("Ошибка загрузки детализации")));
    EXPECT_TRUE(
        dialogs.Boxes()[1].text.startsWith(QStringLiteral("Ошибка обработки XML документа")));
    EXPECT_FALSE(dialogs.Boxes()[1].text.contains(QStringLiteral("Продолжительность")));
}

// Unlike faults in the content, which end in a message box, a failure to open the file reaches the
// caller as an exception.
TEST(MtsXmlReader, AFileThatCannotBeOpenedLeavesLoadDetail) {
    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    EXPECT_THROW(loader.LoadDetail(XmlSaxFixture("no_such_file.xml")), std::exception);
}

class MtsXmlClientTables : public MtsTest::DetailTest {};
TARVEXA_BACKENDS(MtsXmlClientTables);

TEST_P(MtsXmlClientTables, Clients151And152StoreTheBillNumberAndDate) {
    for (const int client : {151, 152}) {
        // The settings object is a named local so that it lasts through the load; a temporary
        // would be gone before the loader is even created.
        const MtsTest::ClientSettings settings(client);
        TSaxLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        // The loader gets a plain pointer, and the fixture's Tables keeps the ownership.
        loader.SetClientTables(Tables.get());
        TestKit::DialogRecorder dialogs;
        loader.LoadDetail(XmlSaxFixture("bill_utf8.xml"));
        EXPECT_TRUE(dialogs.Boxes().isEmpty());
        EXPECT_EQ(rx.Records().size(), 23);
    }
    // Two loads into one detail: the rows twice, in load order.
    EXPECT_EQ(Rows("select id, FieldName, FieldValue from Customer_151_152 order by id"),
              (QStringList{"1|Номер счета|123456789", "2|Дата счета|31.07.2014",
                           "3|Номер счета|123456789", "4|Дата счета|31.07.2014"}));
}

// Two conditions have to hold before anything is stored, and each block breaks one: client 100
// reads a bill that has the element, then client 151 reads one without it.
TEST_P(MtsXmlClientTables, OtherClientsAndBillsWithoutTheElementStoreNothing) {
    {
        const MtsTest::ClientSettings settings(100);
        TSaxLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.SetClientTables(Tables.get());
        loader.LoadDetail(XmlSaxFixture("bill_utf8.xml"));
    }
    {
        const MtsTest::ClientSettings settings(151);
        TSaxLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.SetClientTables(Tables.get());
        loader.LoadDetail(XmlSaxFixture("chain_full_depth.xml"));
        // The record shows that the bill was read, so the missing table cannot come from a load
        // that did nothing.
        EXPECT_EQ(rx.Records().size(), 1);
    }
    // The table itself must be absent, not merely empty, so it may not be created in advance.
    EXPECT_FALSE(HasTable("Customer_151_152"));
}

} // namespace

// Values held as written and the same values with references in them are read alike, also
// when one call repeats the texts of the one before.
TEST(MtsXmlReader, ValuesWithReferencesReadAsPlainOnes) {
    const QList<QStringList> rows = {
        // d, t, zp, zv, s, c, du
        {"01.08.2014", "10:20:30", "", "", "Телеф.", "12,34", "2:05"},
        {"01.08.2014", "9:05:07", "Роуминг", "Москва", "Телеф.", "1", " 2:05 "},
        {"01.08.2014 10:20:30", "", "ТЗ Область", "Internet", "Телеф.", "0.5", "65"},
        {"31.12.2014", "23:59:59", "Переадресация", "Москва", "SMS", "12,3456", "0:01"},
        {"31.12.2014", "23:59:59", "", "", "GPRS", "12,34567", "0: 01"},
        {"31.12.2014", "23:59:59", "", "", "GPRS", "1 234,5", "123kb"},
        {"31.12.2014", "23:59:59", "", "", "Телеф.", "-1,5", "12 KB"},
        {"31.12.2014", "23:59:59", "", "", "Телеф.", "1234567890123", "1,5 кб"},
        {"31.12.2014", "23:59:59", "", "", "Телеф.", "1e2", "1234567:00"},
        {"31.12.2014", "23:59:59", "", "", "Телеф.", "0", "1:2:3"},
        {"31.12.2014", "23:59:59", "", "Москва", "Телеф.", "7.", ""},
    };
    // The value after a reference to an empty entity.
    const auto referenced = [](const QString &v) { return QStringLiteral("&z;") + v; };
    // The order has to be that of the columns in rows, since k indexes both.
    const char *const names[] = {"d", "t", "zp", "zv", "s", "c", "du"};
    // The entity z expands to nothing, so "&z;2:05" has the value 2:05 but contains a reference
    // that the parser has to resolve.
    QString xml =
        QStringLiteral("<!DOCTYPE Report [<!ENTITY z \"\">]><Report><ds n=\"79161234567\">\n");
    // Copies 0 and 1 are identical, which makes the second a repeat of the call before it; copy 2
    // has the references. Row i therefore fills records 3i to 3i + 2.
    for (const QStringList &row : rows)
        for (int copy = 0; copy < 3; ++copy) {
            xml += QStringLiteral("<i n=\"79163334455\"");
            for (int k = 0; k < row.size(); ++k)
                xml += QStringLiteral(" %1=\"%2\"")
                           .arg(QLatin1String(names[k]), copy < 2 ? row[k] : referenced(row[k]));
            xml += QStringLiteral("/>\n");
        }
    xml += QStringLiteral("</ds></Report>\n");
    TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("forms.xml"), xml.toUtf8());

    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(path);
    for (const auto &box : dialogs.Boxes())
        ADD_FAILURE() << box.text.toStdString();
    const QStringList records = rx.RecordTexts();
    // The indexing below relies on this count: 11 rows give 33 records.
    ASSERT_EQ(records.size(), 3 * rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(records[3 * i], records[3 * i + 1]) << rows[i].join(' ').toStdString();
        EXPECT_EQ(records[3 * i], records[3 * i + 2]) << rows[i].join(' ').toStdString();
    }
}

// A call read among others gives what it gives read alone, whatever order and letter case its
// attributes come in, however many texts the calls before it repeated or changed, and also in
// a second bill read by the same reader.
TEST(MtsXmlReader, EachCallReadsAsItWouldAlone) {
    const QStringList zones{"",     "Москва", "Internet", "Переадресация", "ТЗ Область", "Тверь",
                            "Тула", "Орёл",   "Курск",    "Омск",          "Томск"};
    const QStringList services{"Телеф.", "SMS исходящее", "GPRS-Internet", "Прочее"};
    // These texts go into the XML as they are, so "<" has to be written as a reference; the reader
    // sees <--79162223344.
    const QStringList numbers{"79163334455", "&lt;--79162223344", "&lt;--", "", "internet"};
    const QStringList durations{"2:05", "1,5 кб", "0:01", "45", "12 KB", " 2:05 "};
    const QStringList lower{"d", "t", "n", "zp", "zv", "s", "c", "du"};
    // This is the exact reverse of lower, so reversing values as well keeps each value with its
    // name.
    const QStringList upper{"DU", "C", "S", "ZV", "ZP", "N", "T", "D"};
    const auto call = [&](int k, bool flipped) {
        // The lists have different lengths, so neighbouring calls share some texts and differ in
        // others. Call 12, for example, has 23:59:59, the number "&lt;--", zp "Москва", zv
        // "Переадресация", "Телеф.", cost 12 and duration 2:05.
        QStringList values{"01.08.2014",
                           k % 2 ? "9:05:07" : "23:59:59",
                           numbers[k % numbers.size()],
                           zones[k % zones.size()],
                           zones[k * 3 % zones.size()],
                           services[k % services.size()],
                           k % 3 ? "1,5" : "12",
                           durations[k % durations.size()]};
        QStringList names = lower;
        // The other order is the reverse one, in capitals.
        if ((k / 3 + flipped) % 2) {
            std::reverse(values.begin(), values.end());
            names = upper;
        }
        QString xml = QStringLiteral("<i");
        // Calls 6, 13, 20 and so on have no n, calls 4, 9, 14 and so on have no zp, and call 34
        // has neither. A value left over from the call before would show up there.
        for (qsizetype a = 0; a < names.size(); ++a)
            if (!((names[a] == "n" || names[a] == "N") && k % 7 == 6) &&
                !((names[a] == "zp" || names[a] == "ZP") && k % 5 == 4))
                xml += QStringLiteral(" %1=\"%2\"").arg(names[a], values[a]);
        return xml + QStringLiteral("/>\n");
    };
    const auto bill = [](const QString &calls) {
        return (QStringLiteral("<Report><ds n=\"79161234567\">\n") + calls +
                QStringLiteral("</ds></Report>\n"))
            .toUtf8();
    };
    const int calls = 66;
    TestKit::FixtureDir dir;
    QString first, second;
    QStringList alone;
    for (int k = 0; k < calls; ++k) {
        first += call(k, false);
        second += call(k, true);
        // A new loader for each call has no earlier texts to reuse, so its record serves as the
        // reference.
        TSaxLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(dir.WriteBytes(QStringLiteral("alone.xml"), bill(call(k, false))));
        ASSERT_EQ(rx.RecordTexts().size(), 1) << k;
        alone << rx.RecordTexts();
    }
    const QString firstPath = dir.WriteBytes(QStringLiteral("first.xml"), bill(first));
    const QString secondPath = dir.WriteBytes(QStringLiteral("second.xml"), bill(second));

    // One loader reads both bills, so whatever it keeps from the first is still there when the
    // second begins.
    TSaxLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(firstPath);
    loader.LoadDetail(secondPath);
    for (const auto &box : dialogs.Boxes())
        ADD_FAILURE() << box.text.toStdString();
    const QStringList records = rx.RecordTexts();
    ASSERT_EQ(records.size(), 2 * calls);
    // The second bill has the opposite attribute order for each k, yet is held to the same
    // reference, at an offset of 66 records.
    for (int k = 0; k < calls; ++k) {
        EXPECT_EQ(records[k], alone[k]) << k;
        EXPECT_EQ(records[calls + k], alone[k]) << k;
    }
}
