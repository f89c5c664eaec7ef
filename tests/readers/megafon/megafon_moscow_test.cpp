// The Megafon Moscow readers beyond their file cases: the hand scans against the expressions
// they stand for, stopping, files that cannot be read, the percentages, a page that the
// whole-text search must not get stuck on, and the bill year of the XML reader.
#include "core/clock.h"
#include "import/iloader.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/zip/zip.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/moscow_common.h"
#include "readers/megafon/moscow_html_var1.h"
#include "readers/megafon/moscow_html_var2.h"
#include "readers/megafon/moscow_html_var3.h"
#include "readers/megafon/moscow_html_var4.h"
#include "readers/megafon/moscow_html_var5.h"
#include "readers/megafon/moscow_piter_xml.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <memory>

namespace Megafon = Korimo::Loaders::Megafon;
namespace Scan = Megafon::Moscow::Scan;
using Platform::TextEncoding;

namespace {

// Lines that put the hand scans to the test: look-alikes before the real cell, cells cut
// short, empty cells, nested tags, wildcards of the expressions met by other characters.
const QStringList &AwkwardLines() {
    // What to expect of such lines: in ">a>b<c" the first cell is "a>b", since its text runs from
    // the first ">" to the next "<", while the second cell is "b". In
    // "<td>1:0:00</td><td>10:00:00</td>" a time scan has to give up the first cell and go on to
    // the second. A new line added here is tried on every scan.
    static const QStringList lines = {
        QString(),
        QStringLiteral("<td>9161234567</td>"),
        QStringLiteral("<td>916123456</td><td>91612345678</td><td>9161234567</td>"),
        QStringLiteral(">9161234567"),
        QStringLiteral("<td><b>9161234567</b></td>"),
        QStringLiteral("<td>02.07.2014</td>"),
        QStringLiteral("<td>02x07y2014</td><td>02.07.201</td>"),
        QStringLiteral("<td>02.07.2014 10:00:00</td>"),
        QStringLiteral("<td>10:00:00</td><td>1:00:00</td>"),
        QStringLiteral("<td>1:0:00</td><td>10:00:00</td>"),
        QStringLiteral("<td class=\"c\"><span>Исходящий</span></td>"),
        QStringLiteral("<td></td>"),
        QStringLiteral("><"),
        QStringLiteral(">a>b"),
        QStringLiteral(">a>b<c"),
        QStringLiteral("x>>y<"),
        QStringLiteral("<td>1,50</td>"),
        QStringLiteral("<td>1.50</td><td>2|3,4</td>"),
        QStringLiteral("<td><b>1,50</b></td>"),
        QStringLiteral(">1,50<"),
        QStringLiteral(">x>1,50<"),
        QStringLiteral(">>1<"),
        QStringLiteral("<td>1,50 </td><td>x</td><td>,|</td>"),
        QStringLiteral("<div style=\"left:113.4px\"><span>a</span><span>300,00</span></div>"),
        QStringLiteral("<div style=\"left:113x4px\"><span>a</span><span>3</span></div>"),
        QStringLiteral("left:113.4px><b>1,0</b>"),
        QStringLiteral("left:113.4px>1<left:113.4px>a>2<"),
        QStringLiteral("<i>left:986.58px</i><b>q</b>x>5<"),
        QStringLiteral("<td>left:154.98px</td>"),
    };
    return lines;
}

// The scan gives what the expression gives: whether it matches and group 1.
// A row text recoded in its own room is the text the recoding gives as a new one: UTF-8
// Cyrillic read in Windows-1251 ("Ё"/"ё" too), its byte 0x98 read as its unassigned
// character, cut sequences, letters without a Windows-1251 byte, plain and empty texts, and
// runs around the sixteen bytes decoded at once.
TEST(MegafonMoscowScans, RowTextsRecodedInPlaceAsByTheTextRoutine) {
    using Platform::CodePage;
    // Builds a garbled text as a row would hold it. Each Cyrillic letter has two bytes in UTF-8,
    // the first 0xD0 or 0xD1, and these read as "Р" or "С" in Windows-1251. "Ж" is 0xD0 0x96 and
    // so becomes "Р" and a dash.
    const auto read = [](const QString &t) { return CodePage::DecodeAnsi(t.toUtf8()); };
    // A null text and an empty one both stand in the list, because the recoding must keep them
    // apart. The texts cut with left() end or break off in the middle of a letter's two
    // characters.
    QStringList texts = {QString(),
                         QStringLiteral(""),
                         QStringLiteral("8495"),
                         read(QStringLiteral("Москва")),
                         read(QStringLiteral("Ёлки ёж и Иван")),
                         read(QStringLiteral("СМС 12")),
                         read(QStringLiteral("Москва")).left(3),
                         read(QStringLiteral("Ж")).left(1) + QStringLiteral("abc"),
                         QStringLiteral("Р") + QChar(0x0098) + QStringLiteral("x"),
                         QStringLiteral("Р") + QChar(0xFFFD) + QStringLiteral("x"),
                         QStringLiteral("РС"),
                         QStringLiteral("Сſ"),
                         QStringLiteral("Привет Р"),
                         QStringLiteral("Р") + QChar(0) + QStringLiteral("С")};
    // The first text has 2n characters, so 7, 8 and 9 give 14, 16 and 18, around one block of
    // sixteen. The second moves a single letter along behind plain ones: with n = 15 its two
    // characters stand at 15 and 16, on both sides of the block's edge.
    for (int n : {7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        texts << read(QString(n, QChar(u'ё')));
        texts << QString(n, QLatin1Char('a')) + read(QStringLiteral("Р"));
    }
    // One byte buffer serves all the texts, as it would for the rows of a page. Long and short
    // texts take turns, so bytes left from the one before would spoil the next result.
    QByteArray bytes;
    QString kept = QStringLiteral("room");
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        // The form that returns a new text is the measure for both calls in place.
        const QString expected = Megafon::Moscow::FromUtf8IfCyrillic(t);
        // A copy, since the routine overwrites its argument and the text is needed again below.
        QString inPlace = t;
        Megafon::Moscow::FromUtf8IfCyrillic(inPlace, bytes);
        EXPECT_EQ(inPlace, expected);
        // Comparing two QStrings takes null and empty as equal, so this difference needs its own
        // check.
        EXPECT_EQ(inPlace.isNull(), expected.isNull());
        // The second run uses a text that already has room from the rows before, filled again
        // through a view. Only its characters are compared, not whether it is null.
        Korimo::Types::SetText(kept, QStringView(t));
        Megafon::Moscow::FromUtf8IfCyrillic(kept, bytes);
        EXPECT_EQ(kept, expected);
    }
}

// Runs each hand scan and the expression it replaces over the awkward lines, and asks for the same
// answer. The expression is the definition: a scan may be faster, but must not find more, less or
// another place.
TEST(MegafonMoscowScans, FindWhatTheirExpressionsFind) {
    using ScanFn = std::function<bool(QStringView, QString &)>;
    // Several entries share a scan because the expressions differ in spelling alone, as with the
    // escaped colons of the time. The flag of Date tells two real variants apart: false takes any
    // character between the digits, so "02x07y2014" passes, and true wants dots. Inside the
    // brackets of the amounts the bar is a plain character, so "2|3,4" is an amount.
    const struct {
        const char *pattern;
        ScanFn scan;
    } scans[] = {
        {">(\\d{10})<", Scan::TenDigits},
        {">(\\d\\d.\\d\\d.\\d\\d\\d\\d)<",
         [](QStringView l, QString &g) { return Scan::Date(l, false, g); }},
        {">(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)<",
         [](QStringView l, QString &g) { return Scan::Date(l, true, g); }},
        {">(\\d\\d:\\d\\d:\\d\\d)<", Scan::Time},
        {">(\\d\\d\\:\\d\\d\\:\\d\\d)<", Scan::Time},
        {">(.*?)<", Scan::FirstCell},
        {">(.*?)<",
         [](QStringView l, QString &g) {
             // The view form gives a piece of the line itself. It is copied into the group so that
             // this entry can be compared like the others.
             QStringView v;
             const bool found = Scan::FirstCellView(l, v);
             if (found)
                 g = v.toString();
             return found;
         }},
        {">.*?>(.*?)<", Scan::SecondCell},
        {".*?>.*?>(.*?)<", Scan::SecondCell},
        {">([\\d|,]+)<", Scan::Amount},
        {">([\\d|,]*?)<", Scan::AmountOrEmpty},
        {">.*?>([\\d|,]+)<", Scan::SecondAmount},
        {"left:986.58px.*?>.*?>([\\d|,]+)<",
         [](QStringView l, QString &g) { return Scan::PositionedAmount(l, u"left:986.58px", g); }},
        {"left:113.4px.*?>.*?>([\\d|,]+)<",
         [](QStringView l, QString &g) { return Scan::PositionedAmount(l, u"left:113.4px", g); }},
        {"left:154.98px.*?>.*?>([\\d|,]+)<",
         [](QStringView l, QString &g) { return Scan::PositionedAmount(l, u"left:154.98px", g); }},
    };
    for (const auto &s : scans) {
        // Built once for each entry and used for all its lines.
        Platform::TRegExpr re(QString::fromUtf8(s.pattern));
        for (const QString &line : AwkwardLines()) {
            SCOPED_TRACE(std::string(s.pattern) + " on " + line.toStdString());
            // Filled beforehand, so that a scan which reports a match but forgets to write its
            // group is caught by the comparison below.
            QString group = QStringLiteral("unchanged");
            const bool matched = re.Exec(line);
            // Fatal, because the groups mean nothing once the two disagree on whether there is a
            // match.
            ASSERT_EQ(s.scan(line, group), matched);
            // Without a match the group is left out of the comparison; a caller may not rely on
            // what a scan leaves there.
            if (matched) {
                EXPECT_EQ(group, re.Match(1));
            }
        }
    }
}

// A quantity read in place is what the routine reads, or raises where it raises: pieces,
// minutes and kilobytes at the lengths around the ones read in place, and cells the fast way
// refuses (other words, upper case, more blanks, no head, both words).
TEST(MegafonMoscowScans, QuantitiesReadInPlaceAsByTheRoutine) {
    // No results stand next to the cells: the general routine supplies them at run time. The
    // digits at the end of the list's last cell are Arabic-Indic, a digit to Unicode but not one
    // of 0 to 9, and "8:60" and "99:99" have seconds past 59.
    const QStringList cells = {QString(),
                               QStringLiteral(""),
                               QStringLiteral(" шт"),
                               QStringLiteral("5 шт"),
                               QStringLiteral("0005 шт"),
                               QStringLiteral("123456789 шт"),
                               QStringLiteral("1234567890 шт"),
                               QStringLiteral("99999999999 шт"),
                               QStringLiteral("1:2 шт"),
                               QStringLiteral("5 Шт"),
                               QStringLiteral("5 штук"),
                               QStringLiteral("5  шт"),
                               QStringLiteral("5 шт минут"),
                               QStringLiteral("8:07 минут"),
                               QStringLiteral("12:11 минут"),
                               QStringLiteral("8:60 минут"),
                               QStringLiteral("60:07 минут"),
                               QStringLiteral("99:99 минут"),
                               QStringLiteral("5 минут"),
                               QStringLiteral("1:02:03 минут"),
                               QStringLiteral("24:00:00 минут"),
                               QStringLiteral(":: минут"),
                               QStringLiteral("1:2:3:4 минут"),
                               QStringLiteral("8:07 Минут"),
                               QStringLiteral("8:07 минуты"),
                               QStringLiteral("1 минут 2 шт"),
                               QStringLiteral("11 килобайт"),
                               QStringLiteral("1:1 килобайт"),
                               QStringLiteral("11 Килобайт"),
                               QStringLiteral("11 кб"),
                               QStringLiteral("abc"),
                               QStringLiteral("-"),
                               QStringLiteral("8:07"),
                               QStringLiteral("\u0660 шт")};
    for (const QString &cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        quint32 expected = 0;
        bool raised = false;
        // The routine runs first, and whether it raises decides what is asked of the reading in
        // place.
        try {
            expected = Megafon::FieldRoutines::ParseQuantityMinutes(cell);
        } catch (const std::exception &) {
            raised = true;
        }
        if (raised) {
            // That an error comes is enough here; neither its type nor its message is compared.
            EXPECT_ANY_THROW(Megafon::Moscow::QuantityMinutes(cell));
        } else {
            EXPECT_EQ(Megafon::Moscow::QuantityMinutes(cell), expected);
        }
    }
}

// Compares the row matchers of variant 1 with the expressions that define them, group by group.
// They are longer than the single-cell scans, so the danger lies in where a lazy part stops and
// where a failed try resumes.
TEST(MegafonMoscowScans, VariantOneRowsAreThoseOfItsExpressions) {
    namespace V1 = Megafon::Moscow_HTML_var1;
    // One further cell: skip as little as possible to a quote followed by ">", then take the text
    // up to "<". Only a tag that ends in an attribute counts, so a bare "<td>1</td>" is passed
    // over.
    const QString cell = QStringLiteral(".*?\\\">(.*?)<");
    // Eight groups: the date with a two-digit year, the time, and six cells.
    Platform::TRegExpr client(
        QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{2}).*?\\\">(\\d{2}:\\d{2}:\\d{2})") +
        cell.repeated(6));
    // Seven groups, since date and time are one cell here and the year has four digits.
    Platform::TRegExpr report(QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2})") +
                              cell.repeated(6));
    // The dates are only a condition; the one group is the amount, which must fill its cell and
    // have two decimals.
    Platform::TRegExpr period(QStringLiteral(
        ">\\d\\d\\.\\d\\d\\.\\d\\d - \\d\\d\\.\\d\\d\\.\\d\\d<.*?>(\\d+\\.\\d\\d)<"));
    Platform::TRegExpr date(QStringLiteral(">\\d\\d\\.\\d\\d\\.\\d\\d<.*?>(\\d+\\.\\d\\d)<"));
    // Six cells with attributes, just enough for the repeated part of both row expressions.
    const QString c6 = QStringLiteral("<td class=\"a\">1</td><td class=\"b\">2</td>"
                                      "<td class=\"c\">3</td><td class=\"d\">4</td>"
                                      "<td class=\"e\">5</td><td class=\"f\">6</td>");
    // Two lines to trace. With "05.03.2018" the client expression takes "05.03.20" as the date, as
    // nothing in it asks for the cell to end there, then passes "4:07:09" for want of a second
    // digit and takes "14:07:09". In the line with 300.0, 1.2.00, 12.345 and 7.00 the first three
    // do not fit the form of an amount, so 7.00 is the group.
    const QStringList lines = {
        QStringLiteral("<td>05.03.18</td><td class=\"t\">14:07:09</td>") + c6,
        // A date of four-digit year, a time after look-alikes, a cell missing.
        QStringLiteral("<td>05.03.2018</td><x>1</x><td class=\"t\">4:07:09</td>"
                       "<td class=\"t\">14:07:09</td>") +
            c6,
        QStringLiteral("<td>05.03.18</td><td class=\"t\">14:07:09</td><td class=\"a\">1</td>"),
        QStringLiteral("<b>5.03.18</b><td>05.03.18</td>\">\"><td class=\"t\">14:07:09<") + c6,
        QStringLiteral("<td>02.07.2014 10:00:00</td>") + c6,
        QStringLiteral("<td>02.07.2014 10:00:0</td><td>02.07.2014 10:00:00x") + c6,
        QStringLiteral("<td>02.07.2014 10:00:00</td><td class=\"a\">1<</td>"),
        QStringLiteral("<td>01.07.14 - 31.07.14</td><td>x</td><td>300.00</td>"),
        QStringLiteral(
            "<td>01.07.14</td><td>300.0</td><td>1.2.00</td><td>12.345</td><td>7.00</td>"),
        QStringLiteral("<td>01.07.14</td>01.07.14 - 31.07.14<td>5.00</td>"),
        QStringLiteral(">01.07.14<>1.00<"),
        QStringLiteral(">01.07.14<1.00<"),
    };
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        // The same list goes to both row matchers, so the second one meets the groups left by the
        // first.
        QStringList groups;
        ASSERT_EQ(V1::MatchClientCallRow(line, groups), client.Exec(line));
        // The expression is run again as the loop's condition: without a match the loop does not
        // start, and with one the groups are those of this line. The list counts from 0, the
        // expression's groups from 1.
        for (int g = 1; g <= 8 && client.Exec(line); ++g)
            EXPECT_EQ(groups[g - 1], client.Match(g)) << g;
        ASSERT_EQ(V1::MatchReportCallRow(line, groups), report.Exec(line));
        for (int g = 1; g <= 7 && report.Exec(line); ++g)
            EXPECT_EQ(groups[g - 1], report.Match(g)) << g;
        QString group;
        // True asks for a period of two dates before the amount, false for a single date that
        // fills its cell.
        ASSERT_EQ(V1::MatchDatedAmount(line, true, group), period.Exec(line));
        if (period.Exec(line)) {
            EXPECT_EQ(group, period.Match(1));
        }
        ASSERT_EQ(V1::MatchDatedAmount(line, false, group), date.Exec(line));
        if (date.Exec(line)) {
            EXPECT_EQ(group, date.Match(1));
        }
    }
}

