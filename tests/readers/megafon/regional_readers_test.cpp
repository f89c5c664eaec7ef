// The St Petersburg, Siberia, Urals and Volga readers beyond their file cases: stopping
// between lines, the percentages, and the row scans against the expressions they stand for.
#include "import/iloader.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/piter_html_var_1.h"
#include "readers/megafon/piter_html_var_2.h"
#include "readers/megafon/povolzhe_html_var_1.h"
#include "readers/megafon/povolzhe_html_var_2.h"
#include "readers/megafon/povolzhe_html_var_3.h"
#include "readers/megafon/povolzhe_mht.h"
#include "readers/megafon/povolzhe_txt.h"
#include "readers/megafon/sibir_html.h"
#include "readers/megafon/ural_html.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace Megafon = Korimo::Loaders::Megafon;
using Megafon::RowScan::TGroups;
using Platform::TextEncoding;

namespace {

// Puts one row on a single line. The caller gives the opening tag because some of the scans look
// for a cell after "\">" and so need a tag that ends in a quoted attribute, while others take a
// plain "<td>".
QString RegionalCells(const QString &open, const QStringList &cells) {
    QString row = QStringLiteral("<tr>");
    for (const QString &c : cells)
        row += open + c + QStringLiteral("</td>");
    return row + QStringLiteral("</tr>");
}

// Counts columns from 1: the line is filled with blanks up to start - 1 characters, so "ab" with
// start 5 becomes "ab", two blanks, then the text. A line that already reaches past the column is
// not cut; the text then simply follows it and stands further right than asked.
QString Column(QString line, int start, const QString &text) {
    if (line.size() < start - 1)
        line = line.leftJustified(start - 1);
    return line + text;
}

// Applies the fields in the order given, so their starts must ascend. A field longer than the gap
// to the next one pushes that one to the right. A date and time of 19 characters at column 1 ends
// at column 19, which leaves two blanks before a field at column 22.
QString Fixed(const QList<std::pair<int, QString>> &fields) {
    QString line;
    for (const auto &[start, text] : fields)
        line = Column(line, start, text);
    return line;
}

// Holds what a test needs to write a small file for one reader and load it: a factory, the file's
// extension and encoding, and the texts of a heading and of a call. The tests thereby run the same
// steps over readers whose layouts have nothing in common.
struct RegionalReadersReaderCase {
    const char *name;
    // Builds a new loader at each call and gives it to the caller, so tests share no reader state
    // through this table.
    std::function<std::unique_ptr<Korimo::Loaders::ILoader>()> make;
    QString ext;
    TextEncoding encoding;
    // A heading and one call at the given time hh:nn:ss.
    QString heading;
    // Takes the time as hh:nn:ss even where the layout has no seconds; such an entry cuts it
    // itself.
    std::function<QString(const QString &)> call;
};

// The order of the entries is part of the contract: tests take 0 to 4 by index (St Petersburg 1
// and 2, Volga 3, Siberia, Urals) and look the others up by name. Put new entries at the end. The
// list is static, so references and pointers to its entries stay valid for the whole run.
const QList<RegionalReadersReaderCase> &RegionalReaders() {
    static const QList<RegionalReadersReaderCase> readers = {
        {"piter_html_var_1", [] { return std::make_unique<Megafon::Piter_HTML_var_1::TLoader>(); },
         ".html", TextEncoding::Windows1251,
         QStringLiteral("<p>Телефон 9211234567 </p><p>Дата 01.08.2014</p>"),
         [](const QString &t) {
             // This layout has month, day, hour and minute only, so the seconds are cut off. The
             // year comes from the date in the heading: "07/15 10:00" under 01.08.2014 is
             // delivered as 20140715100000. The empty third cell is the letter that chooses the
             // service.
             return RegionalCells(QStringLiteral("<td>"), {QStringLiteral("07/15 ") + t.left(5),
                                                           QStringLiteral("8495"),
                                                           {},
                                                           QStringLiteral("1"),
                                                           QStringLiteral("60"),
                                                           QStringLiteral("0"),
                                                           QStringLiteral("1.00")});
         }},
        {"piter_html_var_2", [] { return std::make_unique<Megafon::Piter_HTML_var_2::TLoader>(); },
         ".html", TextEncoding::Utf8,
         QStringLiteral("<td>Детализация оказанных услуг по Абонентскому номеру 9211234567</td>"),
         [](const QString &t) {
             // The class attribute is needed here: after the date, the expression for this row
             // finds every cell by the "\">" in front of it, and a plain "<td>" would give it
             // nothing to stop at.
             return RegionalCells(QStringLiteral("<td class=\"c\">"),
                                  {QStringLiteral("05.03.18"), t, QStringLiteral("8495"),
                                   QStringLiteral("10"), QStringLiteral("сек"),
                                   QStringLiteral("Звонок"), QStringLiteral("СПб"),
                                   QStringLiteral("1.00")});
         }},
        {"povolzhe_html_var_3",
         [] { return std::make_unique<Megafon::Povolzhe_HTML_var_3::TLoader>(); }, ".html",
         TextEncoding::Utf8, QStringLiteral("<td>АБОНЕНТ: 9271234567</td>"),
         [](const QString &t) {
             // Date and time share the first cell and the year has four digits. The seven cells
             // after it are found by their "\">", so the tag needs its attribute here too.
             return RegionalCells(QStringLiteral("<td class=\"c\">"),
                                  {QStringLiteral("05.03.2018 ") + t, QStringLiteral("8495"),
                                   QStringLiteral("10"), QStringLiteral("сек"),
                                   QStringLiteral("Исх"), QStringLiteral("Самара"),
                                   QStringLiteral("Звонок"), QStringLiteral("1.00")});
         }},
        {"sibir_html", [] { return std::make_unique<Megafon::Sibir_HTML::TLoader>(); }, ".html",
         TextEncoding::Utf8,
         QStringLiteral("<td>Детализация услуг по Абонентскому номеру +79131234567</td>"),
         [](const QString &t) {
             // The date has a two-digit year and the time a cell of its own. Cells are found by
             // ">" and "<" alone, so plain tags do. No cell is left empty, because the expression
             // for this row wants at least one character in each group.
             return RegionalCells(QStringLiteral("<td>"),
                                  {QStringLiteral("05.03.18"), t, QStringLiteral("8495"),
                                   QStringLiteral("10"), QStringLiteral("Секунды"),
                                   QStringLiteral("Исх."), QStringLiteral("Томск"),
                                   QStringLiteral("1.00")});
         }},
        {"ural_html", [] { return std::make_unique<Megafon::Ural_HTML::TLoader>(); }, ".html",
         TextEncoding::Utf8,
         QStringLiteral("<td>Детализация услуг по абонентскому номеру 79221234567</td>"),
         [](const QString &t) {
             // Seven cells: date with time, service, zone, party, seconds, cost and one more that
             // holds a dash here. The expression for this row ends with the close of the seventh,
             // so leaving out the dash cell would lose the whole row.
             return RegionalCells(QStringLiteral("<td>"),
                                  {QStringLiteral("05.03.2018 ") + t, QStringLiteral("Звонок"),
                                   QStringLiteral("Пермь"), QStringLiteral("8495"),
                                   QStringLiteral("10"), QStringLiteral("1.00"),
                                   QStringLiteral("-")});
         }},
        {"povolzhe_html_var_1",
         [] { return std::make_unique<Megafon::Povolzhe_HTML_var_1::TLoader>(); }, ".html",
         TextEncoding::Windows1251, QStringLiteral("Ведомость разговоров.  Телефон: +7/9271234567"),
         [](const QString &t) {
             // A line of fixed columns without tags: date and time at 1, number at 22, code at 38,
             // duration at 44, cost at 79. Code 1 stands for an outgoing call. The reader goes by
             // position, so a shifted start changes which text it takes for a field.
             return Fixed({{1, QStringLiteral("05.03.2018 ") + t},
                           {22, QStringLiteral("8846")},
                           {38, QStringLiteral("1")},
                           {44, QStringLiteral("10")},
                           {79, QStringLiteral("1.00")}});
         }},
        {"povolzhe_mht", [] { return std::make_unique<Megafon::Povolzhe_MHT::TLoader>(); }, ".mht",
         TextEncoding::Windows1251, QStringLiteral("Ведомость разговоров.  Телефон: +7/9271234567"),
         [](const QString &t) {
             // The same columns as in the first Volga HTML layout; the two entries differ in the
             // extension and the loader.
             return Fixed({{1, QStringLiteral("05.03.2018 ") + t},
                           {22, QStringLiteral("8846")},
                           {38, QStringLiteral("1")},
                           {44, QStringLiteral("10")},
                           {79, QStringLiteral("1.00")}});
         }},
        {"povolzhe_txt", [] { return std::make_unique<Megafon::Povolzhe_TXT::TLoader>(); }, ".txt",
         TextEncoding::Windows1251, QStringLiteral("Ведомость разговоров. Телефон +7/9271234567"),
         [](const QString &t) {
             // The text layout starts four columns in and is wider: 19 characters from column 5
             // end at 23, which leaves one blank before the number at 25. The columns of the HTML
             // and MHT layouts do not fit here.
             return Fixed({{5, QStringLiteral("05.03.2018 ") + t},
                           {25, QStringLiteral("8846")},
                           {45, QStringLiteral("1")},
                           {51, QStringLiteral("10")},
                           {91, QStringLiteral("1.00")}});
         }},
        {"povolzhe_html_var_2",
         [] { return std::make_unique<Megafon::Povolzhe_HTML_var_2::TLoader>(); }, ".html",
         TextEncoding::Windows1251,
         QStringLiteral("<td>&#1058;&#1077;&#1083;&#1077;&#1092;&#1086;&#1085; 9271234567</td>"),
         [](const QString &t) {
             // This row takes two lines: the cells, then "</tr>" after a line feed. The time goes
             // into the place of %1 inside the first cell, whose long tag is part of what every
             // row of this layout begins with in these tests.
             return QStringLiteral("<td width=\"105px\" valign=\"top\" align=\"left\"><nobr>"
                                   "05.03.2018 %1</nobr></td><td>8495</td><td></td><td>1</td>"
                                   "<td>10</td><td>x</td><td>y</td><td>z</td><td>1.00</td>\n"
                                   "</tr>")
                 .arg(t);
         }},
    };
    return readers;
}

// The three calls differ only in the hour, so a test can tell from the hour which of them arrived.
// No line break follows the last call, so the reader also has to deliver a row that ends with the
// file.
QString RegionalThreeCalls(const RegionalReadersReaderCase &r) {
    QStringList lines{QStringLiteral("<html>"), r.heading};
    for (const char *t : {"10:00:00", "11:00:00", "12:00:00"})
        lines << r.call(QString::fromLatin1(t));
    return lines.join(QStringLiteral("\r\n"));
}

// Runs one load and returns its records and message boxes. With stopAfter above 0 the receiver
// asks for a stop after that many records; 0 lets the load run to its end. A loader may be passed
// again, since each call attaches a receiver of its own.
TestKit::ReaderRun LoadWith(Korimo::Loaders::ILoader &loader, const QString &path, int stopAfter,
                            QList<int> *percents = nullptr) {
    // Has to stand before the load, so that message boxes raised during it are recorded in this
    // object and can be compared as texts.
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    if (stopAfter > 0)
        rx.StopAfter(stopAfter);
    // A row that cannot be read has to end in a message box, not in an exception that leaves
    // LoadDetail. The tests for refused cells rely on this: they look for one box after the load
    // has returned.
    EXPECT_NO_THROW(loader.LoadDetail(path));
    TestKit::ReaderRun run;
    run.records = rx.Records();
    run.boxes = dialogs.MessageTexts();
    if (percents)
        *percents = rx.Percents();
    return run;
}

} // namespace

// A stop between two lines keeps the records before it and shows nothing.
TEST(MegafonRegionalReaders, StopBetweenTwoLinesKeepsTheRecordsBefore) {
    for (const RegionalReadersReaderCase &r : RegionalReaders()) {
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("stop") + r.ext, RegionalThreeCalls(r), r.encoding);
        // The same loader serves the stopped and the full load, so the second count also shows
        // that nothing left from the stop hinders a later run.
        const auto loader = r.make();
        const TestKit::ReaderRun run = LoadWith(*loader, path, 1);
        ASSERT_EQ(run.records.size(), 1);
        // CallDateTime is yyyymmddhhnnss, so the two characters from index 8 are the hour; "10" is
        // the first of the three calls.
        EXPECT_EQ(run.records[0].CallDateTime.mid(8, 2), QStringLiteral("10"));
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
        // Without a stop all three arrive.
        EXPECT_EQ(LoadWith(*loader, path, 0).records.size(), 3);
    }
}

