// The MTS HTML readers: parsing helpers, the large-page path and the readers' texts.

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/loaderscollection.h"
#include "import/textlines.h"
#include "readers/loaderregistry.h"
#include "readers/mts/html_var_1.h"
#include "readers/mts/html_var_2.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using Korimo::Loaders::MTS::HtmlCommon::TMtsHtmlLoader;
namespace V1 = Korimo::Loaders::MTS::HTML_var_1;
namespace V2 = Korimo::Loaders::MTS::HTML_var_2;

QString HtmlReadersFixture(const char *relative) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/mts/") + QString::fromUtf8(relative);
}

// One text and the length in seconds it must give. Texts that cannot be read as a duration are
// expected to give 0, not an error.
struct DurationCase {
    const char *text;
    quint32 seconds;
};

TEST(MtsHtmlParseDuration, MinutesSecondsHoursAndPlainNumbers) {
    // A lone number n gives n * 60 + n, so "45" is 2700 + 45 = 2745. Seconds above 59 are
    // accepted, as "0:61" shows. The 16-bit limit wraps silently: 70000 becomes 70000 - 65536 =
    // 4464 minutes, which is 267840 seconds, and 65536 becomes 0. An empty part, a part that is no
    // number or a fourth part makes the whole text 0.
    const DurationCase cases[] = {
        {"2:05", 125},
        {"0:45", 45},
        {"0:61", 61},
        {"1:01", 61},
        {" 2 : 05 ", 125},
        // A plain number counts as minutes and seconds alike.
        {"1", 61},
        {"45", 2745},
        // Calls of an hour and more keep their length.
        {"1:02:03", 3723},
        {"10:00:00", 36000},
        {"0:00:59", 59},
        {"", 0},
        {"abc", 0},
        {"1:xx", 0},
        {"1:2:3:4", 0},
        // Each part is kept as a 16-bit value.
        {"65536", 0},
        {"70000:00", 267840},
        {"0000000001:00", 60},
        {"1::2", 0},
        {"5:", 0},
        {":5", 0},
    };
    // The text is added to the failure message, since the two numbers alone would not tell which
    // case broke.
    for (const DurationCase &c : cases)
        EXPECT_EQ(TMtsHtmlLoader::ParseDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

// One volume text and the bytes it must give.
struct VolumeCase {
    const char *text;
    qint64 bytes;
};

// Units are powers of 1024, in Cyrillic or Latin letters of either case, and both comma and point
// serve as the decimal mark: 1.5 * 1048576 = 1572864 and 0.5 * 1024 = 512. Blanks inside a number
// are dropped, so "1 234 Кб" is 1234 * 1024 = 1263616. A number without a unit is taken as bytes,
// and a text with a colon is a time, which counts as no traffic.
TEST(MtsHtmlParseTrafficVolume, UnitsPlainNumbersAndTimes) {
    const V1::TLoader loader;
    const VolumeCase cases[] = {
        {"1,5 Мб", 1572864}, {"1.5 MB", 1572864}, {"1,5 мб", 1572864},
        {"512 Кб", 524288},  {"512 kb", 524288},  {"0,5 кб", 512},
        {"2048", 2048},      {"0:01", 0},         {"1 234 Кб", 1263616},
    };
    for (const VolumeCase &c : cases)
        EXPECT_EQ(loader.ParseTrafficVolume(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

// Three ways to fail share one error: nothing at all, a number with a unit that is not known, and
// a known unit without a number. The message repeats the text exactly as it was passed in.
TEST(MtsHtmlParseTrafficVolume, TextWithoutUnitOrNumberRaisesTheVariantsError) {
    const V1::TLoader v1;
    const V2::TLoader v2;
    for (const char *text : {"", "2 гб", "много кб"}) {
        try {
            (void)v1.ParseTrafficVolume(QString::fromUtf8(text));
            // Reached when the call returns normally. Without this line a parser that stopped
            // raising would let the test pass, because the checks stand in the catch block.
            ADD_FAILURE() << "no error for \"" << text << "\"";
        } catch (const Korimo::Classes::Exceptions::TxException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("{63553C99-65B4-49E2-8A89-450B1DDE3893}\r\n") +
                                       QString::fromUtf8(text) +
                                       QStringLiteral(" - неправильное значение \"Килобайт\""));
        }
    }
    // The second variant must raise under its own id, so that a message tells which reader it came
    // from. Here the start of the message is enough.
    try {
        (void)v2.ParseTrafficVolume(QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const Korimo::Classes::Exceptions::TxException &e) {
        EXPECT_TRUE(e.Message().startsWith(u"{56806941-CAE1-4472-8549-2992B21E9AA8}"));
    }
}

// The result is fourteen digits, year first. A one-digit day or hour gets its leading zero, so
// "1.02.2024" with "9:05:00" becomes 20240201090500.
TEST(MtsHtmlParseCallDateTime, PadsShortDayAndHourAndRejectsOtherTexts) {
    const V1::TLoader loader;
    EXPECT_EQ(loader.ParseCallDateTime(QStringLiteral("01.02.2024"), QStringLiteral("10:15:30")),
              QStringLiteral("20240201101530"));
    EXPECT_EQ(loader.ParseCallDateTime(QStringLiteral("1.02.2024"), QStringLiteral("9:05:00")),
              QStringLiteral("20240201090500"));
    // The first two cases join to 16 and 21 characters instead of the 19 of a full date and time,
    // and share one id. The third has the right length but letters where digits belong, and
    // carries another id. The shown text is the date and time joined by one blank, as they were
    // given.
    const struct {
        const char *date, *time, *guid, *shown;
    } bad[] = {
        {"01.02.2024", "10:15", "{9616ED48-38CE-43CE-9C73-D3469C8D1823}", "01.02.2024 10:15"},
        {"2024-02-01", "10:15:30:1", "{9616ED48-38CE-43CE-9C73-D3469C8D1823}",
         "2024-02-01 10:15:30:1"},
        {"dd.mm.yyyy", "10:15:30", "{908C90A5-FC72-45D2-ADCC-44D858FD39F6}", "dd.mm.yyyy 10:15:30"},
    };
    for (const auto &c : bad) {
        try {
            (void)loader.ParseCallDateTime(QString::fromUtf8(c.date), QString::fromUtf8(c.time));
            ADD_FAILURE() << c.date << " " << c.time;
        } catch (const Korimo::Classes::Exceptions::TxException &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.guid) + QStringLiteral("\r\n") +
                                       QString::fromUtf8(c.shown) +
                                       QStringLiteral(" неверная дата и время"));
        }
    }
}

// The pass overwrites bytes with blanks and never changes the length. The first CR of a CR CR LF
// goes, and so does a line feed right before "<", which joins the two lines. In the third case the
// CR before that line feed stays.
TEST(MtsHtmlPrepareBytes, BlanksBeforeTagsAfterDoubleCrAndTheUtf8Mark) {
    // The last case has three bytes and still keeps its line feed: a place is looked at when two
    // more bytes follow it, and here just one does. A page that ends in a line feed and "<"
    // therefore stays as it is.
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"a\r\r\nb", "a \r\nb"},
        {"<a>\n<b>\n", "<a> <b>\n"},
        {"<a>\r\n<b>", "<a>\r <b>"},
        {"\xEF\xBB\xBF<a>", "   <a>"},
        {"\xEF\xBB\xBF", "   "},
        {"\n<", "\n<"}, // fewer than three bytes stay as they are
        {"x\n<", "x\n<"},
    };
    for (const auto &c : cases) {
        // PrepareBytes works in place, so it gets a copy and the input stays whole for the failure
        // message.
        QByteArray data = c.in;
        TMtsHtmlLoader::PrepareBytes(data);
        EXPECT_EQ(data, c.out) << c.in.toStdString();
    }
}

// Pages of every mix of the bytes the rule looks at, each place against the rule read one
// place at a time.
TEST(MtsHtmlPrepareBytes, EveryPlaceOfLongMixesAsTheRuleReadsIt) {
    // The order matters: the first three bytes are the line ends and "<", and the rounds that draw
    // from three values pick from these alone.
    const char alphabet[] = {'\r', '\n', '<', 'a', '\xEF', '\xBB', '\xBF'};
    // A fixed seed gives the same pages on each run, so a failing round can be repeated. The
    // unsigned arithmetic wraps by definition, and the upper half is used because the low bits of
    // such a generator repeat after a short cycle.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Odd rounds draw from the three rule bytes, even rounds from all seven, which also brings in
    // pieces of the UTF-8 mark.
    for (int round = 0; round < 400; ++round) {
        // The length runs from 0 to 79, so empty pages and pages of fewer than three bytes come up
        // too.
        QByteArray in(int(next() % 80), Qt::Uninitialized);
        // Mostly line ends and "<", so that the rule's places come often and side by side.
        for (char &c : in)
            c = alphabet[next() % (round % 2 ? 3 : 7)];
        QByteArray want = in;
        // This is the rule in its plainest form. Going forward is safe although the page is
        // changed on the way: a place is decided from itself and the bytes after it, and the
        // blanks are written behind that view. The bound leaves the last two bytes untouched.
        for (qsizetype i = 0; i + 2 < want.size(); ++i)
            if ((in[i] == '\r' && in[i + 1] == '\r' && in[i + 2] == '\n') ||
                (in[i] == '\n' && in[i + 1] == '<'))
                want[i] = ' ';
        // The mark counts only at the very start of the page, and its three bytes give way to
        // three blanks so that the later bytes keep their places.
        if (want.startsWith("\xEF\xBB\xBF"))
            want.replace(0, 3, "   ");
        QByteArray got = in;
        TMtsHtmlLoader::PrepareBytes(got);
        // Compared as hex, because line ends and broken UTF-8 would be unreadable in a failure
        // message.
        EXPECT_EQ(got.toHex().toStdString(), want.toHex().toStdString()) << round;
    }
}

// The first pass's quick count against the count of the lines as they are given: pages of
// every mix of the bytes the byte pass and the line breaks look at, pages whose breaks stand
// at the edges of the pieces the file is read in, and lines near the bound of a line's length.
TEST(MtsHtmlCountPageLines, QuickCountGivesTheLinesAsTheyAreGiven) {
    // The bound is shared by the whole process, so it is put back when the test is left, also by
    // the early return of an ASSERT. A leftover of 1000 bytes would make later tests refuse
    // ordinary lines.
    struct Restore {
        ~Restore() { Korimo::Loaders::TTextLines::SetMaxLineBytes(0); }
    } restore;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString page = tmp.filePath(QStringLiteral("count.html"));
    // Writes the bytes as a page, counts its lines one way or the other and returns the outcome as
    // text. An error becomes text as well, so the two ways can be compared by one check whether
    // they count or raise.
    const auto count = [&](const QByteArray &bytes, bool quick) {
        // The one file is used again for each page, so it has to be truncated, or a shorter page
        // would keep the end of a longer one. It is closed before the count so that the buffered
        // bytes are on disk.
        QFile f(page);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Starting at -1 tells a count that was never set from a count of zero.
        qsizetype lines = -1, nonEmpty = -1;
        try {
            TMtsHtmlLoader::CountPageLines(page, quick, lines, nonEmpty);
        } catch (const std::exception &e) {
            return std::string("raised: ") + e.what();
        }
        return std::to_string(lines) + " lines, " + std::to_string(nonEmpty) + " not empty";
    };
    // No expected numbers are written down: the slow count is the measure, and the quick one must
    // give the same text, raised errors included.
    const auto same = [&](const QByteArray &bytes, const std::string &what) {
        EXPECT_EQ(count(bytes, true), count(bytes, false)) << what;
    };
    // Fixed again, so that the round number in a failure is enough to rebuild the page.
    quint32 seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Short pages: a head of a hundred lines, then a tail of the bytes the rules read.
    const QByteArray head = QByteArray("<p>\r\n").repeated(100);
    // The last two bytes make one Cyrillic letter in UTF-8 when they stand together in this order,
    // and broken text otherwise. They are drawn in every third round; the other rounds use just
    // line ends and "<".
    const char alphabet[] = {'\r', '\n', '<', 'a', '\xD0', '\xB5'};
    for (int round = 0; round < 600; ++round) {
        QByteArray tail(int(next() % 140), Qt::Uninitialized);
        for (char &c : tail)
            c = alphabet[next() % (round % 3 ? 3 : 6)];
        same(head + tail, "round " + std::to_string(round));
        // The same page behind a UTF-8 mark, which the byte pass turns into blanks on the first
        // line.
        same(QByteArray("\xEF\xBB\xBF") + head + tail, "marked round " + std::to_string(round));
    }
    // Tails that end in the middle of a rule: a lone CR, a line feed with "<" as the last byte,
    // runs of CRs and of empty lines. At the end of a page there is no next byte to decide by,
    // which is where two ways of counting could part.
    const QByteArray fixed[] = {
        "",       "\r",          "\n",     "\r\n",    "\r\r\n",   "\n<", "x\n<", "\n<a",
        "\r\n<",  "\r\r\n<",     "\n\n",   "\r\r",    "\r\r\r\n", "a\r", "a\n",  "<a>\r\n<b>\r\n",
        "\n\r\n", "\r\n\r\n<p>", "\r\r\r", "\n\n\n<",
    };
    for (const QByteArray &tail : fixed)
        same(head + tail, "tail " + tail.toHex().toStdString());
    // Breaks at the edges of the pieces of a megabyte the file is read in.
    const qsizetype piece = qsizetype(1) << 20;
    // The mark begins at byte 1048576 + shift. With shift -1 the first byte of CR CR LF ends one
    // piece and the other two open the next; with -4 the mark lies wholly before the edge and with
    // 4 wholly after it.
    for (qsizetype shift = -4; shift <= 4; ++shift) {
        for (const QByteArray &mark : {QByteArray("\r\r\n"), QByteArray("\n<"), QByteArray("\r\n"),
                                       QByteArray("\r"), QByteArray("\r\n<"), QByteArray("\n\n")}) {
            // The filler takes off the length of the head, so that the place of the mark is
            // counted from the start of the file and not from the end of the head.
            QByteArray bytes = head;
            bytes += QByteArray(piece - bytes.size() + shift, 'a');
            bytes += mark;
            bytes += "<b>\r\n\r\n";
            same(bytes, "piece edge " + std::to_string(shift) + " " + mark.toHex().toStdString());
        }
    }
    // Lines near a small bound: the quick count leaves them to the lines as they are given,
    // which tell the line over it by its number.
    Korimo::Loaders::TTextLines::SetMaxLineBytes(1000);
    // The lengths crowd around 839 and around the bound of 1000 itself, where a difference of one
    // byte can change how a line is handled, with a few ordinary and clearly too long ones beside
    // them.
    for (int length : {100, 700, 830, 837, 838, 839, 840, 841, 900, 990, 997, 998, 999, 1000, 1001,
                       1002, 1300}) {
        // Once with a break and further lines behind the long line, and below once as the last
        // line without a break, where its end is the end of the file.
        same(head + QByteArray(length, 'a') + "\r\n<p>\r\n", "line of " + std::to_string(length));
        same(head + QByteArray(length, 'a'), "last line of " + std::to_string(length));
    }
    // The comparisons above would also hold if neither way raised anything, so this makes sure
    // that 1300 bytes under a bound of 1000 really are refused. Finding "raised:" at position 0
    // means the text begins with it.
    EXPECT_EQ(count(head + QByteArray(1300, 'a') + "\r\n", true).rfind("raised:", 0), 0u);
}

// A break goes in where an opening tag directly follows a ">". Closing tags stay on the line, as
// "</td></tr>" shows, and one blank between two tags is enough to prevent the break.
TEST(MtsHtmlSplitTags, OpeningTagsAfterATagStartNewLines) {
    EXPECT_EQ(TMtsHtmlLoader::SplitTags("<tr><td>1</td><td>2</td></tr>"),
              QByteArray("<tr>\r\n<td>1</td>\r\n<td>2</td></tr>"));
    EXPECT_EQ(TMtsHtmlLoader::SplitTags("<a> <b>"), QByteArray("<a> <b>"));
}

// The quick path gives what the general routine gives, on the cells of the pages and on lines
// where a tag is left open or a ">" stands outside the tags.
TEST(MtsHtmlPlainText, AnswersAsRemoveTags) {
    // Only inputs are listed, since the expected text is worked out in the loop below. A new case
    // needs no answer beside it, just a line on which a shortcut might go wrong.
    const char *const lines[] = {
        "<td style=\"text-align:left\">01.02.2024</td>",
        "<td>13:05:07</td>",
        "  <td> 9:05:00 </td>  ",
        "<td></td>",
        "<td><b>01.</b>02.<i>2024</i></td>",
        "before <td>after</td> tail",
        "no tags at all",
        "<td>open",
        "<td>a > b</td>",
        "a > b <td>c</td>",
        "<td>x</td> > <td>y</td>",
        "<td>x<y</td>",
        "<<td>>",
        "<td>&lt;--7916</td>",
        "<!-- note --><td>01.02.2024</td>",
        "<td>01.02.2024</td><!-- open",
        "",
        "   ",
        "<td>a</td><td>b</td>",
        "<td> a </td><td> b </td> tail ",
        "<td>a</td>  ",
        "<td>  </td><td>b</td>",
        "<td>  </td>x",
        "<b></b><i></i>",
        "<td>a</td><td></td><td>c</td>",
        // Cells alone, which the quick path takes, and near misses of them.
        " <td>13:05:07</td>",
        "\t <td class=\"c\">Телеф. Ёё</td>",
        "<td> </td>",
        "<td></td> ",
        "<td>a>b</td>",
        "<td>a</td>>",
        "<a<b>x</c>",
        "<td>x</t<d>",
        "<td>x<</td>",
        "<>x</>",
        "<>",
        "<><>",
        "<td>x",
        "x<td>y</td>",
        "<td>0123456789abcdef</td>",
        "<td>ё</td>",
    };
    // The general routine followed by Trim is the measure. PlainText may take any shortcut as long
    // as its answer is the same, so a change to RemoveTags has to be followed there.
    for (const char *line : lines) {
        const QString text = QString::fromUtf8(line);
        EXPECT_EQ(TMtsHtmlLoader::PlainText(text),
                  Korimo::Classes::Common::CommonMethods::Trim(
                      Korimo::Classes::Common::CommonMethods::RemoveTags(text)))
            << line;
    }
}

// The markers are looked for before the entities are decoded. Otherwise the "<" that comes out of
// "&lt;" would be taken for the end marker and the number after it would be lost. The non-breaking
// space is trimmed like an ordinary blank.
TEST(MtsHtmlExtractText, MarkersEntitiesAndTrimming) {
    EXPECT_EQ(TMtsHtmlLoader::ExtractText(QStringLiteral("<td> &lt;--7916&nbsp;</td>"),
                                          QStringLiteral(">"), QStringLiteral("<")),
              QStringLiteral("<--7916"));
    // An absent start marker keeps the text from its start, an absent end marker to its end.
    EXPECT_EQ(TMtsHtmlLoader::ExtractText(QStringLiteral("a b</b>"), QStringLiteral("<b>"),
                                          QStringLiteral("</b>")),
              QStringLiteral("a b"));
    // An empty end marker keeps everything up to the end, the closing tag included.
    EXPECT_EQ(TMtsHtmlLoader::ExtractText(QStringLiteral("x<strong>79</strong>"),
                                          QStringLiteral("<strong>"), QString()),
              QStringLiteral("79</strong>"));
}

// The amount is divided by 1.18 and kept to four places: 1000 gives 847.4576. Trailing zeros and
// the decimal point are dropped, so 118 gives "100" and not "100.0000".
TEST(MtsHtmlAmountWithoutVat, ShortestDecimalText) {
    EXPECT_EQ(TMtsHtmlLoader::AmountWithoutVat(1000), QStringLiteral("847.4576"));
    EXPECT_EQ(TMtsHtmlLoader::AmountWithoutVat(118), QStringLiteral("100"));
    EXPECT_EQ(TMtsHtmlLoader::AmountWithoutVat(0), QStringLiteral("0"));
}

// Restores the large-page threshold and the temporary folder.
class MtsHtmlLargePage : public testing::Test {
protected:
    // Remembers the variable before a test redirects it. A null array means that it was not set at
    // all, which is not the same as set to nothing.
    void SetUp() override { FOldTmp = qgetenv("TMPDIR"); }
    // Runs after a failed ASSERT as well, so a test that stops halfway does not leave its
    // threshold or folder to the next one.
    void TearDown() override {
        TMtsHtmlLoader::SetTempFileThreshold(-1);
        // An unset variable has to be unset again; writing the null array back would leave it set
        // to an empty text.
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
    }
    QByteArray FOldTmp;
};

TEST_F(MtsHtmlLargePage, PageAboveTheThresholdIsReadThroughATemporaryFileThatIsRemoved) {
    // Checks that the usual threshold of 150 * 1048576 bytes is in force, so the direct read below
    // really takes the ordinary path and is a fair measure.
    ASSERT_EQ(TMtsHtmlLoader::TempFileThreshold(), 157286400);
    const QString page = HtmlReadersFixture("html_var_1/calls_utf8.html");
    V1::TLoader inMemory;
    const TestKit::ReaderRun direct = TestKit::RunReader(inMemory, page);
    // Guards the comparison below, which two empty runs would pass as well.
    ASSERT_GT(direct.records.size(), 20);

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // An empty folder of the test's own, so whatever is found in it after the load was left behind
    // by the load.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // With 100 bytes as the threshold the small fixture already counts as a large page.
    TMtsHtmlLoader::SetTempFileThreshold(100);
    V1::TLoader throughFile;
    const TestKit::ReaderRun viaFile = TestKit::RunReader(throughFile, page);
    EXPECT_EQ(TestKit::ReaderRunText(viaFile, page), TestKit::ReaderRunText(direct, page));
    // QDir counts "." and ".." and skips hidden names unless told otherwise, so both flags are
    // needed: the first two would make the folder look full, and a leftover hidden file would go
    // unseen.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(MtsHtmlLargePage, TemporaryFileThatCannotBeCreatedFailsTheFile) {
    // Made while TMPDIR still has its old value. Once the variable names a plain file, this folder
    // could not be created either.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A page of few lines is held whole, so it takes the temporary file above the threshold.
    const QString page = tmp.filePath(QStringLiteral("few_lines.html"));
    {
        // The inner block closes the page before it is loaded, so that its bytes are on disk and
        // not in the buffer.
        QFile p(page);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write("<html><head><title>Bill</title></head><body><table><tr><td>1</td><td>2</td>"
                "</tr></table></body></html>\r\n<p></p>\r\n");
    }
    // A plain file as the temporary folder: nothing can be created in it.
    const QString notADir = tmp.filePath(QStringLiteral("file"));
    // Opening for writing is what creates the file; it can stay empty.
    QFile f(notADir);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("TMPDIR", QFile::encodeName(notADir));
    TMtsHtmlLoader::SetTempFileThreshold(100);
    V2::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, page);
    EXPECT_TRUE(run.records.isEmpty());
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().startsWith(QStringLiteral("Ошибка во время загрузки файла \"") +
                                             page + QStringLiteral("\", строка 1:\r\n")))
        << run.boxes.first().toStdString();
    // Looks for the fixed words alone and leaves the rest of the message open.
    EXPECT_TRUE(run.boxes.first().contains(QStringLiteral("Cannot create file")));
}

