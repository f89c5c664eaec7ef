/*
 * Runs the BeeLine readers and their shared row rules over literal lines, files written on the
 * spot and stored fixtures, and compares the outcome field by field. In the loader tests a
 * RecordingReceiver is attached to a loader, LoadDetail reads the file and hands its records and
 * percentages to that receiver, and a DialogRecorder catches message boxes. Attaching has to come
 * before loading, since a loader without a processing flag raises. Failures show up in two ways,
 * as a recorded box or as a TxException whose GUIDs tell the places it passed. The loads also
 * change the process-wide Rtl::FormatSettings, which outlives each test.
 */
#include "core/commonconst.h"
#include "core/txexception.h"
#include "import/loaderscollection.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"
#include "readers/beeline/csv_abonplata.h"
#include "readers/beeline/csv_main.h"
#include "readers/beeline/csv_var_1.h"
#include "readers/beeline/csv_var_2.h"
#include "readers/beeline/landline_txt.h"
#include "readers/beeline/rowrules.h"
#include "readers/loaderregistry.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <memory>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Loaders::ILoader;
using Korimo::Loaders::ILoaderPtr;
using Korimo::Loaders::TLoadersCollection;
namespace RowRules = Korimo::Loaders::BeeLine::RowRules;
namespace BeeLine = Korimo::Loaders::BeeLine;
namespace CC = Korimo::CommonConst;

namespace {

// This string is the directory of the stored fixtures. It is a different thing from the type
// TestKit::FixtureDir, which the tests use to write files of their own. The macro must expand to a
// string literal, as it is joined to the next one.
const QString FixtureDir = QStringLiteral(TARVEXA_FIXTURES "/readers/beeline/");

// The GUIDs of a TxException raised by f; empty when it raises none.
QStringList RaisedGuids(const std::function<void()> &f) {
    // Other exception types pass through and fail the calling test, so an empty list cannot hide
    // them.
    try {
        f();
    } catch (const TxException &e) {
        return e.GUIDs();
    }
    return {};
}

QString Fields(int n, const QString &first = QStringLiteral("f")) {
    QStringList f;
    for (int i = 0; i < n; ++i)
        f << first + QString::number(i);
    return f.join(QLatin1Char(';'));
}

// The records the CSV reader gives of a file of these lines; it shows no box.
QStringList CsvRecordsShowingNoBox(const QString &Name, const QStringList &Lines) {
    TestKit::FixtureDir dir;
    BeeLine::CSV::Main::TLoader loader;
    TestKit::RecordingReceiver rx;
    // Has to exist before the load, so that a box raised during it is recorded here.
    TestKit::DialogRecorder dialogs;
    rx.Attach(loader);
    // No line break follows the last line, so the last element of Lines is also the last line of
    // the file.
    loader.LoadDetail(dir.WriteText(Name, Lines.join('\n')));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    return rx.RecordTexts();
}

} // namespace

TEST(BeeLineRowRules, FieldSplitting) {
    // A semicolon ends a field instead of opening the next one: "a;b;" has two fields, "a;b;;" has
    // three with the last one empty, and ";" has a single empty field. Quotes give no protection,
    // so a semicolon between them still splits and each half keeps its quote.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("a;b;"), {"a", "b"}},
        {QStringLiteral("a;;b"), {"a", "", "b"}},
        {QStringLiteral("a;b;;"), {"a", "b", ""}},
        {QStringLiteral(";"), {""}},
        {QString(), {}},
        {QStringLiteral("\"a;b\";c"), {"\"a", "b\"", "c"}},
    };
    for (const auto &[line, fields] : cases)
        EXPECT_EQ(RowRules::SplitFields(line), fields) << line.toStdString();
    // A text too short to hold two quotes gives an empty string; it is not handed back unchanged.
    EXPECT_EQ(RowRules::Unquote(QStringLiteral("\"9161234567\"")), QStringLiteral("9161234567"));
    EXPECT_EQ(RowRules::Unquote(QStringLiteral("x")), QString());
    EXPECT_EQ(RowRules::Unquote(QString()), QString());
}

// The views cut the fields the field list gives, also where a ";" stands at either side of an
// eight-character step and when fewer views are asked for than the line holds.
TEST(BeeLineRowRules, FieldViewsAreTheFieldList) {
    // The digit lines move the separator across the step: in "1234567;" it is the last of the
    // first eight characters, in "12345678;" the first of the next eight. Cyrillic letters check
    // that whole UTF-16 units are compared.
    const QStringList lines = {
        QString(),
        QStringLiteral(""),
        QStringLiteral(";"),
        QStringLiteral(";;"),
        QStringLiteral("a"),
        QStringLiteral("a;b;"),
        QStringLiteral("a;;b"),
        QStringLiteral("1234567;"),
        QStringLiteral("12345678;"),
        QStringLiteral("1234567;9"),
        QStringLiteral("12345678;abcdefg;"),
        QStringLiteral(";;;;;;;;;;;;;;;;;"),
        QStringLiteral(";;;;;;;;;;;;;;;;x"),
        QStringLiteral("Ёлка;ёж;Звонок по России;;9161234567;02.07.2014;9:05:07;0,50"),
        QStringLiteral("Колонка0;Колонка1;Колонка2;Колонка3;Колонка4;Колонка5;Колонка6;"),
        QStringLiteral("\"a;b\";c;\"\";\""),
        QStringLiteral("x;y;z") + QString(40, u'ё') + QStringLiteral(";end"),
    };
    for (const QString &line : lines) {
        const QStringList fields = RowRules::SplitFields(line);
        for (qsizetype most : {qsizetype(0), qsizetype(1), qsizetype(fields.size()) - 1,
                               qsizetype(fields.size()), qsizetype(fields.size()) + 3}) {
            // The empty line has no fields, so fields.size() - 1 is -1 there and would be no valid
            // count.
            if (most < 0)
                continue;
            // One slot more than asked for, all filled with a marker, so both a skipped slot and a
            // write past the end are visible. For "a;;b" with most = 2 the call returns 3, the
            // full count, sets "a" and "", and leaves the third slot "stale". With most = 6 the
            // slots 3 to 5 become null.
            std::vector<QStringView> f(size_t(most) + 1, QStringView(u"stale"));
            EXPECT_EQ(RowRules::SplitFieldViews(line, f.data(), most), fields.size())
                << line.toStdString();
            for (qsizetype k = 0; k < most; ++k) {
                const bool present = k < fields.size();
                // Null means that the line has no such field. A field that is there but empty must
                // be a non-null view, as the middle one of "a;;b" is.
                EXPECT_EQ(f[size_t(k)].isNull(), !present) << line.toStdString() << " " << k;
                if (present) {
                    EXPECT_EQ(f[size_t(k)], fields[k]) << line.toStdString() << " " << k;
                }
            }
            EXPECT_EQ(f[size_t(most)], QStringView(u"stale")); // nothing past most is written
        }
    }
}