// St Petersburg 1 delivers the per-phone totals gathered before a stop.
TEST(MegafonRegionalReaders, PiterOneStoppedStillDeliversTheTotals) {
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(
        QStringLiteral("stop.html"),
        QStringLiteral("<html><p>Дата 01.08.2014</p>"
                       "<p>ВЕДОМОСТЬ ПЕРИОДИЧЕСКИХ И ФИКСИРОВАННЫХ НАЧИСЛЕНИЙ</p>\r\n"
                       "<tr><td>9211234567</td><td>x</td><td>10</td><td>1</td><td>2</td>"
                       "<td>3</td><td></td></tr>\r\n") +
            RegionalReaders()[0].call(QStringLiteral("10:00:00")) + QStringLiteral("\r\n") +
            RegionalReaders()[0].call(QStringLiteral("11:00:00")),
        TextEncoding::Windows1251);
    Megafon::Piter_HTML_var_1::TLoader loader;
    QList<int> percents;
    // The charge row gives four records and the 10:00 call is the fifth, so the stop falls before
    // the 11:00 call. Six records then mean that the total was added after the stop and the second
    // call was not.
    const TestKit::ReaderRun run = LoadWith(loader, path, 5, &percents);
    ASSERT_EQ(run.records.size(), 6);
    EXPECT_EQ(run.records[4].CallDateTime, QStringLiteral("20140715100000"));
    EXPECT_EQ(run.records[5].ServicePrep, QStringLiteral("TOTAL_PLATA"));
    EXPECT_EQ(run.records[5].PhoneNum, QStringLiteral("9211234567"));
    // The total is the sum of the four charge cells, 10 + 1 + 2 + 3; the call's cost of 1.00 is
    // not part of it.
    EXPECT_EQ(run.records[5].Cost, Rtl::Currency(16));
    // The total comes after the lines and carries 100, although the stop left one line unread.
    EXPECT_EQ(percents.last(), 100);
}

// St Petersburg 1 lines cut where the pre-pass only cuts them, decoded once, give the scan
// the lines preparing, cutting and decoding each give: row and heading texts in any letter
// case at every place around the sixteen bytes looked at once and at the line's end,
// Cyrillic with "Ё"/"ё", references (also to line breaks), tags to mend and look-alikes,
// blank and empty lines, rows going on over lines, and UTF-8 lines.
TEST(MegafonRegionalReaders, PiterOneCutLinesMatchThePreparedLines) {
    namespace P1 = Megafon::Piter_HTML_var_1;
    using Platform::CodePage;
    // Whole marks in both letter cases, marks broken off at the end, tags with "!" in them,
    // numeric references, and lines of blanks or nothing. Each text goes through the three file
    // shapes built below, so a new special case only needs to be added here.
    const QStringList texts = {
        QStringLiteral("<tr><td>07/15 09:30</td><td>a</td></tr><TR> <TD>x</TD></TR>"),
        QStringLiteral("<p>Телефон 9211234567 </p><p>ТЕЛЕФОН 1</p>тЕлЕфОн телефонтелефон"),
        QStringLiteral("Ёлки ёж Т т Те Тел тЕЛЕФО Санкт-Петербург"),
        QStringLiteral("</td!><td></TD!x</tD!<a!b!<td!>"),
        QStringLiteral("<abc!d <x!yz!</td !"),
        QStringLiteral("&#1058;елефон 9219876543 <tr>"),
        QStringLiteral("a&#13;b&#10;c&#13;&#10;d<tr>&#13;"),
        QStringLiteral("&amp;<tr>& #<tr>&"),
        QStringLiteral("#<tr>"),
        QStringLiteral("<t"),
        QStringLiteral("r>Телефо"),
        QStringLiteral("н"),
        QStringLiteral("<tr"),
        QStringLiteral("<tr>"),
        QStringLiteral("Телефон"),
        QString(),
        QStringLiteral(" \t "),
        QStringLiteral("  <tr>  "),
        QStringLiteral("\tТелефон\t"),
    };
    // One entry is one file, given as its raw lines already encoded. The scan cuts bytes before it
    // decodes them, so the texts must reach it as bytes.
    QList<QList<QByteArray>> files;
    // Each text alone, after a row left open and before one, and as the first line.
    for (const QString &t : texts) {
        const QByteArray b = CodePage::EncodeAnsi(t);
        files << QList<QByteArray>{b}
              << QList<QByteArray>{"<p>x", "<tr><td>open", b, "</td></tr>", b, b}
              << QList<QByteArray>{b, "<tr>1", "2</tr>"};
    }
    // The texts at every place after a padding, alone and twice on one line.
    for (const QString &t :
         {QStringLiteral("<tr>"), QStringLiteral("<TR>"), QStringLiteral("Телефон"),
          QStringLiteral("тЕЛЕФОН"), QStringLiteral("</td!"), QStringLiteral("</TD!"),
          QStringLiteral("&#1058;"), QStringLiteral("&#"), QStringLiteral("<x!"),
          QStringLiteral("Ё"), QStringLiteral("т")})
        for (int pad = 0; pad <= 40; ++pad) {
            // Windows-1251 has one byte for each character, so the padding length is the byte
            // offset of the text. Offsets 0 to 40 reach over two and a half blocks of sixteen:
            // "Телефон" after 12 characters, for example, takes bytes 12 to 18 and crosses the
            // border at 16.
            const QString padding(pad, QLatin1Char('x'));
            // Three lines for each padding: the text as the line's last bytes, the text twice with
            // padding between and after, and the text first. The end of the line matters because
            // fewer than sixteen bytes may be left there.
            files << QList<QByteArray>{CodePage::EncodeAnsi(padding + t),
                                       CodePage::EncodeAnsi(padding + t + padding + t + padding),
                                       CodePage::EncodeAnsi(t + padding)};
        }
    // Runs of rows of exact lengths.
    for (int len : {0, 1, 15, 16, 17, 31, 32, 33}) {
        // A row is 18 + len bytes long. With 16 that is 34, so the five rows of the line start at
        // 0, 34, 68, 102 and 136, each two bytes further into a block of sixteen than the one
        // before.
        const QString cell(len, QChar(u'ё'));
        files << QList<QByteArray>{CodePage::EncodeAnsi(
            (QStringLiteral("<tr><td>") + cell + QStringLiteral("</td></tr>")).repeated(5))};
    }
    for (const QList<QByteArray> &lines : files) {
        SCOPED_TRACE(CodePage::DecodeAnsi(lines.join("|")).toStdString());
        // The last argument is all that differs between the two calls. The lists must be equal in
        // number and text, since a line cut at another place would change both the records and the
        // line count behind the percentages.
        EXPECT_EQ(P1::ScannedLines(lines, TextEncoding::Windows1251, false),
                  P1::ScannedLines(lines, TextEncoding::Windows1251, true));
    }
    // UTF-8 lines are always prepared.
    const QList<QByteArray> utf8 = {QStringLiteral("<TR>Телефон 1 <tr>ёЁ").toUtf8(),
                                    QByteArray("</td!")};
    // Lines are cut before each row start and each phone heading. The first line begins with a row
    // mark, so an empty text comes first, then "<tr>" in small letters, the heading, and the last
    // row. That row is still open, so the second line is joined to it, with the "!" taken out.
    EXPECT_EQ(P1::ScannedLines(utf8, TextEncoding::Utf8, false),
              QStringList({QString(), QStringLiteral("<tr>"), QStringLiteral("Телефон 1 "),
                           QStringLiteral("<tr>ёЁ</td")}));
}

// A St Petersburg 1 phone heading in any letter case, after "Т", "т" and other Cyrillic
// look-alikes, at every place around the sixteen bytes looked at once: the calls after it
// carry its number, both in the lines counted and in the lines cut.
TEST(MegafonRegionalReaders, PiterOnePhoneHeadingsAtEveryPlace) {
    const auto call = RegionalReaders()[0].call;
    // The same word in three letter cases, since the search for the heading must not depend on
    // case.
    const QStringList words = {QStringLiteral("Телефон"), QStringLiteral("ТЕЛЕФОН"),
                               QStringLiteral("тЕлЕфОн")};
    // Beginnings that look like the heading and then break off. After "ТЕЛ" the real word starts
    // at once, so a search that skips what it has already compared, without trying again from the
    // next letter, would pass over it.
    const QStringList before = {QString(),
                                QStringLiteral("Т"),
                                QStringLiteral("тт"),
                                QStringLiteral("Тф"),
                                QStringLiteral("ТЕЛ"),
                                QStringLiteral("тел"),
                                QStringLiteral("ТЁ"),
                                QStringLiteral("tе")};
    for (const QString &word : words)
        for (const QString &b : before)
            for (int pad = 0; pad <= 34; ++pad) {
                // The heading's offset is the padding plus the prefix, so 35 paddings move the
                // word over the block borders at 16 and 32. With three words and eight prefixes
                // this makes 840 small files, each loaded in full.
                const QString heading =
                    QString(pad, QLatin1Char('x')) + b + word + QStringLiteral(" 9210000001 </p>");
                SCOPED_TRACE(heading.toStdString());
                TestKit::FixtureDir dir;
                // The first heading sets another number, so the second call shows whether the
                // heading under test was found. The doubled heading before the third call must
                // count as two lines and still leave its own number in force.
                const QStringList lines = {QStringLiteral("<p>Дата 01.08.2014</p>"),
                                           QStringLiteral("<p>Телефон 9211234567 </p>"),
                                           call(QStringLiteral("10:00:00")),
                                           heading,
                                           call(QStringLiteral("11:00:00")),
                                           heading + heading,
                                           call(QStringLiteral("12:00:00"))};
                const QString path =
                    dir.WriteText(QStringLiteral("h.html"), lines.join(QStringLiteral("\r\n")),
                                  TextEncoding::Windows1251);
                Megafon::Piter_HTML_var_1::TLoader loader;
                // The percentages show the line count, which the records do not. Calls at index 2,
                // 4 and 7 of 8 lines give 200 / 8 + 1 = 26, 400 / 8 + 1 = 51 and 700 / 8 + 1 = 88,
                // with 87.5 cut to 87. One heading counted too often or not at all would shift
                // them.
                QList<int> percents;
                const TestKit::ReaderRun run = LoadWith(loader, path, 0, &percents);
                ASSERT_EQ(run.records.size(), 3);
                EXPECT_EQ(run.records[0].PhoneNum, QStringLiteral("9211234567"));
                EXPECT_EQ(run.records[1].PhoneNum, QStringLiteral("9210000001"));
                EXPECT_EQ(run.records[2].PhoneNum, QStringLiteral("9210000001"));
                // Eight lines: the first, each heading's and each row's; the calls on 2, 4, 7.
                EXPECT_EQ(percents, QList<int>({26, 51, 88}));
            }
}

