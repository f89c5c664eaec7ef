#include "import/prepared_txt.h"
#include "platform/rtl/formatsettings.h"
#include "testkit/dialoganswerer.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

using Korimo::Loaders::Universal::Prepared_TXT::TLoader;
using Platform::TextEncoding;

namespace {

const QString GuidEmpty = QStringLiteral("{D12F723A-9FA6-4DB4-AE93-8427A7051C20}");
const QString GuidName = QStringLiteral("{BF30CB29-AD65-4E6E-A7D9-36B12D45A906}");
const QString GuidCount = QStringLiteral("{E51FD6C7-E1C2-4A02-8EEF-0E98199DE6F9}");
const QString GuidDate = QStringLiteral("{2C9A4BF5-DDC1-49E3-A794-66BE7969CCD5}");

// PhoneNum|CallDateTime|Abonent|AbonentPrep|Duration|Direction|CallType|Service|ServicePrep|
// SubService|ZonePC|ZoneVTK|local_MG_roum|Cost
QString Call(const QString &phone, const QString &date, double cost = 0) {
    return phone + QLatin1Char('|') + date + QStringLiteral("|||0|O|||CALL||||LOCAL|") +
           Rtl::Currency::FromDouble(cost).ToString();
}

struct Case {
    const char *name;
    QString text;
    QStringList records;
    int boxLine = 0;       // 0: no box
    QString boxCause = {}; // the box's text after its first line; a prefix when it ends in "..."
    TextEncoding encoding = TextEncoding::Windows1251;
    bool bom = false;
};

} // namespace