TEST(BeeLineRowRules, ServiceDirectionAndZoneTables) {
    struct Case {
        const char16_t *service;
        const char *kindA, *kindB, *dirA, *dirB;
    };
    // Each text goes through two rule sets, A and B, which differ on purpose in this table:
    // "GPRS-MMS" is INTERNET by A but SMS by B, and "Вхо звонок" is incoming by A but outgoing by
    // B, while "Вх. звонок" is incoming by both. "Передача входящих" is outgoing although it
    // contains a form of the word for incoming. For B an unknown text is a CALL, but an empty one
    // is OTHER. Without any known word the direction is "O".
    const std::vector<Case> cases = {
        {u"Исходящие вызовы", "OTHER", "CALL", "O", "O"},
        {u"Входящее SMS", "SMS", "SMS", "I", "I"},
        {u"GPRS (up)", "INTERNET", "INTERNET", "O", "O"},
        {u"GPRS (down)", "INTERNET", "INTERNET", "I", "I"},
        {u"GPRS-MMS", "INTERNET", "SMS", "O", "O"},
        {u"Передача входящих", "OTHER", "CALL", "O", "O"},
        {u"Вхо звонок", "CALL", "CALL", "I", "O"},
        {u"Вх. звонок", "CALL", "CALL", "I", "I"},
        {u"вх/исх", "OTHER", "CALL", "I", "I"},
        {u"Исх. вызов", "OTHER", "CALL", "O", "O"},
        {u"Прием данных", "OTHER", "CALL", "I", "I"},
        {u"Услуга без слов", "OTHER", "CALL", "O", "O"},
        {u"", "OTHER", "OTHER", "O", "O"},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf16(c.service);
        EXPECT_EQ(RowRules::ServiceKindA(s), QLatin1String(c.kindA)) << s.toStdString();
        EXPECT_EQ(RowRules::ServiceKindB(s), QLatin1String(c.kindB)) << s.toStdString();
        EXPECT_EQ(RowRules::DirectionA(s), QLatin1String(c.dirA)) << s.toStdString();
        EXPECT_EQ(RowRules::DirectionB(s), QLatin1String(c.dirB)) << s.toStdString();
    }
    // ZoneA gives the local zone for "Международные"; the sixteen-field reader tested further down
    // gives MG for the same word, so the two must not be merged.
    EXPECT_EQ(RowRules::ZoneA(QStringLiteral("МЕЖДУГОРОДНЫЕ звонки")), CC::ZONE_MG);
    EXPECT_EQ(RowRules::ZoneA(QStringLiteral("Международные")), CC::ZONE_LOCAL);
}