// Once the bill year and line 1 are known, St Petersburg 1 counts the lines of its pre-pass
// without cutting them: the same count, so the same records and percentages, as when every
// line is cut (the year given last), on look-alikes of the row and heading texts, references
// that decode to line breaks and lines trimmed away.
TEST(MegafonRegionalReaders, PiterOneCountsThePreparedLinesAsItCutsThem) {
    // The digit and letter runs set the offset of what follows. "0123456789abcde" is 15 bytes
    // long, so in "0123456789abcde&#1058;" the "&" is the last byte of one block and the "#" the
    // first of the next. The full run of 16 puts the following text exactly on a border.
    const QStringList nearMisses = {
        QStringLiteral("<TR>"),
        QStringLiteral("<tR>x<Tr>y"),
        QStringLiteral("<tr >"),
        QStringLiteral("x<tr"),
        QStringLiteral("<tr><tr>"),
        QStringLiteral("  <tr>  "),
        QStringLiteral("<p>Телефон 9219876543 </p>"),
        QStringLiteral("ТЕЛЕФОН тЕлЕфОн телефонтелефон"),
        QStringLiteral("Телефо"),
        QStringLiteral("тТелефон<tr>"),
        QStringLiteral("</td!><td>"),
        QStringLiteral("&#1058;елефон 9219876543 "),
        QStringLiteral("a&#0861;b"),
        QStringLiteral("a&#0858;b<tr>"),
        QStringLiteral("&#0861;"),
        QStringLiteral("&#0861;&#0858;"),
        QStringLiteral("&amp;<tr>&"),
        QStringLiteral("&#"),
        QString(),
        QStringLiteral(" \t "),
        QStringLiteral("0123456789abcdef<tr>0123456789abcdef<TR>Телефон"),
        // References and near ones where sixteen bytes at a time meet and in the last bytes.
        QStringLiteral("0123456789abcde&#1058;0123456789abcdef<tr>"),
        QStringLiteral("0123456789abcdef&#1058;<tr>0123456789abcdef"),
        QStringLiteral("   0123456789abcdef0123456789&#1058;"),
        QStringLiteral("0123456789abcdef0123456789abc<tr>&"),
        QStringLiteral("0123456789abcde&0123456789abcdef#<tr>"),
        QStringLiteral("\t0123456789abcdef<tr>0123456789ab<tr>"),
        QStringLiteral("0123456789abcdef0123456789abТелефон"),
    };
    const auto call = RegionalReaders()[0].call;
    // Loads one file with the near miss standing before each of the two calls, and returns the
    // records as text together with the percentages. Both parts matter: a wrong count changes only
    // the percentages, a wrong cut may change the records.
    const auto load = [&](const QString &nearMiss, const QString &first, const QString &last) {
        TestKit::FixtureDir dir;
        // The first and the last line are the only ones that change between the two loads. With
        // the dated line in front the year is known from the start; with it at the end the lines
        // before it have to be cut to look for it.
        const QStringList lines = {first,
                                   QStringLiteral("<p>Телефон 9211234567 </p>"),
                                   QStringLiteral("<tr><td>x</td></tr>"),
                                   nearMiss,
                                   call(QStringLiteral("10:00:00")),
                                   nearMiss,
                                   call(QStringLiteral("11:00:00")),
                                   last};
        const QString path = dir.WriteText(QStringLiteral("count.html"),
                                           lines.join(QStringLiteral("\r\n")),
                                           TextEncoding::Windows1251);
        Megafon::Piter_HTML_var_1::TLoader loader;
        QList<int> percents;
        const TestKit::ReaderRun run = LoadWith(loader, path, 0, &percents);
        QStringList text;
        for (const Korimo::Types::TCallRec &rec : run.records)
            text << TestKit::RecordLine(rec);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
        return std::make_pair(text, percents);
    };
    const QString dated = QStringLiteral("<p>Дата 01.08.2014</p>");
    // Differs from the dated line in one character, the colon for the blank, and so gives no year.
    // Swapping the two keeps the number and the length of the lines the same, so any difference in
    // the result comes from the way they were counted.
    const QString undated = QStringLiteral("<p>Дата:01.08.2014</p>");
    for (const QString &nearMiss : nearMisses) {
        SCOPED_TRACE(nearMiss.toStdString());
        const auto counted = load(nearMiss, dated, undated);
        // Two loads that both delivered nothing would compare as equal, so the number of calls is
        // checked on its own first.
        EXPECT_EQ(counted.first.size(), 2);
        EXPECT_EQ(counted, load(nearMiss, undated, dated));
    }
}

// A letter cell of one ASCII character or none gets the category and text the two letter
// routines give it.
TEST(MegafonRegionalReaders, PiterOneLetterFieldsMatchTheLetterRoutines) {
    namespace P1 = Megafon::Piter_HTML_var_1;
    // The empty cell and the 128 ASCII characters, control characters included: 129 cases, which
    // is the whole range that OneLetter has to accept.
    QStringList letters = {QString()};
    for (char16_t c = 0; c < 0x80; ++c)
        letters << QString(QChar(c));
    for (const QString &l : letters) {
        SCOPED_TRACE(int(l.isEmpty() ? -1 : l[0].unicode()));
        // SetServiceOfLetter is meant for cells that OneLetter accepts, so this comes first and
        // ends the test if it fails. The two routines compared below take any text and set the
        // measure.
        ASSERT_TRUE(P1::OneLetter(l));
        Korimo::Types::TCallRec rec;
        P1::SetServiceOfLetter(l, rec);
        EXPECT_EQ(rec.ServicePrep, P1::ServiceToServicePrep(l));
        EXPECT_EQ(rec.Service, P1::ServiceToServiceText(l));
    }
    // Cells that have to go to the general routines: a letter outside ASCII that case folding
    // would turn into "s", two letters, a letter after a blank, and a Cyrillic letter.
    for (const QString &l : {QStringLiteral("ſ"), QStringLiteral("SS"), QStringLiteral(" S"),
                             QStringLiteral("Я")})
        EXPECT_FALSE(P1::OneLetter(l));
}

// The St Petersburg 1 call rows found at a line's start by the scan of each layout's own
// texts, as by the general scan: every row cut at each length, cells of the lengths around
// the sixteen characters looked at once, Cyrillic, "Ё"/"ё", "<" and look-alike ends in cells,
// and the layouts' starts on the other layouts' rows.
TEST(MegafonRegionalReaders, PiterOneRowsAtTheStartMatchTheGeneralScan) {
    namespace P1 = Megafon::Piter_HTML_var_1;
    // Builds a row of layout 0. The running number is not among the groups, the date is group 1
    // and c[0] to c[5] are groups 2 to 7. The align attributes belong to the layout's fixed texts,
    // so they must stay exactly as written.
    const auto numbered = [](const QString &no, const QString &date, const QStringList &c) {
        return QStringLiteral("<tr><td align=\"center\">") + no + QStringLiteral("</td><td>") +
               date + QStringLiteral("</td><td>") + c[0] +
               QStringLiteral("</td><td align=\"center\">") + c[1] +
               QStringLiteral("</td><td align=\"center\">") + c[2] +
               QStringLiteral("</td><td align=\"right\">") + c[3] +
               QStringLiteral("</td><td align=\"center\">") + c[4] +
               QStringLiteral("</td><td align=\"right\">") + c[5] + QStringLiteral("</td></tr>");
    };
    // Serves layouts 1 and 3, which differ only in the date: month and day, or the year in front
    // of them.
    const auto plain = [](const QString &date, const QStringList &c) {
        return QStringLiteral("<tr><td>") + date + QStringLiteral("</td><td>") +
               c.join(QStringLiteral("</td><td>")) + QStringLiteral("</td></tr>");
    };
    // Layout 2: capital TD tags with one blank between the cells, but "<tr>" in small letters at
    // the start.
    const auto spaced = [](const QString &date, const QStringList &c) {
        return QStringLiteral("<tr> <TD>") + date + QStringLiteral("</TD> <TD>") +
               c.join(QStringLiteral("</TD> <TD>")) + QStringLiteral("</TD></TR>");
    };
    const QStringList usual = {QStringLiteral("84950000000"), QString(),
                               QStringLiteral("1"),           QStringLiteral("60"),
                               QStringLiteral("0.00"),        QStringLiteral("1.50")};
    // The cells with tags inside them matter most. A cell holding "</td><td" moves the end of that
    // cell and with it all the groups after it, and the fast scan has to move them in the same way
    // as the general one.
    QList<QStringList> cellSets = {
        usual,
        {QString(), QString(), QString(), QString(), QString(), QString()},
        {QStringLiteral("Ёлки ёж"), QStringLiteral("S"), QStringLiteral("2"), QStringLiteral("0"),
         QStringLiteral("1.50"), QStringLiteral("Санкт-Петербург")},
        {QStringLiteral("a<b"), QStringLiteral("</td"), QStringLiteral("</td><td"),
         QStringLiteral("</TD> <TD"), QStringLiteral("<<"), QStringLiteral("</td></t")},
        {QStringLiteral("&nbsp;"), QStringLiteral("G"), QStringLiteral("1"),
         QStringLiteral("123456789"), QStringLiteral("-1,5"), QStringLiteral("x</td></tr>y")},
    };
    // Lengths just below, at and above 8, 16 and 24, and one well beyond. The party is ASCII and
    // the last cell Cyrillic; the second set of each length also has a run of "<" in it, where
    // every character could be the start of an end tag.
    for (int len : {7, 8, 9, 15, 16, 17, 23, 24, 25, 40}) {
        QStringList c = usual;
        c[0] = QString(len, QLatin1Char('7'));
        c[5] = QString(len, QChar(u'ё'));
        cellSets << c;
        c[2] = QString(len, QLatin1Char('<'));
        cellSets << c;
    }
    // The first four rows come from the usual cells, in the order numbered, plain, plain with
    // year, spaced. The positive check further down takes them by index, so neither the first cell
    // set nor this order may change without it.
    QStringList rows;
    for (const QStringList &c : cellSets) {
        rows << numbered(QStringLiteral("12"), QStringLiteral("07/15  09:30"), c)
             << plain(QStringLiteral("07/15 09:30"), c)
             << plain(QStringLiteral("2014/07/15 09:30"), c)
             << spaced(QStringLiteral("07/15 09:30"), c);
    }
    // Rows that are off by one detail: no running number, one blank in the date where two belong
    // or two where one belongs, a letter among the digits, a hyphen for a slash, no colon, a
    // one-digit hour. Then a row that breaks off before the next begins, and texts too short for
    // any start.
    rows << numbered(QString(), QStringLiteral("07/15  09:30"), usual)
         << numbered(QStringLiteral("1"), QStringLiteral("07/15 09:30"), usual)
         << numbered(QStringLiteral("1"), QStringLiteral("07/1a  09:30"), usual)
         << plain(QStringLiteral("07/15  09:30"), usual)
         << plain(QStringLiteral("07-15 09:30"), usual)
         << plain(QStringLiteral("2014-07/15 09:30"), usual)
         << plain(QStringLiteral("07/15 0930"), usual)
         << spaced(QStringLiteral("07/15 9:30"), usual)
         << QStringLiteral("<tr><td>07/15 09:30</td><td>a</td></tr><tr><td>07/15 09:30</td>")
         << QString() << QStringLiteral("<");
    QStringList lines;
    for (const QString &row : rows) {
        // Every beginning of each row, from nothing to the whole, so the scan meets the end of the
        // line inside each tag, date digit and cell and has to stop there without reading on.
        for (qsizetype n = 0; n <= row.size(); ++n)
            lines << row.left(n);
        // The whole row again with text after it, which does not stop it from being a row, and
        // with a blank before it, so that it no longer stands at the line's start.
        lines << row + QStringLiteral("</table>") << QStringLiteral(" ") + row;
    }
    // Pairs of row index and layout number. The last two cross over: the row with the year is
    // layout 3 and the spaced one layout 2. Without this check the comparison below would also
    // pass if both scans never found anything.
    for (const auto &[row, layout] :
         {std::pair(0, 0), std::pair(1, 1), std::pair(2, 3), std::pair(3, 2)}) {
        TGroups g;
        EXPECT_TRUE(P1::FindCallRowAtStart(layout, rows[row], g)) << row;
    }
    for (const QString &line : lines) {
        for (int layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(line.toStdString() + " layout " + std::to_string(layout));
            TGroups general, atStart;
            // The last argument is true here. The comparison with the expressions further down
            // leaves it out and also has rows that begin later in the line.
            const bool g = P1::FindCallRow(layout, line, general, true);
            ASSERT_EQ(P1::FindCallRowAtStart(layout, line, atStart), g);
            if (!g)
                continue;
            // Groups are compared only for a row that was found: the date and the six cells. View
            // needs the very line the scan ran over, because the groups are read out of it.
            for (int k = 1; k <= 7; ++k)
                EXPECT_EQ(atStart.View(line, k), general.View(line, k)) << "group " << k;
        }
    }
}