// The caller and the loader share the flag by pointer. The reader has to notice when it drops and
// end without an error or a box, and the records given out before that stay with the caller.
TEST(MtsHtmlReaders, StopEndsTheLoadQuietlyAndKeepsWhatCame) {
    const QString page = HtmlReadersFixture("html_var_1/calls_utf8.html");
    // With 0 the flag is down before the load begins, so nothing may come. With 12 it drops inside
    // the callback for the twelfth record, and a thirteenth must not follow.
    for (int stopAfter : {0, 12}) {
        V1::TLoader loader;
        bool processing = stopAfter > 0;
        QList<int> percents;
        QStringList codes;
        // Called once for each record. The size is compared after the append, so the flag falls
        // while the record that reaches the count is being handled.
        loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int percent) {
            percents << percent;
            codes << rec->ServicePrep;
            if (percents.size() == stopAfter)
                processing = false;
        });
        TestKit::DialogRecorder dialogs;
        EXPECT_NO_THROW(loader.LoadDetail(page));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << stopAfter;
        // An ASSERT, because the slices below rely on there being twelve entries.
        ASSERT_EQ(percents.size(), stopAfter);
        if (stopAfter == 0)
            continue;
        // Eight charges, the two discount records, then calls; the discount goes out at 0 and
        // the rest rise with the line, below 100 (the trailing empty lines count).
        EXPECT_EQ(codes.mid(8, 2),
                  (QStringList{QStringLiteral("OTHER_PLATA"), QStringLiteral("OTHER_PLATA")}));
        EXPECT_EQ(percents.mid(8, 2), (QList<int>{0, 0}));
        // Leaves out the two discount records at positions 8 and 9, whose 0 would break the rising
        // order.
        QList<int> rising = percents.mid(0, 8) + percents.mid(10);
        EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
        EXPECT_GT(rising.first(), 0);
        EXPECT_LT(rising.last(), 100);
    }
}