TEST(BeeLineRowRules, OtherPartyCut) {
    // Four-part addresses stay whole even at 15 characters. Other texts keep their last ten: the
    // 11 digits of 84951234567 lose the leading 8, and "1.2.3.4.5.6.7", having seven parts, is cut
    // like plain text to ".3.4.5.6.7". Anything shorter, such as "112", is unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("192.168.100.200"), QStringLiteral("192.168.100.200")},
        {QStringLiteral("internet.beeline.ru"), QStringLiteral("beeline.ru")},
        {QStringLiteral("1.2.3.4.5.6.7"), QStringLiteral(".3.4.5.6.7")},
        {QStringLiteral("84951234567"), QStringLiteral("4951234567")},
        {QStringLiteral("112"), QStringLiteral("112")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(RowRules::IpOrLast10(in), out) << in.toStdString();
}

TEST(BeeLineRowRules, DateTimeAndDurationForms) {
    // The caller passes the message and the GUIDs to raise with. Distinct GUIDs for a wrong length
    // and for a part that is no integer let the test tell which check failed.
    const RowRules::TDateTimeSites dt{QStringLiteral("bad %s"),
                                      QStringLiteral("{11111111-1111-1111-1111-111111111111}"),
                                      QStringLiteral("{22222222-2222-2222-2222-222222222222}")};
    EXPECT_EQ(RowRules::ParseCallDateTime19(QStringLiteral("02.07.2014 09:05:07"), dt),
              QStringLiteral("20140702090507"));
    // The parts are taken by position and the characters between them are not examined, so dashes,
    // dots and a "T" give the same result.
    EXPECT_EQ(RowRules::ParseCallDateTime19(QStringLiteral("02-07-2014T09.05.07"), dt),
              QStringLiteral("20140702090507"));
    // Not all digits, yet an integer to the number reader: taken as it stands.
    EXPECT_EQ(RowRules::ParseCallDateTime19(QStringLiteral("02.07. 014 09:05:07"), dt),
              QStringLiteral(" 0140702090507"));
    // With a one-digit day the text is 18 characters long instead of 19, so the length check
    // raises before any number is read.
    EXPECT_EQ(RaisedGuids(
                  [&] { RowRules::ParseCallDateTime19(QStringLiteral("2.07.2014 09:05:07"), dt); }),
              QStringList{dt.LengthGuid});
    EXPECT_EQ(RaisedGuids([&] {
                  RowRules::ParseCallDateTime19(QStringLiteral("ab.07.2014 09:05:07"), dt);
              }),
              QStringList{dt.IntegerGuid});

    const RowRules::TDurationSites du{QStringLiteral("{33333333-3333-3333-3333-333333333333}"),
                                      QStringLiteral("{44444444-4444-4444-4444-444444444444}")};
    const QString call = CC::SP_CALL;
    // 1 * 60 + 5 is 65 seconds, and ten hours are 36000. For a call the second argument, the
    // volume, plays no part: an empty duration with the volume "7" gives 0.
    EXPECT_EQ(RowRules::ParseDuration8(QStringLiteral("00:01:05"), QString(), call, du), 65u);
    EXPECT_EQ(RowRules::ParseDuration8(QStringLiteral("10:00:00"), QString(), call, du), 36000u);
    EXPECT_EQ(RowRules::ParseDuration8(QString(), QStringLiteral("7"), call, du), 0u);
    // For internet traffic the roles are reversed: the duration "x" is not looked at and the
    // volume is turned from megabytes into bytes, 1.5 * 1048576 = 1572864. Both comma and point
    // serve as the decimal mark.
    EXPECT_EQ(
        RowRules::ParseDuration8(QStringLiteral("x"), QStringLiteral("1,5"), CC::SP_INTERNET, du),
        1572864u);
    EXPECT_EQ(RowRules::ParseDuration8(QString(), QStringLiteral("0.0001"), CC::SP_INTERNET, du),
              104u); // 104.8576 bytes, truncated
    // A valid duration does not make up for a missing volume when the kind is internet.
    EXPECT_THROW(
        RowRules::ParseDuration8(QStringLiteral("00:00:01"), QString(), CC::SP_INTERNET, du),
        std::exception);
    // "1:02:03" has seven characters; the fixed form needs eight, with a two-digit hour.
    EXPECT_EQ(RaisedGuids([&] {
                  RowRules::ParseDuration8(QStringLiteral("1:02:03"), QString(), call, du);
              }),
              QStringList{du.LengthGuid});
    EXPECT_EQ(RaisedGuids([&] {
                  RowRules::ParseDuration8(QStringLiteral("0a:00:00"), QString(), call, du);
              }),
              QStringList{du.NumberGuid});
}

// Lines of every length after one another, every byte of the code page among them, read as
// the code page reads each on its own; the same file with a UTF-8 mark.
TEST(BeeLineRowRules, FileLinesDecodeEachLineWhole) {
    // One line of 253 bytes: the values 1 to 255 without CR and LF, which would split it.
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            every.append(char(b));
    // Long and short lines alternate so that characters left over from a longer line would show up
    // in the shorter one after it. The empty line in the middle must be delivered too.
    const QList<QByteArray> lines = {
        "a long first line;with;fields",        "", "short", every, "x", "\xC0\xE1\xE2",
        "a long line again after the short one"};
    TestKit::FixtureDir dir;
    for (const bool utf8 : {false, true}) {
        QByteArray file = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        QStringList expected;
        for (const QByteArray &line : lines) {
            // The code page's own decoding of the single line is the reference for both rounds. In
            // the UTF-8 round the same text is encoded again behind the mark, so the two files
            // differ in bytes but must read alike.
            const QString text = Platform::CodePage::DecodeAnsi(line);
            file += (utf8 ? text.toUtf8() : line) + "\r\n";
            expected << text;
        }
        // The last line also ends in CR LF, and no extra empty line may follow it.
        RowRules::TFileLines text(dir.WriteBytes(QStringLiteral("lines.txt"), file));
        QStringList read;
        QString line;
        while (text.Next(line))
            read << line;
        EXPECT_EQ(read, expected) << utf8;
    }
}

TEST(BeeLineRowRules, OwnNumberIsTheMostFrequentAndTheFirstAmongEquals) {
    RowRules::TOwnNumberCounter none;
    EXPECT_EQ(none.OwnNumber(), QString());
    RowRules::TOwnNumberCounter c;
    // After these "a" and "b" both stand at two, and "b" wins because it was added first. One more
    // "a" makes three against two, so the count goes before the order.
    for (const char *n : {"b", "a", "a", "b", "c"})
        c.Add(QLatin1String(n));
    EXPECT_EQ(c.OwnNumber(), QStringLiteral("b"));
    c.Add(QStringLiteral("a"));
    EXPECT_EQ(c.OwnNumber(), QStringLiteral("a"));
}

TEST(BeeLineRegistry, TheGroupHoldsTheDispatcherAndTheFiveReadersWithTheirTexts) {
    TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    QList<ILoaderPtr> loaders;
    collection.GetLoadersFromGroup(QStringLiteral("БиЛайн"), loaders);
    struct Info {
        const char16_t *name;
        const char *mask;
        const char *filter;
    };
    const std::vector<Info> expected = {
        {u"БиЛайн: детализация или абон.плата", "*.csv", "*.csv|*.csv|*.*|*.*"},
        {u"БиЛайн: Excel (вариант 1)", "*.xls", "*.xls|*.xls|*.*|*.*"},
        {u"БиЛайн: Excel (вариант 2)", "*.xls", "*.xls|*.xls|*.*|*.*"},
        {u"БиЛайн: Excel (вариант 3)", "*.xls", "*.xls|*.xls|*.*|*.*"},
        {u"БиЛайн: Excel (вариант 4)", "*.xls", "*.xls|*.xls|*.*|*.*"},
        {u"БиЛайн: Стационарные", "*.txt", "*.txt|*.txt|*.*|*.*"},
    };
    // A fatal check, because the loop below indexes loaders by the positions of expected. The
    // order within the group is part of what is tested.
    ASSERT_EQ(loaders.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const ILoader &l = *loaders[qsizetype(i)];
        EXPECT_EQ(l.GetLoaderName(), QString::fromUtf16(expected[i].name));
        EXPECT_EQ(l.GetReleaseDate(), QStringLiteral("09.07.2014"));
        EXPECT_EQ(l.GetLoaderRemarks(), QString());
        EXPECT_EQ(l.GetFileExt(), QLatin1String(expected[i].mask));
        EXPECT_EQ(l.GetFileExtFilter(), QLatin1String(expected[i].filter));
    }
    // The inner CSV readers are not registered, but carry their own texts.
    const std::vector<std::pair<ILoaderPtr, QString>> inner = {
        {std::make_shared<BeeLine::CSV::var_1::TLoader>(),
         QStringLiteral("БиЛайн: CSV (вариант 1)")},
        {std::make_shared<BeeLine::CSV::var_2::TLoader>(),
         QStringLiteral("БиЛайн: CSV (вариант 2)")},
        {std::make_shared<BeeLine::CSV::AbonPlata::TLoader>(),
         QStringLiteral("БиЛайн: CSV (абон.плата)")},
    };
    for (const auto &[loader, name] : inner) {
        EXPECT_EQ(loader->GetLoaderName(), name);
        // These readers are made directly here; a lookup by name must not find them, or they would
        // appear next to the dispatcher that uses them.
        EXPECT_EQ(collection.FindLoader(name), nullptr);
        EXPECT_EQ(loader->GetReleaseDate(), QStringLiteral("09.07.2014"));
        EXPECT_EQ(loader->GetFileExt(), QStringLiteral("*.csv"));
        EXPECT_EQ(loader->GetFileExtFilter(), QStringLiteral("*.csv|*.csv|*.*|*.*"));
    }
}

// The field count of line 0 picks the inner reader; its records and percentages reach the
// dispatcher's receiver.
TEST(BeeLineCsvDispatcher, RoutesByTheFieldCountOfTheFirstLine) {
    TestKit::FixtureDir dir;
    // Ten quoted fields. The service text in the record is put together from the sixth field and
    // then the fifth, so "Исх" and "Звонки" become "Звонки Исх".
    const QString v2 = QStringLiteral("\"02.07.2014\";\"09:05:07\";\"9161234567\";\"903\";"
                                      "\"Исх\";\"Звонки\";\"1\";\"00:00:10\";\"\";\"\"");
    // Counted from 0, field 2 is the own number, 3 and 4 are date and time, 5 the duration, 7 the
    // cost, 9 the other party, 10 to 12 direction, service and kind of call, and 15 the region.
    const QString v1 = QStringLiteral("1;2;9161234567;02.07.2014;9:05:07;0:00:10;;1;;903;"
                                      "Исходящие;Звонок;Местные звонки;;;Москва");
    // A charge line with zeros in fields 19 to 26 and 5 in field 27. Zero charges give no record,
    // so what remains is the total line. In the file of twenty-nine fields a 6 is appended and
    // becomes the total; the 5 before it gives no record.
    QStringList plata = Fields(28).split(QLatin1Char(';'));
    plata[0] = QStringLiteral("9161234567");
    for (int i = 19; i < 28; ++i)
        plata[i] = QStringLiteral("0");
    plata[27] = QStringLiteral("5");
    struct Case {
        QString name, text;
        QStringList records;
        QList<int> percents;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("ten.csv"),
         Fields(10) + "\n" + v2 + "\n" + v2,
         {"9161234567|20140702090507|903|903|10|O||Звонки Исх|CALL||||LOCAL|1",
          "9161234567|20140702090507|903|903|10|O||Звонки Исх|CALL||||LOCAL|1"},
         {34, 67}},
        {QStringLiteral("fifteen.csv"),
         Fields(15) + "\n" + v1,
         {"9161234567|20140702090507|903|903|10|O||Звонок|CALL||Москва||LOCAL|1"},
         {51}},
        {QStringLiteral("sixteen.csv"),
         Fields(16) + "\n" + v1 + "\n" + v1 + "\n" + v1,
         {"9161234567|20140702090507|903|903|10|O||Звонок|CALL||Москва||LOCAL|1",
          "9161234567|20140702090507|903|903|10|O||Звонок|CALL||Москва||LOCAL|1",
          "9161234567|20140702090507|903|903|10|O||Звонок|CALL||Москва||LOCAL|1"},
         {26, 51, 76}},
        {QStringLiteral("twentyeight.csv"),
         Fields(28) + "\n" + plata.join(';'),
         {"9161234567||||0|||Всего по строке|TOTAL_PLATA|||||5"},
         {50}},
        {QStringLiteral("twentynine.csv"),
         Fields(29) + "\n" + plata.join(';') + ";6",
         {"9161234567||||0|||Всего по строке|TOTAL_PLATA|||||6"},
         {50}},
    };
    for (const Case &c : cases) {
        const QString path = dir.WriteText(c.name, c.text);
        BeeLine::CSV::Main::TLoader loader;
        TestKit::RecordingReceiver rx;
        TestKit::DialogRecorder dialogs;
        rx.Attach(loader);
        ASSERT_NO_THROW(loader.LoadDetail(path)) << c.name.toStdString();
        EXPECT_EQ(rx.RecordTexts(), c.records) << c.name.toStdString();
        EXPECT_EQ(rx.Percents(), c.percents) << c.name.toStdString();
        // The dispatcher keeps the percentage of the last record, as its own records do.
        EXPECT_EQ(loader.LoadPercent(), c.percents.last()) << c.name.toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << c.name.toStdString();
        const Rtl::TFormatSettings &fs = Rtl::FormatSettings();
        EXPECT_EQ(fs.DateSeparator, QLatin1Char('-'));
        EXPECT_EQ(fs.TimeSeparator, QLatin1Char('.'));
        EXPECT_EQ(fs.DecimalSeparator, QLatin1Char('.'));
    }
}