// The seconds cell of St Petersburg 1 rows, numbered and plain, in kilobytes after "G": the
// duration, or the error its text raises.
TEST(MegafonRegionalReaders, PiterOneSecondsCells) {
    // One row, loaded as a file of its own, since a refused cell ends the load and the rows after
    // it would not be read.
    struct Case {
        bool numbered;
        // Used by the plain rows only; the numbered row has an empty letter cell written into it.
        // "G" makes the reader count the cell in kilobytes.
        const char *letter;
        QString seconds;
        qint64 duration; // -1: the load fails, its message holding `box` with the cell text
        const char *box;
    };
    // Two kinds of refusal. A text that reads as an integer but leaves the range of an unsigned
    // 32-bit duration gets the first message; a text that is no integer, or one of twenty digits,
    // gets the second.
    const char *range = "%1 - неправильное значение";
    const char *notInteger = "'%1' is not a valid integer value";
    // With "G" the cell is multiplied by 1024: 12 gives 12288 and 4194303 gives 4294966272, the
    // last that fits; 4194304 gives 4294967296 and is refused, though without "G" it is taken as
    // it stands. A sign, a leading blank and the hexadecimal forms "$10" and "0x10" are read; a
    // trailing blank is not.
    const QList<Case> cases = {
        {true, "", QStringLiteral("0"), 0, nullptr},
        {true, "", QStringLiteral("007"), 7, nullptr},
        {true, "", QStringLiteral("123456789"), 123456789, nullptr},
        {true, "", QStringLiteral("1234567890"), 1234567890, nullptr},
        {true, "", QStringLiteral("4294967295"), 4294967295, nullptr},
        {true, "", QStringLiteral("4294967296"), -1, range},
        {true, "", QStringLiteral("99999999999999999999"), -1, notInteger},
        {true, "", QStringLiteral("-1"), -1, range},
        {true, "", QStringLiteral("+5"), 5, nullptr},
        {true, "", QStringLiteral(" 5"), 5, nullptr},
        {true, "", QStringLiteral("$10"), 16, nullptr},
        {true, "", QStringLiteral("0x10"), 16, nullptr},
        {true, "", QStringLiteral("5 "), -1, notInteger},
        {true, "", QString(), -1, notInteger},
        {true, "", QStringLiteral("1a"), -1, notInteger},
        {false, "", QStringLiteral("4194304"), 4194304, nullptr},
        {false, "", QStringLiteral("999999999"), 999999999, nullptr},
        {false, "G", QStringLiteral("0"), 0, nullptr},
        {false, "G", QStringLiteral("12"), 12288, nullptr},
        {false, "G", QStringLiteral("+4"), 4096, nullptr},
        {false, "G", QStringLiteral("4194303"), 4294966272, nullptr},
        {false, "G", QStringLiteral("4194304"), -1, range},
        {false, "G", QStringLiteral("999999999"), -1, range},
        {false, "G", QStringLiteral("1234567890"), -1, range},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QString::number(c.numbered) + c.letter + '|' + c.seconds).toStdString());
        // In both forms the seconds are the fifth cell after the row's start that matters to a
        // call: date, party, letter, quantity, seconds. Only the numbered form has the running
        // number in front and fixed align attributes.
        const QString row =
            c.numbered
                ? QStringLiteral("<tr><td align=\"center\">1</td><td>07/15  09:30</td>"
                                 "<td>8495</td><td align=\"center\"></td><td align=\"center\">1"
                                 "</td><td align=\"right\">%1</td><td align=\"center\">x</td>"
                                 "<td align=\"right\">1.00</td></tr>")
                      .arg(c.seconds)
                : RegionalCells(QStringLiteral("<td>"),
                                {QStringLiteral("07/15 09:30"), QStringLiteral("8495"),
                                 QString::fromLatin1(c.letter), QStringLiteral("1"), c.seconds,
                                 QStringLiteral("0"), QStringLiteral("1.00")});
        TestKit::FixtureDir dir;
        const QString path = dir.WriteText(
            QStringLiteral("seconds.html"),
            RegionalReaders()[0].heading + QStringLiteral("\r\n") + row, TextEncoding::Windows1251);
        Megafon::Piter_HTML_var_1::TLoader loader;
        const TestKit::ReaderRun run = LoadWith(loader, path, 0);
        if (c.duration >= 0) {
            ASSERT_EQ(run.records.size(), 1);
            // The case holds a signed 64-bit number to have room for -1 beside the full unsigned
            // range, so it is narrowed for the comparison; the values that get here fit into 32
            // bits.
            EXPECT_EQ(run.records[0].Duration, quint32(c.duration));
            EXPECT_TRUE(run.boxes.isEmpty());
        } else {
            EXPECT_TRUE(run.records.isEmpty());
            // A refused cell gives one box and no record. The box has to quote the cell as it was
            // written, so the pattern's %1 is filled with the original text and not with a number
            // read from it.
            ASSERT_EQ(run.boxes.size(), 1);
            EXPECT_TRUE(run.boxes[0].contains(QString::fromUtf8(c.box).arg(c.seconds)))
                << run.boxes[0].toStdString();
        }
    }
}

// Calls carry index / count * 100 + 1; the Siberia and Urals count holds the 101 appended
// lines; the St Petersburg 2 summary and Volga 3 total carry the ratio without the 1.
TEST(MegafonRegionalReaders, PercentagesFollowTheLineIndex) {
    struct Case {
        // An index into RegionalReaders(), so it depends on the order of that list.
        int reader;
        QStringList lines;
        QList<int> percents;
    };
    const RegionalReadersReaderCase &p2 = RegionalReaders()[1], &v3 = RegionalReaders()[2],
                                    &sb = RegionalReaders()[3], &ur = RegionalReaders()[4];
    // The lines are counted from 0 and the division drops the fraction. In the first case the
    // summary at index 1 of 4 gives four records at 100 / 4 = 25 and the call at index 3 gives 75
    // + 1. In the second the call gives 50 + 1 and the total at index 3 gives 75. In the last the
    // call carries 200 / 105 + 1 = 2 and the total keeps that 2, where its own index would give 3.
    const QList<Case> cases = {
        {1,
         {QStringLiteral("<html>"),
          QStringLiteral("<td>+79211234567</td>") + QStringLiteral("<td>1.00</td>").repeated(11),
          p2.heading, p2.call(QStringLiteral("10:00:00"))},
         {25, 25, 25, 25, 76}},
        {2,
         {QStringLiteral("<html>"), v3.heading, v3.call(QStringLiteral("10:00:00")),
          QStringLiteral("<td>Итого (по абоненту):</td><td>x</td><td>1,00</td>")},
         {51, 75}},
        // 3 lines + 101: the call at line 2 carries 200 / 104 + 1.
        {3, {QStringLiteral("<html>"), sb.heading, sb.call(QStringLiteral("10:00:00"))}, {2}},
        // The total carries the percentage in force.
        {4,
         {QStringLiteral("<html>"), ur.heading, ur.call(QStringLiteral("10:00:00")),
          QStringLiteral("<td>Итого по абоненту:</td><td>Стоимость:</td><td>5.00</td>")},
         {2, 2}},
    };
    for (const Case &c : cases) {
        const RegionalReadersReaderCase &r = RegionalReaders()[c.reader];
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        // No break follows the last line, so the number of lines in the file is the number of list
        // entries that the percentages are worked out from.
        const QString path = dir.WriteText(QStringLiteral("p") + r.ext,
                                           c.lines.join(QStringLiteral("\n")), r.encoding);
        const auto loader = r.make();
        QList<int> percents;
        const TestKit::ReaderRun run = LoadWith(*loader, path, 0, &percents);
        EXPECT_EQ(percents, c.percents);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    }
}

namespace {

// The groups a scan found, or the expression's, as one text; "-" for no match.
QString ScanText(bool found, const QString &line, const TGroups &g, int groups) {
    if (!found)
        return QStringLiteral("-");
    // Seven empty groups give six bars, which cannot be taken for the "-" of a line without a
    // match.
    QStringList parts;
    for (int k = 1; k <= groups; ++k)
        parts << g.Get(line, k);
    return parts.join(QLatin1Char('|'));
}

// The measure for the scans: runs the expression itself and writes the result in the same form as
// ScanText, so that one comparison covers both the match and the text of every group.
QString RegexText(const QString &pattern, const QString &line, int groups) {
    Platform::TRegExpr re(pattern);
    if (!re.Exec(line))
        return QStringLiteral("-");
    QStringList parts;
    for (int k = 1; k <= groups; ++k)
        parts << re.Match(k);
    return parts.join(QLatin1Char('|'));
}

// Ties a scan to the expression it stands for. The lines only have to be interesting, not to
// match: the expected result is worked out from the expression at run time and never written down.
struct ScanCase {
    const char *name;
    QString pattern;
    // Has to equal the number of groups in the pattern: a smaller number would leave the last
    // cells unchecked.
    int groups;
    // The groups are filled by the scan and read afterwards together with the line, so the line
    // must outlive them and be the same one.
    std::function<bool(QStringView, TGroups &)> scan;
    QStringList lines;
};

} // namespace