// ---- Pages of three calls of one phone ---------------------------------------------------

QStringList Cells(const QStringList &texts, bool inner) {
    QStringList out;
    // With the inner tag the text stands behind two ">" instead of one, which decides whether a
    // first-cell or a second-cell scan finds it. An empty text still gives a line, so the columns
    // keep their places.
    for (const QString &t : texts)
        out << (inner ? QStringLiteral("<td><span>%1</span></td>").arg(t)
                      : QStringLiteral("<td>%1</td>").arg(t));
    return out;
}

QStringList MoscowOnePage(int calls) {
    QStringList lines{QStringLiteral("<html><title>Отчет о вызовах клиента</title>")};
    for (int k = 0; k < 30; ++k)
        lines << QStringLiteral("<!-- -->");
    lines << QStringLiteral(
        "<td>Детализация оказанных услуг по Абонентскому номеру 79161234567</td>");
    // The call's number becomes the second digit of the hour: 10:00:00, 11:00:00 and so on. More
    // than ten calls would give "110:00:00", which is no time.
    for (int k = 0; k < calls; ++k)
        lines << QStringLiteral(
                     "<td>02.07.14</td><td class=\"t\">1%1:00:00</td><td class=\"p\">8495"
                     "</td><td class=\"q\">1:00</td><td class=\"u\"></td><td class=\"s\">"
                     "Исходящий</td><td class=\"z\"></td><td class=\"c\">1.00</td>")
                     .arg(k);
    return lines;
}

