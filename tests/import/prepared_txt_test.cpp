/*
 * Runs the prepared-text reader on small files written for each test and checks what reaches its
 * receiver. A receiver is attached before each load and records what is delivered, while scripted
 * dialogs catch error boxes, because a failed load reports through a box and does not throw. Date
 * parsing is tested directly through NormalizeDateTime. The last test loads the same lines
 * together and one by one, to show that no value leaks from one record into the next.
 */
#include "import/prepared_txt.h"
#include "platform/rtl/formatsettings.h"
#include "testkit/dialoganswerer.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

using Korimo::Loaders::Universal::Prepared_TXT::TLoader;

// The file-shaped cases (layouts, dates, encodings, error boxes) are reader fixtures under
// tests/fixtures/readers/universal/prepared_txt; what a fixture cannot show stays here.

TEST(PreparedText, PercentOfEachLineAndSeparatorsLeftSet) {
    TestKit::FixtureDir dir;
    // The blank line still counts as a line: it has index 4 and would give 4 * 100 / 7 + 1 = 58,
    // which is missing from the expected list because it yields no record. The final line break
    // adds no eighth line.
    const QString path =
        dir.WriteText(QStringLiteral("p.txt"), "PhoneNum\r\n1\r\n2\r\n3\r\n\r\n5\r\n6\r\n");
    TestKit::RecordingReceiver rx;
    TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    // Seven lines; line index i gives i * 100 / 7 + 1, each with its record.
    EXPECT_EQ(rx.Percents(), (QList<int>{15, 29, 43, 72, 86}));
    EXPECT_EQ(rx.ProgressOnlyCount(), 0);
    // Loading changes the program-wide format settings and leaves them so; code that formats dates
    // or numbers after a load sees these separators.
    EXPECT_EQ(Rtl::FormatSettings().DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(Rtl::FormatSettings().TimeSeparator, QLatin1Char('.'));
    EXPECT_EQ(Rtl::FormatSettings().DecimalSeparator, QLatin1Char('.'));
}

TEST(PreparedText, StopsQuietlyWhenTheFlagTurnsFalse) {
    QString text = QStringLiteral("PhoneNum\tCost\r\n");
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("916000000%1\t1\r\n").arg(i);
    text += QStringLiteral("bad line\r\n"); // never reached
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("s.txt"), text);

    // 0 stops before the first record and the others after that many. With 10 the next line is the
    // bad one, so the flag has to be looked at before a line is parsed, or a box would appear.
    for (int n : {0, 1, 3, 10}) {
        SCOPED_TRACE(n);
        TestKit::ScriptedDialogs dialogs;
        TestKit::RecordingReceiver rx;
        TLoader loader;
        rx.Attach(loader);
        // StopAfter takes effect on a delivered record, so stopping before the first one needs the
        // flag cleared by hand.
        if (n == 0)
            rx.Processing = false;
        else
            rx.StopAfter(n);
        loader.LoadDetail(path);
        ASSERT_EQ(rx.Records().size(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(rx.Records()[i].PhoneNum, QStringLiteral("916000000%1").arg(i));
        EXPECT_TRUE(dialogs.Log().isEmpty());
    }
}

TEST(PreparedText, InformationTextsAndUnreadableFile) {
    TLoader loader;
    EXPECT_EQ(loader.GetLoaderName(), QStringLiteral("Подготовленная детализация"));
    EXPECT_EQ(loader.GetReleaseDate(), QStringLiteral("11.07.2014"));
    EXPECT_EQ(loader.GetLoaderRemarks(), QString());
    EXPECT_EQ(loader.GetFileExt(), QStringLiteral("*.txt"));
    EXPECT_EQ(loader.GetFileExtFilter(), QStringLiteral("*.txt|*.txt|*.*|*.*"));

    TestKit::ScriptedDialogs dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(QStringLiteral("/nonexistent/detail.txt"));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].icon, Platform::MsgIcon::Error);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(QStringLiteral(
        "Ошибка во время загрузки файла \"/nonexistent/detail.txt\", строка 1:\r\n")));
    EXPECT_TRUE(rx.Deliveries().isEmpty());
}

TEST(PreparedText, DateTimeLayoutsAndTheirNearMisses) {
    struct Case {
        const char *Text;
        const char *Digits; // nullptr: raises
    };
    // Day and month need two digits but the hour may have one: "1.02.2014 9:05:07" raises,
    // "01.02.2014 9:05:07" does not. Missing seconds or a missing time become zeros. The year is
    // four characters that may start with a minus, so "-123-02-01" gives "-1230201", while a plus
    // in the day raises.
    const Case cases[] = {
        {"01.02.2014 9:05:07", "20140201090507"},
        {"2014-02-01 9:05:07", "20140201090507"},
        {"2014-02-01 9:05", "20140201090500"},
        {" 01.02.2014 09:05 ", "20140201090500"},
        {"01/02/2014", "20140201000000"},
        {"2014\u00A002\u00A001", "20140201000000"},
        {"-123-02-01 10:11:12", "-1230201101112"},
        {"+1.02.2014 10:11:12", nullptr},
        {"2014-02-01 10:11:1x", nullptr},
        {"2014-02-01 9:0x:07", nullptr},
        {"1.02.2014 9:05:07", nullptr},
        {"ab.cd.efgh", nullptr},
        {"", nullptr},
        {"2014-02-01 10:11:12:13", nullptr},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(text.toStdString());
        if (!c.Digits)
            EXPECT_THROW(TLoader::NormalizeDateTime(text), std::exception);
        else
            EXPECT_EQ(TLoader::NormalizeDateTime(text), QString::fromUtf8(c.Digits));
    }
}