// Each hand-written row scan finds what its expression finds, on rows with look-alikes,
// empty and nested cells, cut rows and rows found only further on.
TEST(MegafonRegionalReaders, RowScansMatchTheirExpressions) {
    using namespace Megafon;
    // The six cells after the date, the same for the layouts with and without a year. "(.*?)"
    // takes as little as it can, yet grows past an end tag when the text that must follow is not
    // there.
    const QString p1Cells = QStringLiteral(
        "</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)"
        "</td></tr>");
    // Skips to the next "\">" and takes what stands before the next "<". A cell with a tag in it,
    // as in "<td class=\"u\"><b>u</b></td>", therefore gives an empty group and not "u".
    const QString sixOpen = QStringLiteral(".*?\\\">(.*?)<").repeated(6);
    // The group counts come from the patterns: a St Petersburg 1 row has the date and six cells,
    // the St Petersburg 2 call has date, time and six cells, its summary has the number and eleven
    // amounts. Most entries hold at least one whole row and one that is cut or has too few cells.
    // Where a false start stands before the real row, the scan must give up the first and go on.
    const QList<ScanCase> cases = {
        {"piter1 numbered",
         QStringLiteral("<tr><td align=\"center\">\\d+</td><td>(\\d\\d/\\d\\d  \\d\\d:\\d\\d)</td>"
                        "<td>(.*?)</td><td align=\"center\">(.*?)</td><td align=\"center\">(.*?)"
                        "</td><td align=\"right\">(.*?)</td><td align=\"center\">(.*?)</td>"
                        "<td align=\"right\">(.*?)</td></tr>"),
         7,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_1::FindCallRow(0, l, g); },
         {QStringLiteral("<tr><td align=\"center\">1</td><td>07/15  09:30</td><td>a</td>"
                         "<td align=\"center\">b</td><td align=\"center\">c</td>"
                         "<td align=\"right\">d</td><td align=\"center\">e</td>"
                         "<td align=\"right\">f</td></tr>"),
          QStringLiteral("<tr><td align=\"center\"></td><td>07/15  09:30</td>x"
                         "<tr><td align=\"center\">12</td><td>07/15  09:30</td><td></td>"
                         "<td align=\"center\"></td><td align=\"center\"></td>"
                         "<td align=\"right\"></td><td align=\"center\"></td>"
                         "<td align=\"right\"></td></tr>"),
          QStringLiteral("<tr><td align=\"center\">1</td><td>07/15 09:30</td><td>a</td></tr>"),
          QStringLiteral("<tr><td align=\"center\">1</td><td>07/15  09:30</td><td>a</td>"
                         "<td align=\"center\">b</td></tr>")}},
        {"piter1 row 2",
         QStringLiteral("<tr><td>(\\d\\d/\\d\\d \\d\\d:\\d\\d)") + p1Cells,
         7,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_1::FindCallRow(1, l, g); },
         {QStringLiteral("<tr><td>07/15 09:30</td><td>a</td><td>b</td><td>c</td><td>d</td>"
                         "<td>e</td><td>f</td></tr>"),
          QStringLiteral("<tr><td>7/15 09:30</td><tr><td>07/15 09:30</td><td>a</td><td></td>"
                         "<td>c</td><td>d</td><td>e</td><td>f</td></tr><td>g</td></tr>"),
          QStringLiteral("<tr><td>07/15 09:30</td><td>a</td><td>b</td></tr>"),
          QStringLiteral("<tr><td>2014/07/15 09:30</td><td>a</td><td>b</td><td>c</td>"
                         "<td>d</td><td>e</td><td>f</td></tr>")}},
        {"piter1 row 3",
         QStringLiteral("<tr> <TD>(\\d\\d/\\d\\d \\d\\d:\\d\\d)</TD> <TD>(.*?)</TD> <TD>(.*?)</TD> "
                        "<TD>(.*?)</TD> <TD>(.*?)</TD> <TD>(.*?)</TD> <TD>(.*?)</TD></TR>"),
         7,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_1::FindCallRow(2, l, g); },
         {QStringLiteral("<tr> <TD>07/15 09:30</TD> <TD>a</TD> <TD>b</TD> <TD>c</TD> "
                         "<TD>d</TD> <TD>e</TD> <TD>f</TD></TR>"),
          QStringLiteral("<tr> <TD>07/15 09:30</TD> <TD>a</TD> <TD>b</TD></TR>")}},
        {"piter1 row 4",
         QStringLiteral("<tr><td>(\\d\\d\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d)") + p1Cells,
         7,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_1::FindCallRow(3, l, g); },
         {QStringLiteral("<tr><td>2014/07/15 09:30</td><td>a</td><td>b</td><td>c</td>"
                         "<td>d</td><td>e</td><td>f</td></tr>"),
          QStringLiteral("<tr><td>07/15 09:30</td><td>a</td><td>b</td><td>c</td><td>d</td>"
                         "<td>e</td><td>f</td></tr>")}},
        {"piter2 call",
         QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{2}).*?\\\">(\\d{2}:\\d{2}:\\d{2})") + sixOpen,
         8,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_2::FindCallRow(l, g); },
         {QStringLiteral("<b>05.03.1</b><td class=\"d\">05.03.18</td><td>12:3</td>"
                         "<td class=\"t\">14:07:09</td><td class=\"p\">a</td><td class=\"q\"></td>"
                         "<td class=\"u\"><b>u</b></td><td class=\"s\">s</td><td class=\"z\">z</td>"
                         "<td class=\"c\">1.00</td>"),
          QStringLiteral("<td class=\"d\">05.03.18</td><td class=\"t\">14:07:09</td>"
                         "<td class=\"p\">a</td>")}},
        {"piter2 summary",
         QStringLiteral(".*?>\\+7(\\d{10})") + QStringLiteral(".*?>(\\d+\\.\\d{2})").repeated(11),
         12,
         [](QStringView l, TGroups &g) { return Piter_HTML_var_2::FindSummaryRow(l, g); },
         {QStringLiteral("<td>+7921123456</td><td>+79211234567</td>") +
              QStringLiteral("<td>x</td><td>1.5</td><td>12.345</td>") +
              QStringLiteral("<td>0.00</td>").repeated(10),
          QStringLiteral("<td>+79211234567</td>") + QStringLiteral("<td>1.00</td>").repeated(10)}},
        {"volga3 call",
         QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2})") +
             QStringLiteral(".*?\\\">(.*?)<").repeated(7),
         8,
         [](QStringView l, TGroups &g) { return Povolzhe_HTML_var_3::FindCallRow(l, g); },
         {QStringLiteral(">05.03.18 14:07:09<td>>05.03.2018 14:07:09</td>") +
              QStringLiteral("<td class=\"x\">v</td>").repeated(7),
          QStringLiteral(">05.03.2018 14:07:09</td>") +
              QStringLiteral("<td class=\"x\">v</td>").repeated(6)}},
        {"sibir call",
         QStringLiteral("<.*?>(\\d\\d\\.\\d\\d\\.\\d\\d)<") +
             QStringLiteral(".*?>.*?>(.+?)<").repeated(7),
         8,
         [](QStringView l, TGroups &g) { return Sibir_HTML::FindCallRow(l, g); },
         {QStringLiteral("<tr><td>05.03.18</td><td>14:07:09</td><td></td><td>4</td>"
                         "<td><b>u</b></td><td>s</td><td>z</td><td>1.00</td></tr>"),
          QStringLiteral("x>05.03.18<<td>05.03.18x</td><td>05.03.18</td>") +
              QStringLiteral("<td>v</td>").repeated(7),
          QStringLiteral("<td>05.03.18</td>") + QStringLiteral("<td>v</td>").repeated(5),
          QStringLiteral("<td>05.03.18</td><td><</td><td>>a<b</td><td>x<y<</td>") +
              QStringLiteral("<td>ё</td>").repeated(4),
          QStringLiteral("<td>05.03.18</td>") + QStringLiteral("<td>Ё</td>").repeated(6) +
              QStringLiteral("<td>v<"),
          QStringLiteral("<td>05.03.18</td>") + QStringLiteral("<td>Ё</td>").repeated(6) +
              QStringLiteral("<td>v"),
          QStringLiteral("<") + QString(40, u'x') + QStringLiteral(">05.03.18<") +
              QString(17, u'y') + QStringLiteral("<td>v</td>").repeated(7),
          QStringLiteral("<td>05.03.18</td><td>") + QStringLiteral("ё").repeated(1024) +
              QStringLiteral("</td>") + QStringLiteral("<td>v</td>").repeated(6),
          QString(), QStringLiteral(">05.03.18<")}},
        {"ural call",
         QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{4} \\d{1,2}:\\d{2}:\\d{2})</td>") +
             QStringLiteral(".*?>(.*?)</td><").repeated(5) + QStringLiteral(".*?>(.*?)</td>"),
         7,
         [](QStringView l, TGroups &g) { return Ural_HTML::FindCallRow(l, g); },
         {QStringLiteral("<td>05.03.2018 9:07:09</td>") + QStringLiteral("<td>v</td>").repeated(6),
          QStringLiteral("<td>05.03.2018 123:07:09</td><td>05.03.2018 12:07:09</td>"
                         "<td><b>s</b></td><td></td><td>p</td><td>5</td><td>1</td><td>x</td>"),
          QStringLiteral("<td>05.03.2018 12:07:09</td>") + QStringLiteral("<td>v</td>").repeated(5),
          QStringLiteral("<td>05.03.2018 12:07:09</td><td>a</td ><td>b<</td><td>Ё</tdx<</td><") +
              QStringLiteral("<td>v</td>").repeated(4) + QStringLiteral("<td>ё</td"),
          QStringLiteral("<td>05.03.2018 12:07:09</td>") +
              QStringLiteral("<td>v</td>").repeated(5) + QStringLiteral("<td>ё</td>"),
          QStringLiteral("<td>05.03.2018 12:07:09</td>") + QStringLiteral("<td>v</td").repeated(6) +
              QStringLiteral("<td>ё</td><")}},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &line : c.lines) {
            SCOPED_TRACE(line.toStdString());
            TGroups g;
            const bool found = c.scan(line, g);
            // One text for both outcomes: a line that only one side takes for a row compares "-"
            // with its groups and fails like a wrong group does.
            EXPECT_EQ(ScanText(found, line, g, c.groups), RegexText(c.pattern, line, c.groups));
        }
    }
}

// The open and close scan of the rows finds what ".*?\">(.*?)<" repeated finds, from where it
// starts to where the match ends: cells across every place of the row's sixteen-character
// blocks and 64-character words, Cyrillic, "Ё"/"ё", surrogates, empty cells, look-alikes, cut
// rows, and rows longer than the one pass takes.
TEST(MegafonRegionalReaders, RowOpenCloseMatchesItsExpression) {
    using Megafon::RowScan::OpenClose;
    // Opens with the "\">" the scan looks for and closes with "<"; the tags alone take 19
    // characters, so the cells of a row drift through the blocks of sixteen.
    const QString cell = QStringLiteral("<td class=\"a\">%1</td>");
    // "x\">y" holds the opening mark inside a cell and must come out whole, since the cell only
    // ends at "<". The last text is one character outside the basic plane, stored as two UTF-16
    // units.
    const QStringList texts = {QStringLiteral("v"),      QString(),
                               QStringLiteral("Ёлка ё"), QStringLiteral("x\">y"),
                               QStringLiteral("\"\""),   QString::fromUtf16(u"\U0001F600")};
    QStringList lines;
    // Paddings on both sides of the multiples of 16 and 64, so that marks and cells lie across the
    // borders of blocks and words, then some around a thousand for long rows.
    for (int pad : {0,  1,  6,  7,  8,  9,  14,  15,  16,  17,  30,   31,   32,   33,   46,  47,
                    48, 49, 62, 63, 64, 65, 126, 127, 128, 129, 1000, 1017, 1018, 1019, 1020}) {
        QString row = QString(pad, QLatin1Char('x'));
        // The text is chosen by padding and cell together, so each padding starts with another
        // text. Seven cells over six texts put every text into each row, the first one twice.
        for (int k = 0; k < 7; ++k)
            row += cell.arg(texts[(pad + k) % texts.size()]);
        lines << row;
        lines << row.left(row.size() - 5); // the last cell without its close
        // One character less again: the last text loses its final character, a pair of UTF-16
        // units is split in half, or, where the text is empty, the tag loses its ">" and the
        // opening mark is broken.
        lines << row.left(row.size() - 6);
    }
    lines << QString() << QStringLiteral("\">") << QStringLiteral("\"><") << QStringLiteral("\"")
          << QStringLiteral("a\">b<\">c<\">d<\">e<\">f<\">g<\">h<")
          << QStringLiteral("\"\">><<\">\">\"><\">Ё<\">ё<\">\"<\">><<")
          << QString(2000, QLatin1Char('"')) + QStringLiteral("\">a<").repeated(7);
    // Six cells are what the St Petersburg 2 call needs after its time and seven what the Volga 3
    // call needs after its date; a single cell covers the shortest match.
    for (int count : {1, 6, 7}) {
        const QString pattern = QStringLiteral(".*?\\\">(.*?)<").repeated(count);
        for (const QString &line : lines) {
            // Start 1 and 17 fall inside the padding or the first cell, so the scan begins in the
            // middle of a block. Starting at the line's size leaves nothing to scan and has to
            // give no match.
            for (qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(17), line.size()}) {
                if (from > line.size())
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 from %2: %3")
                                 .arg(count)
                                 .arg(from)
                                 .arg(line.left(80))
                                 .toStdString());
                TGroups g;
                // Goes in as the place to start from and comes back as the place just after the
                // last "<", where a caller can carry on. It is compared only when a match was
                // found.
                qsizetype at = from;
                const bool found = OpenClose(line, at, u"\">", u"<", count, g, 1);
                // The expression runs over the rest of the line as a text of its own. The groups
                // can be compared directly, but the positions it gives count from the start of
                // that rest.
                const QString rest = line.mid(from);
                Platform::TRegExpr re(pattern);
                const bool matched = re.Exec(rest);
                ASSERT_EQ(found, matched);
                if (!found)
                    continue;
                for (int k = 1; k <= count; ++k)
                    EXPECT_EQ(g.Get(line, k), re.Match(k)) << k;
                // MatchPos counts from 1, hence the - 1. A match at position 1 with 40 characters,
                // searched from 17, ends at 17 + 1 - 1 + 40 = 57.
                EXPECT_EQ(at, from + re.MatchPos(0) - 1 + re.MatchLen(0));
            }
        }
    }
}