// Each phone heading gives the phone of the call after it, whatever stands before its words;
// lines that only resemble one (the words in Latin letters, in another case, cut short) give
// none.
TEST(MtsHtmlReaders, PhoneHeadingsAndNearMisses) {
    // The heading may take one line or two, which is why it is a list. The phone is the one
    // expected on the call that follows.
    struct Case {
        const char *what;
        QStringList heading;
        QString phone;
    };
    // An empty text: the call itself is still read, just without a phone.
    const QString none;
    // The headings hold 79161234567; the leading 7 is dropped in the record.
    const QString phone = QStringLiteral("9161234567");
    // In the subscriber number cell the heading counts only when its м is written as the entity
    // &#1084;, and the same words in plain letters give no phone. The pair at the two ends of the
    // list pins that down, so decoding entities before the headings are compared would break both.
    const QList<Case> cases = {
        {"number in the heading",
         {QStringLiteral("<td>Телефон номер<strong>79161234567</strong></td>")},
         phone},
        {"number on the next line",
         {QStringLiteral("<td>Телефон номер</td>"),
          QStringLiteral("<td><strong>79161234567</strong></td>")},
         phone},
        {"after the number word",
         {QStringLiteral("<td class=\"x\">Сетевой ресурс 79161234567</td>")},
         phone},
        {"number word and strong",
         {QStringLiteral("<td>Сетевой ресурс <strong>79161234567</strong></td>")},
         phone},
        {"subscriber number cell",
         {QStringLiteral("<td>Абонентский но&#1084;ер</td>"),
          QStringLiteral("<td>79161234567</td>")},
         phone},
        {"Latin letters",
         {QStringLiteral("<td>Telefon nomer<strong>79161234567</strong></td>")},
         none},
        {"other case",
         {QStringLiteral("<td>телефон Номер<strong>79161234567</strong></td>")},
         none},
        {"cut short", {QStringLiteral("<td>Сетевой ресур 79161234567</td>")}, none},
        {"entity written out",
         {QStringLiteral("<td>Абонентский номер</td>"), QStringLiteral("<td>79161234567</td>")},
         none},
    };
    // One complete call row, a cell to a line, in the order the reader expects: date, time, other
    // party, two empty cells, service, place, duration and price.
    const QStringList call = {QStringLiteral("<tr style=\"font-weight: normal; font-size: 7pt;\">"),
                              QStringLiteral("<td style=\"text-align:left\">01.02.2024</td>"),
                              QStringLiteral("<td>13:05:07</td>"),
                              QStringLiteral("<td>79031000001</td>"),
                              QStringLiteral("<td></td>"),
                              QStringLiteral("<td></td>"),
                              QStringLiteral("<td>Телеф.</td>"),
                              QStringLiteral("<td>МСК</td>"),
                              QStringLiteral("<td>1:05</td>"),
                              QStringLiteral("<td>3,00</td>"),
                              QStringLiteral("</tr>")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList lines = {QStringLiteral("<html>"),
                             QStringLiteral("<meta http-equiv=\"Content-Type\" "
                                            "content=\"text/html; charset=utf-8\">"),
                             QStringLiteral("<table>")};
        // The heading has to stand before the call, since a phone applies to the rows that come
        // after it.
        lines << c.heading << call;
        // A page of few lines is held whole and read another way, so empty paragraphs bring each
        // page up to 150 lines.
        while (lines.size() < 150)
            lines << QStringLiteral("<p></p>");
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("h.html"), lines.join(QStringLiteral("\r\n")),
                          Platform::TextEncoding::Utf8);
        V1::TLoader loader;
        const TestKit::ReaderRun run = TestKit::RunReader(loader, path);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
        // One record in every case, near misses included. What changes is the phone alone.
        ASSERT_EQ(run.records.size(), 1);
        EXPECT_EQ(run.records[0].PhoneNum, c.phone);
        // Shows that the row was read in full and was not disturbed by the heading before it.
        EXPECT_EQ(run.records[0].CallDateTime, QStringLiteral("20240201130507"));
    }
}