// Without a receiver the first record of the inner reader ends the file with its box.
TEST(BeeLineCsvDispatcher, WithoutAReceiverTheFileEndsWithTheBox) {
    TestKit::FixtureDir dir;
    const QString v1 = QStringLiteral("1;2;9161234567;02.07.2014;9:05:07;0:00:10;;1;;903;"
                                      "Исходящие;Звонок;Местные звонки;;;Москва");
    BeeLine::CSV::Main::TLoader loader;
    // The loader gets the address of this flag, so it is a named variable that outlives the load.
    // Without any flag the load would raise at once and not reach the missing receiver.
    const bool processing = true;
    loader.SetInitProperies(&processing, {});
    TestKit::DialogRecorder dialogs;
    EXPECT_NO_THROW(loader.LoadDetail(
        dir.WriteText(QStringLiteral("calls.csv"), Fields(16) + "\n" + v1 + "\n" + v1)));
    // The file has two call lines but shows one box, so reading stops at the first record.
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.MessageTexts()[0].contains(QStringLiteral("Не установлен загрузчик вызовов")))
        << dialogs.MessageTexts()[0].toStdString();
}

TEST(BeeLineCsvDispatcher, OtherFieldCountsAndUnreadableFilesRaiseTheWrappedError) {
    TestKit::FixtureDir dir;
    const QString outer = QStringLiteral("{27F836DE-C98D-497F-B6D7-2C45CB890462}");
    const QString format = QStringLiteral("{9AC7906E-7A6C-4C56-A002-F9648D5028D8}");
    for (int n : {0, 1, 9, 11, 12, 14, 17, 27, 30}) {
        const QString path = dir.WriteText(QStringLiteral("n%1.csv").arg(n),
                                           Fields(n) + QStringLiteral("\n") + Fields(15));
        BeeLine::CSV::Main::TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        try {
            loader.LoadDetail(path);
            // A non-fatal failure, so the remaining counts are still tried.
            ADD_FAILURE() << n << " fields raised nothing";
        } catch (const TxException &e) {
            // The GUID list runs from the innermost error outwards, while the message begins with
            // the outermost GUID and carries the inner text after it.
            EXPECT_EQ(e.GUIDs(), (QStringList{format, outer})) << n;
            EXPECT_TRUE(e.Message().startsWith(
                outer + QStringLiteral("\r\nОшибка во время загрузки файла \"") + path +
                QStringLiteral("\".\r\nСообщение: ") + format +
                QStringLiteral("\r\nНераспознан формат детализации: ")))
                << e.Message().toStdString();
        }
        EXPECT_TRUE(rx.Records().isEmpty());
    }
    // A missing file, and a dispatcher without a processing flag.
    BeeLine::CSV::Main::TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    // The missing file gives the outer GUID alone: the failure below it adds none of its own.
    EXPECT_EQ(RaisedGuids([&] { loader.LoadDetail(dir.Path(QStringLiteral("none.csv"))); }),
              QStringList{outer});
    // Nothing is attached to this loader, so it has no processing flag. The file has an accepted
    // field count, so the format error cannot be what is raised.
    BeeLine::CSV::Main::TLoader unset;
    const QString path = dir.WriteText(QStringLiteral("ok.csv"), Fields(15));
    EXPECT_EQ(RaisedGuids([&] { unset.LoadDetail(path); }),
              (QStringList{QStringLiteral("{D701032A-5F3B-4420-8852-6EC9EB174141}"), outer}));
}

TEST(BeeLineCsvDispatcher, TheInnerReaderHonoursTheCallersProcessingFlag) {
    TestKit::FixtureDir dir;
    const QString v1 = QStringLiteral("1;2;9161234567;02.07.2014;9:05:07;0:00:10;;1;;903;"
                                      "Исходящие;Звонок;Местные звонки;;;Москва");
    const QString path =
        dir.WriteText(QStringLiteral("v1.csv"), QStringList{Fields(16), v1, v1, v1, v1}.join('\n'));
    BeeLine::CSV::Main::TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    // The receiver ends the run after the second record. The file has four call lines, so an inner
    // reader that ignored the flag handed to the dispatcher would deliver four records.
    rx.StopAfter(2);
    loader.LoadDetail(path);
    EXPECT_EQ(rx.Records().size(), 2);
}

// The own number counts lines 1 to 200 only, and never the last line.
TEST(BeeLineCsvVar2, OwnNumberCountsTheFirstTwoHundredLines) {
    TestKit::FixtureDir dir;
    // The first argument goes into the own-number column and the second into the other party's.
    // Both are passed to one arg() call, which fills both places in a single pass.
    const auto line = [](const QString &a, const QString &b) {
        return QStringLiteral("\"02.07.2014\";\"09:05:07\";\"%1\";\"%2\";\"Исх\";\"Звонки\";"
                              "\"1\";\"\";\"\";\"\"")
            .arg(a, b);
    };
    QStringList lines{Fields(10)};
    for (int i = 1; i <= 200; ++i)
        lines << line(QStringLiteral("9161234567"),
                      QStringLiteral("9%1").arg(i, 9, 10, QChar('0')));
    // These lines hold 9030000000 in both columns. Counted, they would add up to two for each line
    // and overtake the 200 of the right number, so the result depends on the limit being kept.
    for (int i = 201; i <= 400; ++i)
        lines << line(QStringLiteral("9030000000"), QStringLiteral("9030000000"));
    BeeLine::CSV::Main::TLoader loader;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(dir.WriteText(QStringLiteral("long.csv"), lines.join('\n')));
    const auto records = rx.Records();
    ASSERT_EQ(records.size(), 400);
    // The number found by counting is written into every record, also where the line's own column
    // says 9030000000.
    for (const auto &r : records)
        ASSERT_EQ(r.PhoneNum, QStringLiteral("9161234567"));
    EXPECT_EQ(records.last().Abonent, QStringLiteral("9030000000"));

    // Two call lines: only the first counts, so its other party would not win a tie.
    const QString two =
        dir.WriteText(QStringLiteral("two.csv"),
                      QStringList{Fields(10), line(QStringLiteral("111"), QStringLiteral("222")),
                                  line(QStringLiteral("333"), QStringLiteral("333"))}
                          .join('\n'));
    TestKit::RecordingReceiver rx2;
    BeeLine::CSV::Main::TLoader loader2;
    rx2.Attach(loader2);
    loader2.LoadDetail(two);
    ASSERT_EQ(rx2.Records().size(), 2);
    EXPECT_EQ(rx2.Records()[1].PhoneNum, QStringLiteral("111"));
}

