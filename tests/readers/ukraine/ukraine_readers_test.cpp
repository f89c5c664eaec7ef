// The Ukrainian readers beyond their file cases: the scans against the expressions they stand
// for, the field routines, the percentages and stopping between lines or rows.
#include "core/commonmethods.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "readers/ukraine/kievstar_csv.h"
#include "readers/ukraine/kievstar_txt.h"
#include "readers/ukraine/life_xls.h"
#include "readers/ukraine/mts_common.h"
#include "readers/ukraine/mts_csv.h"
#include "readers/ukraine/mts_svod_csv.h"
#include "readers/ukraine/routines.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

namespace Ukraine = Korimo::Loaders::Ukraine;
namespace R = Ukraine::Routines;

namespace {

QString UkraineReadersFixture(const char *relative) {
    return QStringLiteral(TARVEXA_FIXTURES "/readers/ukraine/") + QString::fromUtf8(relative);
}

// Lines made of the characters the expressions care about, many of them near-misses.
QStringList RandomLines(const QString &alphabet, const QStringList &pieces, int count) {
    std::mt19937 gen(20140711);
    QStringList lines;
    for (int n = 0; n < count; ++n) {
        QString line;
        const int parts = int(gen() % 24);
        for (int k = 0; k < parts; ++k) {
            if (!pieces.isEmpty() && gen() % 3 == 0)
                line += pieces[int(gen() % pieces.size())];
            else
                line += alphabet[int(gen() % alphabet.size())];
        }
        lines << line;
    }
    return lines;
}

QStringList NoMatch() {
    return {QStringLiteral("no match")};
}

// Every group of the expression's first match as the scan gives it, or "no match".
QStringList UkraineReadersExpressionGroups(const QString &pattern, const QString &line,
                                           int groups) {
    Platform::TRegExpr re(pattern);
    if (!re.Exec(line))
        return NoMatch();
    QStringList out;
    for (int g = 1; g <= groups; ++g)
        out << re.Match(g);
    return out;
}

template <std::size_t N> QStringList Texts(const std::array<QStringView, N> &groups) {
    QStringList out;
    for (const QStringView g : groups)
        out << g.toString();
    return out;
}

TEST(UkraineScans, FindWhatTheirExpressionsFind) {
    const QString fields =
        QStringLiteral("(\\d+?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);");
    const QString call =
        QStringLiteral("(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d);(.*?);(.*?);"
                       "(.*?);(.*?);(.*?);(.*?);");
    const QString total = QStringLiteral("Всего по абоненту.*?Стоимость:.*?(\\d+\\.\\d+)");
    const QString header = QStringLiteral("Тел./.*?(\\d+)");
    const QString dateTime = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d");

    QStringList lines = RandomLines(QStringLiteral("0123456789;;;;.: ax"),
                                    {QStringLiteral("01.07.2014 10:00:00"), QStringLiteral("12;"),
                                     QStringLiteral("Тел./"), QStringLiteral("Всего по абоненту"),
                                     QStringLiteral("Стоимость:"), QStringLiteral("1.5")},
                                    6000);
    lines << QStringLiteral("a1b22;2;3;4;5;6;7;8;9;10;11;")
          << QStringLiteral("1;2;3;4;5;6;7;8;9;10;") << QStringLiteral("x12;;;;;;;;;;;;;;")
          << QStringLiteral("1a;2;3;4;5;6;7;8;9;10;11;12;")
          << QStringLiteral("01.07.2014 10:00:00;a;b;c;d;e;f;g")
          << QStringLiteral("x01.07.2014 10:00:00;01.07.2014 10:00:00;a;b;c;d;e;")
          << QStringLiteral("Всего по абоненту Стоимость: 12. 3.45 6.7")
          << QStringLiteral("Стоимость: 1.2 Всего по абоненту 3")
          << QStringLiteral("Тел./ab 380671234567 99") << QStringLiteral("Тел./");
    for (const QString &line : std::as_const(lines)) {
        SCOPED_TRACE(line.toStdString());
        std::array<QStringView, 11> csv;
        EXPECT_EQ(R::MatchKievstarCsvLine(line, csv) ? Texts(csv) : NoMatch(),
                  UkraineReadersExpressionGroups(fields, line, 11));
        std::array<QStringView, 7> txt;
        EXPECT_EQ(R::MatchKievstarTxtCall(line, txt) ? Texts(txt) : NoMatch(),
                  UkraineReadersExpressionGroups(call, line, 7));
        EXPECT_EQ(R::MatchKievstarTxtCall(line, txt, true) ? Texts(txt) : NoMatch(),
                  UkraineReadersExpressionGroups(call, line + QLatin1Char(';'), 7));
        QStringView found;
        EXPECT_EQ(R::MatchKievstarTxtTotal(line, found) ? QStringList{found.toString()} : NoMatch(),
                  UkraineReadersExpressionGroups(total, line, 1));
        EXPECT_EQ(R::MatchDigitsAfter(line, u"Тел./", found) ? QStringList{found.toString()}
                                                             : NoMatch(),
                  UkraineReadersExpressionGroups(header, line, 1));
        EXPECT_EQ(R::ContainsCallDateTime(line), Platform::TRegExpr(dateTime).Exec(line));
    }
}

TEST(UkraineScans, LastAmountIsTheLastOfTheSuccessiveMatches) {
    const QStringList lines =
        RandomLines(QStringLiteral("0123456789.... ,ab"), {}, 4000) +
        QStringList{QStringLiteral("1.234.56"), QStringLiteral("100.00 120.00"),
                    QStringLiteral("12.3"), QStringLiteral("1 234.56")};
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        Platform::TRegExpr re(QStringLiteral("\\d+?\\.\\d\\d"));
        QString last = QStringLiteral("no match");
        for (bool ok = re.Exec(line); ok; ok = re.ExecNext())
            last = re.Match(0);
        QStringView amount;
        EXPECT_EQ(R::LastAmount(line, amount) ? amount.toString() : QStringLiteral("no match"),
                  last);
    }
}