QStringList MoscowTwoPage(int calls) {
    QStringList lines{QStringLiteral("<html>"),
                      QStringLiteral("<td>Абонентский номер:9161234567</td>")};
    for (int k = 0; k < calls; ++k)
        lines << Cells({QStringLiteral("02.07.2014"), QStringLiteral("1%1:00:00").arg(k),
                        QStringLiteral("Исходящий"), QStringLiteral("Москва"),
                        QStringLiteral("8495"), QString(), QStringLiteral("-"),
                        QStringLiteral("1 минут"), QStringLiteral("1,00")},
                       false);
    return lines;
}

// Variant 4 examines lines from 2 on.
QStringList MoscowRowPage(int calls) {
    // Two lines before the calls, then ten for each: phone, date, time and seven further cells.
    // The phone comes again with every call, so the page needs no heading for it. One call makes
    // 12 lines.
    QStringList lines{QStringLiteral("<html>"), QStringLiteral("<body>")};
    for (int k = 0; k < calls; ++k) {
        lines << QStringLiteral("<td>9161234567</td>");
        lines << QStringLiteral("<td>02.07.2014</td>")
              << QStringLiteral("<td>1%1:00:00</td>").arg(k);
        // These cells have the inner tag, while the phone, date and time above stand directly in
        // theirs.
        lines << Cells({QStringLiteral("Исходящий"), QStringLiteral("Москва"),
                        QStringLiteral("8495"), QString(), QStringLiteral("10 секунд"),
                        QStringLiteral("-"), QStringLiteral("1,00")},
                       true);
    }
    return lines;
}