// Sixteen-field calls in a row: the direction by its text, the service's words or the cost;
// repeated services, kinds, regions and phones next to near misses of them.
TEST(BeeLineCsvVar1, DirectionKindZoneAndPhoneOfNeighbouringLines) {
    // The last member is the expected record, joined by "|": own number, time, other party as
    // written, other party cut to ten characters, duration or bytes, direction, an empty field,
    // service, kind, an empty field, region, a further field, zone and cost.
    struct Case {
        QString phone, date, direction, service, kind, cost, volume, region, record;
    };
    // Repeated values sit next to slightly different ones, so a result kept from the line before
    // and wrongly used again would change a record.
    const QString call = QStringLiteral("Звонок"), local = QStringLiteral("Местные звонки");
    const QString in = QStringLiteral("Входящие"), out = QStringLiteral("Исходящие");
    const QString me = QStringLiteral("9161234567"), day = QStringLiteral("02.07.2014");
    const QString msk = QStringLiteral("Москва");
    // A direction text decides first, in either letter case: "Исходящие" with cost 0,00 stays "O".
    // If it is empty, up or down in the service decides, so "Сеанс [DOWN]" with cost 1 is "I".
    // Failing that, a zero cost means "I" and any other cost "O". This is judged before rounding:
    // 0,00001 is recorded as 0 and is still "O". The date "02.07.-014" is cut by position, which
    // puts "-014" where the year goes.
    const std::vector<Case> cases = {
        {me, day, in, call, local, "1,50", "", msk,
         "9161234567|20140702090507|903|903|65|I||Звонок|CALL||Москва||LOCAL|1.5"},
        {me, day, "ВХОДЯЩИЕ", call, local, "1,50", "", msk,
         "9161234567|20140702090507|903|903|65|I||Звонок|CALL||Москва||LOCAL|1.5"},
        {me, day, out, call, local, "0", "", msk,
         "9161234567|20140702090507|903|903|65|O||Звонок|CALL||Москва||LOCAL|0"},
        {me, day, "", "GPRS (up)", "GPRS-Интернет", "0", "1,5", msk,
         "9161234567|20140702090507|903|903|1572864|O||GPRS (up)|INTERNET||Москва||LOCAL|0"},
        {me, day, "", "GPRS (down)", "GPRS-Интернет", "2,00", "0,5", msk,
         "9161234567|20140702090507|903|903|524288|I||GPRS (down)|INTERNET||Москва||LOCAL|2"},
        {me, day, "", "Сеанс [UP]", local, "0", "", msk,
         "9161234567|20140702090507|903|903|65|O||Сеанс [UP]|CALL||Москва||LOCAL|0"},
        {me, day, "", "Сеанс [DOWN]", local, "1", "", msk,
         "9161234567|20140702090507|903|903|65|I||Сеанс [DOWN]|CALL||Москва||LOCAL|1"},
        {me, day, "", "Сеанс [up]", local, "1", "", msk,
         "9161234567|20140702090507|903|903|65|O||Сеанс [up]|CALL||Москва||LOCAL|1"},
        {me, day, "", call, local, "0,00", "", msk,
         "9161234567|20140702090507|903|903|65|I||Звонок|CALL||Москва||LOCAL|0"},
        {me, day, "", call, local, "0.01", "", msk,
         "9161234567|20140702090507|903|903|65|O||Звонок|CALL||Москва||LOCAL|0.01"},
        {me, day, out, call, local, "0,00", "", msk,
         "9161234567|20140702090507|903|903|65|O||Звонок|CALL||Москва||LOCAL|0"},
        {me, day, "", call, local, " 0,00", "", msk,
         "9161234567|20140702090507|903|903|65|I||Звонок|CALL||Москва||LOCAL|0"},
        {me, day, "", call, local, "0,00001", "", msk,
         "9161234567|20140702090507|903|903|65|O||Звонок|CALL||Москва||LOCAL|0"},
        {me, day, "", call, local, "-0,50", "", msk,
         "9161234567|20140702090507|903|903|65|O||Звонок|CALL||Москва||LOCAL|-0.5"},
        {"9031112233", day, in, call, "Междугородные звонки", "1", "", "",
         "9031112233|20140702090507|903|903|65|I||Звонок|CALL||||MG|1"},
        {me, day, in, call, "Роуминг", "1", "", "Москва ",
         "9161234567|20140702090507|903|903|65|I||Звонок|OTHER||Москва ||ROUM|1"},
        {"", day, in, call, "SMS сообщения", "1", "", msk,
         "|20140702090507|903|903|65|I||Звонок|SMS||Москва||LOCAL|1"},
        {me, "Wed Jul 02 09:05:07 MSK 2014", in, call, "Международные", "1", "", msk,
         "9161234567|20140702090507|903|903|65|I||Звонок|OTHER||Москва||MG|1"},
        {me, "02.07.-014", in, call, local, "1", "", msk,
         "9161234567|-0140702090507|903|903|65|I||Звонок|CALL||Москва||LOCAL|1"},
    };
    QStringList lines{Fields(16)};
    QStringList records;
    for (const Case &c : cases) {
        // Field 8 holds the other party and field 9 repeats the own number, and 903 is recorded.
        // The fifteen-field line added after the loop leaves field 8 empty and has its other
        // party, 905, in field 9.
        lines << QStringList{"1",    "Счет", c.phone,  c.date,  "9:05:07",   "0:01:05",
                             "",     c.cost, "903",    c.phone, c.direction, c.service,
                             c.kind, "",     c.volume, c.region}
                     .join(';');
        records << c.record;
    }
    // A line of fifteen fields has no region.
    lines << QStringList{"1", "Счет", me, day,  "9:05:07", "0:01:05", "", "1",
                         "",  "905",  in, call, local,     "",        "0"}
                 .join(';');
    records << "9161234567|20140702090507|905|905|65|I||Звонок|CALL||||LOCAL|1";
    EXPECT_EQ(CsvRecordsShowingNoBox(QStringLiteral("calls.csv"), lines), records);
}