// St Petersburg (1) cells as the calls take them: the last cell money (the call local) or a
// place (roaming, the cost from the cell before), parties with "&nbsp;" and of seven digits,
// in numbered rows and plain ones.
TEST(MegafonRegionalReaders, PiterOneCellsOfTheCalls) {
    const RegionalReadersReaderCase &p1 = RegionalReaders()[0];
    // The two cells at the end are what the cases play with: the last is either the cost itself or
    // a place, and in the second case the cost is taken from the cell before it.
    const auto plain = [](const QString &party, const QString &cost, const QString &last) {
        return RegionalCells(QStringLiteral("<td>"), {QStringLiteral("07/15 10:00"),
                                                      party,
                                                      {},
                                                      QStringLiteral("1"),
                                                      QStringLiteral("60"),
                                                      cost,
                                                      last});
    };
    // This form has one amount cell only, so there is no place to tell by and the expected zone
    // and call kind stay empty.
    const auto numbered = [](const QString &party, const QString &cost) {
        return QStringLiteral("<tr><td align=\"center\">1</td><td>07/15  09:30</td><td>%1</td>"
                              "<td align=\"center\"></td><td align=\"center\">1</td>"
                              "<td align=\"right\">60</td><td align=\"center\">x</td>"
                              "<td align=\"right\">%2</td></tr>")
            .arg(party, cost);
    };
    const struct {
        // A plain row is local when its last cell is an amount with a point or none. "86,25" has a
        // comma, so it is kept as a place, and the cost 2.25 comes from the cell before; an empty
        // last cell does the same with an empty place. Costs keep four decimals: 1.23456 becomes
        // 1.2346. In a numbered row the comma is read: "1,5" gives 1.5.
        QString row;
        // A party of seven digits gets the first three of the phone in the heading, 921, in
        // AbonentPrep, while Abonent keeps it as written. "&nbsp;" is taken out in numbered rows,
        // in either letter case, and left standing in plain ones.
        QString expected; // Abonent|AbonentPrep|Cost|ZonePC|local_MG_roum|CallDateTime
    } cases[] = {
        {plain("8495", "0", "1.50"), "8495|8495|1.5||LOCAL|20140715100000"},
        {plain("8495", "2.25", "Санкт-Петербург"),
         "8495|8495|2.25|Санкт-Петербург|ROUM|20140715100000"},
        {plain("8495", "2.25", "86,25"), "8495|8495|2.25|86,25|ROUM|20140715100000"},
        {plain("8495", "2.25", "1."), "8495|8495|1||LOCAL|20140715100000"},
        {plain("8495", "2.25", ".5"), "8495|8495|0.5||LOCAL|20140715100000"},
        {plain("8495", "2.25", "0001.0000"), "8495|8495|1||LOCAL|20140715100000"},
        {plain("8495", "2.25", "1.23456"), "8495|8495|1.2346||LOCAL|20140715100000"},
        {plain("8495", "2.25", "123456789012.5"), "8495|8495|123456789012.5||LOCAL|20140715100000"},
        {plain("8495", "2.25", "1234567890123"), "8495|8495|1234567890123||LOCAL|20140715100000"},
        {plain("8495", "2.25", " 1.5 "), "8495|8495|1.5||LOCAL|20140715100000"},
        {plain("8495", "2.25", "-1.5"), "8495|8495|-1.5||LOCAL|20140715100000"},
        {plain("8495", "2.25", ""), "8495|8495|2.25||ROUM|20140715100000"},
        {plain("8495", "2.25", "Ёлки"), "8495|8495|2.25|Ёлки|ROUM|20140715100000"},
        {plain("1234567", "0", "1.00"), "1234567|9211234567|1||LOCAL|20140715100000"},
        {plain("84&nbsp;95", "0", "1.00"), "84&nbsp;95|84&nbsp;95|1||LOCAL|20140715100000"},
        {plain("", "0", "1.00"), "||1||LOCAL|20140715100000"},
        {numbered("1234567", "1.5"), "1234567|9211234567|1.5|||20140715093000"},
        {numbered("84&NBSP;95&nbsp;", "1,5"), "8495|8495|1.5|||20140715093000"},
        {numbered("&nbsp;", "0"), "||0|||20140715093000"},
        {numbered("Ёж", "2"), "Ёж|Ёж|2|||20140715093000"},
        {numbered("", "2"), "||2|||20140715093000"},
    };
    // All rows go into one file under one heading, so the calls share the phone, and a value that
    // stayed behind from the row before would show in the next one.
    QStringList lines{QStringLiteral("<html>"), p1.heading};
    QStringList expected;
    for (const auto &c : cases) {
        lines << c.row;
        expected << c.expected;
    }
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("c.html"), lines.join(u'\n'), p1.encoding);
    const auto loader = p1.make();
    const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
    QStringList got;
    for (const Korimo::Types::TCallRec &rec : run.records)
        got << QStringList({rec.Abonent, rec.AbonentPrep, rec.Cost.ToString(), rec.ZonePC,
                            rec.local_MG_roum, rec.CallDateTime})
                   .join(u'|');
    // Compares the lists as a whole, so a row that gave no record shows as well; the joined text
    // makes it easy to see which one.
    EXPECT_EQ(got, expected) << got.join(u'\n').toStdString();
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
}

// The Volga (3) headings, whatever stands before them, each give the phone of the calls after
// them; texts that only resemble one leave the phone as it was.
TEST(MegafonRegionalReaders, PovolzheThreeHeadingsGiveThePhone) {
    const RegionalReadersReaderCase &v3 = RegionalReaders()[2];
    // The cases build on each other: phone is the number in force after the heading, so a line
    // that is not taken repeats the number of an earlier case. Reordering them means working out
    // these numbers again.
    const struct {
        // After "А Абонент: 9271234561" come three lines that leave this number as it was: one
        // without the colon, one all in small letters and one with only eight digits. A line with
        // two headings gives the one with "+7/", and "АбонентА:" is no heading, so the second on
        // its line counts.
        QString heading;
        QString phone;
    } cases[] = {
        {QStringLiteral("<td>АБОНЕНТ: 9271234567</td>"), QStringLiteral("9271234567")},
        {QStringLiteral("<td>Абонент: +7/9271234568</td>"), QStringLiteral("9271234568")},
        {QStringLiteral("<td>Абонент: 9271234569</td>"), QStringLiteral("9271234569")},
        {QStringLiteral("<td>ААБОНЕНТ: 9271234560</td>"), QStringLiteral("9271234560")},
        {QStringLiteral("<td>А Абонент: 9271234561</td>"), QStringLiteral("9271234561")},
        {QStringLiteral("<td>АБОНЕНТ 9271234562</td>"), QStringLiteral("9271234561")},
        {QStringLiteral("<td>абонент: 9271234563</td>"), QStringLiteral("9271234561")},
        {QStringLiteral("<td>АБОНЕНТ: 92712345</td>"), QStringLiteral("9271234561")},
        {QStringLiteral("<td>Ёж АБОНЕНТ: 9271234564 Абонент: +7/9271234565</td>"),
         QStringLiteral("9271234565")},
        {QStringLiteral("<td>АбонентА: 9271234566 Абонент: 9271234567</td>"),
         QStringLiteral("9271234567")},
    };
    QStringList lines{QStringLiteral("<html>")};
    QStringList expected;
    for (const auto &c : cases) {
        // Each heading is followed by one call, because the phone is not delivered by itself; the
        // call's record shows which one was in force.
        lines << c.heading << v3.call(QStringLiteral("10:00:00"));
        expected << c.phone;
    }
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("h.html"), lines.join(u'\n'), v3.encoding);
    const auto loader = v3.make();
    const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
    QStringList got;
    for (const Korimo::Types::TCallRec &rec : run.records)
        got << rec.PhoneNum;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
}

// Rows of several kinds in turn, each kind coming back: every row keeps the direction,
// service, category, zones and quantity of its own cells.
TEST(MegafonRegionalReaders, RowsOfKindsInTurnKeepTheirOwnFields) {
    // Takes quantity, unit, service and zone; date, time, party and cost are the same in every
    // row, so a difference between records can only come from these four.
    const auto sibir = [](const QStringList &c) {
        return RegionalCells(QStringLiteral("<td>"),
                             QStringList{QStringLiteral("05.03.18"), QStringLiteral("10:00:00"),
                                         QStringLiteral("8495")} +
                                 c + QStringList{QStringLiteral("1.00")});
    };
    // Takes service, zone and seconds. The party stands between zone and seconds in this layout,
    // so the last of them is placed after it.
    const auto ural = [](const QStringList &c) {
        return RegionalCells(QStringLiteral("<td>"),
                             QStringList{QStringLiteral("05.03.2018 10:00:00"), c[0], c[1],
                                         QStringLiteral("8495"), c[2], QStringLiteral("1.00"),
                                         QStringLiteral("-")});
    };
    // Takes the three cells after the party and adds the "</tr>" on a line of its own that ends
    // the row.
    const auto volga = [](const QStringList &c) {
        return QStringLiteral("<td width=\"105px\" valign=\"top\" align=\"left\"><nobr>"
                              "05.03.2018 10:00:00</nobr></td><td>8495</td><td>%1</td><td>%2</td>"
                              "<td>%3</td><td>x</td><td>y</td><td>z</td><td>1.00</td>\n</tr>")
            .arg(c[0], c[1], c[2]);
    };
    // Takes party, quantity, unit and service. The party varies here because it helps to decide
    // the category: an "SMS" row is INTERNET with the party "WAP" and SMS with "Mama".
    const auto piter2 = [](const QStringList &c) {
        return RegionalCells(QStringLiteral("<td class=\"c\">"),
                             QStringList{QStringLiteral("05.03.18"), QStringLiteral("10:00:00")} +
                                 c + QStringList{QStringLiteral("СПб"), QStringLiteral("1.00")});
    };
    // Takes quantity, unit, direction and service; the zone stands between the last two.
    const auto volga3 = [](const QStringList &c) {
        return RegionalCells(QStringLiteral("<td class=\"c\">"),
                             {QStringLiteral("05.03.2018 10:00:00"), QStringLiteral("8495"), c[0],
                              c[1], c[2], QStringLiteral("Самара"), c[3], QStringLiteral("1.00")});
    };
    struct Case {
        const char *reader;
        std::function<QString(const QStringList &)> row;
        // Rows in file order. Kinds return after others on purpose, mostly with another quantity
        // or zone, so that anything remembered for a kind is seen to be used only for the fields
        // that really repeat.
        QList<QStringList> rows;
        QStringList expected; // Direction|Service|ServicePrep|ZonePC|ZoneVTK|local_MG_roum|Duration
    };
    // The durations follow the units. Two minutes give 120, "03:15" gives 3 * 60 + 15 = 195 and
    // "75:30" gives 4530, as the minutes may go beyond 59. 1.5 megabytes are 1.5 * 1048576 =
    // 1572864, and 2,5 give 2621440 with the comma read as the point. 1.5 kilobytes are 1536.
    const QList<Case> cases = {
        // quantity, unit, service, zone
        {"sibir_html",
         sibir,
         {{"10", "Секунды", "Исх.", "Томск"},
          {"2", "Минуты", "Роуминг вх.", "Томск"},
          {"1", "Факт", "SMS исх.", "Омск"},
          {"1.5", "Мегабайт", "Интернет", "Томск"},
          {"3", "Минуты", "Международный исх.", "Омск"},
          {"5", "Секунды", "Исх.", "Томск"}},
         {"O|Исх.|CALL|Томск||LOCAL|10", "I|Роуминг вх.|CALL|Томск||ROUM|120",
          "O|SMS исх.|SMS|Омск||LOCAL|1", "I|Интернет|INTERNET|Томск||LOCAL|1572864",
          "O|Международный исх.|CALL|Омск||MG|180", "O|Исх.|CALL|Томск||LOCAL|5"}},
        // service, zone, seconds
        {"ural_html",
         ural,
         {{"Звонок", "Пермь", "10"},
          {"Входящий звонок", "Пермь&nbsp;край", "20"},
          {"SMS", "Пермь", "1"},
          {"GPRS internet", "Пермь", "300"},
          {"Звонок", "Пермь&NBSP;край", "7"},
          {"Входящий звонок", "Пермь", "20"}},
         {"O|Звонок|CALL||Пермь|LOCAL|10", "I|Входящий звонок|CALL||Пермь край|LOCAL|20",
          "O|SMS|SMS||Пермь|LOCAL|1", "O|GPRS internet|INTERNET||Пермь|LOCAL|300",
          "O|Звонок|CALL||Пермь край|LOCAL|7", "I|Входящий звонок|CALL||Пермь|LOCAL|20"}},
        // party, quantity, unit, service
        {"piter_html_var_2",
         piter2,
         {{"8495", "10", "сек", "Исходящий"},
          {"internet.mts", "2,5", "Мегабайт", "Исходящий"},
          {"8495", "3", "МИНУТА", "Входящий"},
          {"WAP", "1", "шт", "SMS"},
          {"Mama", "1", "шт", "SMS"},
          {"8495", "03:15", "мин", "Исходящий"},
          {"8495", "1:05", "мин", "Междугородный исходящий"},
          {"8495", "1,5", "килобайт", "Интернет"},
          {"8495", "10", "сек", "Исходящий"},
          {"internet.mts", "3", "минута", "Звонок"}},
         {"O|Исходящий|CALL|СПб||LOCAL|10", "O|Исходящий|INTERNET|СПб||LOCAL|2621440",
          "I|Входящий|CALL|СПб||LOCAL|180", "I|SMS|INTERNET|СПб||LOCAL|1", "I|SMS|SMS|СПб||LOCAL|1",
          "O|Исходящий|CALL|СПб||LOCAL|195", "O|Междугородный исходящий|CALL|СПб||MG|65",
          "I|Интернет|INTERNET|СПб||LOCAL|1536", "O|Исходящий|CALL|СПб||LOCAL|10",
          "I|Звонок|INTERNET|СПб||LOCAL|3"}},
        // quantity, unit, direction, service
        {"povolzhe_html_var_3",
         volga3,
         {{"10", "сек", "Исходящий", "Звонок"},
          {"1", "шт.", "на номер", "SMS"},
          {"1.5", "Килобайт", "Входящий", "GPRS"},
          {"03:15", "мин", "Исх.", "Междугородный"},
          {"2", "Байт", "Входящий", "Роуминг"},
          {"1:5", "мин", "Исходящий", "Звонок"},
          {"75:30", "мин", "Исходящий", "Звонок"},
          {"10", "сек", "Исходящий", "Звонок"}},
         {"O|Звонок|CALL||Самара|LOCAL|10", "O|SMS|SMS||Самара|LOCAL|1",
          "I|GPRS|INTERNET||Самара|LOCAL|1536", "O|Междугородный|CALL||Самара|MG|195",
          "I|Роуминг|INTERNET||Самара|ROUM|2048", "O|Звонок|CALL||Самара|LOCAL|65",
          "O|Звонок|CALL||Самара|LOCAL|4530", "O|Звонок|CALL||Самара|LOCAL|10"}},
        // type, direction, quantity
        {"povolzhe_html_var_2",
         volga,
         {{"", "1", "65"},
          {"мо", "2", "30"},
          {"Самара", "1", "10"},
          {"", "Междугородный", "60"},
          {"S", "8", "1"},
          {"мо", "роум. вх", "1.5"},
          {" ", "51", " 7 "},
          {"мо", "2", "30"}},
         {"O||CALL|||LOCAL|65", "I|мо|CALL|||LOCAL|30", "O|Самара|CALL|||ROUM|10",
          "I||CALL|||MG|60", "O|S|SMS|||ROUM|1", "I|мо|INTERNET|||ROUM|1572864",
          "O||CALL|||LOCAL|7", "I|мо|CALL|||LOCAL|30"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader);
        // Found by name, so these cases do not depend on the order of the list. The pointer stays
        // valid because the list is static, and the ASSERT below stops the test on a name that is
        // not there.
        const RegionalReadersReaderCase *r = nullptr;
        for (const RegionalReadersReaderCase &rc : RegionalReaders())
            if (QLatin1String(rc.name) == QLatin1String(c.reader))
                r = &rc;
        ASSERT_NE(r, nullptr);
        // One file and one loader for all the rows of a case; with a loader for each row nothing
        // could be carried over and the test would have no subject.
        QStringList lines{QStringLiteral("<html>"), r->heading};
        for (const QStringList &cells : c.rows)
            lines << c.row(cells);
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("k") + r->ext, lines.join(u'\n'), r->encoding);
        const auto loader = r->make();
        const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
        QStringList got;
        for (const Korimo::Types::TCallRec &rec : run.records)
            got << QStringList{rec.Direction,
                               rec.Service,
                               rec.ServicePrep,
                               rec.ZonePC,
                               rec.ZoneVTK,
                               rec.local_MG_roum,
                               QString::number(rec.Duration)}
                       .join(u'|');
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    }
}

