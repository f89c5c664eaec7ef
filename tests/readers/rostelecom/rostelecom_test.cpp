#include "core/clock.h"
#include "import/loaderscollection.h"
#include "readers/loaderregistry.h"
#include "readers/rostelecom/common.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

using Korimo::Loaders::TLoadersCollection;
namespace Common = Korimo::Loaders::Rostelecom::Common;

namespace {

const QString Fixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/rostelecom/");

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
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*info->Loader);
        rx.StopAfter(1);
        info->Loader->LoadDetail(Fixtures + QLatin1String(k.file));
        EXPECT_EQ(rx.Records().size(), k.records) << k.file;
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << k.file;
    }
}

TEST(RostelecomReaders, XmlWithTheFlagAlreadyFalseDeliversNothingAndRaisesNothing) {
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Ростелеком: XML"));
    ASSERT_NE(info, nullptr);
    TestKit::RecordingReceiver rx;
    rx.Attach(*info->Loader);
    rx.Processing = false;
    EXPECT_NO_THROW(info->Loader->LoadDetail(Fixtures + QStringLiteral("xml/missing_vendors.xml")));
    EXPECT_TRUE(rx.Deliveries().isEmpty());
}

TEST(RostelecomReaders, YearOfACallWithoutOneIsTheLatestNotAfterToday) {
    struct Case {
        QDate today;
        int month, day, year;
    };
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
    Korimo::Core::SetTodayForTests(QDate());
    EXPECT_EQ(Korimo::Core::Today(), QDate::currentDate());
}