TEST(UkraineRoutines, MtsQuantitiesAndKinds) {
    // The call line is split at every comma, so "1,5 Mb" reaches the volume only here.
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("1,5 Mb")), 1572864u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("300 Kb")), 307200u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("2 Gb")), 2147483648u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("2 M")), 2097152u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("100 b")), 100u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("0.7 b")), 0u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("00:01:00")), 0u);
    EXPECT_EQ(R::MtsParseTrafficVolume(QStringLiteral("3.99999 Gb")), 4294956558u);
    for (const char *beyond : {"4 Gb", "4096 Mb", "-1 Kb"})
        EXPECT_THROW(R::MtsParseTrafficVolume(QString::fromUtf8(beyond)), std::exception) << beyond;
    EXPECT_EQ(R::MtsParseDuration(QStringLiteral("00:02:05")), 125u);
    EXPECT_EQ(R::MtsParseDuration(QStringLiteral("99:59:59")), 359999u);
    EXPECT_THROW(R::MtsParseDuration(QStringLiteral("-1:00:00")), std::exception);
    EXPECT_EQ(R::MtsServiceToServicePrep(QStringLiteral("Мобільний GPRS"), QStringLiteral("1 msg")),
              QStringLiteral("INTERNET"));
    EXPECT_EQ(R::MtsServiceToServicePrep(QStringLiteral("СЕРВІС"), QStringLiteral("1")),
              QStringLiteral("OTHER"));
    EXPECT_EQ(R::MtsServiceToServicePrep(QStringLiteral("Дзвінок"), QStringLiteral("1 EV")),
              QStringLiteral("OTHER"));
    // The words of the quantity in any letter case, among digits, other letters and none.
    const std::pair<const char *, const char *> quantities[] = {
        {"00:01:05", "CALL"}, {"", "CALL"},      {"1.5", "CALL"},   {"1 msg", "SMS"},
        {"1 MSG", "SMS"},     {"2mSg", "SMS"},   {"ёmsg", "SMS"},   {"мсг", "CALL"},
        {"1 ev", "OTHER"},    {"EV", "OTHER"},   {"e v", "CALL"},   {"ms g", "CALL"},
        {"ЁeV", "OTHER"},     {"1 pcs", "CALL"}, {"12345", "CALL"}, {"00:0ev5", "OTHER"},
    };
    for (const auto &[quantity, kind] : quantities)
        EXPECT_EQ(
            R::MtsServiceToServicePrep(QStringLiteral("Дзвінок"), QString::fromUtf8(quantity)),
            QString::fromUtf8(kind))
            << quantity;
    EXPECT_EQ(R::MtsServiceToDirection(QStringLiteral("вхідні")), QStringLiteral("O"));
    EXPECT_EQ(R::TextBetween(QStringLiteral("a: 1 $ b$"), QStringLiteral(":"), QStringLiteral("$")),
              QStringLiteral(" 1 "));
    std::array<QStringView, 4> items;
    // A field in quotes keeps its commas; an unclosed quote takes the rest of the line.
    const QString line = QStringLiteral(",,\" a, b \",");
    ASSERT_EQ(R::SplitCallLine(line, items), 3);
    EXPECT_EQ(R::CallItem(items[2]), QStringLiteral("a, b"));
    ASSERT_EQ(R::SplitCallLine(QStringLiteral("x\"1,5\"y,\"2,\"\",z"), items), 2);
    EXPECT_EQ(R::CallItem(items[0]), QStringLiteral("x1,5y"));
    EXPECT_EQ(R::CallItem(items[1]), QStringLiteral("2,,z"));
    EXPECT_EQ(R::SplitCallLine(QStringLiteral(",,,"), items), 3);
    EXPECT_EQ(R::SplitCallLine(QStringLiteral(",,1,2,3,4,5,6,7,8,9"), items), 11);
}