// A row whose start line is a bare "<td>" is found by its date cell alone: date cells at
// every place of lines of many lengths, and near misses of them.
TEST(MtsHtmlReaders, DateCellsFoundWhereverTheyStand) {
    // A date line and whether it must open a call row.
    struct Case {
        QString dateLine;
        bool row;
    };
    QList<Case> cases;
    // Zero to eleven blanks go before the cell, after it and inside its tag, so the date starts at
    // many different offsets in lines of many lengths. A search that steps over several characters
    // at a time has to find them all.
    for (int k = 0; k < 12; ++k) {
        const QString blanks(k, QLatin1Char(' '));
        cases.append({blanks + QStringLiteral("<td>01.02.2024</td>"), true});
        cases.append({QStringLiteral("<td>01.02.2024</td>") + blanks, true});
        cases.append({QStringLiteral("<td class=\"c%1\">01.02.2024</td>").arg(blanks), true});
    }
    cases.append({QStringLiteral("<td style=\"text-align:left\">01.02.2024</td>"), true});
    // Right in length and points, but with letters outside ASCII where the day belongs.
    cases.append({QStringLiteral("<td>Ёё.02.2024</td>"), false});
    // Each differs from a date cell in one small thing. The date has to fill the cell exactly, two
    // digits, two digits and four digits parted by points, with ">" right before it and "<" right
    // after it. A blank inside the cell or a missing closing tag is enough to refuse it.
    for (const char *miss : {"<td>01.02.2024 </td>", "<td>1.02.2024</td>", "<td>01,02.2024</td>",
                             "<td>01.02.202</td>", "<td>0a.02.2024</td>", "<td>01.02.20245</td>",
                             "<td> 01.02.2024</td>", "<td>01.022.024</td>", "<td>01.02.2024"})
        cases.append({QString::fromUtf8(miss), false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dateLine.toStdString());
        // The row opens with a bare "<tr>" and "<td>", without the style that marks call rows in
        // the other tests, so nothing but the date line can show that a call begins.
        QStringList lines = {QStringLiteral("<html>"),
                             QStringLiteral("<meta http-equiv=\"Content-Type\" "
                                            "content=\"text/html; charset=utf-8\">"),
                             QStringLiteral("<table>"),
                             QStringLiteral("<td>Телефон номер<strong>79161234567</strong></td>"),
                             QStringLiteral("<tr>"),
                             QStringLiteral("<td>"),
                             c.dateLine,
                             QStringLiteral("<td>13:05:07</td>"),
                             QStringLiteral("<td>79031000001</td>"),
                             QStringLiteral("<td></td>"),
                             QStringLiteral("<td></td>"),
                             QStringLiteral("<td>Телеф.</td>"),
                             QStringLiteral("<td>МСК</td>"),
                             QStringLiteral("<td>1:05</td>"),
                             QStringLiteral("<td>3,00</td>"),
                             QStringLiteral("</tr>")};
        while (lines.size() < 150)
            lines << QStringLiteral("<p></p>");
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("d.html"), lines.join(QStringLiteral("\r\n")),
                          Platform::TextEncoding::Utf8);
        V1::TLoader loader;
        const TestKit::ReaderRun run = TestKit::RunReader(loader, path);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
        // A near miss gives no record at all, and the check on the boxes above shows that it is
        // passed over without an error.
        ASSERT_EQ(run.records.size(), c.row ? 1 : 0);
        if (c.row) {
            EXPECT_EQ(run.records[0].CallDateTime, QStringLiteral("20240201130507"));
        }
    }
}

