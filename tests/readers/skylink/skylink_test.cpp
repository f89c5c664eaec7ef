// The Skylink readers beyond their file cases: the percentages, a stop between two lines (the
// records of the line reached stay whole), and the recoding progress of the HTML bill.
#include "core/iprogress.h"
#include "import/simpleexpr.h"
#include "platform/rtl/formatsettings.h"
#include "readers/skylink/moscow_svod_html.h"
#include "readers/skylink/ural_html.h"
#include "readers/skylink/ural_txt.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Skylink = Korimo::Loaders::Skylink;
using Korimo::Loaders::ILoader;
namespace SkylinkCommon = Korimo::Classes::Common;

namespace {

const QString SkylinkFixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/skylink/");

struct SkylinkReaderCase {
    const char *file;
    std::function<std::unique_ptr<ILoader>()> make;
    QList<int> percents; // of a whole load
    int afterStop;       // records delivered when the flag turns false at the first
};

template <class T> std::function<std::unique_ptr<ILoader>()> SkylinkMake() {
    return [] { return std::make_unique<T>(); };
}

// Records what the reader shows of its progress.
class RecordingProgress final : public SkylinkCommon::IProgress {
public:
    explicit RecordingProgress(QStringList &log) : FLog(log) {}
    void Progress(int Pos, int Max, const QString &, const QString &) override {
        FLog << QStringLiteral("%1/%2").arg(Pos).arg(Max);
    }
    void Progress2(int, int) override {}
    void End() override { FLog << QStringLiteral("end"); }
    bool *StopFlag() const override { return nullptr; }

private:
    QStringList &FLog;
};

} // namespace

TEST(SkylinkReaders, PercentagesAndAStopBetweenTwoLines) {
    const SkylinkReaderCase cases[] = {
        // 38 lines, totals at 8, 17 and 26; the first and the last phone pay above the fee.
        {"moscow_svod_html/fees_and_totals.html",
         SkylinkMake<Skylink::Moscow_SVOD_HTML::TLoader>(),
         {22, 22, 45, 69, 69},
         2},
        // 26 lines and the 100 added, totals at 13 and 23: five charges each, no added 1.
        {"ural_html/charges_per_phone.html",
         SkylinkMake<Skylink::Ural_HTML::TLoader>(),
         {10, 10, 10, 10, 10, 18, 18, 18, 18, 18},
         5},
        // 6 lines, calls at 1..5, no added 1; the last line is read.
        {"ural_txt/quantities_and_the_last_line.txt",
         SkylinkMake<Skylink::Ural_TXT::TLoader>(),
         {16, 33, 50, 66, 83},
         1},
    };
    for (const SkylinkReaderCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = SkylinkFixtures + QLatin1String(c.file);
        {
            const std::unique_ptr<ILoader> reader = c.make();
            TestKit::RecordingReceiver rx;
            rx.Attach(*reader);
            const TestKit::DialogRecorder dialogs;
            reader->LoadDetail(path);
            EXPECT_EQ(rx.Percents(), c.percents);
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        }
        const std::unique_ptr<ILoader> reader = c.make();
        TestKit::RecordingReceiver rx;
        rx.Attach(*reader);
        rx.StopAfter(1);
        const TestKit::DialogRecorder dialogs;
        EXPECT_NO_THROW(reader->LoadDetail(path));
        EXPECT_EQ(rx.Percents(), c.percents.mid(0, c.afterStop));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}

// Every line is recoded with the bar moved at each multiple of max(1, lines div 100).
TEST(SkylinkReaders, TheHtmlBillShowsItsRecodingWithoutAStopButton) {
    struct Case {
        int lines;
        QStringList positions;
    };
    QStringList few, many;
    for (int i = 0; i < 5; ++i)
        few << QStringLiteral("%1/5").arg(i);
    for (int i = 0; i < 250; i += 2)
        many << QStringLiteral("%1/250").arg(i);
    for (const Case &c : {Case{5, few}, Case{250, many}}) {
        TestKit::FixtureDir dir;
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QStringLiteral("<tr><td>%1</td></tr>").arg(i);
        const QString path =
            dir.WriteText(QStringLiteral("bill.html"), lines.join(QLatin1Char('\n')));
        QStringList log, captions;
        const SkylinkCommon::TProgressFactory old =
            SkylinkCommon::SetProgressFactory([&](const SkylinkCommon::TProgressStart &start) {
                captions << start.Caption << start.Message << start.StopMessage;
                EXPECT_EQ(start.VarStop, nullptr);
                return std::make_unique<RecordingProgress>(log);
            });
        Skylink::Ural_HTML::TLoader reader;
        TestKit::RecordingReceiver rx;
        rx.Attach(reader);
        reader.LoadDetail(path);
        SkylinkCommon::SetProgressFactory(old);
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Перекодировка"), QStringLiteral("Перекодировка"),
                               QStringLiteral("Остановить формирование отчета?")}));
        EXPECT_EQ(log, c.positions + QStringList{QStringLiteral("end")});
    }
}