// A line without quotes splits into the items the quote-aware split gives, commas at every
// place of the first and second eight characters included.
TEST(UkraineRoutines, PlainCallLineSplitAsTheQuotedOne) {
    QStringList lines = RandomLines(QStringLiteral(",, a1У"), {QStringLiteral(",,,")}, 3000);
    for (int n = 0; n <= 20; ++n)
        for (int at = 0; at <= n; ++at)
            lines << QString(n, u'x').insert(at, u',');
    for (const QString &line : lines) {
        std::array<QStringView, 10> quoted, plain;
        const int count = R::SplitCallLine(line, quoted);
        ASSERT_EQ(R::SplitPlainLine(line, plain), count) << line.toStdString();
        for (int k = 0; k < std::min(count, 10); ++k)
            EXPECT_EQ(plain[std::size_t(k)], quoted[std::size_t(k)]) << line.toStdString();
    }
}

// A call line split in its Windows-1251 bytes gives the items, or the refusal, of the same
// line split in its characters: quotes and marker pairs at every place around the sixteen
// bytes looked at together (a pair's two letters in two of them too), capitals without their
// pair, Cyrillic, "Ё"/"ё", empty lines and fields, lines of exact lengths and of more than ten
// items; bytes that are not the line's own go the way of the characters.
TEST(UkraineRoutines, MtsCallLineSplitInBytesAsInCharacters) {
    QStringList lines = RandomLines(
        QStringLiteral(",,, a1\"КоЗаАЩОСПлУЁё"),
        {QStringLiteral(",,"), QStringLiteral("Пл"), QStringLiteral("ЗА"), QStringLiteral("Ко")},
        3000);
    for (const QString &stop :
         {QStringLiteral("\""), QStringLiteral("Ко"), QStringLiteral("За"), QStringLiteral("ЗА"),
          QStringLiteral("ЩО"), QStringLiteral("СП"), QStringLiteral("Пл"), QStringLiteral("К"),
          QStringLiteral("Зб"), QStringLiteral("Щ"), QStringLiteral("С,"), QStringLiteral("П")})
        for (int at = 0; at <= 40; ++at)
            lines << QStringLiteral(",,Ёё,x,").repeated(6).insert(at, stop);
    for (int n = 0; n <= 34; ++n) {
        lines << QString(n, u',') << QString(n, u'ё') << QString(n, u'x').insert(n / 2, u',');
        lines << QStringLiteral(",,") + QString(n, u'Ё') + QStringLiteral(",Україна,") +
                     QString(n, u'1') + QLatin1Char(',');
    }
    lines << QString()
          << QStringLiteral(",,Вихідні дзвінки,Україна,0670000001,02.07.2014,"
                            "01:01:01,00:01:01,,1.01");
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QByteArray bytes = Platform::CodePage::EncodeAnsi(line);
        QString decoded;
        Korimo::Loaders::DecodeLine(bytes, Platform::TextEncoding::Windows1251, decoded);
        std::array<QStringView, 10> inChars, inBytes;
        const int count = Ukraine::MtsCommon::SplitPlainCallLine(decoded, inChars);
        ASSERT_EQ(Ukraine::MtsCommon::SplitPlainCallBytes(bytes, decoded, inBytes), count);
        for (int k = 0; k < std::min(count, 10); ++k) {
            EXPECT_EQ(inBytes[std::size_t(k)].data(), inChars[std::size_t(k)].data()) << k;
            EXPECT_EQ(inBytes[std::size_t(k)].size(), inChars[std::size_t(k)].size()) << k;
        }
        std::array<QStringView, 10> fromUtf8;
        ASSERT_EQ(Ukraine::MtsCommon::SplitPlainCallBytes(decoded.toUtf8(), decoded, fromUtf8),
                  count);
    }
}