namespace {

// Every field of a record, a null text told from an empty one.
QString FieldsOf(const Korimo::Types::TCallRec &r) {
    QStringList out;
    for (const QString *t :
         {&r.PhoneNum, &r.CallDateTime, &r.Abonent, &r.AbonentPrep, &r.Direction, &r.CallType,
          &r.Service, &r.ServicePrep, &r.SubService, &r.ZonePC, &r.ZoneVTK, &r.local_MG_roum})
        out << (t->isNull() ? QStringLiteral("<null>") : *t);
    // Raw() compares the stored cost itself, with no formatting or rounding in between.
    out << QString::number(r.Duration) << QString::number(r.Cost.Raw());
    return out.join(QLatin1Char('|'));
}

QStringList LoadFields(const QString &path) {
    TestKit::ScriptedDialogs dialogs;
    TestKit::RecordingReceiver rx;
    TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    QStringList out;
    for (const auto &r : rx.Records())
        out << FieldsOf(r);
    // Boxes go after the records with a prefix, so a failed load can be told from a file that has
    // no records.
    for (const auto &box : dialogs.Log())
        out << QStringLiteral("box: ") + box.text;
    return out;
}

} // namespace

// A record is filled again for every line: each line of a file gives what it gives read
// alone, whatever the line before it held (longer, shorter, empty or missing values, tabs at
// either side of sixteen bytes).
TEST(PreparedText, EachLineGivesWhatItGivesAlone) {
    const QStringList headers = {
        QStringLiteral("PhoneNum\tCallDateTime\tAbonent\tDuration\tDirection\tService\t"
                       "ServicePrep\tZonePC\tlocal_MG_roum\tCost"),
        QStringLiteral("PhoneNum\tCallDateTime\tAbonent\tAbonentPrep\tDuration\tDirection\t"
                       "ZonePC\tZoneVTK\tService\tServicePrep\tlocal_MG_roum\tCost")};
    // Every line has ten values, as the first header has. The fifteen-digit number puts its tab in
    // the sixteenth byte, the fourteen-digit one in the fifteenth. The third line is empty up to
    // its cost and must still load without a box, although NormalizeDateTime raises on an empty
    // text.
    const QStringList lines = {
        QStringLiteral("'+79161000000\t2014-02-01 10:11:10\t84951000000\t5\tI\tИсходящий "
                       "вызов\tSMS\tМосква\tLOCAL\t0,5"),
        QStringLiteral("9161\t01.02.2014 9:05:11\t849\t1\tO\tЁлка\tCALL\t\tMG\t1"),
        QStringLiteral("\t\t\t\t\t\t\t\t\t0"),
        QStringLiteral("123456789012345\t20140201101112\t\t7\t\tёж\tOTHER\tX\t\t-2.25"),
        QStringLiteral("12345678901234\t2014-02-01\tабонент длинный номер\t"
                       "4294967295\tO\tS\tINTERNET\tZ\tROUM\t3"),
        QStringLiteral("1\t2014-02-01 10:11\t84951000000\t0\tI\t\tOTHER\t\t\t0"),
        QStringLiteral("'\t2014-02-01 10:11:10\t1\t1\tI\tS\t\tЗона\tLOCAL\t1,1"),
    };
    TestKit::FixtureDir dir;
    // Numbers the files across both headers so that no name is used twice: each shift writes seven
    // single-line files and one whole one.
    int n = 0;
    for (const QString &header : headers) {
        // The lines in several orders, each file also read line by line.
        for (int shift = 0; shift < lines.size(); ++shift) {
            QStringList alone;
            QString all = header + QStringLiteral("\r\n");
            for (int k = 0; k < lines.size(); ++k) {
                // Rotates the lines: shift 2 gives 2, 3, 4, 5, 6, 0, 1. Each line thus comes first
                // once, with a fresh record, and from shift 1 on the last line is followed by the
                // first.
                QString line = lines[(k + shift) % lines.size()];
                // The second header has two more values: an AbonentPrep and a ZoneVTK.
                if (header != headers[0]) {
                    QStringList v = line.split(QLatin1Char('\t'));
                    // Depends on the position k, not on the line, so a line has "prep0" in one
                    // rotation and an empty value in the next.
                    v.insert(3, k % 2 ? QString() : QStringLiteral("prep%1").arg(k));
                    // Index 7 counts the value just inserted at 3, so the order of the two inserts
                    // matters; it lands under ZoneVTK in the twelve-column header.
                    v.insert(7, QStringLiteral("vtk"));
                    line = v.join(QLatin1Char('\t'));
                }
                all += line + QStringLiteral("\r\n");
                const QString one = dir.WriteText(QStringLiteral("one%1.txt").arg(n++),
                                                  header + QStringLiteral("\r\n") + line);
                alone << LoadFields(one);
            }
            // Without this, lines that fail to load would be compared by their error texts and not
            // by their fields.
            ASSERT_FALSE(alone.join(QString()).contains(QStringLiteral("box: ")));
            const QString path = dir.WriteText(QStringLiteral("all%1.txt").arg(n++), all);
            EXPECT_EQ(LoadFields(path).join(QLatin1Char('\n')).toStdString(),
                      alone.join(QLatin1Char('\n')).toStdString())
                << header.toStdString() << " " << shift;
        }
    }
}