// Internet volumes in megabytes, plain and near the plain form: the bytes recorded, or the
// box that ends the file.
TEST(BeeLineCsvVar1, InternetVolumes) {
    struct Case {
        QString volume;
        qint64 bytes; // -1: the file ends with the box
    };
    // Bytes are the volume times 1048576 with the fraction cut off: 0,0001 gives 104.8576 and so
    // 104. The upper end is that of an unsigned 32-bit number: 4095,9999 gives 4294967191 and
    // fits, while 4096 would be 4294967296, one more than the largest value, and ends the file.
    // Spaces around the number, leading zeros, a bare ",5" or "1," and an exponent are accepted; a
    // second comma or an empty text is not.
    const std::vector<Case> cases = {
        {"1,5", 1572864},
        {"1.5", 1572864},
        {"2", 2097152},
        {",5", 524288},
        {"1,", 1048576},
        {"0,0001", 104},
        {" 1,5 ", 1572864},
        {"1e3", 1048576000},
        {"4095,9999", 4294967191},
        {"0", 0},
        {"00012,50", 13107200},
        {"1,5,5", -1},
        {"", -1},
        {"абв", -1},
        {"4096", -1},
        {QString(67, u'9'), -1},
    };
    const QString me = QStringLiteral("9161234567");
    // The direction is empty and the service and kind name GPRS, so the volume in field 14 is
    // recorded in place of the duration 0:01:05.
    const auto line = [&](const QString &volume) {
        return QStringList{"1",    "Счет",  me, "02.07.2014", "9:05:07",   "0:01:05",       "",
                           "0",    "903",   me, "",           "GPRS (up)", "GPRS-Интернет", "",
                           volume, "Москва"}
            .join(';');
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume.toStdString());
        TestKit::FixtureDir dir;
        BeeLine::CSV::Main::TLoader loader;
        TestKit::RecordingReceiver rx;
        TestKit::DialogRecorder dialogs;
        rx.Attach(loader);
        loader.LoadDetail(dir.WriteText(QStringLiteral("v.csv"),
                                        QStringList{Fields(16), line(c.volume)}.join('\n')));
        // A volume that cannot be used does not raise out of LoadDetail; it shows one box and
        // leaves no record.
        if (c.bytes == -1) {
            EXPECT_TRUE(rx.Records().isEmpty());
            EXPECT_EQ(dialogs.MessageTexts().size(), 1);
            continue;
        }
        ASSERT_EQ(rx.Records().size(), 1);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        // Compared as 64-bit values because 4294967191 does not fit a signed 32-bit number.
        EXPECT_EQ(qint64(rx.Records()[0].Duration), c.bytes);
    }
}

// A date and a time read at once where they have a usual form: what the expressions give
// them, the same result or the same error.
TEST(BeeLineCsvVar1, CallTimesReadDirectlyAreThoseOfTheExpressions) {
    // Each text departs from one of the two usual forms in a single spot: a digit too few or too
    // many, a doubled or foreign blank, a letter outside ASCII, an unknown month. These are the
    // places where a reader by position and a regular expression are likely to disagree.
    const QString dates[] = {"02.07.2014",
                             "2.07.2014",
                             "02.07.20ё4",
                             "Ё2.07.2014",
                             "",
                             "02-07-2014x",
                             "Wed Jul 02 09:05:07 MSK 2014",
                             "Wed Dec 31 23:59:59 MSK 1999",
                             "Wed Jul 02 09:05:07 MSK 20145",
                             "Wed Jul 02 09:05:07 MSK 201",
                             "Wed Jul 2 09:05:07 MSK 2014",
                             "Wed  Jul 02 09:05:07 MSK 2014",
                             " Wed Jul 02 09:05:07 MSK 2014",
                             "Wed Jul 02 09:05:07 MSK 2014 ",
                             "Wed Jul 02 09:05:07 MSK 2014 x",
                             "Wed Jul 02 9:05:07 MSK 2014",
                             "Wed Jul 02 09:05:0 MSK 2014",
                             "Wed Jul 02 09-05-07 MSK 2014",
                             "Ёed Jul 02 09:05:07 MSK 2014",
                             "Wed Июл 02 09:05:07 MSK 2014",
                             "Wed Xyz 02 09:05:07 MSK 2014",
                             "Wed jul 02 09:05:07 MSK 2014",
                             "Wed Jul 0ё 09:05:07 MSK 2014",
                             "W1d Jul 02 09:05:07 MSK 2014",
                             "Wed Jul 02 09:05:07 ё 2014",
                             "Wed Jul 02 09:05:07  2014",
                             "x Wed Jul 02 09:05:07 MSK 2014",
                             "Wed\tJul 02 09:05:07 MSK 2014"};
    const QString times[] = {"9:05:07", "09:05:07", "9:5:7",  "123:4:5",     "9:05",    "",
                             "ё:05:07", "1:2:3x",   "x1:2:3", "10:00:00:00", "99:99:99"};
    // Turns an exception into text, so that a pair which fails can be compared like one that
    // succeeds: both ways must raise the same message, not merely both raise.
    const auto read = [](const QString &date, const QString &time, bool direct) {
        try {
            return BeeLine::CSV::var_1::CallDateTimeText(date, time, direct);
        } catch (const std::exception &e) {
            return QStringLiteral("raised: ") + QString::fromUtf8(e.what());
        }
    };
    int direct = 0;
    for (const QString &date : dates)
        for (const QString &time : times) {
            const QString mine = read(date, time, true);
            EXPECT_EQ(mine, read(date, time, false))
                << date.toStdString() << " / " << time.toStdString();
            direct += !mine.startsWith(QLatin1String("raised"));
        }
    // The equality above would also hold if each of the 308 pairs raised. This makes sure that
    // more than twenty of them gave a time.
    EXPECT_GT(direct, 20);
    // The date column may carry a whole timestamp. The expected text has a two-digit hour although
    // the time is written "9:05:07".
    EXPECT_EQ(read("Wed Jul 02 09:05:07 MSK 2014", "9:05:07", true), "20140702090507");
}

// Volumes of digits read as an integer over a power of ten: what std::from_chars reads.
TEST(BeeLineCsvVar1, VolumeFractionsAreThoseOfFromChars) {
    // An integer of up to 15 digits is below 2^53 and so exact as a double, as are the powers of
    // ten needed here. A single division of exact values is rounded once, which gives the double
    // nearest to the decimal text, the same as from_chars. The last text is 2^53 + 1, which no
    // double holds exactly.
    const char *const texts[] = {"0",
                                 "1.5",
                                 "0.1",
                                 "0.3",
                                 "1.0000001",
                                 "00012.50",
                                 "4095.9999",
                                 "123456789012345",
                                 "12345678901234.5",
                                 "0.00000000000001",
                                 "9.99999999999999",
                                 "1234567890123456",
                                 "1.",
                                 ".5",
                                 "",
                                 "1.5.5",
                                 "1e3",
                                 "-1",
                                 "1,5",
                                 "9007199254740993"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const qsizetype n = qsizetype(std::strlen(text));
        double mine = -1;
        // A refusal is allowed at this point; the texts that must be refused are named at the end
        // of the test.
        if (!BeeLine::CSV::var_1::Fraction(text, n, mine))
            continue;
        // Starts at a value other than that of mine, so two results that were left unset do not
        // compare equal.
        double plain = -2;
        const auto read = std::from_chars(text, text + n, plain);
        EXPECT_EQ(read.ptr, text + n);
        EXPECT_EQ(mine, plain);
    }
    double v = 0;
    // Without this a Fraction that refused everything would pass, as the loop above skips what is
    // refused.
    EXPECT_TRUE(BeeLine::CSV::var_1::Fraction("1.5", 3, v));
    for (const char *refused : {"1.", ".5", "", "1.5.5", "1e3", "-1", "1234567890123456"})
        EXPECT_FALSE(BeeLine::CSV::var_1::Fraction(refused, qsizetype(std::strlen(refused)), v))
            << refused;
}

