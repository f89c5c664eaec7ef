/*
 * Runs the Rostelecom bill readers on fixture files and on documents built in the tests, and
 * checks what reaches a recording receiver. The loader tests share one path: a collection is made
 * of the registered loaders, the reader is found by its Russian name, a receiver is attached, and
 * LoadDetail delivers the records to compare. Two tests call the common helpers directly, for the
 * year of a call dated without one and for amounts. These depend on state set beforehand, the
 * replaced date and the separators, so the setting must come before the calls.
 */
#include "core/clock.h"
#include "import/loaderscollection.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmldocument.h"
#include "readers/loaderregistry.h"
#include "readers/rostelecom/common.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <optional>

using Korimo::Loaders::TLoadersCollection;
namespace Common = Korimo::Loaders::Rostelecom::Common;

namespace {

const QString RostelecomFixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/rostelecom/");

} // namespace

// The processing flag turning false after the first record ends the file there; the XML
// reader reads the flag once, after opening its document, and so delivers the whole file.
TEST(RostelecomReaders, AStopBetweenTwoRecordsEndsTheFile) {
    struct Case {
        const char16_t *reader;
        const char *file;
        int records;
    };
    const Case cases[] = {
        {u"Ростелеком: XML", "xml/calls_under_vendors_and_later_siblings.xml", 3},
        {u"Ростелеком: HTML", "html/layouts_header_and_totals.html", 1},
        {u"Ростелеком: TXT (вариант 1)", "txt_var_1/cp866_frames_and_totals.txt", 1},
        {u"Ростелеком: TXT (вариант 2)", "txt_var_2/layouts_totals_and_fees.txt", 1},
        {u"Ростелеком: TXT (вариант 3)", "txt_var_3/cp866_headers_fees_and_last_line.txt", 1},
        {u"Ростелеком: Excel (вариант 1)", "xls_var_1/rows_by_first_column.xls", 1},
        {u"Ростелеком: Excel (вариант 2)", "xls_var_2/rows_by_first_column.xls", 1},
    };
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    for (const Case &k : cases) {
        const QString name = QString::fromUtf16(k.reader);
        const TLoadersCollection::TLoaderInfo *info = c.FindLoader(name);
        ASSERT_NE(info, nullptr) << name.toStdString();
        // A new recorder and receiver for each reader keep one reader's messages and records out
        // of the next one's counts, and both stand ready before LoadDetail runs.
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*info->Loader);
        rx.StopAfter(1);
        info->Loader->LoadDetail(RostelecomFixtures + QLatin1String(k.file));
        EXPECT_EQ(rx.Records().size(), k.records) << k.file;
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << k.file;
    }
}

// The flag is false before the load begins, so not even a percentage may arrive. Deliveries is
// checked rather than Records because a delivery can come without a record.
TEST(RostelecomReaders, XmlWithTheFlagAlreadyFalseDeliversNothingAndRaisesNothing) {
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Ростелеком: XML"));
    ASSERT_NE(info, nullptr);
    TestKit::RecordingReceiver rx;
    rx.Attach(*info->Loader);
    rx.Processing = false;
    EXPECT_NO_THROW(
        info->Loader->LoadDetail(RostelecomFixtures + QStringLiteral("xml/missing_vendors.xml")));
    EXPECT_TRUE(rx.Deliveries().isEmpty());
}

TEST(RostelecomReaders, YearOfACallWithoutOneIsTheLatestNotAfterToday) {
    struct Case {
        QDate today;
        int month, day, year;
    };
    // The answer is the latest year in which the day exists and is not after today. With today 10
    // January 2014, 10 January stays in 2014 but 11 January goes back to 2013. On 1 March 2014 the
    // 29th of February goes back to 2012, since neither 2014 nor 2013 has that day.
    const Case cases[] = {
        {QDate(2014, 1, 10), 12, 28, 2013}, {QDate(2014, 1, 10), 1, 10, 2014},
        {QDate(2014, 1, 10), 1, 11, 2013},  {QDate(2014, 12, 31), 12, 31, 2014},
        {QDate(2014, 3, 1), 2, 29, 2012},   {QDate(2016, 3, 1), 2, 29, 2016},
    };
    for (const Case &c : cases) {
        Korimo::Core::SetTodayForTests(c.today);
        EXPECT_EQ(Common::YearNotAfterToday(c.month, c.day), c.year)
            << c.today.toString(Qt::ISODate).toStdString() << " " << c.month << "." << c.day;
    }
    // An invalid date brings the real clock back; without this, later tests in the process would
    // run on 1 March 2016, the last date set.
    Korimo::Core::SetTodayForTests(QDate());
    EXPECT_EQ(Korimo::Core::Today(), QDate::currentDate());
}