// Volga (2) rows spread over any number of lines, short and long ones in turn, with and
// without their end: each row takes its own lines, its party decoded, and the lines after a
// row without its end are read as lines of their own.
TEST(MegafonRegionalReaders, PovolzheTwoRowsOverManyLines) {
    const RegionalReadersReaderCase *r = nullptr;
    for (const RegionalReadersReaderCase &rc : RegionalReaders())
        if (QLatin1String(rc.name) == QLatin1String("povolzhe_html_var_2"))
            r = &rc;
    ASSERT_NE(r, nullptr);
    const QString start =
        QStringLiteral("<td width=\"105px\" valign=\"top\" align=\"left\"><nobr>05.03.2018 "
                       "10:00:%1</nobr></td>");
    // The row of second s: its time cell, then its other cells cut every `width` characters,
    // one cut a line.
    const auto row = [&](int s, const QString &party, int width, bool end) {
        const QString text = QStringLiteral("<td>%1</td><td></td><td>1</td><td>%2</td><td>x</td>"
                                            "<td>y</td><td>z</td><td>%2.00</td>")
                                 .arg(party)
                                 .arg(s);
        // Filled to two digits, so the cell has the same length for each row and the time always
        // reads as hh:nn:ss.
        QStringList lines{start.arg(s, 2, 10, QLatin1Char('0'))};
        // The cut falls every width characters, whatever stands there. With 7 the first line is
        // "<td>&#1" and the next goes on with "052;", so tags and references are broken apart and
        // can only be read once the lines are joined. A width of 1000 leaves all the cells on one
        // line.
        for (qsizetype k = 0; k < text.size(); k += width)
            lines << text.mid(k, width);
        // Without this line the row has no end of its own, and the next row's time cell follows
        // directly. That cell must still start a new row.
        if (end)
            lines << QStringLiteral("</tr>");
        return lines;
    };
    // The party written as references, which has to arrive decoded in both party fields.
    const QString moscow = QStringLiteral("&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;");
    QStringList lines{QStringLiteral("<html>"), r->heading};
    // Long and short rows take turns, so text kept from a row of many lines would show in the
    // short one after it. Rows 3 and 6 have no end; row 6 also has a party of one blank, which is
    // delivered as empty.
    lines << row(1, QStringLiteral("8495"), 1000, true) << row(2, moscow, 7, true)
          << row(3, QStringLiteral("8812"), 60, false) << row(4, moscow, 3, true)
          << row(5, QStringLiteral("8495"), 1000, true) << row(6, QStringLiteral(" "), 20, false)
          << row(7, QStringLiteral("8495"), 1000, true);
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("m.html"), lines.join(u'\n'), r->encoding);
    const auto loader = r->make();
    const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
    QStringList got;
    for (const Korimo::Types::TCallRec &rec : run.records)
        got << QStringList({rec.CallDateTime, rec.Abonent, rec.AbonentPrep,
                            QString::number(rec.Duration), rec.Cost.ToString()})
                   .join(u'|');
    const QStringList expected = {
        "20180305100001|8495|8495|1|1", "20180305100002|Москва|Москва|2|2",
        "20180305100003|8812|8812|3|3", "20180305100004|Москва|Москва|4|4",
        "20180305100005|8495|8495|5|5", "20180305100006|||6|6",
        "20180305100007|8495|8495|7|7"};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
}

// The Volga (2) row is cut only after a "/td>" that "<td" follows at once; a row of any other
// count of cells is refused.
TEST(MegafonRegionalReaders, PovolzheTwoCellsAreCutAtTheirOwnJoins) {
    const QString start =
        QStringLiteral("<td width=\"105px\" valign=\"top\" align=\"left\"><nobr>05.03.2018 "
                       "10:00:00</nobr></td>");
    // The row needs nine fields, the time cell and eight more. A blank between "</td>" and "<td>",
    // or a capital "</TD>", is no place to cut, so two cells stay together and only eight fields
    // are left; an added cell makes ten. Both are refused with the same message. A blank quantity
    // and an empty cost are read as 0.
    const struct {
        QString cells;    // after the time cell
        QString expected; // Abonent|Duration|Cost, or "!" and a part of the box
    } cases[] = {
        {"<td>8495</td><td></td><td>1</td><td>10</td><td>x</td><td>y</td><td>z</td><td>1.00</td>",
         "8495|10|1"},
        {"<td> 8495 </td><td></td><td>1</td><td> </td><td>x</td><td>y</td><td>z</td><td></td>",
         "8495|0|0"},
        {"<td>8495</td> <td></td><td>1</td><td>10</td><td>x</td><td>y</td><td>z</td><td>1.00</td>",
         "!9 полей"},
        {"<td>8495</TD><td></td><td>1</td><td>10</td><td>x</td><td>y</td><td>z</td><td>1.00</td>",
         "!9 полей"},
        {"<td>8495</td><td></td><td>1</td><td>10</td><td>x</td><td>y</td><td>z</td><td>1</td>"
         "<td>2</td>",
         "!9 полей"},
    };
    // The reader is looked up once, outside the loop, while each case builds a loader and a file
    // of its own, because a refused row ends its load.
    const RegionalReadersReaderCase *r = nullptr;
    for (const RegionalReadersReaderCase &rc : RegionalReaders())
        if (QLatin1String(rc.name) == QLatin1String("povolzhe_html_var_2"))
            r = &rc;
    ASSERT_NE(r, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cells.toStdString());
        TestKit::FixtureDir dir;
        // The row's end is on the next line, so the number of cells is judged on a complete row
        // and not on one cut off by the end of the file.
        const QString path = dir.WriteText(
            QStringLiteral("c.html"),
            QStringList{QStringLiteral("<html>"), r->heading, start + c.cells, "</tr>"}.join(u'\n'),
            r->encoding);
        const auto loader = r->make();
        const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
        // The "!" only marks the kind of expectation; what follows it is looked for inside the
        // box, whose other words are left open.
        if (c.expected.startsWith(u'!')) {
            EXPECT_TRUE(run.records.isEmpty());
            ASSERT_EQ(run.boxes.size(), 1);
            EXPECT_TRUE(run.boxes[0].contains(c.expected.mid(1))) << run.boxes[0].toStdString();
            continue;
        }
        ASSERT_EQ(run.records.size(), 1) << run.boxes.join('\n').toStdString();
        const Korimo::Types::TCallRec &rec = run.records[0];
        EXPECT_EQ(QStringList({rec.Abonent, QString::number(rec.Duration), rec.Cost.ToString()})
                      .join(u'|'),
                  c.expected);
    }
}