// Charge lines: amounts in the plain form and near it, the phones that are no phone.
TEST(BeeLineCsvAbonPlata, AmountsAndPhonesOfChargeLines) {
    struct Case {
        QString phone, amount; // the amount in every charge column and the total (else "7")
        QString charge, total; // the amounts recorded; empty: none
    };
    const QString me = QStringLiteral("9161234567");
    // Unreadable amounts such as "abc", "--5" or "-" count as 0. A zero gives no charge record,
    // but the total is recorded even when it is 0. Amounts are rounded to four decimals, 1,23456
    // to 1.2346, and a blank between thousands is dropped. Eleven zeros, "-" and an empty text are
    // no phone and silence the whole line, while ten zeros are taken as one.
    const std::vector<Case> cases = {
        {me, "350,00", "350", "350"},
        {me, "0,00", "", "0"},
        {me, "0.0001", "0.0001", "0.0001"},
        {me, "-50,00", "-50", "-50"},
        {me, "-0,00", "", "0"},
        {me, "--5", "", "0"},
        {me, "-", "", "0"},
        {me, "1 000,50", "1000.5", "1000.5"},
        {me, "1,23456", "1.2346", "1.2346"},
        {me, "abc", "", "0"},
        {me, "1234567890123", "1234567890123", "1234567890123"},
        {me, "12,", "12", "12"},
        {me, ",5", "0.5", "0.5"},
        {"00000000000", "1", "", ""},
        {"-", "1", "", ""},
        {"0000000000", "1", "1", "1"},
        {"", "1", "", ""},
        {"9031112233", "", "", "7"},
    };
    // The order is that of the records. One amount fills the nine fields 19 to 27, and a line with
    // a usable phone and a non-zero amount gives eight records: these seven and the total.
    const QStringList services = {
        "Абонентская плата по тарифному плану|ABON_PLATA",
        "Абонентская плата за доп. услуги|OTHER_PLATA",
        "Скидки|OTHER_PLATA",
        "Разовые начисления (Операции)|OTHER_PLATA",
        "Пени|OTHER_PLATA",
        "Перенесенные начисления по абон. плате и звонкам|OTHER_PLATA",
        "Перенесенные значения за операции|OTHER_PLATA",
    };
    QStringList lines{Fields(28)};
    QStringList records;
    for (const Case &c : cases) {
        QStringList f = Fields(28).split(QLatin1Char(';'));
        f[0] = c.phone;
        for (int i = 19; i < 28; ++i)
            f[i] = c.amount;
        // With empty charges the total gets an amount of its own, which shows that it is read from
        // field 27 and not added up from the charges.
        if (c.amount.isEmpty())
            f[27] = QStringLiteral("7");
        lines << f.join(';');
        // A charge has no time, other party or direction, so those places stay empty and the
        // duration is 0.
        const QString head = c.phone + QStringLiteral("||||0|||");
        if (!c.charge.isEmpty())
            for (const QString &s : services)
                records << head + s + QStringLiteral("|||||") + c.charge;
        if (!c.total.isEmpty())
            records << head + QStringLiteral("Всего по строке|TOTAL_PLATA|||||") + c.total;
    }
    // An empty phone on the last line ends the file.
    QStringList last = Fields(28).split(QLatin1Char(';'));
    last[0].clear();
    lines << last.join(';');
    EXPECT_EQ(CsvRecordsShowingNoBox(QStringLiteral("charges.csv"), lines), records);
}

// Land-line calls and near misses of them: the date and six columns found anywhere in the
// line, or not at all; repeated phones, regions and zones; a line the engine must match.
TEST(BeeLineLandLine, CallLinesAndNearMisses) {
    // Builds a line of fixed columns with one blank between them: 19 characters of date and time,
    // then widths 11, 8, 9, 11, 12 and 11, which makes 87. A negative width in arg() pads on the
    // right, a positive one on the left.
    const auto land = [](const QString &when, const QString &phone, const QString &duration,
                         const QString &cost, const QString &zone, const QString &called,
                         const QString &zone2) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(when)
            .arg(phone, -11)
            .arg(duration, 8)
            .arg(cost, 9)
            .arg(zone, -11)
            .arg(called, -12)
            .arg(zone2, -11);
    };
    const QString day = QStringLiteral("01/07/2014 08:00:00");
    const QString me = QStringLiteral("4951112233"), other = QStringLiteral("4952223344");
    const QString msk = QStringLiteral("Москва"), tver = QStringLiteral("Тверь");
    struct Case {
        QString line, record; // record empty: no call
    };
    // Durations are minutes and seconds, so 12:34 is 754. Text before or after the 87 characters
    // does no harm, but a line cut to 86, or one with the blank at index 30 removed so that the
    // later columns shift, is no call. The last column is not converted from the file's code page:
    // the cp866 bytes 8C 83 of "МГ" appear as "Њѓ", their cp1251 reading, while the region comes
    // out as written, apart from the frame bar, which becomes "¦".
    const std::vector<Case> cases = {
        {land(day, me, "1:00", "1.00", msk, "4957654321", "A1"),
         "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||Москва|A1|LOCAL|1"},
        {land(day, me, "12:34", "2,50", tver, "84957654321", "A1"),
         "4951112233|20140701080000|84957654321|4957654321|754|O||Тел.вызов|CALL||Тверь|A1|LOCAL|2."
         "5"},
        {land(day, other, "0:05", "0", msk, "112", "МГ"),
         "4952223344|20140701080000|112|112|5|O||Тел.вызов|CALL||Москва|Њѓ|LOCAL|0"},
        {land(day, me, "1:00", "-1.50", msk, "4957654321", "МГ"),
         "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||Москва|Њѓ|LOCAL|-1."
         "5"},
        {land(day, me, "1:00", "1 000,5", tver, "4957654321", ""),
         "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||Тверь||LOCAL|1000."
         "5"},
        {"x " + land(day, other, "1:00", "1", msk, "4957654321", "A1"),
         "4952223344|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||Москва|A1|LOCAL|1"},
        {"││" + land(day, me, "1:00", "1", "│Тверь│", "4957654321", "A1") + "│",
         "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||¦Тверь¦|A1|LOCAL|"
         "1"},
        {land("0a/07/2014 08:00:00", me, "1:00", "1", msk, "4957654321", "A1"), ""},
        {land("01.07.2014 08:00:00", me, "1:00", "1", msk, "4957654321", "A1"), ""},
        {land(day, me, "1:00", "1", msk, "4957654321", "A1").remove(30, 1), ""},
        {land(day, me, "1:00", "1", msk, "4957654321", "A1").left(86), ""},
        {land(day, me, "1:00", "1", msk, "4957654321", "A1") + " хвост",
         "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||Москва|A1|LOCAL|1"},
    };
    QStringList lines{QStringLiteral("Детализация")};
    QStringList records;
    for (const Case &c : cases) {
        lines << c.line;
        if (!c.record.isEmpty())
            records << c.record;
    }
    TestKit::FixtureDir dir;
    // A new loader and receiver for each file, so the second load starts without records or state
    // from the first.
    const auto load = [&](const QString &path) {
        BeeLine::LandLine_TXT::TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(path);
        return rx.RecordTexts();
    };
    EXPECT_EQ(load(dir.WriteText(QStringLiteral("calls.txt"), lines.join(QStringLiteral("\r\n")),
                                 Platform::TextEncoding::Cp866)),
              records);
    // A surrogate pair in a column: the engine counts it as one character.
    const QString pair = QString::fromUtf16(u"\U0001F4DE");
    // In the first call line the pair stands inside the last column. It was padded by UTF-16
    // units, so the line has 87 units but 86 characters, one too few, and gives no record. In the
    // other two the pair lies outside the columns and the call is found, hence two records for
    // three lines.
    const QStringList wide = {
        QStringLiteral("Детализация"),
        land(day, me, "1:00", "1", msk, "4957654321", "A" + pair),
        land(day, me, "1:00", "1", msk, "4957654321", "A1") + pair,
        pair + land(day, me, "1:00", "1", msk, "4957654321", "A1"),
    };
    // This file is UTF-8, yet the region is still converted as if from cp866: the cp1251 bytes EE
    // F1 EA E2 E0 of "осква" read as "юёътр", and the first letter turns into a frame piece shown
    // as "¦".
    EXPECT_EQ(load(dir.WriteText(QStringLiteral("wide.txt"), wide.join(QStringLiteral("\r\n")),
                                 Platform::TextEncoding::Utf8, true)),
              (QStringList{"4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||"
                           "¦юёътр|A1|LOCAL|1",
                           "4951112233|20140701080000|4957654321|4957654321|60|O||Тел.вызов|CALL||"
                           "¦юёътр|A1|LOCAL|1"}));
}