// Values held as written and the same values after a reference are read alike, also when a
// call repeats the texts of one before; absent attributes read as empty.
TEST(RostelecomReaders, XmlValuesWithReferencesReadAsPlainOnes) {
    // The values of a row stand in the order of names below, which pairs them by index, so a
    // column must be added to both.
    const QList<QStringList> rows = {
        // Phonea, Codetown, Phoneb, Talkdate, Realdlit, Zname, Townname, Summ
        {"4951234567", "495", "7654321", "01.02.2013 10:20:30", "3", "Зона", "Москва", "12.50"},
        {"4951234567", "", "7654321", "28.02.2013 23:59:59", "007", "Зона", "Тверь", "0,5"},
        {"4957654321", "812", "", "01.02.2013 00:00:00", "71582788", "", "", "1 234.5"},
        {"", "", "", "01.02.2013 10:20:30", "0", "Zone", "Town", "7"},
    };
    const char *const names[] = {"Phonea",   "Codetown", "Phoneb",   "Talkdate",
                                 "Realdlit", "Zname",    "Townname", "Summ"};
    QString xml = QStringLiteral("<!DOCTYPE BILL [<!ENTITY z \"\">]><BILL><MDLBILL_ID><USER_ID>"
                                 "<VENDORS>");
    // Writes each row three times: with its empty attributes left out, with them written as empty,
    // and with the reference to z before each value. The second row's Codetown is thus absent,
    // then written empty, then just the reference.
    for (const QStringList &row : rows)
        for (int copy = 0; copy < 3; ++copy) {
            xml += QStringLiteral("<MTRDATA");
            for (int k = 0; k < row.size(); ++k)
                if (!row[k].isEmpty() || copy > 0)
                    xml += QStringLiteral(" %1=\"%2%3\"")
                               .arg(QLatin1String(names[k]),
                                    copy == 2 ? QStringLiteral("&z;") : QString(), row[k]);
            xml += QStringLiteral("/>");
        }
    xml += QStringLiteral("</VENDORS></USER_ID></MDLBILL_ID></BILL>");
    TestKit::FixtureDir dir;
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Ростелеком: XML"));
    ASSERT_NE(info, nullptr);
    TestKit::RecordingReceiver rx;
    rx.Attach(*info->Loader);
    info->Loader->LoadDetail(dir.WriteBytes(QStringLiteral("forms.xml"), xml.toUtf8()));
    const QStringList records = rx.RecordTexts();
    // Four rows in three forms make 12 records, and row i owns records 3i to 3i + 2. ASSERT is
    // used because the checks below index the list.
    ASSERT_EQ(records.size(), 3 * rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(records[3 * i], records[3 * i + 1]) << rows[i].join(' ').toStdString();
        EXPECT_EQ(records[3 * i], records[3 * i + 2]) << rows[i].join(' ').toStdString();
    }
    // Record 9 is the first form of the fourth row. Its zone is checked by content, since the
    // three forms would also compare equal if the reader lost the names in all of them.
    EXPECT_TRUE(records[9].contains(QStringLiteral("Zone: Town"))) << records[9].toStdString();

    // A processing instruction named so is a node of that name without attributes.
    TestKit::RecordingReceiver none;
    none.Attach(*info->Loader);
    const QByteArray pi = "<BILL><MDLBILL_ID><USER_ID><VENDORS><?MTRDATA Phonea=\"1\"?>"
                          "</VENDORS></USER_ID></MDLBILL_ID></BILL>";
    // The node yields no call time, so the load must fail. The message is examined, because an
    // exception for another reason would not show that the node had been taken as a call.
    try {
        info->Loader->LoadDetail(dir.WriteBytes(QStringLiteral("pi.xml"), pi));
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("неверная дата и время")))
            << e.what();
    }
    EXPECT_TRUE(none.Records().isEmpty());
}