// Windows-1251 bytes decoded by the call lines' own routine are the characters the line source
// gives: every byte at every place of sixteen and around them, "Ё"/"ё" and the Ukrainian
// letters among Cyrillic and ASCII, lines of exact lengths, the empty line, a room kept from a
// longer line and from a shorter one.
TEST(UkraineRoutines, MtsAnsiLinesDecodedAsTheLineSource) {
    QList<QByteArray> lines;
    for (int b = 0; b < 256; ++b)
        for (int at : {0, 7, 15, 16, 17, 31})
            lines << QByteArray(40, 'a').replace(at, 1, QByteArray(1, char(b)));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    for (int from = 0; from < 256; from += 7)
        lines << all.mid(from) << all.left(from);
    for (int n = 0; n <= 34; ++n)
        lines << QByteArray(n, char(0xA8)) << QByteArray(n, char(0xB8)) << QByteArray(n, 'x');
    lines << Platform::CodePage::EncodeAnsi(
        QStringLiteral(",,Вихідні дзвінки,Україна,0670000001,02.07.2014,01:01:01,00:01:01,,1.01"));
    lines << Platform::CodePage::EncodeAnsi(QStringLiteral("Ёё ЇїІіЄєҐґ АЯая ЩОМІСЯЧНА ПЛАТА:"));
    QString kept;
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.toHex().toStdString());
        QString expected;
        Korimo::Loaders::DecodeLine(line, Platform::TextEncoding::Windows1251, expected);
        Ukraine::MtsCommon::DecodeAnsiLine(line, kept);
        EXPECT_EQ(kept, expected);
        QString fresh;
        Ukraine::MtsCommon::DecodeAnsiLine(line, fresh);
        EXPECT_EQ(fresh, expected);
    }
}

// Kept texts compared in place agree with the library's comparison: every length up to three
// runs of eight, a difference at every place, Cyrillic and "Ё"/"ё", the empty text.
TEST(UkraineRoutines, SameTextAsTheLibraryCompares) {
    for (int n = 0; n <= 24; ++n) {
        const QString text = QStringLiteral("Ёё-Україна, Київ 0123456789").left(n);
        const QString copy(text.constData(), n); // the same characters in a room of its own
        EXPECT_TRUE(R::SameText(text, copy));
        for (int at = 0; at < n; ++at)
            for (const QChar c : {QChar(u'ё'), QChar(u'Ё'), QChar(u'x')}) {
                QString other = text;
                other[at] = c;
                EXPECT_EQ(R::SameText(text, other), text == other) << n << " " << at;
            }
        EXPECT_FALSE(R::SameText(text, QString(n + 1, u'Ё')));
    }
}

