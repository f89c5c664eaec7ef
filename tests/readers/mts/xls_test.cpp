/*
 * Checks the reader of Excel XML workbooks from single fields up to whole files. The static
 * parsers of TLoader are tried first on tables of texts. Full loads then attach a
 * RecordingReceiver to a loader, call LoadDetail and compare the delivered records and the boxes
 * shown. Client table tests also set the client number and hand the loader its tables before
 * loading, and a last test compares rows read together with the same rows read alone.
 */
#include "readers/mts/xls.h"

#include "mts_testkit.h"
#include "platform/rtl/exception.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

using Korimo::Loaders::MTS::XLS::TLoader;

namespace {

// The fixture root must be a macro holding a string literal, because it is joined to the path at
// compile time.
QString XlsFixture(const QString &name) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/mts/xls/") + name;
}

// Two parts are minutes and seconds, three start with hours: 1:02:03 is 3600 + 120 + 3 = 3723.
// Seconds may pass 59, so 0:61 gives 61. One unreadable part voids the whole value: 1:x gives 0,
// not 60.
TEST(MtsXlsFields, DurationsReadAsMinutesAndSecondsOrHours) {
    struct Case {
        const char *w;
        quint32 seconds;
    } cases[] = {
        {"2:05", 125},
        {"0:45", 45},
        {"0: 01", 1},
        {"1", 61},
        {"0:61", 61},
        // Over an hour: hours, minutes and seconds.
        {"1:02:03", 3723},
        {"10:00:00", 36000},
        // Whatever does not read gives 0.
        {"", 0},
        {"x", 0},
        {"1:x", 0},
        {"1:02:x", 0},
        {"1,5", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLoader::ParseDuration(QString::fromUtf8(c.w)), c.seconds) << c.w;
}

// Units count in steps of 1024, in Russian or Latin letters of either case, so 1,5 Мб is 1.5 *
// 1024 * 1024 = 1572864. A number without a unit is already in bytes, spaces inside a number are
// dropped, and a text shaped like a duration gives 0.
TEST(MtsXlsFields, VolumesInBytes) {
    struct Case {
        const char *w;
        quint32 bytes;
    } cases[] = {
        {"1,5 Мб", 1572864}, {"1.5 mb", 1572864}, {"512 Кб", 524288},    {"512kb", 524288},
        {"2048", 2048},      {"0:15", 0},         {"1 024 кб", 1048576},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLoader::ParseTrafficVolume(QString::fromUtf8(c.w)), c.bytes) << c.w;
    // Unlike a duration, a volume that does not read throws, the empty text included, and the
    // message quotes the text as it came.
    for (const char *bad : {"", "много", "x Кб"}) {
        try {
            TLoader::ParseTrafficVolume(QString::fromUtf8(bad));
            ADD_FAILURE() << bad << " did not fail";
        } catch (const std::exception &e) {
            EXPECT_EQ(Rtl::ExceptionMessage(e),
                      QStringLiteral("{0CA31F6D-C46D-4B57-A807-E38E11AB69CE}\r\n") +
                          QString::fromUtf8(bad) +
                          QStringLiteral(" - неправильное значение \"Килобайт\""));
        }
    }
}

// The result is year, month, day and then the time, all digits. An hour of one digit is accepted
// and padded, so 9:05:07 becomes 090507, while a day of one digit fails.
TEST(MtsXlsFields, CallDateTimeNeedsTenAndEightCharacters) {
    EXPECT_EQ(TLoader::ParseCallDateTime("01.08.2014", "9:05:07"), "20140801090507");
    EXPECT_EQ(TLoader::ParseCallDateTime("01.08.2014", "23:59:59"), "20140801235959");
    // std::pair deduces const char * for literals of different lengths, which gives the list one
    // element type.
    for (const auto &[d, t] : {std::pair{"1.08.2014", "09:05:07"}, std::pair{"01.08.2014", "9:5"},
                               std::pair{"01.08.2014", ""}, std::pair{"aa.08.2014", "09:05:07"}}) {
        try {
            TLoader::ParseCallDateTime(QString::fromUtf8(d), QString::fromUtf8(t));
            ADD_FAILURE() << d << " " << t << " did not fail";
        } catch (const std::exception &e) {
            EXPECT_EQ(Rtl::ExceptionMessage(e),
                      QStringLiteral("{F2FD1E65-8DDC-48AF-B5A4-C555B16D5EB6}\r\n%1 %2 неверная "
                                     "дата и время")
                          .arg(QString::fromUtf8(d), QString::fromUtf8(t)));
        }
    }
}

// Any of the three texts can decide the code: the address mms.mts.ru gives SMS without a service
// name, and the unit in 512 КБ makes Данные INTERNET, while Прочее with a bare 1 stays OTHER.
TEST(MtsXlsFields, ServicesAndZones) {
    struct Prep {
        const char *s, *a, *w, *code;
    } preps[] = {
        {"Телеф.", "", "", "CALL"},           {"SMS", "", "", "SMS"},
        {"", "mms.mts.ru", "", "SMS"},        {"gprs", "", "0:01", "INTERNET"},
        {"", "wap.mts.ru", "", "INTERNET"},   {"", "Internet", "", "INTERNET"},
        {"Данные", "", "512 КБ", "INTERNET"}, {"Прочее", "", "1", "OTHER"},
    };
    for (const Prep &p : preps)
        EXPECT_EQ(TLoader::ServiceToServicePrep(QString::fromUtf8(p.s), QString::fromUtf8(p.a),
                                                QString::fromUtf8(p.w)),
                  QString::fromUtf8(p.code))
            << p.s << "|" << p.a << "|" << p.w;

    struct Zone {
        const char *zp, *zv, *s, *zone;
    } zones[] = {
        {"Санкт-Петербург", "", "Телеф.", "ROUM"},
        // Roaming only for telephony here, and the home macro-region counts as roaming.
        {"Санкт-Петербург", "", "SMS", "OTHER"},
        {"Домашний макрорегион", "", "Телеф.", "ROUM"},
        {"Переадресация", "", "Телеф.", "LOCAL"},
        {"Тверь - Область", "Москва", "Телеф.", "MG"},
        {"", "Internet", "Телеф.", "LOCAL"},
        {"", "", "gprs", "OTHER"},
    };
    for (const Zone &z : zones)
        EXPECT_EQ(TLoader::ServiceToZone(QString::fromUtf8(z.zp), QString::fromUtf8(z.zv),
                                         QString::fromUtf8(z.s)),
                  QString::fromUtf8(z.zone))
            << z.zp << "|" << z.zv << "|" << z.s;
}

// The stop takes effect between blocks, not between records: all five records of the first number
// arrive although one was asked for. The second number gets its discount without its own block
// having been delivered.
TEST(MtsXlsReader, AStopDuringTheSummaryStillAppliesItsDiscounts) {
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    rx.StopAfter(1);
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(XlsFixture("workbook_utf8.xls"));
    // The block that was being delivered, then the two discount records; no calls.
    EXPECT_EQ(rx.RecordTexts(), (QStringList{
                                    "9161234567||||0||||TOTAL_PLATA|||||100",
                                    "9161234567||||0||||NDS_PLATA|||||18",
                                    "9161234567||||0||||ABON_PLATA|||||60",
                                    "9161234567||||0||||OTHER_PLATA|||||10",
                                    "9161234567||||0||||CALLS_PLATA|||||30",
                                    "9161234567||||0|||OTHER_PLATA||||||-100",
                                    "9165556677||||0|||OTHER_PLATA||||||-100",
                                }));
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

// LoadDetail reports the failure in a box and does not throw. The six records already handed to
// the receiver are not taken back.
TEST(MtsXlsReader, AFailedFileShowsTheBoxWithTheFileNameAndKeepsWhatCameBefore) {
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    const QString file = XlsFixture("bad_time.xls");
    loader.LoadDetail(file);
    EXPECT_EQ(rx.Records().size(), 6);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].icon, Platform::MsgIcon::Error);
    EXPECT_TRUE(dialogs.Boxes()[0].text.startsWith(
        QStringLiteral("Ошибка во время загрузки файла \"%1\": \r\n").arg(file)));
}

