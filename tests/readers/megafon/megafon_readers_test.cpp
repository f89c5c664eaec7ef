// The Megafon readers beyond their file cases: stopping between lines and the percentages.
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/iloader.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/center_html_var_2.h"
#include "readers/megafon/dv_html.h"
#include "readers/megafon/federal_txt.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/kavkaz_html.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Megafon = Korimo::Loaders::Megafon;
using Platform::TextEncoding;

namespace {

// Puts the whole row on one line, since the readers work through a page line by line. Cells go in
// without escaping, so a test can pass entities such as &nbsp; or spaces and have them arrive in
// the file as written.
QString Tr(const QStringList &cells) {
    QString row = QStringLiteral("<tr>");
    for (const QString &c : cells)
        row += QStringLiteral("<td>") + c + QStringLiteral("</td>");
    return row + QStringLiteral("</tr>");
}

// The order of the nine cells is the layout of this reader: time, number, service letter,
// direction code, quantity, unit, two fillers and cost. Code 1 makes the call outgoing, and 1 with
// the unit Минута gives a duration of 60.
QString CentreOneCall(const QString &time) {
    return Tr({QStringLiteral("02.07.2014 ") + time, QStringLiteral("84951234567"),
               QStringLiteral("V"), QStringLiteral("1"), QStringLiteral("1"),
               QStringLiteral("Минута"), QStringLiteral("x"), QStringLiteral("y"),
               QStringLiteral("1.00")});
}

// Here the direction code comes right after the time, followed by the place, number, quantity,
// unit and cost. The Far East reader takes the same layout, so a change here alters the input of
// two readers.
QString CentreTwoCall(const QString &time) {
    return Tr({QStringLiteral("02.07.2014 ") + time, QStringLiteral("1"), QStringLiteral("Москва"),
               QStringLiteral("84951234567"), QStringLiteral("60"), QStringLiteral("Секунда"),
               QStringLiteral("1.00")});
}

// Date and time stand in separate cells and the year has two digits. The cells carry a class
// attribute, which is why the row is built here and not by Tr.
QString KavkazCall(const QString &time) {
    QString row = QStringLiteral("<tr>");
    const QStringList cells{QStringLiteral("05.03.18"),   time,
                            QStringLiteral("8928"),       QStringLiteral("10"),
                            QStringLiteral("u"),          QStringLiteral("Звонок"),
                            QStringLiteral("Ставрополь"), QStringLiteral("1.00")};
    for (const QString &c : cells)
        row += QStringLiteral("<td class=\"c\">") + c + QStringLiteral("</td>");
    return row + QStringLiteral("</tr>");
}

// Seven columns parted by six tabs: time, service, place, number, amount, unit and cost. The time
// replaces the %1 mark, so the text before it must keep its trailing blank.
QString FederalCall(const QString &time) {
    return QStringLiteral("02.07.14 %1\tИсходящий\tМосква\t8495\t1:00\tмин\t1.00").arg(time);
}

// Loads the lines as a federal text bill, expecting no box and no exception; what shown gives
// of each record.
QStringList LoadFederal(const QStringList &lines,
                        const std::function<QString(const Korimo::Types::TCallRec &)> &shown) {
    TestKit::FixtureDir dir;
    const QString path =
        dir.WriteText(QStringLiteral("f.txt"), lines.join(u'\n'), TextEncoding::Windows1251);
    Megafon::Federal_TXT::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, path);
    // The fatal ASSERT macros of GoogleTest return without a value and cannot stand in a function
    // that returns a list. A failure here is recorded, and the records are still gathered and
    // handed to the caller for comparison.
    EXPECT_FALSE(run.raised) << run.raised.value_or(QString()).toStdString();
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join('\n').toStdString();
    QStringList got;
    // The results keep the order of the records, so callers can line them up with an expected list
    // built in the order of the lines.
    for (const Korimo::Types::TCallRec &rec : run.records)
        got << shown(rec);
    return got;
}

// The number stands in bold with +7 before it, while the records carry its last ten digits,
// 9161234567.
const QString CentreOneHeader =
    QStringLiteral("<td>Ведомость начислений. Телефон: <b>+79161234567</b></td>");
// Serves both the second Centre variant and the Far East page; the number is already in its
// ten-digit form.
const QString CentreTwoHeader = QStringLiteral("<td>Тел. 9161234567</td>");
const QString KavkazHeader =
    QStringLiteral("<td>Детализация оказанных услуг по Абонентскому номеру 79281234567</td>");
// The phone fills the first column and six tabs leave the other six empty, so the heading has as
// many columns as a call row.
const QString FederalHeader = QStringLiteral("9161234567\t\t\t\t\t\t");

// One reader with what is needed to write a file for it. The name is also a key: ThreeCalls picks
// the layout by it and the percentage test finds the reader by it, so renaming one means changing
// those places too. The factory gives a new loader at each call, so no state passes from one file
// to the next.
struct MegafonReadersReaderCase {
    const char *name;
    std::function<std::unique_ptr<Korimo::Loaders::ILoader>()> make;
    QString ext;
    TextEncoding encoding;
};