TEST(UkraineRoutines, MtsVolumeUnitFoundAsWrittenAndRemovedInAnyCase) {
    struct Case {
        const char *Text;
        qint64 Bytes; // -1: raises
    };
    const Case cases[] = {
        {"2 mb Mb", 2097152}, {"Mb2mB", 2097152}, {"0,5 Gb", 536870912}, {"1.5 KB", 0},
        {"10 bB", 10},        {"3 mM", 3145728},  {"4 Kbkb", 4096},      {"1 Gbit", -1},
        {"1,5 MB", -1},       {"1 \u041Cb", -1},  {"5 Kb\u212Ab", 5120}, {"7 Kb \u00E9", -1},
        // Plain volumes of one unit, and their near misses.
        {"12.34 Mb", 12939427}, {" 7 Kb ", 7168}, {"1.5Mb", 1572864}, {"3 Gb", 3221225472},
        {"0,25 Kb", 256}, {"1  Mb  ", 1048576}, {"0.1 Kb", 102}, {"3.999999999 Gb", 4294967294},
        {"4 Gb", -1}, {"12. Mb", 12582912}, {".5 Mb", 524288}, {"1e3 Kb", 1024000}, {"1\tMb", -1},
        {"1.2.3 Mb", -1}, {"1 Mb 2", -1}, {"-1 Kb", -1}, {"+1 Kb", 1024}, {"1.5 Mb Mb", 1572864},
    };
    for (const Case &c : cases) {
        // Non-ASCII letters: Cyrillic Em, the Kelvin sign (k in any case), e acute.
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(text.toStdString());
        if (c.Bytes < 0)
            EXPECT_THROW(R::MtsParseTrafficVolume(text), std::exception);
        else
            EXPECT_EQ(R::MtsParseTrafficVolume(text), quint32(c.Bytes));
    }
}

TEST(UkraineRoutines, KievstarCostsAndWholeDurations) {
    // A cost without its leading zero reads as the general money routine reads it with one.
    const auto general = [](const QString &text) {
        try {
            return Korimo::Classes::Common::CommonMethods::MyStrToFloat(text).ToString();
        } catch (const std::exception &) {
            return QStringLiteral("raises");
        }
    };
    for (const char *cost : {".5", ".1234", ".12345", "1.5", "12,25", ".", "..5", ".5 ", "", "-.5",
                             "x", ".0000000000000000000000000000001", ".5,5", ". 5"}) {
        SCOPED_TRACE(cost);
        const QString text = QString::fromUtf8(cost);
        QString read;
        try {
            read = R::KievstarParseCost(text).ToString();
        } catch (const std::exception &) {
            read = QStringLiteral("raises");
        }
        EXPECT_EQ(read,
                  general(text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + text : text));
    }
    struct DurationCase {
        const char *Text;
        qint64 Seconds; // -1: raises
    };
    const DurationCase durations[] = {
        {"0", 0},
        {"010", 10},
        {"999999999", 999999999},
        {"4294967295", 4294967295},
        {"4294967296", -1},
        {"-1", -1},
        {"+5", 5},
        {"", -1},
        {"12a", -1},
        {"1 2", -1},
    };
    for (const DurationCase &d : durations) {
        SCOPED_TRACE(d.Text);
        const QString text = QString::fromUtf8(d.Text);
        if (d.Seconds < 0)
            EXPECT_THROW(R::WholeDuration(text, QStringLiteral("{guid}")), std::exception);
        else
            EXPECT_EQ(R::WholeDuration(text, QStringLiteral("{guid}")), quint32(d.Seconds));
    }
}