// The Volga fixed columns' code, duration and cost read as their conversions read them: plain
// digits and amounts, and texts those conversions refuse or read otherwise.
TEST(MegafonRegionalReaders, VolgaFixedColumnNumbers) {
    // The three cells are written at their columns exactly as given, blanks included, so a case
    // can test how a column is trimmed and read.
    struct Case {
        QString code, duration, cost;
        QString expected; // Direction|Service|Duration|Cost, or "!" and a part of the box
    };
    // Shared by the MHT and the first HTML reader. The text reader's heading has one blank after
    // the sentence and no colon, so it is written out separately there.
    const QString html = QStringLiteral("Ведомость разговоров.  Телефон: +7/9271234567");
    const struct {
        const char *reader;
        std::function<std::unique_ptr<Korimo::Loaders::ILoader>()> make;
        QString ext, heading;
        // In the first HTML layout the duration is written at 42 and in the MHT layout at 44,
        // while the other starts are the same.
        int at[5]; // where the date, the number, the code, the duration and the cost start
        // The readers treat the same text differently. The MHT one cuts "12.7" to 12 and reads an
        // empty duration as 0, where the text one refuses both. The code "x" is refused by these
        // two, but the first HTML reader takes it, like an empty code, as an outgoing call.
        QList<Case> cases;
    } readers[] = {
        {"povolzhe_mht",
         [] { return std::make_unique<Megafon::Povolzhe_MHT::TLoader>(); },
         ".mht",
         html,
         {1, 22, 38, 44, 79},
         {{"1", "60", "1.00", "O|Телеф.|60|1"},
          {"8", "7", "0.5", "O|SMS|7|0.5"},
          {"35", " 12", "12", "I|GPRS|12|12"},
          {"2", "12.7", "3.25", "I|Телеф.|12|3.25"},
          {"2", "", "0", "I|Телеф.|0|0"},
          {"2", "00042", "1.0000", "I|Телеф.|42|1"},
          {"2", "99999999", "-1.5", "I|Телеф.|99999999|-1.5"},
          {"9", "1", "0.12345", "I|SMS|1|0.1234"},
          {"x", "1", "1.00", "!'x' is not a valid integer value"},
          {"1", "1", "1,50", "!'1,50' is not a valid floating point value"},
          {"1", "1", "", "!'' is not a valid floating point value"}}},
        {"povolzhe_txt",
         [] { return std::make_unique<Megafon::Povolzhe_TXT::TLoader>(); },
         ".txt",
         QStringLiteral("Ведомость разговоров. Телефон +7/9271234567"),
         {5, 25, 45, 51, 91},
         {{"1", "60", "1.00", "O|Телеф.|60|1"},
          {"8", "0007", "2", "O|SMS|7|2"},
          {"12345", "1", "2", "I|Телеф.|1|2"},
          {"x", "1", "2", "!'x' is not a valid integer value"},
          {"", "1", "2", "!'' is not a valid integer value"},
          {"2", "12.7", "1", "!'12.7' is not a valid integer value"},
          {"2", "", "1", "!'' is not a valid integer value"}}},
        {"povolzhe_html_var_1",
         [] { return std::make_unique<Megafon::Povolzhe_HTML_var_1::TLoader>(); },
         ".html",
         html,
         {1, 22, 38, 42, 79},
         {{"x", "60", "1", "O|Телеф.|60|1"},
          {"", "1.9", "1", "O|Телеф.|1|1"},
          {"8", "", "1", "O|SMS|0|1"},
          {"35", "2", "1", "I|GPRS|2|1"}}},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.reader);
        for (const Case &c : r.cases) {
            SCOPED_TRACE(
                (c.code + QLatin1Char('|') + c.duration + QLatin1Char('|') + c.cost).toStdString());
            TestKit::FixtureDir dir;
            // The number has 11 characters and ends at column 32 in the HTML and MHT layouts, well
            // before the code at 38. An empty field adds only the blanks up to its column, so an
            // empty cost leaves a line that ends just before its place.
            const QString line = Fixed({{r.at[0], QStringLiteral("05.03.2018 14:07:09")},
                                        {r.at[1], QStringLiteral("88462000001")},
                                        {r.at[2], c.code},
                                        {r.at[3], c.duration},
                                        {r.at[4], c.cost}});
            const QString path = dir.WriteText(QStringLiteral("v") + r.ext,
                                               r.heading + QStringLiteral("\r\n") + line);
            const auto loader = r.make();
            const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
            if (c.expected.startsWith(u'!')) {
                EXPECT_TRUE(run.records.isEmpty());
                ASSERT_EQ(run.boxes.size(), 1);
                EXPECT_TRUE(run.boxes[0].contains(c.expected.mid(1))) << run.boxes[0].toStdString();
                continue;
            }
            // The boxes are printed here because a row refused against expectation leaves its
            // reason only there.
            ASSERT_EQ(run.records.size(), 1) << run.boxes.join('\n').toStdString();
            const Korimo::Types::TCallRec &rec = run.records[0];
            EXPECT_EQ(QStringList({rec.Direction, rec.Service, QString::number(rec.Duration),
                                   rec.Cost.ToString()})
                          .join(u'|'),
                      c.expected);
        }
    }
}

// The Siberia and Urals cells read in place give what their routines give, and the cells
// those refuse raise as before: one row a file, its time, party and quantity, or the box.
TEST(MegafonRegionalReaders, CellsReadInPlaceAreThoseOfTheirRoutines) {
    // The cells that vary are given; the others are filled in further down. The two readers take
    // different numbers of cells, five and three, so the reader's name also decides how many may
    // be read.
    struct Case {
        const char *reader;
        QStringList cells; // Siberia: time, party, quantity, unit, service; Urals: time, party,
                           // seconds
        QString expected;  // CallDateTime|Abonent|AbonentPrep|Duration, or a part of the box
    };
    // The limits are those of an unsigned 32-bit number. 71582788 minutes are 4294967280 seconds
    // and fit, one more gives 4294967340 and is refused. 4095,9999 megabytes are 4294967191 bytes
    // after the fraction is cut, 4096 are 4294967296 and too many. 0,0001 minutes are 0.006
    // seconds and become 0.
    const QList<Case> cases = {
        {"sibir_html",
         {"10:00:00", "8495", "2,5", "Минуты", "Исх."},
         "20180305100000|8495|8495|150"},
        {"sibir_html",
         {"10:00:00", "a&nbsp;b", "2.5", "Минуты", "Исх."},
         "20180305100000|a b|a&nbsp;b|150"},
        {"sibir_html",
         {"23:59:59", "Ёлка", "0,0001", "Минуты", "Исх."},
         "20180305235959|Ёлка|Ёлка|0"},
        {"sibir_html",
         {"10:00:00", "ё", "71582788", "Минуты", "Исх."},
         "20180305100000|ё|ё|4294967280"},
        {"sibir_html",
         {"10:00:00", "8495", "71582789", "Минуты", "Исх."},
         "неправильное значение \"Продолжительность звонка\""},
        {"sibir_html",
         {"10:00:00", "8495", "1234567890123", "Минуты", "Исх."},
         "неправильное значение \"Продолжительность звонка\""},
        {"sibir_html",
         {"10:00:00", "8495", "2,5x", "Минуты", "Исх."},
         "неправильное значение \"Продолжительность звонка\""},
        {"sibir_html",
         {"10:00:00", "8495", "45", "Секунды", "Исх."},
         "20180305100000|8495|8495|45"},
        {"sibir_html",
         {"10:00:00", "8495", "4294967295", "Секунды", "Исх."},
         "20180305100000|8495|8495|4294967295"},
        {"sibir_html",
         {"10:00:00", "8495", "4294967296", "Секунды", "Исх."},
         "неправильное значение \"Продолжительность звонка\""},
        {"sibir_html",
         {"10:00:00", "8495", "1,5", "Секунды", "Исх."},
         "неправильное значение \"Продолжительность звонка\""},
        {"sibir_html",
         {"10:00:00", "8495", "1.5", "Мегабайт", "GPRS"},
         "20180305100000|8495|8495|1572864"},
        {"sibir_html",
         {"10:00:00", "8495", "4095,9999", "Мегабайт", "GPRS"},
         "20180305100000|8495|8495|4294967191"},
        {"sibir_html",
         {"10:00:00", "8495", "4096", "Мегабайт", "GPRS"},
         "неправильное значение \"Мегабайт\""},
        {"sibir_html",
         {"10:00:00", "8495", "999999999999", "Мегабайт", "GPRS"},
         "неправильное значение \"Мегабайт\""},
        {"sibir_html",
         {"10:00:00", "8495", "3", "Килобайт", "GPRS"},
         "20180305100000|8495|8495|3072"},
        {"sibir_html", {"10:00:00", "8495", "1", "факт", "SMS"}, "20180305100000|8495|8495|1"},
        {"sibir_html", {"1:00:00", "8495", "1", "факт", "SMS"}, "неверная дата и время"},
        {"sibir_html", {"10:0a:00", "8495", "1", "факт", "SMS"}, "неверная дата и время"},
        {"ural_html", {"05.03.2018 9:07:09", "a&NBSP;b", "10"}, "20180305090709|a b|a&NBSP;b|10"},
        {"ural_html",
         {"05.03.2018 19:07:09", "Ёж", "4294967295"},
         "20180305190709|Ёж|Ёж|4294967295"},
        {"ural_html",
         {"05.03.2018 19:07:09", "8495", "4294967296"},
         "неправильное значение \"Продолжительность звонка\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells.join(u' ').toStdString());
        // Chooses the row's form. The Urals row has the date inside cells[0], while the Siberia
        // row has a fixed date in front of it.
        const bool sibir = QLatin1String(c.reader) == QLatin1String("sibir_html");
        const QString row = sibir ? RegionalCells(QStringLiteral("<td>"),
                                                  {QStringLiteral("05.03.18"), c.cells[0],
                                                   c.cells[1], c.cells[2], c.cells[3], c.cells[4],
                                                   QStringLiteral("Томск"), QStringLiteral("1.00")})
                                  : RegionalCells(QStringLiteral("<td>"),
                                                  {c.cells[0], QStringLiteral("Звонок"),
                                                   QStringLiteral("Пермь"), c.cells[1], c.cells[2],
                                                   QStringLiteral("1.00"), QStringLiteral("-")});
        const RegionalReadersReaderCase *r = nullptr;
        for (const RegionalReadersReaderCase &rc : RegionalReaders())
            if (QLatin1String(rc.name) == QLatin1String(c.reader))
                r = &rc;
        ASSERT_NE(r, nullptr);
        TestKit::FixtureDir dir;
        const QString path = dir.WriteText(
            QStringLiteral("q") + r->ext,
            QStringList{QStringLiteral("<html>"), r->heading, row}.join(u'\n'), r->encoding);
        const auto loader = r->make();
        const TestKit::ReaderRun run = LoadWith(*loader, path, 0);
        // The cases carry no mark for a refusal; the outcome decides how expected is read. A good
        // row that is refused fails because its expected fields are not in the box, and a bad row
        // that is taken fails because its fields are not the message.
        if (run.records.isEmpty()) {
            ASSERT_EQ(run.boxes.size(), 1);
            EXPECT_TRUE(run.boxes[0].contains(c.expected)) << run.boxes[0].toStdString();
            continue;
        }
        ASSERT_EQ(run.records.size(), 1);
        const Korimo::Types::TCallRec &rec = run.records[0];
        EXPECT_EQ(QStringList({rec.CallDateTime, rec.Abonent, rec.AbonentPrep,
                               QString::number(rec.Duration)})
                      .join(u'|'),
                  c.expected);
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    }
}

// The Urals heading and total are read only where their texts stand after a ">", wherever
// that is in the line; texts without it, or cut, give nothing.
TEST(MegafonRegionalReaders, UralsHeadingAndTotalOnlyAfterTheirMark) {
    // Each case loads a file of three lines and looks at one of two things: the phone on a call,
    // or the record made from a total.
    struct Case {
        QString line;
        bool total;  // a total line after a heading, else a heading line before a call
        bool counts; // whether the heading sets the phone, or the total is delivered
    };
    const QString heading =
        QStringLiteral("<td>Детализация услуг по абонентскому номеру 79221234567</td>");
    // Begins with the ">" that the reader needs in front of the text, so mid(1) takes away just
    // this mark and left(19) keeps everything up to the first colon but not the amount.
    const QString total =
        QStringLiteral(">Итого по абоненту:</td><td>Стоимость:</td><td>12.50</td>");
    // The mark has to stand directly before the text: with "<td>" cut off, or with a blank after
    // the ">", the heading is not read, while other characters and false marks before it do no
    // harm. The heading cut to 30 characters ends inside a word, before the number.
    const QList<Case> cases = {
        {heading, false, true},
        {QStringLiteral("x>И>Д<>Детализация услуг по абонентскому номеру 79221234567<"), false,
         true},
        {heading.mid(4), false, false},
        {QStringLiteral("<td> ") + heading.mid(4), false, false},
        {heading.left(30), false, false},
        {QStringLiteral("<td>") + total, true, true},
        {QStringLiteral("И>И<Д") + total, true, true},
        {total.mid(1), true, false},
        {total.left(19), true, false},
    };
    const QString call =
        RegionalCells(QStringLiteral("<td>"),
                      {QStringLiteral("05.03.2018 10:00:00"), QStringLiteral("Звонок"),
                       QStringLiteral("Пермь"), QStringLiteral("8495"), QStringLiteral("10"),
                       QStringLiteral("1.00"), QStringLiteral("-")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A total is tried under a good heading, so that only the total itself can fail. A heading
        // is tried with a call after it, since it delivers no record of its own.
        const QStringList lines = c.total ? QStringList{QStringLiteral("<html>"), heading, c.line}
                                          : QStringList{QStringLiteral("<html>"), c.line, call};
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("u.html"), lines.join(u'\n'), TextEncoding::Utf8);
        Megafon::Ural_HTML::TLoader loader;
        const TestKit::ReaderRun run = LoadWith(loader, path, 0);
        QStringList got;
        for (const Korimo::Types::TCallRec &r : run.records)
            got << r.PhoneNum + QLatin1Char('|') + r.ServicePrep + QLatin1Char('|') +
                       r.Cost.ToString();
        // The phone is kept without the leading 7. When the heading is not read the call still
        // arrives, only with an empty phone; when a total is not read there is no record at all.
        const QString phone = c.counts ? QStringLiteral("9221234567") : QString();
        EXPECT_EQ(got, c.total
                           ? (c.counts ? QStringList{phone + QStringLiteral("|TOTAL_PLATA|12.5")}
                                       : QStringList())
                           : QStringList{phone + QStringLiteral("|CALL|1")});
        EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    }
}