TEST(BeeLineLandLine, AFailureRaisesWithFileAndLineAndKeepsTheCallsBefore) {
    const QString path =
        FixtureDir + QStringLiteral("landline_txt/blank_duration_stops_the_load.txt");
    BeeLine::LandLine_TXT::TLoader loader;
    TestKit::RecordingReceiver rx;
    TestKit::DialogRecorder dialogs;
    rx.Attach(loader);
    try {
        loader.LoadDetail(path);
        FAIL() << "no exception";
    } catch (const TxException &e) {
        // Unlike the volumes above, which end in a box, this failure leaves LoadDetail as an
        // exception. The wrapper that adds the file and line comes last in the list, after the
        // GUID of the cause.
        EXPECT_EQ(e.GUIDs().last(), QStringLiteral("{7F38C88D-D25A-46AD-B21E-4DD0D6E1303E}"));
        EXPECT_TRUE(e.GUIDs().contains(QStringLiteral("{B11040BF-E3A9-42FD-8807-E40A9C318E96}")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Ошибка во время загрузки файла \"") +
                                         path + QStringLiteral("\", строка 5:\r\n")));
    }
    EXPECT_EQ(rx.Records().size(), 2);
    EXPECT_EQ(rx.Percents(), (QList<int>{34, 51}));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Every reader leaves the separators "-", "." and "." behind, whatever they were.
TEST(BeeLineReaders, SeparatorsAfterALoad) {
    TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    const std::vector<std::pair<QString, QString>> runs = {
        {QStringLiteral("БиЛайн: детализация или абон.плата"),
         QStringLiteral("csv_main/abonplata_28_fields.csv")},
        {QStringLiteral("БиЛайн: Excel (вариант 1)"),
         QStringLiteral("xls_var_1/header_rows_name_the_phone.xls")},
        {QStringLiteral("БиЛайн: Excel (вариант 2)"), QStringLiteral("xls_var_2/9161234567.xls")},
        {QStringLiteral("БиЛайн: Excel (вариант 3)"), QStringLiteral("xls_var_3/9169876543.xls")},
        {QStringLiteral("БиЛайн: Excel (вариант 4)"),
         QStringLiteral("xls_var_4/own_number_by_frequency.xls")},
        {QStringLiteral("БиЛайн: Стационарные"),
         QStringLiteral("landline_txt/frames_and_zones_in_cp866.txt")},
    };
    for (const auto &[name, file] : runs) {
        const TLoadersCollection::TLoaderInfo *info = collection.FindLoader(name);
        ASSERT_NE(info, nullptr);
        // A reference to the shared settings, so the checks after the load see what the reader
        // left there. Before each run the values are set to others than the expected ones;
        // otherwise the result of the previous reader would satisfy the checks.
        Rtl::TFormatSettings &fs = Rtl::FormatSettings();
        fs.DateSeparator = QLatin1Char('/');
        fs.TimeSeparator = QLatin1Char(':');
        fs.DecimalSeparator = QLatin1Char(',');
        TestKit::RecordingReceiver rx;
        TestKit::DialogRecorder dialogs;
        rx.Attach(*info->Loader);
        info->Loader->LoadDetail(FixtureDir + file);
        EXPECT_FALSE(rx.Records().isEmpty()) << file.toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << file.toStdString();
        EXPECT_EQ(fs.DateSeparator, QLatin1Char('-')) << file.toStdString();
        EXPECT_EQ(fs.TimeSeparator, QLatin1Char('.')) << file.toStdString();
        EXPECT_EQ(fs.DecimalSeparator, QLatin1Char('.')) << file.toStdString();
    }
    // Puts the defaults back, so tests that run later in the same process do not inherit these
    // separators.
    Rtl::FormatSettings() = Rtl::TFormatSettings();
}

// Percentages: the charges and Excel variant 1 without "+ 1", the total of variant 4 at 100.
TEST(BeeLineReaders, Percentages) {
    TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    // Loads one fixture through the registered reader and returns the percentages, one for each
    // record and not for each line: the eight records of the first charge line all report 1 * 100
    // / 7 = 14.
    const auto percents = [&](const QString &name, const QString &file) {
        TestKit::RecordingReceiver rx;
        TestKit::DialogRecorder dialogs;
        const TLoadersCollection::TLoaderInfo *info = collection.FindLoader(name);
        rx.Attach(*info->Loader);
        info->Loader->LoadDetail(FixtureDir + file);
        // The lists below follow from the row index. Variant 1 gives 5 * 100 / 14 = 35 for row 5.
        // Variants 2 and 4 add 1, so row 3 of 9 is 33 + 1 = 34 and row 7 of 8 is 87 + 1 = 88. The
        // total on row 8 of 8 is 100, where the added 1 would have made it 101.
        return rx.Percents();
    };
    // 7 lines: the first number on line 1, the discount line on line 5.
    EXPECT_EQ(percents(QStringLiteral("БиЛайн: детализация или абон.плата"),
                       QStringLiteral("csv_main/abonplata_28_fields.csv")),
              (QList<int>{14, 14, 14, 14, 14, 14, 14, 14, 28, 71, 71}));
    // 14 rows; calls on rows 2, 5, 6, 7, 9, 11, 12, 13.
    EXPECT_EQ(percents(QStringLiteral("БиЛайн: Excel (вариант 1)"),
                       QStringLiteral("xls_var_1/header_rows_name_the_phone.xls")),
              (QList<int>{14, 35, 42, 50, 64, 78, 85, 92}));
    // 8 rows; calls on rows 2, 3, 4, 7, the total on row 8.
    EXPECT_EQ(percents(QStringLiteral("БиЛайн: Excel (вариант 4)"),
                       QStringLiteral("xls_var_4/own_number_by_frequency.xls")),
              (QList<int>{26, 38, 51, 88, 100}));
    // The grid: 9 rows (the empty header row and 8 sheet rows); calls on rows 3 to 7.
    EXPECT_EQ(percents(QStringLiteral("БиЛайн: Excel (вариант 2)"),
                       QStringLiteral("xls_var_2/9161234567.xls")),
              (QList<int>{34, 45, 56, 67, 78}));
}