class MtsXlsClientTables : public MtsTest::DetailTest {};
TARVEXA_BACKENDS(MtsXlsClientTables);

TEST_P(MtsXlsClientTables, Clients151And152ReadTheBillSheet) {
    for (const int client : {151, 152}) {
        // Must be in force before the load, and its destructor applies the defaults again before
        // the next client's turn.
        const MtsTest::ClientSettings settings(client);
        TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.SetClientTables(Tables.get());
        TestKit::DialogRecorder dialogs;
        loader.LoadDetail(XlsFixture("workbook_utf8.xls"));
        EXPECT_TRUE(dialogs.Boxes().isEmpty());
    }
    // Both clients write to one table and the second load adds to it: ids 1 and 2 come from client
    // 151, 3 and 4 from client 152.
    EXPECT_EQ(Rows("select id, FieldName, FieldValue from Customer_151_152 order by id"),
              (QStringList{"1|Номер счета|12345", "2|Дата счета|31.07.2014", "3|Номер счета|12345",
                           "4|Дата счета|31.07.2014"}));
}

TEST_P(MtsXlsClientTables, OtherClientsDoNotReadTheBillSheet) {
    const MtsTest::ClientSettings settings(100);
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.SetClientTables(Tables.get());
    loader.LoadDetail(XlsFixture("workbook_utf8.xls"));
    // The same count as in the failing table test below, so the bill sheet does not affect the
    // delivered records.
    EXPECT_EQ(rx.Records().size(), 25);
    EXPECT_FALSE(HasTable("Customer_151_152"));
}