TEST(UkraineRoutines, LifeDurations) {
    struct Case {
        const char *text;
        quint32 seconds;
    };
    const Case cases[] = {
        {"125", 125},       {"2:05", 125},          {"1:02:03", 3723}, {"0:02:05", 125},
        {"01:02:03", 3723}, {"2:05 хв", 125},       {"1 : 05", 65},    {"1:02 :03", 62},
        {"1.5 Кб", 1536},   {"0.0014648437 Кб", 1}, {"12 шт", 12},     {"шт", 0},
        {"2.5 Кб", 2560},   {"x 3 Кб", 3072},       {"10|", 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R::LifeParseDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
    // Halves go to the even neighbour: 0.5 and 1.5 bytes.
    EXPECT_EQ(R::LifeParseDuration(QStringLiteral("0.00048828125 Кб")), 0u);
    EXPECT_EQ(R::LifeParseDuration(QStringLiteral("0.00146484375 Кб")), 2u);
    for (const char *beyond : {"4294967296", "-1", "99999999999 шт", "71582789:00"})
        EXPECT_THROW(R::LifeParseDuration(QString::fromUtf8(beyond)), std::exception) << beyond;
    EXPECT_THROW(R::LifeParseDuration(QStringLiteral("1|5 Кб")), std::exception);
}

struct UkraineReadersReaderCase {
    const char *name;
    std::function<std::unique_ptr<Korimo::Loaders::ILoader>()> make;
    const char *fixture;
    QString firstCallTime; // of the first record
};

// A stop once the first record has arrived keeps it and shows nothing.
TEST(UkraineReaders, StopAfterTheFirstRecordKeepsIt) {
    const UkraineReadersReaderCase readers[] = {
        {"mts_csv", [] { return std::make_unique<Ukraine::MTS_CSV::TLoader>(); },
         "mts_csv/bill.csv", QStringLiteral("20140701100000")},
        {"mts_svod_csv", [] { return std::make_unique<Ukraine::MTS_SVOD_CSV::TLoader>(); },
         "mts_svod_csv/bill.csv", QString()},
        {"kievstar_csv", [] { return std::make_unique<Ukraine::Kievstar_CSV::TLoader>(); },
         "kievstar_csv/calls.csv", QStringLiteral("20140701100000")},
        {"kievstar_txt", [] { return std::make_unique<Ukraine::Kievstar_TXT::TLoader>(); },
         "kievstar_txt/report.txt", QStringLiteral("20140701100000")},
        {"life_xls", [] { return std::make_unique<Ukraine::Life_XLS::TLoader>(); },
         "life_xls/bill.xls", QStringLiteral("20140701100000")},
    };
    for (const UkraineReadersReaderCase &r : readers) {
        SCOPED_TRACE(r.name);
        const auto loader = r.make();
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(*loader);
        rx.StopAfter(1);
        EXPECT_NO_THROW(loader->LoadDetail(UkraineReadersFixture(r.fixture)));
        ASSERT_EQ(rx.Records().size(), 1);
        EXPECT_EQ(rx.Records()[0].CallDateTime, r.firstCallTime);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        // The next load starts with no number of the last file.
        rx.Clear();
        rx.StopAfter(-1);
        rx.Processing = true;
        loader->LoadDetail(UkraineReadersFixture(r.fixture));
        EXPECT_GT(rx.Records().size(), 1);
    }
}

// Calls and charges carry index / count * 100 (+ 1 for calls and the MTS charges); the Life
// rows the same over the matrix rows.
TEST(UkraineReaders, Percentages) {
    TestKit::FixtureDir dir;
    const QString mts =
        dir.WriteText(QStringLiteral("p.csv"),
                      QStringLiteral("x\r\nКонтракт № 1,Номер телефону: 0501234567\r\n"
                                     ",,Дзвінок,Україна,1,01.07.2014,10:00:00,00:00:01,,1.00\r\n"
                                     "Загалом за контрактом: 1.00"));
    Ukraine::MTS_CSV::TLoader mtsLoader;
    TestKit::RecordingReceiver rx;
    rx.Attach(mtsLoader);
    mtsLoader.LoadDetail(mts);
    EXPECT_EQ(rx.Percents(), (QList<int>{51, 76}));

    const QString txt = dir.WriteText(QStringLiteral("p.txt"),
                                      QStringLiteral("x\r\nТел./ 0501234567\r\n"
                                                     "01.07.2014 10:00:00;a;b;c;1;1.00;x\r\n"
                                                     "Всего по абоненту Стоимость: 1.00"));
    Ukraine::Kievstar_TXT::TLoader txtLoader;
    TestKit::RecordingReceiver rx2;
    rx2.Attach(txtLoader);
    txtLoader.LoadDetail(txt);
    EXPECT_EQ(rx2.Percents(), (QList<int>{51, 75}));

    TestKit::DialogRecorder dialogs;
    Ukraine::Life_XLS::TLoader life;
    TestKit::RecordingReceiver rx3;
    rx3.Attach(life);
    life.LoadDetail(UkraineReadersFixture("life_xls/narrow_sheet.xls"));
    EXPECT_TRUE(rx3.Percents().isEmpty());
    life.LoadDetail(UkraineReadersFixture("life_xls/date_time_of_wrong_length.xls"));
    EXPECT_EQ(rx3.Percents(), (QList<int>{51}));
}

// Call lines without quotes or the pairs markers begin with, whose items the reader cuts
// while it checks for them, give the calls of the same lines with a quoted item (read the way
// of lines with quotes) and of lines with such a pair (read the way of lines that may hold a
// marker): commas at every place of the first eight characters and after, Cyrillic, a
// capital without its pair, a final comma.
TEST(UkraineReaders, MtsPlainCallLinesReadAsQuotedOnes) {
    const auto call = [](const QString &service, const QString &zone, const QString &tail) {
        return QStringLiteral(",,%1,%2,0671234567,01.07.2014,10:00:00,%3").arg(service, zone, tail);
    };
    struct Case {
        QString service, zone, tail;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Вихідні дзвінки"), QStringLiteral("Україна"),
         QStringLiteral("00:01:05,,1.50")},
        {QStringLiteral("Вхідні дзвінки"), QStringLiteral("Київ"), QStringLiteral("00:00:07,,0")},
        {QStringLiteral("GPRS Internet"), QStringLiteral("Україна"),
         QStringLiteral("2.02 Mb,,2.02")},
        {QStringLiteral("SMS"), QStringLiteral("ёжик"), QStringLiteral("1 msg,,3.03,")},
        {QStringLiteral("Інформаційний"), QStringLiteral("x"), QStringLiteral("1 ev,,6.24")},
        {QStringLiteral("a"), QString(), QStringLiteral("00:00:01,,1")},
    };
    QStringList plain{QStringLiteral("Рахунок"),
                      QStringLiteral("Контракт № 1,Номер телефону: 0501234567")};
    QStringList quoted = plain, pair = plain, capital = plain;
    for (const Case &c : cases)
        for (int pad = 0; pad <= 9; ++pad) {
            const QString service = QString(pad, u' ') + c.service;
            plain << call(service, c.zone, c.tail);
            quoted << call(service, QLatin1Char('"') + c.zone + QLatin1Char('"'), c.tail);
            // A pair at the service's end sends the line the other way, a capital alone does
            // not; their records differ only there.
            pair << call(service + QStringLiteral(" Пл"), c.zone, c.tail);
            capital << call(service + QStringLiteral(" П"), c.zone, c.tail);
        }
    TestKit::FixtureDir dir;
    const auto records = [&](const QString &name, const QStringList &lines) {
        Ukraine::MTS_CSV::TLoader loader;
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(dir.WriteText(name, lines.join(QStringLiteral("\r\n"))));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << name.toStdString();
        return rx.RecordTexts();
    };
    const QStringList got = records(QStringLiteral("plain.csv"), plain);
    ASSERT_EQ(got.size(), qsizetype(cases.size() * 10));
    EXPECT_EQ(got, records(QStringLiteral("quoted.csv"), quoted));
    for (const auto &[name, lines, tail] :
         {std::tuple{"pair.csv", pair, " Пл|"}, std::tuple{"capital.csv", capital, " П|"}}) {
        QStringList other = records(QString::fromUtf8(name), lines);
        for (QString &r : other)
            r.replace(QString::fromUtf8(tail), QStringLiteral("|"));
        EXPECT_EQ(got, other) << name;
    }
    EXPECT_EQ(got.first(), QStringLiteral("0501234567|20140701100000|0671234567|0671234567|65|O||"
                                          "Вихідні дзвінки|CALL|||Україна|LOCAL|1.5"));

    // A call line of eleven items ends the file with the box, on either road.
    for (const QString &zone : {QStringLiteral("Україна"), QStringLiteral("\"Україна\"")}) {
        Ukraine::MTS_CSV::TLoader loader;
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(dir.WriteText(
            QStringLiteral("eleven.csv"),
            (QStringList{plain[0], plain[1],
                         call(QStringLiteral("SMS"), zone, QStringLiteral("1 msg,,1,x"))})
                .join(QStringLiteral("\r\n"))));
        EXPECT_TRUE(rx.Records().isEmpty());
        ASSERT_EQ(dialogs.MessageTexts().size(), 1);
        EXPECT_TRUE(dialogs.MessageTexts()[0].contains(QStringLiteral("11 полей")));
    }
}

// Header, fee and total lines are found with their markers at every place of the first
// sixteen characters, after letters the markers begin with and others near them; lines of
// those letters and no marker give nothing.
TEST(UkraineReaders, MtsMarkersFoundAtEveryPlace) {
    const struct {
        QString marker;
        QString servicePrep;
    } markers[] = {
        {QStringLiteral("ЩОМІСЯЧНА ПЛАТА:"), QStringLiteral("ABON_PLATA")},
        {QStringLiteral("ЩОМІСЯЧНА АБОНПЛАТА:"), QStringLiteral("ABON_PLATA")},
        {QStringLiteral("СПЕЦІАЛЬНІ ПОСЛУГИ"), QStringLiteral("ABON_PLATA")},
        {QStringLiteral("Плата за з`єднання для безлімітних пакетів"),
         QStringLiteral("ABON_PLATA")},
        {QStringLiteral("ЗАМОВЛЕНІ ДОДАТКОВІ ПОСЛУГИ ЗА МЕЖАМИ ПАКЕТА:"),
         QStringLiteral("OTHER_PLATA")},
        {QStringLiteral("Загалом за контрактом:"), QStringLiteral("TOTAL_PLATA")},
        {QStringLiteral("ЗАГАЛОМ ЗА КОНТРАКТОМ (БЕЗ ПДВ ТА ПФ):"), QStringLiteral("TOTAL_PLATA")},
    };
    const QStringList fillers = {QStringLiteral("x"), QStringLiteral("У"), QStringLiteral("С"),
                                 QStringLiteral("З"), QStringLiteral("Щ")};
    QStringList lines{QStringLiteral("Рахунок")};
    QStringList expected;
    int phone = 0;
    for (const QString &filler : fillers)
        for (int place = 0; place <= 17; ++place) {
            const QString before = filler.repeated(place);
            const QString number = QStringLiteral("05012%1").arg(++phone, 5, 10, QLatin1Char('0'));
            lines << before + QStringLiteral("Контракт № 1,Номер телефону: ") + number;
            for (const auto &m : markers) {
                lines << before + m.marker + QStringLiteral(",,,,1.00");
                expected << number + QLatin1Char('|') + m.servicePrep;
            }
            lines << before + QStringLiteral("Сервіс,Контр,ЗАГАЛ,Щомісячна,ПЛАТА 2.00");
        }
    TestKit::FixtureDir dir;
    const QString path = dir.WriteText(QStringLiteral("m.csv"), lines.join(QStringLiteral("\r\n")));
    Ukraine::MTS_CSV::TLoader loader;
    TestKit::DialogRecorder dialogs;
    TestKit::RecordingReceiver rx;
    rx.Attach(loader);
    loader.LoadDetail(path);
    QStringList got;
    for (const Korimo::Types::TCallRec &rec : rx.Records())
        got << rec.PhoneNum + QLatin1Char('|') + rec.ServicePrep;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

} // namespace