// The list is built at the first call and lives until the program ends, so a pointer to one of its
// elements stays valid after the loop that found it.
const QList<MegafonReadersReaderCase> &MegafonReaders() {
    static const QList<MegafonReadersReaderCase> readers = {
        {"center_html_var_1",
         [] { return std::make_unique<Megafon::Center_HTML_var_1::TLoader>(); }, ".html",
         TextEncoding::Utf8},
        {"center_html_var_2",
         [] { return std::make_unique<Megafon::Center_HTML_var_2::TLoader>(); }, ".html",
         TextEncoding::Utf8},
        {"dv_html", [] { return std::make_unique<Megafon::DV_HTML::TLoader>(); }, ".html",
         TextEncoding::Utf8},
        {"federal_txt", [] { return std::make_unique<Megafon::Federal_TXT::TLoader>(); }, ".txt",
         TextEncoding::Windows1251},
        {"kavkaz_html", [] { return std::make_unique<Megafon::Kavkaz_HTML::TLoader>(); }, ".html",
         TextEncoding::Utf8},
    };
    return readers;
}

// Three calls of one phone in each reader's layout.
QStringList ThreeCalls(const QString &reader) {
    // The times differ so that a record can be traced to its line. The stop test expects the first
    // one, so 10:00:00 must stay in front.
    const QStringList times{QStringLiteral("10:00:00"), QStringLiteral("11:00:00"),
                            QStringLiteral("12:00:00")};
    QStringList lines;
    // Writes an HTML page: an opening line, the phone heading, then one line for each time. The
    // heading has to come before the calls, because they take their phone from it. The row builder
    // comes in as a plain function pointer, so it must be a function of one string.
    const auto add = [&](const QString &header, QString (*call)(const QString &)) {
        lines << QStringLiteral("<html>") << header;
        for (const QString &t : times)
            lines << call(t);
    };
    // Three names are tested and the rest fall to the last branch, which gives center_html_var_2
    // and dv_html their common layout. A reader added to the list with another layout needs a
    // branch of its own here.
    if (reader == QLatin1String("center_html_var_1"))
        add(CentreOneHeader, CentreOneCall);
    else if (reader == QLatin1String("kavkaz_html"))
        add(KavkazHeader, KavkazCall);
    else if (reader == QLatin1String("federal_txt")) {
        // A text bill has no opening line, so the heading is the first line and the calls start at
        // index 1.
        lines << FederalHeader;
        for (const QString &t : times)
            lines << FederalCall(t);
    } else
        add(CentreTwoHeader, CentreTwoCall);
    return lines;
}

} // namespace