TEST_P(MtsXlsClientTables, AFailingClientTableOnlyLeavesTheRowsOut) {
    // A view of the table's name cannot take rows: the bill sheet's errors are ignored.
    Detail->Execute("create table t (x int)");
    // The view offers only x, while the bill rows need FieldName and FieldValue. The table t
    // exists just to give it something to select from.
    Detail->Execute("create view Customer_151_152 as select x from t");
    const MtsTest::ClientSettings settings(151);
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.SetClientTables(Tables.get());
    TestKit::DialogRecorder dialogs;
    loader.LoadDetail(XlsFixture("workbook_utf8.xls"));
    EXPECT_EQ(rx.Records().size(), 25);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

} // namespace

// A call row read among others gives what it gives read alone, however many texts the rows
// before it repeated or changed.
TEST(MtsXlsReader, EachCallRowReadsAsItWouldAlone) {
    // The list lengths 11, 5, 6 and 9 differ so that the combinations keep shifting. Over 99 rows,
    // each of the 9 durations meets each of the 11 texts in the second zone cell once.
    const QStringList zones{"",     "Москва", "Internet", "Переадресация", "ТЗ Область", "Тверь",
                            "Тула", "Орёл",   "Курск",    "Омск",          "Томск"};
    const QStringList services{"Телеф.", "SMS", "gprs", "Передача данных", "MMS"};
    // The cells take their text unescaped, so the arrow has to be written as an entity here.
    const QStringList numbers{"79163334455", "&lt;--79162223344", "&lt;--", "", "wap.mts.ru",
                              "Номер"};
    const QStringList durations{"2:05", "1:02:03", "0:01",    " 0 : 45 ", "512 Кб",
                                "2 KB", "7",       "1:2:3:4", "1:x"};
    const auto cell = [](const QString &v) {
        return QStringLiteral("<Cell><Data ss:Type=\"String\">%1</Data></Cell>").arg(v);
    };
    // Builds row k from remainders. For k = 4 that is 05.08.2014, 23:59:59, wap.mts.ru, an empty
    // zone cell, Москва (4 * 3 % 11 = 1), MMS, 512 Кб and 1,5. The day stays within 1 to 9, so the
    // leading zero always makes two digits.
    const auto callRow = [&](int k) {
        QString row = QStringLiteral("<Row>") + cell(QStringLiteral("0%1.08.2014").arg(1 + k % 9)) +
                      cell(k % 2 ? "9:05:07" : "23:59:59") + cell("x") +
                      cell(numbers[k % numbers.size()]);
        // Zone: a cell without children now and then.
        row += k % 5 == 4 ? QStringLiteral("<Cell/>") : cell(zones[k % zones.size()]);
        row += cell(zones[k * 3 % zones.size()]) + cell(services[k % services.size()]) + cell("y") +
               cell(durations[k % durations.size()]) + cell(k % 3 ? "1,5" : "12");
        return row + QStringLiteral("</Row>\n");
    };
    const auto workbook = [&](const QString &rows) {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                               "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
                               "<Worksheet ss:Name=\"Детализация\"><Table>\n<Row>") +
                cell("Абонентский номер") + cell("79161234567") + QStringLiteral("</Row>\n") +
                rows + QStringLiteral("</Table></Worksheet>\n</Workbook>\n"))
            .toUtf8();
    };
    const int rows = 99;
    TestKit::FixtureDir dir;
    QString all;
    QStringList alone;
    for (int k = 0; k < rows; ++k) {
        all += callRow(k);
        // A new loader for each row, so nothing can carry over from the row before. Each must give
        // exactly one record, even with a duration like 1:x, or the lists could not be compared by
        // position.
        TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        TestKit::DialogRecorder dialogs;
        loader.LoadDetail(dir.WriteBytes(QStringLiteral("alone.xls"), workbook(callRow(k))));
        ASSERT_EQ(rx.RecordTexts().size(), 1) << k;
        ASSERT_TRUE(dialogs.Boxes().isEmpty()) << k;
        alone << rx.RecordTexts();
    }
    TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    TestKit::DialogRecorder dialogs;
    // The same loader reads the file twice, so anything kept from the first load would show in the
    // second. The receiver collects both, hence the expected list is doubled.
    loader.LoadDetail(dir.WriteBytes(QStringLiteral("all.xls"), workbook(all)));
    loader.LoadDetail(dir.WriteBytes(QStringLiteral("all.xls"), workbook(all)));
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    EXPECT_EQ(rx.RecordTexts(), alone + alone);
}