// A bill whose root has one date and one element for each subscriber, so n subscribers make n + 1
// children. Subscriber and call carry the same digit, in the phone's end and in the hour, which
// keeps both well formed up to ten subscribers.
QString XmlBill(int subscribers) {
    QString xml = QStringLiteral("<bill><dtb>01.08.2014</dtb>");
    for (int k = 0; k < subscribers; ++k)
        xml += QStringLiteral("<subs><msisdn>7916123456%1</msisdn><calls><call><c_date>2014-07-15 "
                              "1%1:00</c_date><c_type>1</c_type><c_tot>1</c_tot><c_sec>60</c_sec>"
                              "</call></calls></subs>")
                   .arg(k);
    return xml + QStringLiteral("</bill>");
}

// What a test needs to run the same check on every reader: a fresh loader, and a page of a chosen
// size in a form that loader reads.
struct ReaderCase {
    const char *name;
    std::function<std::unique_ptr<Korimo::Loaders::ILoader>()> make;
    // Names the fixture file, and also tells the XML reader from the HTML ones where their
    // behaviour differs.
    QString ext;
    std::function<QString(int)> page; // a page of n calls, or n subscribers of a call each
};

// Gives each loader type a function of the same signature, so that its address can stand in the
// table.
template <class T> std::unique_ptr<Korimo::Loaders::ILoader> MegafonMoscowMake() {
    return std::make_unique<T>();
}

// No break follows the last line, so the text has exactly as many lines as the list, which the
// percentages rest on.
QString Joined(const QStringList &lines) {
    return lines.join(QStringLiteral("\r\n"));
}

// The order is part of the contract: the percentages test picks its readers by position, 0 for
// variant 1 up to 5 for the XML reader. A new reader belongs at the end.
const QList<ReaderCase> &Readers() {
    static const QList<ReaderCase> readers = {
        {"moscow_html_var1", MegafonMoscowMake<Megafon::Moscow_HTML_var1::TLoader>, ".html",
         [](int n) { return Joined(MoscowOnePage(n)); }},
        {"moscow_html_var2", MegafonMoscowMake<Megafon::Moscow_HTML_var2::TLoader>, ".html",
         [](int n) { return Joined(MoscowTwoPage(n)); }},
        {"moscow_html_var3", MegafonMoscowMake<Megafon::Moscow_HTML_var3::TLoader>, ".html",
         [](int n) { return Joined(MoscowRowPage(n)); }},
        {"moscow_html_var4", MegafonMoscowMake<Megafon::Moscow_HTML_var4::TLoader>, ".html",
         [](int n) { return Joined(MoscowRowPage(n)); }},
        {"moscow_html_var5", MegafonMoscowMake<Megafon::Moscow_HTML_var5::TLoader>, ".html",
         [](int n) { return Joined(MoscowRowPage(n)); }},
        {"moscow_piter_xml", MegafonMoscowMake<Megafon::Moscow_Piter_XML::TLoader>, ".xml",
         XmlBill},
    };
    return readers;
}

} // namespace