TEST(PreparedText, EdgeCases) {
    const QString date = QStringLiteral("20000101010101");
    const std::vector<Case> cases = {
        {"phone and cost only: call defaults",
         "PhoneNum\tCost\r\n9161234567\t12,50\r\n",
         {QStringLiteral("9161234567|20000101010101|||0|O|||CALL||||LOCAL|12.5")}},
        {"charge keeps its empty date and gets no defaults",
         "PhoneNum\tServicePrep\tCallDateTime\tCost\r\n89161234567\tABON_PLATA\t\t-100.5\r\n",
         {QStringLiteral("9161234567||||0||||ABON_PLATA|||||-100.5")}},
        {"SMS and INTERNET get the defaults, OTHER does not",
         "PhoneNum\tAbonent\tServicePrep\tCost\n"
         "+79161234567\t+74951234567\tSMS\t1\n"
         "+79161234567\t123\tINTERNET\t1\n"
         "+79161234567\t+74951234567\tOTHER\t1\n",
         {QStringLiteral("9161234567|20000101010101|+74951234567|4951234567|0|O|||SMS||||LOCAL|1"),
          QStringLiteral("9161234567|20000101010101|123|123|0|O|||INTERNET||||LOCAL|1"),
          QStringLiteral("9161234567||+74951234567||0||||OTHER|||||1")}},
        {"every field, any order; given values are not replaced by defaults",
         "Cost\tlocal_MG_roum\tZoneVTK\tZonePC\tServicePrep\tService\tDirection\tDuration\t"
         "AbonentPrep\tAbonent\tCallDateTime\tPhoneNum\r\n"
         "1 234,5678\tROUM\tвтк\tзона\tCALL\tЗвонок\tI\t61\tпреп\tАбонент\t"
         "2014-02-01 09:05:07\t9161234567\r\n",
         {QStringLiteral("9161234567|20140201090507|Абонент|преп|61|I||Звонок|CALL||зона|втк|ROUM|"
                         "1234.5678")}},
        {"same text read from UTF-8 with BOM",
         "PhoneNum\tService\tCost\r\n9161234567\tЗвонок ёЁ\t1\r\n",
         {QStringLiteral("9161234567|20000101010101|||0|O||Звонок ёЁ|CALL||||LOCAL|1")},
         0,
         {},
         TextEncoding::Utf8,
         true},
        {"same text read from UTF-16 LE with BOM",
         "PhoneNum\tService\tCost\r\n9161234567\tЗвонок\t1\r\n",
         {QStringLiteral("9161234567|20000101010101|||0|O||Звонок|CALL||||LOCAL|1")},
         0,
         {},
         TextEncoding::Utf16LE,
         true},
        {"date layouts",
         "PhoneNum\tCallDateTime\r\n"
         "1\t01.02.2014 9:05:07\r\n1\t2014-02-01 09:05:07\r\n1\t01.02.2014 09:05:07\r\n"
         "1\t2014-02-01 09:05\r\n1\t01.02.2014 9:05\r\n1\t01/02/2014\r\n1\t2014.02.01\r\n"
         "1\t 20140201090507 \r\n1\t2014\r\n",
         {Call("1", "20140201090507"), Call("1", "20140201090507"), Call("1", "20140201090507"),
          Call("1", "20140201090500"), Call("1", "20140201090500"), Call("1", "20140201000000"),
          Call("1", "20140201000000"), Call("1", "20140201090507"), Call("1", "2014")}},
        {"short date fails at its line, records before stay",
         "PhoneNum\tCallDateTime\r\n1\t01/02/2014\r\n1\t1.2.2014\r\n1\t01/02/2014\r\n",
         {Call("1", "20140201000000")},
         3,
         GuidDate + QStringLiteral("\r\nНе удалось распознать формат даты/времени: 1.2.2014")},
        {"one-digit hour is padded in the message",
         "PhoneNum\tCallDateTime\r\n1\t01.02.2014 9:05:0x\r\n",
         {},
         2,
         GuidDate +
             QStringLiteral("\r\nНе удалось распознать формат даты/времени: 01.02.2014 09:05:0x")},
        {"sixteen characters without a layout",
         "PhoneNum\tCallDateTime\r\n1\t01.02.14 9:05:07\r\n",
         {},
         2,
         GuidDate +
             QStringLiteral("\r\nНе удалось распознать формат даты/времени: 01.02.14 9:05:07")},
        {"separator places hold letters where digits are needed",
         "PhoneNum\tCallDateTime\r\n1\tab.cd.efgh\r\n",
         {},
         2,
         GuidDate + QStringLiteral("\r\nНе удалось распознать формат даты/времени: ab.cd.efgh")},
        {"a blank where a digit is needed",
         "PhoneNum\tCallDateTime\r\n1\t01.02. 014 09:05:07\r\n",
         {},
         2,
         GuidDate +
             QStringLiteral("\r\nНе удалось распознать формат даты/времени: 01.02. 014 09:05:07")},
        {"year-first layout with a letter in the month",
         "PhoneNum\tCallDateTime\r\n1\t2014-0x-01\r\n",
         {},
         2,
         GuidDate + QStringLiteral("\r\nНе удалось распознать формат даты/времени: 2014-0x-01")},
        {"apostrophes and blanks are cleaned from names and values",
         "'PhoneNum\t Cost \t'Abonent\t\r\n '+79161234567 \t' 5,5\t''123\t\r\n",
         {QStringLiteral("9161234567|20000101010101|'123|'123|0|O|||CALL||||LOCAL|5.5")}},
        {"empty header name is passed over, a repeated name reads the later column",
         "Cost\t\tPhoneNum\tCost\r\n1\tjunk\t9161234567\t2\r\n",
         {Call("9161234567", date, 2)}},
        {"blank lines are skipped, lone CR ends a line",
         "PhoneNum\tCost\r\n\r\n   \r\n\t\r9161234567\t1\r\r\n",
         {Call("9161234567", date, 1)}},
        {"durations: not a whole number or negative give 0",
         "PhoneNum\tDuration\r\n1\tabc\r\n1\t61\r\n1\t-5\r\n1\t4294967295\r\n1\t4294967296\r\n",
         {QStringLiteral("1|20000101010101|||0|O|||CALL||||LOCAL|0"),
          QStringLiteral("1|20000101010101|||61|O|||CALL||||LOCAL|0"),
          QStringLiteral("1|20000101010101|||0|O|||CALL||||LOCAL|0"),
          QStringLiteral("1|20000101010101|||4294967295|O|||CALL||||LOCAL|0"),
          QStringLiteral("1|20000101010101|||0|O|||CALL||||LOCAL|0")}},
        {"lower-case header name fails the whole file at line 1 with the raw text",
         "PhoneNum\t'phonenum \r\n9161234567\t1\r\n",
         {},
         1,
         GuidName + QStringLiteral("\r\nНазвание поля 'phonenum  неправильное")},
        {"CallType cannot be given",
         "PhoneNum\tCallType\r\n1\tx\r\n",
         {},
         1,
         GuidName + QStringLiteral("\r\nНазвание поля CallType неправильное")},
        {"a line ending in a tab counts one value fewer",
         "PhoneNum\tAbonent\r\n9161234567\t123\r\n9161234567\t\r\n",
         {QStringLiteral("9161234567|20000101010101|123|123|0|O|||CALL||||LOCAL|0")},
         3,
         GuidCount + QStringLiteral("\r\nВ строке 3 количество полей (1) не совпадает с "
                                    "количеством заголовков (2)")},
        {"too many values, reported with the line's number",
         "PhoneNum\tCost\r\n1\t1\r\n\r\n1\t1\t1\r\n",
         {Call("1", date, 1)},
         4,
         GuidCount + QStringLiteral("\r\nВ строке 4 количество полей (3) не совпадает с "
                                    "количеством заголовков (2)")},
        {"a header that ends in a tab is counted alike",
         "PhoneNum\tCost\t\r\n1\t2\t\r\n",
         {Call("1", date, 2)}},
        {"cost that is no amount ends the file with the conversion error",
         "PhoneNum\tCost\r\n1\t1\r\n1\tabc\r\n",
         {Call("1", date, 1)},
         3,
         QStringLiteral("...")},
        {"empty file", QString(), {}, 1, GuidEmpty + QStringLiteral("\r\nПустая детализация!")},
        {"BOM only",
         QString(),
         {},
         1,
         GuidEmpty + QStringLiteral("\r\nПустая детализация!"),
         TextEncoding::Utf8,
         true},
        {"header only: no record is said",
         "PhoneNum\tCost\r\n",
         {},
         1,
         GuidEmpty + QStringLiteral("\r\nПустая детализация!")},
    };

    TestKit::FixtureDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            dir.WriteText(QStringLiteral("case%1.txt").arg(++n), c.text, c.encoding, c.bom);
        TestKit::ScriptedDialogs dialogs;
        TestKit::RecordingReceiver rx;
        TLoader loader;
        rx.Attach(loader);
        loader.LoadDetail(path);
        EXPECT_EQ(rx.RecordTexts(), c.records);
        EXPECT_EQ(rx.ProgressOnlyCount(), 0);
        const QStringList boxes = dialogs.MessageTexts();
        if (c.boxLine == 0) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(dialogs.Log()[0].icon, Platform::MsgIcon::Error);
        const QString head = QStringLiteral("Ошибка во время загрузки файла \"") + path +
                             QStringLiteral("\", строка ") + QString::number(c.boxLine) +
                             QStringLiteral(":\r\n");
        if (c.boxCause == QStringLiteral("..."))
            EXPECT_TRUE(boxes[0].startsWith(head) && boxes[0].size() > head.size())
                << boxes[0].toStdString();
        else
            EXPECT_EQ(boxes[0], head + c.boxCause);
    }
}

TEST(PreparedText, PercentOfEachLineAndSeparatorsLeftSet) {
    TestKit::FixtureDir dir;
    const QString path =
        dir.WriteText(QStringLiteral("p.txt"), "PhoneNum\r\n1\r\n2\r\n3\r\n\r\n5\r\n6\r\n");
    TestKit::RecordingReceiver rx;
    TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    // Seven lines; line index i gives i * 100 / 7 + 1.
    EXPECT_EQ(rx.Percents(), (QList<int>{15, 29, 43, 72, 86}));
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

    for (int n : {0, 1, 3, 10}) {
        SCOPED_TRACE(n);
        TestKit::ScriptedDialogs dialogs;
        TestKit::RecordingReceiver rx;
        TLoader loader;
        rx.Attach(loader);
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
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(QStringLiteral(
        "Ошибка во время загрузки файла \"/nonexistent/detail.txt\", строка 1:\r\n")));
    EXPECT_TRUE(rx.Deliveries().isEmpty());
}