// The calls and their percentages are those a loaded document gives: N counts every child of
// USER_ID the tree keeps (text, comments, CDATA, instructions, references; blank text only
// under xml:space="preserve"), the first node named VENDORS starts the walk, and only the
// first bill and user count.
TEST(RostelecomReaders, XmlCallsAndPercentagesAreThoseOfTheLoadedDocument) {
    const auto call = [](int n) {
        return QStringLiteral("<MTRDATA Phonea=\"%1\" Talkdate=\"01.02.2013 10:20:30\" "
                              "Realdlit=\"1\" Summ=\"1\"/>")
            .arg(n);
    };
    const QString dtd = QStringLiteral("<!DOCTYPE BILL [<!ENTITY e \"x\">]>");
    // Each text is placed inside one MDLBILL_ID element, which is why the last one closes that
    // element and opens another to make a second bill.
    const QStringList users = {
        // Mixed content before, between and after the calls' parents.
        QStringLiteral("<USER_ID>text<!--c--><?pi x?><INFO>%1</INFO>  <![CDATA[z]]>"
                       "<VENDORS> %2 %3 </VENDORS>tail<SERVICES>%4</SERVICES>&e;<X>%5</X> "
                       "<![CDATA[a]]><![CDATA[b]]> </USER_ID>")
            .arg(call(1), call(2), call(3), call(4), call(5)),
        // Blank text kept.
        QStringLiteral("<USER_ID xml:space=\"preserve\"> <VENDORS>%1</VENDORS> <S>%2</S> "
                       "</USER_ID>")
            .arg(call(1), call(2)),
        // An instruction named VENDORS starts the walk; calls deeper down are no calls.
        QStringLiteral("<USER_ID><A>%1</A><?VENDORS?><B><G>%2</G>%3</B><mtrdata/></USER_ID>")
            .arg(call(1), call(2), call(3)),
        // A second user and a second bill are not read.
        QStringLiteral("<USER_ID><VENDORS>%1</VENDORS></USER_ID><USER_ID><VENDORS>%2"
                       "</VENDORS></USER_ID></MDLBILL_ID><MDLBILL_ID><USER_ID><VENDORS>%3"
                       "</VENDORS></USER_ID>")
            .arg(call(1), call(2), call(3)),
    };
    TestKit::FixtureDir dir;
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Ростелеком: XML"));
    ASSERT_NE(info, nullptr);
    for (const QString &user : users) {
        const QString root = QStringLiteral("<BILL>");
        const QByteArray xml =
            (dtd + root + QStringLiteral(" <MDLBILL_ID>") + user + "</MDLBILL_ID></BILL>").toUtf8();
        // The expected calls come from walking the loaded tree of the same bytes, so the reader is
        // held to the tree's own count of children, not to figures written here.
        Platform::TXmlDocument doc;
        doc.LoadFromBytes(xml);
        const Platform::TXmlNodeList children = doc.DocumentElement()
                                                    .ChildNode(QStringLiteral("MDLBILL_ID"))
                                                    .ChildNode(QStringLiteral("USER_ID"))
                                                    .ChildNodes();
        const int vendors = children.IndexOf(QStringLiteral("VENDORS"));
        ASSERT_GE(vendors, 0) << user.toStdString();
        QStringList want;
        // The percentage counts nodes from VENDORS on, that one included, over all children of
        // USER_ID, cut to a whole number. In the third text the children are A, the VENDORS
        // instruction, B and mtrdata, so VENDORS is 1 and B is 2: (2 - 1 + 1) * 100 / 4 gives 50
        // for call 3. Call 1 lies before the start and call 2 a level too deep.
        for (int i = vendors; i < children.Count(); ++i) {
            const Platform::TXmlNodeList calls = children[i].ChildNodes();
            for (int k = 0; k < calls.Count(); ++k)
                if (calls[k].NodeName() == QStringLiteral("MTRDATA"))
                    want << QStringLiteral("%1 %2").arg(
                        calls[k].Attribute(QStringLiteral("Phonea")),
                        QString::number((i - vendors + 1) * 100 / children.Count()));
        }
        TestKit::RecordingReceiver rx;
        rx.Attach(*info->Loader);
        info->Loader->LoadDetail(dir.WriteBytes(QStringLiteral("mixed.xml"), xml));
        QStringList got;
        for (const TestKit::RecordingReceiver::Delivery &d : rx.Deliveries())
            if (d.record)
                got << QStringLiteral("%1 %2").arg(d.record->PhoneNum).arg(d.percent);
        EXPECT_EQ(got, want) << user.toStdString();
    }
}