// Call rows whose cells hold entities, blanks and the words the service kind is read from,
// each beside near misses of them, on lines that start with a blank or not.
TEST(MtsHtmlReaders, CallCellsWithEntitiesAndServiceWords) {
    struct Case {
        QString party, service, volume, record;
    };
    // A party that starts with "<--" after decoding makes the call incoming, and one arrow is cut:
    // "<--<--7903" leaves "<--7903". "&amp;lt;" is decoded twice, while "&lt" without its
    // semicolon stays as written. Traffic words or a byte unit make a row INTERNET, so "Другое"
    // with "2 KB" is 2048 bytes. SMS and ussd rows get volume 0 whatever their cell holds. LOCAL
    // needs "Телеф." in exactly this case; "ТЕЛЕФ." is still a call, but OTHER.
    const QList<Case> cases = {
        {"79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|79031000001|79031000001|65|O||Телеф.|CALL||||LOCAL|3"},
        {"&lt;--79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|<--79031000001|79031000001|65|I||Телеф.|CALL||||LOCAL|3"},
        {"&LT;--79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|<--79031000001|79031000001|65|I||Телеф.|CALL||||LOCAL|3"},
        {"&amp;lt;--79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|<--79031000001|79031000001|65|I||Телеф.|CALL||||LOCAL|3"},
        {"&lt;&gt;79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|<>79031000001|<>79031000001|65|O||Телеф.|CALL||||LOCAL|3"},
        {"&lt--79031000001", "Телеф.", "1:05",
         "9161234567|20240201130507|&lt--79031000001|&lt--79031000001|65|O||Телеф.|CALL||||LOCAL|"
         "3"},
        {"7903&lt;", "Телеф.", "1:05",
         "9161234567|20240201130507|7903<|7903<|65|O||Телеф.|CALL||||LOCAL|3"},
        {" &lt;--79031000001&nbsp;", "Телеф.", "1:05",
         "9161234567|20240201130507|<--79031000001|79031000001|65|I||Телеф.|CALL||||LOCAL|3"},
        {"&lt;--&lt;--7903", "Телеф.", "1:05",
         "9161234567|20240201130507|<--<--7903|<--7903|65|I||Телеф.|CALL||||LOCAL|3"},
        {"internet.mts.ru", "GPRS", "1,5 Мб",
         "9161234567|20240201130507|internet.mts.ru|internet.mts.ru|1572864|O||GPRS|INTERNET||||"
         "OTHER|3"},
        {"wap.mts.ru", "Данные", "512 Кб",
         "9161234567|20240201130507|wap.mts.ru|wap.mts.ru|524288|O||Данные|INTERNET||||OTHER|3"},
        {"INTERNET", "Данные", "10",
         "9161234567|20240201130507|INTERNET|INTERNET|10|O||Данные|INTERNET||||OTHER|3"},
        {"MMS-центр", "Сообщ.", "1",
         "9161234567|20240201130507|MMS-центр|MMS-центр|0|O||Сообщ.|SMS||||OTHER|3"},
        {"79031000001", "SMS", "1",
         "9161234567|20240201130507|79031000001|79031000001|0|O||SMS|SMS||||OTHER|3"},
        {"79031000001", "ТЕЛЕФ.", "1:05",
         "9161234567|20240201130507|79031000001|79031000001|65|O||ТЕЛЕФ.|CALL||||OTHER|3"},
        {"79031000001", "Другое", "2 KB",
         "9161234567|20240201130507|79031000001|79031000001|2048|O||Другое|INTERNET||||OTHER|3"},
        {"79031000001", "", "1:05",
         "9161234567|20240201130507|79031000001|79031000001|65|O|||CALL||||OTHER|3"},
        {"79031000001", "ussd", "1:05",
         "9161234567|20240201130507|79031000001|79031000001|0|O||ussd|OTHER||||OTHER|3"},
    };
    // The styled row start that opens each call on this page.
    const QString start = QStringLiteral("<tr style=\"font-weight: normal; font-size: 7pt;\">");
    QStringList lines = {QStringLiteral("<html>"),
                         QStringLiteral("<meta http-equiv=\"Content-Type\" "
                                        "content=\"text/html; charset=utf-8\">"),
                         QStringLiteral("<table>"),
                         QStringLiteral("<td>Телефон номер<strong>79161234567</strong></td>")};
    QStringList records;
    // All cases go into one page under a single heading, so a row that is misread can also upset
    // the ones after it.
    for (qsizetype k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        // Every second row has a blank before some of its cells. It must make no difference, so
        // the expected records do not mention it.
        const QString blank = k % 2 ? QStringLiteral(" ") : QString();
        lines << start << blank + QStringLiteral("<td style=\"text-align:left\">01.02.2024</td>")
              << blank + QStringLiteral("<td>13:05:07</td>")
              << blank + QStringLiteral("<td>") + c.party + QStringLiteral("</td>")
              << QStringLiteral("<td></td>") << QStringLiteral("<td></td>")
              << blank + QStringLiteral("<td>") + c.service + QStringLiteral("</td>")
              << QStringLiteral("<td>МСК</td>")
              << QStringLiteral("<td>") + c.volume + QStringLiteral("</td>")
              << blank + QStringLiteral("<td>3,00</td>") << QStringLiteral("</tr>");
        records << c.record;
    }
    // The eighteen rows of eleven lines and the four lines before them make 202, and the padding
    // brings the page to 300.
    while (lines.size() < 300)
        lines << QStringLiteral("<p></p>");
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("c.html"), lines.join(QStringLiteral("\r\n")),
                                       Platform::TextEncoding::Utf8);
    V1::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, path);
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    QStringList texts;
    for (const auto &r : run.records)
        texts << TestKit::RecordText(r);
    // The lists are compared as a whole, which also catches a row that is missing, doubled or out
    // of order.
    EXPECT_EQ(texts, records);
}