// A stop between two lines (or subscribers) keeps the records before it and shows nothing;
// nothing follows the stop (the charge of a phone without calls included).
TEST(MegafonMoscowReaders, StopBetweenTwoRowsKeepsTheRecordsBefore) {
    // Each reader gets a page of three calls and is stopped after the first record, so two calls
    // are left that must not arrive.
    for (const ReaderCase &r : Readers()) {
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("stop") + r.ext, r.page(3), TextEncoding::Utf8);
        const auto loader = r.make();
        // Stands ready before the load, so that a message box is recorded and can be checked
        // afterwards.
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        rx.StopAfter(1);
        EXPECT_NO_THROW(loader->LoadDetail(path));
        // Fatal, as the next check takes the first record by index.
        ASSERT_EQ(rx.Records().size(), 1);
        // Characters 8 and 9 of a time like 20140702100000 are the hour. The pages give the first
        // call 10 and the second 11, so this shows that the record kept is the first one.
        EXPECT_TRUE(rx.Records()[0].CallDateTime.mid(8, 2) == QStringLiteral("10"))
            << rx.Records()[0].CallDateTime.toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}

// The HTML readers let a file that cannot be opened leave LoadDetail; the XML reader shows
// its box.
TEST(MegafonMoscowReaders, AMissingFileRaisesFromTheHtmlReadersOnly) {
    for (const ReaderCase &r : Readers()) {
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        const auto loader = r.make();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        // Only the name is made; nothing is written there.
        const QString path = dir.Path(QStringLiteral("missing") + r.ext);
        // Two ways of failing: the XML reader handles the error itself and returns normally, while
        // the HTML readers pass it on to the caller and show nothing.
        if (r.ext == QLatin1String(".xml")) {
            EXPECT_NO_THROW(loader->LoadDetail(path));
            ASSERT_EQ(dialogs.MessageTexts().size(), 1);
            // The box is checked up to the line break after the path. What follows is the reason,
            // whose wording depends on the system.
            EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(
                QStringLiteral("Ошибка во время загрузки файла\r\n\"") + path +
                QStringLiteral("\": \r\n")));
        } else {
            EXPECT_THROW(loader->LoadDetail(path), std::exception);
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        }
        EXPECT_TRUE(rx.Records().isEmpty());
    }
}

// Calls carry the integer part of index / count * 100 plus 1, charges the same without the 1;
// the counts of variants 2 to 5 include the 101 appended lines.
TEST(MegafonMoscowReaders, PercentagesFollowTheLineIndex) {
    struct Case {
        // Position in Readers(), so it depends on the order there.
        int reader;
        QString text;
        // The percentages in the order in which they arrive, one for each record.
        QList<int> percents;
    };
    // The sums behind the numbers. Variant 1: 32 / 34 is 94.1 percent and 33 / 34 is 97.05, cut
    // and raised by 1 to 95 and 98. Variant 2: 10 of 112 lines is 8.9, giving 9. Variants 3 to 5:
    // 11 of 113 is 9.7, giving 10. The XML reader adds no 1, so the first of its three subscribers
    // is at 25. Adding a line to a page builder changes these values.
    const QList<Case> cases = {
        // 34 lines: the call at line 32 gives 3200/34 + 1, the closing charge 0.
        {0, Joined(MoscowOnePage(2)), {95, 98}},
        // 11 lines + 101: the row ends on line 10; the closing charge is not due.
        {1, Joined(MoscowTwoPage(1)), {9}},
        // 12 lines + 101: the row ends on line 11.
        {2, Joined(MoscowRowPage(1)), {10}},
        {3, Joined(MoscowRowPage(1)), {10}},
        {4, Joined(MoscowRowPage(1)), {10}},
        // 1 + 3 children of the root: r / 4 * 100.
        {5, XmlBill(3), {25, 50, 75}},
    };
    for (const Case &c : cases) {
        const ReaderCase &r = Readers()[c.reader];
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        const QString path = dir.WriteText(QStringLiteral("p") + r.ext, c.text, TextEncoding::Utf8);
        const auto loader = r.make();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        loader->LoadDetail(path);
        EXPECT_EQ(rx.Percents(), c.percents);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
            << dialogs.MessageTexts().join('\n').toStdString();
    }
}