// Phones and zones that repeat are held once, up to a bound; calls past it, and those whose
// texts never repeat, read the same.
TEST(RostelecomReaders, XmlManyDistinctPhonesAndZonesReadAsWritten) {
    // The distinct texts must outnumber the bound on held ones, or no call would lie past it.
    // Calls whose index divides by 50 share phone 7 and those dividing by 5 share zone name 1,
    // which leaves 68600 distinct phones and 56000 distinct names; the town differs in each call.
    const int calls = 70000;
    QByteArray xml = "<BILL><MDLBILL_ID><USER_ID><VENDORS>";
    for (int i = 0; i < calls; ++i)
        xml += QStringLiteral("<MTRDATA Phonea=\"%1\" Talkdate=\"01.02.2013 10:20:30\" "
                              "Realdlit=\"1\" Zname=\"%2\" Townname=\"Т%3\" Summ=\"1\"/>")
                   .arg(i % 50 ? i : 7)
                   .arg(i % 5 ? i : 1)
                   .arg(i)
                   .toUtf8();
    xml += "</VENDORS></USER_ID></MDLBILL_ID></BILL>";
    TestKit::FixtureDir dir;
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Ростелеком: XML"));
    ASSERT_NE(info, nullptr);
    TestKit::RecordingReceiver rx;
    rx.Attach(*info->Loader);
    info->Loader->LoadDetail(dir.WriteBytes(QStringLiteral("many.xml"), xml));
    const auto records = rx.Records();
    ASSERT_EQ(records.size(), calls);
    int wrong = 0;
    for (int i = 0; i < calls; ++i) {
        const Korimo::Types::TCallRec &r = records[i];
        const QString phone = QString::number(i % 50 ? i : 7);
        const QString zone = QStringLiteral("%1: Т%2").arg(i % 5 ? i : 1).arg(i);
        if (r.PhoneNum != phone || r.ZoneVTK != zone) {
            // Counts every mismatch but prints the first four, so that a general failure does not
            // flood the output with up to 70000 messages.
            if (++wrong < 5)
                ADD_FAILURE() << i << " " << r.PhoneNum.toStdString() << " "
                              << r.ZoneVTK.toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
}

// An amount read in place is the one the conversion gives (through the nearest double);
// texts the reading in place refuses, and those no number, go the conversion's way.
TEST(RostelecomReaders, AmountsReadInPlaceAsTheConversionReadsThem) {
    // Set before either conversion runs, so that StrToFloat and the FloatToMoney call without a
    // separator read the texts under the same settings.
    Common::SetSeparators();
    const QStringList texts = {
        QStringLiteral("0.00"),
        QStringLiteral("1.01"),
        QStringLiteral("12.5"),
        QStringLiteral("7.1234"),
        QStringLiteral("7.12345"),
        QStringLiteral("999999999999.99"),
        QStringLiteral("9999999999999.9"),
        QStringLiteral("123456789012.1234"),
        QStringLiteral(".50"),
        QStringLiteral("5."),
        QStringLiteral("5"),
        QStringLiteral("1.2.3"),
        QStringLiteral("-1.50"),
        QStringLiteral(" 1.50"),
        QStringLiteral("1.50 "),
        QStringLiteral("1,50"),
        QStringLiteral("1.5a"),
        QStringLiteral("1a.50"),
        QStringLiteral("١.٥٠"),
        QStringLiteral("1.5е"),
        QStringLiteral(""),
        QStringLiteral("."),
        QStringLiteral("00012.30"),
        QStringLiteral("1e3"),
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        // Stays empty when the conversion throws. An empty optional equals another empty one but
        // no value, so the comparison asks that both routines refuse the same texts as well as
        // agree on amounts.
        std::optional<Rtl::Currency> expected;
        try {
            expected = Rtl::Currency::FromDouble(Rtl::StrToFloat(t));
        } catch (const std::exception &) {
        }
        std::optional<Rtl::Currency> got;
        try {
            got = Common::FloatToMoney(t);
        } catch (const std::exception &) {
        }
        EXPECT_EQ(got, expected);
        // Naming the point as separator must change nothing, refusals included, compared with the
        // settings made at the top.
        std::optional<Rtl::Currency> given;
        try {
            given = Common::FloatToMoney(t, QLatin1Char('.'));
        } catch (const std::exception &) {
        }
        EXPECT_EQ(given, got);
    }
}