// The order within the group is part of what is checked: variant 1 comes first and variant 2
// second, whatever other readers follow.
TEST(MtsHtmlReaders, FirstTwoReadersOfTheGroupWithTheirTexts) {
    using Korimo::Loaders::TLoadersCollection;
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    QList<Korimo::Loaders::ILoaderPtr> mts;
    c.GetLoadersFromGroup(QStringLiteral("МТС"), mts);
    // An ASSERT, since the loop below reads the first two entries by index.
    ASSERT_GE(mts.size(), 2);
    const struct {
        const char *name, *date;
    } expected[] = {{"МТС: HTML (вариант 1)", "13.03.2018"},
                    {"МТС: HTML (вариант 2)", "10.07.2014"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mts[i]->GetLoaderName(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(mts[i]->GetReleaseDate(), QString::fromUtf8(expected[i].date));
        EXPECT_EQ(mts[i]->GetLoaderRemarks(), QString());
        EXPECT_EQ(mts[i]->GetFileExt(), QStringLiteral("*.html"));
        // The filter is a run of label and pattern pairs parted by bars: the two HTML extensions
        // first, then all files. It accepts more than the single pattern of GetFileExt.
        EXPECT_EQ(mts[i]->GetFileExtFilter(), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
    }
}

} // namespace

namespace {

// The streamed page of near misses (its fixture case holds the records): the percentages
// follow its lines up to the call on its last line.
TEST(MtsHtmlReaders, StreamedNearMissesRiseWithTheirLines) {
    // The receiver has to be attached before the load, and the dialog recorder has to exist by
    // then, or a message box would not be caught.
    V1::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(HtmlReadersFixture("html_var_1/streamed_near_misses.html"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    // The fourteen values never fall, and the call on the last line goes out at 50 and not at 100.
    // A change in how the lines are counted or passed over would shift these numbers even if the
    // records stayed the same.
    EXPECT_EQ(rx.Percents(), (QList<int>{12, 14, 17, 25, 27, 30, 32, 35, 38, 40, 43, 45, 48, 50}));
}

// A line over the bound after many short ones is told by its number, however the short lines
// before it were counted.
TEST(MtsHtmlReaders, LongLineAfterManyShortOnesIsToldByItsNumber) {
    // Puts the shared bound back on every way out, the early returns of the ASSERTs included.
    struct Restore {
        ~Restore() { Korimo::Loaders::TTextLines::SetMaxLineBytes(0); }
    } restore;
    // 4 * 1048576 = 4194304 bytes, the number the message below has to name.
    Korimo::Loaders::TTextLines::SetMaxLineBytes(4 << 20);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString page = tmp.filePath(QStringLiteral("long.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five lines, which count towards the number in the message.
    f.write("<html>\r\n<head>\r\n<meta charset=utf-8>\r\n</head>\r\n<body>\r\n");
    // Two hundred short lines that end by turns in CR LF and CR CR LF. The doubled CR must count
    // as one break; taken as two it would push the number in the message up.
    for (int k = 0; k < 200; ++k)
        f.write(k % 2 ? "<p></p>\r\n" : "<p></p>\r\r\n");
    f.write(QByteArray(5 << 20, 'x') + "\r\n<p></p>\r\n");
    f.close();
    V2::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, page);
    // The long line ends the whole file, so nothing from the lines before it is given out.
    EXPECT_TRUE(run.records.isEmpty());
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().contains(QStringLiteral("Строка 206 длиннее 4194304 байт")))
        << run.boxes.first().toStdString();
}

// A page without line breaks is refused before it is held whole; the one-line page of
// ordinary size is read (the one_line fixture).
TEST(MtsHtmlReaders, PageWithALineOverTheBoundEndsWithItsBox) {
    // Here too the bound is shared by the process and must not outlive the test.
    struct Restore {
        ~Restore() { Korimo::Loaders::TTextLines::SetMaxLineBytes(0); }
    } restore;
    // 64 * 1024 = 65536, far below the line of 3 MiB written next, so the refusal comes from the
    // length and does not need a huge page.
    Korimo::Loaders::TTextLines::SetMaxLineBytes(64 * 1024);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString page = tmp.filePath(QStringLiteral("nul.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html>\r\n<body>\r\n" + QByteArray(3 << 20, '\0') + "\r\n</html>\r\n");
    f.close();
    V2::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, page);
    EXPECT_TRUE(run.records.isEmpty());
    // One box in all: the refusal ends the load, and the closing line of the page brings no second
    // message.
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().contains(QStringLiteral("Строка 3 длиннее 65536 байт")))
        << run.boxes.first().toStdString();
}

} // namespace