// The whole-text search for the total of variant 2 over a large page with the number, the
// total's word and many cells but no amount after it: one pass, not a search from every place.
TEST(MegafonMoscowReaders, VariantTwoReadsALargePageWithoutTotalInSeconds) {
    TestKit::FixtureDir dir;
    const QString path = dir.Path(QStringLiteral("large.html"));
    {
        // Written in a scope of its own, so that the file is flushed and closed before the reader
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("<html>\r\n<td>Абонентский номер:9161234567</td>\r\n<td>Итого</td>\r\n")
                .toUtf8());
        // Broken amounts in inner tags, to give the search many places where it could begin and
        // then fail. A block holds 16384 such lines, so that the file takes few writes.
        const QByteArray cells =
            QByteArray("<td><b>x</b><i>1,</i><i>,2</i><i>1,2 </i></td>\r\n").repeated(1 << 14);
        // Writes whole blocks until 100 MiB are reached, so the file ends up slightly larger. The
        // shift is done in 64 bits.
        for (qint64 written = 0; written < (qint64(100) << 20); written += cells.size())
            f.write(cells);
    }
    Megafon::Moscow_HTML_var2::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    QElapsedTimer timer;
    // Started after the file is written, so that only the load is measured.
    timer.start();
    loader.LoadDetail(path);
    // A wide limit that a slow machine can keep. It is there to tell one pass from a search that
    // starts anew at each cell, whose time grows with the square of the size, and not to measure
    // speed.
    EXPECT_LT(timer.elapsed(), 60000);
    // No total, no call: the number is listed with a charge of 0.
    ASSERT_EQ(rx.Records().size(), 1);
    // The kind of charge given to a number for which the page yields nothing else.
    EXPECT_EQ(rx.Records()[0].ServicePrep, QStringLiteral("OTHER_PLATA"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// The bill year belongs to one load: a dated bill leaves nothing for the undated one after it.
TEST(MegafonMoscowReaders, XmlBillYearIsNotKeptFromTheLoadBefore) {
    TestKit::FixtureDir dir;
    // The call's date has a month and a day but no year, so the year must come from the bill's own
    // date.
    const QString dated = dir.WriteText(
        QStringLiteral("dated.xml"),
        QStringLiteral("<bill><dtb>01.08.2011</dtb><subs><msisdn>1</msisdn><calls><call><c_date>"
                       "07.15 09:30</c_date><c_tot>1</c_tot><c_sec>1</c_sec></call></calls></subs>"
                       "</bill>"));
    const QString undated = dir.WriteText(
        QStringLiteral("undated.xml"),
        QStringLiteral("<bill><subs><msisdn>1</msisdn><calls><call><c_date>07.15 09:30</c_date>"
                       "<c_tot>1</c_tot><c_sec>1</c_sec></call></calls></subs></bill>"));
    // Fixes today, because a bill without a date takes its year from the clock. The call is of 15
    // July, the same day, which still counts as not after today and gives 2016.
    Korimo::Core::SetTodayForTests(QDate(2016, 7, 15));
    // One loader for both loads is the point of the test: with a new one for each, a year kept in
    // the object could not show. The receiver gathers the records of both.
    Megafon::Moscow_Piter_XML::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(dated);
    loader.LoadDetail(undated);
    // Put back before the first ASSERT, since a failed one leaves the test at once and the fixed
    // day would stay for the tests that follow.
    Korimo::Core::SetTodayForTests(QDate());
    ASSERT_EQ(rx.Records().size(), 2);
    EXPECT_EQ(rx.Records()[0].CallDateTime, QStringLiteral("20110715093000"));
    // Would read 2011 if the first bill's year were still in use.
    EXPECT_EQ(rx.Records()[1].CallDateTime, QStringLiteral("20160715093000"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// The year is the current one unless that would put the month and day after today; then it is the
// year before. With 10 January 2015 as today, 01.10 is today itself and stays in 2015, while
// 01.11, one day later, goes to 2014.
TEST(MegafonMoscowReaders, XmlUndatedYearIsTheLatestNotAfterToday) {
    using Megafon::Moscow_Piter_XML::TLoader;
    const QDate today(2015, 1, 10);
    EXPECT_EQ(TLoader::YearOfUndatedBill(QStringLiteral("12.31"), today), QStringLiteral("2014"));
    EXPECT_EQ(TLoader::YearOfUndatedBill(QStringLiteral("01.11"), today), QStringLiteral("2014"));
    EXPECT_EQ(TLoader::YearOfUndatedBill(QStringLiteral("01.10"), today), QStringLiteral("2015"));
    EXPECT_EQ(TLoader::YearOfUndatedBill(QStringLiteral("01.01"), today), QStringLiteral("2015"));
}

// The charges pass of the charges-and-calls report reads no processing flag and stops ten
// lines before the end; the calls pass stops at the flag.
TEST(MegafonMoscowReaders, VariantOneChargesPassIgnoresTheFlagAndTheLastTenLines) {
    QStringList lines{QStringLiteral("<html>")};
    for (int k = 0; k < 30; ++k)
        lines << QStringLiteral("<!-- -->");
    lines << QStringLiteral("<td>Телефон № 9161234567</td>")
          << QStringLiteral("<td>01.07.14</td><td>x</td><td>1.00</td>")
          << QStringLiteral("<td>Детализация вызовов тел. 9161234567 </td>")
          << QStringLiteral("<td>02.07.2014 10:00:00</td><td class=\"a\">1</td><td class=\"b\">"
                            "1:00</td><td class=\"c\">Исходящий</td><td class=\"d\"></td>"
                            "<td class=\"e\"></td><td class=\"f\">1.00</td>");
    for (int k = 0; k < 9; ++k)
        lines << QStringLiteral("<!-- -->");
    // Ten lines before the end: never read by the charges pass.
    lines << QStringLiteral("<td>02.07.14</td><td>x</td><td>2.00</td>");
    // Exactly nine lines more, which makes the charge above the tenth line from the end. With ten
    // here the charges pass would reach it and the counts below would be wrong.
    for (int k = 0; k < 9; ++k)
        lines << QStringLiteral("<!-- -->");
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("c.html"), Joined(lines), TextEncoding::Utf8);
    Megafon::Moscow_HTML_var1::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    // The flag is off before the load begins, so the calls pass stops at once and whatever arrives
    // comes from the charges pass.
    rx.Processing = false;
    loader.LoadDetail(path);
    ASSERT_EQ(rx.Records().size(), 1);
    EXPECT_EQ(rx.Records()[0].ServicePrep, QStringLiteral("ABON_PLATA"));
    EXPECT_EQ(rx.Records()[0].Cost.ToString(), QStringLiteral("1"));

    // Same loader, same file, flag on: the difference between the two loads is then due to the
    // flag alone.
    rx.Clear();
    rx.Processing = true;
    loader.LoadDetail(path);
    // The charge first, then the call, because the charges pass runs before the calls pass. The
    // charge of 2.00 is in neither load.
    ASSERT_EQ(rx.Records().size(), 2);
    EXPECT_EQ(rx.Records()[1].CallDateTime, QStringLiteral("20140702100000"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// The texts of the XML bill are those of the document tree: character references and CDATA
// joined, the text of elements inside included, text of nothing but blanks dropped, and the
// first element of a name taken.
TEST(MegafonMoscowReaders, XmlTextsAreThoseOfTheDocumentTree) {
    TestKit::FixtureDir dir;
    // How each text comes about: "79&#49;6" is 7916, as 49 is the code of "1"; the comment inside
    // c_num falls away and leaves 8495; "6<b>0</b>" joins to 60 seconds; the blank c_type counts
    // as no text. The second msisdn and the second c_sec are there to be ignored.
    const QString path = dir.WriteText(
        QStringLiteral("t.xml"),
        QStringLiteral("<bill><subs><msisdn>79&#49;6</msisdn><msisdn>1</msisdn><calls><call>"
                       "<c_date>2014-07-15 09:30</c_date><c_num>84<!-- x -->95</c_num>"
                       "<c_type>  </c_type><c_tot><![CDATA[1.5]]></c_tot><c_sec>6<b>0</b></c_sec>"
                       "<c_sec>99</c_sec></call></calls></subs></bill>"),
        TextEncoding::Utf8);
    Megafon::Moscow_Piter_XML::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(path);
    ASSERT_EQ(rx.Records().size(), 1) << dialogs.MessageTexts().join('\n').toStdString();
    // The record as one text with bars between its fields, so that a field put in the wrong place
    // shows as well as a wrong value. The blank call type comes out as "I".
    EXPECT_EQ(TestKit::RecordText(rx.Records()[0]).toStdString(),
              "7916|20140715093000|8495|8495|60|I|||CALL||||LOCAL|1.5");
}

// The bill is gathered in one reading and delivered after it: a subscriber without its number
// gives nothing and takes nothing from its neighbours; each gives its charges, its calls at
// home, then those in roaming, whatever the order of its parts; texts of any length (many
// calls of long texts, one text longer than a mebibyte) read back whole and in their place.
TEST(MegafonMoscowReaders, XmlSubscribersKeepTheirOwnRecords) {
    // Makes a call at home that can be told by its number. Apart from that the calls are alike, so
    // the number alone shows which of them arrived and where.
    const auto call = [](const QString &num) {
        return QStringLiteral("<call><c_date>2014-07-15 09:30</c_date><c_num>%1</c_num>"
                              "<c_tot>1</c_tot><c_sec>1</c_sec></call>")
            .arg(num);
    };
    // The same in roaming, where the place is the mark and the number is "r" throughout.
    const auto roaming = [](const QString &place) {
        return QStringLiteral("<rm_call><r_date>2014-07-15 09:30</r_date><r_num>r</r_num>"
                              "<r_place>%1</r_place><r_tot>1</r_tot><r_sec>1</r_sec></rm_call>")
            .arg(place);
    };
    const auto charge = [](const QString &id) {
        return QStringLiteral("<crg><id>%1</id><d>1</d></crg>").arg(id);
    };
    struct Case {
        QString subscribers;
        QStringList records; // phone, service, other party, zone
    };
    // The second subscriber has no phone, so x, b and p must not appear, neither under 1 nor under
    // 3. The third has its parts in reverse, with the phone last, and must still give the charge,
    // the total, the home call c and then the roaming call q. Its second list of calls, with d,
    // gives nothing, as the first element of a name is taken.
    QList<Case> cases = {
        {QStringLiteral("<subs><msisdn>1</msisdn><calls>%1</calls></subs>"
                        "<subs><crgs>%2</crgs><calls>%3</calls><r_calls>%4</r_calls></subs>"
                        "<subs><r_calls>%5</r_calls><calls>%6</calls><calls>%7</calls>"
                        "<crgs>%8</crgs><msisdn>3</msisdn></subs>")
             .arg(call("a"), charge("x"), call("b"), roaming("p"), roaming("q"), call("c"),
                  call("d"), charge("y")),
         {"1|CALL||a|", "3|DETAIL_PLATA|Код начисления: y||", "3|TOTAL_PLATA|||", "3|CALL||c|",
          "3|CALL||r|q"}},
    };
    // Lengths that take one, two and three bytes to write, and enough of them to fill more
    // than one block.
    Case lengths;
    QString calls;
    for (int k = 0; k < 40; ++k) {
        // Length and letter change from call to call, so a text read from the wrong place or with
        // a neighbour's length does not match.
        const QString place = QString(k % 3 == 0   ? 100
                                      : k % 3 == 1 ? 300
                                                   : 40000,
                                      QChar(u'а' + k % 30));
        calls += roaming(place);
        // The expected record is made in the same step as the call, which keeps the two lists in
        // the same order.
        lengths.records << QStringLiteral("5|CALL||r|") + place;
    }
    // 1200000 characters against the 1048576 of a mebibyte; Latin letters, so each is one byte in
    // the UTF-8 file.
    const QString huge(1200000, QLatin1Char('n'));
    lengths.subscribers = QStringLiteral("<subs><msisdn>5</msisdn><calls>%1</calls><r_calls>%2"
                                         "</r_calls></subs>")
                              .arg(call(huge), calls);
    // Put in front, since the home call comes before the roaming ones.
    lengths.records.prepend(QStringLiteral("5|CALL||") + huge + QLatin1Char('|'));
    cases << lengths;
    for (const Case &c : cases) {
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("s.xml"),
                          QStringLiteral("<bill>") + c.subscribers + "</bill>", TextEncoding::Utf8);
        Megafon::Moscow_Piter_XML::TLoader loader;
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(path);
        QStringList got;
        // Just the fields that carry the marks; the others are the same for all calls and would
        // only lengthen the texts.
        for (const Korimo::Types::TCallRec &r : rx.Records())
            got << QStringList{r.PhoneNum, r.ServicePrep, r.Service, r.Abonent, r.ZonePC}.join('|');
        // Compared as a truth value and printed up to 2000 characters, because EXPECT_EQ would
        // print both lists in full on a failure, more than a million characters each.
        EXPECT_TRUE(got == c.records) << got.join('\n').left(2000).toStdString();
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
            << dialogs.MessageTexts().join('\n').toStdString();
    }
}

// The client call report's rows in turn, services coming back with other cells: each record
// keeps the fields of its own row (entities replaced, zones trimmed, the zone deciding
// roaming).
TEST(MegafonMoscowReaders, VariantOneClientRowsKeepTheirOwnFields) {
    // One row in the cell order of the client report: date, time, party, quantity, a cell with a
    // fixed dash, service, zone and cost.
    const auto row = [](const char *date, const char *time, const char *party, const char *qty,
                        const char *service, const char *zone, const char *cost) {
        // The seven values go in with one call of arg(), so a "%" followed by a digit inside a
        // value would not be taken for a place to fill.
        return QStringLiteral(
                   "<tr><td class=\"d\">%1</td><td class=\"t\">%2</td>"
                   "<td class=\"p\">%3</td><td class=\"q\">%4</td><td class=\"u\">-</td>"
                   "<td class=\"s\">%5</td><td class=\"z\">%6</td><td class=\"c\">%7</td>"
                   "</tr>")
            .arg(QString::fromUtf8(date), QString::fromUtf8(time), QString::fromUtf8(party),
                 QString::fromUtf8(qty), QString::fromUtf8(service), QString::fromUtf8(zone),
                 QString::fromUtf8(cost));
    };
    QStringList lines{QStringLiteral("<html><head><title>Отчет о вызовах клиента</title></head>"),
                      QStringLiteral("<td>Детализация оказанных услуг по Абонентскому номеру "
                                     "79161234567</td>")};
    // Neighbouring rows differ in service, zone and unit, so a value kept from the row before
    // would show. Some results to trace: "1:05" is 65 seconds; 2.5 for GPRS is megabytes, 2.5 *
    // 1048576 = 2621440; the years 99 and 00 become 2099 and 2000; the zone " Анталья " loses its
    // blanks and turns the call into roaming, while "междугородный" with an empty zone gives MG.
    lines << row("05.03.18", "14:07:09", "84951234567", "1:05", "Исходящий", "", "1.50")
          << row("06.03.18", "00:00:01", "84957654321", "0:30", "Входящий", " Анталья ", "0")
          << row("07.03.18", "23:59:59", "A&amp;B", "1:00", "SMS &lt;1&gt;", "", "2,5")
          << row("31.12.99", "10:00:00", "8495", "2:00", "Исходящий", "Москва", "3")
          << row("01.01.00", "10:00:00", "internet", "2.5", "GPRS", "", "0.10")
          << row("02.01.00", "10:00:00", "8812", "10:00", "Исх. междугородный", "", "7")
          << row("03.01.00", "10:00:00", "8495", "0:01", "  Входящий  ", "", "1");
    while (lines.size() < 40)
        lines << QString();
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("v1.html"),
                                       lines.join(QStringLiteral("\r\n")), TextEncoding::Utf8);
    Megafon::Moscow_HTML_var1::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(path);
    // Whole records in page order, so a missing, doubled or swapped row fails as well as a wrong
    // field.
    EXPECT_EQ(rx.RecordTexts(),
              (QStringList{
                  "9161234567|20180305140709|84951234567|84951234567|65|O||Исходящий|CALL|||"
                  "|LOCAL|1.5",
                  "9161234567|20180306000001|84957654321|84957654321|30|I||Входящий|CALL||Анталья|"
                  "|ROUM|0",
                  "9161234567|20180307235959|A&B|A&B|60|I||SMS <1>|SMS||||LOCAL|2.5",
                  "9161234567|20991231100000|8495|8495|120|O||Исходящий|CALL||Москва||ROUM|3",
                  "9161234567|20000101100000|internet|internet|2621440|I||GPRS|INTERNET||||LOCAL|"
                  "0.1",
                  "9161234567|20000102100000|8812|8812|600|O||Исх. междугородный|CALL||||MG|7",
                  "9161234567|20000103100000|8495|8495|1|I||Входящий|CALL||||LOCAL|1",
              }));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
        << dialogs.MessageTexts().join('\n').toStdString();
}

// A zipped bill followed by more blank lines than an entry may inflate to: the bill's rows are
// loaded and the reading ends in the reader's own box with the bound's message.
TEST(MegafonMoscowZip, EntryOverTheBoundEndsInTheReadersBox) {
    // The bound is static and holds for every reader in the process. The destructor resets it
    // however the test ends, also when a failed ASSERT leaves early; otherwise later tests would
    // run with this small bound.
    struct TRestore {
        ~TRestore() { Korimo::Loaders::TTextLines::SetMaxEntryBytes(0); }
    } restore;
    QFile f(QStringLiteral(TARVEXA_FIXTURES
                           "/readers/megafon/moscow_html_var1/charges_and_calls_report.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bill = f.readAll();
    TestKit::FixtureDir dir;
    const QString plain = dir.WriteBytes(QStringLiteral("bill.html"), bill);
    // The same bill with 20000 blank lines behind it. They compress to very little, so the archive
    // is small while its entry is far over the bound.
    QByteArray bomb = bill;
    for (int i = 0; i < 20000; ++i)
        bomb += "                                                            \r\n";
    const QString zip = dir.Path(QStringLiteral("bill.zip"));
    Platform::Zip::ZipBytes(bomb, QStringLiteral("bill.html"), zip);
    // The whole bill, one hundred blank lines of 62 bytes and 7 bytes more. The cut thus falls
    // inside a blank line behind the bill, never in one of its rows, and the reader is already
    // past the data when the error comes.
    Korimo::Loaders::TTextLines::SetMaxEntryBytes(bill.size() + 100 * 62 + 7);
    Megafon::Moscow_HTML_var1::TLoader a, b;
    // The plain file is the measure: what it gives, the cut archive must give too.
    const TestKit::ReaderRun whole = TestKit::RunReader(a, plain);
    const TestKit::ReaderRun cut = TestKit::RunReader(b, zip);
    // Two empty runs would also be equal, so the comparison below proves something only if there
    // are records.
    ASSERT_FALSE(whole.records.isEmpty());
    // Only the part before the boxes is compared, because the runs must differ in the boxes: the
    // cut one has the message about the bound.
    EXPECT_EQ(
        TestKit::ReaderRunText(cut, QString()).section(QStringLiteral("----boxes----"), 0, 0),
        TestKit::ReaderRunText(whole, QString()).section(QStringLiteral("----boxes----"), 0, 0));
    // The error must stay within the reader and not reach the caller.
    EXPECT_FALSE(cut.raised.has_value()) << cut.raised.value_or(QString()).toStdString();
    ASSERT_EQ(cut.boxes.size(), 1);
    // The message must name the bound in force, so the number is worked out in the same way as
    // above.
    EXPECT_TRUE(cut.boxes.first().contains(
        QStringLiteral("Файл в архиве больше %1 байт").arg(bill.size() + 100 * 62 + 7)))
        << cut.boxes.first().toStdString();
}