// The call line's fields found in place are those its expression finds, with the same groups:
// lines of nine fields, of fewer and of more tabs, empty fields, Cyrillic texts.
TEST(SkylinkReaders, UralCallLineFieldsAreThoseOfItsExpression) {
    const QStringList lines = {
        QStringLiteral("9221000000\t01.02.2014 10:15:30\t60\t3432000000\tO\tЕкатеринбург\t"
                       "Россия\tЗвонок\t1.50"),
        QStringLiteral("9221000000\t01.02.2014 10:15:30\t1,5кб\t343\tI\tЁлки\tёж\tGPRS\t0"),
        QStringLiteral("a\tb\tc\td\te\tf\tg\th"),
        QStringLiteral("a\tb\tc\td\te\tf\tg\th\t"),
        QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\t"),
        QStringLiteral("\t\t\t\t\t\t\t\t"),
        QStringLiteral("\t\t\t\t\t\t\t"),
        QStringLiteral("\t\t\t\t\t\t\t\t\t\tx"),
        QStringLiteral("1234567\t1234567\t1234567\t1234567\t1234567\t1234567\t1234567\t"),
        QStringLiteral(" \t \t \t \t \t \t \t \t "),
        QStringLiteral("ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ\tё\t\t\t\t\t\t\tЁ\t"),
        QString(),
        QStringLiteral("no tabs at all"),
    };
    Korimo::Loaders::TSimpleExpr expr(Skylink::Ural_TXT::CallLineExpression());
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        QStringView groups[10];
        const bool found = Skylink::Ural_TXT::SplitCallLine(line, groups);
        ASSERT_EQ(found, expr.Exec(line));
        for (int n = 0; found && n <= expr.GroupCount(); ++n) {
            EXPECT_EQ(groups[n].toString(), expr.Match(n)) << n;
            EXPECT_EQ(groups[n].isNull(), expr.View(n).isNull()) << n;
        }
    }
}

// A volume read at once is the one the general reading gives, under either decimal separator:
// Cyrillic and Latin units in any letter case, a ',' part, runs of digits at the exact length
// the quick reading takes and one longer, the limit of 32 bits, and quantities it refuses.
TEST(SkylinkReaders, UralPlainVolumesReadAsTheGeneralReading) {
    struct Case {
        const char *quantity;
        bool quickWithPoint; // taken at once under the separator '.'
        bool quickWithComma; // and under ','
    };
    const Case cases[] = {
        {"0кб", true, true},
        {"512кб", true, true},
        {"12,5кб", true, false},
        {"0,5КБ", true, false},
        {"3,25Кб", true, false},
        {"7кБ", true, true},
        {"900KB", true, true},
        {"1,1kb", true, false},
        {"42Kb", true, true},
        {"42kB", true, true},
        {"0007кб", true, true},
        {"0,1кб", true, false},
        {"0,0009765625кб", true, false}, // 1/1024: one byte exactly
        {"0,0009765624кб", true, false},
        {"2,9999999999кб", true, false},
        {"123456789012345кб", false, false},   // beyond the 32 bits
        {"1234,56789012345кб", true, false},   // fifteen digits
        {"1234,567890123456кб", false, false}, // sixteen
        {"4194303,999кб", true, false},        // just under 2^32 bytes
        {"4194304кб", false, false},           // 2^32 bytes: refused by both
        {"1234567890123456кб", false, false},  // sixteen digits
        {"0,00000000000001кб", true, false},   // fifteen digits
        {"0,000000000000001кб", false, false}, // sixteen
        {"12,кб", false, false},
        {",5кб", false, false},
        {" 12кб", false, false},
        {"12 кб", false, false},
        {"-5кб", false, false},
        {"12,5,3кб", false, false},
        {"12.5кб", false, false},
        {"12кбайт", true, true},
        {"12кМб", false, false},
        {"12kб", false, false},
        {"12Ёкб", false, false},
        {"ёкб", false, false},
        {"12к", false, false},
        {"12", false, false},
        {"1", false, false},
        {"", false, false},
    };
    Rtl::TFormatSettings &format = Rtl::FormatSettings();
    const QChar kept = format.DecimalSeparator;
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        format.DecimalSeparator = separator;
        for (const Case &c : cases) {
            const QString quantity = QString::fromUtf8(c.quantity);
            SCOPED_TRACE(quantity.toStdString() + " " + QString(separator).toStdString());
            quint32 quick = 0, general = 0;
            const bool taken = Skylink::Ural_TXT::PlainTrafficVolume(quantity, quick);
            EXPECT_EQ(taken, separator == QLatin1Char('.') ? c.quickWithPoint : c.quickWithComma);
            if (!taken)
                continue;
            bool named = false;
            EXPECT_NO_THROW(named = Skylink::Ural_TXT::TrafficVolume(quantity, general));
            EXPECT_TRUE(named);
            EXPECT_EQ(quick, general);
        }
    }
    format.DecimalSeparator = kept;
}