// A stop between two lines keeps the records before it and shows nothing; the raising
// readers do not raise. Nothing follows the stop (the Caucasus charge of a phone without
// calls included).
TEST(MegafonReaders, StopBetweenTwoLinesKeepsTheRecordsBefore) {
    for (const MegafonReadersReaderCase &r : MegafonReaders()) {
        SCOPED_TRACE(r.name);
        TestKit::FixtureDir dir;
        // The lines are joined with CR LF here, while the other tests use a bare LF, so this test
        // also runs each reader over the Windows line ending.
        const QString path = dir.WriteText(
            QStringLiteral("stop") + r.ext,
            ThreeCalls(QString::fromLatin1(r.name)).join(QStringLiteral("\r\n")), r.encoding);
        const auto loader = r.make();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        // The receiver has to be attached and told when to stop before the load starts, since
        // LoadDetail runs through the file in one call.
        rx.Attach(*loader);
        // Two more calls follow the first in the file, so a reader that went on past the stop
        // would deliver more than the one record expected below.
        rx.StopAfter(1);
        EXPECT_NO_THROW(loader->LoadDetail(path));
        // Fatal, because the next line takes the first element, which an empty list does not have.
        // A failure ends the whole test, and the readers after this one are not tried.
        ASSERT_EQ(rx.Records().size(), 1);
        // The last six characters are the time without its colons, so 10:00:00 reads 100000 and
        // proves that the record kept is the first call.
        EXPECT_EQ(rx.Records()[0].CallDateTime.right(6), QStringLiteral("100000"));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}

// Calls carry the integer part of index / count * 100 plus 1, where the count of the HTML
// Centre and Far East pages includes the 101 appended lines; their charges carry the
// percentage in force, the Caucasus total the same ratio without the 1. The last line of the
// file is read.
TEST(MegafonReaders, PercentagesFollowTheLineIndex) {
    // The reader name must match one in MegafonReaders. The percents are those expected over the
    // whole load, in the order they are reported.
    struct Case {
        const char *reader;
        QStringList lines;
        QList<int> percents;
    };
    const QString centreOneCharge = Tr({QStringLiteral("Прочие"), QStringLiteral("5.00")});
    const QString centreTwoTotal = Tr({QStringLiteral("Всего по абоненту:"),
                                       QStringLiteral("Стоимость:"), QStringLiteral("9.00")});
    const QString kavkazTotal = QStringLiteral("<td>Итого по абоненту:</td><td>7.75</td>");
    const QList<Case> cases = {
        // 4 lines + 101: the charge at line 2 carries 0, the call at line 3 300/105 + 1.
        {"center_html_var_1",
         {QStringLiteral("<html>"), CentreOneHeader, centreOneCharge,
          CentreOneCall(QStringLiteral("10:00:00"))},
         {0, 3}},
        // 5 lines + 101: lines 2 and 4 give 200/106 + 1 and 400/106 + 1.
        {"dv_html",
         {QStringLiteral("<html>"), CentreTwoHeader, CentreTwoCall(QStringLiteral("10:00:00")),
          centreTwoTotal, CentreTwoCall(QStringLiteral("11:00:00"))},
         {2, 2, 4}},
        {"federal_txt",
         {FederalHeader, FederalCall(QStringLiteral("10:00:00")),
          FederalCall(QStringLiteral("11:00:00"))},
         {34, 67}},
        {"kavkaz_html",
         {QStringLiteral("<html>"), KavkazHeader, KavkazCall(QStringLiteral("10:00:00")),
          kavkazTotal},
         {51, 75}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader);
        // Stays null when no name matches, which the check after the loop turns into a failure
        // before the pointer is used.
        const MegafonReadersReaderCase *r = nullptr;
        // The names are wrapped in QLatin1String to compare their text; a bare comparison of two
        // char pointers would compare addresses.
        for (const MegafonReadersReaderCase &rc : MegafonReaders())
            if (QLatin1String(rc.name) == QLatin1String(c.reader))
                r = &rc;
        ASSERT_NE(r, nullptr);
        TestKit::FixtureDir dir;
        const QString path = dir.WriteText(QStringLiteral("p") + r->ext,
                                           c.lines.join(QStringLiteral("\n")), r->encoding);
        const auto loader = r->make();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        loader->LoadDetail(path);
        // Compares the whole list, so a missing, extra or misplaced percentage fails as well as a
        // wrong one.
        EXPECT_EQ(rx.Percents(), c.percents);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
            << dialogs.MessageTexts().join('\n').toStdString();
    }
}

// Federal rows of several kinds in turn, each kind coming back: the number's letters and the
// unit word decide the category and the duration of every row by its own cells, in the home
// block and in roaming.
TEST(MegafonReaders, FederalRowsOfKindsInTurnKeepTheirOwnFields) {
    // With a time unit 4:04 is minutes and seconds, 4 * 60 + 4 = 244, and 1:5 is 65. With a data
    // unit the colon stands for a decimal point: 0:07 kilobytes is 0.07 * 1024 = 71.68, cut to 71,
    // and 1:30 bytes is cut to 1. A number with wap makes the row Internet and counts 1 as
    // 1048576; one with mms makes it SMS, even when the service says it is a call. The Cyrillic,
    // dotted and full-width look-alikes must stay calls.
    const struct {
        const char *service, *number, *amount, *unit;
        // The rows below fill in the first two parts; the third depends on the heading and is
        // added when the lines are built.
        const char *expected; // ServicePrep|Duration|local_MG_roum
    } rows[] = {
        {"Исходящий звонок", "84951234567", "4:04", "мин", "CALL|244"},
        {"GPRS-Интернет", "internet5", "0:07", "Килобайт", "INTERNET|71"},
        {"Исходящий звонок", "WAP.Mts", "1", "шт", "INTERNET|1048576"},
        {"SMS исходящее", "Mama", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "MMS-центр", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "Мама", "1", "шт", "CALL|1"},
        {"Исходящий звонок", "\u0130nternet", "1", "шт", "CALL|1"},
        {"Исходящий звонок", "\uFF2D\uFF2D\uFF33", "1", "шт", "CALL|1"},
        {"Входящий звонок", "84951234567", "3", "Минута", "CALL|180"},
        {"Входящий звонок", "84951234567", "2,5", "МИНУТА", "CALL|150"},
        {"Интернет", "8495", "1:30", "Байт", "INTERNET|1"},
        {"Исходящий звонок", "84951234567", "12:34", "мин", "CALL|754"},
        {"Исходящий звонок", "84951234567", "1:5", "мин", "CALL|65"},
        {"Исходящий звонок", "84951234567", "4:04", "мин", "CALL|244"},
        // Letters of the number's words at the ends of numbers of eight characters and more.
        {"Исходящий звонок", "12345mms", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "123456mms", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "1234567890123mms", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "123456789012345MMS", "1", "шт", "SMS|1"},
        {"Исходящий звонок", "1234567890wap", "1", "шт", "INTERNET|1048576"},
        {"Исходящий звонок", "12345678901234567", "1", "шт", "CALL|1"},
    };
    QStringList lines;
    QStringList expected;
    // The same rows run twice in one file, first under a plain number and then under one with a
    // plus. The second heading therefore also has to end the home block, or its rows would still
    // come out as LOCAL.
    for (const char *heading : {"9161234567\t\t\t\t\t\t", "+79161234567\t\t\t\t\t\t"}) {
        lines << QString::fromUtf8(heading);
        // The first character of the heading decides the zone expected for the rows below it: a
        // plus means roaming.
        const QString zone = heading[0] == '+' ? QStringLiteral("ROUM") : QStringLiteral("LOCAL");
        for (const auto &r : rows) {
            lines << QStringLiteral("02.07.14 10:00:00\t%1\tМосква\t%2\t%3\t%4\t1.00")
                         .arg(QString::fromUtf8(r.service), QString::fromUtf8(r.number),
                              QString::fromUtf8(r.amount), QString::fromUtf8(r.unit));
            expected << QString::fromUtf8(r.expected) + u'|' + zone;
        }
    }
    const QStringList got = LoadFederal(lines, [](const Korimo::Types::TCallRec &rec) {
        return QStringList{rec.ServicePrep, QString::number(rec.Duration), rec.local_MG_roum}.join(
            u'|');
    });
    // Each row gives one record, so the lists match place by place, and a row that is lost or
    // doubled shows up too.
    EXPECT_EQ(got, expected);
}

// A heading needs ten digits in a row wherever they stand in its first column; a column with
// fewer leaves the calls after it with the phone before.
TEST(MegafonReaders, FederalHeadingsNeedTenDigitsInARow) {
    // The first ten digits of a long enough run are taken, so 99161234567 gives 9916123456.
    // Shorter runs are passed over: in the column with three groups the two of eight digits are
    // skipped and 1234567890 is found. After +7 the ten digits that follow are the phone;
    // +7916123456 has just nine there, so its run is read from the 7. The expected 9000000000
    // marks a column that is no heading.
    const struct {
        const char *column, *phone;
    } headings[] = {
        {"9161234567", "9161234567"},
        {"x9161234567", "9161234567"},
        {"xxxxxxxx9161234567", "9161234567"},
        {"xxxxxxxxx9161234567", "9161234567"},
        {"xxxxxxxxxx9161234567", "9161234567"},
        {"xxxxxxxxxxx9161234567", "9161234567"},
        {"xxxxxxxxxxxxxxxxxxxxxxx9161234567yy", "9161234567"},
        {"99161234567", "9916123456"},
        {"1.9161234567", "9161234567"},
        {"916123456", "9000000000"},
        {"xxxxxxxxx916123456", "9000000000"},
        {"91612.34567", "9000000000"},
        {"12345678 91612345 1234567890", "1234567890"},
        {"+79161234567", "9161234567"},
        {"xx+79161234567", "9161234567"},
        {"+7916123456", "7916123456"}, // ten digits without the "+"
    };
    QStringList lines;
    QStringList expected;
    for (const auto &h : headings) {
        // Each case is three lines: a known heading, the column under test and one call. The known
        // heading resets the phone, so a column that is not accepted leaves 9000000000 and not the
        // phone of the case before. The single call keeps one record for each case, which lets the
        // two lists line up.
        lines << QStringLiteral("9000000000\t\t\t\t\t\t")
              << QString::fromUtf8(h.column) + QStringLiteral("\t\t\t\t\t\t")
              << FederalCall(QStringLiteral("10:00:00"));
        expected << QString::fromUtf8(h.phone);
    }
    const QStringList got =
        LoadFederal(lines, [](const Korimo::Types::TCallRec &rec) { return rec.PhoneNum; });
    EXPECT_EQ(got, expected);
}

// Each charge text reaches its expression wherever it stands in the line; lines that only
// resemble one give nothing.
TEST(MegafonReaders, CentreOneChargeLinesAndNearMisses) {
    struct Case {
        QString line;
        QString prep; // empty: no record
        // The cost as the record prints it, without trailing zeros: 300.00 becomes 300 and 12.50
        // becomes 12.5.
        QString cost;
    };
    // The first five lines give a record. The monthly wording is ABON_PLATA, while the shorter
    // Абонентская плата is OTHER_PLATA, so the longer text must not be taken for the shorter. The
    // last five differ in little: a small first letter, no blank before the colon of Итого, no
    // brackets around абон. плата, or a unit word without a call time.
    const QList<Case> cases = {
        {Tr({QStringLiteral("Ежемесячная абонентская плата"), QStringLiteral("300.00")}),
         QStringLiteral("ABON_PLATA"), QStringLiteral("300")},
        {QStringLiteral("<p>x</p><td>Абонентская плата</td><td>12.50</td>"),
         QStringLiteral("OTHER_PLATA"), QStringLiteral("12.5")},
        {Tr({QStringLiteral("(абон. плата)"), QStringLiteral("50.00")}),
         QStringLiteral("OTHER_PLATA"), QStringLiteral("50")},
        {Tr({QStringLiteral("1"), QStringLiteral("Прочие"), QStringLiteral("25.00")}),
         QStringLiteral("OTHER_PLATA"), QStringLiteral("25")},
        {Tr({QStringLiteral("Итого :"), QStringLiteral("400.75")}), QStringLiteral("TOTAL_PLATA"),
         QStringLiteral("400.75")},
        {Tr({QStringLiteral("абонентская плата"), QStringLiteral("1.00")}), QString(), QString()},
        {Tr({QStringLiteral("прочие"), QStringLiteral("1.00")}), QString(), QString()},
        {Tr({QStringLiteral("Итого:"), QStringLiteral("1.00")}), QString(), QString()},
        {Tr({QStringLiteral("абон. плата"), QStringLiteral("1.00")}), QString(), QString()},
        {Tr({QStringLiteral("Минута"), QStringLiteral("1.00")}), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Each case gets its own file and loader, so a record can come from no other line than the
        // one under test.
        TestKit::FixtureDir dir;
        const QString path = dir.WriteText(
            QStringLiteral("c.html"),
            QStringList{QStringLiteral("<html>"), CentreOneHeader, c.line}.join(u'\n'),
            TextEncoding::Utf8);
        Megafon::Center_HTML_var_1::TLoader loader;
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(path);
        const QList<Korimo::Types::TCallRec> records = rx.Records();
        // For a near miss the proof is that no record came. The field checks below need a record,
        // so the loop moves on.
        if (c.prep.isEmpty()) {
            EXPECT_TRUE(records.isEmpty());
            continue;
        }
        ASSERT_EQ(records.size(), 1);
        // The heading has +79161234567, so this also proves that a charge gets its phone from the
        // heading, without the +7.
        EXPECT_EQ(records[0].PhoneNum, QStringLiteral("9161234567"));
        EXPECT_EQ(records[0].ServicePrep, c.prep);
        EXPECT_EQ(records[0].Cost.ToString(), c.cost);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}

// Rows of several kinds in turn, each kind coming back: every row keeps the direction,
// service, category and quantity of its own cells.
TEST(MegafonReaders, CentreRowsOfKindsInTurnKeepTheirOwnFields) {
    // The reader name selects both the heading and the loader; the rows and the expected texts
    // must stay in the same order.
    struct Case {
        const char *reader;
        QList<QStringList> rows; // the cells after the time
        QStringList expected;    // Direction|Service|ServicePrep|ZoneVTK|Duration per row
    };
    // In variant 1 code 1 or 01 is outgoing while 2 and 4 are incoming, the letter follows the
    // unit in brackets, and a letter cell of &nbsp; leaves the unit alone. Quantities are scaled
    // by unit: 1,5 minutes is 90 and 2 kilobytes is 2048. The zone part is empty there. Variant 2
    // fills the zone from the place and drops blanks around cells, so " Тверь " becomes Тверь and
    // " Секунда" still counts as a call.
    const QList<Case> cases = {
        {"center_html_var_1",
         {{"8495", "V", "1", "1", "Минута", "x", "y", "1.00"},
          {"8495", "S", "2", "3", "Штуки", "x", "y", "1.00"},
          {"8495", "V", "01", "2", "Минута", "x", "y", "1.00"},
          {"8495", "V", "1", "1,5", "Минута", "x", "y", "1.00"},
          {"8495", "&nbsp;", "4", "2", "x", "x", "y", "1.00"},
          {"8495", "G", "2", "2", "Килобайт", "x", "y", "1.00"},
          {"8495", "V", "2", "1", "Минута", "x", "y", "1.00"}},
         {"O|Минута (V)|CALL||60", "I|Штуки (S)|SMS||3", "O|Минута (V)|CALL||120",
          "O|Минута (V)|CALL||90", "I|x|SMS||2", "I|Килобайт (G)|INTERNET||2048",
          "I|Минута (V)|CALL||60"}},
        {"center_html_var_2",
         {{"1", "Москва", "8495", "60", "Секунда", "1.00"},
          {"2", " Тверь ", "8495", "100", "Байт", "1.00"},
          {"01", "Москва", "8495", "1", "Штука", "1.00"},
          {"2", "Тверь", "8495", "5", " Секунда", "1.00"},
          {"1", "Москва", "8495", "7", "Байт", "1.00"}},
         {"O|Секунда|CALL|Москва|60", "I|Байт|INTERNET|Тверь|100", "O|Штука|SMS|Москва|1",
          "I|Секунда|CALL|Тверь|5", "O|Байт|INTERNET|Москва|7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader);
        // One flag picks the heading and the loader, so the two cannot disagree. A reader name
        // other than the first is loaded as variant 2.
        const bool one = QLatin1String(c.reader) == QLatin1String("center_html_var_1");
        QStringList lines{QStringLiteral("<html>"), one ? CentreOneHeader : CentreTwoHeader};
        for (const QStringList &cells : c.rows)
            lines << Tr(QStringList{QStringLiteral("02.07.2014 10:00:00")} + cells);
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("k.html"), lines.join(u'\n'), TextEncoding::Utf8);
        std::unique_ptr<Korimo::Loaders::ILoader> loader;
        if (one)
            loader = std::make_unique<Megafon::Center_HTML_var_1::TLoader>();
        else
            loader = std::make_unique<Megafon::Center_HTML_var_2::TLoader>();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        loader->LoadDetail(path);
        QStringList got;
        // The parts are joined in the order used by the expected texts; a field added to one side
        // must be added at the same place on the other.
        for (const Korimo::Types::TCallRec &r : rx.Records())
            got << QStringList{r.Direction, r.Service, r.ServicePrep, r.ZoneVTK,
                               QString::number(r.Duration)}
                       .join(u'|');
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
            << dialogs.MessageTexts().join('\n').toStdString();
    }
}

// Caucasus rows whose services, zones, quantities and costs change from row to row, more
// services than the reader keeps at once: each row gets what the field routines give its own
// cells.
TEST(MegafonReaders, KavkazRowsGetWhatTheRoutinesGiveTheirCells) {
    namespace FR = Megafon::FieldRoutines;
    using Korimo::Classes::Common::CommonMethods;
    // Thirteen services, some with entities, mixed case or no text at all, so cleaning the cell
    // and finding its category are both put to work. Keep the number from being a multiple of
    // three: the last run through the list steps by three and would then miss some of them.
    const QStringList services = {QStringLiteral("Исх. звонок"),
                                  QStringLiteral("Входящий"),
                                  QStringLiteral("Исх. SMS"),
                                  QStringLiteral("GPRS"),
                                  QStringLiteral("ИСХОД &amp; роуминг"),
                                  QStringLiteral("На номер"),
                                  QStringLiteral("Междугородный"),
                                  QStringLiteral("Международный звонок"),
                                  QStringLiteral("Роуминг"),
                                  QStringLiteral("mms"),
                                  QStringLiteral("Вх. sm"),
                                  QStringLiteral("&lt;исх.&gt;"),
                                  QString()};
    const QStringList zones = {QStringLiteral("Ставрополь"), QStringLiteral("&amp;Зона"), QString(),
                               QStringLiteral(" Москва "), QStringLiteral("&nbsp;")};
    // As many amounts as zones, and both are picked by the same index, so a given amount comes
    // with the same zone each time. Against the thirteen services and six costs they keep
    // shifting.
    const QStringList amounts = {QStringLiteral("1:05"), QStringLiteral("30"),
                                 QStringLiteral("1.5"), QStringLiteral("2:00:00"),
                                 QStringLiteral("0")};
    const QStringList costs = {QStringLiteral("1.00"),    QStringLiteral("0"),
                               QStringLiteral("12.3456"), QStringLiteral("007.10"),
                               QStringLiteral("100"),     QStringLiteral("1.5")};
    struct Row {
        QString service, zone, amount, cost;
    };
    QList<Row> rows;
    // Forward, then back, then every third: services come back after others pushed them out.
    for (int k = 0; k < 3 * services.size(); ++k) {
        const int n = services.size();
        // With n = 13 there are 39 rows. Rows 0 to 12 go up from 0 to 12, rows 13 to 25 go down
        // from 12 to 0, and rows 26 to 38 take k * 3 modulo 13, that is 0, 3, 6, 9, 12, 2 and so
        // on, which meets each service once because 3 and 13 share no factor.
        const int s = k < n ? k : k < 2 * n ? 2 * n - 1 - k : (k * 3) % n;
        rows.append({services[s], zones[k % zones.size()], amounts[k % amounts.size()],
                     costs[k % costs.size()]});
    }
    QStringList lines{QStringLiteral("<html>"), KavkazHeader};
    QStringList expected;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const Row &r = rows[k];
        // The routines further down get the cleaned text, while the file gets the raw cell. Mixing
        // the two would hide a reader that forgets to decode entities.
        const QString service = FR::HtmlText(r.service, false);
        QString prep = FR::ServiceToServicePrepA(service);
        // A decimal point in the amount makes the row Internet whatever its service says, so this
        // has to come before the choice of duration routine below.
        if (r.amount.contains(QLatin1Char('.')))
            prep = Korimo::CommonConst::SP_INTERNET;
        // Three ways to a duration: a row that is not Internet with a colon, such as 1:05, is
        // parsed as a time; one without, such as 30, as a whole number; an Internet amount has its
        // colons turned into points, 1:05 becoming 1.05, and is scaled by 1048576. The amount is
        // copied first because replace changes the string it is called on.
        quint32 duration = 0;
        try {
            duration =
                prep != Korimo::CommonConst::SP_INTERNET
                    ? (r.amount.contains(QLatin1Char(':')) ? FR::ParseDuration(r.amount)
                                                           : FR::IntegerDuration(r.amount))
                    : FR::ScaledDuration(CommonMethods::MyStrToCurr(QString(r.amount).replace(
                                             QLatin1Char(':'), QLatin1Char('.'))),
                                         1048576, r.amount);
        } catch (const std::exception &) {
            continue; // a quantity the row cannot have: it would end the file
        }
        // Reached when the quantity was accepted, and the line for the file is added in the same
        // pass. The jump above skips both, so expected texts and file rows stay in step.
        expected << QStringList{FR::ServiceToDirectionPrefix(service),
                                service,
                                prep,
                                FR::HtmlText(r.zone, false),
                                FR::ServiceToZonePlain(service),
                                CommonMethods::MyStrToCurr(r.cost).ToString(),
                                QString::number(duration)}
                        .join(u'|');
        // The minute comes from the row index, padded to two digits, so the 39 rows have different
        // times.
        const QStringList cells{QStringLiteral("05.03.18"),
                                QStringLiteral("10:%1:00").arg(k % 60, 2, 10, QLatin1Char('0')),
                                QStringLiteral("8928"),
                                r.amount,
                                QStringLiteral("u"),
                                r.service,
                                r.zone,
                                r.cost};
        QString line = QStringLiteral("<tr>");
        for (const QString &c : cells)
            line += QStringLiteral("<td class=\"c\">") + c + QStringLiteral("</td>");
        lines << line + QStringLiteral("</tr>");
    }
    // Guards the test itself: if too many rows were dropped for their quantities, services would
    // no longer come back after others and the comparison below would prove little.
    ASSERT_GT(expected.size(), services.size());
    TestKit::FixtureDir dir;
    const QString path =
        dir.WriteText(QStringLiteral("k.html"), lines.join(u'\n'), TextEncoding::Utf8);
    Megafon::Kavkaz_HTML::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(path);
    QStringList got;
    // Same seven parts in the same order as the expected text: direction, service, category, zone,
    // call kind, cost and duration.
    for (const Korimo::Types::TCallRec &r : rx.Records())
        got << QStringList{r.Direction,
                           r.Service,
                           r.ServicePrep,
                           r.ZonePC,
                           r.local_MG_roum,
                           r.Cost.ToString(),
                           QString::number(r.Duration)}
                   .join(u'|');
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty())
        << dialogs.MessageTexts().join('\n').toStdString();
}

// The Centre (variant 1) cells found from the marks of one pass and one search after another
// are both what the call-time expression and ">(.*?)<" give after the breaks become blanks,
// on rows with breaks, empty cells, Cyrillic, marks at the ends of the sixteen-character
// blocks and lines too long for the marks.
TEST(MegafonReaders, CentreOneCallCellsMatchTheirExpressions) {
    using Megafon::Center_HTML_var_1::TCells;
    // The yardstick for both functions, built from plain expressions. The time is sought in the
    // line as it stands, with an hour of one or two digits, and a line without it gives a dash.
    // The cells are then the non-empty texts between > and <, the time first. For a time of
    // 9:05:01 followed by a cell a<br>b the result is "02.07.2014 9:05:01|a b".
    const auto expected = [](const QString &line) {
        Platform::TRegExpr time(
            QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{4}\\ \\d{1,2}:\\d{2}:\\d{2})<"));
        if (!time.Exec(line))
            return QStringLiteral("-");
        QString row = line;
        // Without this a cell a<br>b would fall apart into a and b. The case is ignored because
        // pages may write the tag as <BR> or <bR>; an unfinished <br is left alone.
        row.replace(QStringLiteral("<br>"), QStringLiteral(" "), Qt::CaseInsensitive);
        QStringList cells;
        Platform::TRegExpr cell(QStringLiteral(">(.*?)<"));
        // The empty texts dropped here come from empty cells and also from the gap between </td>
        // and the next <td>, so cell positions count just the filled ones.
        for (bool found = cell.Exec(row); found; found = cell.ExecNext())
            if (!cell.Match(1).isEmpty())
                cells << cell.Match(1);
        return cells.join(u'|');
    };
    // Brings the result of the functions into the form of the yardstick. The cells are not looked
    // at when no call was found, so what they hold then does not matter.
    const auto text = [](bool found, const TCells &cells) {
        if (!found)
            return QStringLiteral("-");
        QStringList parts;
        for (const QStringView c : cells)
            parts << c.toString();
        return parts.join(u'|');
    };
    const QString time = QStringLiteral("<td>02.07.2014 9:05:01</td>");
    // A time without seconds, a year of two digits and an hour of three must all give a dash. In
    // the line with doubled marks the time is found after the second >, but the cell search starts
    // at the first, so the yardstick is ">02.07.2014 1:00:00|a|c", with the extra > kept in the
    // first cell.
    const QStringList lines = {
        CentreOneCall(QStringLiteral("10:00:00")),
        time + QStringLiteral("<td>Ёлка ёж</td><td></td><td>Минута</td><td>&nbsp;</td>"),
        time + QStringLiteral("<td>a<br>b</td><td>c<BR>d</td><td>e<bR>f</td>"),
        time + QStringLiteral("<td>abc</td><td>B</td><td><b>x</b></td><td>br</td><td><br</td>"),
        QStringLiteral("<td>x</td><td>02.07.2014 10:00:00</td><td>y</td>"),
        QStringLiteral("<td>02.07.2014 10:00</td><td>02.07.14 10:00:00</td><td>y</td>"),
        QStringLiteral("<td>02.07.2014 123:00:00</td><td>y</td>"),
        QStringLiteral(">02.07.2014 1:00:00<"),
        QStringLiteral(">>02.07.2014 1:00:00<<>a<b>c<"),
        QStringLiteral("x>02.07.2014 1:00:00<td>") + QStringLiteral("ж").repeated(7) +
            QStringLiteral("<>"),
        time + QStringLiteral("<td>") + QStringLiteral("ё").repeated(1024) +
            QStringLiteral("</td><td>1</td>"),
        QString(),
        QStringLiteral("<td>Итого :</td><td>1.00</td>"),
    };
    QStringList all = lines;
    // Marks on each side of the ends of the blocks of sixteen and the words of 64, and lines of
    // the most characters the marks hold and one more.
    for (const int pad : {0, 1, 7, 8, 9, 15, 16, 17, 40, 41, 42, 43, 63, 64, 65})
        all << QString(pad, u'x') + time + QStringLiteral("<td>q</td>") + QString(pad, u'>');
    // The heading part has 31 characters, so 992 filler letters and the closing < make 1024, and
    // one letter more makes 1025. The mark that ends the last cell is thus the very last character
    // of the line.
    for (const int size : {1024, 1025}) {
        const QString head = time + QStringLiteral("<td>");
        all << head + QString(size - head.size() - 1, u'ё') + u'<';
    }
    for (const QString &line : all) {
        // Cut to 120 characters because some of the lines run past a thousand.
        SCOPED_TRACE(line.left(120).toStdString());
        // The cells are views that own no text, so the strings behind them must outlive their
        // reading; line, row and plainRow all last until both comparisons are done. Each function
        // gets its own set, so neither can pass on what the other left.
        QString row, plainRow;
        TCells cells, plain;
        const bool found = Megafon::Center_HTML_var_1::CallRowCells(line, row, cells);
        const bool plainFound =
            Megafon::Center_HTML_var_1::CallRowCellsPlain(line, plainRow, plain);
        EXPECT_EQ(text(found, cells), expected(line));
        EXPECT_EQ(text(plainFound, plain), expected(line));
    }
}

// The Centre (variant 2) call row found from the marks of one pass and one search after
// another are both what its expression finds, on rows with empty cells, Cyrillic, look-alike
// times, too few cells, marks at the ends of the blocks and lines too long for the marks.
TEST(MegafonReaders, CentreTwoCallRowsMatchTheirExpression) {
    // Thirteen groups: the time, the first cell and eleven repeats. Unlike variant 1 the hour must
    // have two digits. Empty gaps between tags count as groups here, so in an ordinary row the
    // cells after the time land in groups 2, 4, 6, 8, 10 and 12, with empty texts between them.
    const QString pattern =
        QStringLiteral(">(\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2})<.*?>.*?>(.*?)<") +
        QStringLiteral(".*?>(.*?)<").repeated(11);
    const auto expected = [&pattern](const QString &line) {
        Platform::TRegExpr re(pattern);
        if (!re.Exec(line))
            return QStringLiteral("-");
        QStringList parts;
        for (int k = 1; k <= 13; ++k)
            parts << re.Match(k);
        return parts.join(u'|');
    };
    // The array has 14 places so that its indexes match the group numbers; place 0 is not
    // compared. Without a match the array is not read.
    const auto text = [](bool found, const QStringView(&g)[14]) {
        if (!found)
            return QStringLiteral("-");
        QStringList parts;
        for (int k = 1; k <= 13; ++k)
            parts << g[k].toString();
        return parts.join(u'|');
    };
    const QString time = QStringLiteral("<td>02.07.2014 09:05:01</td>");
    const QString cells = QStringLiteral("<td>v</td>").repeated(6);
    // The lines of bare marks sit on the edge. After the time, thirteen times >< is just enough:
    // two > are passed over, then come twelve empty groups. Thirteen times <> is one group short
    // and gives a dash, as do a lone time and a line with no time.
    QStringList lines = {
        CentreTwoCall(QStringLiteral("10:00:00")),
        time + QStringLiteral("<td></td><td>Ёлка</td><td>ё</td><td></td><td>Секунда</td>"
                              "<td>1.00</td>"),
        time + QStringLiteral("<td>a<b</td><td>c>d</td>") + cells,
        time + cells.left(cells.size() - 5),
        QStringLiteral("<td>02.07.2014 9:05:01</td><td>02.07.2014 09:05:01</td>") + cells,
        QStringLiteral("<td>02.07.2014 09:05:0</td><td>x</td>") + time + cells,
        QStringLiteral(">02.07.2014 09:05:01<"),
        QStringLiteral(">02.07.2014 09:05:01<") + QStringLiteral("><").repeated(13),
        QStringLiteral(">02.07.2014 09:05:01<") + QStringLiteral("<>").repeated(13),
        time + QStringLiteral("<td>") + QStringLiteral("ё").repeated(1024) +
            QStringLiteral("</td>") + cells,
        QString(),
        QStringLiteral("<td>Тел. 9161234567</td>"),
    };
    for (const int pad : {0, 1, 7, 8, 9, 15, 16, 17, 40, 41, 42, 43, 63, 64, 65})
        lines << QString(pad, u'x') + time + QString(pad, u'y') + cells + QString(pad, u'>');
    // Dropping the last </td> and opening one more cell makes the long filler the thirteenth
    // group. The text before it takes 87 characters, so 936 letters and the final < give 1024.
    for (const int size : {1024, 1025}) {
        const QString head = time + cells.left(cells.size() - 5) + QStringLiteral("<td>");
        lines << head + QString(size - head.size() - 1, u'ё') + u'<';
    }
    for (const QString &line : lines) {
        SCOPED_TRACE(line.left(120).toStdString());
        QStringView g[14], plain[14];
        // The array goes to text by reference, so text sees what the match wrote whichever
        // argument is worked out first.
        EXPECT_EQ(text(Megafon::Center_HTML_var_2::MatchCallRow(line, g), g), expected(line));
        EXPECT_EQ(text(Megafon::Center_HTML_var_2::MatchCallRowPlain(line, plain), plain),
                  expected(line));
    }
}

// The Centre (variant 1) quantities read in place give what the duration routines give, and
// those they refuse raise as before: one row a file, its duration or its box.
TEST(MegafonReaders, CentreOneQuantitiesReadInPlaceAreThoseOfTheRoutines) {
    // One expected field serves both outcomes: an accepted quantity is compared with the duration,
    // a refused one with the text of the box. A quantity wrongly accepted fails as well, because
    // its duration is not the box text.
    struct Case {
        const char *quantity, *letter, *unit;
        QString expected; // the duration, or a part of the box
    };
    const QString badDuration =
        QStringLiteral("неправильное значение \"Продолжительность звонка\"");
    // The limit is the largest unsigned 32-bit value, 4294967295. 71582788 minutes give 4294967280
    // and fit; one minute more gives 4294967340 and is refused. Fractions are fine for minutes and
    // megabytes, 2.25 * 60 = 135 and 1.5 * 1048576 = 1572864, but not for seconds. Very small ones
    // are cut to 0: 0,0001 minutes is 0.006 seconds.
    const QList<Case> cases = {
        {"1,5", "V", "Минута", QStringLiteral("90")},
        {"2.25", "V", "Минуты", QStringLiteral("135")},
        {"0,0001", "V", "Минута", QStringLiteral("0")},
        {"0,00001", "V", "Минута", QStringLiteral("0")},
        {"71582788", "V", "Минута", QStringLiteral("4294967280")},
        {"71582789", "V", "Минута", badDuration},
        {"1234567890123", "V", "Минута", badDuration},
        {"1,5x", "V", "Минута", badDuration},
        {"5", "V", "Секунда", QStringLiteral("5")},
        {"4294967295", "V", "Секунда", QStringLiteral("4294967295")},
        {"4294967296", "V", "Секунда", badDuration},
        {"1,5", "V", "Секунда", badDuration},
        {"1.5", "G", "Мегабайт", QStringLiteral("1572864")},
        {"2", "S", "Штуки", QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        const QString row = Tr({QStringLiteral("02.07.2014 10:00:00"), QStringLiteral("8495"),
                                QString::fromUtf8(c.letter), QStringLiteral("1"),
                                QString::fromUtf8(c.quantity), QString::fromUtf8(c.unit),
                                QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("1.00")});
        TestKit::FixtureDir dir;
        const QString path =
            dir.WriteText(QStringLiteral("d.html"),
                          QStringList{QStringLiteral("<html>"), CentreOneHeader, row}.join(u'\n'),
                          TextEncoding::Utf8);
        Megafon::Center_HTML_var_1::TLoader loader;
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(path);
        const QList<Korimo::Types::TCallRec> records = rx.Records();
        // No record means the quantity was refused, and then exactly one box must explain it. The
        // size is checked fatally because the next line reads the first text.
        if (records.isEmpty()) {
            ASSERT_EQ(dialogs.MessageTexts().size(), 1);
            EXPECT_TRUE(dialogs.MessageTexts()[0].contains(c.expected))
                << dialogs.MessageTexts()[0].toStdString();
            continue;
        }
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(QString::number(records[0].Duration), c.expected);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}