// A volume with "," or "." before its unit is read the same under either process-wide decimal
// separator, and the whole call list loads alike; a volume that is no number is refused.
TEST(SkylinkReaders, UralVolumesReadAlikeUnderEitherSeparator) {
    struct Case {
        const char *quantity;
        qint64 bytes; // -1: refused
    };
    const Case cases[] = {
        {"12,5кб", 12800}, {"1,5КБ", 1536}, {"0,25kb", 256}, {"12.5кб", 12800},
        {"2KB", 2048},     {"-5кб", -1},    {"1,5,3кб", -1}, {"кб", -1},
    };
    const QString file =
        SkylinkFixtures + QStringLiteral("ural_txt/quantities_and_the_last_line.txt");
    Rtl::TFormatSettings &format = Rtl::FormatSettings();
    const QChar kept = format.DecimalSeparator;
    QList<QStringList> loads;
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        format.DecimalSeparator = separator;
        for (const Case &c : cases) {
            const QString quantity = QString::fromUtf8(c.quantity);
            SCOPED_TRACE(quantity.toStdString() + " " + QString(separator).toStdString());
            quint32 bytes = 0;
            if (c.bytes < 0) {
                EXPECT_ANY_THROW(Skylink::Ural_TXT::TrafficVolume(quantity, bytes));
                continue;
            }
            bool named = false;
            EXPECT_NO_THROW(named = Skylink::Ural_TXT::TrafficVolume(quantity, bytes));
            EXPECT_TRUE(named);
            EXPECT_EQ(bytes, quint32(c.bytes));
        }
        Skylink::Ural_TXT::TLoader reader;
        TestKit::RecordingReceiver rx;
        rx.Attach(reader);
        const TestKit::DialogRecorder dialogs;
        reader.LoadDetail(file);
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << QString(separator).toStdString();
        loads << rx.RecordTexts();
    }
    format.DecimalSeparator = kept;
    EXPECT_EQ(loads.value(0).size(), 5);
    EXPECT_EQ(loads.value(1), loads.value(0));
}

// The HTML bill's lines are matched after their references are decoded and their ASCII
// capitals lowered: capitals at every place of a line, and capitals a reference makes, give
// what the same page written plainly gives.
TEST(SkylinkReaders, UralHtmlCapitalsAndReferencesReadAsThePlainPage) {
    const auto page = [](bool plain) {
        QString text = QStringLiteral("<html><body><table>\r\n");
        for (int pad = 0; pad < 18; ++pad) {
            const QString x(pad, plain ? QLatin1Char('x') : QLatin1Char('X'));
            const QString td = plain ? QStringLiteral("</td>") : QStringLiteral("</TD>");
            text +=
                QStringLiteral("<tr>") + x + QStringLiteral("<td class=x>Телефон номер") + td +
                QStringLiteral("\r\n<td>3431%1</td></tr>\r\n").arg(pad, 6, 10, QLatin1Char('0'));
            text += x + QStringLiteral("<tr><td>периодические услуги") + td +
                    QStringLiteral("\r\n<td>600.00</td></tr>\r\n");
            text += QStringLiteral("<tr><td>телефонные услуги") + td + x +
                    QStringLiteral("\r\n<td>%1.50</td></tr>\r\n").arg(pad);
            // "&#0916;" is "D" once decoded.
            text += QStringLiteral("<tr><td>&#1053;&#1044;&#1057;") +
                    (plain ? QStringLiteral("</td>") : QStringLiteral("</T&#0916;>")) +
                    QStringLiteral("\r\n<td>180.00</td></tr>\r\n");
            text += QStringLiteral("<tr><td>Итого по телефону") + td +
                    QStringLiteral("\r\n<td>%1.00</td></tr>\r\n").arg(1180 + pad);
        }
        return text + QStringLiteral("</table></body></html>\r\n");
    };
    TestKit::FixtureDir dir;
    QList<QStringList> runs;
    for (const bool plain : {true, false}) {
        TestKit::DialogRecorder dialogs;
        TestKit::RecordingReceiver rx;
        Skylink::Ural_HTML::TLoader loader;
        rx.Attach(loader);
        loader.LoadDetail(dir.WriteText(
            plain ? QStringLiteral("plain.html") : QStringLiteral("capitals.html"), page(plain)));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        runs << rx.RecordTexts();
    }
    EXPECT_EQ(runs[0].size(), 18 * 5);
    EXPECT_EQ(runs[1], runs[0]);
}
